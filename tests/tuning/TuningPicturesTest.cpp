// Draws the pictures of the tuning windows for the documentation:
// VELMORA_WRITE_DOCS_PICTURES=1 writes docs/<window>.png (English),
// docs/<window>-zh.png and docs/<window>-zht.png (Simplified and Traditional
// Chinese) into the source tree, each window showing what the simulated drive gives it.
#include "tests/tuning/TuningFixture.h"
#include "tests/support/DocsPictureLanguages.h"

#include "controls/HoldButton.h"
#include "controls/ListCells.h"
#include "shell/core/ControlId.h"
#include "shell/core/SysParam.h"
#include "tests/support/ScriptedPrompts.h"
#include "tuning/AdjustmentDlg.h"
#include "tuning/InertiaWizard.h"
#include "tuning/JogDlg.h"
#include "tuning/NewInertiaPages.h"
#include "tuning/NewJogDlg.h"
#include "tuning/OldInertiaPages.h"
#include "tuning/PosAdjustDlg.h"
#include "tuning/SetXBQ.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// New-drive fixture that renders windows into the docs folder, once for each entry of
// kDocsPictureLanguages.
class TuningPictures : public NewDriveTest {
protected:
    void SetUp() override
    {
        // The skip comes before the base SetUp, so a run without the variable never calls the base
        // fixture's setup.
        if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
            GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write the tuning windows' pictures into docs/";
        NewDriveTest::SetUp();
    }

    // Draws the window that make builds, once per language, into docs/<name><suffix>.png.
    void Draw(const char* name, const std::function<QWidget*()>& make)
    {
        const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
        for (const DocsPictureLanguage& l : kDocsPictureLanguages) {
            // make() is called inside this scope, so each language gets a window built after its
            // scope begins.
            LanguageScope language(m_folder, QString::fromLatin1(l.name));
            ScopedPrompts prompts;
            prompts.AllowUnexpected();
            // The window is deleted at the end of each pass, so make must return a parentless
            // widget that the test owns; every caller passes nullptr as the parent.
            std::unique_ptr<QWidget> window(make());
            window->show();
            // An ASSERT returns from Draw, so no further languages are drawn once a window is
            // never exposed.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            // Lets pending events and paints run before the grab.
            QTest::qWait(50);
            const QString file = docs + QString::fromLatin1(name) + QString::fromLatin1(l.suffix) + QStringLiteral(".png");
            // The .png extension picks the format; a failed save is reported with its path, and
            // the loop goes on.
            EXPECT_TRUE(window->grab().save(file)) << qPrintable(file);
            window->close();
        }
    }
};

TEST_F(TuningPictures, GainAdjustment)
{
    // Registers are set before Draw, so the dialog of every language reads the same values.
    Sim().SetRegister(0x0902, 1);
    Sim().SetRegister(0x0903, 2);
    Sim().SetRegister(0x2F16, 1);
    Sim().SetRegister(0x2F17, 1);
    Draw("gain-adjustment", [this] {
        auto* dialog = new CAdjustmentDlg(Sys(), nullptr);
        // Waits up to 10 s for the dialog to report that no command is running before it is
        // refreshed.
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->IsCommandRunning(); }, 10000));
        Advance(5000);
        QSignalSpy refreshed(dialog, &CAdjustmentDlg::Refreshed);
        dialog->OnTimer();
        EXPECT_TRUE(refreshed.wait(10000));
        dialog->m_editRunCount->setText(QStringLiteral("5"));
        dialog->OnBntMonitorStar();
        // At most 400 steps of Advance(100) plus a 5 ms event pass (40000 in all); the loop stops
        // at 4 monitor rows, and with fewer the picture is still taken.
        for (int i = 0; i < 400 && dialog->m_listMonitor->rowCount() < 4; ++i) {
            Advance(100);
            QTest::qWait(5);
        }
        return dialog;
    });
}

TEST_F(TuningPictures, NewDriveJog)
{
    Draw("jog", [this] {
        auto* dialog = new CNewJogDlg(Sys(), nullptr);
        Settle(dialog->Jobs());
        dialog->m_controls.on->setChecked(true);
        // Checks the box and then calls the handler directly; settling both before and after lets
        // the servo-on jobs finish before the grab.
        dialog->OnServoOn();
        Settle(dialog->Jobs());
        return dialog;
    });
}

TEST_F(TuningPictures, NotchFilters)
{
    Sim().SetRegister(0x090C, 612);
    Sim().SetRegister(0x090E, 15);
    Draw("notch-filters", [] {
        // Takes no Sys(), so the lambda captures nothing.
        auto* dialog = new CSetXBQ(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->IsBusy(); }, 10000));
        return dialog;
    });
}

TEST_F(TuningPictures, InertiaIdentification)
{
    Draw("inertia-settings", [] {
        CInertiaWizard* wizard = CreateNewInertiaWizard(nullptr);
        Settle(wizard->CurrentPage()->Jobs());
        return wizard;
    });
    // Set between the two Draws, so only the inertia-run windows see this value.
    Sim().SetRegister(0x2F31, 385);
    Draw("inertia-run", [this] {
        CInertiaWizard* wizard = CreateNewInertiaWizard(nullptr);
        Settle(wizard->CurrentPage()->Jobs());
        // The first page's default action moves the wizard on; the wait returns once the current
        // page is the identify dialog, for up to kSettleBoundMs.
        wizard->CurrentPage()->DefaultAction();
        CNewInertiaIdentifyDlg* run = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (run = qobject_cast<CNewInertiaIdentifyDlg*>(wizard->CurrentPage())) != nullptr; },
            kSettleBoundMs));
        Settle(run->Jobs());
        // Servo on and then one poll, with the jobs settled after each, so the picture shows the
        // state after that poll.
        run->OnServoOnOff();
        Settle(run->Jobs());
        run->OnPoll();
        Settle(run->Jobs());
        return wizard;
    });
}

// Old-drive fixture with the same skip; it has no Draw, so OldDriveWindows runs the loop itself.
class TuningPicturesOld : public OldDriveTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
            GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write the tuning windows' pictures into docs/";
        OldDriveTest::SetUp();
    }
};

// The picture of the positioning adjustment's test move (dist/Adjust.gif, a
// PNG under the name the dialog asks for): speed over time, out by the
// displacement, a wait, and back.
QImage MoveDiagram()
{
    // The time axis at y0 = 85 puts the outward move above it and the return below it.
    QImage image(360, 170, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int x0 = 30, y0 = 85, x1 = 345;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(x0, 10, x0, 160);
    p.drawLine(x0, y0, x1, y0);
    p.drawText(8, 20, QStringLiteral("v"));
    p.drawText(x1 - 4, y0 + 16, QStringLiteral("t"));
    // Trapezoid: it rises over 30 px to 55 px above the axis, stays flat for 80 px and falls by x0
    // + 140; the return mirrors it from x0 + 180 to x0 + 300, which stays short of x1.
    const QPolygon out{{x0, y0}, {x0 + 30, y0 - 55}, {x0 + 110, y0 - 55}, {x0 + 140, y0}};
    const QPolygon back{{x0 + 180, y0}, {x0 + 210, y0 + 55}, {x0 + 270, y0 + 55}, {x0 + 300, y0}};
    p.setPen(QPen(QColor(0, 90, 200), 2));
    p.setBrush(QColor(0, 90, 200, 50));
    p.drawPolygon(out);
    p.setPen(QPen(QColor(200, 60, 0), 2));
    p.setBrush(QColor(200, 60, 0, 50));
    p.drawPolygon(back);
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    // The dashed 40 px gap between the two moves, from x0 + 140 to x0 + 180, carries the t₂ label.
    p.drawLine(x0 + 140, y0 - 8, x0 + 180, y0 - 8);
    p.drawText(QRect(x0 + 130, y0 - 30, 60, 18), Qt::AlignCenter, QStringLiteral("t₂"));
    p.setPen(Qt::black);
    p.drawText(QRect(x0 + 40, y0 - 50, 60, 40), Qt::AlignCenter, QStringLiteral("+s"));
    p.drawText(QRect(x0 + 210, y0 + 10, 60, 40), Qt::AlignCenter, QStringLiteral("−s"));
    p.drawText(QRect(x0, y0 - 75, 40, 18), Qt::AlignLeft, QStringLiteral("t₁"));
    return image;
}

TEST_F(TuningPicturesOld, OldDriveWindows)
{
    const QString dist = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/dist/Adjust.gif");
    ASSERT_TRUE(MoveDiagram().save(dist, "PNG"));
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(m_folder.File(QStringLiteral("Adjust.gif")));
    ASSERT_TRUE(QFile::copy(dist, m_folder.File(QStringLiteral("Adjust.gif"))));
    // The old-drive windows share the helper of the new-drive suite.
    const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
    const struct {
        const char* name;
        std::function<QWidget*()> make;
    } windows[] = {
        {"jog-old", [this] {
             auto* dialog = new CJogDlg(Sys(), nullptr);
             Settle(dialog->Jobs());
             return static_cast<QWidget*>(dialog);
         }},
        {"positioning", [this] {
             auto* dialog = new CPosAdjustDlg(Sys(), nullptr);
             // Turned off so that the unique_ptr stays the window's only owner when close() is
             // called.
             dialog->setAttribute(Qt::WA_DeleteOnClose, false);
             Settle(dialog->Jobs());
             return static_cast<QWidget*>(dialog);
         }},
    };
    // Windows outside, languages inside, so each window is drawn in every language before the next
    // one is built.
    for (const auto& w : windows) {
        for (const DocsPictureLanguage& language : kDocsPictureLanguages) {
            LanguageScope scope(m_folder, QString::fromLatin1(language.name));
            ScopedPrompts prompts;
            prompts.AllowUnexpected();
            std::unique_ptr<QWidget> window(w.make());
            window->show();
            // An ASSERT here ends the whole test, including the windows not yet drawn.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            QTest::qWait(50);
            EXPECT_TRUE(window->grab().save(docs + QString::fromLatin1(w.name) + QString::fromLatin1(language.suffix) +
                                            QStringLiteral(".png")));
            window->close();
        }
    }
}

}  // namespace
