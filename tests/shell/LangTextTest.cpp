// Language selection, text lookup, dialog translation and the shipped language files.
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "platform/PrivateProfile.h"
#include "tests/support/ProgramFolder.h"
#include "shell/core/VelmoraApp.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QDialog>
#include <gmock/gmock.h>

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
    m_folder.Write(QStringLiteral("Language/english_US.ini"), QStringLiteral("[String]\nIDS_Test_1=%s is %.2f at %d\n"));
    EXPECT_EQ(LangFormat("IDS_Test_1", "Speed", 1.5, 3), QStringLiteral("Speed is 1.50 at 3"));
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

}  // namespace
