#pragma once
#include <QString>

class QWidget;

// Text lookup in the active language file (theApp.m_strLangFile). The file is
// read once and again only when theApp.m_strLangFile names another file, when
// a language is selected (ReloadLangFile), or when the file's time or size
// changed, which the lookups look at no more than once a second. A missing
// key, section or file gives "Not found". Any thread may look texts up.

// Section "String"; the escapes \t, \r and \n become TAB, CR and LF.
QString GetLangString(const QString& key);
// Section "MENU", same rules.
QString GetLangMenuString(const QString& key);
QString ReadLangValue(const QString& section, const QString& key);

// Caption from "IDD<id>_DLG" (set as it stands), each direct child's text from
// "IDD<id>_<control id>" of section DIALOG; missing or empty keys leave the
// design-time text.
void TranslateDialog(QWidget* dialog, int dialogId);
// Each direct child's text from "IDD<id>_<control id>" of section VIEW.
void TranslateView(QWidget* view, int formId);

// The active language file is read again at the next lookup.
void ReloadLangFile();

// GetLangString(key) used as a printf format with the caller's values (%s takes
// UTF-8 char*: pass qUtf8Printable). Formats in the C locale whatever the user's.
// Every language file, English included, is held against the English file the
// program was built with: a text whose conversions (length modifier and kind,
// in order) differ from those of the key's shipped English text (none for a
// key that was not shipped), or that holds %n, a numbered value or an unknown
// conversion, is never used as a format. The English file's text is used
// instead when it takes the shipped conversions, else the shipped English
// text, else (a key that was not shipped) the text printed as it stands. Each
// such text leaves one trace line when the file is read.
QString LangFormat(const char* key, ...);
// The same for a format the caller already holds.
QString StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The thread locale of the interface language: 2052 Simplified Chinese,
// 1028 Traditional Chinese, 1033 English. It picks the database section of
// config.ini and the "_T"/"_E" variants of data files.
enum : int { kLocaleChineseS = 2052, kLocaleChineseT = 1028, kLocaleEnglishUS = 1033 };
int GetThreadLocale();
void SetThreadLocale(int lcid);
// "" for 2052, "_T" for 1028, "_E" for 1033 (others: "").
QString LocaleFileSuffix();
