/*
 * Builds and looks up a frame's command toolbar. Each action carries its command id in its data,
 * which is how CommandAction finds it again for SetToolTip. Action texts start empty and are set
 * from language keys afterwards.
 */
#include "controls/FrameToolBar.h"

#include "controls/ButtonIcons.h"
#include "shell/core/LangText.h"

#include <QAction>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>

namespace frametoolbar {

QToolBar* Create(QMainWindow* frame, const QString& name)
{
    auto* bar = new QToolBar(name, frame);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    frame->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QAction* AddCommand(QToolBar* bar, int id, int iconId, QStyle::StandardPixmap fallback)
{
    QImage image;
    // Uses the resource picture when it loads, else the style's standard picture.
    const QIcon icon = buttonicons::Load(iconId, &image) == buttonicons::Status::Loaded
                           ? QIcon(QPixmap::fromImage(image))
                           : bar->style()->standardIcon(fallback);
    QAction* action = bar->addAction(icon, QString());
    action->setData(id);
    return action;
}

QAction* CommandAction(const QToolBar* bar, int id)
{
    // Id 0 never matches, so an action without data, whose data reads as 0, is never returned.
    for (QAction* action : bar->actions())
        if (id != 0 && action->data().toInt() == id)
            return action;
    return nullptr;
}

void SetToolTip(const QToolBar* bar, int id, const QString& key)
{
    if (QAction* action = CommandAction(bar, id)) {
        const QString tip = GetLangString(key);
        action->setText(tip);
        action->setToolTip(tip);
    }
}

}  // namespace frametoolbar
