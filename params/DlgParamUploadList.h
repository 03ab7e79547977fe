#pragma once
#include "shell/core/ParamRecord.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;

// The confirmation list before a write: shows every parameter about to be
// written, numbered so the sorted list keeps their order. Write (the default
// button, so Enter confirms) accepts, Return rejects; the caller runs the
// write dialog only when it was accepted.
class CDlgParamUploadList : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 164, IDC_MESSAGES = 1088, IDC_OK = 1, IDC_CANCEL = 2 };

    explicit CDlgParamUploadList(QWidget* parent = nullptr);

    QListWidget* m_listMessages = nullptr;
    QList<CParamRecord> m_arrRecords;  // filled by the caller before the dialog is shown

    // The line of the record at `index` (from 0): "【001】【H0C02】 【Baud rate】".
    static QString LineFor(int index, const CParamRecord& record);
    QStringList MessageLines() const;

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitDone = false;
};
