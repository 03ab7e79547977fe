// Files written or edited on a Chinese Windows are in its code page (GBK):
// every text file the oscilloscope reads takes them as meant, as it takes the
// same files in UTF-8.
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/ScopeChannelDef.h"
#include "scope/TriggerWords.h"
#include "scope/VScope.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/scope/SyntheticRecording.h"
#include "tests/support/ScriptedPrompts.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Encodes the text in GBK, so a test can write files in the Chinese Windows code page.
QByteArray Gbk(const QString& text)
{
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One reader of a table file: the file's text, and what the reader made of it.
struct TableReader {
    const char* name;
    const char* text;  // UTF-8 here, written to the file in GBK
    // Reads the file at the path and returns the text the reader produced, or an empty string when
    // reading failed.
    std::function<QString(const QString& path)> read;
    // The UTF-8 text that read should return for this file.
    const char* expected;
};

// Lets googletest print a parameter as its name instead of the struct's bytes.
void PrintTo(const TableReader& row, std::ostream* os)
{
    *os << row.name;
}

class ScopeTableInGbk : public ::testing::TestWithParam<TableReader> {};

TEST_P(ScopeTableInGbk, ReadsTheChineseTextsAsMeant)
{
    const TableReader& row = GetParam();
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    const QString path = folder.File(QStringLiteral("table.txt"));
    const QString text = QString::fromUtf8(row.text);
    // Guards the test: if the GBK and UTF-8 bytes were equal, the file could not show which
    // encoding the reader assumed.
    ASSERT_NE(Gbk(text), text.toUtf8());
    ASSERT_TRUE(WriteFile(path, Gbk(text)));
    EXPECT_EQ(row.read(path), QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ScopeTableInGbk,
    ::testing::Values(
        TableReader{"ChannelTable", "Code\tName\tSigned\tScale\tKind\tLow\tHigh\r\n140\t速度反馈\t1\t0.1\t0\t-3000\t3000\r\n",
                    [](const QString& path) {
                        QList<ScopeChannelDef> table;
                        // Returns the first row's name, or an empty string if the load failed or
                        // gave no rows, so the comparison fails.
                        return scopefiles::LoadChannelTableFile(path, table) && !table.isEmpty() ? table[0].name
                                                                                                  : QString();
                    },
                    "速度反馈"},
        TableReader{"BitChannelTable", "Skip\tCode\tName\r\n0\t3\t状态字\t伺服运行\r\n",
                    [](const QString& path) {
                        QList<BitChannelDef> table;
                        // Joins the channel name and its first bit name with '/', so both Chinese
                        // fields are checked at once.
                        return scopefiles::LoadBitChannelTableFile(path, table) && !table.isEmpty()
                                   ? table[0].name + QLatin1Char('/') + table[0].bitNames[0]
                                   : QString();
                    },
                    "状态字/伺服运行"},
        TableReader{"TriggerObjects", "名称\tId\r\n伺服准备好\t48\t\r\n",
                    [](const QString& path) {
                        const QList<TriggerObject> objects = trigger::LoadTriggerObjectFile(path);
                        // The reader builds the object's text as "id: name", so the expected value
                        // puts 48 first.
                        return objects.isEmpty() ? QString() : objects[0].m_strText;
                    },
                    "48: 伺服准备好"}),
    [](const auto& info) { return std::string(info.param.name); });

// Recordings and compare files through the window, in the Chinese interface,
// whose recording files carry Chinese labels.
class ScopeRecordingInGbk : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        // The Chinese language scope is made after the base set-up, and the frame after it.
        m_chinese = std::make_unique<LanguageScope>(m_folder, QStringLiteral("ChineseS"));
        m_frame = std::make_unique<CNewScopeFrame>();
        m_frame->resize(1280, 760);
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: the frame goes before the language scope and the base
        // teardown.
        m_frame.reset();
        m_chinese.reset();
        ScopeDriveTest::TearDown();
    }
    CNewScopeView& View() { return *m_frame->GetActiveView(); }

    std::unique_ptr<LanguageScope> m_chinese;
    ScopedPrompts m_prompts;
    std::unique_ptr<CNewScopeFrame> m_frame;
};

TEST_F(ScopeRecordingInGbk, RecordingAndCompareFileWithAChineseCaptureTimeOpen)
{
    // The recording is 300 points long, so the count after loading shows where the data came from.
    ShowInView(View(), SyntheticRecording::Make(300, QStringLiteral("ChineseS")));
    View().m_ConfigBlock = {0, 2, uint16_t(131 << 8 | 132), uint16_t(134 << 8 | 135), 0x0103, 50, 0, 0, 0, 100, 1};
    View().m_dBasePeriod = 0.125;
    View().m_Scope->m_dMsPerPoint = 0.25;
    View().m_tCaptureTime = QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56));
    const QString path = m_folder.File(QStringLiteral("gbk.csv"));
    ASSERT_TRUE(View().SaveScopeCsv(path, 0));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file is read as UTF-8, then rewritten below with a Chinese time in GBK.
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // As a Chinese Windows wrote the time: 22 bytes in its code page.
    ASSERT_TRUE(text.contains(QStringLiteral("2024. 05. 06. 12:34:56")));
    text.replace(QStringLiteral("2024. 05. 06. 12:34:56"), QStringLiteral("2024年05月06日12:34:56"));
    // The whole file is written back in GBK, not just the time.
    ASSERT_TRUE(WriteFile(path, Gbk(text)));

    // A 100-point recording is shown first, so a count of 300 after loading proves the file
    // replaced it.
    ShowInView(View(), SyntheticRecording::Make(100, QStringLiteral("ChineseS")));
    ASSERT_TRUE(View().LoadScopeCsv(path));
    EXPECT_EQ(View().m_Scope->m_Channel[0].GetCount(), 300);
    // The Chinese-form time in GBK is parsed back to the original capture time.
    EXPECT_EQ(View().m_tCaptureTime, QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56)));
    // The same GBK file must also load as compare data.
    ASSERT_TRUE(View().LoadCompareCsv(path));
    EXPECT_EQ(View().m_Scope->m_CompareChannel[0].GetCount(), 300);
    // No prompt may appear. On failure, the collected prompt texts are printed.
    EXPECT_TRUE(m_prompts.Texts().isEmpty()) << m_prompts.Texts().join('\n').toStdString();
}

}  // namespace
