#pragma once
#include <QString>

class ProgramFolder;

// Points theApp at a program folder and selects a language there for the
// life of the object; restores the previous state afterwards.
class LanguageScope {
public:
    LanguageScope(const ProgramFolder& folder, const QString& language);
    ~LanguageScope();
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    QString m_exeDir, m_settingFile, m_langFile, m_language;
    int m_locale = 0;
};
