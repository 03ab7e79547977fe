// A file the user chose, looked at before it is opened: what each kind of
// path is, and the one box that refuses what is no file.
#include "shell/core/UserFile.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SpecialFiles.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(UserFile, EachKindOfPathIsToldWithoutOpeningIt)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    ASSERT_TRUE(folder.Write(QStringLiteral("plain.txt"), QStringLiteral("text")));
    const QString plain = folder.File(QStringLiteral("plain.txt"));
    const QString link = folder.File(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(plain, link));
    const SpecialFiles special(QStringLiteral("txt"));
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();

    EXPECT_EQ(userfile::KindOf(plain), userfile::Kind::Regular);
    EXPECT_EQ(userfile::KindOf(link), userfile::Kind::Regular) << "a link is what it points at";
    EXPECT_EQ(userfile::KindOf(folder.File(QStringLiteral("none.txt"))), userfile::Kind::Missing);
    EXPECT_EQ(userfile::KindOf(QString()), userfile::Kind::Missing);
    const struct {
        const char* kind;
        userfile::Kind expected;
        const char* problem;
    } cases[] = {
        {"FIFO", userfile::Kind::Fifo, "it is a named pipe (FIFO), not a file."},
        {"character device", userfile::Kind::CharacterDevice, "it is a character device, not a file."},
        {"socket", userfile::Kind::Socket, "it is a socket, not a file."},
        {"folder", userfile::Kind::Directory, "it is a folder, not a file."},
    };
    for (const auto& c : cases) {
        const auto entry = std::find_if(special.All().begin(), special.All().end(),
                                        [&](const SpecialFiles::Entry& e) { return qstrcmp(e.kind, c.kind) == 0; });
        ASSERT_NE(entry, special.All().end()) << c.kind;
        EXPECT_EQ(userfile::KindOf(entry->path), c.expected) << c.kind;
        EXPECT_EQ(userfile::Problem(entry->path), QString::fromLatin1(c.problem)) << c.kind;
    }
    // A file, and one that is not there, are for the opening to judge.
    EXPECT_TRUE(userfile::Problem(plain).isEmpty());
    EXPECT_TRUE(userfile::Problem(folder.File(QStringLiteral("none.txt"))).isEmpty());
    EXPECT_FALSE(special.FifoOpened());
}

TEST(UserFile, WhatIsNoFileIsRefusedInOneBoxUnderTheCallersCaption)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    const SpecialFiles special(QStringLiteral("csv"));
    ASSERT_TRUE(folder.Write(QStringLiteral("plain.csv"), QStringLiteral("text")));
    ScopedPrompts prompts;
    EXPECT_TRUE(userfile::MayOpen(folder.File(QStringLiteral("plain.csv")), QStringLiteral("Open")));
    EXPECT_TRUE(userfile::MayOpen(folder.File(QStringLiteral("none.csv")), QStringLiteral("Open")));
    EXPECT_TRUE(prompts.Shown().isEmpty());
    for (const SpecialFiles::Entry& entry : special.All()) {
        prompts.Expect(entry.Refusal(), prompt::IDOK);
        EXPECT_FALSE(userfile::MayOpen(entry.path, QStringLiteral("Open a recording"))) << entry.kind;
        ASSERT_FALSE(prompts.Shown().isEmpty());
        EXPECT_EQ(prompts.Shown().last().text,
                  entry.Refusal() + QStringLiteral(" It was not opened, and nothing changed."));
        EXPECT_EQ(prompts.Shown().last().caption, QStringLiteral("Open a recording"));
        EXPECT_EQ(prompts.Shown().last().type, unsigned(prompt::MB_OK | prompt::MB_ICONWARNING));
    }
    EXPECT_EQ(prompts.Shown().size(), qsizetype(special.All().size()));
}

}  // namespace
