/*
 * Runs one SQLite statement for CADORecordset and keeps a query's whole result in memory, so
 * cursor moves and field reads never touch the connection. Open forwards to Run, which closes the
 * recordset and prepares the statement, refusing any text after it. Run then binds values through
 * BindValue, steps every row through ColumnValue, and records the column names and upper-cased
 * declared types. The field getters find a cell through Field, a case-insensitive name lookup on
 * the current row, and the number forms then pass through ReadInteger. The declared type decides
 * whether a cell reads as a boolean, a date or a plain value, and each failure is stored and
 * logged by SetError.
 */
#include "shell/db/ADORecordset.h"

#include "shell/db/ADODataBase.h"
#include "shell/db/DbLog.h"

#include <QDateTime>
#include <sqlite3.h>

#include <cmath>
#include <ctime>

namespace {

bool IsBooleanType(const QString& declared)
{
    // Run upper-cases declared types, so "BOOL" also matches BOOLEAN, while BIT must match
    // exactly.
    return declared.contains(QLatin1String("BOOL")) || declared == QLatin1String("BIT");
}

bool IsDateType(const QString& declared)
{
    // A substring test, so DATE, DATETIME and TIMESTAMP all count as dates.
    return declared.contains(QLatin1String("DATE")) || declared.contains(QLatin1String("TIME"));
}

// A date held as ISO text, Unix seconds (integer) or a Julian day (real), the
// three forms SQLite's own date functions understand.
bool ToDateTime(const QVariant& cell, QDateTime* result)
{
    // The variant types here are the ones ColumnValue produces for INTEGER, FLOAT and TEXT
    // storage.
    switch (cell.typeId()) {
    case QMetaType::LongLong:
        *result = QDateTime::fromSecsSinceEpoch(cell.toLongLong(), Qt::UTC);
        return true;
    case QMetaType::Double: {
        // Example: day 2440588.0 gives (0.5 * 86400000) ms, which is 1970-01-01 12:00 UTC.
        const double julianDay = cell.toDouble();
        if (!std::isfinite(julianDay))
            return false;
        // Julian day 2440587.5 is 1970-01-01 00:00 UTC.
        *result = QDateTime::fromMSecsSinceEpoch(std::llround((julianDay - 2440587.5) * 86400000.0), Qt::UTC);
        // isValid rejects a result outside the range QDateTime can hold.
        return result->isValid();
    }
    case QMetaType::QString: {
        const QString text = cell.toString().trimmed();
        // The first format that parses wins, and these give a local-time QDateTime while the
        // numeric forms give UTC; FormatDateTime prints either as stored, without converting.
        for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                                   "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
            QDateTime parsed = QDateTime::fromString(text, QLatin1String(format));
            if (parsed.isValid()) {
                *result = parsed;
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

QString FormatDateTime(const QDateTime& when, const QString& format)
{
    const QDate date = when.date();
    const QTime time = when.time();
    // Zero-initialised so tm_isdst and the other unset fields hold 0 for strftime.
    std::tm fields{};
    fields.tm_year = date.year() - 1900;
    fields.tm_mon = date.month() - 1;
    fields.tm_mday = date.day();
    fields.tm_hour = time.hour();
    fields.tm_min = time.minute();
    fields.tm_sec = time.second();
    // Qt counts Monday 1 to Sunday 7 and tm_wday counts Sunday 0, so 7 % 7 maps Sunday to 0.
    fields.tm_wday = date.dayOfWeek() % 7;
    // dayOfYear starts at 1 and tm_yday at 0.
    fields.tm_yday = date.dayOfYear() - 1;
    const QByteArray pattern = (format.isEmpty() ? QStringLiteral("%Y-%m-%d %H:%M:%S") : format).toUtf8();
    char buffer[256];
    // strftime returns 0 when the result does not fit in 256 bytes, which yields an empty text.
    const size_t length = std::strftime(buffer, sizeof buffer, pattern.constData(), &fields);
    return QString::fromUtf8(buffer, qsizetype(length));
}

// Binds one value; returns an SQLite result code (SQLITE_MISMATCH for a type
// that has no column form).
int BindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the local array goes away.
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index, sqlite3_int64(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default:
        // Any other type, such as QDateTime, is refused, and Run reports it with the type's name.
        return SQLITE_MISMATCH;
    }
}

QVariant ColumnValue(sqlite3_stmt* statement, int column)
{
    // This is the storage class of this row's cell, not the declared type, so one column may give
    // different variant types from row to row.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        // The byte count is read after the text so that it measures the UTF-8 form just returned.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                          sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        // SQLITE_NULL becomes an invalid QVariant, which the getters read as NULL.
        return QVariant();
    }
}

}  // namespace

bool CADORecordset::Open(const QString& statement, int option)
{
    // The option takes no part in running the statement.
    return Run(statement, nullptr);
}

bool CADORecordset::Open(const QString& statement, const QList<QVariant>& values)
{
    return Run(statement, &values);
}

bool CADORecordset::Run(const QString& statement, const QList<QVariant>* values)
{
    // Closing first means any failure below leaves the recordset closed and without the previous
    // rows.
    Close();
    // An empty statement keeps m_strQuery, so Open("") runs the last statement again.
    if (!statement.isEmpty()) {
        qsizetype first = 0;
        while (first < statement.size() && statement.at(first).isSpace())
            ++first;
        m_strQuery = statement.mid(first);
    }
    if (!m_pDatabase || !m_pDatabase->IsOpen()) {
        SetError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return false;
    }
    sqlite3* connection = m_pDatabase->m_pConnection;

    const QByteArray text = m_strQuery.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    // prepare compiles only the first statement, and tail points just past it.
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &prepared, &tail) != SQLITE_OK) {
        SetError(sqlite3_extended_errcode(connection), QString::fromUtf8(sqlite3_errmsg(connection)));
        return false;
    }
    // SQLITE_OK with no statement means the text held only blanks or comments.
    if (!prepared) {
        SetError(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
        return false;
    }
    // Only one statement per call, as the original provider ran them; a
    // second one would otherwise be dropped without a word.
    for (const char* p = tail; p && p < text.constData() + text.size(); ++p) {
        // For example, "SELECT 1; SELECT 2" is refused here before anything runs.
        if (*p != ';' && !QChar::isSpace(uchar(*p))) {
            sqlite3_finalize(prepared);
            SetError(SQLITE_MISUSE, QStringLiteral("Only one statement can run at a time."));
            return false;
        }
    }

    const int parameterCount = sqlite3_bind_parameter_count(prepared);
    const qsizetype valueCount = values ? values->size() : 0;
    // The counts must be equal, so the loop below only dereferences values when it is non-null.
    if (parameterCount != valueCount) {
        sqlite3_finalize(prepared);
        SetError(SQLITE_RANGE, QStringLiteral("The statement has %1 parameters, %2 values were given.")
                                   .arg(parameterCount)
                                   .arg(valueCount));
        return false;
    }
    for (int i = 0; i < parameterCount; ++i) {
        const int rc = BindValue(prepared, i + 1, values->at(i));
        if (rc != SQLITE_OK) {
            sqlite3_finalize(prepared);
            SetError(rc, QStringLiteral("Value %1 of type %2 cannot be bound.")
                             .arg(i + 1)
                             .arg(QString::fromLatin1(values->at(i).typeName())));
            return false;
        }
    }

    const int columnCount = sqlite3_column_count(prepared);
    QList<QList<QVariant>> rows;
    int rc;
    // Rows collect in a local list, so a step error part-way through leaves m_rows empty.
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
        QList<QVariant> row;
        row.reserve(columnCount);
        for (int column = 0; column < columnCount; ++column)
            row.append(ColumnValue(prepared, column));
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        // The message is read before finalize, while the connection still holds the failed step's
        // error.
        SetError(sqlite3_extended_errcode(connection), QString::fromUtf8(sqlite3_errmsg(connection)));
        sqlite3_finalize(prepared);
        return false;
    }

    // A statement without columns is not a query: its change count goes to the database and the
    // recordset stays closed.
    if (columnCount == 0) {
        m_pDatabase->m_nRecordsAffected = long(sqlite3_changes(connection));
        sqlite3_finalize(prepared);
        return true;
    }
    for (int column = 0; column < columnCount; ++column) {
        m_fieldNames.append(QString::fromUtf8(sqlite3_column_name(prepared, column)));
        // A column made from an expression has no declared type, so it gives an empty text that is
        // neither boolean nor date.
        m_fieldTypes.append(QString::fromUtf8(sqlite3_column_decltype(prepared, column)).toUpper());
    }
    sqlite3_finalize(prepared);
    m_rows = std::move(rows);
    // The cursor is set to 0 even with no rows; IsEOF and IsBOF still report true because m_rows
    // is empty.
    m_nRow = 0;
    m_bOpen = true;
    return true;
}

bool CADORecordset::IsOpen() const
{
    return m_pDatabase && m_pDatabase->IsOpen() && m_bOpen;
}

void CADORecordset::Close()
{
    m_bOpen = false;
    m_rows.clear();
    m_fieldNames.clear();
    m_fieldTypes.clear();
    m_nRow = -1;
}

long CADORecordset::GetRecordCount() const
{
    return m_bOpen ? long(m_rows.size()) : 0;
}

void CADORecordset::MoveFirst()
{
    if (m_bOpen)
        m_nRow = 0;
}

void CADORecordset::MoveNext()
{
    // The cursor stops at size(), the EOF position.
    if (m_bOpen && m_nRow < long(m_rows.size()))
        ++m_nRow;
}

void CADORecordset::MovePrevious()
{
    // The cursor stops at -1, the BOF position.
    if (m_bOpen && m_nRow >= 0)
        --m_nRow;
}

void CADORecordset::MoveLast()
{
    if (m_bOpen)
        m_nRow = long(m_rows.size()) - 1;
}

bool CADORecordset::IsEOF() const
{
    return !m_bOpen || m_rows.isEmpty() || m_nRow >= long(m_rows.size());
}

bool CADORecordset::IsBOF() const
{
    return !m_bOpen || m_rows.isEmpty() || m_nRow < 0;
}

void CADORecordset::SetError(long code, const QString& description)
{
    m_nLastError = code;
    m_strLastDescription = description;
    m_strLastError = QStringLiteral("Query = ") + m_strQuery + QLatin1Char('\n')
                     + CADODataBase::ErrorReport("CADORecordset", code, description);
    qCDebug(lcDb).noquote() << m_strLastError;
}

const QVariant* CADORecordset::Field(const QString& fieldName, int* column)
{
    if (!m_bOpen) {
        SetError(SQLITE_MISUSE, QStringLiteral("The recordset is not open."));
        return nullptr;
    }
    // A cell can only be read while the cursor stands on a row.
    if (IsEOF() || IsBOF()) {
        SetError(SQLITE_MISUSE, QStringLiteral("There is no current row."));
        return nullptr;
    }
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        // With duplicate column names, the first one wins.
        if (m_fieldNames.at(i).compare(fieldName, Qt::CaseInsensitive) == 0) {
            *column = i;
            // The pointer stays valid until the next Close or Open clears m_rows.
            return &m_rows.at(m_nRow).at(i);
        }
    }
    SetError(SQLITE_RANGE, QStringLiteral("There is no field named %1.").arg(fieldName));
    return nullptr;
}

bool CADORecordset::ReadInteger(const QString& fieldName, int64_t* value, int* column)
{
    const QVariant* cell = Field(fieldName, column);
    if (!cell)
        return false;
    switch (cell->typeId()) {
    case QMetaType::UnknownType:  // NULL
        *value = 0;
        return true;
    case QMetaType::LongLong:
        *value = cell->toLongLong();
        return true;
    case QMetaType::Double: {
        const double real = cell->toDouble();
        // 9.2e18 lies just under 2^63, so llround cannot overflow, and a NaN also fails the test.
        if (!(std::fabs(real) < 9.2e18))
            break;
        *value = std::llround(real);
        return true;
    }
    case QMetaType::QString: {
        const QString text = cell->toString().trimmed();
        if (text.isEmpty()) {
            *value = 0;
            return true;
        }
        bool ok = false;
        *value = text.toLongLong(&ok);
        if (ok)
            return true;
        const double real = text.toDouble(&ok);  // C locale, whatever the user's
        if (ok && std::fabs(real) < 9.2e18) {
            *value = std::llround(real);
            return true;
        }
        break;
    }
    default:
        break;
    }
    SetError(SQLITE_MISMATCH, QStringLiteral("Field %1 does not hold a number.").arg(fieldName));
    return false;
}

bool CADORecordset::GetFieldValue(const QString& fieldName, int32_t& value)
{
    int64_t wide = 0;
    int column = 0;
    if (!ReadInteger(fieldName, &wide, &column))
        return false;
    // Example: 0x100000005 keeps 5, and 4294967295 becomes -1.
    value = int32_t(uint32_t(uint64_t(wide)));
    return true;
}

bool CADORecordset::GetFieldValue(const QString& fieldName, uint32_t& value)
{
    int64_t wide = 0;
    int column = 0;
    if (!ReadInteger(fieldName, &wide, &column))
        return false;
    value = uint32_t(uint64_t(wide));
    return true;
}

bool CADORecordset::GetFieldValueInt16(const QString& fieldName, int& value)
{
    int64_t wide = 0;
    int column = 0;
    if (!ReadInteger(fieldName, &wide, &column))
        return false;
    // Field has set column to the matched field's index.
    if (IsBooleanType(m_fieldTypes.at(column)))
        value = wide != 0 ? -1 : 0;  // the true of the original file format
    else
        value = int16_t(uint16_t(uint64_t(wide) & 0xFFFFu));
    return true;
}

bool CADORecordset::GetFieldValue(const QString& fieldName, QString& value, const QString& dateFormat)
{
    int column = 0;
    const QVariant* cell = Field(fieldName, &column);
    if (!cell)
        return false;
    const QString& declared = m_fieldTypes.at(column);
    if (IsBooleanType(declared)) {
        value.clear();
        return true;
    }
    QDateTime when;
    // A date column whose value does not parse falls through to the plain text forms.
    if (IsDateType(declared) && ToDateTime(*cell, &when)) {
        value = FormatDateTime(when, dateFormat);
        return true;
    }
    switch (cell->typeId()) {
    case QMetaType::QString:
        value = cell->toString();
        break;
    case QMetaType::LongLong:
        value = QString::number(cell->toLongLong());
        break;
    case QMetaType::Double:
        // 'g' with this precision gives the shortest general form up to 10 or 20 significant
        // digits.
        value = QString::number(cell->toDouble(), 'g', declared.contains(QLatin1String("SINGLE")) ? 10 : 20);
        break;
    default:  // NULL, blob
        value.clear();
        break;
    }
    return true;
}
