// Language selection, text lookup, dialog translation and the shipped language files.
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "platform/PrivateProfile.h"
#include "platform/TextEncoding.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "shell/core/TraceLog.h"
#include "shell/core/VelmoraApp.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gmock/gmock.h>
#include <ostream>

namespace {

class LangText : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = {theApp.m_strExeDir, theApp.m_strSettingFile, theApp.m_strLangFile, theApp.m_strLanguage};
        m_savedLocale = GetThreadLocale();
        theApp.m_strExeDir = m_folder.Path();
        theApp.m_strSettingFile = m_folder.File(QStringLiteral("Language/setting.ini"));
        m_folder.Write(QStringLiteral("Language/english_US.ini"),
                       QStringLiteral("[String]\nIDS_Test_1=Tab\\there\\r\\nnext\nIDS_Test_2=\n"
                                      "[DIALOG]\nIDD100_DLG=Caption\\twith escape\nIDD100_65535=Same text\n"
                                      "IDD100_1382=\nIDD100_1=OK\\n2\n"
                                      "[VIEW]\nIDD178_1000=View text\n"));
        theApp.SelectLanguage(QStringLiteral("EnglishUS"));
    }
    void TearDown() override
    {
        theApp.m_strExeDir = m_saved[0];
        theApp.m_strSettingFile = m_saved[1];
        theApp.m_strLangFile = m_saved[2];
        theApp.m_strLanguage = m_saved[3];
        SetThreadLocale(m_savedLocale);
        textenc::SetCodePage(textenc::Encoding::Gb18030);
    }

    ProgramFolder m_folder;
    QStringList m_saved;
    int m_savedLocale = 0;
};

TEST_F(LangText, SelectingALanguageSetsItsFileLocaleAndSetting)
{
    EXPECT_EQ(theApp.m_strLanguage, QStringLiteral("EnglishUS"));
    EXPECT_EQ(GetThreadLocale(), kLocaleEnglishUS);
    EXPECT_EQ(LocaleFileSuffix(), QStringLiteral("_E"));
    EXPECT_EQ(profile::GetString(QStringLiteral("Setting"), QStringLiteral("Language"), QString(), 1000,
                                 theApp.m_strSettingFile),
              QStringLiteral("EnglishUS"));

    theApp.SelectLanguage(QStringLiteral("ChineseT"));
    EXPECT_EQ(GetThreadLocale(), kLocaleChineseT);
    EXPECT_TRUE(theApp.m_strLangFile.endsWith(QStringLiteral("Language/chinese_T.ini")));
}

// Qt's own texts follow the interface language, also when it changes while
// the program runs: the standard buttons of every message box, and the file dialogs.
TEST_F(LangText, QtsOwnTextsFollowTheLanguage)
{
    const struct {
        const char* language;
        const char* ok;
        const char* cancel;
        bool fileDialogInEnglish;
    } rows[] = {
        {"ChineseS", "确定", "取消", false},
        {"ChineseT", "確定", "取消", false},
        {"EnglishUS", "OK", "Cancel", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        theApp.SelectLanguage(QString::fromLatin1(row.language));
        QMessageBox box;
        EXPECT_EQ(box.addButton(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QString::fromUtf8(row.ok));
        EXPECT_EQ(box.addButton(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8(row.cancel));
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:") == QStringLiteral("File &name:"),
                  row.fileDialogInEnglish);
    }
}

TEST_F(LangText, UnknownLanguageNameSelectsNoFile)
{
    const QString before = theApp.m_strLangFile;
    theApp.SelectLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ(theApp.m_strLanguage, QStringLiteral("Klingon"));
    EXPECT_EQ(theApp.m_strLangFile, before);
}

TEST_F(LangText, EmptyLanguageInSettingsChangesNothing)
{
    m_folder.Write(QStringLiteral("Language/setting.ini"), QStringLiteral("[Setting]\nLanguage=\n"));
    theApp.SelectLanguage(QString());
    EXPECT_EQ(theApp.m_strLanguage, QStringLiteral("EnglishUS"));
}

// The installation's language, read at start-up, tells the code page of the
// Windows whose files the program reads; a later switch leaves it.
TEST_F(LangText, InstallationLanguageChoosesTheCodePageOfFilesRead)
{
    const struct {
        const char* installed;
        textenc::Encoding codePage;
    } rows[] = {{"ChineseT", textenc::Encoding::Big5}, {"ChineseS", textenc::Encoding::Gb18030},
                {"EnglishUS", textenc::Encoding::Gb18030}};
    for (const auto& row : rows) {
        m_folder.Write(QStringLiteral("Language/setting.ini"),
                       QStringLiteral("[Setting]\nLanguage=%1\n").arg(QString::fromLatin1(row.installed)));
        theApp.SelectLanguage(QString());
        theApp.SelectLanguage(QStringLiteral("ChineseS"));
        EXPECT_EQ(textenc::CodePage(), row.codePage) << row.installed;
    }
}

TEST_F(LangText, LookupReplacesEscapesAndReportsMissingKeys)
{
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_Test_1")), QStringLiteral("Tab\there\r\nnext"));
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_Test_2")), QString());
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_Nope_1")), QStringLiteral("Not found"));
    EXPECT_EQ(GetLangMenuString(QStringLiteral("IDS_MENU_FILE")), QStringLiteral("Not found"));
    theApp.m_strLangFile = m_folder.File(QStringLiteral("Language/none.ini"));
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_Test_1")), QStringLiteral("Not found"));
}

TEST_F(LangText, EditedLanguageFileIsSeenAtOnce)
{
    m_folder.Write(QStringLiteral("Language/english_US.ini"), QStringLiteral("[String]\nIDS_Test_1=changed\n"));
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_Test_1")), QStringLiteral("changed"));
}

TEST_F(LangText, TranslateDialogSetsCaptionAsItStandsAndControlTexts)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("design"));
    auto* a = new QLabel(QStringLiteral("a"), &dialog);
    auto* b = new QLabel(QStringLiteral("b"), &dialog);
    auto* kept = new QLabel(QStringLiteral("kept"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("design ok"), &dialog);
    SetDlgCtrlID(a, IDC_STATIC);
    SetDlgCtrlID(b, IDC_STATIC);
    SetDlgCtrlID(kept, 1382);
    SetDlgCtrlID(ok, 1);

    TranslateDialog(&dialog, 100);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Caption\\twith escape"));
    EXPECT_EQ(a->text(), QStringLiteral("Same text"));
    EXPECT_EQ(b->text(), QStringLiteral("Same text"));
    EXPECT_EQ(kept->text(), QStringLiteral("kept"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK\n2"));
}

TEST_F(LangText, TranslateViewUsesTheViewSection)
{
    QWidget view;
    auto* label = new QLabel(QStringLiteral("x"), &view);
    SetDlgCtrlID(label, 1000);
    TranslateView(&view, 178);
    EXPECT_EQ(label->text(), QStringLiteral("View text"));
}

TEST_F(LangText, FormatsInTheCLocale)
{
    // A key shipped with the values (int, string, three doubles).
    m_folder.Write(QStringLiteral("Language/english_US.ini"),
                   QStringLiteral("[String]\nIDS_UniECamView_45=Point %d: %s is %.2f (%.1f to %.1f)\n"));
    EXPECT_EQ(LangFormat("IDS_UniECamView_45", 3, "Speed", 1.5, 0.5, 2.5),
              QStringLiteral("Point 3: Speed is 1.50 (0.5 to 2.5)"));
}

TEST_F(LangText, FileIsReadOnceAndAgainOnlyWhenItChangesOrTheLanguageIsSelected)
{
    const QString file = m_folder.File(QStringLiteral("Language/english_US.ini"));
    const auto rewrite = [&](const char* text, bool keepTime) {
        const QDateTime modified = QFileInfo(file).lastModified();
        m_folder.Write(QStringLiteral("Language/english_US.ini"), QString::fromUtf8(text));
        if (keepTime) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    };
    rewrite("[String]\nIDS_Test_1=one\n", false);
    theApp.SelectLanguage(QStringLiteral("EnglishUS"));
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_Test_1")), QStringLiteral("one"));

    // Same size and time: the texts already read are used, the file is not read again.
    rewrite("[String]\nIDS_Test_1=uno\n", true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetLangString(QStringLiteral("IDS_Test_1")), QStringLiteral("one"));
    // Selecting the language reads it again.
    theApp.SelectLanguage(QStringLiteral("EnglishUS"));
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_Test_1")), QStringLiteral("uno"));
    // A change of size or time is seen within a second or so, without a selection.
    rewrite("[String]\nIDS_Test_1=changed\n", false);
    EXPECT_TRUE(QTest::qWaitFor([] { return GetLangString(QStringLiteral("IDS_Test_1")) == QLatin1String("changed"); },
                                3000));
}

// A text that does not take the values its caller passes, as the English text
// the program was shipped with says, is never used as a format: the English
// file's text is when it takes them, else the shipped English text. The key
// of these rows was shipped as "Parameter %s is out of range: minimum %d,
// maximum %d, current value %d." (a string and three ints).
struct HostileRow {
    const char* name;
    const char* english;     // the English file beside the translation, as a user may have edited it
    const char* translated;
    const char* expected;    // LangFormat(key, "H0504", 1, 2, 7) with the Chinese file selected
    bool translationUsed;    // else a trace line names the key
};

void PrintTo(const HostileRow& row, std::ostream* os)
{
    *os << row.name;
}

class HostileLanguageFile : public LangText, public ::testing::WithParamInterface<HostileRow> {
protected:
    void SetUp() override
    {
        LangText::SetUp();
        g_TraceLog.SetFile(QStringLiteral("Velmora_Sys.log"));  // in the test's program folder
    }
    void TearDown() override
    {
        g_TraceLog.SetEnabled(0);
        LangText::TearDown();
    }
};

TEST_P(HostileLanguageFile, TextIsUsedAsAFormatOnlyWithTheShippedConversions)
{
    const HostileRow& row = GetParam();
    m_folder.Write(QStringLiteral("Language/english_US.ini"),
                   QStringLiteral("[String]\nIDS_SysParam_15=%1\n").arg(QString::fromUtf8(row.english)));
    m_folder.Write(QStringLiteral("Language/chinese_S.ini"),
                   QStringLiteral("[String]\nIDS_SysParam_15=%1\n").arg(QString::fromUtf8(row.translated)));
    theApp.SelectLanguage(QStringLiteral("ChineseS"));
    EXPECT_EQ(LangFormat("IDS_SysParam_15", "H0504", 1, 2, 7), QString::fromUtf8(row.expected));
    // Shown as a plain text, the translation stays as written.
    EXPECT_EQ(GetLangString(QStringLiteral("IDS_SysParam_15")), QString::fromUtf8(row.translated));
    EXPECT_EQ(m_folder.Read(QStringLiteral("Velmora_Sys.log")).count(QStringLiteral("IDS_SysParam_15"), Qt::CaseInsensitive),
              row.translationUsed ? 0 : 1);
}

constexpr const char* kEnglish = "Parameter %s: %d to %d, now %d";
constexpr const char* kEnglishOut = "Parameter H0504: 1 to 2, now 7";
constexpr const char* kShippedOut = "Parameter H0504 is out of range: minimum 1, maximum 2, current value 7.";

INSTANTIATE_TEST_SUITE_P(
    Table, HostileLanguageFile,
    ::testing::Values(
        HostileRow{"StringWhereAnIntIsPassed", kEnglish, "参数 %s：%d 至 %d，当前 %s", kEnglishOut, false},
        HostileRow{"WritesThroughN", kEnglish, "参数 %s%n：%d 至 %d，当前 %d", kEnglishOut, false},
        HostileRow{"ExtraConversion", kEnglish, "参数 %s：%d 至 %d，当前 %d，%d", kEnglishOut, false},
        HostileRow{"MissingConversion", kEnglish, "参数 %s：%d 至 %d", kEnglishOut, false},
        HostileRow{"ConversionsSwapped", kEnglish, "参数 %d：%s 至 %d，当前 %d", kEnglishOut, false},
        HostileRow{"StarWidthTakesAValue", kEnglish, "参数 %s：%d 至 %d，当前 %*d", kEnglishOut, false},
        HostileRow{"PositionalArguments", kEnglish, "参数 %4$d：%1$s 至 %2$d，当前 %3$d", kEnglishOut, false},
        HostileRow{"WideString", kEnglish, "参数 %ls：%d 至 %d，当前 %d", kEnglishOut, false},
        HostileRow{"LongLong", kEnglish, "参数 %s：%d 至 %d，当前 %lld", kEnglishOut, false},
        HostileRow{"LonePercentAtTheEnd", kEnglish, "参数 %s：%d 至 %d，当前 %d %", kEnglishOut, false},
        HostileRow{"UnknownConversion", kEnglish, "参数 %s：%d 至 %d，当前 %d %y", kEnglishOut, false},
        HostileRow{"FlagsWidthAndPrecisionMayDiffer", kEnglish, "参数 %-6s：%d 至 %d，当前 %03d",
                   "参数 H0504 ：1 至 2，当前 007", true},
        HostileRow{"IntegerOfAnotherLetter", kEnglish, "参数 %s：%d 至 %d，当前 %u", "参数 H0504：1 至 2，当前 7", true},
        HostileRow{"LiteralPercent", kEnglish, "参数 %s：%d 至 %d，当前 %d%%", "参数 H0504：1 至 2，当前 7%", true},
        // The translation is held against the shipped text, not against an edited English file.
        HostileRow{"EditedEnglishDoesNotRefuseAGoodTranslation", "Parameter %s is %s", "参数 %s：%d 至 %d，当前 %d",
                   "参数 H0504：1 至 2，当前 7", true},
        // Without a usable English file, the English text the program was shipped with.
        HostileRow{"EnglishWritesThroughN", "Parameter %s%n: %d to %d, now %d", "参数 %s：%d 至 %d，当前 %s",
                   kShippedOut, false},
        HostileRow{"EnglishWithoutConversions", "Parameter", "参数 %s：%d 至 %d，当前 %s", kShippedOut, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The English file is held against the one the program was shipped with too:
// an edited "%s" where an int is passed would crash, an extra "%d" would print
// what lies on the stack.
TEST_F(LangText, EditedEnglishFileIsHeldAgainstTheShippedOne)
{
    g_TraceLog.SetFile(QStringLiteral("Velmora_Sys.log"));
    m_folder.Write(QStringLiteral("Language/english_US.ini"),
                   QStringLiteral("[String]\n"
                                  "IDS_SysParam_15=Parameter %s out of range: %s\n"
                                  "IDS_SysParam_35=Parameter %s, column %s, row %d\n"
                                  "IDS_SysParam_37=%d rows more in the log\n"
                                  "IDS_Test_2=Value %s at %d\n"));
    theApp.SelectLanguage(QStringLiteral("EnglishUS"));
    EXPECT_EQ(LangFormat("IDS_SysParam_15", "H0504", 1, 2, 7), QString::fromLatin1(kShippedOut));
    EXPECT_EQ(LangFormat("IDS_SysParam_35", "H0504", "Max"),
              QStringLiteral("Parameter H0504 is not loaded: its Max is not a number."));
    // An edit that keeps the shipped values is used.
    EXPECT_EQ(LangFormat("IDS_SysParam_37", 5), QStringLiteral("5 rows more in the log"));
    // A key the program was not shipped with takes no values: shown as written.
    EXPECT_EQ(LangFormat("IDS_Test_2", "x", 1), QStringLiteral("Value %s at %d"));
    g_TraceLog.SetEnabled(0);
    const QString trace = m_folder.Read(QStringLiteral("Velmora_Sys.log"));
    for (const char* key : {"IDS_SysParam_15", "IDS_SysParam_35", "IDS_Test_2"})
        EXPECT_EQ(trace.count(QString::fromLatin1(key), Qt::CaseInsensitive), 1) << key;
    EXPECT_FALSE(trace.contains(QStringLiteral("IDS_SysParam_37"), Qt::CaseInsensitive));
}

// The three shipped language files carry the same keys, and a format key takes
// the same conversions in each, so a caller's values always fit.
QStringList Conversions(const QString& text)
{
    // Flags, width and precision may differ between languages; the length
    // modifier and the conversion letter may not.
    static const QRegularExpression conv(
        QStringLiteral(R"(%[-+ #0]*(?:\d+|\*)?(?:\.\d+)?((?:hh|h|ll|l|L|z)?[diouxXeEfgGcsp%]))"));
    QStringList out;
    for (auto it = conv.globalMatch(text); it.hasNext();) {
        const QString c = it.next().captured(1);
        if (c != QLatin1String("%"))
            out << c;
    }
    return out;
}

QMap<QString, QString> Section(const QString& file, const QString& section)
{
    QMap<QString, QString> keys;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
    QString current;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            current = line.mid(1, line.size() - 2);
        else if (current.compare(section, Qt::CaseInsensitive) == 0 && line.contains(QLatin1Char('='))
                 && !line.startsWith(QLatin1Char(';')))
            keys.insert(line.section(QLatin1Char('='), 0, 0).trimmed(), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

TEST(ShippedLanguageFiles, HaveTheSameKeysAndConversions)
{
    const QString dir = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/dist/Language/");
    const QStringList files = {dir + QStringLiteral("english_US.ini"), dir + QStringLiteral("chinese_S.ini"),
                               dir + QStringLiteral("chinese_T.ini")};
    for (const QString& section : {QStringLiteral("String"), QStringLiteral("MENU"), QStringLiteral("DIALOG"),
                                  QStringLiteral("VIEW")}) {
        const auto english = Section(files[0], section);
        for (int i = 1; i < files.size(); ++i) {
            const auto other = Section(files[i], section);
            EXPECT_EQ(other.keys(), english.keys()) << qPrintable(files[i]) << " [" << qPrintable(section) << "]";
            for (auto it = english.begin(); it != english.end(); ++it)
                EXPECT_EQ(Conversions(other.value(it.key())), Conversions(it.value()))
                    << qPrintable(files[i]) << " " << qPrintable(it.key());
        }
    }
}

TEST(ShippedLanguageFiles, EveryTextPassesTheFormatCheck)
{
    ProgramFolder folder;
    g_TraceLog.SetFile(QStringLiteral("Velmora_Sys.log"));
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        LanguageScope scope(folder, QString::fromLatin1(language));
        EXPECT_NE(GetLangString(QStringLiteral("IDS_SysParam_2")), QStringLiteral("Not found")) << language;
    }
    g_TraceLog.SetEnabled(0);
    EXPECT_FALSE(folder.Read(QStringLiteral("Velmora_Sys.log")).contains(QStringLiteral("Language text")));
}

}  // namespace
