/*
 * Saves theApp's folder, settings file, language file, language and thread locale, then points
 * theApp at a ProgramFolder and selects a language. The destructor writes every saved value back.
 */
#include "tests/support/LanguageScope.h"

#include "shell/core/LangText.h"
#include "tests/support/ProgramFolder.h"
#include "shell/core/VelmoraApp.h"

LanguageScope::LanguageScope(const ProgramFolder& folder, const QString& language)
    : m_exeDir(theApp.m_strExeDir)
    , m_settingFile(theApp.m_strSettingFile)
    , m_langFile(theApp.m_strLangFile)
    , m_language(theApp.m_strLanguage)
    , m_locale(GetThreadLocale())
{
    theApp.m_strExeDir = folder.Path();
    theApp.m_strSettingFile = folder.File(QStringLiteral("Language/setting.ini"));
    // Runs after the folder and settings file are set, so the selection uses the copy's files.
    theApp.SelectLanguage(language);
}

LanguageScope::~LanguageScope()
{
    theApp.m_strExeDir = m_exeDir;
    theApp.m_strSettingFile = m_settingFile;
    theApp.m_strLangFile = m_langFile;
    theApp.m_strLanguage = m_language;
    SetThreadLocale(m_locale);
}
