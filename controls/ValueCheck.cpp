#include "controls/ValueCheck.h"

#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "platform/UserPrompt.h"

#include <QRegularExpression>
#include <climits>

namespace valuecheck {

bool TextValue(const QString& text, int* value)
{
    *value = textnum::AtoI(text);
    if (*value != INT_MAX && *value != INT_MIN)
        return true;
    // The parser saturates; only the leading number itself tells whether the
    // limit was typed or reached by clamping.
    static const QRegularExpression leading(QStringLiteral("^[ \\t\\n\\v\\f\\r]*([+-]?[0-9]+)"));
    const QRegularExpressionMatch match = leading.match(text);
    int exact = 0;
    return match.hasMatch() && textnum::ParseInt(match.captured(1), &exact);
}

namespace {

// An optional sign and decimal digits, blanks around them allowed.
bool IsWholeNumber(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[ \\t]*[+-]?[0-9]+[ \\t]*$"));
    return whole.match(text).hasMatch();
}

}  // namespace

TextFault CheckListText(const QString& text, int lower, int upper)
{
    int value = 0;
    const bool fits = TextValue(text, &value);
    if (!fits || value > upper || value < lower)
        return TextFault::OutOfRange;
    if (text.isEmpty())
        return TextFault::Empty;
    if (text.contains(QLatin1Char('.')))
        return TextFault::DecimalPoint;
    // "abc" would be taken as 0 and "12abc" as 12: a text that is no whole
    // number gets the range message, the one the list has for a wrong value.
    if (!IsWholeNumber(text))
        return TextFault::OutOfRange;
    return TextFault::None;
}

TextFault CheckRegisterText(const QString& text, int lower, int upper)
{
    if (text.isEmpty())
        return TextFault::Empty;
    if (text.contains(QLatin1Char('.')))
        return TextFault::DecimalPoint;
    int value = 0;
    const bool fits = TextValue(text, &value);
    if (fits && value == 0 && text != QLatin1String("0"))
        return TextFault::ReadsAsZero;
    if (!fits || value > upper || value < lower)
        return TextFault::OutOfRange;
    // "12abc" would reach the drive as 12: as in the list, no whole number is out of range.
    if (!IsWholeNumber(text))
        return TextFault::OutOfRange;
    return TextFault::None;
}

bool ReportTextFault(TextFault fault, int lower, int upper, const ZeroKeys& zeroKeys, QWidget* owner)
{
    using prompt::MB_ICONERROR;
    switch (fault) {
    case TextFault::None:
        return true;
    case TextFault::OutOfRange:
        prompt::MessageBox(LangFormat("IDS_MyListCtrl_1", lower, upper), GetLangString(QStringLiteral("IDS_MyListCtrl_2")),
                           MB_ICONERROR, owner);
        break;
    case TextFault::Empty:
        // Formatted although it takes no values, so "%%" in a text shows as one sign.
        prompt::MessageBox(LangFormat("IDS_MyListCtrl_3"), GetLangString(QStringLiteral("IDS_MyListCtrl_4")),
                           MB_ICONERROR, owner);
        break;
    case TextFault::DecimalPoint:
        prompt::MessageBox(LangFormat("IDS_MyListCtrl_5"), GetLangString(QStringLiteral("IDS_MyListCtrl_6")),
                           MB_ICONERROR, owner);
        break;
    case TextFault::ReadsAsZero:
        prompt::MessageBox(GetLangString(QString::fromLatin1(zeroKeys.text)),
                           GetLangString(QString::fromLatin1(zeroKeys.caption)), prompt::MB_OK, owner);
        break;
    }
    return false;
}

}  // namespace valuecheck
