#pragma once
#include "scope/IoFunctionNames.h"
#include "scope/TriggerWords.h"

#include <QDialog>
#include <QList>

#include <optional>

class CTipComboBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The trigger of a capture: conditions A and B (an object, a condition and,
// for an analog channel, a level in raw units), their combination and the
// pre-trigger share. OK turns them into the six trigger words; the
// selections are shown again at the next opening (for the program run).
//
// Objects: none, the analog channels the view offers, DI1 to DI10, DO1 to
// DO8 and the rows of the trigger-object file. An object is found again by
// its text, a selection is kept as a list position.
class CNewTrigerDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 179,
        IDC_OBJECT_A = 1036,
        IDC_CONDITION_A = 1037,
        IDC_LEVEL_A = 1038,
        IDC_RANGE_A = 1039,
        IDC_OBJECT_B = 1040,
        IDC_CONDITION_B = 1041,
        IDC_LEVEL_B = 1042,
        IDC_RANGE_B = 1043,
        IDC_PRETRIGGER = 1044,
        IDC_COMBINATION = 1045,
        IDC_SCALE_A = 1283,
        IDC_SCALE_B = 1284,
        IDC_LABEL_A = 1500,
        IDC_LABEL_OBJECT_A = 1501,
        IDC_LABEL_CONDITION_A = 1502,
        IDC_LABEL_LEVEL_A = 1503,
        IDC_LABEL_B = 1504,
        IDC_LABEL_OBJECT_B = 1505,
        IDC_LABEL_CONDITION_B = 1506,
        IDC_LABEL_LEVEL_B = 1507,
        IDC_LABEL_COMBINATION = 1508,
        IDC_LABEL_PRETRIGGER = 1509,
    };

    // channels: the analog trigger sources (copied); pointsPerChannel: the
    // points of one capture per channel; reset: the caller's words are all 0,
    // so the remembered selections start again from 0; names: the functions of
    // the connected drive's inputs and outputs (read before, on the caller's
    // worker), none without a drive (the inputs and outputs are named generically).
    CNewTrigerDlg(const QList<TriggerChannelInfo>& channels, int pointsPerChannel, bool reset,
                  QWidget* parent = nullptr, const std::optional<iofunc::IoNames>& names = std::nullopt);

    // The selections of the program run, shown at every opening.
    static TriggerSelections s_Selections;

    // After OK: the six words for the capture.
    NewTriggerWords m_Words = {0, 0, 0, 0, 0, 0};

    // The object list both object lists show.
    const QList<TriggerObject>& Objects() const { return m_arrObjects; }

    // Selection changes of the object lists (the user's, or a test's).
    void OnObjectAChanged();
    void OnObjectBChanged();
    // Checks the edits; on success the words and selections, then Accepted.
    // A level that is not a whole number or a percent outside 0 .. 100 shows
    // a message, puts the focus on the edit and keeps the dialog open.
    void OnOK();

    CTipComboBox* m_comboObjectA = nullptr;
    QComboBox* m_comboConditionA = nullptr;
    QLineEdit* m_editLevelA = nullptr;
    QLabel* m_staticRangeA = nullptr;
    QLabel* m_staticScaleA = nullptr;
    CTipComboBox* m_comboObjectB = nullptr;
    QComboBox* m_comboConditionB = nullptr;
    QLineEdit* m_editLevelB = nullptr;
    QLabel* m_staticRangeB = nullptr;
    QLabel* m_staticScaleB = nullptr;
    QComboBox* m_comboCombination = nullptr;
    QLineEdit* m_editPretrigger = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void BuildObjectList();
    // The object shown in a list, nullptr when its text names none.
    const TriggerObject* ShownObject(const QComboBox* list) const;
    const TriggerChannelInfo* ChannelNamed(const QString& name) const;
    // The condition texts of keys first .. first + 4.
    static void FillTexts(QComboBox* list, int firstKey, int count);
    // The list position of a remembered object (TriggerSelections).
    int ChosenIndex(int index, int id, const QString& channel) const;
    // Selects index, or item 0 when the list has no such item.
    static void Select(QComboBox* list, int index);
    // A whole number of the edit into *value; a message and the focus otherwise.
    bool TakeInt(QLineEdit* edit, int low, int high, const char* key, int* value);

    QList<TriggerChannelInfo> m_arrChannels;
    std::optional<iofunc::IoNames> m_ioNames;
    QList<TriggerObject> m_arrObjects;
    int m_nPoints = 0;
    bool m_bInitDone = false;
};
