// The HTML tooltip stand-in: control and area tools, the display notification
// that may change a text just before it shows.
#include "platform/HtmlToolTip.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Sends a tooltip help event at a local point with the matching global point; the result is true
// only when the event was both handled and accepted.
bool SendToolTip(QWidget* widget, const QPoint& local)
{
    QHelpEvent event(QEvent::ToolTip, local, widget->mapToGlobal(local));
    return QCoreApplication::sendEvent(widget, &event) && event.isAccepted();
}

TEST(HtmlToolTip, ControlToolShowsItsText)
{
    QWidget owner;
    auto* button = new QPushButton(&owner);
    button->setGeometry(10, 10, 80, 24);
    CPPToolTip tip;
    ASSERT_TRUE(tip.Create(&owner));
    // The control tool shows its text; UpdateTipText replaces that text, so the next tooltip event
    // on the button shows the new one.
    tip.AddTool(button, QStringLiteral("Write"));
    SendToolTip(button, QPoint(5, 5));
    EXPECT_EQ(tip.ShownText(), QStringLiteral("Write"));
    tip.UpdateTipText(QStringLiteral("Schreiben"), button);
    SendToolTip(button, QPoint(5, 5));
    EXPECT_EQ(tip.ShownText(), QStringLiteral("Schreiben"));
}

TEST(HtmlToolTip, AreaToolAsksItsOwnerBeforeShowing)
{
    QWidget owner;
    owner.resize(200, 100);
    CPPToolTip tip;
    tip.Create(&owner);
    // With notification on, an area tool with an empty text can be filled in before showing. The
    // DisplayNotification handler gets the tool id and a global point, maps the point back to the
    // owner, and writes a text only when x is below 100.
    tip.SetNotify(true);
    tip.AddTool(1, QRect(0, 0, 200, 100), QString(), CPPToolTip::kBehaviourMultiple);
    QList<QPoint> asked;
    QObject::connect(&tip, &CPPToolTip::DisplayNotification, &owner, [&](int id, const QPoint& global) {
        EXPECT_EQ(id, 1);
        const QPoint local = owner.mapFromGlobal(global);
        asked.append(local);
        tip.SetTransparency(1, 30);
        if (local.x() < 100)
            tip.UpdateTipText(QStringLiteral("x:%1\r\ny:2").arg(local.x()), nullptr, 1);
    });
    // At 40, 50 the handler writes x:40, and the tip takes that text and the transparency the
    // handler set for tool 1.
    EXPECT_TRUE(SendToolTip(&owner, QPoint(40, 50)));
    EXPECT_EQ(tip.ShownText(), QStringLiteral("x:40\r\ny:2"));
    EXPECT_EQ(tip.Transparency(1), 30);
    // Where the owner finds nothing the text stays as it was.
    SendToolTip(&owner, QPoint(150, 50));
    EXPECT_EQ(tip.ShownText(), QStringLiteral("x:40\r\ny:2"));
    // Both events asked the owner, including the one for which the handler wrote nothing.
    EXPECT_EQ(asked.size(), 2);
}

TEST(HtmlToolTip, NoToolNoTip)
{
    QWidget owner;
    owner.resize(100, 100);
    CPPToolTip tip;
    tip.Create(&owner);
    tip.AddTool(1, QRect(0, 0, 10, 10), QStringLiteral("corner"));
    // 50, 50 lies outside the only tool's 10 x 10 area, so no tip is shown; 5, 5 lies inside it.
    EXPECT_FALSE(tip.ShowTipAt(&owner, owner.mapToGlobal(QPoint(50, 50))));
    EXPECT_TRUE(tip.ShowTipAt(&owner, owner.mapToGlobal(QPoint(5, 5))));
    EXPECT_EQ(tip.ShownText(), QStringLiteral("corner"));
}

}  // namespace
