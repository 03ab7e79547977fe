#pragma once
#include <QDialog>
#include <QProgressBar>

class QLabel;
class QPushButton;

// A dialog that runs one drive procedure on a worker: a hint, which a
// progress bar replaces while the drive works, and Start and Cancel. The
// derived dialog names its template and control ids (the language files
// address them), starts its procedure and tells the outcome.
class CProcedureDlg : public QDialog {
    Q_OBJECT
public:
    QLabel* m_stcHint = nullptr;
    QProgressBar* m_ctlProgress = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnCancel = nullptr;

protected:
    struct Ids {
        int dialog;
        int hint;
        int progress;
    };
    CProcedureDlg(QWidget* parent, const QString& title, const QString& hint, const Ids& ids);

    // The bar follows the procedure: shown at 0 when the drive starts working,
    // then its progress.
    template <class Procedure>
    void FollowProgress(Procedure& procedure)
    {
        connect(&procedure, &Procedure::BarShown, this, [this] {
            m_ctlProgress->setValue(0);
            ShowBar(true);
        });
        connect(&procedure, &Procedure::Progress, m_ctlProgress, &QProgressBar::setValue);
    }

    // The hint, or the bar in its place.
    void ShowBar(bool bar);
    virtual bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    int m_nIDD;
    bool m_bInitDone = false;
};
