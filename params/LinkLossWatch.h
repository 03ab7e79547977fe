#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

// What the parameter read, write and compare share when the link goes while
// they run: they end instead of listing every remaining parameter as failed.
//
// A port that is closed or lost (error 1006, or one that refuses us, 1007)
// ends the run at the parameter that met it. A drive that stops answering
// ends it after kSilentLimit parameters in a row whose every try went
// unanswered. The lines of such parameters are held back until the drive
// answers again (then they are listed) or the limit is reached (then the one
// message says it instead). The message names the port and how far the run
// came; the job sends it once (LinkLost) and its window shows it in one box.
//
// The job takes the port's number when it is built (the system object is the
// GUI thread's) and makes one watch per run, on its own thread.
class CLinkLossWatch {
public:
    enum class Loss { None, Port, Silent };

    // Three: one parameter that outlasts all its tries may be a line hit by
    // noise or a drive busy for a moment, and the run should go on; three in
    // a row, each with all its tries (seconds apiece), mean the drive is gone,
    // and every further one would only keep the user waiting for nothing.
    static constexpr int kSilentLimit = 3;

    // comNum: the port the run talks on (COM<n>).
    explicit CLinkLossWatch(int comNum);

    // The outcome of the parameter at index (0-based): ok, or the link's code
    // of its last try. A parameter for which nothing was sent is not noted.
    // True when the run must end here (Lost() says why).
    bool Note(int index, bool ok, unsigned long error);

    Loss Lost() const { return m_loss; }
    // Parameters the run came through before the link went.
    int Reached() const { return m_nReached; }

    // A failure line of a parameter that got no answer: kept back while the
    // silence may go on. Other lines go out at once.
    void Hold(const QString& line) { m_held << line; }
    bool Holding() const { return m_nSilent > 0; }
    // The lines held back: taken once the drive answered again (Holding()
    // false) or the run ended without a loss; empty after a loss.
    QStringList TakeHeld();

    // Notes the parameter's outcome (Note) and tells the job what follows:
    // on a loss its one message, to StatusChanged and LinkLost (true: the
    // run ends here, what it did so far stays); else the lines the drive's
    // answer released, to MessageAdded. progressKey as for Text.
    template <class Job>
    bool Report(Job* job, int index, bool ok, unsigned long error, const char* progressKey, int count)
    {
        if (Note(index, ok, error)) {
            const QString text = Text(progressKey, count);
            emit job->StatusChanged(text);
            emit job->LinkLost(text);
            return true;
        }
        if (!Holding()) {
            for (const QString& line : TakeHeld())
                emit job->MessageAdded(line);
        }
        return false;
    }

    // The one message of a loss: what was lost, on which port, then how far
    // the run came in the job's words (progressKey: "%d of %d").
    QString Text(const char* progressKey, int count) const;
    static QString Caption();

private:
    const int m_nComNum;
    Loss m_loss = Loss::None;
    unsigned long m_nError = 0;
    int m_nSilent = 0;      // parameters in a row without an answer
    int m_nSilentFrom = 0;  // the first of them
    int m_nReached = 0;
    QStringList m_held;
};
