// The parameter database of the system object: opening, loading the tables
// into memory, the range check, the SQL runner, look-ups and restoring.
#include "shell/core/SysParam.h"

#include "shell/core/DatabaseCheck.h"
#include "shell/core/LangText.h"
#include "shell/core/UserFile.h"
#include "platform/UserPrompt.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cstdio>

namespace {

// Reads one Parameter row into a record (options are added by the caller).
// False, with badColumn set to its name, when a number column holds something
// that is not a number: such a row would otherwise load, and be written to
// the drive, as 0. A NULL reads as 0.
bool ReadParameterRow(CADORecordset& rs, CParamRecord& record, QString* badColumn)
{
    uint32_t address = 0, width = 0, input = 0;
    int32_t cur = 0, def = 0, max = 0, min = 0;
    int sign = 0;
    rs.GetFieldValue(QStringLiteral("NUM"), record.m_strNum);
    rs.GetFieldValue(QStringLiteral("GroupNO"), record.m_strGroupNo);
    rs.GetFieldValue(QStringLiteral("Name"), record.m_strName);
    rs.GetFieldValue(QStringLiteral("Unit"), record.m_strUnit);
    const struct {
        const char* column;
        bool read;
    } numbers[] = {
        {"Address", rs.GetFieldValue(QStringLiteral("Address"), address)},
        {"Width", rs.GetFieldValue(QStringLiteral("Width"), width)},
        {"Input", rs.GetFieldValue(QStringLiteral("Input"), input)},
        {"CurValue", rs.GetFieldValue(QStringLiteral("CurValue"), cur)},
        {"DefaultValue", rs.GetFieldValue(QStringLiteral("DefaultValue"), def)},
        {"Max", rs.GetFieldValue(QStringLiteral("Max"), max)},
        {"Min", rs.GetFieldValue(QStringLiteral("Min"), min)},
        {"Sign", rs.GetFieldValueInt16(QStringLiteral("Sign"), sign)},
    };
    for (const auto& number : numbers) {
        if (!number.read) {
            *badColumn = QLatin1String(number.column);
            return false;
        }
    }
    record.m_nAddress = static_cast<int>(address);
    record.m_nWidth = static_cast<int>(width);
    record.m_nInput = static_cast<int>(input);
    record.m_nCurValue = cur;
    record.m_nDefaultValue = def;
    record.m_nMax = max;
    record.m_nMin = min;
    record.m_nSign = sign;
    return true;
}

// A function code as the tables' NUM columns compare it (SQLite's NOCASE:
// ASCII letters without regard to case).
QString CodeKey(QString code)
{
    for (QChar& c : code) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return code;
}

// Rebuilds the shared recordset on the connection and runs a loader's query.
// A failed query shows the loader's own (untranslated) text and closes it.
bool OpenLoaderQuery(CADODataBase& database, CADORecordset& recordset, const QString& sql, const char* failText)
{
    recordset = CADORecordset(&database);
    if (recordset.Open(sql))
        return true;
    prompt::MessageBox(QString::fromLatin1(failText));
    recordset.Close();
    return false;
}

// SQLite writes a journal file beside the database for every change: in a
// folder that takes no new file every change fails.
bool FolderTakesNewFiles(const QString& folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.velmora-XXXXXX"));
    return probe.open();
}

}  // namespace

int CSysParam::OpenDatabase()
{
    const QString path = DatabasePath();
    if (path.isEmpty()) {
        prompt::MessageBox(LangFormat("IDS_SysParam_25", qUtf8Printable(m_strDSN)), QString(),
                           prompt::MB_OK | prompt::MB_ICONWARNING);
        return 0;
    }
    const QString connection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(path);
    if (!m_Database.Open(connection, m_strDBUser, m_strDBPsw))
        return 0;
    // Reading works either way; the user learns now, not from edits that fail.
    if (m_Database.IsReadOnly() || !FolderTakesNewFiles(QFileInfo(path).absolutePath())) {
        const QString text = LangFormat("IDS_SysParam_34", qUtf8Printable(path));
        AppendLog(text);
        prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONWARNING);
    }
    return 1;
}

int CSysParam::LoadParameters()
{
    if (!m_Database.IsOpen())
        return 0;
    m_arrParams.clear();
    if (!OpenLoaderQuery(m_Database, m_Recordset, QStringLiteral("select * from parameter order by address asc"),
                         "table parameter open failed."))
        return 0;
    QStringList refused;
    for (; !m_Recordset.IsEOF(); m_Recordset.MoveNext()) {
        CParamRecord record;
        QString badColumn;
        if (ReadParameterRow(m_Recordset, record, &badColumn))
            m_arrParams.append(record);
        else
            refused << LangFormat("IDS_SysParam_35", qUtf8Printable(record.m_strNum), qUtf8Printable(badColumn));
    }
    m_Recordset.Close();
    LoadOptions(refused);
    ReportRefusedRows(refused);
    return 1;
}

void CSysParam::LoadOptions(QStringList& refused)
{
    // One query for every option, handed out by code in memory: a query per
    // selectable parameter costs a round trip each.
    QHash<QString, QList<qsizetype>> selectable;
    for (qsizetype i = 0; i < m_arrParams.size(); ++i) {
        if (m_arrParams[i].m_nInput == 1)
            selectable[CodeKey(m_arrParams[i].m_strNum)].append(i);
    }
    if (selectable.isEmpty())
        return;
    // A failed query leaves every parameter without options; loading goes on.
    CADORecordset options(&m_Database);
    if (!options.Open(QStringLiteral("select * from selects order by NUM, VALUE")))
        return;
    for (; !options.IsEOF(); options.MoveNext()) {
        QString code;
        options.GetFieldValue(QStringLiteral("NUM"), code);
        const auto owners = selectable.constFind(CodeKey(code));
        if (owners == selectable.constEnd())
            continue;
        CParamOption option;
        if (!options.GetFieldValueInt16(QStringLiteral("VALUE"), option.m_nValue)) {
            refused << LangFormat("IDS_SysParam_36", qUtf8Printable(m_arrParams[owners->first()].m_strNum));
            continue;
        }
        options.GetFieldValue(QStringLiteral("DESCRIPTION"), option.m_strText);
        for (qsizetype index : *owners)
            m_arrParams[index].m_arrOptions.append(option);
    }
}

void CSysParam::ReportRefusedRows(const QStringList& refused)
{
    if (refused.isEmpty())
        return;
    for (const QString& line : refused)
        AppendLog(line);
    // One box for the whole load; a long list stays in the event log.
    constexpr qsizetype kShownRows = 10;
    QStringList shown = refused.mid(0, kShownRows);
    if (refused.size() > kShownRows)
        shown << LangFormat("IDS_SysParam_37", int(refused.size() - kShownRows));
    prompt::MessageBox(shown.join(QLatin1Char('\n')), GetLangString(QStringLiteral("IDS_SysParam_2")),
                       prompt::MB_OK | prompt::MB_ICONWARNING);
}

int CSysParam::LoadGroups()
{
    if (!m_Database.IsOpen())
        return 0;
    m_arrGroups.clear();
    if (!OpenLoaderQuery(m_Database, m_Recordset, QStringLiteral("select * from GROUPS order by GROUPNO"),
                         "Open table Groups failed"))
        return 0;
    for (; !m_Recordset.IsEOF(); m_Recordset.MoveNext()) {
        CGroupRecord group;
        m_Recordset.GetFieldValue(QStringLiteral("GroupNO"), group.m_strGroupNo);
        m_Recordset.GetFieldValue(QStringLiteral("GroupName"), group.m_strGroupName);
        group.m_strGroupNo = group.m_strGroupNo.toUpper();
        m_arrGroups.append(group);
    }
    m_Recordset.Close();
    return 1;
}

int CSysParam::LoadCustoms()
{
    if (!m_Database.IsOpen())
        return 0;
    m_arrCustoms.clear();
    if (!OpenLoaderQuery(m_Database, m_Recordset, QStringLiteral("select * from CUSTOMS"), "Open table CUSTOMS failed"))
        return 0;
    for (; !m_Recordset.IsEOF(); m_Recordset.MoveNext()) {
        QString num;
        m_Recordset.GetFieldValue(QStringLiteral("NUM"), num);
        m_arrCustoms.append(num);
    }
    m_Recordset.Close();
    return 1;
}

int CSysParam::CheckRanges(const QList<CParamRecord>& params, int show)
{
    for (const CParamRecord& record : params) {
        if (record.m_nCurValue >= record.m_nMin && record.m_nCurValue <= record.m_nMax)
            continue;
        const QString text = LangFormat("IDS_SysParam_15", qUtf8Printable(record.m_strNum), record.m_nMin,
                                        record.m_nMax, record.m_nCurValue);
        AppendLog(text);
        if (show)
            prompt::MessageBox(text);
    }
    return 1;
}

int CSysParam::ExcuteSqlCommand(const QString& sql)
{
    if (!m_Database.IsOpen())
        return 0;
    m_Recordset = CADORecordset(&m_Database);
    const bool ok = m_Recordset.Open(sql);
    m_Recordset.Close();
    if (ok) {
        AppendLog(QStringLiteral("ExcuteSqlCommand success:") + sql);
        return 1;
    }
    const QString text = QStringLiteral("ExcuteSqlCommand failed:") + sql;
    AppendLog(text);
    prompt::MessageBox(text);
    return 0;
}

int CSysParam::FindParameterByCode(const QString& code, CParamRecord& record) const
{
    for (const CParamRecord& candidate : m_arrParams) {
        if (candidate.m_strNum == code) {
            record = candidate;
            return 1;
        }
    }
    return 0;
}

int CSysParam::HasProtectedParams(const QList<CParamRecord>& params) const
{
    for (const CParamRecord& record : params) {
        if (record.m_strGroupNo == QLatin1String("H01"))
            return 1;
        if (record.m_strGroupNo == QLatin1String("H00") && record.m_strNum != QLatin1String("H0000"))
            return 1;
    }
    return 0;
}

int CSysParam::HasMotorParamsBeyondModel(const QList<CParamRecord>& params) const
{
    for (const CParamRecord& record : params)
        if (record.m_strGroupNo == QLatin1String("H00") && static_cast<unsigned>(record.m_nAddress) > 8)
            return 1;
    return 0;
}

int CSysParam::HasDriveAndMotorModel(const QList<CParamRecord>& params) const
{
    int count = 0;
    for (const CParamRecord& record : params)
        if (record.m_strNum == QLatin1String("H0102") || record.m_strNum == QLatin1String("H0000"))
            ++count;
    return count == 2 ? 1 : 0;
}

int CSysParam::OpenAndLoadDatabase()
{
    struct Step {
        int (CSysParam::*run)();
        const char* failLine;
    };
    static constexpr Step kSteps[] = {
        {&CSysParam::OpenDatabase, "Init Database Connection failed."},
        {&CSysParam::LoadParameters, "Get Data of Database Parameter failed."},
        {&CSysParam::LoadGroups, "Get Data of Database Groups failed."},
        {&CSysParam::LoadCustoms, "Get Data of Database Customs failed."},
    };
    int ok = 1;
    for (const Step& step : kSteps) {
        if (!(this->*step.run)()) {  // a failed step is logged and the next still runs
            AppendLog(step.failLine);
            ok = 0;
        }
    }
    return ok;
}

int CSysParam::RestoreDatabase()
{
    const QString path = DatabasePath();
    const QString backup = path + QStringLiteral(".bak");
    // A backup that is a pipe, a device or a folder is there, but no file: the check below names it.
    if (path.isEmpty() || (!QFileInfo(backup).isFile() && userfile::Problem(backup).isEmpty())) {
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_SysParam_12")));
        AppendLog(GetLangString(QStringLiteral("IDS_SysParam_13")));
        return 1;
    }

    // The database is replaced only by a complete copy of the backup (or, for
    // a backup that is an Access database, by the database imported from it),
    // in one rename, so a failure leaves the current database in place and open.
    const QString staged = path + QStringLiteral(".restore");
    QFile::remove(staged);
    // A backup that cannot serve as the database must not replace the one in use.
    const dbcheck::Choice choice = PrepareDatabase(
        backup, staged, LangFormat("IDS_SysParam_44", qUtf8Printable(backup), qUtf8Printable(path)));
    if (choice.declined)
        return 1;
    if (!choice.problem.isEmpty()) {
        const QString text = LangFormat("IDS_SysParam_28", qUtf8Printable(backup), qUtf8Printable(choice.problem));
        AppendLog(text);
        prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONERROR);
        return 1;
    }
    // Read from the file that was opened (a name swapped for a pipe is refused, not waited on).
    if (!choice.imported && !userfile::Copy(backup, staged)) {
        QFile::remove(staged);
        const QString text = LangFormat("IDS_SysParam_26", qUtf8Printable(backup));
        AppendLog(text);
        prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONERROR);
        return 1;
    }
    if (m_Recordset.IsOpen())
        m_Recordset.Close();
    if (m_Database.IsOpen())
        m_Database.Close();
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(staged);
        const QString text = LangFormat("IDS_SysParam_26", qUtf8Printable(backup));
        AppendLog(text);
        prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONERROR);
    }
    OpenAndLoadDatabase();
    return 1;
}
