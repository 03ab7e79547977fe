/*
 * Tests the named one-instance lock. Acquire and TryAcquire take a lock file at LockFilePath, and
 * a second holder is refused until the first object is destroyed. A stale lock naming a dead
 * process does not block. A second start calls ActivateRunning, which makes the holder emit
 * Activated and raise the window given to SetActivationTarget. SetFolder moves where lock files
 * go.
 */
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>
#include <gmock/gmock.h>

namespace {

// A name of its own per test, so no test meets a real instance or another test.
QString UniqueName()
{
    // A fresh UUID for each call keeps tests from sharing a lock.
    return QStringLiteral("velmora-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(SingleInstance, SecondHolderOfTheNameIsRefusedUntilTheFirstEnds)
{
    const QString name = UniqueName();
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->Acquire(name));
    // Acquiring again while holding succeeds rather than refusing itself.
    EXPECT_TRUE(first->Acquire(name));  // holding it already

    SingleInstance second;
    EXPECT_FALSE(second.Acquire(name));
    EXPECT_FALSE(second.IsHeld());
    // A target can only be set by the holder.
    EXPECT_FALSE(second.SetActivationTarget(nullptr));

    // Destroying the first object is what frees the name.
    first.reset();
    EXPECT_TRUE(second.Acquire(name));
}

TEST(SingleInstance, LockLeftByACrashedProcessDoesNotBlock)
{
    const QString name = UniqueName();
    const QString path = SingleInstance::LockFilePath(name);
    // The lock file of a live owner, rewritten to name a process that is gone.
    QByteArray content;
    {
        // QLockFile writes its real format, with the pid on the first line. Its destruction at the
        // block's end removes the file, and the write below recreates it.
        QLockFile probe(path);
        ASSERT_TRUE(probe.tryLock(0));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(content.startsWith(ownPid + '\n'));
    // Only the pid is replaced; the remaining lines stay as QLockFile wrote them.
    content.replace(0, ownPid.size(), "2147483646");  // no such process
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    SingleInstance instance;
    EXPECT_TRUE(instance.Acquire(name));
}

TEST(SingleInstance, SecondStartRestoresTheMinimisedWindow)
{
    const QString name = UniqueName();
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(name));
    QWidget window;
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    ASSERT_TRUE(first.SetActivationTarget(&window));

    // The spy exists before the request, so the signal cannot be missed.
    QSignalSpy activated(&first, &SingleInstance::Activated);
    SingleInstance second;
    ASSERT_FALSE(second.Acquire(name));
    ASSERT_TRUE(SingleInstance::ActivateRunning(name));
    // Waiting runs the event loop, so the first instance can take the connection and restore the
    // window.
    ASSERT_TRUE(activated.wait(SingleInstance::kConnectTimeoutMs));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST(SingleInstance, SecondStartBeforeTheWindowExistsActivatesNothing)
{
    const QString name = UniqueName();
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(name));
    QSignalSpy activated(&first, &SingleInstance::Activated);

    // No activation target has been set, so the request is refused and no signal follows, even
    // after events run.
    EXPECT_FALSE(SingleInstance::ActivateRunning(name));
    QCoreApplication::processEvents();
    EXPECT_EQ(activated.count(), 0);
}

TEST(SingleInstance, LockFileThatCannotBeCreatedIsUnavailableNotHeldElsewhere)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // A plain file named "file" blocks the folder "file/locks", so no lock file can be made. The
    // result is Unavailable, not HeldElsewhere.
    SingleInstance::SetFolder(dir.filePath(QStringLiteral("file/locks")));
    SingleInstance instance;
    EXPECT_EQ(instance.TryAcquire(UniqueName()), SingleInstance::Result::Unavailable);
    EXPECT_FALSE(instance.IsHeld());

    SingleInstance::SetFolder(dir.path());
    const QString name = UniqueName();
    SingleInstance first;
    EXPECT_EQ(first.TryAcquire(name), SingleInstance::Result::Acquired);
    EXPECT_EQ(instance.TryAcquire(name), SingleInstance::Result::HeldElsewhere);
    EXPECT_TRUE(QFile::exists(dir.filePath(SingleInstance::LockFilePath(name).section(QLatin1Char('/'), -1))));
    // The static folder is cleared before the temporary dir is deleted, so later tests don't use
    // it.
    SingleInstance::SetFolder(QString());
}

TEST(SingleInstance, NothingRunningMeansNothingToActivate)
{
    // A name nobody holds has no instance to activate.
    EXPECT_FALSE(SingleInstance::ActivateRunning(UniqueName()));
}

}  // namespace
