// The parameter database of the system object: opening, loading the tables
// into memory, the range check, the SQL runner, look-ups and restoring.
#include "shell/core/SysParam.h"

#include "shell/core/LangText.h"
#include "platform/UserPrompt.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// Reads one Parameter row into a record (options are added by the caller).
CParamRecord ReadParameterRow(CADORecordset& rs)
{
    CParamRecord record;
    uint32_t address = 0, width = 0, input = 0;
    int32_t cur = 0, def = 0, max = 0, min = 0;
    int sign = 0;
    rs.GetFieldValue(QStringLiteral("NUM"), record.m_strNum);
    rs.GetFieldValue(QStringLiteral("GroupNO"), record.m_strGroupNo);
    rs.GetFieldValue(QStringLiteral("Name"), record.m_strName);
    rs.GetFieldValue(QStringLiteral("Unit"), record.m_strUnit);
    rs.GetFieldValue(QStringLiteral("Address"), address);
    rs.GetFieldValue(QStringLiteral("Width"), width);
    rs.GetFieldValue(QStringLiteral("Input"), input);
    rs.GetFieldValue(QStringLiteral("CurValue"), cur);
    rs.GetFieldValue(QStringLiteral("DefaultValue"), def);
    rs.GetFieldValue(QStringLiteral("Max"), max);
    rs.GetFieldValue(QStringLiteral("Min"), min);
    rs.GetFieldValueInt16(QStringLiteral("Sign"), sign);
    record.m_nAddress = static_cast<int>(address);
    record.m_nWidth = static_cast<int>(width);
    record.m_nInput = static_cast<int>(input);
    record.m_nCurValue = cur;
    record.m_nDefaultValue = def;
    record.m_nMax = max;
    record.m_nMin = min;
    record.m_nSign = sign;
    return record;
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
    return m_Database.Open(connection, m_strDBUser, m_strDBPsw) ? 1 : 0;
}

int CSysParam::LoadParameters()
{
    if (!m_Database.IsOpen())
        return 0;
    m_arrParams.clear();
    if (!OpenLoaderQuery(m_Database, m_Recordset, QStringLiteral("select * from parameter order by address asc"),
                         "table parameter open failed."))
        return 0;
    for (; !m_Recordset.IsEOF(); m_Recordset.MoveNext()) {
        CParamRecord record = ReadParameterRow(m_Recordset);
        if (record.m_nInput == 1) {
            // One query per selectable parameter; a failed one leaves it without options.
            CADORecordset options(&m_Database);
            if (options.Open(QStringLiteral("select * from selects where NUM = ? order by VALUE"),
                             {QVariant(record.m_strNum)})) {
                for (; !options.IsEOF(); options.MoveNext()) {
                    CParamOption option;
                    options.GetFieldValueInt16(QStringLiteral("VALUE"), option.m_nValue);
                    options.GetFieldValue(QStringLiteral("DESCRIPTION"), option.m_strText);
                    record.m_arrOptions.append(option);
                }
            }
        }
        m_arrParams.append(record);
    }
    m_Recordset.Close();
    return 1;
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
    if (path.isEmpty() || !QFileInfo(backup).isFile()) {
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_SysParam_12")));
        AppendLog(GetLangString(QStringLiteral("IDS_SysParam_13")));
        return 1;
    }

    // The database is replaced only by a complete copy of the backup, in one
    // rename, so a failed copy leaves the current database in place and open.
    const QString staged = path + QStringLiteral(".restore");
    QFile::remove(staged);
    if (!QFile::copy(backup, staged)) {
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
