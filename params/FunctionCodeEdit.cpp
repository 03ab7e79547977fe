/*
 * Checks the typed fields of the function-code dialog and writes parameter records, their groups
 * and their options to the database through the shared recordset of CSysParam. CheckFields
 * validates in a fixed order and fills a draft record. Save then runs either a bound update
 * (modify) or a group lookup, an optional group insert, the parameter insert and template option
 * copies (add). Report closes the recordset, logs, shows the result and reloads. Option edits and
 * deletes go through ExecuteBound, which logs a readable copy made by ReadableStatement.
 */
#include "params/FunctionCodeEdit.h"

#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/TextNumber.h"
#include "platform/UserPrompt.h"

#include <cstdint>

namespace {

constexpr int kCodeChars = 5;           // "H" + two group digits + two index digits
// "-2147483648", the lowest int, has 11 characters, so any text that is a valid int fits this
// limit.
constexpr int kMaxNumberChars = 11;     // longer number texts are refused before they could wrap
constexpr int kMax16BitValue = 65535;   // the largest value one register holds
constexpr int kMaxOptionChars = 5;      // an option value text of more characters is refused
constexpr int kMaxOptionValue = 32265;  // the drive firmware's limit for option values, below 32767 on purpose
constexpr const char* kSeparator = "]->";  // between value and text in an option entry

// The statements. Typed texts and numbers are bound to the '?' places.
const QString kSelectGroup = QStringLiteral("Select * from GROUPS where GroupNO = ?");
const QString kInsertGroup = QStringLiteral("insert into GROUPS values(?, ?)");
// No column list: the 12 bound values in Save must follow the table's own column order.
const QString kInsertParameter =
    QStringLiteral("insert into Parameter values( \t\t\t?, ?,?,?, ?, ?,?,?,?,?, ?, ?)");
const QString kInsertOption = QStringLiteral("insert into SELECTS([NUM],[VALUE],[DESCRIPTION]) values(?,?,?)");
const QString kUpdateParameter =
    QStringLiteral("update Parameter set Name=?,CurValue=?,DefaultValue=?,\t\t\t[Max]=?,[Min]=?,Unit=?,Sign=?,Width=? "
                   "where NUM=?");
const QString kUpdateMax = QStringLiteral("update Parameter set [Max]=? where NUM=?");
const QString kUpdateOptionText = QStringLiteral("update SELECTS set [DESCRIPTION]=? where [NUM]=? and [VALUE]=?");
const QString kDeleteOption = QStringLiteral("delete from SELECTS where [NUM] = ? and [Value]=?");
const QString kDeleteParameter = QStringLiteral("delete from parameter where NUM = ?");
const QString kDeleteOptions = QStringLiteral("delete from selects where NUM = ?");
const QString kDeleteCustom = QStringLiteral("delete from CUSTOMS where NUM = ?");

// The value of a hexadecimal digit, 0 for any other character.
int HexValue(QChar c)
{
    // char16_t arithmetic promotes to int, so the differences below are plain digit values, e.g.
    // 'c' gives 12.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}

bool IsHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool IsDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// True only when lo <= hi and both cur and def lie in [lo, hi]; e.g. lo 0, hi 10, cur 5, def 0
// passes, while lo 10, hi 0 fails whatever cur is.
bool InOrder(int lo, int hi, int cur, int def)
{
    return lo <= hi && cur >= lo && cur <= hi && def >= lo && def <= hi;
}

// The low 16 bits, sign-extended for a signed parameter.
int To16Bits(int value, int sign)
{
    // For example 65535 with sign 1 becomes -1, and 40000 becomes -25536; with sign 0 they stay
    // 65535 and 40000.
    const auto low = static_cast<uint16_t>(static_cast<uint32_t>(value));
    return sign ? static_cast<int>(static_cast<int16_t>(low)) : static_cast<int>(low);
}

// Looks up the language text of a key.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

}  // namespace

// sys is held by reference and must outlive this object; owner is only the parent of the message
// boxes.
CFunctionCodeEdit::CFunctionCodeEdit(CSysParam& sys, QWidget* owner)
    : m_sys(sys)
    , m_pOwner(owner)
{
}

int CFunctionCodeEdit::CodeToAddress(const QString& fourChars)
{
    // A shorter text is padded with spaces, which HexValue treats as 0, and a longer one is cut to
    // 4. "0C26" gives (0*16+12)*256 + 2*10+6 = 3098.
    const QString c = fourChars.leftJustified(4, QLatin1Char(' '), true);
    return (HexValue(c[0]) * 16 + HexValue(c[1])) * 256 + HexValue(c[2]) * 10 + HexValue(c[3]);
}

QString CFunctionCodeEdit::AddressToCode(int address)
{
    // The inverse of CodeToAddress for index parts 0..99: 3098 / 256 = 12 gives "0C" and 3098 %
    // 256 = 26 gives "26", so the result is "H0C26".
    return StrFormat("H%02X%02d", (address / 256) & 0xFF, address % 256);
}

bool CFunctionCodeEdit::IsHggiiCode(const QString& code)
{
    return code.size() == kCodeChars && (code[0] == QLatin1Char('H') || code[0] == QLatin1Char('h'))
           && IsHexDigit(code[1]) && IsHexDigit(code[2]) && IsDecimalDigit(code[3]) && IsDecimalDigit(code[4]);
}

const CParamRecord* CFunctionCodeEdit::FindCode(const QString& code) const
{
    // The pointer returned points into m_arrParams and is valid only while that list is unchanged.
    for (const CParamRecord& record : m_sys.m_arrParams)
        if (record.m_strNum.compare(code, Qt::CaseInsensitive) == 0)
            return &record;
    return nullptr;
}

CFunctionCodeEdit::Check CFunctionCodeEdit::CheckFields(int addMode, const CFunctionCodeFields& f,
                                                        CParamRecord* draft) const
{
    // The texts are checked in this order; the first empty one ends the check. The group name is
    // checked later, and only in add mode.
    for (const QString* text : {&f.m_strCode, &f.m_strName, &f.m_strCurValue, &f.m_strDefault, &f.m_strMin,
                                &f.m_strMax, &f.m_strUnit})
        if (text->isEmpty())
            return kEmptyField;
    if (f.m_strCode.size() != kCodeChars)
        return kCodeLength;
    // Anything else would be stored with a made-up register address.
    if (!IsHggiiCode(f.m_strCode))
        return kCodeNotHggii;

    // The table compares codes without regard to case, so h0c26 is H0C26.
    const QString code = f.m_strCode.toUpper();
    // In add mode, a name match in a record is reported before a code match in the same record. In
    // modify mode, the record's own code may keep its name.
    for (const CParamRecord& record : m_sys.m_arrParams) {
        if (addMode) {
            if (record.m_strName == f.m_strName)
                return kNameExists;
            if (record.m_strNum.compare(code, Qt::CaseInsensitive) == 0)
                return kCodeExists;
        } else if (record.m_strName == f.m_strName && record.m_strNum.compare(code, Qt::CaseInsensitive) != 0) {
            return kNameOfOtherCode;
        }
    }

    const QString* numbers[] = {&f.m_strCurValue, &f.m_strDefault, &f.m_strMin, &f.m_strMax};
    bool tooLong = false;
    for (const QString* text : numbers)
        tooLong = tooLong || text->size() > kMaxNumberChars;
    // Texts too long to be an int are reported with the out-of-order message, before any parsing.
    if (tooLong)
        return kNumbersOutOfOrder;
    // "abc" is no 0 and "12abc" no 12: typed text is stored only as the number it is.
    int cur = 0, def = 0, lo = 0, hi = 0;
    if (!textnum::ParseInt(f.m_strCurValue, &cur) || !textnum::ParseInt(f.m_strDefault, &def)
        || !textnum::ParseInt(f.m_strMin, &lo) || !textnum::ParseInt(f.m_strMax, &hi))
        return kNotAWholeNumber;
    if (!InOrder(lo, hi, cur, def))
        return kNumbersOutOfOrder;
    // The limit is checked on the parsed value, before any reduction to 16 bits.
    if (f.m_nWidth == 16 && hi > kMax16BitValue)
        return kAbove16Bits;

    // A 32-bit value takes this register and the next one. For H0C26 (address 3098), H0C27 must be
    // free and H0C25 must not be 32-bit.
    if (f.m_nWidth == 32) {
        const int address = CodeToAddress(code.mid(1));
        if (addMode && FindCode(code))
            return kCode32Exists;
        if (FindCode(AddressToCode(address + 1)))
            return kNextRegisterUsed;
        const CParamRecord* previous = address > 0 ? FindCode(AddressToCode(address - 1)) : nullptr;
        if (previous && previous->m_nWidth == 32)
            return kPreviousIs32Bit;
    }

    // The check is on the text, so "-0" is refused as well.
    if (!f.m_nSign)
        for (const QString* text : numbers)
            if (text->contains(QLatin1Char('-')))
                return kNegativeNotAllowed;

    // The numbers are reduced to what one register holds. For a signed code, a maximum of 40000
    // becomes -25536, which then fails the order check below.
    if (f.m_nWidth == 16) {
        cur = To16Bits(cur, f.m_nSign);
        def = To16Bits(def, f.m_nSign);
        lo = To16Bits(lo, f.m_nSign);
        hi = To16Bits(hi, f.m_nSign);
    }
    if (!InOrder(lo, hi, cur, def))
        return kOutOfOrderIn16Bits;

    if (addMode && f.m_strGroupName.isEmpty())
        return kGroupNameEmpty;

    // The draft starts from a default record, so fields not set here keep their defaults. The
    // group is the first three characters, "H0C26" giving "H0C".
    if (draft) {
        *draft = CParamRecord();
        draft->m_strNum = code;
        draft->m_strGroupNo = code.left(3);
        draft->m_nAddress = CodeToAddress(code.mid(1));
        draft->m_strName = f.m_strName;
        draft->m_strUnit = f.m_strUnit;
        draft->m_nCurValue = cur;
        draft->m_nDefaultValue = def;
        draft->m_nMin = lo;
        draft->m_nMax = hi;
        draft->m_nSign = f.m_nSign ? 1 : 0;
        draft->m_nWidth = f.m_nWidth;
    }
    return kCheckOk;
}

const char* CFunctionCodeEdit::CheckMessageKey(Check check)
{
    switch (check) {
    case kCheckOk: return "";
    case kEmptyField: return "IDS_DlgParamNewFunction_2";
    case kCodeLength: return "IDS_DlgParamNewFunction_3";
    case kCodeNotHggii: return "IDS_DlgParamNewFunction_49";
    case kNameExists: return "IDS_DlgParamNewFunction_48";
    case kCodeExists: return "IDS_DlgParamNewFunction_4";
    case kNameOfOtherCode: return "IDS_DlgParamNewFunction_5";
    case kNotAWholeNumber: return "IDS_DlgParamNewFunction_50";
    case kNumbersOutOfOrder: return "IDS_DlgParamNewFunction_6";
    case kAbove16Bits: return "IDS_DlgParamNewFunction_7";
    case kCode32Exists: return "IDS_DlgParamNewFunction_8";
    case kNextRegisterUsed: return "IDS_DlgParamNewFunction_9";
    case kPreviousIs32Bit: return "IDS_DlgParamNewFunction_10";
    case kNegativeNotAllowed: return "IDS_DlgParamNewFunction_11";
    case kOutOfOrderIn16Bits: return "IDS_DlgParamNewFunction_12";
    case kGroupNameEmpty: return "IDS_DlgParamNewFunction_13";
    }
    // Reached only for a value outside the enum.
    return "";
}

int CFunctionCodeEdit::Message(const QString& text, const QString& caption, unsigned type) const
{
    // Returns the button the user pressed, which AddOption compares with prompt::IDYES.
    return prompt::MessageBox(text, caption, type, m_pOwner);
}

CFunctionCodeEdit::SaveResult CFunctionCodeEdit::Report(const QString& code, const char* key, bool reload,
                                                        const QString& groupNo)
{
    // The message is the code followed by the language text. The shared recordset is closed before
    // logging and showing it.
    const QString text = code + Text(key);
    m_sys.m_Recordset.Close();
    m_sys.AppendLog(text);
    Message(text);
    if (reload)
        ReloadTables(groupNo);
    // reload alone decides the result: true gives kSaved, false gives kFailed without a reload.
    return reload ? kSaved : kFailed;
}

CFunctionCodeEdit::SaveResult CFunctionCodeEdit::Save(int addMode, const CFunctionCodeFields& fields,
                                                      const QString& templateCode, int templateInput, Check* check)
{
    CParamRecord draft;
    const Check result = CheckFields(addMode, fields, &draft);
    if (check)
        *check = result;
    if (result != kCheckOk) {
        Message(Text(CheckMessageKey(result)));
        return kRefused;
    }
    if (!m_sys.m_Database.IsOpen())
        return kNoDatabase;
    // A fresh recordset on the open connection replaces whatever the shared one held.
    m_sys.m_Recordset = CADORecordset(&m_sys.m_Database);
    CADORecordset& rs = m_sys.m_Recordset;
    const QString& code = draft.m_strNum;
    const QString& group = draft.m_strGroupNo;

    if (!addMode) {
        // The order follows the placeholders of kUpdateParameter: name, current, default, max,
        // min, unit, sign, width, then the code for the where clause.
        const QList<QVariant> values = {draft.m_strName, draft.m_nCurValue, draft.m_nDefaultValue, draft.m_nMax,
                                        draft.m_nMin,    draft.m_strUnit,   draft.m_nSign,         draft.m_nWidth,
                                        code};
        const bool ok = rs.Open(kUpdateParameter, values);
        m_sys.AppendLog(ReadableStatement(kUpdateParameter, values));
        return Report(code, ok ? "IDS_DlgParamNewFunction_17" : "IDS_DlgParamNewFunction_18", ok, group);
    }

    // A code is stored only in a group that is known to exist: one that cannot
    // be looked up or created stops the add.
    if (!rs.Open(kSelectGroup, {group})) {
        m_sys.AppendLog(ReadableStatement(kSelectGroup, {group}));
        return Report(code, "IDS_DlgParamNewFunction_16", false, group);
    }
    // No row means the group is new, and it is inserted with the typed group name.
    if (rs.GetRecordCount() == 0) {
        const QList<QVariant> values = {group, fields.m_strGroupName};
        if (!rs.Open(kInsertGroup, values)) {
            m_sys.AppendLog(ReadableStatement(kInsertGroup, values));
            return Report(code, "IDS_DlgParamNewFunction_16", false, group);
        }
        m_sys.AppendLog(ReadableStatement(kInsertGroup, values));
        m_sys.AppendLog(Text("IDS_DlgParamNewFunction_14") + group);
    }
    rs.Close();

    const QList<QVariant> values = {code,           group,        draft.m_strName,      draft.m_nAddress,
                                    draft.m_nCurValue, draft.m_nDefaultValue, draft.m_nMax, draft.m_nMin,
                                    draft.m_strUnit, draft.m_nSign, draft.m_nWidth,    templateInput};
    if (!rs.Open(kInsertParameter, values))
        return Report(code, "IDS_DlgParamNewFunction_16", false, group);

    // The new code inherits the template's options, but only once it exists.
    CParamRecord source;
    // Options are copied only when the template is found and templateInput is 1. Each copy runs
    // through ExecuteBound, so a failed copy is shown and logged, but Save still returns kSaved.
    if (!templateCode.isEmpty() && templateInput == 1 && m_sys.FindParameterByCode(templateCode, source))
        for (const CParamOption& option : source.m_arrOptions)
            ExecuteBound(kInsertOption, {code, option.m_nValue, option.m_strText});
    m_sys.AppendLog(ReadableStatement(kInsertParameter, values));
    return Report(code, "IDS_DlgParamNewFunction_15", true, group);
}

QString CFunctionCodeEdit::OptionEntry(const CParamOption& option)
{
    return QStringLiteral("[%1]->%2").arg(option.m_nValue).arg(option.m_strText);
}

bool CFunctionCodeEdit::SplitOptionEntry(const QString& entry, QString* value, QString* text)
{
    const QString separator = QString::fromLatin1(kSeparator);
    // Only the first "]->" splits the entry: "[5]->Run" gives value "5" and text "Run", and a
    // later "]->" stays in the text.
    const qsizetype at = entry.indexOf(separator);
    if (entry.isEmpty() || at < 0)
        return false;
    *value = entry.left(at).remove(QLatin1Char('['));
    *text = entry.mid(at + separator.size());
    return true;
}

void CFunctionCodeEdit::ReloadRecord(CParamRecord& record) const
{
    // Looks the code up again in the reloaded table.
    m_sys.FindParameterByCode(record.m_strNum, record);
}

CFunctionCodeEdit::OptionOutcome CFunctionCodeEdit::AddOption(CParamRecord& record, const QString& valueText,
                                                              const QString& optionText)
{
    OptionOutcome out;
    if (valueText.isEmpty() || optionText.isEmpty()) {
        Message(Text("IDS_DlgParamNewFunction_30"));
        return out;
    }
    // A value or text equal to the language texts of these two keys is refused.
    if (valueText == Text("IDS_DlgParamNewFunction_31") || optionText == Text("IDS_DlgParamNewFunction_32")) {
        Message(Text("IDS_DlgParamNewFunction_33"));
        return out;
    }
    // Option texts must be unique within the parameter; this check runs before the value is
    // parsed.
    for (const CParamOption& option : record.m_arrOptions) {
        if (option.m_strText == optionText) {
            Message(optionText, Text("IDS_DlgParamNewFunction_34"));
            return out;
        }
    }
    int value = 0;
    if (!textnum::ParseInt(valueText, &value)) {
        Message(Text("IDS_DlgParamNewFunction_51"));
        return out;
    }
    if (value < record.m_nMin) {
        Message(LangFormat("IDS_DlgParamNewFunction_35", record.m_nMin));
        return out;
    }
    // For example "000007" is refused for its length even though its value is 7.
    if (valueText.size() > kMaxOptionChars || value > kMaxOptionValue) {
        Message(Text("IDS_DlgParamNewFunction_36"));
        return out;
    }
    if (value > record.m_nMax) {
        if (Message(LangFormat("IDS_DlgParamNewFunction_37", record.m_nMax, value), QString(), prompt::MB_YESNO)
            != prompt::IDYES)
            return out;
        // The new maximum is written before the option. If this write fails, its message is shown
        // and the option is still added below, with bMaxWidened left false.
        if (ExecuteBound(kUpdateMax, {value, record.m_strNum})) {
            out.bMaxWidened = true;
            out.nNewMax = value;
        } else {
            Message(Text("IDS_DlgParamNewFunction_38"));
        }
    }

    const CParamOption* existing = nullptr;
    for (const CParamOption& option : record.m_arrOptions) {
        if (option.m_nValue == value) {
            existing = &option;
            break;
        }
    }
    // Only one option per value: an existing value can only get its text replaced, after the user
    // agrees.
    if (existing) {
        if (Message(valueText + Text("IDS_DlgParamNewFunction_39"), QString(), prompt::MB_YESNO) != prompt::IDYES) {
            // A maximum widened just before is in the table already: the tables follow it.
            if (out.bMaxWidened) {
                ReloadTables(record.m_strGroupNo);
                ReloadRecord(record);
                out.bReloaded = true;
            }
            return out;
        }
        const bool ok = ExecuteBound(kUpdateOptionText, {optionText, record.m_strNum, value});
        Message(Text(ok ? "IDS_DlgParamNewFunction_40" : "IDS_DlgParamNewFunction_41"));
    } else {
        const bool ok = ExecuteBound(kInsertOption, {record.m_strNum, value, optionText});
        Message(Text(ok ? "IDS_DlgParamNewFunction_42" : "IDS_DlgParamNewFunction_43"));
    }
    // The tables are reloaded after the insert or update whether it succeeded or failed.
    ReloadTables(record.m_strGroupNo);
    ReloadRecord(record);
    out.bReloaded = true;
    return out;
}

CFunctionCodeEdit::OptionOutcome CFunctionCodeEdit::DeleteOption(CParamRecord& record, const QString& valueText)
{
    OptionOutcome out;
    // A parameter keeps at least one option, so the last one cannot be deleted.
    if (record.m_arrOptions.size() <= 1) {
        Message(Text("IDS_DlgParamNewFunction_44"));
        return out;
    }
    // The statement gets the number the option was found by, never the typed
    // text, so the row deleted is the row found; a text that is no number finds none.
    int value = 0;
    if (!textnum::ParseInt(valueText, &value)) {
        Message(Text("IDS_DlgParamNewFunction_51"));
        return out;
    }
    for (const CParamOption& option : record.m_arrOptions) {
        if (option.m_nValue != value)
            continue;
        if (!ExecuteBound(kDeleteOption, {record.m_strNum, value})) {
            Message(Text("IDS_DlgParamNewFunction_47"));
            return out;
        }
        Message(Text("IDS_DlgParamNewFunction_46"));
        ReloadTables(record.m_strGroupNo);
        ReloadRecord(record);
        out.bReloaded = true;
        return out;
    }
    // Nothing matched: the typed text is shown with the not-found message, and no reload happens.
    Message(valueText + Text("IDS_DlgParamNewFunction_45"));
    return out;
}

int CFunctionCodeEdit::DeleteFunctionCode(const QString& code)
{
    // The option and custom rows are removed only after the parameter row is gone, and their
    // results do not change the return value.
    if (!ExecuteBound(kDeleteParameter, {code}))
        return 0;
    ExecuteBound(kDeleteOptions, {code});
    ExecuteBound(kDeleteCustom, {code});
    return 1;
}

void CFunctionCodeEdit::ReloadTables(const QString& groupNo)
{
    // Each load runs even if an earlier one failed. The editor is refreshed in every case, with
    // whatever the tables now hold.
    if (!m_sys.LoadParameters())
        m_sys.AppendLog("Get Data of Database Parameter failed.");
    if (!m_sys.LoadGroups())
        m_sys.AppendLog("Get Data of Database Groups failed.");
    if (!m_sys.LoadCustoms())
        m_sys.AppendLog("Get Data of Database Customs failed.");
    if (m_pfnRefreshEditor)
        m_pfnRefreshEditor(groupNo);
}

int CFunctionCodeEdit::ExecuteBound(const QString& statement, const QList<QVariant>& values)
{
    // Without a connection nothing is shown or logged.
    if (!m_sys.m_Database.IsOpen())
        return 0;
    // Each statement gets its own recordset, which is closed at once, so no result set is left
    // open afterwards.
    m_sys.m_Recordset = CADORecordset(&m_sys.m_Database);
    const bool ok = m_sys.m_Recordset.Open(statement, values);
    m_sys.m_Recordset.Close();
    const QString readable = ReadableStatement(statement, values);
    if (ok) {
        m_sys.AppendLog(QStringLiteral("ExcuteSqlCommand success:") + readable);
        return 1;
    }
    const QString text = QStringLiteral("ExcuteSqlCommand failed:") + readable;
    m_sys.AppendLog(text);
    Message(text);
    return 0;
}

QString CFunctionCodeEdit::ReadableStatement(const QString& statement, const QList<QVariant>& values)
{
    QString out;
    qsizetype next = 0;
    for (const QChar c : statement) {
        // A '?' beyond the last value stays as it is, and values beyond the last '?' are not used.
        if (c != QLatin1Char('?') || next >= values.size()) {
            out += c;
            continue;
        }
        const QVariant& value = values[next++];
        // Only QString values are quoted; every other type goes in as its toString text.
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString();
            // Inner quotes are doubled, so it's becomes 'it''s'. For kDeleteOption with {"H0C26",
            // 5}, the log shows where [NUM] = 'H0C26' and [Value]=5.
            out += QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        } else {
            out += value.toString();  // numbers: decimal, whatever the locale
        }
    }
    return out;
}
