#pragma once
#include "drive/ProductInfoReader.h"

#include <QDialog>

#include <array>

class CSysParam;
class QLineEdit;

// The product information: drive model, function-code version, motor model
// and encoder resolution, read when the dialog opens and shown read-only. A
// value that cannot be read shows a placeholder and is logged.
class CDlgManufactureInfo : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 150, IDC_DRIVE_MODEL = 1144, IDC_VERSION = 1145, IDC_MOTOR_MODEL = 1146, IDC_ENCODER = 1147,
           IDC_OK = 1148 };
    static constexpr int kFields = CProductInfoReader::kItems;

    explicit CDlgManufactureInfo(QWidget* parent = nullptr);
    ~CDlgManufactureInfo() override;

    std::array<QLineEdit*, kFields> m_editInfo{};
    // The four texts in the edits' order.
    std::array<QString, kFields> m_strInfo;
    CProductInfoReader& Reader() { return m_reader; }

    // Shows what the reader found; logs each value it could not read.
    void ReadInfo();

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    CSysParam& m_sys;
    CProductInfoReader m_reader;
    QString m_strUnreadable;  // IDS_DlgManufactureInfo_1
    bool m_bInitDone = false;
};
