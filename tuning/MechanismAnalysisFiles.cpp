// The analysis's file commands: save (.msf or .bmp), load, compare, end comparison.
#include "tuning/MechanismAnalysisDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/LangText.h"
#include "shell/core/UserFile.h"
#include "tuning/CurveChart.h"
#include "tuning/MsfFile.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString Text(int n)
{
    return GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_%1").arg(n));
}

}  // namespace

void CMechanismAnalysisDlg::OnSave()
{
    if (!m_chart->FindSeries(kGainSeries) && !m_chart->FindSeries(kPhaseSeries))
        return;
    prompt::FileRequest request;
    request.open = false;
    request.defaultExt = QStringLiteral("msf");
    request.filter = QStringLiteral("Velmora MA Scope Files(*.msf)|*.msf|Bitmap Files(*.bmp)|*.bmp|All Files(*.*)|*.*||");
    request.title = Text(49);
    const QString path = prompt::FileDialog(request, this);
    if (!path.isEmpty() && QFileInfo::exists(path) &&
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_NewScopeView_38")),
                           GetLangString(QStringLiteral("IDS_NewScopeView_39")), prompt::MB_YESNO, this) != prompt::IDYES)
        return;
    if (path.isEmpty())
        return;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? path.mid(dot) : QString();
    if (extension == QLatin1String(".bmp")) {
        m_chart->SaveBitmap(path);
        return;
    }
    if (extension != QLatin1String(".msf"))
        return;
    // Written beside the old file and put in its place only when whole; a
    // pipe is refused, never written into (it would wait for a reader).
    safesave::CSafeFile file(path);
    const bool written = file.Open() && msf::Write(file, *m_main);
    if (!file.Commit(written)) {
        userfile::ReportSaveFailure(path, file.Failed(), Text(49), this);
        return;
    }
    m_strAmplitude = m_editAmplitude->text();
    m_strOffset = m_editOffset->text();
}

bool CMechanismAnalysisDlg::LoadMsfFile(CBodeMeasurement& m)
{
    prompt::FileRequest request;
    request.open = true;
    request.defaultExt = QStringLiteral("msf");
    request.filter = QStringLiteral("Velmora MA Scope Files(*.msf)|*.msf|All Files(*.*)|*.*||");
    request.title = Text(115);
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return false;
    // A pipe, a device or a folder is refused by what the opened file is,
    // and read from that very file: opening a pipe by name waits for its writer.
    QFile file;
    QString error;
    msf::ReadResult read;
    if (userfile::Open(file, path, Text(115), this, &error))
        read = msf::Read(file, &m);
    else if (error.isEmpty())
        return false;  // refused in its box
    if (!read) {
        prompt::MessageBox(Text(116), QString(), prompt::MB_OK, this);
        return false;
    }
    // A damaged file opens as far as it goes, and says so once.
    if (read.Damaged())
        prompt::MessageBox(LangFormat("IDS_MechanismAnalysisDlg_190", read.points, read.announced), Text(191),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
    return true;
}

void CMechanismAnalysisDlg::OnLoad()
{
    if (!LoadMsfFile(*m_main))
        return;  // the chart keeps its curves and the measurement its points
    m_btnHideGain->setText(Text(51));
    m_btnHidePhase->setText(Text(52));
    m_btnCoordinates->setText(Text(53));
    m_chart->SetShowCoordinates(false);  // as the button now says
    m_chart->RemoveAllSeries();
    m_chart->ResetZoom();
    DrawBodeCurves(false);
    SmoothAndRedraw(SmoothWindowText());
}

void CMechanismAnalysisDlg::OnCompare()
{
    if (m_chart->GetSeriesCount() == 0) {
        prompt::MessageBox(Text(54), QString(), prompt::MB_OK, this);
        return;
    }
    if (!LoadMsfFile(*m_cmp))
        return;
    m_checkCutoff->setChecked(false);
    ShowCutoffValues(false);
    DrawBodeCurves(true);
    m_chart->ResetZoom();
    SmoothCompareCurves(SmoothWindowText());
}

void CMechanismAnalysisDlg::OnCancelCompare()
{
    if (m_chart->GetSeriesCount() < 3)
        return;
    m_chart->RemoveAllSeries();
    DrawBodeCurves(false);
    m_chart->ResetZoom();
    SmoothAndRedraw(SmoothWindowText());
}
