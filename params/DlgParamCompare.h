#pragma once
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"

#include <QDialog>

#include <memory>
#include <optional>

class CParamCompare;
class QTableWidget;

// The compare dialog: every selected parameter of the editor (m_arrSelParams)
// with its table default beside the value the drive holds. It shows its rows
// at once and reads the drive once per parameter on its worker, filling the
// drive column row by row; it changes nothing but m_arrReadResults. A
// parameter whose read fails shows the failure text in the drive column.
//
//     CDlgParamCompare dlg;   // starts the reads
//     dlg.exec();
//
// Enter, Esc and the close box end it, and with it the reads, after the
// request in progress; the result means nothing.
class CDlgParamCompare : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 140, IDC_LIST_COMPARE = 2022 };

    // Column widths in pixels: code, name, default, drive value.
    static constexpr int kColumnWidths[4] = {50, 150, 100, 100};

    explicit CDlgParamCompare(QWidget* parent = nullptr);
    ~CDlgParamCompare() override;

    QTableWidget* m_listCompare = nullptr;  // control 2022

    // True while the reads run; once false, every row read has its value.
    bool IsReading() const { return m_worker.IsRunning(); }
    // Stops the reads; the dialog ends as soon as the request in progress
    // has, without holding the GUI thread meanwhile.
    void done(int result) override;

protected:
    bool OnInitDialog();
    // Empties m_arrReadResults and starts the reads on the worker.
    void ReadDriveValues();
    void SetupList();
    // Every selected parameter's row; the drive column of a row not read yet stays empty.
    void FillList();
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A read's result, on the GUI thread: into m_arrReadResults and the row.
    void OnResultRead(int row, const CParamReadResult& result);
    void SetRowTexts(int row, const CParamReadResult* result);
    void OnReadsEnded();

    std::optional<int> m_nPendingResult;  // a close asked for while the reads ran
    QString m_strLinkLost;                // the job's one message when the link went
    std::unique_ptr<CParamCompare> m_pJob;
    CDriveWorker m_worker;  // after the job: it stops before the job goes
};
