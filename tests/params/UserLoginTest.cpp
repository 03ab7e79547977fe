// The user login against the stored salted password hash, and the guard the
// write commands use for protected parameters.
#include "params/DlgParamUserLogin.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "tests/support/LanguageScope.h"
#include "shell/core/PasswordHash.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "shell/core/VelmoraApp.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <gmock/gmock.h>

namespace {

// Room for one password check (a deliberately slow hash) on a loaded machine.
constexpr int kCheckBoundMs = 30000;

class UserLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_user = Sys().m_strLoginUser;
        m_hash = Sys().m_strLoginPsw;
        Sys().m_strLoginUser = QStringLiteral("torvu");
        static const QString hash = passwordhash::Hash(QStringLiteral("s3cret"));  // hashing is slow on purpose
        Sys().m_strLoginPsw = hash;
        ASSERT_TRUE(passwordhash::IsHash(Sys().m_strLoginPsw));
        Sys().m_bLoggedIn = 0;
    }
    void TearDown() override
    {
        Sys().m_strLoginUser = m_user;
        Sys().m_strLoginPsw = m_hash;
        Sys().m_bLoggedIn = 0;
    }
    static CSysParam& Sys() { return theApp.m_SysParam; }

    static CParamRecord Param(const char* code, const char* group)
    {
        CParamRecord r;
        r.m_strNum = QString::fromLatin1(code);
        r.m_strGroupNo = QString::fromLatin1(group);
        return r;
    }

    // Runs the write guard; `action` plays the user of the login dialog, should
    // it show. Returns the guard's answer and whether the dialog showed.
    static std::pair<bool, bool> Guard(const QList<CParamRecord>& records,
                                       const std::function<void(CDlgParamUserLogin*)>& action)
    {
        bool shown = false;
        QTimer user;
        user.setSingleShot(true);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (auto* dlg = qobject_cast<CDlgParamUserLogin*>(QApplication::activeModalWidget())) {
                shown = true;
                action(dlg);
            }
        });
        user.start(0);  // fires only inside the dialog's own event loop
        const bool ok = CDlgParamUserLogin::EnsureLoginFor(records);
        return {ok, shown};
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    QString m_user, m_hash;
};

struct Credentials {
    const char* name;
    const char* user;
    const char* password;
    bool match;
};

class UserLoginCredentials : public UserLogin, public ::testing::WithParamInterface<Credentials> {};

TEST_P(UserLoginCredentials, OnlyTheExactNameAndPasswordMatch)
{
    const Credentials c = GetParam();
    EXPECT_EQ(CDlgParamUserLogin::CredentialsMatch(Sys(), QString::fromUtf8(c.user), QString::fromUtf8(c.password)),
              c.match);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserLoginCredentials,
                         ::testing::Values(Credentials{"Right", "torvu", "s3cret", true},
                                           Credentials{"NameInOtherCase", "Torvu", "s3cret", false},
                                           Credentials{"PasswordInOtherCase", "torvu", "S3cret", false},
                                           Credentials{"EmptyPassword", "torvu", "", false},
                                           Credentials{"NoName", "", "s3cret", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserLogin, OnlyAPasswordMatchingTheStoredHashLetsIn)
{
    EXPECT_FALSE(CDlgParamUserLogin::CredentialsMatch(Sys(), QStringLiteral("torvu"), Sys().m_strLoginPsw));
    Sys().m_strLoginPsw = QStringLiteral("s3cret");  // clear text is never accepted as a hash
    EXPECT_FALSE(CDlgParamUserLogin::CredentialsMatch(Sys(), QStringLiteral("torvu"), QStringLiteral("s3cret")));
    Sys().m_strLoginPsw.clear();  // a stored empty password: only the empty password logs in
    EXPECT_TRUE(CDlgParamUserLogin::CredentialsMatch(Sys(), QStringLiteral("torvu"), QString()));
    EXPECT_FALSE(CDlgParamUserLogin::CredentialsMatch(Sys(), QStringLiteral("torvu"), QStringLiteral(" ")));
    EXPECT_FALSE(CDlgParamUserLogin::CredentialsMatch(Sys(), QStringLiteral("Torvu"), QString()));
    Sys().m_strLoginPsw = passwordhash::Hash(QString());  // the empty password kept as a hash
    EXPECT_TRUE(CDlgParamUserLogin::CredentialsMatch(Sys(), QStringLiteral("torvu"), QString()));
}

TEST_F(UserLogin, WrongEntryKeepsTheDialogOpenAndEnterWithTheRightOneLogsIn)
{
    ScopedPrompts prompts;
    prompts.Expect(GetLangString(QStringLiteral("IDS_DlgParamUserLogin_3")), prompt::IDOK);
    prompts.Expect(GetLangString(QStringLiteral("IDS_DlgParamUserLogin_1")), prompt::IDOK);
    CDlgParamUserLogin dlg;
    dlg.show();
    EXPECT_EQ(dlg.m_editUser->text(), QStringLiteral("torvu"));
    EXPECT_TRUE(dlg.m_editPassword->text().isEmpty());
    EXPECT_EQ(dlg.m_editPassword->echoMode(), QLineEdit::Password);

    dlg.m_editPassword->setText(QStringLiteral("wrong"));
    QTest::keyClick(dlg.m_editPassword, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsChecking(); }, kCheckBoundMs));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Sys().m_bLoggedIn, 0);
    EXPECT_EQ(dlg.m_editPassword->text(), QStringLiteral("wrong"));

    dlg.m_editPassword->setText(QStringLiteral("s3cret"));
    QTest::keyClick(dlg.m_editUser, Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsChecking(); }, kCheckBoundMs));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Sys().m_bLoggedIn, 1);
    EXPECT_EQ(prompts.Captions(), (QStringList{GetLangString(QStringLiteral("IDS_DlgParamUserLogin_4")),
                                               GetLangString(QStringLiteral("IDS_DlgParamUserLogin_2"))}));
}

TEST_F(UserLogin, WriteGuardAsksOnlyForProtectedParametersAndOnlyUntilLoggedIn)
{
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    const QList<CParamRecord> open = {Param("H0503", "H05"), Param("H0000", "H00")};
    const QList<CParamRecord> guarded = {Param("H0503", "H05"), Param("H0101", "H01")};

    const auto cancel = [](CDlgParamUserLogin* dlg) { dlg->reject(); };
    const auto logIn = [](CDlgParamUserLogin* dlg) {
        dlg->m_editPassword->setText(QStringLiteral("s3cret"));
        dlg->OnLogin();  // the dialog ends once the check has found the password right
    };

    EXPECT_EQ(Guard(open, cancel), std::make_pair(true, false));
    EXPECT_EQ(Guard(guarded, cancel), std::make_pair(false, true));
    EXPECT_EQ(Sys().m_bLoggedIn, 0);
    EXPECT_EQ(Guard(guarded, logIn), std::make_pair(true, true));
    EXPECT_EQ(Sys().m_bLoggedIn, 1);
    EXPECT_EQ(Guard(guarded, cancel), std::make_pair(true, false));
    EXPECT_EQ(prompts.Texts(), QStringList{GetLangString(QStringLiteral("IDS_DlgParamUserLogin_1"))});
}

// The check runs on a worker: the buttons wait for it, a second press starts
// no second check, and a close meanwhile ends the dialog once the check is
// done, without its result: the user left, so nobody is logged in.
TEST_F(UserLogin, TheCheckRunsBesideTheDialogWhichMayStillBeClosed)
{
    ScopedPrompts prompts;
    CDlgParamUserLogin dlg;
    dlg.show();
    auto* login = qobject_cast<QPushButton*>(GetDlgItem(&dlg, CDlgParamUserLogin::IDC_LOGIN));
    auto* back = qobject_cast<QPushButton*>(GetDlgItem(&dlg, CDlgParamUserLogin::IDC_RETURN));
    ASSERT_TRUE(login && back);
    dlg.m_editPassword->setText(QStringLiteral("s3cret"));
    login->click();
    ASSERT_TRUE(dlg.IsChecking());
    EXPECT_FALSE(login->isEnabled());
    EXPECT_FALSE(back->isEnabled());
    dlg.OnLogin();  // Enter again: the default button is disabled, and a direct press starts nothing
    dlg.close();  // the close box
    EXPECT_TRUE(dlg.isVisible()) << "it ends with the check";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, kCheckBoundMs));
    EXPECT_FALSE(dlg.IsChecking());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Sys().m_bLoggedIn, 0);
    EXPECT_TRUE(prompts.Shown().isEmpty());
    EXPECT_TRUE(login->isEnabled());
}

}  // namespace
