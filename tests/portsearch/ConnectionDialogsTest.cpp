// Both connection dialogs open at the size their texts need in each
// language: the title whole, no growth when the search reports, and no
// button that does nothing.
#include "shell/app/CommSettingDlg.h"
#include "shell/app/DialogSize.h"
#include "shell/app/PortSearchDlg.h"
#include "controls/ImageButton.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The search dialog with its progress report reachable, as the worker's would arrive.
class SearchDialog : public CBaudAutoDetectDlg {
public:
    using CBaudAutoDetectDlg::CBaudAutoDetectDlg;
    using CBaudAutoDetectDlg::OnSearchProgress;
};

// Each test runs once per language name passed to LanguageScope.
class ConnectionDialogs : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        // Held by pointer so it is built only after the folder check passes, and released in
        // TearDown.
        m_language = std::make_unique<LanguageScope>(m_folder, QString::fromLatin1(GetParam()));
        // The link settings both dialogs are built from: 57600 baud, slave 1, 8 data bits, no
        // parity, 2 stop bits.
        m_sys.m_nComBaud = 57600;
        m_sys.m_nModAddr = 1;
        m_sys.m_strProtocol = QStringLiteral("8-N-2");
    }
    void TearDown() override { m_language.reset(); }

    ProgramFolder m_folder;
    std::unique_ptr<LanguageScope> m_language;
    CSysParam m_sys;
};

TEST_P(ConnectionDialogs, SettingsShowTheirTitleWholeAndNoDeadButton)
{
    CDlgCommSetting dlg(m_sys, nullptr);
    // The expected title is the language file's value under DIALOG, key IDD131_DLG, so a missing
    // or untranslated entry fails here.
    EXPECT_EQ(dlg.windowTitle(), ReadLangValue(QStringLiteral("DIALOG"), QStringLiteral("IDD131_DLG")));
    EXPECT_GE(dlg.width(), TitleBarWidth(&dlg));
    // A width below the layout's minimum would squeeze or clip some control.
    EXPECT_GE(dlg.width(), dlg.layout()->totalMinimumSize().width());
    EXPECT_TRUE(dlg.m_btnOpen->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.m_btnReturn->isVisibleTo(&dlg)) << "the return button has no command";
}

TEST_P(ConnectionDialogs, SearchKeepsItsSizeWhenTheFirstReportsArrive)
{
    SearchDialog dlg(m_sys, nullptr);
    // Lays the dialog out before taking the size every later report is compared with.
    dlg.layout()->activate();
    const QSize before = dlg.size();
    EXPECT_GE(dlg.width(), TitleBarWidth(&dlg));
    EXPECT_FALSE(GetDlgItem(&dlg, CBaudAutoDetectDlg::IDC_START)->isVisibleTo(&dlg)) << "the search starts by itself";
    EXPECT_TRUE(GetDlgItem(&dlg, CBaudAutoDetectDlg::IDC_CANCEL)->isVisibleTo(&dlg));

    auto* status = qobject_cast<QLabel*>(GetDlgItem(&dlg, CBaudAutoDetectDlg::IDC_STATUS));
    ASSERT_TRUE(status);
    // The smallest and the largest numbers tried, port 1 at 2400 baud with slave 0 and port 120 at
    // 115200 baud with slave 247, so the status text is checked at its shortest and longest.
    for (const auto& [port, baud, slave] : {std::tuple{1, 2400, 0}, std::tuple{120, 115200, 247}}) {
        // The slave is passed both as the position and as the shown slave address.
        dlg.OnSearchProgress(port, slave, slave, baud);
        dlg.layout()->activate();
        EXPECT_EQ(dlg.size(), before) << qPrintable(status->text());
        // A size hint no wider than the label means its text is not cut off.
        EXPECT_LE(status->sizeHint().width(), status->width()) << "the whole text shows: " << qPrintable(status->text());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ConnectionDialogs, ::testing::Values("EnglishUS", "ChineseS", "ChineseT"));

}  // namespace
