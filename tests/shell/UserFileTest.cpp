// A file the user chose, looked at before it is opened: what each kind of
// path is, and the one box that refuses what is no file.
#include "shell/core/UserFile.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SpecialFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <gtest/gtest.h>

namespace {

// KindOf reports a path's kind from what the path points to; a FIFO must never be opened while it
// is checked.
TEST(UserFile, EachKindOfPathIsToldWithoutOpeningIt)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    ASSERT_TRUE(folder.Write(QStringLiteral("plain.txt"), QStringLiteral("text")));
    const QString plain = folder.File(QStringLiteral("plain.txt"));
    const QString link = folder.File(QStringLiteral("link.txt"));
    // Makes a symbolic link to the plain file.
    ASSERT_TRUE(QFile::link(plain, link));
    // SpecialFiles makes one entry of each special kind with a ".txt" name. An empty Missing()
    // list is required here; if it is not empty, its names are printed with the failure.
    const SpecialFiles special(QStringLiteral("txt"));
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();

    EXPECT_EQ(userfile::KindOf(plain), userfile::Kind::Regular);
    EXPECT_EQ(userfile::KindOf(link), userfile::Kind::Regular) << "a link is what it points at";
    EXPECT_EQ(userfile::KindOf(folder.File(QStringLiteral("none.txt"))), userfile::Kind::Missing);
    // An empty path counts as Missing, the same as a name that does not exist.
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
        // Entries are matched by their kind text with qstrcmp, so each kind string here must equal
        // the one SpecialFiles uses.
        const auto entry = std::find_if(special.All().begin(), special.All().end(),
                                        [&](const SpecialFiles::Entry& e) { return qstrcmp(e.kind, c.kind) == 0; });
        ASSERT_NE(entry, special.All().end()) << c.kind;
        EXPECT_EQ(userfile::KindOf(entry->path), c.expected) << c.kind;
        // Problem gives the reason sentence that is used in the refusal box.
        EXPECT_EQ(userfile::Problem(entry->path), QString::fromLatin1(c.problem)) << c.kind;
    }
    // A file, and one that is not there, are for the opening to judge.
    EXPECT_TRUE(userfile::Problem(plain).isEmpty());
    // Problem is empty for a plain file and for a name that is not there.
    EXPECT_TRUE(userfile::Problem(folder.File(QStringLiteral("none.txt"))).isEmpty());
    // Opening a FIFO for reading can block until a writer appears, so FifoOpened must stay false.
    EXPECT_FALSE(special.FifoOpened());
}

TEST(UserFile, WhatIsNoFileIsRefusedInOneBoxUnderTheCallersCaption)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    const SpecialFiles special(QStringLiteral("csv"));
    ASSERT_TRUE(folder.Write(QStringLiteral("plain.csv"), QStringLiteral("text")));
    // ScopedPrompts records the message boxes instead of showing them, and Expect scripts the
    // answer to each one.
    ScopedPrompts prompts;
    EXPECT_TRUE(userfile::MayOpen(folder.File(QStringLiteral("plain.csv")), QStringLiteral("Open")));
    EXPECT_TRUE(userfile::MayOpen(folder.File(QStringLiteral("none.csv")), QStringLiteral("Open")));
    // A plain file and a missing one pass through MayOpen with no box.
    EXPECT_TRUE(prompts.Shown().isEmpty());
    for (const SpecialFiles::Entry& entry : special.All()) {
        // Each special entry must bring up its own refusal text, answered with OK.
        prompts.Expect(entry.Refusal(), prompt::IDOK);
        EXPECT_FALSE(userfile::MayOpen(entry.path, QStringLiteral("Open a recording"))) << entry.kind;
        ASSERT_FALSE(prompts.Shown().isEmpty());
        EXPECT_EQ(prompts.Shown().last().text,
                  entry.Refusal() + QStringLiteral(" It was not opened, and nothing changed."));
        EXPECT_EQ(prompts.Shown().last().caption, QStringLiteral("Open a recording"));
        // The box has one OK button and a warning icon.
        EXPECT_EQ(prompts.Shown().last().type, unsigned(prompt::MB_OK | prompt::MB_ICONWARNING));
    }
    // Exactly one box is shown per special entry, and none for the two paths that passed.
    EXPECT_EQ(prompts.Shown().size(), qsizetype(special.All().size()));
}

// Why a save failed, said in words that name the file, and whether an
// earlier file was kept.
TEST(UserFile, AFailedSaveSaysWhyInWordsNamingTheFile)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    ASSERT_TRUE(folder.Write(QStringLiteral("old.csv"), QStringLiteral("earlier")));
    const QString old = folder.File(QStringLiteral("old.csv"));
    const QString none = folder.File(QStringLiteral("none.csv"));
    const struct {
        // Reasons depend on both the step and errno. EACCES during Create says the folder is
        // read-only, while during FileReadOnly it says the file is. An errno with no wording of
        // its own, such as EINVAL, falls back to the system's message.
        safesave::Step step;
        int error;
        const char* reason;
    } rows[] = {
        {safesave::Step::Write, ENOSPC, "the disk is full"},
        {safesave::Step::Sync, EDQUOT, "the disk is full"},
        {safesave::Step::Create, EROFS, "the disk is read-only"},
        {safesave::Step::Create, EACCES, "the folder is read-only"},
        {safesave::Step::FileReadOnly, EACCES, "the file is read-only"},
        {safesave::Step::Create, ENOENT, "the folder does not exist"},
        {safesave::Step::Rename, EIO, "the disk reported an error while writing"},
        {safesave::Step::Create, ENAMETOOLONG, "the name is too long"},
        {safesave::Step::Write, EFBIG, "the file is too large for the disk"},
        {safesave::Step::Write, EINVAL, "the system reported: Invalid argument"},
    };
    for (const auto& row : rows) {
        const safesave::Failure failure{row.step, row.error};
        // When the target already exists, the text adds that the earlier file was kept. For the
        // path that is not there, the sentence ends after the reason.
        EXPECT_EQ(userfile::SaveFailureText(old, failure),
                  old + QStringLiteral(" was not saved: %1. The earlier file is kept as it was.").arg(QLatin1String(row.reason)));
        EXPECT_EQ(userfile::SaveFailureText(none, failure),
                  none + QStringLiteral(" was not saved: %1.").arg(QLatin1String(row.reason)));
    }
    const SpecialFiles special(QStringLiteral("csv"));
    // The NotAFile step carries errno 0 and takes its reason from the path's kind instead.
    EXPECT_EQ(userfile::SaveFailureText(special.Fifo(), {safesave::Step::NotAFile, 0}),
              special.Fifo() + QStringLiteral(" was not saved: it is a named pipe (FIFO), not a file."));

    // One box under the command's caption; the earlier file is as it was.
    ScopedPrompts prompts;
    prompts.Expect(old + QStringLiteral(" was not saved: the disk is full."), prompt::IDOK);
    // For this scope the Write step fails with ENOSPC, so Save must show the disk-full box under
    // the caller's caption.
    ScopedSaveFault fault(safesave::Step::Write, ENOSPC);
    EXPECT_FALSE(userfile::Save(old, "new", QStringLiteral("Save the recording")));
    EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Save the recording")});
    // The failed save left the old content in place.
    EXPECT_EQ(folder.Read(QStringLiteral("old.csv")), QStringLiteral("earlier"));
}

// A command opens through userfile::Open: the name swapped for a pipe after
// the look at it is refused in the same box as a pipe chosen at once, and the
// open does not wait for a writer.
TEST(UserFile, OpenRefusesANameSwappedForAPipeInItsBox)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    ASSERT_TRUE(folder.Write(QStringLiteral("r.txt"), QStringLiteral("recipe")));
    const QString path = folder.File(QStringLiteral("r.txt"));
    QFile file;
    QString error;
    {
        ScopedPrompts prompts;
        ASSERT_TRUE(userfile::Open(file, path, QStringLiteral("Open recipe"), nullptr, &error));
        EXPECT_EQ(file.readAll(), "recipe");
        EXPECT_TRUE(error.isEmpty());
        EXPECT_FALSE(userfile::Open(file, folder.File(QStringLiteral("none.txt")), QStringLiteral("Open recipe"),
                                    nullptr, &error));
        // A missing file gives no box; Open returns false and passes the system's text back in
        // error.
        EXPECT_EQ(error, QStringLiteral("No such file or directory")) << "a missing file is the command's to say";
        EXPECT_TRUE(prompts.Shown().isEmpty());
    }
    // ScopedFifoSwap puts a pipe in the file's place partway through Open. Swapped() confirms that
    // the swap took place, so the refusal must come from the check made at open time.
    ScopedFifoSwap swap(path);
    ScopedPrompts prompts;
    prompts.Expect(path + QStringLiteral(" is a named pipe (FIFO), not a file. It was not opened, and nothing changed."),
                   prompt::IDOK);
    EXPECT_FALSE(userfile::Open(file, path, QStringLiteral("Open recipe"), nullptr, &error));
    EXPECT_TRUE(swap.Swapped());
    // The box has already told the user, so error stays empty and the file stays closed.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Open recipe")});
}

TEST(UserFile, ACopyReplacesItsTargetOnlyWhenWhole)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    // 3 << 20 is 3,145,728 one-byte characters, which is three 1 MB blocks.
    ASSERT_TRUE(folder.Write(QStringLiteral("from.db"), QString(3 << 20, QLatin1Char('d'))));
    ASSERT_TRUE(folder.Write(QStringLiteral("to.db"), QStringLiteral("earlier")));
    const QString from = folder.File(QStringLiteral("from.db"));
    const QString to = folder.File(QStringLiteral("to.db"));
    {
        // Blocks 0 and 1 are written, block 2 fails with ENOSPC, and to.db must still read
        // "earlier".
        ScopedSaveFault fault(safesave::Step::Write, ENOSPC, 2);  // the third block of 1 MB
        safesave::Failure failure;
        QString readError;
        EXPECT_FALSE(userfile::Copy(from, to, &readError, &failure));
        EXPECT_EQ(failure.error, ENOSPC);
        // The failure came from the writing side, so it is reported through failure and readError
        // stays empty.
        EXPECT_TRUE(readError.isEmpty());
        EXPECT_EQ(folder.Read(QStringLiteral("to.db")), QStringLiteral("earlier"));
    }
    const SpecialFiles special(QStringLiteral("db"));
    QString readError;
    // A pipe as the source is refused with the same text as the open box, and it is returned in
    // readError instead of being shown.
    EXPECT_FALSE(userfile::Copy(special.Fifo(), to, &readError));
    EXPECT_EQ(readError, special.Fifo() + QStringLiteral(" is a named pipe (FIFO), not a file. It was not opened, and nothing changed."));
    EXPECT_FALSE(special.FifoOpened());
    EXPECT_EQ(folder.Read(QStringLiteral("to.db")), QStringLiteral("earlier"));
    // With no fault set, the copy replaces the target in full, and its size equals the source's 3
    // << 20 bytes.
    ASSERT_TRUE(userfile::Copy(from, to));
    EXPECT_EQ(QFileInfo(to).size(), 3 << 20);
}

}  // namespace
