#pragma once
#include "params/CustomGroupEdit.h"

#include <QBasicTimer>
#include <QDialog>
#include <QString>
#include <QStringList>

class QTableWidget;

// The custom groups dialog: every parameter on the left (control 2020), the
// custom group on the right (2021) and four buttons between them. Add and
// delete take the selected rows of their list, but only after a click on a
// row of that list since the last add or delete; add all and remove all need
// no click. Every change goes to table CUSTOMS at once and m_arrCustoms is
// reloaded. With the database closed the buttons do nothing.
//
//     CDlgParamCustom dlg(editorView);
//     dlg.exec();
//
// Enter, Esc and the close box end it; on closing it asks the open parameter
// editor to show the custom group. The result means nothing.
class CDlgParamCustom : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 141,
        IDC_ADD = 1090,
        IDC_DELETE = 1091,
        IDC_ADD_ALL = 1092,
        IDC_REMOVE_ALL = 1093,
        IDC_LIST_ALL = 2020,
        IDC_LIST_CUSTOM = 2021,
    };

    // The caption's tail moves one blank to the right per tick.
    static constexpr int kCaptionTimerMs = 500;
    // Ticks after which the tail jumps back (the eleventh tick resets).
    static constexpr int kCaptionTicks = 9;

    // ownerView: the editor view (or nullptr); it is also the parent.
    explicit CDlgParamCustom(QWidget* ownerView = nullptr);
    ~CDlgParamCustom() override;

    // The commands of the four buttons and the list clicks (row of the list,
    // or -1 for a click beside the rows).
    void OnAdd();
    void OnDelete();
    void OnAddAll();
    void OnRemoveAll();
    void OnClickAllList(int row);
    void OnClickCustomList(int row);
    void OnTimer();

    // Ends the dialog, then asks the open editor to show the custom group.
    void done(int result) override;

    int m_nTick = 0;                  // caption timer ticks since the last reset
    QString m_strCaptionHead;
    QString m_strCaptionTail;
    QStringList m_arrDeleteCodes;     // codes collected by the delete command
    QStringList m_arrAddCodes;        // codes collected by the add command
    QWidget* m_pOwnerView = nullptr;
    int m_nCustomClicked = -1;        // row last clicked in 2021; -1: none since the last delete
    int m_nAllClicked = -1;           // row last clicked in 2020; -1: none since the last add
    QTableWidget* m_listCustom = nullptr;  // control 2021
    QTableWidget* m_listAll = nullptr;     // control 2020

protected:
    bool OnInitDialog();
    void SetupAllList();
    void SetupCustomList();
    void FillAllList();
    void FillCustomList();
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The codes (column 0) of a list's selected rows, in ascending row order.
    static QStringList SelectedCodes(const QTableWidget* list);
    static QStringList AllCodes(const QTableWidget* list);

    CCustomGroupEdit m_edit;
    QBasicTimer m_captionTimer;
};
