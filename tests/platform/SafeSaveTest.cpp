// The one save path: a failure at any step keeps the earlier file byte for
// byte and leaves nothing beside it; what is no file is never written into.
#include "platform/SafeSave.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/UnprivilegedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <gmock/gmock.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;

// The 680 bytes the earlier file holds, and a new content of four writes of 1,000.
const QByteArray kEarlier = QByteArray("earlier line\n").repeated(52) + "end\n";
const QByteArray kPiece = QByteArray(999, 'n') + '\n';

class SafeSaveTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("target.ecam")) const { return m_dir.filePath(name); }
    void Put(const QByteArray& bytes, const QString& name = QStringLiteral("target.ecam")) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray Bytes(const QString& name = QStringLiteral("target.ecam")) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every entry of the folder, hidden ones too: a temporary left behind shows here.
    QStringList Entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Saves the new content in four writes, as a writer streams it.
    bool SaveInPieces(const QString& path, safesave::Failure* failure) const
    {
        safesave::CSafeFile file(path);
        bool written = file.Open();
        for (int i = 0; i < 4 && written; ++i)
            written = file.write(kPiece) == kPiece.size();
        const bool saved = file.Commit(written);
        *failure = file.Failed();
        return saved;
    }

    QTemporaryDir m_dir;
};

TEST_F(SafeSaveTest, AFailureAtAnyStepKeepsTheEarlierFileByteForByte)
{
    ASSERT_EQ(kEarlier.size(), 680);
    const struct {
        const char* name;
        safesave::Step step;
        int error;
        int passing;
    } rows[] = {
        {"the folder takes no new file", safesave::Step::Create, EACCES, 0},
        {"the disk is read-only", safesave::Step::Create, EROFS, 0},
        {"the disk is full at the first write", safesave::Step::Write, ENOSPC, 0},
        {"the disk is full at the third write", safesave::Step::Write, ENOSPC, 2},
        {"the disk is full when flushed", safesave::Step::Sync, ENOSPC, 0},
        {"the disk fails when flushed", safesave::Step::Sync, EIO, 0},
        {"the disk fails at the close", safesave::Step::Close, EIO, 0},
        {"the rename fails", safesave::Step::Rename, EIO, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Put(kEarlier);
        ScopedSaveFault fault(row.step, row.error, row.passing);
        safesave::Failure failure;
        EXPECT_FALSE(SaveInPieces(Path(), &failure));
        EXPECT_EQ(failure.step, row.step);
        EXPECT_EQ(failure.error, row.error);
        EXPECT_EQ(fault.Hits(), 1);
        EXPECT_EQ(Bytes(), kEarlier);
        EXPECT_THAT(Entries(), ElementsAre(QStringLiteral("target.ecam"))) << "no temporary stays beside it";

        // A file that was not there is not there after a failed save either.
        ScopedSaveFault again(row.step, row.error, row.passing);
        EXPECT_FALSE(SaveInPieces(Path(QStringLiteral("new.ecam")), &failure));
        EXPECT_THAT(Entries(), ElementsAre(QStringLiteral("target.ecam")));
        QFile::remove(Path(QStringLiteral("new.ecam")));
    }
}

TEST_F(SafeSaveTest, AWriterThatGivesUpReplacesNothing)
{
    Put(kEarlier);
    safesave::CSafeFile file(Path());
    ASSERT_TRUE(file.Open());
    ASSERT_EQ(file.write(kPiece), kPiece.size());
    EXPECT_FALSE(file.Commit(false));
    EXPECT_EQ(file.Failed().step, safesave::Step::Write);
    EXPECT_EQ(Bytes(), kEarlier);
    EXPECT_THAT(Entries(), ElementsAre(QStringLiteral("target.ecam")));

    // Dropped without a commit: the same.
    {
        safesave::CSafeFile dropped(Path());
        ASSERT_TRUE(dropped.Open());
        dropped.write(kPiece);
    }
    EXPECT_EQ(Bytes(), kEarlier);
    EXPECT_THAT(Entries(), ElementsAre(QStringLiteral("target.ecam")));
}

TEST_F(SafeSaveTest, AWholeSaveReplacesTheFileItsLinkNamesAndKeepsItsMode)
{
    Put(kEarlier);
    ASSERT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(Path(), Path(QStringLiteral("link.ecam"))));

    safesave::Failure failure;
    ASSERT_TRUE(SaveInPieces(Path(QStringLiteral("link.ecam")), &failure));
    EXPECT_FALSE(failure);
    EXPECT_EQ(Bytes(), kPiece.repeated(4));
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("link.ecam"))).symLinkTarget(), Path()) << "the link stays a link";
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_THAT(Entries(), ElementsAre(QStringLiteral("link.ecam"), QStringLiteral("target.ecam")));

    // A new file, and an empty content.
    EXPECT_TRUE(safesave::WriteFile(Path(QStringLiteral("new.ecam")), "x"));
    EXPECT_EQ(Bytes(QStringLiteral("new.ecam")), "x");
    EXPECT_TRUE(safesave::WriteFile(Path(QStringLiteral("new.ecam")), QByteArray()));
    EXPECT_EQ(Bytes(QStringLiteral("new.ecam")), QByteArray());
}

// A pipe, a device, a socket or a folder is refused before anything is
// opened: a pipe would hold the save up until a reader came, and a reader
// that left would end the program with a broken pipe.
TEST_F(SafeSaveTest, WhatIsNoFileIsRefusedUnopenedAndStaysAsItWas)
{
    const SpecialFiles special(QStringLiteral("msf"));
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
    for (const SpecialFiles::Entry& entry : special.All()) {
        SCOPED_TRACE(entry.kind);
        safesave::Failure failure;
        EXPECT_FALSE(safesave::WriteFile(entry.path, kEarlier, &failure));
        EXPECT_EQ(failure.step, safesave::Step::NotAFile);
        for (const QString& name : QDir(QFileInfo(entry.path).path()).entryList(QDir::Hidden | QDir::Files))
            EXPECT_FALSE(name.endsWith(QStringLiteral(".part"))) << "a temporary was made: " << name.toStdString();
    }
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(special.Fifo()).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe is not replaced";
    EXPECT_FALSE(special.FifoOpened());
}

TEST_F(SafeSaveTest, AFileOrFolderTheUserMayNotWriteIsRefused)
{
    const QString folder = Path(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkdir(folder));
    Put(kEarlier, QStringLiteral("kept/old.csv"));
    // Readable and searchable by everyone, writable by nobody.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto searchable = readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), searchable | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("kept/old.csv")), readOnly));
    ASSERT_TRUE(QFile::setPermissions(folder, searchable));
    {
        UnprivilegedFiles unprivileged;
        ASSERT_TRUE(unprivileged.Active());
        safesave::Failure failure;
        EXPECT_FALSE(safesave::WriteFile(Path(QStringLiteral("kept/old.csv")), "new", &failure));
        EXPECT_EQ(failure.step, safesave::Step::FileReadOnly);
        EXPECT_EQ(failure.error, EACCES);
        EXPECT_FALSE(safesave::WriteFile(Path(QStringLiteral("kept/new.csv")), "new", &failure));
        EXPECT_EQ(failure.step, safesave::Step::Create);
        EXPECT_EQ(failure.error, EACCES);
    }
    EXPECT_EQ(Bytes(QStringLiteral("kept/old.csv")), kEarlier);
    ASSERT_TRUE(QFile::setPermissions(folder, searchable | QFile::WriteOwner));
}

// A real full disk: a tmpfs of a few pages, filled up. Mounting needs root's
// rights; elsewhere the fault seam above stands for it.
TEST_F(SafeSaveTest, OnAFullTmpfsTheEarlierFileStaysWhole)
{
    const QString mount = Path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkdir(mount));
    const QByteArray where = QFile::encodeName(mount);
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted here (errno " << errno << ")";
    struct Unmount {
        QByteArray where;
        ~Unmount() { ::umount2(where.constData(), MNT_DETACH); }
    } unmount{where};

    Put(kEarlier, QStringLiteral("small/old.csv"));
    // The rest of the space taken, to the last byte the disk gives.
    {
        QFile filler(Path(QStringLiteral("small/filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }
    const QByteArray small = "a recording of a few hundred bytes\n";
    safesave::Failure failure;
    EXPECT_FALSE(safesave::WriteFile(Path(QStringLiteral("small/old.csv")), small.repeated(20), &failure));
    EXPECT_EQ(failure.error, ENOSPC);
    EXPECT_EQ(Bytes(QStringLiteral("small/old.csv")), kEarlier);
    EXPECT_THAT(QDir(mount).entryList(QDir::Files | QDir::Hidden),
                ElementsAre(QStringLiteral("filler"), QStringLiteral("old.csv")));
}

}  // namespace
