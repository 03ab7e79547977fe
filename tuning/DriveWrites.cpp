#include "tuning/DriveWrites.h"

#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "tuning/TuningRegisters.h"

#include <QStringList>

namespace {

qint64 MeantValue(const DriveWrite& w)
{
    switch (w.kind) {
    case DriveWrite::Kind::Signed16: return CDriveIo::SignExtend16(w.value);
    case DriveWrite::Kind::Pair: return static_cast<int32_t>(w.value);
    case DriveWrite::Kind::Unsigned16: break;
    }
    return w.value;
}

// The words of the test run's and the JOG windows' putting back: what each write does.
struct StepWords {
    unsigned address;
    int64_t value;  // -1: any value (a parameter put back as it was read)
    const char* key;
};
constexpr StepWords kStepWords[] = {
    {tuningreg::kTestRunCommand, 0, "IDS_DriveWrites_1"},  // test run: the positioning run's stop
    {tuningreg::kTestJogCommand, 0, "IDS_DriveWrites_2"},  // test run: the JOG's stop
    {tuningreg::kTestServo, 0, "IDS_DriveWrites_3"},       // test run: servo off
    {tuningreg::kTestFunction, tuningreg::kTestFunctionLeave, "IDS_DriveWrites_4"},  // test run: normal operation again
    {tuningreg::kTestLimitsOff, 1, "IDS_DriveWrites_5"},  // test run: its travel limits no longer enforced
    {tuningreg::kOldJogCommand, tuningreg::kOldJogServoOff, "IDS_DriveWrites_3"},
    {tuningreg::kOldJogCommand, tuningreg::kOldJogLeave, "IDS_DriveWrites_6"},
    {tuningreg::kOldJogCommand, tuningreg::kOldJogLeft, "IDS_DriveWrites_2"},  // the direction again, at speed 0, stops it
    {tuningreg::kOldJogCommand, tuningreg::kOldJogRight, "IDS_DriveWrites_2"},
    {tuningreg::kOldJogSpeed, 0, "IDS_DriveWrites_7"},
    {tuningreg::kOldJogSaved0600, -1, "IDS_DriveWrites_8"},  // parameters the old JOG changed, put back
    {tuningreg::kOldJogSaved0C0D, -1, "IDS_DriveWrites_8"},
    {tuningreg::kNewJogCommand, tuningreg::kNewWordServoOff, "IDS_DriveWrites_3"},
    {tuningreg::kNewJogCommand, tuningreg::kNewWordServoOn, "IDS_DriveWrites_2"},  // the servo-on word ends a held JOG
    {tuningreg::kNewJogSpeed, 0, "IDS_DriveWrites_7"},
};

QString Register(const DriveWrite& w)
{
    const QString address = QString::number(w.address, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("0x%1 = %2").arg(address).arg(MeantValue(w));
}

}  // namespace

QString DriveWritesWords(const DriveWrites& writes)
{
    QStringList lines;
    for (const DriveWrite& w : writes) {
        const StepWords* words = nullptr;
        for (const StepWords& s : kStepWords) {
            if (s.address == w.address && (s.value < 0 || s.value == int64_t(w.value))) {
                words = &s;
                break;
            }
        }
        lines << (words ? QStringLiteral("- %1 (%2)").arg(GetLangString(QString::fromLatin1(words->key)), Register(w))
                        : QStringLiteral("- %1").arg(Register(w)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString DriveWritesText(const DriveWrites& writes)
{
    QStringList items;
    for (const DriveWrite& w : writes)
        items << Register(w);
    return items.join(QStringLiteral(", "));
}
