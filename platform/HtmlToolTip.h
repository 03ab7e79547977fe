#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

// An HTML tooltip window over Qt's rich-text tool tips. Its owner registers
// tools: a control (the tip shows over the whole control) or an area of the
// owner with an id. When the mouse rests on a tool, its text is shown as
// rich text (CR LF and LF become line breaks, so plain "x:1\r\ny:2" texts
// show as two lines).
//
// With notifications on, DisplayNotification is emitted just before a tip
// shows, on the GUI thread; a receiver connected directly may change the
// tool's text (UpdateTipText) and its transparency for this very showing.
//
//     m_tooltip.Create(this);
//     m_tooltip.SetNotify(true);
//     m_tooltip.AddTool(kAreaTool, rect(), QString(), CPPToolTip::kBehaviourMultiple);
//     connect(&m_tooltip, &CPPToolTip::DisplayNotification, this, &CMyCtrl::OnTipShow);
//
// The event relay of the kit is an event filter here: the owner need not pass
// its messages on.
class CPPToolTip : public QObject {
    Q_OBJECT
public:
    // The behaviour bit the curve tips use: the tip follows the mouse within
    // its tool, changing text from one spot to the next.
    static constexpr unsigned kBehaviourMultiple = 0x01;

    explicit CPPToolTip(QObject* parent = nullptr);
    ~CPPToolTip() override;

    // Attaches the tooltip window to its owner. balloon only chooses the look.
    bool Create(QWidget* owner, bool balloon = true);
    QWidget* Owner() const { return m_owner; }
    // DisplayNotification before each showing.
    void SetNotify(bool notify = true);

    // A control as a tool (id 0 unless the owner tells tools apart by id).
    void AddTool(QWidget* control, const QString& html, int id = 0);
    // An area of the owner, in its client coordinates.
    void AddTool(int id, const QRect& bounds, const QString& html, unsigned behaviour = 0);
    // New bounds of an area tool (a resized owner).
    void SetToolRect(int id, const QRect& bounds);
    // Changes the text of the control's tool (control null: the area tool with id).
    void UpdateTipText(const QString& html, QWidget* control, int id = 0);
    // Transparency of a tool's window, 0 (opaque) to 100.
    void SetTransparency(int id, int percent);

    // The text and transparency of a tool as they stand (tests, read-outs).
    QString TipText(QWidget* control, int id = 0) const;
    int Transparency(int id) const;
    // The text last shown, empty before the first tip or after a hidden one.
    QString ShownText() const { return m_shown; }

    // Shows the tip of whatever tool lies under globalPos, as a resting mouse
    // would (the event filter calls it; tests may too). False when no tool lies there.
    bool ShowTipAt(QWidget* watched, const QPoint& globalPos);

signals:
    // A tool's tip is about to show at globalPos (screen coordinates).
    void DisplayNotification(int toolId, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<QWidget> control;  // null: an area of the owner
        int id = 0;
        QRect bounds;
        QString html;
        unsigned behaviour = 0;
        int transparency = 0;
    };

    Tool* FindTool(QWidget* control, int id);
    const Tool* FindTool(QWidget* control, int id) const;
    // The tool hit by a point of the watched widget, or null.
    Tool* ToolAt(QWidget* watched, const QPoint& localPos);
    static QString ToRichText(const QString& html);

    QPointer<QWidget> m_owner;
    bool m_bNotify = false;
    std::vector<Tool> m_tools;
    QString m_shown;
};
