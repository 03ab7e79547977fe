// What is looked at is what is read: a user's file is opened without waiting
// and read from the descriptor that was judged.
#include "platform/RegularFile.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SpecialFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(RegularFile, OnlyARegularFileIsOpenedAndReadFromWhatWasJudged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cam.ecam"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Points,2\n");
    }
    QFile file;
    regularfile::Opened opened;
    ASSERT_TRUE(regularfile::OpenFile(file, path, &opened));
    // The name may go now: the descriptor reads the file that was opened.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(file.readAll(), "Points,2\n");
    file.close();

    EXPECT_FALSE(regularfile::OpenFile(file, path, &opened));
    EXPECT_EQ(opened.error, ENOENT);
    EXPECT_FALSE(opened.NotAFile());
    EXPECT_FALSE(file.isOpen());

    const SpecialFiles special(QStringLiteral("ecam"));
    for (const SpecialFiles::Entry& entry : special.All()) {
        EXPECT_FALSE(regularfile::OpenFile(file, entry.path, &opened)) << entry.kind;
        EXPECT_TRUE(opened.NotAFile()) << entry.kind;
    }
    EXPECT_FALSE(special.FifoOpened()) << "what is plainly no file is not opened at all";
}

// The name is swapped for a pipe with no writer after the look at it: the
// open does not wait, and what was opened is refused as the pipe it is.
TEST(RegularFile, ANameSwappedForAPipeAfterTheLookIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Samples,1\n");
    }
    ScopedFifoSwap swap(path);
    QFile file;
    regularfile::Opened opened;
    EXPECT_FALSE(regularfile::OpenFile(file, path, &opened));
    EXPECT_TRUE(swap.Swapped());
    EXPECT_TRUE(S_ISFIFO(opened.mode));
    EXPECT_FALSE(file.isOpen());
}

}  // namespace
