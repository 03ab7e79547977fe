/*
 * Prepares the scope tests' simulated drive and gives two helpers that wait for asynchronous work
 * to finish. SetUp checks the shipped database, starts the base fixture, loads the parameter table
 * into the simulator, then gives the system object the same records and marks it connected.
 * WaitUntilOpened polls the view's capture state, and ReadIoNames runs a names job on its own
 * worker and keeps what its signals deliver. Both waits share one time bound.
 */
#include "tests/scope/ScopeFixture.h"

#include "scope/NewScopeView.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/SysParam.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Ten tries of each of up to 18 registers against the simulated drive.
constexpr int kNamesBoundMs = 60000;

}  // namespace

void ScopeDriveTest::SetUp()
{
    // Checked before the base SetUp, so a missing database fails without starting the drive.
    ASSERT_FALSE(ShippedParameters().isEmpty()) << "the shipped database did not load";
    DriveFixture::SetUp();
    std::string error;
    const QString table = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/data/parameters.tsv");
    // The path rests on the program directory's environment variable; a failed load reports the
    // loader's error text.
    ASSERT_TRUE(Sim().LoadParameterTable(table.toStdString(), &error)) << error;
    Sys().m_arrParams = ShippedParameters();
    Sys().m_bConnected = 1;
}

bool WaitUntilOpened(CNewScopeView& view)
{
    // Processes events while polling; gives false if the view is not Idle within the bound.
    return QTest::qWaitFor([&] { return view.CaptureState() == CNewScopeView::Capture::Idle; }, kNamesBoundMs);
}

iofunc::IoNames ReadIoNames(CSysParam& sys, bool inputs, bool outputs, iofunc::IoFunctions* functions)
{
    CIoNamesJob job(sys, inputs, outputs);
    CDriveWorker worker;
    iofunc::IoNames names;
    iofunc::IoFunctions values;
    // Written on the worker's thread, read here once it has ended.
    QObject::connect(&job, &CIoNamesJob::NamesRead, &job,
                     [&](const QStringList& in, const QStringList& out) { names = {in, out}; }, Qt::DirectConnection);
    QObject::connect(&job, &CIoNamesJob::FunctionsRead, &job,
                     [&](const QList<int>& in, const QList<int>& out) { values = {in, out}; }, Qt::DirectConnection);
    QSignalSpy finished(&worker, &CDriveWorker::Finished);
    worker.Start([&] { return job.Run(worker); }, QStringLiteral("names test"));
    // On a timeout the failure is recorded, but whatever was read so far is still returned.
    EXPECT_TRUE(finished.wait(kNamesBoundMs));
    if (functions)
        *functions = values;
    return names;
}
