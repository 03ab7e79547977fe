#pragma once
#include <QDialog>

class QTableWidget;

// The compare dialog: every selected parameter of the editor (m_arrSelParams)
// with its table default beside the value the drive holds. It reads the drive
// once per parameter while it initialises, on the GUI thread, and changes
// nothing but m_arrReadResults. A parameter whose read fails shows the
// failure text in the drive column.
//
//     CDlgParamCompare dlg;   // reads the drive here
//     dlg.exec();
//
// Enter, Esc and the close box end it; the result means nothing.
class CDlgParamCompare : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 140, IDC_LIST_COMPARE = 2022 };

    // Column widths in pixels: code, name, default, drive value.
    static constexpr int kColumnWidths[4] = {50, 150, 100, 100};

    explicit CDlgParamCompare(QWidget* parent = nullptr);
    ~CDlgParamCompare() override;

    QTableWidget* m_listCompare = nullptr;  // control 2022

protected:
    bool OnInitDialog();
    void ReadDriveValues();
    void SetupList();
    void FillList();
    void keyPressEvent(QKeyEvent* event) override;
};
