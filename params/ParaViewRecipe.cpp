// The parameter editor's recipe commands: open a recipe into the editor's
// records and the selection, save the selection, clear the recipe.
#include "params/ParaView.h"

#include "shell/core/LangText.h"
#include "controls/MyListCtrl.h"
#include "params/ParaViewPages.h"
#include "params/RecipeFile.h"
#include "platform/UserPrompt.h"
#include "shell/core/UserFile.h"
#include "shell/core/VelmoraApp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// The folder of a chosen file, with its trailing separator.
QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

}  // namespace

void CParaView::OnOpenRecipe()
{
    CSysParam& sys = Sys();
    prompt::FileRequest request;
    request.open = true;
    request.defaultExt = Text("IDS_ParaView_63");
    request.filter = Text("IDS_ParaView_64");
    request.initialDir = sys.m_strRecipePath;
    request.overwritePrompt = true;
    request.title = Text("IDS_ParaView_102");
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return;
    // A pipe, a device or a folder is refused before anything changes, by
    // what the opened file is; the recipe is read from that very file.
    QFile file;
    QString error;
    const bool opened = userfile::Open(file, path, Text("IDS_ParaView_102"), this, &error);
    if (!opened && error.isEmpty())
        return;

    sys.m_arrRecipeParams.clear();
    sys.m_arrSelParams.clear();
    sys.m_strRecipePath = FolderOf(path);
    // A file that cannot be opened leaves the recipe and the selection empty.
    QList<recipe::SkippedLine> skipped;
    if (opened) {
        const recipe::ReadResult result = recipe::Read(file, m_listParams->m_arrListParams);
        sys.AppendLog(Text("IDS_ParaView_65") + path + Text("IDS_ParaView_66") + result.firstLine);
        sys.m_arrRecipeParams = result.params;
        skipped = result.skipped;
    }
    emit FrameTitleChanged(LangFormat("IDS_ParaView_85", qUtf8Printable(path)));
    ReportSkippedLines(skipped);

    // Values out of range are reported and used all the same.
    sys.CheckRanges(sys.m_arrRecipeParams, 1);
    ApplyRecipeValues();
    paraview::AddToSelection(sys.m_arrRecipeParams, sys.m_arrSelParams);
    RefreshList();
}

void CParaView::ReportSkippedLines(const QList<recipe::SkippedLine>& skipped)
{
    if (skipped.isEmpty())
        return;
    // The reasons, by recipe::SkippedLine::Reason.
    static constexpr const char* kReasonKeys[] = {"IDS_ParaView_91", "IDS_ParaView_92", "IDS_ParaView_93",
                                                  "IDS_ParaView_96"};
    QStringList lines;
    for (const recipe::SkippedLine& line : skipped)
        lines << LangFormat("IDS_ParaView_89", line.number, qUtf8Printable(line.text),
                            qUtf8Printable(Text(kReasonKeys[line.reason])));
    for (const QString& line : std::as_const(lines))
        Sys().AppendLog(line);
    // One box for the whole file; a long list stays in the event log.
    constexpr qsizetype kShownLines = 10;
    QStringList shown = lines.mid(0, kShownLines);
    if (lines.size() > kShownLines)
        shown << LangFormat("IDS_ParaView_90", int(lines.size() - kShownLines));
    prompt::MessageBox(LangFormat("IDS_ParaView_88", qUtf8Printable(shown.join(QLatin1Char('\n')))), QString(),
                       prompt::MB_OK | prompt::MB_ICONWARNING, this);
}

void CParaView::OnSaveRecipe()
{
    CSysParam& sys = Sys();
    const QString name = recipe::DefaultName(QDateTime::currentDateTime(), sys.m_strDSN);
    if (sys.m_arrSelParams.isEmpty()) {
        prompt::MessageBox(Text("IDS_ParaView_70"), QString(), prompt::MB_OK, this);
        return;
    }
    prompt::FileRequest request;
    request.open = false;
    request.fileName = name;
    request.defaultExt = Text("IDS_ParaView_68");
    request.filter = Text("IDS_ParaView_69");
    request.initialDir = sys.m_strRecipePath;
    request.overwritePrompt = true;
    request.title = Text("IDS_ParaView_103");
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return;

    // The file is replaced only by a complete recipe; a failed write keeps
    // the old file and says why instead of reporting a save.
    safesave::CSafeFile file(path);
    const bool written = file.Open() && recipe::Write(file, sys.m_strDSN, sys.m_arrSelParams);
    if (!file.Commit(written)) {
        userfile::ReportSaveFailure(path, file.Failed(), Text("IDS_ParaView_103"), this);
        return;
    }
    sys.m_strRecipePath = FolderOf(path);
    sys.AppendLog(Text("IDS_ParaView_71") + path);
    prompt::MessageBox(Text("IDS_ParaView_72"), QString(), prompt::MB_OK, this);
}

void CParaView::OnClearRecipe()
{
    Sys().m_arrRecipeParams.clear();
    FillAllParameters();
}

int CParaView::ApplyRecipeValues()
{
    return paraview::ApplyRecipeValues(m_listParams->m_arrListParams, Sys().m_arrRecipeParams);
}
