// The universal cam's drive commands against the simulated drive: cam table
// round trips, the checks before anything is written, failures on the way,
// stopping, and a window closed while a transfer runs.
#include "ecam/UniECamView.h"

#include "ecam/CamTableTransfer.h"
#include "ecam/EnterNotifyEdit.h"
#include "ecam/UniECamFrame.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/ModbusRTU.h"
#include "shell/core/DriveJobQueue.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/CamModel.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class CamTransferTest : public DriveFixture {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<ProgramFolder>();
        s_language = std::make_unique<LanguageScope>(*s_folder, QStringLiteral("EnglishUS"));
    }
    static void TearDownTestSuite()
    {
        s_language.reset();
        s_folder.reset();
    }

    void SetUp() override
    {
        DriveFixture::SetUp();
        Sys().m_bConnected = 1;
        m_view = std::make_unique<CUniECamView>();
        m_view->m_editUnit->setText(QStringLiteral("mm"));
        m_view->OnEditEnter(CUniECamView::IDC_UNIT);
        SetPuu("131072", "10", "10000", "360");
        TakeRequests();
    }

    void TearDown() override
    {
        m_view.reset();
        DriveFixture::TearDown();
    }

    void SetPuu(const char* sp, const char* su, const char* mp, const char* mu)
    {
        m_view->m_editSlavePulses->setText(QString::fromLatin1(sp));
        m_view->m_editSlaveUnits->setText(QString::fromLatin1(su));
        m_view->m_editMasterPulses->setText(QString::fromLatin1(mp));
        m_view->m_editMasterUnits->setText(QString::fromLatin1(mu));
    }

    // A cam of n points with values the drive's resolution holds exactly.
    static std::vector<CamKeyPoint> Cam(int n)
    {
        std::vector<CamKeyPoint> points;
        for (int i = 0; i < n; ++i)
            points.push_back({i * 12.5, std::round(std::sin(i * 0.3) * 100000.0) / 1000.0, (i % 7 - 3) * 0.25,
                              i % 3 == 0 ? kCamLinear : kCamQuintic});
        return points;
    }

    // Until the transfer has ended: bounded by ten tries of every request it makes.
    void WaitForTransfer(int points)
    {
        const int requests = 4 * points + 12;
        const int bound = requests * 10 * TryBoundMs() + 2000;
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->IsTransferring(), bound);
        QCoreApplication::processEvents();
    }

    std::vector<drivesim::CamModelPoint> SimTable(int n) { return drivesim::CamTable(Sim(), n, Sys().m_nWordOrder); }

    static inline std::unique_ptr<ProgramFolder> s_folder;
    static inline std::unique_ptr<LanguageScope> s_language;
    std::unique_ptr<CUniECamView> m_view;
};

class CamRoundTrip : public CamTransferTest, public ::testing::WithParamInterface<int> {};

TEST_P(CamRoundTrip, WrittenTableReadsBackTheSame)
{
    const int n = GetParam();
    const std::vector<CamKeyPoint> points = Cam(n);
    m_view->m_cam.SetPoints(points);
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("was written to the drive"), prompt::IDOK);
        m_view->OnWritePoints();
        WaitForTransfer(n);
    }
    EXPECT_EQ(Sim().Register(0x1B08), uint16_t(n));
    EXPECT_EQ(Sim().Register(0x1B03), 10);
    EXPECT_EQ(Sim().Register(0x1B00), 360);
    std::vector<camtable::CamDrivePoint> expected;
    ASSERT_TRUE(camtable::ToDrive(points, &expected, nullptr));
    const auto table = SimTable(n);
    ASSERT_EQ(int(table.size()), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(table[i].master, expected[i].master) << i;
        ASSERT_EQ(table[i].slave, expected[i].slave) << i;
        ASSERT_EQ(table[i].velocity, expected[i].velocity) << i;
        ASSERT_EQ(table[i].flag, expected[i].flag) << i;
    }

    CUniECamView reader;
    reader.m_editMasterLength->setText(QStringLiteral("777"));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was read from the drive"), prompt::IDOK);
    reader.OnReadPoints();
    QTRY_VERIFY_WITH_TIMEOUT(!reader.IsTransferring(), (4 * n + 12) * 10 * TryBoundMs());
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.m_cam.Points(), points);
    EXPECT_EQ(reader.m_editSlavePulses->text(), QStringLiteral("131072"));
    EXPECT_EQ(reader.m_editMasterUnits->text(), QStringLiteral("360"));
    // The master length follows the table's end where that is a length the edit takes (10 and more).
    EXPECT_EQ(reader.m_editMasterLength->text(), n == 1 ? QStringLiteral("777") : QStringLiteral("3388"));
}

// The drive's table ends at 360: the master length says so, and applying it changes nothing.
TEST_F(CamTransferTest, ReadingATableShowsItsMasterLength)
{
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was read from the drive"), prompt::IDOK);
    m_view->OnReadPoints();
    WaitForTransfer(int(drivesim::DefaultCamTable().size()));
    EXPECT_EQ(m_view->m_editMasterLength->text(), QStringLiteral("360"));
    EXPECT_EQ(m_view->m_nMasterLength, 360);
    const auto read = m_view->m_cam.Points();
    EXPECT_EQ(m_view->OnEditEnter(CUniECamView::IDC_MASTER_LEN), 0);
    EXPECT_EQ(m_view->m_cam.Points(), read);
}

// A table whose master positions do not increase is shown as the drive
// holds it, and the read says at once that Save and Write will refuse it.
TEST_F(CamTransferTest, ReadingATableThatDoesNotIncreaseSaysSaveAndWriteRefuseIt)
{
    Sim().SetRegister(0x1B08, 3);
    Sim().SetRegister32(0x1E00, 0, Sys().m_nWordOrder);        // point 1 at 0
    Sim().SetRegister32(0x1E06, 200000, Sys().m_nWordOrder);   // point 2 at 200
    Sim().SetRegister32(0x1E0C, 100000, Sys().m_nWordOrder);   // point 3 at 100
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was read from the drive, but its master positions do not increase: point 3 at "
                                  "100.000 does not lie beyond point 2 (200.000). Save and Write to drive refuse"),
                   prompt::IDOK);
    m_view->OnReadPoints();
    WaitForTransfer(3);
    EXPECT_EQ(prompts.Texts().size(), 1);
    ASSERT_EQ(m_view->m_cam.Points().size(), 3u);
    EXPECT_EQ(m_view->m_cam.Points()[2].x, 100.0);
}

// Answers the boxes as a user does who takes a while over the close
// question: onQuestion runs while that box is open and gives the answer. It
// records every box and whether one opened over another.
class UserAtTheBoxes : public prompt::Handler {
public:
    std::function<int()> onQuestion;
    QStringList texts;
    bool boxOverBox = false;

    int Message(QWidget*, const prompt::MessageRequest& request) override
    {
        texts << request.text;
        boxOverBox = boxOverBox || m_depth > 0;
        const QScopedValueRollback<int> depth(m_depth, m_depth + 1);
        if (request.text.contains(QStringLiteral("Stop writing and close the window?")))
            return onQuestion ? onQuestion() : int(prompt::IDNO);
        return prompt::IDOK;
    }
    QString File(QWidget*, const prompt::FileRequest&) override
    {
        ADD_FAILURE() << "no file dialog expected";
        return QString();
    }
    void Withdraw(QWidget*) override { withdrawn = m_depth > 0; }
    bool withdrawn = false;  // a box was taken back while it was open

private:
    int m_depth = 0;
};

class UserScope {
public:
    UserScope() : m_user(std::make_shared<UserAtTheBoxes>()), m_previous(prompt::SetHandler(m_user)) {}
    ~UserScope() { prompt::SetHandler(m_previous); }
    UserAtTheBoxes* operator->() { return m_user.get(); }

private:
    std::shared_ptr<UserAtTheBoxes> m_user;
    std::shared_ptr<prompt::Handler> m_previous;
};

// A designer in its own frame, writing a cam of `points` points, `step`
// master units apart, to the drive.
class WritingFrame {
public:
    explicit WritingFrame(int points, double step = 12.5)
    {
        CUniECamView* view = frame.GetActiveView();
        view->m_editUnit->setText(QStringLiteral("mm"));
        view->OnEditEnter(CUniECamView::IDC_UNIT);
        view->m_editSlavePulses->setText(QStringLiteral("131072"));
        view->m_editSlaveUnits->setText(QStringLiteral("10"));
        view->m_editMasterPulses->setText(QStringLiteral("10000"));
        view->m_editMasterUnits->setText(QStringLiteral("360"));
        std::vector<CamKeyPoint> cam;
        for (int i = 0; i < points; ++i)
            cam.push_back({i * step, 0, 0, kCamQuintic});
        view->m_cam.SetPoints(cam);
        view->OnWritePoints();
    }
    CUniECamView* View() { return frame.GetActiveView(); }

    CUniECamFrame frame;
};

// Closing the designer while it writes the table asks first: No keeps it
// writing. Yes, with a drive that has just fallen silent: the GUI thread does
// not wait for the request in progress; the window is closing (Exit waits
// for it) until that request has ended, then one box says how far the write
// came and the window goes. Nothing reaches the drive after it.
TEST_F(CamTransferTest, ClosingTheDesignerDuringAWriteAsksAndSaysWhatWasWritten)
{
    WritingFrame writing(272);
    writing.frame.show();
    QTRY_VERIFY_WITH_TIMEOUT(Sim().Register(0x1E06).value_or(0) == 12500, 10 * TryBoundMs() * 12);
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("being written to the drive. Stop writing and close the window?"), prompt::IDNO);
    EXPECT_FALSE(writing.frame.close());
    EXPECT_TRUE(writing.View()->IsTransferring());
    EXPECT_FALSE(CWindowsAtWork::IsClosing(&writing.frame)) << "the user kept it";

    SilenceDrive();
    prompts.Expect(QStringLiteral("being written to the drive"), prompt::IDYES)
        .Expect(QStringLiteral("Writing was stopped after"), prompt::IDOK);
    const int64_t closedAt = waitclock::NowMs();
    EXPECT_FALSE(writing.frame.close()) << "the GUI thread does not wait for the drive";
    EXPECT_TRUE(CWindowsAtWork::IsClosing(&writing.frame));
    EXPECT_EQ(prompts.Texts().size(), 2u) << "the end is said once the write has ended";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !writing.frame.isVisible(); }, 12 * TryBoundMs()));
    EXPECT_FALSE(CWindowsAtWork::IsClosing(&writing.frame));
    EXPECT_FALSE(writing.View()->IsTransferring());
    ASSERT_EQ(prompts.Texts().size(), 3u);
    const std::vector<std::string> sent = TakeUnansweredSince(closedAt);
    EXPECT_LE(sent.size(), 1u) << "at most the request in progress: " << ::testing::PrintToString(sent);
    QTest::qWait(2 * TryBoundMs());
    EXPECT_TRUE(TakeRequests().empty());
    AnswerAgain();
}

// A write that ends while the user is asked (done, or the drive died), or one
// already told to stop: the window closes with one message of what the drive
// holds, after the question (never over it), and asks no second time.
TEST_F(CamTransferTest, ClosingAsAWriteEndsSaysWhatTheDriveHolds)
{
    const struct {
        const char* name;
        bool driveDies;  // while the question is open
        bool stopFirst;  // the Stop button before the close
        int step;        // master units between points: each row writes a table of its own
        const char* message;
    } rows[] = {
        {"the drive dies", true, false, 11, "Writing the cam table failed after "},
        {"the write is stopping", false, true, 13, "Writing was stopped after "},
        {"the write completes", false, false, 17, "The cam table was written to the drive."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sim().ClearFaults();
        WritingFrame writing(272, row.step);
        QTRY_VERIFY_WITH_TIMEOUT(Sim().Register(0x1E06).value_or(0) == row.step * 1000, 10 * TryBoundMs() * 12);
        UserScope user;
        user->onQuestion = [&] {
            if (row.driveDies)
                Sim().InjectFault({drivesim::Fault::NoReply, -1, -1});
            // The user answers once the write has ended: bounded by ten tries of every request.
            const int bound = (4 * 272 + 12) * 10 * TryBoundMs() + 2000;
            EXPECT_TRUE(QTest::qWaitFor([&] { return !writing.View()->IsTransferring(); }, bound));
            return int(prompt::IDYES);
        };
        if (row.stopFirst)
            writing.View()->OnStopTransfer();
        // A write that has ended lets the window go at once; one that is
        // stopping ends after its request in progress, and the window then.
        if (!writing.frame.close()) {
            EXPECT_TRUE(row.stopFirst);
            EXPECT_TRUE(CWindowsAtWork::IsClosing(&writing.frame));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !CWindowsAtWork::IsClosing(&writing.frame); },
                                        12 * TryBoundMs()));
        }
        const QStringList expected =
            row.stopFirst ? QStringList{QString::fromLatin1(row.message)}
                          : QStringList{QStringLiteral("Stop writing and close the window?"), QString::fromLatin1(row.message)};
        ASSERT_EQ(user->texts.size(), expected.size()) << user->texts.join(u'|').toStdString();
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_THAT(user->texts[i].toStdString(), HasSubstr(expected[i].toStdString()));
        EXPECT_FALSE(user->boxOverBox);
        if (!row.stopFirst && !row.driveDies) {
            EXPECT_EQ(SimTable(272)[271].master, row.step * 1000 * 271);
        } else {
            // The points it says the drive holds are there; the count names the new table.
            const QRegularExpressionMatch said =
                QRegularExpression(QStringLiteral("after (\\d+) of 272 points.*already says 272")).match(user->texts.last());
            ASSERT_TRUE(said.hasMatch()) << user->texts.last().toStdString();
            const int written = said.captured(1).toInt();
            ASSERT_GE(written, 1);  // point 0 was whole before the close
            Sim().ClearFaults();
            // The last point it counts is there; the one after the next (never begun) is not.
            const auto table = SimTable(written + 2);
            EXPECT_EQ(table[size_t(written - 1)].master, row.step * 1000 * (written - 1));
            EXPECT_NE(table[size_t(written + 1)].master, row.step * 1000 * (written + 1));
            EXPECT_EQ(Sim().Register(0x1B08), 272);
        }
    }
}

// The close question ("the drive then holds only part of the new table")
// goes when the write ends while it is open: the user who never answers it
// sees the window close with the write's end, and no box stays over it.
TEST_F(CamTransferTest, TheCloseQuestionGoesWhenTheWriteEnds)
{
    WritingFrame writing(272, 19);
    QTRY_VERIFY_WITH_TIMEOUT(Sim().Register(0x1E06).value_or(0) == 19000, 10 * TryBoundMs() * 12);
    UserScope user;
    user->onQuestion = [&] {
        // The user does not answer: the box waits until it is taken back.
        const int bound = (4 * 272 + 12) * 10 * TryBoundMs() + 2000;
        EXPECT_TRUE(QTest::qWaitFor([&] { return user->withdrawn; }, bound));
        return int(prompt::IDNO);  // the harmless answer a withdrawn box gives
    };
    // The write has ended: the window goes at once, or once its worker has
    // returned from the job (it may still be on its way out).
    if (!writing.frame.close()) {
        EXPECT_TRUE(CWindowsAtWork::IsClosing(&writing.frame));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !CWindowsAtWork::IsClosing(&writing.frame); }, 12 * TryBoundMs()));
    }
    EXPECT_FALSE(writing.View()->IsTransferring()) << "taken back once the write had ended";
    ASSERT_EQ(user->texts.size(), 2) << user->texts.join(u'|').toStdString();
    EXPECT_THAT(user->texts[0].toStdString(), HasSubstr("Stop writing and close the window?"));
    EXPECT_THAT(user->texts[1].toStdString(), HasSubstr("The cam table was written to the drive."));
    EXPECT_FALSE(user->boxOverBox);
    EXPECT_EQ(SimTable(272)[271].master, 19 * 1000 * 271);
}

// Closing during a read on a drive that has just fallen silent: no question
// (a read changes nothing in the drive) and no box; the read ends after its
// request in progress without the GUI thread waiting, and the window goes
// then with the cam it had.
TEST_F(CamTransferTest, ClosingTheDesignerDuringAReadGoesOnceTheReadHasEnded)
{
    Sim().SetRegister(0x1B08, 272);  // a long table: the read is still under way at the close
    CUniECamFrame frame;
    CUniECamView* view = frame.GetActiveView();
    const std::vector<CamKeyPoint> kept = view->m_cam.Points();
    frame.show();
    ScopedPrompts prompts;  // none expected
    view->OnReadPoints();
    QTRY_VERIFY_WITH_TIMEOUT(view->m_progressBar->value() >= 2, 12 * 10 * TryBoundMs());
    SilenceDrive();
    const int64_t closedAt = waitclock::NowMs();
    EXPECT_FALSE(frame.close()) << "the GUI thread does not wait for the drive";
    EXPECT_TRUE(CWindowsAtWork::IsClosing(&frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 12 * TryBoundMs()));
    EXPECT_FALSE(view->IsTransferring());
    EXPECT_THAT(prompts.Texts(), IsEmpty());
    EXPECT_EQ(view->m_cam.Points(), kept);
    const std::vector<std::string> sent = TakeUnansweredSince(closedAt);
    EXPECT_LE(sent.size(), 1u) << "at most the request in progress: " << ::testing::PrintToString(sent);
    QTest::qWait(2 * TryBoundMs());
    EXPECT_TRUE(TakeRequests().empty());
    AnswerAgain();
}

INSTANTIATE_TEST_SUITE_P(Counts, CamRoundTrip, ::testing::Values(1, 272));

// A file with a value that is not a number is refused whole, and a point at
// the left edge is not added: the drive then gets the cam the designer kept,
// never a value read from a letter nor a second point at master 0.
TEST_F(CamTransferTest, RefusedValuesNeverReachTheDrive)
{
    m_view->resize(1100, 700);
    m_view->LayoutControls();
    const QString path = s_folder->File(QStringLiteral("letter.ecam"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("v\nd\nl,1000\nu,mm\ns,131072/10\nm,10000/360\nn,3\nh\n0, 0, 0, 1\n1OO.000000, 50, 0, 1\n"
               "1000, 0, 0, 1\n");
    file.close();
    ScopedPrompts prompts;
    prompts.ExpectFile(path).Expect(QStringLiteral("damaged (line 10)"), prompt::IDOK);
    m_view->OnOpenEcam();
    prompts.Expect(QStringLiteral("only between two key points"), prompt::IDOK);
    m_view->m_ptPopup = m_view->m_wndPosCurve->Geometry().ToPixel(0, 100);
    m_view->OnAddPoint();
    EXPECT_THAT(TakeRequests(), IsEmpty());

    prompts.Expect(QStringLiteral("was written"), prompt::IDOK);
    m_view->OnWritePoints();
    WaitForTransfer(2);
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_THAT(requests, Contains("W1B08=2"));
    EXPECT_THAT(requests, Not(Contains("W1B08=3")));
    const auto table = SimTable(2);
    EXPECT_EQ(table[0].master, 0);
    EXPECT_EQ(table[1].master, 1000000);
}

TEST_F(CamTransferTest, MoreThan272PointsWritesNothing)
{
    m_view->m_cam.SetPoints(Cam(273));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("at most 272 points"), prompt::IDOK);
    m_view->OnWritePoints();
    EXPECT_FALSE(m_view->IsTransferring());
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(CamTransferTest, ValueBeyondTheRegistersIsRefusedBeforeAnyRequest)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {100, 50, 400, kCamQuintic}});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Point 2: the Velocity value 400.000"), prompt::IDOK);
    m_view->OnWritePoints();
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(CamTransferTest, PuuValuesAreCheckedFirst)
{
    SetPuu("131072", "0", "10000", "30001");
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("whole numbers other than 0"), prompt::IDOK);
    m_view->OnWritePoints();
    SetPuu("131072", "10", "10000", "30001");
    prompts.Expect(QStringLiteral("master axis units must lie between"), prompt::IDOK);
    m_view->OnWritePoints();
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(CamTransferTest, NotConnectedWritesNothing)
{
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("No drive is connected"), prompt::IDOK);
    m_view->OnWritePoints();
    prompts.Expect(QStringLiteral("No drive is connected"), prompt::IDOK);
    m_view->OnReadPoints();
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(CamTransferTest, DriveNotInRunStateOneRefusesTheWrite)
{
    Sim().SetRegister(0x3000, 0x2000);
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("run state 2"), prompt::IDOK);
        m_view->OnWritePoints();
        // The check runs on the worker: the window's controls wait meanwhile.
        EXPECT_TRUE(m_view->IsTransferring());
        EXPECT_FALSE(m_view->m_btnWrite->isEnabled());
        EXPECT_FALSE(m_view->m_btnRead->isEnabled());
        WaitForTransfer(0);
    }
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000"));
    EXPECT_TRUE(m_view->m_btnWrite->isEnabled());
}

// A ready drive held in state 0 by its engaged emergency stop: the write is
// refused with the stop named and the way to release it.
TEST_F(CamTransferTest, AnEngagedEmergencyStopRefusesTheWriteNamingTheStop)
{
    Sim().SetRegister(0x0D05, 1);
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("its emergency stop is engaged. Release the emergency stop (with the emergency-stop button of the toolbar or F4)"), prompt::IDOK);
        m_view->OnWritePoints();
        WaitForTransfer(0);
    }
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000", "R0D05", "R3209"));
    EXPECT_TRUE(m_view->m_btnWrite->isEnabled());
    Sim().SetRegister(0x0D05, 0);
}

// Master positions that do not increase (200, then 100) are refused before
// the first request, naming the point.
TEST_F(CamTransferTest, MasterPositionsThatDoNotIncreaseWriteNothing)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {200, 10, 0, kCamQuintic}, {100, 20, 0, kCamQuintic}});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Point 3: its master position 100.000 does not lie beyond that of point 2 (200.000)"),
                   prompt::IDOK);
    m_view->OnWritePoints();
    EXPECT_FALSE(m_view->IsTransferring());
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(CamTransferTest, OrderOfTheWrites)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was written"), prompt::IDOK);
    m_view->OnWritePoints();
    WaitForTransfer(1);
    // Run state, PUU (units, pulses as two registers), count, then the point.
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000", "W1B00=360", "M1B01", "W1B03=10", "M1B04", "W1B08=1", "M1E00",
                                            "M1E02", "W1E04=0", "W1E05=0"));
}

TEST_F(CamTransferTest, FailedCountWriteStopsBeforeThePoints)
{
    m_view->m_cam.SetPoints(Cam(3));
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1B08});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("No point was written"), prompt::IDOK);
    m_view->OnWritePoints();
    WaitForTransfer(0);
    const auto requests = TakeRequests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W1B08=3"), 10);  // ten tries
    for (const std::string& request : requests)
        EXPECT_NE(request.substr(0, 3), "M1E");
    EXPECT_EQ(SimTable(2)[1].master, drivesim::DefaultCamTable()[1].master);  // the old table stays
    EXPECT_EQ(Sim().Register(0x1B08), uint16_t(drivesim::DefaultCamTable().size()));
    EXPECT_TRUE(m_view->m_btnWrite->isEnabled());
}

TEST_F(CamTransferTest, FailedPuuWriteEndsBeforeTheCount)
{
    m_view->m_cam.SetPoints(Cam(2));
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1B03});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("PUU settings could not be written to the drive: 2 of the 4 were written"),
                   prompt::IDOK);
    m_view->OnWritePoints();
    WaitForTransfer(0);
    for (const std::string& request : TakeRequests())
        EXPECT_NE(request.substr(0, 5), "W1B08");
}

// The failure says what the drive holds: the points before it, under the new count.
TEST_F(CamTransferTest, PointThatFailsEndsWithTheCommunicationMessage)
{
    m_view->m_cam.SetPoints(Cam(5));
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1E0C + 4});  // point 2's velocity
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("failed after 2 of 5 points: the drive did not answer (the next point may be "
                                  "written in part). The drive's point count (H1B08) already says 5"),
                   prompt::IDOK);
    m_view->OnWritePoints();
    WaitForTransfer(5);
    EXPECT_TRUE(m_view->m_btnWrite->isEnabled());
    EXPECT_TRUE(m_view->m_btnRead->isEnabled());
    EXPECT_EQ(SimTable(2)[1].master, 12500);  // the points before it stay written
}

// A port that goes in the middle of the points is named as the cause, not a drive that did not answer.
TEST_F(CamTransferTest, PointWhosePortWentAwayNamesThePort)
{
    m_view->m_cam.SetPoints(Cam(5));
    Sim().InjectFault({drivesim::Fault::LinkLost, 1, 0x1E0C + 4});  // point 2's velocity
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("failed after 2 of 5 points: the port COM42 was closed or lost (the next point may "
                                  "be written in part). The drive's point count (H1B08) already says 5"),
                   prompt::IDOK);
    m_view->OnWritePoints();
    WaitForTransfer(5);
    EXPECT_EQ(prompts.Shown().size(), 1);
}

TEST_F(CamTransferTest, ReadCountAboveTheTableIsRefused)
{
    Sim().SetRegister(0x1B08, 273);
    const auto before = m_view->m_cam.Points();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("reports 273 points"), prompt::IDOK);
    m_view->OnReadPoints();
    WaitForTransfer(0);
    EXPECT_EQ(m_view->m_cam.Points(), before);
    for (const std::string& request : TakeRequests())
        EXPECT_NE(request.substr(0, 3), "D1E");
}

TEST_F(CamTransferTest, NegativeMasterPositionReadsBackNegative)
{
    m_view->m_cam.SetPoints({{-50.25, -1, -1.5, kCamLinear}, {100, 2, 0, kCamQuintic}});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was written"), prompt::IDOK);
    m_view->OnWritePoints();
    WaitForTransfer(2);
    prompts.Expect(QStringLiteral("was read"), prompt::IDOK);
    m_view->m_cam.SetPoints({});
    m_view->OnReadPoints();
    WaitForTransfer(2);
    ASSERT_EQ(m_view->m_cam.PointCount(), 2u);
    EXPECT_EQ(m_view->m_cam.Points()[0], (CamKeyPoint{-50.25, -1, -1.5, kCamLinear}));
}

TEST_F(CamTransferTest, ReadFailureLeavesTheCam)
{
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1E06});
    const auto before = m_view->m_cam.Points();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Reading the cam table failed"), prompt::IDOK);
    m_view->OnReadPoints();
    WaitForTransfer(5);
    EXPECT_EQ(m_view->m_cam.Points(), before);
    EXPECT_EQ(m_view->m_editSlavePulses->text(), QStringLiteral("10000"));  // the PUU read before it shows
}

TEST_F(CamTransferTest, StopEndsTheTransferBetweenPoints)
{
    m_view->m_cam.SetPoints(Cam(272));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Writing was stopped after"), prompt::IDOK);
    m_view->OnWritePoints();
    ASSERT_TRUE(m_view->IsTransferring());
    EXPECT_FALSE(m_view->m_btnWrite->isEnabled());
    EXPECT_TRUE(m_view->m_wndProgress->isVisibleTo(m_view.get()));
    // A second transfer does not start beside it.
    m_view->OnReadPoints();
    QTRY_VERIFY_WITH_TIMEOUT(Sim().Register(0x1E06).value_or(0) == 12500, 10 * TryBoundMs() * 12);
    m_view->OnStopTransfer();
    WaitForTransfer(272);
    EXPECT_FALSE(m_view->m_wndProgress->isVisibleTo(m_view.get()));
    EXPECT_LT(Sim().Register(0x2E5A).value_or(0), 1);  // the last point was never written
    // The message counts the points the drive holds whole: the last of them is there; the
    // next may be in part (its first registers), the one after it is not.
    ASSERT_EQ(prompts.Texts().size(), 1);
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("after (\\d+) of 272 points.*already says 272")).match(prompts.Texts()[0]);
    ASSERT_TRUE(said.hasMatch()) << prompts.Texts()[0].toStdString();
    const int written = said.captured(1).toInt();
    ASSERT_GE(written, 1);  // point 0 is whole once point 1 has begun; the stop may come during point 1
    const auto table = SimTable(written + 2);
    EXPECT_EQ(table[size_t(written - 1)].master, 12500 * (written - 1));
    EXPECT_EQ(table[size_t(written - 1)].flag, Cam(272)[size_t(written - 1)].type == kCamLinear ? 1 : 0);
    EXPECT_NE(table[size_t(written + 1)].master, 12500 * (written + 1));
}

// A stop while the PUU settings are written: the message says how many went
// in, and that the point count and the points did not change.
TEST_F(CamTransferTest, StopDuringThePuuSettingsSaysWhatWasWritten)
{
    m_view->m_cam.SetPoints(Cam(3));
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1B03});  // the third setting hangs in its tries
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("stopped before the cam table: 2 of the 4 PUU settings were written"), prompt::IDOK);
    m_view->OnWritePoints();
    const auto triedThird = [this] {
        for (const drivesim::LoggedRequest& r : Sim().RequestLog())
            if (r.function == 0x06 && r.address == 0x1B03)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(triedThird(), 12 * 10 * TryBoundMs());
    m_view->OnStopTransfer();
    WaitForTransfer(0);
    for (const std::string& request : TakeRequests())
        EXPECT_EQ(request.find("1B08"), std::string::npos) << request;
    EXPECT_EQ(Sim().Register(0x1B08), uint16_t(drivesim::DefaultCamTable().size()));
}

TEST_F(CamTransferTest, ClosingTheWindowStopsTheTransfer)
{
    m_view->m_cam.SetPoints(Cam(272));
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    m_view->OnWritePoints();
    ASSERT_TRUE(m_view->IsTransferring());
    QTRY_VERIFY_WITH_TIMEOUT(Sim().Register(0x1E06).value_or(0) == 12500, 10 * TryBoundMs() * 12);
    m_view.reset();  // waits for the worker; nothing reaches the dead view
    Sim().ClearLog();
    QTest::qWait(50);
    EXPECT_TRUE(Sim().RequestLog().empty());
    EXPECT_THAT(prompts.Texts(), IsEmpty());
}

}  // namespace

