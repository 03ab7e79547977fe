#pragma once
#include "tuning/TestRunController.h"

#include <QDialog>

class CHotSpotImage;
class CMySlider;
class CPictureStatic;
class CReadOnlyEdit;
class CSysParam;
class CUsabilityJogButton;
class CUsabilityListCtrl;
class QPushButton;
class QRadioButton;

// The modeless JOG-and-positioning test run (template 233): servo on and off
// under the drive's test function, JOG with press-and-hold buttons, the
// forward and reverse travel limits taken at the motor's position, and single
// or continuous positioning moves between them, with the position, the travel
// left to each limit and a gauge following the motor. The drive sequences and
// the phase are the controller's (CTestRunController); this window shows the
// phase as the controls it enables, and locks its commands while a sequence
// runs (the JOG buttons stay live for their release). Escape and Enter do
// nothing; the close box ends the test run and hides the window once the
// closing writes have ended, with one box for those the drive did not
// confirm (the main frame deletes it).
class CUsabilityJog : public QDialog, private CTestRunRows {
    Q_OBJECT
public:
    enum {
        IDD = 233,
        IDC_SERVO_ON = 1551,
        IDC_SERVO_OFF = 1552,
        IDC_JOG_LIST = 1554,
        IDC_JOG_FORWARD = 1555,
        IDC_JOG_REVERSE = 1556,
        IDC_FORWARD_LIMIT = 1557,
        IDC_REVERSE_LIMIT = 1558,
        IDC_CURRENT_POS = 1559,
        IDC_SET_FORWARD = 1560,
        IDC_SET_REVERSE = 1561,
        IDC_LIMITS_DONE = 1563,
        IDC_LIMITS_AGAIN = 1564,
        IDC_RUN_REVERSE = 1575,
        IDC_BNT_POS_COROTATION = 1576,  // run forward
        IDC_SINGLE = 1577,
        IDC_CONTINUOUS = 1578,
        IDC_GROUP_JOG = 1579,
        IDC_GROUP_POSITION = 1580,
        IDC_GROUP_RUN = 1581,
        IDC_PAUSE = 1582,
        IDC_POSITION_LIST = 1583,
        IDC_LABEL_FORWARD = 1584,
        IDC_LABEL_REVERSE = 1585,
        IDC_LABEL_POSITION = 1586,
        IDC_GAUGE_FRAME = 1615,
        IDC_PICTURE = 1620,
        IDC_FORWARD_ROOM = 1648,
        IDC_REVERSE_ROOM = 1649,
        IDC_LABEL_FORWARD_ROOM = 1650,
        IDC_LABEL_REVERSE_ROOM = 1651,
        IDC_GAUGE = 0xBBBB,
    };
    // The machine diagram of each language, 508 x 129 pixels.
    enum { IDB_DIAGRAM_CHINESE_S = 252, IDB_DIAGRAM_CHINESE_T = 253, IDB_DIAGRAM_ENGLISH = 276 };
    static constexpr int kDiagramWidth = 585;
    static constexpr int kDiagramHeight = 160;

    explicit CUsabilityJog(QWidget* parent = nullptr);
    CUsabilityJog(CSysParam& sys, QWidget* parent);
    ~CUsabilityJog() override;

    // The message map, forwarded to the controller.
    void OnBtnEnableOn() { m_controller.OnBtnEnableOn(); }
    void OnBtnEnableOff() { m_controller.OnBtnEnableOff(); }
    void OnSetForwardLimit() { m_controller.OnSetForwardLimit(); }
    void OnSetReverseLimit() { m_controller.OnSetReverseLimit(); }
    void OnLimitSetDone() { m_controller.OnLimitSetDone(); }
    void OnResetLimits() { m_controller.OnResetLimits(); }
    void OnRunForward() { m_controller.OnRunForward(); }
    void OnRunReverse() { m_controller.OnRunReverse(); }
    void OnBntStop() { m_controller.OnBntStop(); }
    void OnSingleMove();
    void OnContinuousMove();

    // Loads the diagram of the language ("ChineseS", "ChineseT", else English).
    void SetPictureByLanguage(const QString& language);
    // The language switch: dialog texts, list headings and row names, diagram.
    void Relabel();

    CTestRunController& Controller() { return m_controller; }

    void done(int result) override;
    void accept() override {}  // Enter has no effect
    // True while the test run's closing writes go.
    bool IsClosing() const { return m_controller.IsClosing(); }

    int m_nRetryCount = 10;
    CHotSpotImage* m_wndDiagram = nullptr;
    CReadOnlyEdit* m_editForwardRoom = nullptr;
    CReadOnlyEdit* m_editReverseRoom = nullptr;
    CReadOnlyEdit* m_editReverseLimit = nullptr;
    CReadOnlyEdit* m_editCurrentPos = nullptr;
    CReadOnlyEdit* m_editForwardLimit = nullptr;
    CPictureStatic* m_staticPicture = nullptr;
    CMySlider* m_slider = nullptr;
    CUsabilityJogButton* m_btnJogForward = nullptr;
    CUsabilityJogButton* m_btnJogReverse = nullptr;
    CUsabilityListCtrl* m_listJog = nullptr;
    CUsabilityListCtrl* m_listPosition = nullptr;

protected:
    bool OnInitDialog();
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FillLists();
    void LabelLists();
    // Shows the phase (enabled controls, under the lock) and the display (boxes, gauge).
    void ShowState(const CTestRunController::View& view);
    void ShowControls();
    void OnClosed();

    // CTestRunRows: the two lists.
    TestRunRowValues RowValues() const override;
    void ShowRowValue(bool jogList, int row, int value) override;
    void ShowRowUnread(bool jogList, int row) override;

    CTestRunController::Phase m_shownPhase = CTestRunController::Phase::ServoOff;
    bool m_bLocked = false;
    int m_nResult = 0;
    CTestRunController m_controller;
    QRadioButton* m_radioSingle = nullptr;
    QRadioButton* m_radioContinuous = nullptr;
};
