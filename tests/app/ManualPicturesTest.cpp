// Draws the pictures of the windows the user manual shows, in the three
// languages: VELMORA_WRITE_DOCS_PICTURES=1 writes docs/<window>.png
// (English), docs/<window>-zh.png (Simplified Chinese) and
// docs/<window>-zht.png (Traditional Chinese) into the source tree; the build
// copies them to help/images/ beside the manual.
#include "params/DlgParamCustom.h"
#include "params/DlgParamDownload.h"
#include "params/DlgParamUpload.h"
#include "params/DlgParamUploadList.h"
#include "params/DlgParamUserLogin.h"
#include "params/ParaView.h"
#include "shell/app/CommSettingDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/PortSearchDlg.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/DocsPictureLanguages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr int kFrameWidth = 1100;  // as the main window's picture
constexpr int kFrameHeight = 620;

using PictureLanguage = DocsPictureLanguage;
constexpr const auto& kLanguages = kDocsPictureLanguages;

QString DocsFile(const char* window, const PictureLanguage& language)
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/") + QLatin1String(window) +
           QLatin1String(language.suffix) + QStringLiteral(".png");
}

// A dialog as the user meets it: a plain title bar (the window's icon place,
// its title, three buttons) over its contents. A title too long for the
// window is cut at the buttons, as a title bar cuts it.
QImage WithTitleBar(QWidget* window)
{
    if (window->layout())
        window->layout()->activate();
    const QPixmap body = window->grab();
    QFont font = window->font();
    font.setBold(true);
    const int bar = QFontMetrics(font).height() + 12;
    const int buttons = 3 * bar;
    QImage image(body.width(), body.height() + bar, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, image.width(), bar), QColor(0x2f, 0x5f, 0x9e));
    painter.fillRect(QRect(6, 6, bar - 12, bar - 12), QColor(0xd0, 0xdc, 0xee));  // the window's icon
    for (int i = 0; i < 3; ++i)
        painter.fillRect(QRect(image.width() - (i + 1) * bar + 6, 6, bar - 12, bar - 12), QColor(0xd0, 0xdc, 0xee));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setClipRect(QRect(bar, 0, image.width() - bar - buttons, bar));
    painter.drawText(QRect(bar, 0, image.width(), bar), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
    painter.setClipping(false);
    painter.drawPixmap(0, bar, body);
    return image;
}

// The search dialog with its progress report reachable, as the worker's would arrive.
class SearchDialog : public CBaudAutoDetectDlg {
public:
    using CBaudAutoDetectDlg::CBaudAutoDetectDlg;
    using CBaudAutoDetectDlg::OnSearchProgress;
};

// Every picture the manual of a language shows is there, and the Chinese
// manuals show their own language's pictures (the English one shows a
// Chinese window too, where it explains the language switch).
TEST(ShippedManual, ShowsThePicturesOfItsLanguage)
{
    const QString help = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/help/");
    const QRegularExpression image(QStringLiteral("<img src=\"\\.\\./images/([^\"]+)\""));
    for (const DocsPictureLanguage& language : kDocsPictureLanguages) {
        const QDir pages(help + QLatin1String(language.name));
        int shown = 0;
        for (const QString& page : pages.entryList({QStringLiteral("*.html")}, QDir::Files)) {
            QFile file(pages.filePath(page));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
            const QString html = QString::fromUtf8(file.readAll());
            for (auto it = image.globalMatch(html); it.hasNext(); ++shown) {
                const QString picture = it.next().captured(1);
                SCOPED_TRACE(qPrintable(QString::fromLatin1(language.name) + QLatin1Char('/') + page + QLatin1Char(' ') + picture));
                EXPECT_TRUE(QFileInfo(help + QStringLiteral("images/") + picture).isFile());
                if (language.suffix[0] != '\0') {
                    EXPECT_TRUE(picture.endsWith(QLatin1String(language.suffix) + QStringLiteral(".png")));
                }
            }
        }
        EXPECT_GT(shown, 30) << language.name;
    }
}

class ManualPictures : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();  // the tear-down expects it, skipped or not
        if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
            GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write the manual's pictures into docs/";
        std::string error;
        ASSERT_TRUE(Sim().LoadParameterTable(m_folder.File(QStringLiteral("data/parameters.tsv")).toStdString(),
                                             &error))
            << error;
        Sim().SetRegister(0x0101, 0x0215);
        Sim().SetRegister32(0x0002, 0, 0);
        CWindowRegistry::Instance().Clear();
        RegisterProgramWindows();
        Sys().m_bClose1s = 0;
    }

    // The records of a group of the loaded table, at most count of them.
    QList<CParamRecord> Group(const char* group, int count)
    {
        QList<CParamRecord> records;
        for (const CParamRecord& r : Sys().m_arrParams)
            if (r.m_strGroupNo == QLatin1String(group) && records.size() < count)
                records << r;
        return records;
    }

    void Save(const QImage& image, const char* window, const PictureLanguage& language)
    {
        EXPECT_TRUE(image.save(DocsFile(window, language))) << window << language.suffix;
    }
};

TEST_F(ManualPictures, ConnectionDialogs)
{
    for (const PictureLanguage& language : kLanguages) {
        Frame().SwitchLanguage(QString::fromLatin1(language.name));
        {
            CDlgCommSetting settings(Sys(), nullptr);
            Save(WithTitleBar(&settings), "comm-settings", language);
        }
        SearchDialog search(Sys(), nullptr);
        search.OnSearchProgress(kPortNumber, 17, 17, 57600);
        Save(WithTitleBar(&search), "port-search", language);
    }
}

TEST_F(ManualPictures, ParameterEditorWithLongNames)
{
    CMainFrame& frame = Frame();
    frame.resize(kFrameWidth, kFrameHeight);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.ExecuteCommand(ID_PARA_EDIT);
    for (const PictureLanguage& language : kLanguages) {
        frame.SwitchLanguage(QString::fromLatin1(language.name));
        Poll();
        auto* view = frame.ParaFrame()->findChild<CParaView*>();
        ASSERT_TRUE(view);
        // Group H05 holds the longest names of the table.
        for (int i = 0; i < view->m_hRootItem->childCount(); ++i) {
            QTreeWidgetItem* item = view->m_hRootItem->child(i);
            if (item->data(0, CParaView::kGroupRole).toString() == QLatin1String("H05"))
                view->m_treeGroups->setCurrentItem(item);
        }
        QCoreApplication::processEvents();
        Save(frame.ParaFrame()->grab().toImage(), "parameter-editor", language);
    }
}

TEST_F(ManualPictures, ReadAndWriteDialogs)
{
    Poll();
    for (const PictureLanguage& language : kLanguages) {
        Frame().SwitchLanguage(QString::fromLatin1(language.name));
        // A read in which one record fails and one reads out of range.
        {
            CDlgParamDownload read;
            read.m_arrRecords = Group("H05", 8);
            ASSERT_EQ(read.m_arrRecords.size(), 8);
            const CParamRecord missing = read.m_arrRecords.at(2);
            CParamRecord high;  // a 16-bit record whose maximum lies below the register's
            for (const CParamRecord& r : read.m_arrRecords)
                if (r.m_nWidth == 16 && r.m_nMax < 0x7FFF && r.m_strNum != missing.m_strNum)
                    high = r;
            ASSERT_FALSE(high.m_strNum.isEmpty());
            Sim().RemoveRegister(uint16_t(missing.m_nAddress));
            Sim().SetRegister(uint16_t(high.m_nAddress), uint16_t(high.m_nMax + 1));
            read.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return read.m_bDone != 0; }, 10000));
            QCoreApplication::processEvents();
            Save(WithTitleBar(&read), "read-dialog", language);
            Sim().SetRegister(uint16_t(missing.m_nAddress), uint16_t(missing.m_nDefaultValue));
            Sim().SetRegister(uint16_t(high.m_nAddress), uint16_t(high.m_nDefaultValue));
            read.StopButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !read.isVisible(); }, 2000));
        }
        {
            CDlgParamUploadList confirm;
            confirm.m_arrRecords = Group("H05", 6);
            confirm.show();
            QCoreApplication::processEvents();
            Save(WithTitleBar(&confirm), "write-confirm", language);
            confirm.close();
        }
        {
            CDlgParamUpload write;
            write.m_arrRecords = Group("H05", 6);
            write.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return write.m_bDone != 0; }, 10000));
            QCoreApplication::processEvents();
            Save(WithTitleBar(&write), "write-dialog", language);
            write.StopButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !write.isVisible(); }, 2000));
        }
    }
}

TEST_F(ManualPictures, LoginAndCustomGroups)
{
    for (const PictureLanguage& language : kLanguages) {
        Frame().SwitchLanguage(QString::fromLatin1(language.name));
        {
            CDlgParamUserLogin login;
            login.show();  // it takes its texts when it is first shown
            QCoreApplication::processEvents();
            Save(WithTitleBar(&login), "login", language);
            login.close();
        }
        {
            CDlgParamCustom custom;
            custom.resize(760, 460);
            Save(WithTitleBar(&custom), "custom-group", language);
        }
    }
}

}  // namespace
