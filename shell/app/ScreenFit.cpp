#include "shell/app/ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marks the scroll area that holds a window's contents, so a window is wrapped once.
const char* const kFitArea = "velmoraScreenFitArea";
// Set on a window while a check after its resizing is on its way.
const char* const kCheckPending = "velmoraScreenFitPending";

bool IsFittedWindow(const QWidget* window)
{
    if (!window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;  // menus, tooltips, pop-ups
    // These size and place themselves.
    return !qobject_cast<const QMainWindow*>(window) && !qobject_cast<const QMessageBox*>(window)
           && !qobject_cast<const QFileDialog*>(window);
}

}  // namespace

CScreenFit::CScreenFit(QObject* parent)
    : QObject(parent)
{
}

CScreenFit* CScreenFit::InstallOn(QObject* application)
{
    auto* fit = new CScreenFit(application);
    application->installEventFilter(fit);
    return fit;
}

bool CScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show) {
        // After the window took its size and before a dialog centres itself.
        FitToScreen(window);
    } else if (event->type() == QEvent::Resize && window->isVisible() && IsFittedWindow(window)
               && !window->property(kCheckPending).toBool()) {
        // A window that sizes itself once shown (to its rows, say) is checked
        // after that, once per turn of the event loop.
        window->setProperty(kCheckPending, true);
        QMetaObject::invokeMethod(
            window,
            [window] {
                window->setProperty(kCheckPending, false);
                FitToScreen(window);
            },
            Qt::QueuedConnection);
    }
    return false;
}

bool CScreenFit::FitToScreen(QWidget* window)
{
    if (!IsFittedWindow(window))
        return false;
    const QScreen* screen = window->screen();
    if (!screen)
        return false;
    const QRect free = screen->availableGeometry();
    const int maxHeight = free.height() - kFrameAllowance;
    const QSize size = window->size().expandedTo(window->minimumSize());
    if (size.height() <= maxHeight && size.width() <= free.width())
        return false;
    if (window->findChild<QScrollArea*>(QLatin1String(kFitArea), Qt::FindDirectChildrenOnly)) {
        // Its contents scroll already: the window only grew again.
        window->resize(std::min(size.width(), free.width()), std::min(size.height(), maxHeight));
        return true;
    }

    // The contents move into a widget of their own, their layout with them
    // (a layout set on another widget leaves its old one), or each child
    // where it stands.
    auto* contents = new QWidget;
    if (QLayout* layout = window->layout()) {
        contents->setLayout(layout);
    } else {
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow())
                child->setParent(contents);
        }
        contents->setMinimumSize(size);
    }
    auto* area = new QScrollArea(window);
    area->setObjectName(QLatin1String(kFitArea));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(contents);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);

    // Room for the scroll bar beside the contents, within the screen.
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(std::min(size.width() + bar, free.width()), std::min(size.height(), maxHeight));
    return true;
}
