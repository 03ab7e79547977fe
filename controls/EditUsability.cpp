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
    connect(&m_worker, &CDriveWorker::Finished, this, &CEditUsability::OnWriteEnded);
}

bool CEditUsability::ReadDataFromRegister()
{
    const RegResult read = ReadOnce(m_address, IsDoubleRegister());
    if (!read) {
        m_nLastError = read.error;
        return false;
    }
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
        const QScopedValueRollback<bool> boxGuard(m_bShowingBox, true);
        accepted = CheckValue(typed);
    }
    if (!accepted) {
        setText(m_currentValue);
        return;
    }

    if (m_worker.IsRunning())
        return;  // the last Enter's write has not ended yet
    m_strBefore = m_currentValue;
    int value = 0;
    valuecheck::TextValue(typed, &value);
    // The number that was taken, so "5abc" reads back as 5.
    m_currentValue = QString::number(value);
    setText(m_currentValue);
    hide();

    m_strTyped = typed;
    m_nWriteValue = value;
    m_bWritten = false;
    m_nWriteError = 0;
    m_heldValue.reset();
    m_worker.Start(
        [this] {
            bool written = false;
            for (int attempt = 0; attempt < kEnterTries && !written && !m_worker.StopRequested(); ++attempt) {
                g_TraceLog.Write("CEditUsability::UpdateRegisterValue ADDRESS: %X, Value: %s",
                                 static_cast<unsigned>(m_address), qUtf8Printable(m_strTyped));
                const RegResult write = WriteOnce(m_address, IsDoubleRegister(), static_cast<uint32_t>(m_nWriteValue));
                written = write.ok;
                if (!written)
                    m_nWriteError = write.error;
                else
                    g_TraceLog.Write("CEditUsability::UpdateRegisterValue Success!");
            }
            m_bWritten = written;
            if (!written && !m_worker.StopRequested()) {
                if (const RegResult held = ReadOnce(m_address, IsDoubleRegister()))
                    m_heldValue = static_cast<int>(held.value);
            }
            return written;
        },
        QStringLiteral("USABILITYEDIT"));
}

void CEditUsability::OnWriteEnded()
{
    if (!m_bWritten) {
        m_nLastError = m_nWriteError;
        // Never leave the unwritten value on show as if the drive held it.
        m_currentValue = m_heldValue ? QString::number(*m_heldValue) : m_strBefore;
        setText(m_currentValue);
        prompt::MessageBox(LangFormat("IDS_EditUsability_7", qUtf8Printable(m_name), qUtf8Printable(m_strTyped),
                                      static_cast<int>(m_nLastError), qUtf8Printable(m_currentValue)),
                           GetLangString(QStringLiteral("IDS_EditUsability_8")), prompt::MB_ICONERROR,
                           parentWidget());
    }
    emit UsabilityEditDone(m_bWritten);
}

bool CEditUsability::event(QEvent* event)
{
    // Enter and Esc belong to the editor, not to a shortcut or the dialog's buttons.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key) || key->key() == Qt::Key_Escape) {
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
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditUsability::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || m_bShowingBox)
        return;
    hide();
    setText(m_currentValue);
}
