// The universal cam view's cam files (.ecam).
#include "ecam/UniECamView.h"

#include "ecam/EcamFile.h"
#include "ecam/EnterNotifyEdit.h"
#include "ecam/PuuSettings.h"
#include "platform/UserPrompt.h"
#include "platform/VersionInfo.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/UserFile.h"

#include <QBuffer>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kFilter = QStringLiteral("Velmora ECam Files(*.ecam)|*.ecam|All Files(*.*)|*.*||");
const QString kExtension = QStringLiteral(".ecam");

QString ViewText(int n)
{
    return GetLangString(QStringLiteral("IDS_UniECamView_%1").arg(n));
}

// The local date and time in the language's format (Qt's date-time format
// letters, so the text holds no printf conversion).
QString LocalTimeText()
{
    return QDateTime::currentDateTime().toString(ViewText(12));
}

}  // namespace

ecamfile::EcamDocument CUniECamView::DocumentToSave() const
{
    ecamfile::EcamDocument doc;
    doc.masterLength = m_editMasterLength->text();
    doc.unit = m_editUnit->text();
    // The PUU numbers without blanks: the checks and Open take " 5 " as 5, so Save does too.
    doc.slavePulses = m_editSlavePulses->text().trimmed();
    doc.slaveUnits = m_editSlaveUnits->text().trimmed();
    doc.masterPulses = m_editMasterPulses->text().trimmed();
    doc.masterUnits = m_editMasterUnits->text().trimmed();
    doc.points = m_cam.Points();
    return doc;
}

bool CUniECamView::CheckSavable()
{
    // The file as it would be written, read back as Open reads it: what Open
    // would refuse (or read otherwise) is not saved.
    const ecamfile::EcamDocument doc = DocumentToSave();
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    ecamfile::Write(bytes, ecamfile::LanguageFormats(), QString(), QString(), doc);
    bytes.close();
    bytes.open(QIODevice::ReadOnly);
    const ecamfile::ReadResult read = ecamfile::Read(bytes);
    // Titled by the command that refuses, not by the program.
    const auto refuse = [this](const QString& text, QLineEdit* edit = nullptr) {
        prompt::MessageBox(text, ViewText(18), prompt::MB_OK, this);
        if (edit)
            FocusEdit(edit, true);
        return false;
    };
    if (read.status == ecamfile::ReadResult::Status::Damaged && read.damagedLine == 3) {
        int length = 0;
        const int key = MasterLengthRefusal(doc.masterLength, &length);
        return refuse(ViewText(key ? key : 67), m_editMasterLength);
    }
    if (read.status == ecamfile::ReadResult::Status::Damaged
        && (read.damagedLine == 5 || read.damagedLine == 6)) {
        // A PUU axis half filled in, or not whole numbers the drive takes: the edit's own message.
        const puu::Texts texts{doc.slavePulses, doc.slaveUnits, doc.masterPulses, doc.masterUnits};
        const puu::Check check = puu::CheckAxis(texts, read.damagedLine == 5);
        if (!check.Ok())
            return refuse(ViewText(check.key), PuuEdit(int(check.field)));
    }
    if (read.status == ecamfile::ReadResult::Status::CountRefused)
        return refuse(LangFormat("IDS_UniECamView_71", int(doc.points.size())));
    if (read.status != ecamfile::ReadResult::Status::Ok)
        return refuse(LangFormat("IDS_UniECamView_72", read.damagedLine));
    // The positions as the file holds them (six decimals) must increase, as Open checks them.
    const std::vector<CamKeyPoint>& points = read.document.points;
    if (const int bad = FirstPointNotIncreasing(points); bad >= 0)
        return refuse(LangFormat("IDS_UniECamView_70", bad + 1, points[size_t(bad)].x, bad, points[size_t(bad - 1)].x));
    // A comma in the unit, or a comma or slash in a PUU text, would come back cut.
    const ecamfile::EcamDocument& back = read.document;
    const int changedLine = back.unit != doc.unit                                                      ? 4
                            : back.slavePulses != doc.slavePulses || back.slaveUnits != doc.slaveUnits ? 5
                            : back.masterPulses != doc.masterPulses || back.masterUnits != doc.masterUnits ? 6
                                                                                                        : 0;
    if (changedLine)
        return refuse(LangFormat("IDS_UniECamView_72", changedLine));
    return true;
}

void CUniECamView::OnSaveEcam()
{
    // Refused before a file is chosen: nothing is asked and nothing written.
    if (!CheckSavable())
        return;
    prompt::FileRequest request;
    request.open = false;
    request.defaultExt = QStringLiteral("ecam");
    request.filter = kFilter;
    request.title = ViewText(18);
    for (;;) {
        const QString path = prompt::FileDialog(request, this);
        if (path.isEmpty())
            return;
        if (QFileInfo::exists(path)
            && prompt::MessageBox(ViewText(19), ViewText(20), prompt::MB_YESNO | prompt::MB_ICONQUESTION, this)
                   != prompt::IDYES)
            continue;  // No: choose another name
        WriteEcamFile(path);  // a failure has said why
        return;
    }
}

bool CUniECamView::SaveEcamFile(const QString& path)
{
    return CheckSavable() && WriteEcamFile(path);
}

bool CUniECamView::WriteEcamFile(const QString& path)
{
    QString fileVersion;
    version::GetFileVersionString(fileVersion);
    // Written beside the old file and put in its place only when complete, so
    // a failed save leaves the old file as it was and says why.
    safesave::CSafeFile file(path);
    const bool written = file.Open()
                         && ecamfile::Write(file, ecamfile::LanguageFormats(), ecamfile::VersionForHeader(fileVersion),
                                            LocalTimeText(), DocumentToSave());
    if (!file.Commit(written)) {
        userfile::ReportSaveFailure(path, file.Failed(), ViewText(18), this);
        return false;
    }
    return true;
}

void CUniECamView::OnOpenEcam()
{
    prompt::FileRequest request;
    request.open = true;
    request.filter = kFilter;
    request.title = ViewText(16);
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || path.mid(dot).toLower() != kExtension) {
        prompt::MessageBox(LangFormat("IDS_UniECamView_76", qUtf8Printable(QDir::toNativeSeparators(path))),
                           ViewText(16), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    LoadEcamFile(path);  // a refusal has shown its one message
}

bool CUniECamView::LoadEcamFile(const QString& path)
{
    // Every refusal comes before anything is taken: the view keeps its cam and
    // edits. Each says it under the title of the command it answers.
    const auto refuse = [this](const QString& text) {
        prompt::MessageBox(text, ViewText(16), prompt::MB_OK, this);
        return false;
    };
    // A pipe, a device or a folder is refused by what the opened file is,
    // and read from that very file: opening a pipe by name waits for its writer.
    QFile file;
    if (QString error; !userfile::Open(file, path, ViewText(16), this, &error))
        return error.isEmpty() ? false : refuse(ViewText(17) + QStringLiteral("\n") + error);
    const ecamfile::ReadResult read = ecamfile::Read(file);
    switch (read.status) {
    case ecamfile::ReadResult::Status::CountRefused: return refuse(LangFormat("IDS_UniECamView_44", read.declaredCount));
    case ecamfile::ReadResult::Status::Damaged: return refuse(LangFormat("IDS_UniECamView_64", read.damagedLine));
    case ecamfile::ReadResult::Status::TooLarge:
        return refuse(LangFormat("IDS_UniECamView_75", qUtf8Printable(QString::number(read.fileBytes)),
                                 qUtf8Printable(QString::number(ecamfile::MaxFileBytes()))));
    default: break;
    }
    const ecamfile::EcamDocument& doc = read.document;
    if (const int bad = FirstPointNotIncreasing(doc.points); bad >= 0)
        return refuse(LangFormat("IDS_UniECamView_63", bad + 1, doc.points[size_t(bad)].x, bad,
                                 doc.points[size_t(bad - 1)].x));
    textnum::ParseInt(doc.masterLength, &m_nMasterLength);  // a length the reader checked
    m_editMasterLength->setText(doc.masterLength);
    m_editUnit->setText(doc.unit);
    m_labelSlaveUnit->setText(doc.unit);
    m_labelMasterUnit->setText(doc.unit);
    m_editSlavePulses->setText(doc.slavePulses);
    m_editSlaveUnits->setText(doc.slaveUnits);
    m_editMasterPulses->setText(doc.masterPulses);
    m_editMasterUnits->setText(doc.masterUnits);
    m_cam.SetPoints(doc.points);
    RecomputeCurves();
    FillPointGrid();
    AutoScaleCurves();
    EnablePuuEdits(true);
    return true;
}
