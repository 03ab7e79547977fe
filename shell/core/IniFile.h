#pragma once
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
    bool WriteInt(const QString& section, const QString& key, int value) const;
    // False when the path is empty or the file cannot be written.
    bool WriteString(const QString& section, const QString& key, const QString& text) const;

private:
    QString m_strFileName;
};
