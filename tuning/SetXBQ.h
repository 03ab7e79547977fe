#pragma once
#include <QDialog>

class CUsabilityListCtrl;

// The notch filter dialog (template 236): the six parameters of the drive's
// two notch filters in a list with their values, ranges and units, read when
// the dialog opens and by its read button, written row by row while editing
// (double-click a value, Enter) or all at once. A plain dialog with a parent:
// shown modeless beside the mechanical analysis or run with exec(); Enter and
// Esc end it as any dialog (for a modeless one that hides it).
class CSetXBQ : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 236, IDC_LIST = 1673, IDC_WRITE = 1666, IDC_READ = 1682 };

    explicit CSetXBQ(QWidget* parent = nullptr);
    ~CSetXBQ() override;

    void OnWriteParams();
    void OnReadParams();

    CUsabilityListCtrl* m_listNotch = nullptr;

protected:
    bool OnInitDialog();
};
