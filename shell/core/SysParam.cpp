#include "shell/core/SysParam.h"

#include "shell/core/DatabaseCheck.h"
#include "shell/db/AccessImport.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/PasswordHash.h"
#include "shell/core/UserFile.h"
#include "platform/ProgramDir.h"
#include "platform/UserPrompt.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSerialPort = QStringLiteral("SerialPort");
const QString kPath = QStringLiteral("Path");
const QString kUserManage = QStringLiteral("UserManage");
const QString kDialog = QStringLiteral("Dialog");

// The default login's password, for a config.ini without LoginPsw. Only its
// hash is kept; the next write puts it into the file.
const QString kDefaultLoginPswHash = QStringLiteral(
    "$argon2id$v=19$m=65536,t=2,p=1$M9Gfctk9pcHYG8aAd8o7pA$6F8XPzBvi36lEBigK37gNebk85wUZdrTa2M1oMigemw");

// Only the database section of the current interface language is read or written.
QString DatabaseSection()
{
    switch (GetThreadLocale()) {
    case kLocaleChineseS:
        return QStringLiteral("Database");
    case kLocaleChineseT:
        return QStringLiteral("DatabaseT");
    case kLocaleEnglishUS:
        return QStringLiteral("DatabaseE");
    default:
        return QString();
    }
}

}  // namespace

CSysParam::CSysParam()
    : m_Recordset(&m_Database)
{
}

CSysParam::~CSysParam()
{
    Close();
}

void CSysParam::ResetRuntimeState()
{
    ClosePort();
    m_ModbusRTU.EndStream();  // no stream and no stop pending: a new run finds a quiet drive
    m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    SetLinkSettings(CLinkSettings());
    ResetFlags();
    static_cast<CSysRuntimeState&>(*this) = CSysRuntimeState();
}

QString CSysParam::GetExeDir()
{
    return paths::ProgramDir();
}

void CSysParam::SetConfigPath()
{
    m_IniFile.SetPath(GetExeDir() + QStringLiteral("config.ini"));
}

int CSysParam::Init()
{
    m_strDataDir = GetExeDir() + paths::NativePath(QStringLiteral("data\\"));
    SetConfigPath();
    ReadConfig();

    if (!EnsureDatabaseFile()) {
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_SysParam_1")),
                           GetLangString(QStringLiteral("IDS_SysParam_2")), prompt::MB_OK);
        return 0;
    }

    RunPortSearch();  // may leave the program disconnected; the user can connect later

    if (!OpenDatabase()) {  // checked above: gone or taken since
        AppendLog("Init Database Connection failed.");
        ReportUnusableDatabase(DatabasePath(), GetLangString(QStringLiteral("IDS_SysParam_29")));
        return 0;
    }
    OpenSerialPort();  // a closed port shows as "disconnected" at the first refresh

    if (!LoadParameters()) {
        AppendLog("Get Data of Database Parameter failed.");
        return 0;
    }
    if (!LoadGroups()) {
        AppendLog("Get Data of Database Groups failed.");
        return 0;
    }
    if (!LoadCustoms()) {
        AppendLog("Get Data of Database Customs failed.");
        return 0;
    }
    CheckRanges(m_arrParams, 1);

    if (m_bConnected) {
        // Only shown: the status poll keeps m_nWordOrder.
        const RegResult wordOrder = CDriveIo(*this).Read(reg::kWordOrder);
        const QString text = LangFormat("IDS_SysParam_3", m_nComNum, m_nComBaud, int(m_nModAddr));
        AppendLog(text);
        prompt::MessageBox(text);
        prompt::MessageBox(WordOrderText(wordOrder.ok, static_cast<int>(wordOrder.value)), QString(),
                           prompt::MB_OK | prompt::MB_ICONINFORMATION);
    } else {
        AppendLog(LangFormat("IDS_SysParam_4", m_nComNum));
    }

    prompt::MessageBox(LangFormat("IDS_SysParam_24", qUtf8Printable(m_strDSN)), QString(),
                       prompt::MB_OK | prompt::MB_ICONINFORMATION);
    AppendLog(GetLangString(QStringLiteral("IDS_SysParam_5")));
    return 1;
}

QString CSysParam::WordOrderText(bool read, int order)
{
    if (!read)
        return GetLangString(QStringLiteral("IDS_SysParam_38"));
    return GetLangString(order == 0 ? QStringLiteral("IDS_SysParam_22") : QStringLiteral("IDS_SysParam_23"));
}

int CSysParam::Close()
{
    if (m_Recordset.IsOpen())
        m_Recordset.Close();
    if (m_Database.IsOpen())
        m_Database.Close();
    ClosePort();
    WriteConfig();
    return 1;
}

void CSysParam::ReadDatabaseKeys()
{
    const QString section = DatabaseSection();
    if (section.isEmpty())
        return;
    m_strDSN = m_IniFile.GetString(section, QStringLiteral("DSN"), QString());
    m_strDBUser = m_IniFile.GetString(section, QStringLiteral("User"), QString());
    m_strDBPsw = m_IniFile.GetString(section, QStringLiteral("Psw"), QString());
}

int CSysParam::ReadConfig()
{
    ReadDatabaseKeys();
    m_nComNum = m_IniFile.GetInt(kSerialPort, QStringLiteral("ComNum"), 1);
    m_nComBaud = m_IniFile.GetInt(kSerialPort, QStringLiteral("ComBaud"), 57600);
    m_nModAddr = static_cast<uint8_t>(m_IniFile.GetInt(kSerialPort, QStringLiteral("ModAddr"), 1));
    m_strProtocol = m_IniFile.GetString(kSerialPort, QStringLiteral("Protocol"), QStringLiteral("8-N-2"));
    m_strRecipePath = m_IniFile.GetString(kPath, QStringLiteral("RecipePath"), paths::HomeDir());

    m_bLoggedIn = 0;
    m_strLoginUser = m_IniFile.GetString(kUserManage, QStringLiteral("LoginUser"), QStringLiteral("torvu"));
    // A missing key is the default login; an empty value is the empty password.
    m_strLoginPsw = m_IniFile.GetString(kUserManage, QStringLiteral("LoginPsw"), kDefaultLoginPswHash);
    if (!m_strLoginPsw.isEmpty() && !passwordhash::IsHash(m_strLoginPsw)) {
        // An older file keeps the password in the clear: accept it once, keep only its hash.
        const QString hash = passwordhash::Hash(m_strLoginPsw);
        if (!hash.isEmpty()) {
            m_strLoginPsw = hash;
            m_IniFile.WriteString(kUserManage, QStringLiteral("LoginPsw"), hash);
        }
    }
    m_bClose1s = m_IniFile.GetInt(kDialog, QStringLiteral("Close1s"), 0);
    return 1;
}

int CSysParam::WriteConfig()
{
    // Each key replaces the file whole or not at all: a full disk keeps the
    // earlier config.ini, its password included, and the first reason is told.
    safesave::Failure failure;
    m_IniFile.WriteInt(kSerialPort, QStringLiteral("ComNum"), m_nComNum, &failure);
    m_IniFile.WriteInt(kSerialPort, QStringLiteral("ComBaud"), m_nComBaud, &failure);
    m_IniFile.WriteInt(kSerialPort, QStringLiteral("ModAddr"), m_nModAddr, &failure);
    m_IniFile.WriteString(kSerialPort, QStringLiteral("Protocol"), m_strProtocol, &failure);
    const QString section = DatabaseSection();
    if (!section.isEmpty()) {
        m_IniFile.WriteString(section, QStringLiteral("DSN"), m_strDSN, &failure);
        m_IniFile.WriteString(section, QStringLiteral("User"), m_strDBUser, &failure);
        m_IniFile.WriteString(section, QStringLiteral("Psw"), m_strDBPsw, &failure);
    }
    m_IniFile.WriteString(kPath, QStringLiteral("RecipePath"), m_strRecipePath, &failure);
    m_IniFile.WriteString(kUserManage, QStringLiteral("LoginUser"), m_strLoginUser, &failure);
    m_IniFile.WriteString(kUserManage, QStringLiteral("LoginPsw"), m_strLoginPsw, &failure);
    m_IniFile.WriteInt(kDialog, QStringLiteral("Close1s"), m_bClose1s, &failure);
    if (failure) {
        // Also written when the program ends, with no window left for a box: the event log keeps it.
        AppendLog(userfile::SaveFailureText(m_IniFile.GetPath(), failure));
        return 0;
    }
    return 1;
}

int CSysParam::WriteClose1s()
{
    m_IniFile.WriteInt(kDialog, QStringLiteral("Close1s"), m_bClose1s);
    return 1;
}

QString CSysParam::DatabasePath() const
{
    // The database is always a file of the data folder: a name that climbs out of
    // it or names another folder is refused rather than followed.
    if (m_strDSN.contains(QLatin1Char('/')) || m_strDSN.contains(QLatin1Char('\\')) || m_strDSN == QLatin1String("..")
        || m_strDSN == QLatin1String("."))
        return QString();
    return m_strDataDir + m_strDSN;
}

int CSysParam::EnsureDatabaseFile()
{
    // Takes a usable choice: the file itself, or the database imported from it.
    const auto use = [this](const dbcheck::Choice& choice) {
        m_strDSN = QFileInfo(choice.path).fileName();
        WriteConfig();
        AppendLog(GetLangString(QStringLiteral("IDS_SysParam_20")) + choice.path);
    };
    const QString path = DatabasePath();
    if (path.isEmpty()) {
        prompt::MessageBox(LangFormat("IDS_SysParam_25", qUtf8Printable(m_strDSN)), QString(),
                           prompt::MB_OK | prompt::MB_ICONWARNING);
    } else if (const QString problem = userfile::Problem(path); !problem.isEmpty()) {
        ReportUnusableDatabase(path, problem);  // a pipe or a device is not opened: a pipe would wait for its writer
    } else if (QFileInfo(path).isFile()) {
        const dbcheck::Choice choice = PrepareDatabase(path, QString(), ImportQuestion(path));
        if (!choice.declined && choice.problem.isEmpty()) {
            if (choice.imported)
                use(choice);
            return 1;
        }
        if (!choice.declined)
            ReportUnusableDatabase(path, choice.problem);
    }

    prompt::FileRequest request;
    request.open = true;
    request.defaultExt = GetLangString(QStringLiteral("IDS_SysParam_17"));
    request.fileName = QStringLiteral("Servo");
    request.filter = GetLangString(QStringLiteral("IDS_SysParam_18"));
    request.title = GetLangString(QStringLiteral("IDS_SysParam_19"));
    request.initialDir = m_strDataDir;
    request.overwritePrompt = true;
    for (;;) {
        const QString chosen = prompt::FileDialog(request);
        if (chosen.isEmpty())
            return 0;

        // Only the name counts: the database must live in the data folder.
        const QString name = QFileInfo(chosen).fileName();
        const QString inData = m_strDataDir + name;
        if (const QString problem = userfile::Problem(inData); !name.isEmpty() && !problem.isEmpty()) {
            ReportUnusableDatabase(inData, problem);  // and the choice again
            continue;
        }
        if (name.isEmpty() || !QFileInfo(inData).isFile()) {
            AppendLog(GetLangString(QStringLiteral("IDS_SysParam_21")));
            return 0;
        }
        const dbcheck::Choice choice = PrepareDatabase(inData, QString(), ImportQuestion(inData));
        if (choice.declined)
            continue;  // the choice again
        if (choice.problem.isEmpty()) {
            use(choice);
            return 1;
        }
        ReportUnusableDatabase(inData, choice.problem);  // and the choice again
    }
}

QString CSysParam::ImportQuestion(const QString& path)
{
    return LangFormat("IDS_SysParam_39", qUtf8Printable(path), qUtf8Printable(accessdb::NewImportPath(path)));
}

dbcheck::Choice CSysParam::PrepareDatabase(const QString& path, const QString& target, const QString& question,
                                           QWidget* owner)
{
    dbcheck::Choice choice;
    choice.path = path;
    // A pipe, a device or a folder is judged by what it is: reading its header would wait for a pipe's writer.
    choice.problem = userfile::Problem(path);
    if (!choice.problem.isEmpty())
        return choice;
    if (!accessdb::IsAccessFile(path)) {
        // Its header was read from what was opened; a name swapped for a pipe
        // meanwhile is named as such (SQLite's own open never waits on a pipe).
        choice.problem = userfile::Problem(path);
        if (choice.problem.isEmpty())
            choice.problem = dbcheck::Problem(path);
        return choice;
    }
    if (prompt::MessageBox(question, QString(), prompt::MB_YESNO | prompt::MB_ICONQUESTION, owner) != prompt::IDYES) {
        choice.declined = true;
        return choice;
    }
    const QString into = target.isEmpty() ? accessdb::NewImportPath(path) : target;
    const accessdb::ImportResult result = dbcheck::Import(path, into);
    switch (result.status) {
    case accessdb::ImportResult::Status::Imported:
        choice.problem = dbcheck::Problem(into);
        break;
    case accessdb::ImportResult::Status::Unreadable:
        choice.problem = GetLangString(QStringLiteral("IDS_SysParam_40"));
        break;
    case accessdb::ImportResult::Status::Damaged:
        choice.problem = GetLangString(QStringLiteral("IDS_SysParam_31"));
        break;
    case accessdb::ImportResult::Status::TableUnreadable:
        choice.problem = LangFormat("IDS_SysParam_41", qUtf8Printable(result.table));
        break;
    case accessdb::ImportResult::Status::CannotWrite:
        choice.problem = LangFormat("IDS_SysParam_42", qUtf8Printable(into));
        break;
    }
    if (result.status != accessdb::ImportResult::Status::Imported) {
        AppendLog(QStringLiteral("Access import of %1 failed: %2").arg(path, result.detail));
        return choice;
    }
    AppendLog(LangFormat("IDS_SysParam_43", qUtf8Printable(path), qUtf8Printable(into), int(result.tables.size())));
    if (!choice.problem.isEmpty()) {
        // A database that cannot serve is not kept: a new one comes with the next try.
        QFile::remove(into);
        return choice;
    }
    choice.path = into;
    choice.imported = true;
    return choice;
}

void CSysParam::ReportUnusableDatabase(const QString& path, const QString& problem)
{
    const QString text = LangFormat("IDS_SysParam_27", qUtf8Printable(path), qUtf8Printable(problem));
    AppendLog(text);
    prompt::MessageBox(text, GetLangString(QStringLiteral("IDS_SysParam_2")), prompt::MB_OK | prompt::MB_ICONWARNING);
}

void CSysParam::RunPortSearch()
{
    if (m_pfnPortSearch)
        m_pfnPortSearch(*this);
}

bool CSysParam::AppendLog(const QString& text)
{
    QFile file(GetExeDir() + QStringLiteral("Velmora.log"));
    if (!file.open(QIODevice::Append))
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray line = now.toString(QStringLiteral("(yyyy-MM-dd HH:mm:ss):")).toLatin1() + text.toUtf8() + "\r\n";
    file.write(line);
    return true;
}
