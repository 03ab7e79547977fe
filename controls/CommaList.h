#pragma once
#include <QString>

// One line of a comma-separated file (oscilloscope recordings, cam files):
// item n is the text between the n-th comma and the next one, with blanks,
// tabs and line ends trimmed at both ends.
class CCommaList {
public:
    explicit CCommaList(const QString& text = QString()) : m_strList(text) {}
    virtual ~CCommaList() = default;

    // Replaces the line.
    void SetText(const QString& text) { m_strList = text; }
    const QString& GetText() const { return m_strList; }

    // Item index (from 0; a negative index counts as 0), trimmed. A line with
    // fewer than index + 1 items, or an empty line, gives an empty string.
    QString GetItem(int index) const;

private:
    QString m_strList;
};
