/*
 * Tests how the program finds its folder and how tests get a copy of it. NativePath turns
 * backslashes into forward slashes, and ProgramDir reports a trailing-'/' folder that
 * OverrideProgramDir can replace and an empty override gives back. The FakeProgram fixture points
 * VELMORA_PROGRAM_DIR at a made-up source folder before each test and puts the earlier value back
 * after it. ProgramFolder then copies that source into a new folder that serves as ProgramDir
 * while the object lives: some files are copied and others are skipped.
 */
#include "platform/ProgramDir.h"
#include "tests/support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

// The rows cover a trailing separator, a path that is already native and the empty string. Each
// failure streams its input, so it names the row.
TEST(NativePath, TurnsWindowsSeparatorsIntoNativeOnes)
{
    const struct {
        const char* windows;
        const char* native;
    } rows[] = {
        {"Language\\setting.ini", "Language/setting.ini"},
        {"data\\", "data/"},
        {"config\\scope.ini", "config/scope.ini"},
        {"/already/native.ini", "/already/native.ini"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(paths::NativePath(QString::fromUtf8(row.windows)), QString::fromUtf8(row.native)) << row.windows;
}

TEST(ProgramDir, OverrideWinsAndEmptyOverrideGoesBack)
{
    // This is taken before the override so the restore can be checked against it.
    const QString before = paths::ProgramDir();
    ASSERT_TRUE(before.endsWith('/'));
    QTemporaryDir dir;
    paths::OverrideProgramDir(dir.path());
    EXPECT_EQ(paths::ProgramDir(), dir.path() + '/');
    // An empty QString clears the override instead of setting an empty folder.
    paths::OverrideProgramDir(QString());
    EXPECT_EQ(paths::ProgramDir(), before);
    EXPECT_TRUE(paths::HomeDir().endsWith('/'));
}

// Points VELMORA_PROGRAM_DIR at a made-up program folder for one test.
class FakeProgram : public ::testing::Test {
protected:
    // The variable is set before any ProgramFolder exists, so every folder built in these tests
    // copies from m_source.
    void SetUp() override
    {
        m_savedEnv = qgetenv("VELMORA_PROGRAM_DIR");
        qputenv("VELMORA_PROGRAM_DIR", m_source.path().toLocal8Bit());
        Put("config.ini", "[SerialPort]\nComNum=4\n");
        Put("Language/setting.ini", "[Setting]\nLanguage=EnglishUS\n");
        Put("data/Servo.db", "db");
        Put("config/scope.ini", "[color]\n");
        Put("velmora", "ELF");
        // The owner-execute bit is added, with read and write. The copy test expects this file and
        // the log to be left out.
        QFile(m_source.filePath("velmora")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Put("Velmora.log", "log");
    }
    void TearDown() override { qputenv("VELMORA_PROGRAM_DIR", m_savedEnv); }
    // Parent folders are made first, so nested names like "Language/setting.ini" can be written.
    // An ASSERT here returns only from Put, not from the test.
    void Put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_source.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_source;
    QByteArray m_savedEnv;
};

TEST_F(FakeProgram, ProgramFolderCopiesDataFilesAndBecomesTheProgramDir)
{
    // This is read outside the inner scope, so the state after the folder's destruction can be
    // checked.
    const QString before = paths::ProgramDir();
    {
        ProgramFolder folder;
        ASSERT_TRUE(folder.IsValid());
        EXPECT_EQ(paths::ProgramDir(), folder.Path());
        EXPECT_NE(folder.Path(), m_source.path() + '/');
        // The names are given with backslashes, so File() must accept Windows separators.
        for (const char* copied : {"config.ini", "Language\\setting.ini", "data\\Servo.db", "config\\scope.ini"})
            EXPECT_TRUE(QFile::exists(folder.File(copied))) << copied;
        for (const char* skipped : {"velmora", "Velmora.log"})
            EXPECT_FALSE(QFile::exists(folder.File(skipped))) << skipped;

        // The write creates the missing "config/new" folder. The read with forward slashes reaches
        // the same file, non-ASCII text included.
        ASSERT_TRUE(folder.Write("config\\new\\x.ini", QStringLiteral("[中]\n")));
        EXPECT_EQ(folder.Read("config/new/x.ini"), QStringLiteral("[中]\n"));
        EXPECT_EQ(folder.Read("config.ini"), "[SerialPort]\nComNum=4\n");
        // Removing "data" takes the whole copied folder, while the source's data/Servo.db stays.
        EXPECT_TRUE(folder.Remove("data"));
        EXPECT_FALSE(QFile::exists(folder.File("data")));
        EXPECT_TRUE(QFile::exists(m_source.filePath("data/Servo.db")));  // the original is untouched
    }
    EXPECT_EQ(paths::ProgramDir(), before);
}

TEST_F(FakeProgram, EmptyProgramFolderHoldsNothing)
{
    // The entry list has no QDir::Hidden, so only visible entries are checked for emptiness.
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    ASSERT_TRUE(folder.IsValid());
    EXPECT_THAT(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), ::testing::IsEmpty());
}

}  // namespace
