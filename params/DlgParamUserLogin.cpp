/*
 * Asks for the parameter login and checks it off the GUI thread. OnLogin starts m_worker with
 * copies of the stored and typed credentials, and OnCheckEnded takes the result from the Finished
 * signal. While the check runs, both buttons are disabled and done() holds back any close;
 * OnCheckEnded then completes that close in place of the login. A match sets m_bLoggedIn on the
 * shared system object, which EnsureLogin and EnsureLoginFor read to decide whether the dialog is
 * needed at all.
 */
#include "params/DlgParamUserLogin.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/PasswordHash.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

CDlgParamUserLogin::CDlgParamUserLogin(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("User login"));
    auto* userLabel = new QLabel(QStringLiteral("User name"), this);
    auto* passwordLabel = new QLabel(QStringLiteral("Password"), this);
    m_editUser = new QLineEdit(this);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    auto* login = new QPushButton(QStringLiteral("Log in"), this);
    auto* back = new QPushButton(QStringLiteral("Return"), this);
    m_btnLogin = login;
    m_btnReturn = back;
    login->setDefault(true);
    // Only Log in reacts to Enter.
    back->setAutoDefault(false);
    SetDlgCtrlID(userLabel, IDC_USER_LABEL);
    SetDlgCtrlID(passwordLabel, IDC_PASSWORD_LABEL);
    SetDlgCtrlID(m_editUser, IDC_USER);
    SetDlgCtrlID(m_editPassword, IDC_PASSWORD);
    SetDlgCtrlID(login, IDC_LOGIN);
    SetDlgCtrlID(back, IDC_RETURN);

    auto* fields = new QGridLayout;
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(m_editUser, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(m_editPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(back);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(login, &QPushButton::clicked, this, &CDlgParamUserLogin::OnLogin);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    // OnCheckEnded receives the result of each check the worker ran.
    connect(&m_worker, &CDriveWorker::Finished, this, &CDlgParamUserLogin::OnCheckEnded);
}

void CDlgParamUserLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Initialised on the first show only.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgParamUserLogin::OnInitDialog()
{
    // The user name is pre-filled from the stored login user; the password starts empty.
    m_editUser->setText(m_sys.m_strLoginUser);
    m_editPassword->clear();
    TranslateDialog(this, IDD);
    return true;
}

bool CDlgParamUserLogin::CredentialsMatch(const CSysParam& sys, const QString& user, const QString& password)
{
    return CredentialsMatch(sys.m_strLoginUser, sys.m_strLoginPsw, user, password);
}

bool CDlgParamUserLogin::CredentialsMatch(const QString& storedUser, const QString& storedHash, const QString& user,
                                          const QString& password)
{
    // The user name must match exactly, case included.
    if (user != storedUser)
        return false;
    // A stored empty password is the empty password (there is nothing to hash).
    if (storedHash.isEmpty())
        return password.isEmpty();
    return passwordhash::Verify(storedHash, password);
}

void CDlgParamUserLogin::OnLogin()
{
    // A second click while a check runs is ignored.
    if (m_worker.IsRunning())
        return;
    // Both buttons are disabled until the check ends. The closure below works on copies, so the
    // worker reads no widget and no field of m_sys.
    m_btnLogin->setEnabled(false);
    m_btnReturn->setEnabled(false);
    // The hash takes a good part of a second on a busy PC: not on this thread.
    m_worker.Start(
        [storedUser = m_sys.m_strLoginUser, storedHash = m_sys.m_strLoginPsw, user = m_editUser->text(),
         password = m_editPassword->text()] { return CredentialsMatch(storedUser, storedHash, user, password); },
        QStringLiteral("login check"));
}

void CDlgParamUserLogin::OnCheckEnded(bool match)
{
    m_btnLogin->setEnabled(true);
    m_btnReturn->setEnabled(true);
    // std::exchange reads and clears the flag in one step, so a later check does not start with a
    // close pending.
    if (std::exchange(m_bClosePending, false)) {
        // The user left during the check: its result no longer counts.
        QDialog::done(m_nPendingResult);
        return;
    }
    // On a match the shared system object is marked as logged in before the dialog is accepted.
    if (match) {
        m_sys.m_bLoggedIn = 1;
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUserLogin_1")),
                           GetLangString(QStringLiteral("IDS_DlgParamUserLogin_2")), prompt::MB_OK, this);
        QDialog::done(QDialog::Accepted);
        return;
    }
    // On a mismatch the dialog stays open with the typed text kept, so the user can try again.
    prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUserLogin_3")),
                       GetLangString(QStringLiteral("IDS_DlgParamUserLogin_4")), prompt::MB_OK, this);
}

void CDlgParamUserLogin::done(int result)
{
    // Esc and the close box end here. While a check runs the result is stored, and OnCheckEnded
    // applies it.
    if (m_worker.IsRunning()) {
        m_bClosePending = true;
        m_nPendingResult = result;
        return;
    }
    QDialog::done(result);
}

bool CDlgParamUserLogin::EnsureLogin(QWidget* parent)
{
    CSysParam& sys = theApp.m_SysParam;
    // Shows the dialog only when not yet logged in. The flag is the answer, so a cancel or a
    // failed try returns false.
    if (!sys.m_bLoggedIn) {
        CDlgParamUserLogin dlg(parent);
        dlg.exec();
    }
    return sys.m_bLoggedIn != 0;
}

bool CDlgParamUserLogin::EnsureLoginFor(const QList<CParamRecord>& records, QWidget* parent)
{
    // If none of the records is a protected parameter, no login is needed.
    if (!theApp.m_SysParam.HasProtectedParams(records))
        return true;
    return EnsureLogin(parent);
}
