#pragma once
#include <QMainWindow>

class CFeiJianView;

// The flying-shear designer's child frame: the view and nothing else. The main
// frame puts it into an MDI subwindow, keeps its pointer while it lives and
// re-labels it on a language switch.
class CFeiJianFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CFeiJianFrame(QWidget* parent = nullptr);
    // Stops the view's I/O monitor and drive jobs, then tells the main frame the designer is gone.
    ~CFeiJianFrame() override;

    CFeiJianView* GetActiveView() const { return m_pView; }
    // The language switch's part of the view: form texts, picture, I/O labels.
    void RelabelView();

protected:
    // Closes once the view's drive work has ended (CShearView::RequestClose).
    void closeEvent(QCloseEvent* event) override;

signals:
    void FeiJianClosed();

private:
    CFeiJianView* m_pView = nullptr;
};
