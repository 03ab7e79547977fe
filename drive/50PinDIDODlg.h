#pragma once
#include "drive/PinAssignController.h"

#include <QDialog>

class CSysParam;
class QLabel;
class QPushButton;
class QTableWidget;

// The function and logic of every digital input and output of the 50-pin
// connector. Opening reads them all from the drive (on the controller's
// worker; the lists follow each pin as it is read); a double-click on a row
// opens its selection dialog; button 1 writes every pin back after a question
// and the run-state check. The write is refused until every pin has been
// read, so that no pin is ever given a value the drive did not report. Until
// it is written a change lives only in the dialog.
class C50PinDIDODlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 143,
        IDC_WRITE = 1,
        IDC_CLOSE = 2,
        IDC_INPUT_LIST = 1099,
        IDC_OUTPUT_LIST = 1109,
        IDC_INPUT_CAPTION = 1376,
        IDC_OUTPUT_CAPTION = 1377,
    };
    // The window's own messages of the run-state check (IDS_50PinDIDODlg_27 to _34).
    static constexpr RunStateMessages kRunStateMessages{"50PinDIDODlg", 27};
    // Fixed columns (pin, name, code; logic last); the function column takes the rest.
    static constexpr int kInputWidths[4] = {60, 70, 80, 120};
    static constexpr int kOutputWidths[4] = {55, 65, 80, 201};

    explicit C50PinDIDODlg(QWidget* parent = nullptr);
    ~C50PinDIDODlg() override;

    QTableWidget* m_listInputs = nullptr;
    QTableWidget* m_listOutputs = nullptr;
    QPushButton* m_btnWrite = nullptr;
    QPushButton* m_btnClose = nullptr;
    QList<CPinAssignRow> m_arrInputs;
    QList<CPinAssignRow> m_arrOutputs;
    PinOptions m_options;
    CPinAssignController& Controller() { return m_controller; }
    // Every pin has been read since the dialog opened.
    bool IsReadComplete() const { return m_bReadComplete; }

    // The texts of a value, as the lists show them.
    QString GetFunctionText(int value, PinKind kind) const;
    QString GetLogicText(int value, PinKind kind) const;

    // A double-click on a row of a list (no row: nothing).
    void OnDblclkList(PinKind kind, int row);
    // Button 1.
    void OnOK();

public slots:
    void reject() override;

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    void FillLists();
    void FillRow(PinKind kind, int index);
    void SetBusy(bool busy);
    void ShowPair(int n, const QString& code = QString(), unsigned type = 0);
    QTableWidget* List(PinKind kind) const { return kind == PinKind::Input ? m_listInputs : m_listOutputs; }
    QList<CPinAssignRow>& Rows(PinKind kind) { return kind == PinKind::Input ? m_arrInputs : m_arrOutputs; }
    QList<bool>& Known(PinKind kind) { return kind == PinKind::Input ? m_arrInputKnown : m_arrOutputKnown; }
    void OnPinRead(PinKind kind, int index, int function, int logic);
    void OnEnded(CPinAssignController::Operation operation, CPinAssignController::Result result);

    CSysParam& m_sys;
    CPinAssignController m_controller;
    // Per pin: the drive reported its values or the user chose them. A pin
    // that is neither shows "----", not the 0 the drive never said.
    QList<bool> m_arrInputKnown;
    QList<bool> m_arrOutputKnown;
    bool m_bReadComplete = false;
    bool m_bInitDone = false;
    bool m_bClosing = false;  // a close waits for the opening read to stop
};
