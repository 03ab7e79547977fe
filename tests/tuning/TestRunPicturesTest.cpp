// Draws the pictures of the JOG-and-positioning test run: with
// VELMORA_WRITE_DOCS_PICTURES=1, the machine diagram of each language into
// res/pictures/ (the program's built-in pictures 276, 252 and 253) and the window in
// a positioning run into docs/test-run.png, docs/test-run-zh.png and docs/test-run-zht.png.
#include "tests/tuning/TuningFixture.h"
#include "tests/support/DocsPictureLanguages.h"

#include "shell/core/SysParam.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/TestRunModel.h"
#include "tuning/ReadOnlyEdit.h"
#include "tuning/UsabilityJog.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <memory>

namespace {

// Picture id, font family and the seven labels for one language's diagram; the id also names the
// PNG file written for it.
struct DiagramTexts {
    int id;
    const char* font;
    const char* forwardLimit;
    const char* reverseLimit;
    const char* position;
    const char* forwardRoom;
    const char* reverseRoom;
    const char* forward;
    const char* reverse;
};

constexpr DiagramTexts kDiagrams[] = {
    {CUsabilityJog::IDB_DIAGRAM_ENGLISH, "Noto Sans", "Forward limit", "Reverse limit", "Current position",
     "To the forward limit", "To the reverse limit", "Forward (+)", "Reverse (\u2212)"},
    {CUsabilityJog::IDB_DIAGRAM_CHINESE_S, "Noto Sans CJK SC", "正向限位", "反向限位", "当前位置", "距正向限位",
     "距反向限位", "正向 (+)", "反向 (\u2212)"},
    {CUsabilityJog::IDB_DIAGRAM_CHINESE_T, "Noto Sans CJK TC", "正向限位", "反向限位", "目前位置", "距正向限位",
     "距反向限位", "正向 (+)", "反向 (\u2212)"},
};

// Draws a line and a filled triangular head at `to`, 7 px long and 8 px wide, in the pen's colour.
// dir looks only at x: for (218,47)→(168,47), to.x < from.x gives dir = 1, so the head's base sits
// at x = 175, behind the tip.
void Arrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const double dir = to.x() > from.x() ? -1 : 1;
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to.x() + dir * 7, to.y() - 4);
    head.lineTo(to.x() + dir * 7, to.y() + 4);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

// The labels in the table are UTF-8, and the Chinese ones would come out garbled through
// fromLatin1; font names are plain ASCII and use fromLatin1.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// The test run's machine: a screw axis driven from the right, the carriage
// between the two travel limits (forward at the left, as the gauge shows it),
// and the travel left to each limit below.
QImage Diagram(const DiagramTexts& t)
{
    // x positions of the forward limit line, the carriage centre and the reverse limit line; the
    // labels, direction arrows and travel arrows are all placed from these three.
    constexpr int kForwardX = 62, kCarriageX = 252, kReverseX = 402;
    QImage image(508, 129, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QString::fromLatin1(t.font));
    font.setPixelSize(12);
    p.setFont(font);

    p.fillRect(QRect(20, 80, 420, 8), QColor(175, 180, 186));  // bed
    p.setPen(QPen(QColor(95, 100, 108), 4));
    p.drawLine(20, 68, 442, 68);  // screw
    p.setPen(QPen(QColor(150, 155, 160), 1));
    // Short slanted strokes every 6 px across the screw draw its thread.
    for (int x = 24; x < 440; x += 6)
        p.drawLine(x, 65, x + 3, 71);
    p.fillRect(QRect(438, 56, 8, 24), QColor(120, 126, 134));  // flange
    p.fillRect(QRect(446, 48, 52, 40), QColor(60, 68, 80));    // motor
    p.setPen(Qt::white);
    p.drawText(QRect(446, 48, 52, 40), Qt::AlignCenter, QStringLiteral("M"));

    p.setBrush(QColor(38, 110, 200));
    p.setPen(QPen(QColor(20, 70, 140), 1));
    p.drawRoundedRect(QRectF(kCarriageX - 30, 52, 60, 26), 3, 3);  // carriage

    const QColor limit(205, 40, 40);
    for (int x : {kForwardX, kReverseX}) {
        p.setPen(QPen(limit, 2));
        p.drawLine(x, 30, x, 98);
        QPainterPath flag;
        flag.moveTo(x, 30);
        // The forward flag points +12 px and the reverse flag −12 px, so both flags point inward
        // toward the carriage.
        flag.lineTo(x + (x == kForwardX ? 12 : -12), 35);
        flag.lineTo(x, 40);
        flag.closeSubpath();
        p.fillPath(flag, limit);
    }

    p.setPen(QColor(30, 30, 30));
    p.drawText(QRect(kForwardX - 60, 6, 120, 18), Qt::AlignCenter, U(t.forwardLimit));
    p.drawText(QRect(kReverseX - 60, 6, 120, 18), Qt::AlignCenter, U(t.reverseLimit));
    p.drawText(QRect(kCarriageX - 70, 6, 140, 18), Qt::AlignCenter, U(t.position));
    p.setPen(QPen(QColor(38, 110, 200), 1, Qt::DashLine));
    p.drawLine(kCarriageX, 24, kCarriageX, 50);

    p.setPen(QPen(QColor(0, 130, 60), 2));
    // The direction arrows start 34 px from the carriage centre, just past its 30 px half width,
    // and run 50 px outward.
    Arrow(p, QPointF(kCarriageX - 34, 47), QPointF(kCarriageX - 84, 47));
    Arrow(p, QPointF(kCarriageX + 34, 47), QPointF(kCarriageX + 84, 47));
    p.drawText(QRect(kCarriageX - 110, 26, 90, 18), Qt::AlignCenter, U(t.forward));
    p.drawText(QRect(kCarriageX + 20, 26, 90, 18), Qt::AlignCenter, U(t.reverse));

    p.setPen(QPen(QColor(70, 70, 70), 1));
    // Each travel span gets two arrows from its midpoint out to 1 px short of the limit or
    // carriage line. The forward span's midpoint is (62 + 252) / 2 = 157.
    Arrow(p, QPointF((kForwardX + kCarriageX) / 2.0, 104), QPointF(kForwardX + 1, 104));
    Arrow(p, QPointF((kForwardX + kCarriageX) / 2.0, 104), QPointF(kCarriageX - 1, 104));
    Arrow(p, QPointF((kCarriageX + kReverseX) / 2.0, 104), QPointF(kCarriageX + 1, 104));
    Arrow(p, QPointF((kCarriageX + kReverseX) / 2.0, 104), QPointF(kReverseX - 1, 104));
    p.setPen(QColor(30, 30, 30));
    // The label boxes span exactly from one line to the next, so each label is centred under its
    // own span.
    p.drawText(QRect(kForwardX, 108, kCarriageX - kForwardX, 18), Qt::AlignCenter, U(t.forwardRoom));
    p.drawText(QRect(kCarriageX, 108, kReverseX - kCarriageX, 18), Qt::AlignCenter, U(t.reverseRoom));
    return image;
}

class TestRunPictures : public NewDriveTest {
protected:
    void SetUp() override
    {
        // The skip comes before the base SetUp, so when the variable is not 1 no drive fixture is
        // built.
        if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
            GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write the test run's pictures";
        NewDriveTest::SetUp();
    }

    // Real time: the run's poll and the drive's motor move as they do in the program.
    waitclock::SystemClock m_realClock;
    // Declared after m_realClock, so it is built after the clock it refers to and destroyed before
    // it.
    waitclock::ScopedClock m_useRealClock{m_realClock};
};

TEST_F(TestRunPictures, DiagramsAndTheWindowInAPositioningRun)
{
    const QString source = qEnvironmentVariable("VELMORA_SOURCE_DIR");
    for (const DiagramTexts& t : kDiagrams) {
        const QString file = source + QStringLiteral("/res/pictures/%1.png").arg(t.id);
        EXPECT_TRUE(Diagram(t).save(file, "PNG")) << qPrintable(file);
    }

    std::shared_ptr<drivesim::TestRunModel> model = drivesim::TestRunModel::Find(Sim());
    ASSERT_TRUE(model);
    Sim().SetRegister(0x2F1E, 600);  // a quick move for the picture
    for (const DocsPictureLanguage& language : kDocsPictureLanguages) {
        // Each pass switches the language for this window only, and unexpected boxes are allowed
        // so that a prompt does not fail the picture run.
        LanguageScope scope(m_folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        prompts.AllowUnexpected();
        // The simulated position is moved before each step: 0 before servo on, 180000 before the
        // forward limit is set, −120000 before the reverse limit, and 24500 before the limits are
        // finished.
        model->SetPositionUnits(0);
        auto dialog = std::make_unique<CUsabilityJog>(Sys(), nullptr);
        CTestRunController& run = dialog->Controller();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        Settle(run.Jobs());
        run.OnBtnEnableOn();
        Settle(run.Jobs());
        model->SetPositionUnits(180000);
        run.OnSetForwardLimit();
        Settle(run.Jobs());
        model->SetPositionUnits(-120000);
        run.OnSetReverseLimit();
        Settle(run.Jobs());
        model->SetPositionUnits(24500);
        run.OnLimitSetDone();
        Settle(run.Jobs());
        run.OnRunForward();
        // The forward run is done when the current-position box shows 34500, which is 10000 past
        // the starting 24500; the wait gives up after 3 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->m_editCurrentPos->text() == QStringLiteral("34500"); }, 3000));
        // A further 50 ms on the event loop lets the window repaint before it is grabbed.
        QTest::qWait(50);
        const QString file =
            source + QStringLiteral("/docs/test-run") + QString::fromLatin1(language.suffix) + QStringLiteral(".png");
        EXPECT_TRUE(dialog->grab().save(file)) << qPrintable(file);
        // The window is closed in each pass, and the unique_ptr deletes it at the end of the
        // iteration before the next language opens its own.
        dialog->close();
    }
}

}  // namespace
