#pragma once
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"

#include <QDialog>
#include <QList>
#include <QString>

class CSysParam;
class QLineEdit;
class QPushButton;

// The user login that guards protected parameters, table edits and some
// service commands. A user name equal to m_strLoginUser (exactly) and a
// password that matches the stored salted hash m_strLoginPsw set m_bLoggedIn
// of the system object and end the dialog (Accepted); anything else shows a
// message and keeps the dialog open for another try. Log in is the default
// button, so Enter in either edit presses it; Return, Esc and the close box
// end the dialog without a change. The password edit always starts empty.
//
// The check is slow on purpose (a password hash), so it runs on a worker and
// the dialog's buttons are disabled meanwhile. Closing the dialog during the
// check ends it as soon as the check is done, without its result.
class CDlgParamUserLogin : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 177,
        IDC_USER = 1110,
        IDC_PASSWORD = 1111,
        IDC_LOGIN = 1177,
        IDC_RETURN = 1178,
        IDC_USER_LABEL = 1395,
        IDC_PASSWORD_LABEL = 1396,
    };

    explicit CDlgParamUserLogin(QWidget* parent = nullptr);

    QLineEdit* m_editPassword = nullptr;
    QLineEdit* m_editUser = nullptr;

    // Button 1177: starts the check of the typed name and password; nothing
    // while a check runs.
    void OnLogin();
    // True from OnLogin until the check's result has been shown.
    bool IsChecking() const { return m_worker.IsRunning(); }

    // True when user is the stored user name and password matches the stored
    // hash; a stored empty password matches only the empty password, an
    // unhashed stored password matches nothing.
    static bool CredentialsMatch(const CSysParam& sys, const QString& user, const QString& password);
    // The same against a copy of the stored name and hash: any thread.
    static bool CredentialsMatch(const QString& storedUser, const QString& storedHash, const QString& user,
                                 const QString& password);

    // The guard of a command that needs a logged-in user: true at once when
    // the user is logged in, otherwise runs the dialog modally and returns
    // whether the user is logged in afterwards.
    static bool EnsureLogin(QWidget* parent = nullptr);
    // The guard of a write: true when the records hold no protected parameter
    // (CSysParam::HasProtectedParams) or EnsureLogin succeeds. False: the
    // caller must drop the protected records (or the whole write).
    static bool EnsureLoginFor(const QList<CParamRecord>& records, QWidget* parent = nullptr);

public slots:
    // Enter presses the default button; nothing else accepts the dialog.
    void accept() override {}
    // During a check the dialog ends once the check is done.
    void done(int result) override;

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    void OnCheckEnded(bool match);

    CSysParam& m_sys;
    bool m_bInitDone = false;
    QPushButton* m_btnLogin = nullptr;
    QPushButton* m_btnReturn = nullptr;
    bool m_bClosePending = false;  // closed during the check
    int m_nPendingResult = QDialog::Rejected;
    CDriveWorker m_worker;  // the check, on copies of the names and the hash
};
