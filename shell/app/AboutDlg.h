#pragma once
#include <QDialog>

// The about box: the program icon, the product line and a second line, all
// relabelled from the language file's DIALOG section.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100, IDC_ICON = 1383, IDC_PRODUCT = 1381, IDC_LINE2 = 1382, IDC_OK = 1 };
    explicit CAboutDlg(QWidget* parent = nullptr);
};
