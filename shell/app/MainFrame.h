#pragma once
#include <QMainWindow>

class QLabel;
class QMdiArea;
class QTimer;

// The main MDI frame. For now it shows the drive's identity, refreshed every
// second; the command table and the child windows come with their features.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

    QMdiArea* MdiArea() const { return m_pMdiArea; }

private:
    void OnTimer();

    QMdiArea* m_pMdiArea = nullptr;
    QLabel* m_pStatus = nullptr;
    QTimer* m_pTimer = nullptr;
};
