// Draws the new oscilloscope's captures from the simulated drive for the
// documentation: VELMORA_WRITE_DOCS_PICTURES=1 writes into docs/ of the
// source tree, in English and (with "-zh", "-zht") in Simplified and Traditional Chinese:
//   new-scope-single.png  a single capture, decoded around its trigger point
//   new-scope-stream.png  continuous recording while the drive streams
#include "scope/BitPickerDlg.h"
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/NewTrigerDlg.h"
#include "scope/VScope.h"
#include "shell/core/VelmoraApp.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/DocsPictureLanguages.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/ScopeModel.h"

#include "controls/TipComboBox.h"
#include "platform/clock/WaitClock.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kBudgetMs = 60000;

using Language = DocsPictureLanguage;
constexpr const auto& kLanguages = kDocsPictureLanguages;

QString Docs(const char* name, const Language& language)
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/") + QString::fromLatin1(name)
           + QString::fromLatin1(language.suffix) + QStringLiteral(".png");
}

class NewScopeCapturePicturesTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
            GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/new-scope-single*.png and -stream*.png";
        ScopeDriveTest::SetUp();
        m_model = drivesim::ScopeModel::Find(Sim());
    }

    // The window in mode 0: speed command and feedback, torque command, and
    // the DO word with its first three outputs as the drive names them; shown.
    static std::unique_ptr<CNewScopeFrame> Open(int interval)
    {
        // As the DO picker leaves them when it names the outputs by the drive's functions.
        scopefiles::SetBitSelection(CNewScopeView::s_arrBitSelections, 2, 0x0007);
        ReadIoNames(theApp.m_SysParam, false, true, &CNewScopeView::s_ioFunctions);
        auto frame = std::make_unique<CNewScopeFrame>();
        frame->resize(1280, 760);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        CNewScopeView& view = *frame->GetActiveView();
        EXPECT_TRUE(WaitUntilOpened(view));
        view.m_comboMode->setCurrentIndex(0);
        view.OnModeChanged();
        CTipComboBox* ch4 = view.m_comboChannel[3];
        ch4->setCurrentIndex(ch4->findText(QStringLiteral("DO")));
        view.OnChannel4Changed();
        view.m_editInterval->setText(QString::number(interval));
        return frame;
    }

    std::shared_ptr<drivesim::ScopeModel> m_model;
};

TEST_F(NewScopeCapturePicturesTest, SingleCaptureAroundItsTrigger)
{
    for (const Language& language : kLanguages) {
        LanguageScope scope(m_folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        waitclock::InstantClock clock;
        waitclock::ScopedClock use(clock);
        // The speed command rising through 1000 rpm, 200 points before it.
        CNewScopeView::s_NewTriggerWords = {0x0100, 1000, 0, 0, 0, 200};
        auto frame = Open(8);
        CNewScopeView& view = *frame->GetActiveView();
        // As the trigger dialog leaves it: object A is channel 1's quantity.
        CNewTrigerDlg::s_Selections = TriggerSelections();
        CNewTrigerDlg::s_Selections.nObjectA = 1;
        CNewTrigerDlg::s_Selections.nIdA = 1;
        CNewTrigerDlg::s_Selections.strChannelA = view.m_comboChannel[0]->currentText();
        view.RunCommand(CNewScopeView::ID_SINGLE);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.CaptureState() == CNewScopeView::Capture::Idle; }, kBudgetMs));
        ASSERT_EQ(view.m_Scope->GetMaxPointCount(), 1000);
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame->grab().save(Docs("new-scope-single", language)));
        CNewScopeView::s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
    }
}

TEST_F(NewScopeCapturePicturesTest, ContinuousRecording)
{
    for (const Language& language : kLanguages) {
        LanguageScope scope(m_folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        waitclock::InstantClock clock;
        waitclock::ScopedClock use(clock);
        m_model->SetStreamFrameLimit(200);  // 3200 points, then the drive pauses
        auto frame = Open(20);
        CNewScopeView& view = *frame->GetActiveView();
        view.OnContinuousSampling();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.m_Scope->GetMaxPointCount() >= 3200; }, kBudgetMs));
        // The user fits the scales to what arrives.
        for (int channel = 0; channel < 3; ++channel)
            view.OnAutoScale(channel);
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame->grab().save(Docs("new-scope-stream", language)));
        view.OnContinuousSampling();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.CaptureState() == CNewScopeView::Capture::Idle; }, kBudgetMs));
    }
}

}  // namespace
