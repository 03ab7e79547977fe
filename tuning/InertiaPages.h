#pragma once
#include "tuning/InertiaWizard.h"

#include <QString>

class CHoldButton;
class CSysParam;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The parameter-check page both wizards share in form (templates 135 and 198):
// motor and drive data the identification relies on, read from the drive and
// partly written back. What differs per wizard (message keys, the new drive's
// unlock of its parameter protection) is the derived page's.
class CParaCheckPage : public CWizardPage {
    Q_OBJECT
public:
    enum {
        IDC_MOTOR_MODEL = 1062,
        IDC_MOTOR_POWER = 1063,
        IDC_MOTOR_INERTIA = 1064,
        IDC_DRIVE_MODEL = 1065,
        IDC_DRIVE_POWER = 1066,
        IDC_TORQUE_COEF = 1067,
        IDC_READ = 1060,
        IDC_WRITE = 1061,
    };
    // Message keys of one page: "IDS_<owner>_<n>", the caption at n + 1.
    struct Keys {
        const char* owner;
        int read[6];       // read failures, in the order of the registers
        int invalidWrite;  // a text refused before any write
        int write[4];      // write failures: motor model, motor inertia, drive model, torque coefficient
        int written;       // all four written
        int invalidNext;   // Next refused
    };

    CParaCheckPage(int dialogId, const Keys& keys, CSysParam& sys, QWidget* parent);
    ~CParaCheckPage() override;

    // Buttons 1060 and 1061: their requests run on the page's worker.
    void OnReadParams();
    void OnWriteParams();
    // Digits only in the four edits that are written; the first that fails gets the focus.
    bool ValidateInputs();
    static bool CheckChars(const QString& text, const QString& allowed);

    unsigned m_nMotorModel = 0;
    unsigned m_nMotorPower = 0;
    unsigned m_nMotorInertia = 0;
    unsigned m_nDriveModel = 0;
    unsigned m_nDrivePower = 0;
    unsigned m_nTorqueCoef = 0;

protected:
    QLineEdit* Field(int id) const;
    QString Key(int n) const;
    void MessageOf(int n);                       // text n, caption n + 1
    // For a job: text n formatted with the error code, caption n + 1.
    void ErrorBoxOf(const CDriveWorker& worker, int n, unsigned long error);
    bool NextAllowed();                          // ValidateInputs, with the refusal's message
    // For a job: the six reads in order, each failure with its box; the page shows what came.
    void ReadParams(const CDriveWorker& worker);

    CSysParam& m_sys;
    Keys m_keys;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnClose = nullptr;
};

// The identification page both wizards share in form (templates 137 and 200):
// the servo toggle, the two hold buttons, the live result and the ratio to store.
struct IdentifyControls {
    enum {
        IDC_SERVO = 1080,
        IDC_REVERSE = 1081,
        IDC_FORWARD = 1082,
        IDC_BACK = 1083,
        IDC_CURRENT = 1084,
        IDC_FINAL = 1085,
        IDC_STORE = 1087,
    };
    QPushButton* servo = nullptr;
    CHoldButton* reverse = nullptr;
    CHoldButton* forward = nullptr;
    QLabel* current = nullptr;
    QLineEdit* finalRatio = nullptr;
    QPushButton* store = nullptr;
    QPushButton* back = nullptr;
    QPushButton* finish = nullptr;
    QPushButton* exit = nullptr;

    static IdentifyControls Build(QWidget* page);
};

// The profile fields of both settings pages (1076 run time, 1077 speed, 1078 travel).
struct ProfileStatics {
    QLineEdit* runTime = nullptr;
    QLineEdit* maxSpeed = nullptr;
    QLineEdit* travel = nullptr;
    void Show(unsigned maxSpeedRpm, unsigned accelTimeMs);
};
