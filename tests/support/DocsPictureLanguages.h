#pragma once
#include <ostream>

// The languages the user manual's pictures are drawn in: every picture of the
// manual exists once per language, as docs/<picture><suffix>.png, and the
// manual of each language shows its own (VELMORA_WRITE_DOCS_PICTURES=1 writes them).
struct DocsPictureLanguage {
    const char* name;      // the interface language, "EnglishUS"
    const char* suffix;    // of the file name: "", "-zh" or "-zht"
    const char* database;  // the parameter database of the language
};

inline constexpr DocsPictureLanguage kDocsPictureLanguages[] = {
    {"EnglishUS", "", "Servo_E.mdb"},
    {"ChineseS", "-zh", "Servo.mdb"},
    {"ChineseT", "-zht", "Servo_T.mdb"},
};

// Names a language in a test's name and messages.
inline void PrintTo(const DocsPictureLanguage& language, std::ostream* os)
{
    *os << language.name;
}
