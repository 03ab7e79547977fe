#pragma once
#include "shell/core/ParamRecord.h"

#include <QDialog>
#include <QList>
#include <QString>

class CSysParam;
class QLineEdit;

// The user login that guards protected parameters, table edits and some
// service commands. A user name equal to m_strLoginUser (exactly) and a
// password that matches the stored salted hash m_strLoginPsw set m_bLoggedIn
// of the system object and end the dialog (Accepted); anything else shows a
// message and keeps the dialog open for another try. Log in is the default
// button, so Enter in either edit presses it; Return, Esc and the close box
// end the dialog without a change. The password edit always starts empty.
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

    // Button 1177: checks the typed name and password.
    void OnLogin();

    // True when user is the stored user name and password matches the stored
    // hash; a stored empty password matches only the empty password, an
    // unhashed stored password matches nothing.
    static bool CredentialsMatch(const CSysParam& sys, const QString& user, const QString& password);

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

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    CSysParam& m_sys;
    bool m_bInitDone = false;
};
