#pragma once
#include "ecam/CamCurveCtrl.h"
#include "ecam/CamTableTransfer.h"
#include "shell/core/DriveJobQueue.h"
#include "ecam/EcamFile.h"
#include "ecam/PuuSettings.h"
#include "ecam/engine/CamCurve.h"
#include "ecam/engine/CamDriveTable.h"
#include "platform/HtmlToolTip.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class CCamPointGrid;
class CEnterNotifyEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The universal cam designer's view (form 228): the cam's three curves on the
// right, the PUU settings, the drive buttons and the point table on the left.
// The engineer edits a free cam point by point (curves and table), saves and
// opens cam files, writes the cam and its PUU settings to the drive's cam
// table and reads a table back, and opens the cam function codes.
//
// All texts come from the language file; the controls keep the form's ids.
class CUniECamView : public QWidget {
    Q_OBJECT
public:
    enum {
        IDD = 228,
        IDC_POINT_GRID = 1549,
        IDC_WRITE = 1554,
        IDC_FUNC_CODES = 1555,
        IDC_PUU_GROUP = 1556,
        IDC_MASTER_LEN_LABEL = 1557,
        IDC_MASTER_LEN = 1558,
        IDC_SLAVE_UNIT_LABEL = 1559,
        IDC_MASTER_UNIT_LABEL = 1560,
        IDC_UNIT = 1561,
        IDC_SLAVE_LABEL = 1562,
        IDC_MASTER_LABEL = 1563,
        IDC_SLAVE_PULSES = 1564,
        IDC_MASTER_PULSES = 1565,
        IDC_SLAVE_UNITS = 1566,
        IDC_MASTER_UNITS = 1567,
        IDC_SLAVE_EQUALS = 1568,
        IDC_MASTER_EQUALS = 1569,
        IDC_UNIT_LABEL = 1570,
        IDC_READ = 1571,
        IDC_POSITION_CURVE = 16,
        IDC_VELOCITY_CURVE = 17,
        IDC_ACCELERATION_CURVE = 18,
        IDC_PROGRESS = 255,
        ID_ADD_POINT = 2560,
        ID_DELETE_POINT = 2561,
    };
    static constexpr unsigned kMinMasterLength = ecamfile::kMinMasterLength;
    static constexpr unsigned kMaxMasterLength = ecamfile::kMaxMasterLength;
    static constexpr unsigned kInitialMasterLength = 1000;

    explicit CUniECamView(QWidget* parent = nullptr);
    ~CUniECamView() override;

    // --- the cam and its curves -----------------------------------------------------------
    // Scales the cam to a new master length (an empty cam becomes two rest
    // points); refused with a message when the last point stands at 0.
    bool SetMasterLength(unsigned length);
    // The cam's samples onto the three curves (key points as markers on the
    // position and velocity curves).
    void RecomputeCurves();
    void SetCurveTitles();
    void UpdateToolTipText();
    void OnCurveEdited(int kind);
    // The position curve's add and delete at the point of the last right click.
    void OnAddPoint();
    void OnDeletePoint();
    // The right-click menu of the position curve at a point of its client area;
    // false (no menu) outside its plot.
    bool ShowPointMenu(const QPoint& curvePoint);

    // --- point table -------------------------------------------------------------------------
    void InitPointGrid();
    void FillPointGrid();
    // A finished cell edit: one engine operation, then the table and the curves.
    void CommitCellEdit(int row, int column, const QString& text);

    // --- edits -------------------------------------------------------------------------------
    // Enter in (or leaving) the unit or master length edit: 0, or -1 when a
    // master length was refused.
    int OnEditEnter(int reportId);
    // The message key (IDS_UniECamView_<key>) that refuses a master length
    // text, or 0 when it is one whole number from 10 to 1000000: 35 below, 36
    // above (a negative number counts as too large), 67 for no whole number.
    // A number, taken or not, goes to *length.
    static int MasterLengthRefusal(const QString& text, int* length);
    // The four PUU texts filled and non-zero (message and focus on refusal).
    bool CheckPulseTexts();
    // CheckPulseTexts, then each value in its range; *values holds them.
    bool CheckPuuSettings(puu::Values* values);
    // The PUU values read from the drive into their edits.
    void ShowPuuSettings(const puu::Values& values);

    // --- files ---------------------------------------------------------------------------------
    void OnOpenEcam();
    // Refuses a cam that Open would refuse (or read otherwise) before a file
    // is chosen, with the message of the fault; then asks for the file.
    void OnSaveEcam();
    // CheckSavable, then the file written.
    bool SaveEcamFile(const QString& path);
    bool LoadEcamFile(const QString& path);
    // The cam and the edits as a file would hold them, read back as Open
    // reads them: false, after the message of the first fault (the edit in
    // question focused), when Open would refuse the file or read another
    // value from it.
    bool CheckSavable();

    // --- drive ---------------------------------------------------------------------------------
    void OnFuncCodeSettings();
    // Checks everything the drive cannot take first (PUU values, connection,
    // 272 points, values beyond the registers, the drive's run state), then
    // writes the PUU settings, the count and the points on the worker.
    void OnWritePoints();
    // Reads the PUU settings, the count and the points on the worker.
    void OnReadPoints();
    void OnWriteProgress(int index);
    void OnWriteDone(int result, const CCamTableTransfer::Written& written);
    void OnReadProgress(int index);
    void OnReadDone(int result, const std::vector<camtable::CamDrivePoint>& points);
    void LoadDrivePoints(const std::vector<camtable::CamDrivePoint>& points);
    // Ends a running transfer and waits for it: for a view that goes without
    // having closed.
    void StopTransfer();
    // The question before closing: while the cam table is being written the
    // user is asked (not when a write has ended or is already stopping). False:
    // the window stays (No, or a question already open). The main frame asks
    // it of every window before it closes any (CWindowsAtWork).
    bool AgreeToClose();
    // The frame's close: the question above, unless the window agreed to the
    // main frame's closing already. Then a running transfer ends after its
    // request in progress (the GUI thread does not wait for it; the window is
    // closing meanwhile), the write's end says what the drive holds, and
    // CloseReady follows. True when the window may go now.
    bool RequestClose();
    // The Stop button: the transfer ends after its current request.
    void OnStopTransfer();
    bool IsTransferring() const;

    // --- layout and language ----------------------------------------------------------------------
    void LayoutControls();
    // The view's part of a language switch: form texts, tooltip, curve
    // titles, table headers.
    void Relabel();

    // Reachable for the frame and the tests.
    CCamCurve m_cam;
    int m_nMasterLength = kInitialMasterLength;  // the value of the master length edit
    CCamCurveCtrl* m_wndPosCurve = nullptr;
    CCamCurveCtrl* m_wndVelCurve = nullptr;
    CCamCurveCtrl* m_wndAccCurve = nullptr;
    CCamPointGrid* m_wndPointGrid = nullptr;
    CEnterNotifyEdit* m_editMasterLength = nullptr;
    CEnterNotifyEdit* m_editUnit = nullptr;
    QLineEdit* m_editSlavePulses = nullptr;
    QLineEdit* m_editSlaveUnits = nullptr;
    QLineEdit* m_editMasterPulses = nullptr;
    QLineEdit* m_editMasterUnits = nullptr;
    QLabel* m_labelSlaveUnit = nullptr;
    QLabel* m_labelMasterUnit = nullptr;
    QLabel* m_labelUnitHint = nullptr;  // why the PUU edits and Write wait: no unit yet
    QPushButton* m_btnWrite = nullptr;
    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnFuncCodes = nullptr;
    QWidget* m_wndProgress = nullptr;  // the transfer panel: caption, bar and Stop
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressCaption = nullptr;
    QPushButton* m_btnStop = nullptr;
    CPPToolTip m_tooltip;
    QPoint m_ptPopup;  // the last right click on the position curve, its client coordinates

signals:
    // A transfer started or ended (the frame keeps its own commands in step).
    void TransferRunning(bool running);
    // The transfer has ended after a RequestClose that returned false: the frame closes.
    void CloseReady();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitialUpdate();
    void CreateFormControls();
    void EnablePuuEdits(bool enable);
    void ConnectTransfer();
    void ShowTransferPanel(const QString& caption, int count);
    void HideTransferPanel();
    void AutoScaleCurves();
    // A curve that an edit took beyond its vertical range is scaled anew.
    void FitCurves();
    // The master length edit shows where the cam ends, rounded (after a read
    // from the drive), when that is a length it takes.
    void ShowMasterLengthOfCam();
    void FocusEdit(QLineEdit* edit, bool select);
    QLineEdit* PuuEdit(int field) const;
    void ApplyCamChange();
    ecamfile::EcamDocument DocumentToSave() const;
    // Writes the file through the one save path; false after a message that
    // says why (the earlier file is kept as it was).
    bool WriteEcamFile(const QString& path);

    // Says how the last write ended and what the drive holds (once).
    void ShowWriteEnd();

    struct WriteEnd {
        int result = 0;
        CCamTableTransfer::Written written;
    };
    bool m_bWriteRunning = false;    // a write runs and has not reported its end
    bool m_bStopAsked = false;       // the Stop button was pressed for the running transfer
    bool m_bAskingToClose = false;   // CanClose's question is open
    bool m_bCloseQuestionWithdrawn = false;  // the write ended while it was open
    std::optional<WriteEnd> m_pendingWriteEnd;  // a write's end not said yet

    QGroupBox* m_groupPuu = nullptr;
    // Places the group's controls, which are the view's own children; no widget
    // owns a layout that is not set on it, so the view does.
    std::unique_ptr<QGridLayout> m_puuLayout;
    std::unique_ptr<CCamTableTransfer> m_pTransfer;
    CDriveJobQueue m_jobs;  // the closing: it watches the transfer's worker
};
