#pragma once
#include "oldscope/WaveTrigger.h"

#include <QDialog>
#include <QList>

class CTipComboBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The trigger of the old oscilloscope's capture: conditions A and B (an
// object, a condition and, for a chosen channel, a level in raw units), their
// combination and the pre-trigger share. OK turns them into the 10-byte
// trigger block; the selections are shown again at the next opening (for the
// program run), after OK and after Cancel alike. An object is found again by
// its text, a selection is kept as a list position.
class CScopeTrigerDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 130,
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

    // channels: the rows of the chosen channels, in channel order (copied).
    explicit CScopeTrigerDlg(const QList<ScopeChannelDef>& channels, QWidget* parent = nullptr);

    // The selections of the program run, shown at every opening.
    static ScopeTriggerSelections s_Selections;

    // After OK: the block for the set-up.
    wave::TriggerBlock m_Block = {};

    const QList<TriggerObject>& Objects() const { return m_arrObjects; }

    // Selection changes of the object lists (the user's, or a test's).
    void OnObjectAChanged();
    void OnObjectBChanged();
    // Checks the edits (whole-number levels, a percent of 0 .. 100; else a
    // message, the focus on the edit and the dialog stays open), then the
    // block and Accepted.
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
    // Stores the selections whichever way the dialog closes.
    void done(int result) override;

private:
    void OnInitDialog();
    // The object a list shows, nullptr when its text names none.
    const TriggerObject* ShownObject(const QComboBox* list) const;
    const ScopeChannelDef* ChannelOf(const TriggerObject* object) const;
    // The condition texts, range and scale of one object in keys from a column of the key table.
    struct Keys {
        int analog;  // first of five
        int bit;     // first of three
        int range;   // the scale follows at range + 1
    };
    void ShowObject(const TriggerObject* object, QComboBox* conditions, QLineEdit* level, QLabel* range,
                    QLabel* scale, const Keys& keys, bool keepLevel);
    static void FillTexts(QComboBox* list, int firstKey, int count);
    static void Select(QComboBox* list, int index);
    bool TakeInt(QLineEdit* edit, int low, int high, int key, int* value);

    QList<ScopeChannelDef> m_arrChannels;
    QList<TriggerObject> m_arrObjects;
    bool m_bInitDone = false;
};
