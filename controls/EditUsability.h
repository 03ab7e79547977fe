#pragma once
#include <QLineEdit>
#include <QString>

#include "shell/core/DriveWorker.h"

#include <functional>

// The editor of one row of a CUsabilityListCtrl, bound to one drive register
// (width 1) or a 32-bit pair in the drive's word order (any other width). It
// opens over the row's value cell; Enter checks the text and writes it, Esc
// does nothing, and losing the focus closes it with the last known value.
class CEditUsability : public QLineEdit {
    Q_OBJECT
public:
    // An Enter writes at once; a few tries ride out a line glitch without
    // holding the window long on a dead link.
    static constexpr int kEnterTries = 5;

    // What an Enter's requests found: the write went through, or the value
    // the drive still holds (read back) and the link's error.
    struct WriteOutcome {
        bool written = false;
        bool heldRead = false;  // the read back succeeded
        int held = 0;
        unsigned long error = 0;
    };
    // Runs an Enter's requests (safe on any thread) and then done with their
    // outcome on this editor's thread. Without one they run on the editor's
    // own worker; a window that keeps its requests in one order on its own
    // worker gives its runner instead.
    using WriteRunner =
        std::function<void(std::function<WriteOutcome()> requests, std::function<void(const WriteOutcome&)> done)>;
    void SetWriteRunner(WriteRunner runner) { m_writeRunner = std::move(runner); }

    CEditUsability(const QString& name, int address, int lowLimit, int highLimit, int width,
                   QWidget* parent = nullptr);

    // One read. True: m_currentValue and the text are the value as "%d" (a
    // 16-bit register shows 0..65535). False: nothing changed.
    bool ReadDataFromRegister();
    // One write of the value of m_currentValue. Returns false when it failed.
    bool WriteDataToRegister();
    // The typed-number checks in order (empty, decimal point, a text other than
    // "0" that reads as 0, range); shows the box of the first that fails and
    // returns false. The text is not changed.
    bool CheckValue(QString text);
    // Enter: a refused text goes back to m_currentValue and the editor stays
    // open. Else the editor closes and the value is written with up to five
    // tries off the GUI thread (the write runner, else the editor's worker).
    // When all fail, the editor and m_currentValue show the value the drive
    // still holds (read back once, else the value before the edit) and a box
    // says so. Either way UsabilityEditDone(written) follows once the write
    // has ended.
    void UpdateRegisterValue();
    // An Enter's write has not ended yet.
    bool IsWriting() const { return m_bWriting; }

    bool IsDoubleRegister() const { return m_width != 1; }
    // The link error of the last failed request (0 before any).
    unsigned long LastErrorCode() const { return m_nLastError; }

    int m_lowLimit = 0;
    int m_highLimit = 0;
    QString m_name;
    int m_address = 0;
    QString m_currentValue;  // the last value known to be in the drive, or typed and accepted
    int m_width = 1;         // 1: one 16-bit register; else a 32-bit pair

signals:
    // Queued to the owning list after an Enter that passed the checks; written
    // is false when the value did not reach the drive.
    void UsabilityEditDone(bool written);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The end of an Enter on this thread: what to show and say.
    void EndWrite(const WriteOutcome& outcome, const QString& typed, const QString& before);

    bool m_bShowingBox = false;  // our own message box has the focus; the edit stays open
    unsigned long m_nLastError = 0;
    WriteRunner m_writeRunner;
    bool m_bWriting = false;
    // The default runner's job and its outcome, read once it has ended.
    std::function<WriteOutcome()> m_requests;
    std::function<void(const WriteOutcome&)> m_done;
    WriteOutcome m_outcome;
    CDriveWorker m_worker;  // last: stops before the fields its job writes go
};
