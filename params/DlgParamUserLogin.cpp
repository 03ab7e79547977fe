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
    login->setDefault(true);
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
}

void CDlgParamUserLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgParamUserLogin::OnInitDialog()
{
    m_editUser->setText(m_sys.m_strLoginUser);
    m_editPassword->clear();
    TranslateDialog(this, IDD);
    return true;
}

bool CDlgParamUserLogin::CredentialsMatch(const CSysParam& sys, const QString& user, const QString& password)
{
    if (user != sys.m_strLoginUser)
        return false;
    // A stored empty password is the empty password (there is nothing to hash).
    if (sys.m_strLoginPsw.isEmpty())
        return password.isEmpty();
    return passwordhash::Verify(sys.m_strLoginPsw, password);
}

void CDlgParamUserLogin::OnLogin()
{
    if (CredentialsMatch(m_sys, m_editUser->text(), m_editPassword->text())) {
        m_sys.m_bLoggedIn = 1;
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUserLogin_1")),
                           GetLangString(QStringLiteral("IDS_DlgParamUserLogin_2")), prompt::MB_OK, this);
        QDialog::done(QDialog::Accepted);
        return;
    }
    prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUserLogin_3")),
                       GetLangString(QStringLiteral("IDS_DlgParamUserLogin_4")), prompt::MB_OK, this);
}

bool CDlgParamUserLogin::EnsureLogin(QWidget* parent)
{
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bLoggedIn) {
        CDlgParamUserLogin dlg(parent);
        dlg.exec();
    }
    return sys.m_bLoggedIn != 0;
}

bool CDlgParamUserLogin::EnsureLoginFor(const QList<CParamRecord>& records, QWidget* parent)
{
    if (!theApp.m_SysParam.HasProtectedParams(records))
        return true;
    return EnsureLogin(parent);
}
