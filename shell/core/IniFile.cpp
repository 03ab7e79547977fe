/*
 * Reads and writes keys of the one ini file that m_strFileName names by passing each call to the
 * platform's profile functions. Integers are stored as decimal text through the same string write,
 * and a failed write returns false, with its details in failure when one is given.
 */
#include "shell/core/IniFile.h"

#include "platform/PrivateProfile.h"

namespace {
constexpr int kBufferChars = 260;  // the callers' fixed buffer: values longer than 259 are cut
}

int CIniFile::GetInt(const QString& section, const QString& key, int defaultValue) const
{
    return profile::GetInt(section, key, defaultValue, m_strFileName);
}

QString CIniFile::GetString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return profile::GetString(section, key, defaultValue, kBufferChars, m_strFileName);
}

bool CIniFile::WriteInt(const QString& section, const QString& key, int value, safesave::Failure* failure) const
{
    return profile::WriteString(section, key, QString::number(value), m_strFileName, failure);
}

bool CIniFile::WriteString(const QString& section, const QString& key, const QString& text,
                           safesave::Failure* failure) const
{
    return profile::WriteString(section, key, text, m_strFileName, failure);
}
