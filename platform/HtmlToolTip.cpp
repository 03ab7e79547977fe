/*
 * Answers Qt's tool-tip events for a set of tools, each a watched control or an id'd rectangle of
 * the owner, by filtering events on the owner and on every control. eventFilter hands the resting
 * point to ShowTipAt, which finds the tool with ToolAt, may emit DisplayNotification, looks the
 * tool up again and shows its text through QToolTip as rich text. Area tools are hit only through
 * the owner's filter, so they need Create.
 */
#include "platform/HtmlToolTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

CPPToolTip::CPPToolTip(QObject* parent)
    : QObject(parent)
{
}

CPPToolTip::~CPPToolTip()
{
    // The QPointer fields are null for widgets already destroyed, so only living ones are touched.
    if (m_owner)
        m_owner->removeEventFilter(this);
    for (const Tool& tool : m_tools)
        if (tool.control)
            tool.control->removeEventFilter(this);
}

bool CPPToolTip::Create(QWidget* owner, bool /*balloon*/)
{
    if (!owner)
        return false;
    // A second Create moves the filter, and the earlier owner stops producing area tips.
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = owner;
    owner->installEventFilter(this);
    return true;
}

void CPPToolTip::SetNotify(bool notify)
{
    m_bNotify = notify;
}

void CPPToolTip::AddTool(QWidget* control, const QString& html, int id)
{
    if (!control)
        return;
    Tool tool;
    tool.control = control;
    tool.id = id;
    tool.html = html;
    // FindTool and ToolAt return the first match, so a control added twice keeps its first entry's
    // text.
    m_tools.push_back(tool);
    control->installEventFilter(this);
}

// No filter here: the owner's filter from Create serves every area tool.
void CPPToolTip::AddTool(int id, const QRect& bounds, const QString& html, unsigned behaviour)
{
    Tool tool;
    tool.id = id;
    tool.bounds = bounds;
    tool.html = html;
    tool.behaviour = behaviour;
    m_tools.push_back(tool);
}

void CPPToolTip::SetToolRect(int id, const QRect& bounds)
{
    if (Tool* tool = FindTool(nullptr, id))
        tool->bounds = bounds;
}

void CPPToolTip::UpdateTipText(const QString& html, QWidget* control, int id)
{
    if (Tool* tool = FindTool(control, id))
        tool->html = html;
}

void CPPToolTip::SetTransparency(int id, int percent)
{
    if (Tool* tool = FindTool(nullptr, id))
        tool->transparency = std::clamp(percent, 0, 100);
}

QString CPPToolTip::TipText(QWidget* control, int id) const
{
    const Tool* tool = FindTool(control, id);
    return tool ? tool->html : QString();
}

int CPPToolTip::Transparency(int id) const
{
    const Tool* tool = FindTool(nullptr, id);
    return tool ? tool->transparency : 0;
}

CPPToolTip::Tool* CPPToolTip::FindTool(QWidget* control, int id)
{
    for (Tool& tool : m_tools)
        if (control ? tool.control == control : (!tool.control && tool.id == id))
            return &tool;
    return nullptr;
}

const CPPToolTip::Tool* CPPToolTip::FindTool(QWidget* control, int id) const
{
    return const_cast<CPPToolTip*>(this)->FindTool(control, id);
}

CPPToolTip::Tool* CPPToolTip::ToolAt(QWidget* watched, const QPoint& localPos)
{
    // The first registered tool wins where areas overlap.
    for (Tool& tool : m_tools) {
        if (tool.control) {
            if (tool.control == watched)
                return &tool;
        } else if (watched == m_owner && tool.bounds.contains(localPos)) {
            return &tool;
        }
    }
    return nullptr;
}

QString CPPToolTip::ToRichText(const QString& html)
{
    QString text = html;
    // CR LF goes first, so "x:1\r\ny:2" gets one break, not two; a lone CR is then dropped.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    text.remove(QLatin1Char('\r'));
    // "<qt>" makes Qt take the text as rich text even without a tag of its own.
    return QStringLiteral("<qt>") + text + QStringLiteral("</qt>");
}

bool CPPToolTip::ShowTipAt(QWidget* watched, const QPoint& globalPos)
{
    if (!watched)
        return false;
    const QPoint local = watched->mapFromGlobal(globalPos);
    Tool* tool = ToolAt(watched, local);
    if (!tool)
        return false;
    // The id and control are copied because a receiver adding tools can reallocate m_tools and
    // leave the pointer dangling.
    const int id = tool->id;
    QWidget* control = tool->control;
    if (m_bNotify)
        emit DisplayNotification(id, globalPos);
    // The receiver may have added tools: look the tool up again.
    tool = control ? FindTool(control, id) : FindTool(nullptr, id);
    // Empty text hides any open tip, yet still reports a hit, so the event is consumed.
    if (!tool || tool->html.isEmpty()) {
        m_shown.clear();
        QToolTip::hideText();
        return tool != nullptr;
    }
    m_shown = tool->html;
    // An area tip that follows the mouse is tied to a one-pixel rectangle, so
    // the next resting spot asks again instead of keeping this text.
    const QRect area = control ? QRect() : (tool->behaviour & kBehaviourMultiple) ? QRect(local, QSize(1, 1))
                                                                                   : tool->bounds;
    QToolTip::showText(globalPos, ToRichText(tool->html), watched, area);
    return true;
}

bool CPPToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A ToolTip event is always a QHelpEvent, so the cast holds.
        auto* help = static_cast<QHelpEvent*>(event);
        if (widget && ShowTipAt(widget, help->globalPos()))
            return true;
    }
    // Without a tool under the mouse, the event goes on to normal handling.
    return QObject::eventFilter(watched, event);
}
