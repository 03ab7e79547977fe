// The main frame's database commands: open another database, make a new one
// as a copy of the current one, restore the defaults, and the switch itself.
#include "shell/app/MainFrame.h"

#include "shell/app/CommandTable.h"
#include "shell/core/DatabaseCheck.h"
#include "shell/core/LangText.h"
#include "platform/UserPrompt.h"
#include "shell/core/UserFile.h"
#include "shell/core/VelmoraApp.h"
#include "shell/app/WindowRegistry.h"

#include <QFile>
#include <QFileInfo>

namespace {

// True when both paths name one file: equal up to case (a file system that
// ignores case holds one file under both spellings), or equal once links and
// dots are resolved.
bool SameFile(const QString& a, const QString& b)
{
    if (QString::compare(a, b, Qt::CaseInsensitive) == 0)
        return true;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

}  // namespace

void CMainFrame::RefreshEditorTables()
{
    if (!m_pParaFrame)
        return;
    if (const auto refill = CWindowRegistry::Instance().ChildOf(ID_PARA_EDIT).tablesReloaded)
        refill(m_pParaFrame);
}

void CMainFrame::SetDatabase(const QString& name)
{
    // The port closes while the database changes: the windows at work close and a stream stops first.
    EndDriveWorkThen(StreamNote::Always, "ID_PARA_DISCONN_VIEW", [this, name] {
        CSysParam& sys = theApp.m_SysParam;
        sys.ClosePort();  // the port goes while the database changes under the parameter tables
        sys.m_strDSN = name;
        sys.AppendLog(QStringLiteral("Set the local Database to : ") + name);
        sys.OpenAndLoadDatabase();  // logs each failed step and goes on
        sys.OpenSerialPort();
        sys.m_arrSelParams.clear();
        RefreshEditorTables();
    });
}

void CMainFrame::OnOpenDatabase()
{
    CSysParam& sys = theApp.m_SysParam;
    prompt::FileRequest request;
    request.open = true;
    request.filter = GetLangString(QStringLiteral("IDS_SysParam_18"));  // in the user's language, as at the start
    request.fileName = sys.m_strDSN;
    request.initialDir = sys.m_strDataDir;
    request.overwritePrompt = true;
    const QString chosen = prompt::FileDialog(request, this);
    // A pipe, a device or a folder is refused by what it is before anything closes.
    if (chosen.isEmpty() || !userfile::MayOpen(chosen, GetLangString(QStringLiteral("IDS_MainFrm_99")), this))
        return;
    // The database is known by its name in the data folder: a file elsewhere
    // would not be the one opened, so it is refused before anything closes.
    const QString name = QFileInfo(chosen).fileName();
    const QFileInfo inData(sys.m_strDataDir + name);
    if (name.isEmpty() || !inData.isFile() || inData.canonicalFilePath() != QFileInfo(chosen).canonicalFilePath()) {
        prompt::MessageBox(LangFormat("IDS_MainFrm_77", qUtf8Printable(chosen)), QString(),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    // Switching would empty the tables and, at exit, name the file in config.ini
    // for every later start: a file that cannot serve is refused first. An
    // Access database is imported into a new database first, when the user agrees.
    const dbcheck::Choice choice =
        sys.PrepareDatabase(inData.filePath(), QString(), CSysParam::ImportQuestion(inData.filePath()), this);
    if (choice.declined)
        return;
    if (!choice.problem.isEmpty()) {
        const QString text =
            LangFormat("IDS_MainFrm_79", qUtf8Printable(inData.filePath()), qUtf8Printable(choice.problem));
        sys.AppendLog(text);
        prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    SetDatabase(QFileInfo(choice.path).fileName());
}

void CMainFrame::OnNewDatabase()
{
    CSysParam& sys = theApp.m_SysParam;
    prompt::FileRequest request;
    request.open = false;
    request.defaultExt = GetLangString(QStringLiteral("IDS_MainFrm_20"));
    request.fileName = QStringLiteral("Servo");
    request.filter = GetLangString(QStringLiteral("IDS_MainFrm_21"));
    request.title = LangFormat("IDS_MainFrm_22", qUtf8Printable(sys.m_strDSN));
    request.initialDir = sys.m_strDataDir;
    request.overwritePrompt = true;
    const QString chosen = prompt::FileDialog(request, this);
    if (chosen.isEmpty())
        return;

    const QString name = QFileInfo(chosen).fileName();
    const QString newPath = sys.m_strDataDir + name;
    const QString currentPath = sys.DatabasePath();
    // The open database is never the target: copying it onto itself would first destroy it.
    if (name.isEmpty() || currentPath.isEmpty() || SameFile(newPath, currentPath))
        return;
    // The port closes while the files change: the windows at work close and a stream stops first.
    EndDriveWorkThen(StreamNote::Always, "ID_PARA_FUNCTION_ADD", [this, name, newPath, currentPath] { CopyDatabase(name, newPath, currentPath); });
}

void CMainFrame::CopyDatabase(const QString& name, const QString& newPath, const QString& currentPath)
{
    CSysParam& sys = theApp.m_SysParam;
    sys.ClosePort();
    if (sys.m_Recordset.IsOpen())
        sys.m_Recordset.Close();
    if (sys.m_Database.IsOpen())
        sys.m_Database.Close();

    const bool replaced = QFileInfo::exists(newPath);
    // The copy replaces newPath only once it is whole on the disk; a failure keeps what stood there and says why.
    safesave::Failure failure;
    if (!userfile::Copy(currentPath, newPath, nullptr, &failure)) {
        QString text = LangFormat("IDS_MainFrm_75", qUtf8Printable(newPath));
        if (failure)
            text += QLatin1Char('\n') + userfile::SaveFailureText(newPath, failure);
        sys.AppendLog(text);
        // The current database stays in use; its tables are still loaded.
        if (!sys.OpenDatabase())
            sys.AppendLog("Init Database Connection failed.");
        sys.OpenSerialPort();
        prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONERROR, this);
        return;
    }
    if (replaced)
        sys.AppendLog(GetLangString(QStringLiteral("IDS_MainFrm_23")) + newPath);
    sys.AppendLog(GetLangString(QStringLiteral("IDS_MainFrm_24")) + newPath);

    sys.m_strDSN = name;
    sys.OpenAndLoadDatabase();
    sys.OpenSerialPort();
    RefreshEditorTables();
    prompt::MessageBox(GetLangString(QStringLiteral("IDS_MainFrm_25")) + name, QString(), prompt::MB_OK, this);
}

void CMainFrame::OnParaRestoreDb()
{
    CSysParam& sys = theApp.m_SysParam;
    if (prompt::MessageBox(GetLangString(QStringLiteral("IDS_MainFrm_26")), sys.m_strDSN,
                           prompt::MB_OKCANCEL | prompt::MB_ICONQUESTION, this)
        != prompt::IDOK)
        return;
    // The port closes while the file is replaced: the windows at work close and a stream stops first.
    EndDriveWorkThen(StreamNote::Always, "ID_PARA_RESTORE_DB", [this] {
        CSysParam& sys = theApp.m_SysParam;
        sys.ClosePort();
        sys.RestoreDatabase();  // reports its own failures and keeps the current file then
        sys.m_arrSelParams.clear();
        RefreshEditorTables();
        sys.AppendLog(GetLangString(QStringLiteral("IDS_MainFrm_28")) + sys.m_strDSN);
        sys.OpenSerialPort();
    });
}
