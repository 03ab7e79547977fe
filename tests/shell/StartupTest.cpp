// Start-up of the system object on a copy of the shipped program folder.
#include "tools/drivesim/DriveSimulator.h"
#include "shell/core/LangText.h"
#include "tests/support/DamagedDatabases.h"
#include "tests/support/LanguageScope.h"
#include "platform/PrivateProfile.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "platform/SerialPortList.h"
#include "platform/SingleInstance.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::Gt;

namespace {

// Writes one key into the config.ini of the given ProgramFolder, so each test's settings stay
// within its own folder.
void SetConfig(const ProgramFolder& folder, const QString& section, const QString& key, const QString& value)
{
    profile::WriteString(section, key, value, folder.File(QStringLiteral("config.ini")));
}

// Runs once per language name. SetUp points the serial port at COM99, a number no test here
// registers, so Init finds no drive: m_bConnected stays 0 and the log holds IDS_SysParam_4
// formatted with 99.
class Startup : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { SetConfig(m_folder, QStringLiteral("SerialPort"), QStringLiteral("ComNum"), QStringLiteral("99")); }
    ProgramFolder m_folder;
};

TEST_P(Startup, ShippedDatabaseLoadsWithoutRangeMessages)
{
    LanguageScope language(m_folder, QString::fromLatin1(GetParam()));
    CSysParam sys;
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    // Init returns 1 when start-up goes on. Unexpected prompts are allowed, but Texts must then
    // hold only the database-in-use message, so any range message on the shipped database fails
    // the test.
    ASSERT_EQ(sys.Init(), 1);
    EXPECT_THAT(prompts.Texts(), ElementsAre(LangFormat("IDS_SysParam_24", qUtf8Printable(sys.m_strDSN))));
    // Lower bounds only: the parameter and group counts tell a loaded database from an empty one
    // without tying the test to its exact size.
    EXPECT_THAT(sys.m_arrParams.size(), Gt(300));
    EXPECT_THAT(sys.m_arrGroups.size(), Gt(10));
    EXPECT_FALSE(sys.m_arrCustoms.isEmpty());
    EXPECT_EQ(sys.m_bConnected, 0);
    EXPECT_THAT(m_folder.Read(QStringLiteral("Velmora.log")).toStdString(),
                ::testing::HasSubstr(LangFormat("IDS_SysParam_4", 99).toStdString()));
}

INSTANTIATE_TEST_SUITE_P(Languages, Startup, ::testing::Values("ChineseS", "ChineseT", "EnglishUS"));

// Serial port 43 is mapped to the simulator's slave path and set in config.ini, so Init's port is
// the simulated drive, with register 0x0C1A set beforehand.
TEST(StartupConnected, ReportsTheConnectionAndTheWordOrder)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    drivesim::DriveSimulator sim;
    ASSERT_TRUE(sim.Start());
    sim.SetRegister(0x0C1A, 1);
    serialports::RegisterPort(43, QString::fromStdString(sim.SlavePath()));
    SetConfig(folder, QStringLiteral("SerialPort"), QStringLiteral("ComNum"), QStringLiteral("43"));

    CSysParam sys;
    // Replacing the port search keeps it off the line; marking m_bConnected as a found drive
    // would, so the connection message is reached.
    sys.m_pfnPortSearch = [](CSysParam& s) { s.m_bConnected = 1; };  // as a search that found the drive
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    ASSERT_EQ(sys.Init(), 1);
    // Three prompts in this order: the connection line with port, baud and slave address,
    // IDS_SysParam_23, then the database in use.
    EXPECT_THAT(prompts.Texts(),
                ElementsAre(QStringLiteral("Drive connected on COM43 at 57600 baud, slave address 1."),
                            GetLangString(QStringLiteral("IDS_SysParam_23")),
                            QStringLiteral("Parameter database in use: Servo_E.mdb")));
    // Port 43 is unregistered so that no later test finds it in the list.
    serialports::UnregisterPort(43);
}

// A DSN naming no file leads to the file dialog. Returning an empty name counts as cancel:
// IDS_SysParam_1 is shown, answered OK, and Init returns 0.
TEST(StartupDatabaseChoice, MissingDatabaseAndCancelEndsTheProgram)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    SetConfig(folder, QStringLiteral("DatabaseE"), QStringLiteral("DSN"), QStringLiteral("Missing.mdb"));
    CSysParam sys;
    ScopedPrompts prompts;
    prompts.ExpectFile(QString());
    prompts.Expect(GetLangString(QStringLiteral("IDS_SysParam_1")), prompt::IDOK);
    EXPECT_EQ(sys.Init(), 0);
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    // The dialog opens in the data folder with "Servo" as the proposed name, under the
    // IDS_SysParam_2 caption.
    EXPECT_EQ(prompts.FileRequests()[0].initialDir, sys.m_strDataDir);
    EXPECT_EQ(prompts.FileRequests()[0].fileName, QStringLiteral("Servo"));
    EXPECT_EQ(prompts.Captions(), QStringList{GetLangString(QStringLiteral("IDS_SysParam_2"))});
}

// An empty DSN also asks for a file. The chosen path lies outside the data folder, yet only its
// file name is kept and written back to config.ini.
TEST(StartupDatabaseChoice, OnlyTheChosenNameCountsAndMustBeInTheDataFolder)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    SetConfig(folder, QStringLiteral("SerialPort"), QStringLiteral("ComNum"), QStringLiteral("99"));
    SetConfig(folder, QStringLiteral("DatabaseE"), QStringLiteral("DSN"), QString());
    CSysParam sys;
    ScopedPrompts prompts;
    prompts.ExpectFile(QStringLiteral("/somewhere/else/Servo_T.mdb"));
    prompts.AllowUnexpected();
    ASSERT_EQ(sys.Init(), 1);
    EXPECT_EQ(sys.m_strDSN, QStringLiteral("Servo_T.mdb"));
    EXPECT_EQ(profile::GetString(QStringLiteral("DatabaseE"), QStringLiteral("DSN"), QString(), 260,
                                 folder.File(QStringLiteral("config.ini"))),
              QStringLiteral("Servo_T.mdb"));
    // The log line joins IDS_SysParam_20, the data folder and the kept name, which shows the
    // database was opened from the data folder and not from the chosen path.
    EXPECT_THAT(folder.Read(QStringLiteral("Velmora.log")).toStdString(),
                ::testing::HasSubstr((GetLangString(QStringLiteral("IDS_SysParam_20")) + sys.m_strDataDir +
                                      QStringLiteral("Servo_T.mdb")).toStdString()));
}

// Each row's make writes a damaged copy of Servo_E.mdb under the given name.
class StartupDamagedDatabase : public ::testing::TestWithParam<DamagedDatabase> {};

TEST_P(StartupDamagedDatabase, IsNamedAndAnotherCanBeChosen)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    SetConfig(folder, QStringLiteral("SerialPort"), QStringLiteral("ComNum"), QStringLiteral("99"));
    SetConfig(folder, QStringLiteral("DatabaseE"), QStringLiteral("DSN"), QStringLiteral("Damaged.mdb"));
    const QString damaged = folder.File(QStringLiteral("data/Damaged.mdb"));
    ASSERT_TRUE(GetParam().make(folder.File(QStringLiteral("data/Servo_E.mdb")), damaged));

    CSysParam sys;
    ScopedPrompts prompts;
    // For rows with an Access header, the question comes once for each opening of the damaged
    // file. The file is opened twice, first from config.ini and then as the user's choice, hence
    // two answers.
    for (int twice = 0; twice < 2 && GetParam().accessHeader; ++twice)
        prompts.Expect(AccessQuestion(), prompt::IDYES);
    // The damaged file is named, chosen again and named again, then Servo_E.mdb is chosen. Init
    // must then load it, take it as DSN after two file requests, and store it in config.ini.
    prompts.Expect(damaged, prompt::IDOK);
    prompts.ExpectFile(damaged);  // chosen again: named again, and the choice comes back
    prompts.Expect(damaged, prompt::IDOK);
    prompts.ExpectFile(folder.File(QStringLiteral("data/Servo_E.mdb")));
    prompts.AllowUnexpected();  // the database-in-use message
    ASSERT_EQ(sys.Init(), 1);
    EXPECT_EQ(sys.m_strDSN, QStringLiteral("Servo_E.mdb"));
    EXPECT_EQ(prompts.FileRequests().size(), 2);
    EXPECT_THAT(sys.m_arrParams.size(), Gt(300));
    EXPECT_EQ(profile::GetString(QStringLiteral("DatabaseE"), QStringLiteral("DSN"), QString(), 260,
                                 folder.File(QStringLiteral("config.ini"))),
              QStringLiteral("Servo_E.mdb"));
}

// An empty choice after the damaged file is named ends start-up with IDS_SysParam_1 and Init
// returning 0.
TEST_P(StartupDamagedDatabase, NoOtherChosenEndsTheProgramWithAMessage)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    SetConfig(folder, QStringLiteral("DatabaseE"), QStringLiteral("DSN"), QStringLiteral("Damaged.mdb"));
    const QString damaged = folder.File(QStringLiteral("data/Damaged.mdb"));
    ASSERT_TRUE(GetParam().make(folder.File(QStringLiteral("data/Servo_E.mdb")), damaged));

    CSysParam sys;
    ScopedPrompts prompts;
    if (GetParam().accessHeader)
        prompts.Expect(AccessQuestion(), prompt::IDYES);
    prompts.Expect(damaged, prompt::IDOK);
    prompts.ExpectFile(QString());
    prompts.Expect(GetLangString(QStringLiteral("IDS_SysParam_1")), prompt::IDOK);
    EXPECT_EQ(sys.Init(), 0);
    // Three texts with the Access question, the damaged name and IDS_SysParam_1, or only the last
    // two without it.
    EXPECT_EQ(prompts.Texts().size(), GetParam().accessHeader ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(Files, StartupDamagedDatabase, ::testing::ValuesIn(DamagedDatabases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock folder under a regular file cannot be created; CheckSingleInstance still returns 1.
// ReleaseInstance after each success frees the lock before the next check.
TEST(StartupSingleInstance, LockThatCannotBeCreatedLetsTheProgramRunAndAHeldOneEndsIt)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    SingleInstance::SetFolder(dir.filePath(QStringLiteral("file/locks")));  // a folder that cannot exist
    EXPECT_EQ(theApp.CheckSingleInstance(), 1);
    theApp.ReleaseInstance();

    SingleInstance::SetFolder(dir.path());
    {
        // While another SingleInstance holds the lock, the check returns 0. Once it leaves scope,
        // the check succeeds again.
        SingleInstance running;
        ASSERT_TRUE(running.Acquire(QString::fromLatin1(CVelmoraApp::kInstanceName)));
        EXPECT_EQ(theApp.CheckSingleInstance(), 0);
    }
    EXPECT_EQ(theApp.CheckSingleInstance(), 1);
    theApp.ReleaseInstance();
    // Resetting the folder keeps the temporary directory out of later tests.
    SingleInstance::SetFolder(QString());
}

// A second start by the same user, maybe on another display, where the first
// instance's window does not come up: the second says where the first runs.
TEST(StartupSingleInstance, SecondStartSaysForWhomAndWhereTheProgramRuns)
{
    ProgramFolder folder;
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    QTemporaryDir dir;
    SingleInstance::SetFolder(dir.path());
    // DISPLAY and USER are saved here and restored below, since they belong to the whole test
    // process.
    const QByteArray display = qgetenv("DISPLAY"), user = qgetenv("USER");
    qputenv("DISPLAY", ":7");
    qputenv("USER", "servicetech");
    {
        SingleInstance running;  // the first instance, on display :7
        ASSERT_TRUE(running.Acquire(QString::fromLatin1(CVelmoraApp::kInstanceName)));
        // Changing DISPLAY after Acquire shows that the message reports the display stored with
        // the lock (:7), not the second start's own (:0). The pid is this process's because the
        // same process holds the lock.
        qputenv("DISPLAY", ":0");  // the second start's own display
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(theApp.CheckSingleInstance(), 0);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "Velmora already runs for user servicetech on display :7 (process "
                               + std::to_string(QCoreApplication::applicationPid())
                               + "). This start ends; use the window there.\n");
    }
    qputenv("DISPLAY", display);
    qputenv("USER", user);
    EXPECT_EQ(theApp.CheckSingleInstance(), 1) << "the first one ended";
    theApp.ReleaseInstance();
    SingleInstance::SetFolder(QString());
    // The language file stays the one LanguageScope set, so the message's language was not
    // switched.
    EXPECT_EQ(theApp.m_strLangFile, folder.File(QStringLiteral("Language/english_US.ini")))
        << "the message's language stays the message's";
}

}  // namespace
