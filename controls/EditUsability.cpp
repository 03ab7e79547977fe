/*
 * A line edit bound to one drive register or a 32-bit pair: ReadDataFromRegister and
 * WriteDataToRegister each make one blocking request, while Enter goes through
 * UpdateRegisterValue. UpdateRegisterValue checks the typed text, closes the editor and hands a
 * requests job to the write runner or to the editor's own CDriveWorker. The job retries the write
 * and, if every try fails, reads the register back. EndWrite then runs on the editor's thread,
 * shows what the drive holds and queues UsabilityEditDone. m_bWriting spans the time from handing
 * the job off to EndWrite, and m_bShowingBox keeps focusOutEvent from closing the editor while a
 * check box is up.
 */
#include "controls/EditUsability.h"

#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/TraceLog.h"
#include "platform/UserPrompt.h"
#include "controls/ValueCheck.h"
#include "shell/core/VelmoraApp.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace {

// Return is the main keyboard's key and Enter is the keypad's; both count as Enter.
bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// One try at the edit's register or pair.
RegResult ReadOnce(unsigned address, bool pair)
{
    CDriveIo io(theApp.m_SysParam);
    return pair ? io.Read32(address) : io.Read(address);
}

RegResult WriteOnce(unsigned address, bool pair, uint32_t value)
{
    CDriveIo io(theApp.m_SysParam);
    return pair ? io.Write32(address, value) : io.Write(address, value);
}

}  // namespace

CEditUsability::CEditUsability(const QString& name, int address, int lowLimit, int highLimit, int width,
                               QWidget* parent)
    : QLineEdit(parent)
    , m_lowLimit(lowLimit)
    , m_highLimit(highLimit)
    , m_name(name)
    , m_address(address)
    , m_width(width)
{
    // Runs on the editor's thread once the default runner's job has ended, and hands m_outcome to
    // the stored done.
    connect(&m_worker, &CDriveWorker::Finished, this, [this] {
        // done is moved into a local so that the callable it runs stays alive even if done fills
        // these members again. m_done is then set to null explicitly, because a moved-from
        // std::function is not guaranteed to be empty.
        const auto done = std::move(m_done);
        m_requests = nullptr;
        m_done = nullptr;
        if (done)
            done(m_outcome);
    });
}

bool CEditUsability::ReadDataFromRegister()
{
    // IsDoubleRegister picks the 32-bit pair request for any width other than 1.
    const RegResult read = ReadOnce(m_address, IsDoubleRegister());
    if (!read) {
        m_nLastError = read.error;
        return false;
    }
    // The raw value is shown as a signed int, and m_currentValue is kept equal to the text.
    m_currentValue = QString::number(static_cast<int>(read.value));
    setText(m_currentValue);
    return true;
}

bool CEditUsability::WriteDataToRegister()
{
    int value = 0;
    valuecheck::TextValue(m_currentValue, &value);
    g_TraceLog.Write("CEditUsability::WriteDataToRegister:m_currentValue:%s,m_address:0x%x",
                     qUtf8Printable(m_currentValue), static_cast<unsigned>(m_address));
    const RegResult written = WriteOnce(m_address, IsDoubleRegister(), static_cast<uint32_t>(value));
    if (!written)
        m_nLastError = written.error;
    return written.ok;
}

bool CEditUsability::CheckValue(QString text)
{
    const valuecheck::TextFault fault = valuecheck::CheckRegisterText(text, m_lowLimit, m_highLimit);
    return valuecheck::ReportTextFault(fault, m_lowLimit, m_highLimit, {"IDS_EditUsability_5", "IDS_EditUsability_6"},
                                       this);
}

void CEditUsability::UpdateRegisterValue()
{
    const QString typed = text();
    bool accepted = false;
    {
        // While CheckValue may show its box, m_bShowingBox is true, so the focus loss that the box
        // causes does not close the editor or reset its text. The rollback restores the old value
        // when the block ends.
        const QScopedValueRollback<bool> boxGuard(m_bShowingBox, true);
        accepted = CheckValue(typed);
    }
    if (!accepted) {
        // A refused text is replaced by the last known value and the editor stays open for another
        // try.
        setText(m_currentValue);
        return;
    }

    // This test comes after the check, so a refused text is still reverted while a write is
    // running, but an accepted Enter during a write is dropped.
    if (m_bWriting)
        return;  // the last Enter's write has not ended yet
    // Kept so that EndWrite can put this value back if the writes fail and the read back also
    // fails.
    const QString before = m_currentValue;
    int value = 0;
    valuecheck::TextValue(typed, &value);
    // The number that was taken, so " 5" reads back as 5.
    m_currentValue = QString::number(value);
    setText(m_currentValue);
    // The editor closes at once, before the write has ended; the result arrives later through
    // EndWrite.
    hide();

    const unsigned address = static_cast<unsigned>(m_address);
    const bool pair = IsDoubleRegister();
    // Captures only values and not this, because it may run on another thread. Writes up to
    // kEnterTries (5) times and stops at the first success; after 5 failures it makes one read to
    // learn what the drive still holds. The error kept is the last try's.
    const auto requests = [address, pair, value, typed]() {
        WriteOutcome outcome;
        for (int attempt = 0; attempt < kEnterTries && !outcome.written; ++attempt) {
            g_TraceLog.Write("CEditUsability::UpdateRegisterValue ADDRESS: %X, Value: %s", address, qUtf8Printable(typed));
            const RegResult write = WriteOnce(address, pair, static_cast<uint32_t>(value));
            outcome.written = write.ok;
            if (!outcome.written)
                outcome.error = write.error;
            if (outcome.written)
                g_TraceLog.Write("CEditUsability::UpdateRegisterValue Success!");
        }
        if (!outcome.written) {
            if (const RegResult held = ReadOnce(address, pair)) {
                outcome.heldRead = true;
                outcome.held = static_cast<int>(held.value);
            }
        }
        return outcome;
    };
    // Needs this, so it must run on the editor's thread, as the runner contract in the header
    // requires.
    const auto done = [this, typed, before](const WriteOutcome& outcome) { EndWrite(outcome, typed, before); };
    // Set before the job is handed off, so a runner that calls done at once still ends with
    // m_bWriting false.
    m_bWriting = true;
    if (m_writeRunner) {
        m_writeRunner(requests, done);
        return;
    }
    m_requests = requests;
    m_done = done;
    // Cleared so that a job which never assigns it is not read as the previous Enter's outcome.
    m_outcome = {};
    m_worker.Start(
        [this] {
            // Runs on the worker's thread. The outcome is left in m_outcome for the Finished
            // handler, and whether the write went through is the job's result.
            m_outcome = m_requests();
            return m_outcome.written;
        },
        QStringLiteral("USABILITYEDIT"));
}

void CEditUsability::EndWrite(const WriteOutcome& outcome, const QString& typed, const QString& before)
{
    // Cleared before the box is shown, so a later Enter is accepted again.
    m_bWriting = false;
    const bool written = outcome.written;
    if (!written) {
        m_nLastError = outcome.error;
        // Never leave the unwritten value on show as if the drive held it.
        m_currentValue = outcome.heldRead ? QString::number(outcome.held) : before;
        setText(m_currentValue);
        prompt::MessageBox(LangFormat("IDS_EditUsability_7", qUtf8Printable(m_name), qUtf8Printable(typed),
                                      static_cast<int>(m_nLastError), qUtf8Printable(m_currentValue)),
                           GetLangString(QStringLiteral("IDS_EditUsability_8")), prompt::MB_ICONERROR,
                           parentWidget());
    }
    // The signal is queued, so its receivers run later from the event loop and not inside EndWrite
    // or the worker's Finished handler.
    QMetaObject::invokeMethod(this, [this, written] { emit UsabilityEditDone(written); }, Qt::QueuedConnection);
}

bool CEditUsability::event(QEvent* event)
{
    // Enter and Esc belong to the editor, not to a shortcut or the dialog's buttons.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key) || key->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as a key press to keyPressEvent.
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CEditUsability::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        g_TraceLog.Write("CEditUsability::PreTranslateMessag");
        UpdateRegisterValue();
        event->accept();
        return;
    }
    // Esc is swallowed: it neither edits the text nor reaches the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditUsability::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup such as the context menu, or the editor's own check box, takes the focus without
    // closing the editor. Any other focus loss closes it and drops the typed text in favour of the
    // last known value.
    if (event->reason() == Qt::PopupFocusReason || m_bShowingBox)
        return;
    hide();
    setText(m_currentValue);
}
