#include "shell/app/DialogSize.h"

#include <QFontMetrics>
#include <QLayout>
#include <QWidget>

namespace {

// The title bar's own parts beside the title: the window's icon and three
// buttons (minimise, maximise, close) with the bar's margins, as common
// window managers draw them.
constexpr int kTitleBarParts = 150;

}  // namespace

int TitleBarWidth(const QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarParts;
}

void FitDialogToTexts(QWidget* dialog, int minWidth)
{
    QLayout* layout = dialog->layout();
    if (!layout)
        return;
    layout->activate();
    const int width = qMax(qMax(minWidth, TitleBarWidth(dialog)), layout->totalSizeHint().width());
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    dialog->setFixedSize(width, qMax(height, layout->totalMinimumSize().height()));
}
