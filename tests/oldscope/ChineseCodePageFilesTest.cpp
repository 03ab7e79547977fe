// Recordings written on a Chinese Windows are in its code page (GBK): the old
// oscilloscope opens them with their Chinese channel names, as it does the
// same files in UTF-8.
#include "oldscope/VirtualScope.h"
#include "oldscope/WaveFrame.h"
#include "oldscope/WaveView.h"
#include "shell/core/VelmoraApp.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/TipComboBox.h"

#include <QFile>
#include <QLineEdit>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

class OldScopeChineseFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame is built with the connection flag cleared. The CWaveView statics keep their
        // values from one test to the next, so they are reset before the new frame exists.
        theApp.m_SysParam.m_bConnected = 0;
        CWaveView::s_nChSel = {0, 0, 0};
        CWaveView::s_nSampleInterval = 1;
        m_frame = std::make_unique<CWaveFrame>();
        m_view = m_frame->GetActiveView();
    }
    void TearDown() override
    {
        // The frame goes before the runtime state is reset, so nothing the frame still holds
        // outlives the reset.
        m_frame.reset();
        theApp.m_SysParam.ResetRuntimeState();
    }

    // Returns the first row whose code matches, or -1 when none does. If codes 4, 7, 5 fill rows 0
    // to 2, RowOfCode(5) is 2.
    int RowOfCode(int code) const
    {
        for (qsizetype row = 0; row < m_view->m_arrChannelDefs.size(); ++row)
            if (m_view->m_arrChannelDefs[row].code == code)
                return int(row);
        return -1;
    }
    // Rewrites a UTF-8 file in GBK.
    static void ToGbk(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        // The UTF-8 text read above is encoded again as GBK. The asserts return only from this
        // helper, so callers go on after a failure.
        QStringEncoder gbk("GBK");
        ASSERT_TRUE(gbk.isValid());
        const QByteArray bytes = gbk.encode(text);
        // For pure ASCII text GBK and UTF-8 give the same bytes, and the test would then prove
        // nothing.
        ASSERT_NE(bytes, text.toUtf8()) << "the file holds no Chinese text";
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // m_language is built from m_folder, which works only because m_folder is declared first;
    // members are built in declaration order.
    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("ChineseS")};
    ScopedPrompts m_prompts;
    std::unique_ptr<CWaveFrame> m_frame;
    CWaveView* m_view = nullptr;
};

TEST_F(OldScopeChineseFiles, CsvRecordingAndCompareFileInGbkOpenWithTheirChannelNames)
{
    // The channels written are 7, 8, 5. The preset is then moved to 1, 2, 3, so the later checks
    // pass only if loading takes the channels from the GBK names in the file.
    m_view->OnPreset({7, 8, 5});
    m_view->ShowSamples();
    const QString path = m_folder.File(QStringLiteral("gbk.csv"));
    ASSERT_TRUE(m_view->WriteWaveCsv(path));
    ToGbk(path);

    m_view->OnPreset({1, 2, 3});
    ASSERT_TRUE(m_view->LoadWaveCsv(path));
    EXPECT_EQ(m_view->ChannelList(0)->currentIndex(), RowOfCode(7));
    EXPECT_EQ(m_view->ChannelList(1)->currentIndex(), RowOfCode(8));
    EXPECT_EQ(m_view->ChannelList(2)->currentIndex(), RowOfCode(5));
    // A compare file must name the same channels.
    EXPECT_TRUE(m_view->LoadWaveCompareCsv(path));
    EXPECT_TRUE(m_prompts.Texts().isEmpty()) << m_prompts.Texts().join('\n').toStdString();
}

TEST_F(OldScopeChineseFiles, TextRecordingInGbkOpensWithItsChannelNames)
{
    const QString name = m_view->m_arrChannelDefs.value(RowOfCode(5)).name;
    // toLatin1 and toUtf8 give the same bytes only for ASCII, so this proves the Chinese table
    // names channel 5 in non-ASCII text.
    ASSERT_NE(name.toUtf8(), name.toLatin1()) << "the Chinese channel table names channel 5 in Chinese";
    const QString path = m_folder.File(QStringLiteral("gbk.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The "1:" line carries channel 5's Chinese name as its only channel, followed by two sample
    // values.
    file.write(QStringLiteral("a\nb\nc\nT:0.125\n\n\n1:%1\n1.5\n2.5\n").arg(name).toUtf8());
    file.close();
    ToGbk(path);

    ASSERT_TRUE(m_view->LoadWaveTxt(path));
    EXPECT_EQ(m_view->ChannelList(0)->currentIndex(), RowOfCode(5));
}

}  // namespace
