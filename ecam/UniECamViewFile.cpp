// The universal cam view's cam files (.ecam).
#include "ecam/UniECamView.h"

#include "ecam/EcamFile.h"
#include "ecam/EnterNotifyEdit.h"
#include "platform/UserPrompt.h"
#include "platform/VersionInfo.h"
#include "shell/core/LangText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>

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

void CUniECamView::OnSaveEcam()
{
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
        if (!SaveEcamFile(path))
            prompt::MessageBox(ViewText(21), QString(), prompt::MB_OK, this);
        return;
    }
}

bool CUniECamView::SaveEcamFile(const QString& path)
{
    QString fileVersion;
    version::GetFileVersionString(fileVersion);
    ecamfile::EcamDocument doc;
    doc.masterLength = m_editMasterLength->text();
    doc.unit = m_editUnit->text();
    doc.slavePulses = m_editSlavePulses->text();
    doc.slaveUnits = m_editSlaveUnits->text();
    doc.masterPulses = m_editMasterPulses->text();
    doc.masterUnits = m_editMasterUnits->text();
    doc.points = m_cam.Points();
    // Written beside the old file and put in its place only when complete, so
    // a failed save leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!ecamfile::Write(file, ecamfile::LanguageFormats(), ecamfile::VersionForHeader(fileVersion), LocalTimeText(),
                         doc))
        return false;
    return file.commit();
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
    if (dot < 0 || path.mid(dot).toLower() != kExtension)
        return;
    LoadEcamFile(path);  // a refusal has shown its one message
}

bool CUniECamView::LoadEcamFile(const QString& path)
{
    // Every refusal comes before anything is taken: the view keeps its cam and edits.
    const auto refuse = [this](const QString& text) {
        prompt::MessageBox(text, QString(), prompt::MB_OK, this);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(ViewText(17) + QStringLiteral("\n") + file.errorString());
    const ecamfile::ReadResult read = ecamfile::Read(file);
    switch (read.status) {
    case ecamfile::ReadResult::Status::CountRefused: return refuse(LangFormat("IDS_UniECamView_44", read.declaredCount));
    case ecamfile::ReadResult::Status::Damaged: return refuse(LangFormat("IDS_UniECamView_64", read.damagedLine));
    default: break;
    }
    const ecamfile::EcamDocument& doc = read.document;
    if (const int bad = FirstPointNotIncreasing(doc.points); bad >= 0)
        return refuse(LangFormat("IDS_UniECamView_63", bad + 1, doc.points[size_t(bad)].x, bad,
                                 doc.points[size_t(bad - 1)].x));
    m_nMasterLength = doc.masterLength.toInt();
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
