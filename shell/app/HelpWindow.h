#pragma once
#include <QWidget>

class QTextBrowser;
class QToolButton;

// The user manual in a window of the program's own, for a desktop that has
// no browser to show it: the manual's HTML pages with their pictures and
// links, a back, a forward and a contents button. The window's title is the
// title of the page shown.
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows the page of the HTML file at path and makes it the contents page.
    // False, and nothing changes, when the file cannot be read.
    bool ShowManual(const QString& path);
    // The page shown, as a local file path.
    QString PagePath() const;
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    void Relabel();

    QTextBrowser* m_pBrowser = nullptr;
    QToolButton* m_pBack = nullptr;
    QToolButton* m_pForward = nullptr;
    QToolButton* m_pHome = nullptr;
};
