#pragma once
// What the read and the write tests share: the shipped parameter table, a
// simulated drive loaded with it, and a run of a job collected on this thread.
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "shell/core/ParamRecord.h"
#include "tests/support/ProgramFolder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class ParamTransferFixture : public DriveFixture {
protected:
    // What one run of a read or write job reported, in order.
    struct JobRun {
        bool complete = false;
        QStringList messages;
        QStringList statuses;
        QList<int> progress;
        QStringList linkLost;  // the one message of a lost link, when it came
    };

    // The parameter table as the program loads it from the shipped English database.
    static const QList<CParamRecord>& ShippedParameters();
    // The shipped records of one group, in table order.
    static QList<CParamRecord> Group(const QString& group);
    // The shipped record with this code; a failure (and an empty record) when there is none.
    static CParamRecord Record(const QString& code);
    // The same with value as its current value.
    static CParamRecord Record(const QString& code, int value);
    // A value in the record's range that is not its default: negative where the
    // range allows it, beyond 16 bits for wide 32-bit records.
    static int Sample(const CParamRecord& r, int i);

    // Starts the drive with the shipped parameter table.
    void SetUp() override;

    // Runs the job on this thread and collects its reports.
    template <class Job>
    static JobRun RunJob(Job& job)
    {
        JobRun run;
        QObject::connect(&job, &Job::MessageAdded, [&](const QString& s) { run.messages << s; });
        QObject::connect(&job, &Job::StatusChanged, [&](const QString& s) { run.statuses << s; });
        QObject::connect(&job, &Job::ProgressChanged, [&](int p) { run.progress << p; });
        QObject::connect(&job, &Job::LinkLost, [&](const QString& s) { run.linkLost << s; });
        run.complete = job.Run();
        return run;
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    std::atomic<int> m_stop{0};
};
