#pragma once
#include "platform/SafeSave.h"

#include <QString>

// Holds one ini-file path and reads or writes it with the private-profile rules.
class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(const QString& path) : m_strFileName(path) {}

    void SetPath(const QString& path) { m_strFileName = path; }
    QString GetPath() const { return m_strFileName; }

    int GetInt(const QString& section, const QString& key, int defaultValue) const;
    // At most 259 characters; the default when the key is missing.
    QString GetString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool WriteInt(const QString& section, const QString& key, int value, safesave::Failure* failure = nullptr) const;
    // False when the path is empty or the file cannot be written (*failure
    // then says why when the writing failed; the earlier file is kept whole).
    bool WriteString(const QString& section, const QString& key, const QString& text,
                     safesave::Failure* failure = nullptr) const;

private:
    QString m_strFileName;
};
