#include "controls/CommaList.h"

namespace {

// Only what a line of these files may carry around an item: blanks, tabs and
// line ends (other white space is kept, as the files' writers never add it).
bool IsItemPadding(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

}  // namespace

QString CCommaList::GetItem(int index) const
{
    if (m_strList.isEmpty())
        return QString();
    qsizetype start = 0;
    for (int skipped = 0; skipped < index; ++skipped) {
        const qsizetype comma = m_strList.indexOf(u',', start);
        if (comma < 0)
            return QString();
        start = comma + 1;
    }
    qsizetype end = m_strList.indexOf(u',', start);
    if (end < 0)
        end = m_strList.size();
    while (start < end && IsItemPadding(m_strList.at(start)))
        ++start;
    while (end > start && IsItemPadding(m_strList.at(end - 1)))
        --end;
    return m_strList.mid(start, end - start);
}
