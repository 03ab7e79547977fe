#pragma once
#include <QObject>

class QWidget;

// Every window of the program fits the screen it opens on: a dialog or tool
// window taller or wider than the screen's free area (without the desktop's
// panels) shows its contents in a scroll area, at the size of that area, so
// no button or row is out of reach. The main frame, message boxes and file
// dialogs fit themselves and are left alone.
//
// One object installed on the application (InstallOn) does it for every
// window as it is shown, and again after a shown window resized itself.
class CScreenFit : public QObject {
    Q_OBJECT
public:
    // The desktop's title bar and borders around a window: the part of the
    // window's height that its own size does not count.
    static constexpr int kFrameAllowance = 48;

    explicit CScreenFit(QObject* parent = nullptr);
    // Watches every window of the application from now on; the object stays
    // the application's child.
    static CScreenFit* InstallOn(QObject* application);

    // Puts window's contents into a scroll area (once) and shrinks it to the
    // free area of its screen when it does not fit. True when it had to;
    // false for a window that fits and one of the kinds left alone.
    static bool FitToScreen(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
