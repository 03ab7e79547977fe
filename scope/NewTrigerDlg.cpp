/*
 * Builds and runs the trigger setup dialog. The constructor creates the widgets and the grid
 * layout. The first show builds the object list, fills both object lists and restores the
 * selections kept in s_Selections. The two object handlers enable or disable the dependent
 * controls and refill the condition and combination texts. OK checks the edits, turns the choices
 * into m_Words, saves them back into s_Selections and accepts. s_Selections is static, so every
 * dialog opened in the same run shares it.
 */
#include "scope/NewTrigerDlg.h"

#include "controls/TipComboBox.h"
#include "platform/UserPrompt.h"
#include "scope/IoFunctionNames.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

// Shared by every dialog instance: the constructor clears it when reset is true, OnInitDialog
// reads it and OnOK writes it.
TriggerSelections CNewTrigerDlg::s_Selections;

namespace {

// Minimum pixel height of a row in the popup of each object list, applied through SetItemHeight.
constexpr int kListItemHeight = 16;
// Each condition list holds five texts, taken from consecutive language keys.
constexpr int kConditions = 5;

// Looks up the language string with key IDS_NewTrigerDlg_n, e.g. Key(4) reads IDS_NewTrigerDlg_4.
QString Key(int n)
{
    return GetLangString(QStringLiteral("IDS_NewTrigerDlg_%1").arg(n));
}

// The widget is parented to the dialog, so Qt deletes it with the dialog; the control id is
// attached so the widget can be found by id.
template <typename Widget>
Widget* Make(QWidget* parent, int id)
{
    auto* widget = new Widget(parent);
    SetDlgCtrlID(widget, id);
    return widget;
}

// Heading labels are the same text in a bold copy of the label's own font.
QLabel* Label(QWidget* parent, int id, const char* text, bool heading = false)
{
    auto* label = Make<QLabel>(parent, id);
    label->setText(QString::fromLatin1(text));
    if (heading) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

void SetItemHeight(QComboBox* list)
{
    list->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: %1px; }").arg(kListItemHeight));
}

}  // namespace

// Only sets up widgets and layout; the lists stay empty until the first show. Reset clears the
// shared selections before anything reads them.
CNewTrigerDlg::CNewTrigerDlg(const QList<TriggerChannelInfo>& channels, int pointsPerChannel, bool reset,
                             QWidget* parent, const std::optional<iofunc::IoNames>& names)
    : QDialog(parent)
    , m_arrChannels(channels)
    , m_ioNames(names)
    , m_nPoints(pointsPerChannel)
{
    if (reset)
        s_Selections = TriggerSelections();
    setWindowTitle(QStringLiteral("Trigger"));

    m_comboObjectA = Make<CTipComboBox>(this, IDC_OBJECT_A);
    m_comboConditionA = Make<QComboBox>(this, IDC_CONDITION_A);
    m_editLevelA = Make<QLineEdit>(this, IDC_LEVEL_A);
    m_staticRangeA = Make<QLabel>(this, IDC_RANGE_A);
    m_staticScaleA = Make<QLabel>(this, IDC_SCALE_A);
    m_comboObjectB = Make<CTipComboBox>(this, IDC_OBJECT_B);
    m_comboConditionB = Make<QComboBox>(this, IDC_CONDITION_B);
    m_editLevelB = Make<QLineEdit>(this, IDC_LEVEL_B);
    m_staticRangeB = Make<QLabel>(this, IDC_RANGE_B);
    m_staticScaleB = Make<QLabel>(this, IDC_SCALE_B);
    m_comboCombination = Make<QComboBox>(this, IDC_COMBINATION);
    m_editPretrigger = Make<QLineEdit>(this, IDC_PRETRIGGER);
    auto* ok = Make<QPushButton>(this, 1);
    auto* cancel = Make<QPushButton>(this, 2);
    ok->setText(QStringLiteral("OK"));
    cancel->setText(QStringLiteral("Cancel"));
    ok->setDefault(true);
    // The casts give the initializer list one element type, since both object lists are
    // CTipComboBox pointers.
    for (QComboBox* list : {static_cast<QComboBox*>(m_comboObjectA), static_cast<QComboBox*>(m_comboObjectB)})
        list->setMinimumContentsLength(24);
    for (QLineEdit* edit : {m_editLevelA, m_editLevelB, m_editPretrigger})
        edit->setMaximumWidth(90);

    auto* grid = new QGridLayout;
    // Only column 2, which holds the range labels, takes extra width.
    grid->setColumnStretch(2, 1);
    int row = 0;
    // Places a heading across three columns, then the object, condition, level with range, and
    // scale rows, advancing the shared row counter by five. Condition A takes rows 0 to 4, the
    // spacer row 5, B rows 6 to 10, the spacer 11, combination 12 and pre-trigger 13.
    const auto addCondition = [&](int headingId, const char* heading, int objectLabel, QComboBox* object,
                                  int conditionLabel, QComboBox* condition, int levelLabel, QLineEdit* level,
                                  QLabel* range, QLabel* scale) {
        grid->addWidget(Label(this, headingId, heading, true), row++, 0, 1, 3);
        grid->addWidget(Label(this, objectLabel, "Object"), row, 0);
        grid->addWidget(object, row++, 1, 1, 2);
        grid->addWidget(Label(this, conditionLabel, "Condition"), row, 0);
        grid->addWidget(condition, row++, 1, 1, 2);
        grid->addWidget(Label(this, levelLabel, "Level"), row, 0);
        grid->addWidget(level, row, 1);
        grid->addWidget(range, row++, 2);
        grid->addWidget(scale, row++, 1, 1, 2);
    };
    addCondition(IDC_LABEL_A, "Condition A", IDC_LABEL_OBJECT_A, m_comboObjectA, IDC_LABEL_CONDITION_A,
                 m_comboConditionA, IDC_LABEL_LEVEL_A, m_editLevelA, m_staticRangeA, m_staticScaleA);
    grid->setRowMinimumHeight(row++, 8);
    addCondition(IDC_LABEL_B, "Condition B", IDC_LABEL_OBJECT_B, m_comboObjectB, IDC_LABEL_CONDITION_B,
                 m_comboConditionB, IDC_LABEL_LEVEL_B, m_editLevelB, m_staticRangeB, m_staticScaleB);
    grid->setRowMinimumHeight(row++, 8);
    grid->addWidget(Label(this, IDC_LABEL_COMBINATION, "Combination"), row, 0);
    grid->addWidget(m_comboCombination, row++, 1, 1, 2);
    grid->addWidget(Label(this, IDC_LABEL_PRETRIGGER, "Pre-trigger (%)"), row, 0);
    grid->addWidget(m_editPretrigger, row++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Only the user's choices run the handlers; the code's own selections do not.
    connect(m_comboObjectA, &QComboBox::activated, this, &CNewTrigerDlg::OnObjectAChanged);
    // Cancel goes straight to reject, so s_Selections and m_Words are left as they were.
    connect(m_comboObjectB, &QComboBox::activated, this, &CNewTrigerDlg::OnObjectBChanged);
    connect(ok, &QPushButton::clicked, this, &CNewTrigerDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// m_bInitDone makes OnInitDialog run once, on the first show, so a later show does not rebuild the
// lists or overwrite the user's current choices.
void CNewTrigerDlg::showEvent(QShowEvent* event)
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

// Position 0 is always the none entry, which ChosenIndex, Select and both handlers treat as no
// object. Next come the analog channels, then DI 1..kDiCount and DO 1..kDoCount, then the file
// rows. Input n gets id kFirstDiId + n - 1, e.g. DI3 gets kFirstDiId + 2.
void CNewTrigerDlg::BuildObjectList()
{
    m_arrObjects.clear();
    m_arrObjects.append({0, 0, 0, Key(1)});
    for (const TriggerChannelInfo& channel : m_arrChannels)
        m_arrObjects.append({channel.m_nChannel, 0, 1, channel.m_strName});
    const bool connected = m_ioNames.has_value();
    for (bool outputs : {false, true}) {
        const int count = outputs ? trigger::kDoCount : trigger::kDiCount;
        const int firstId = outputs ? trigger::kFirstDoId : trigger::kFirstDiId;
        const QStringList names = connected ? (outputs ? m_ioNames->outputs : m_ioNames->inputs) : QStringList();
        for (int n = 1; n <= count; ++n) {
            // With drive names the text is e.g. "DI3: " followed by the third input name.
            // QStringList::value gives an empty name when the list is shorter. Without a drive the
            // text is the numbered generic string.
            const QString text = connected
                                     ? QStringLiteral("%1%2: %3").arg(QLatin1String(outputs ? "DO" : "DI")).arg(n).arg(names.value(n - 1))
                                     : LangFormat(outputs ? "IDS_NewTrigerDlg_3" : "IDS_NewTrigerDlg_2", n);
            m_arrObjects.append({firstId + n - 1, 1, 0, text});
        }
    }
    m_arrObjects.append(trigger::LoadTriggerObjectFile(trigger::TriggerObjectFilePath()));
    // Both lists get identical items in the same order, so a position means the same object in A
    // and in B.
    for (QComboBox* list : {static_cast<QComboBox*>(m_comboObjectA), static_cast<QComboBox*>(m_comboObjectB)}) {
        list->clear();
        for (const TriggerObject& object : m_arrObjects)
            list->addItem(object.m_strText);
    }
}

// The handlers are called directly because Select does not emit activated. Conditions, combination
// and edits are restored only after the handlers, because the handlers call FillTexts, which
// resets those lists to item 0, and they write "0" into the level and pre-trigger edits. A goes
// before B because B's handler replaces the combination texts that A's handler set.
void CNewTrigerDlg::OnInitDialog()
{
    BuildObjectList();
    TranslateDialog(this, IDD);
    Select(m_comboObjectA, ChosenIndex(s_Selections.nObjectA, s_Selections.nIdA, s_Selections.strChannelA));
    OnObjectAChanged();
    Select(m_comboObjectB, ChosenIndex(s_Selections.nObjectB, s_Selections.nIdB, s_Selections.strChannelB));
    OnObjectBChanged();
    Select(m_comboConditionA, s_Selections.nConditionA);
    Select(m_comboConditionB, s_Selections.nConditionB);
    Select(m_comboCombination, s_Selections.nCombination);
    m_editPretrigger->setText(QString::number(s_Selections.nPercent));
    m_editLevelA->setText(QString::number(s_Selections.nLevelA));
    m_editLevelB->setText(QString::number(s_Selections.nLevelB));
    SetItemHeight(m_comboObjectA);
    SetItemHeight(m_comboObjectB);
}

// Maps a remembered selection to a position in the list just built. When an id is known, the
// object is found again by id and channel instead of reusing a position that may now point
// elsewhere.
int CNewTrigerDlg::ChosenIndex(int index, int id, const QString& channel) const
{
    // Nothing chosen yet: the position (0, the none entry).
    if (id == 0)
        return index;
    // The same object in the list built now, or none when it is gone (its channel no longer offered).
    return std::max(0, trigger::FindChosenObject(m_arrObjects, id, channel));
}

// An index outside the list, e.g. 5 in a three-item list or -1, selects item 0, the none entry for
// the object lists.
void CNewTrigerDlg::Select(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
}

// Adds keys firstKey to firstKey + count - 1, e.g. (list, 4, 3) gives keys 4, 5 and 6. Any earlier
// choice is lost, since the list is cleared and item 0 is selected.
void CNewTrigerDlg::FillTexts(QComboBox* list, int firstKey, int count)
{
    list->clear();
    for (int k = 0; k < count; ++k)
        list->addItem(Key(firstKey + k));
    list->setCurrentIndex(0);
}

// Looks up by the displayed text, not the position. The pointer points into m_arrObjects and is
// valid until BuildObjectList clears that list.
const TriggerObject* CNewTrigerDlg::ShownObject(const QComboBox* list) const
{
    const int i = trigger::FindObjectByText(m_arrObjects, list->currentText());
    return i < 0 ? nullptr : &m_arrObjects[i];
}

// The first channel whose name matches exactly; the pointer points into m_arrChannels.
const TriggerChannelInfo* CNewTrigerDlg::ChannelNamed(const QString& name) const
{
    for (const TriggerChannelInfo& channel : m_arrChannels)
        if (channel.m_strName == name)
            return &channel;
    return nullptr;
}

// With an object in A, condition A, combination, pre-trigger and object B are enabled, and the
// combination gets keys 4..6 when B is set or key 7 alone. With none, all of B, the combination
// and the pre-trigger are reset and disabled. Condition A then gets keys 13..17 for a bit object
// and 8..12 otherwise. Level A is enabled only for an analog object. Range and scale come from the
// channel of the same name and stay empty when no channel matches.
void CNewTrigerDlg::OnObjectAChanged()
{
    const int i = m_comboObjectA->currentIndex();
    if (i != 0) {
        m_comboConditionA->setEnabled(true);
        m_comboCombination->setEnabled(true);
        m_editPretrigger->setEnabled(true);
        m_comboObjectB->setEnabled(true);
        if (m_comboObjectB->currentIndex() != 0)
            FillTexts(m_comboCombination, 4, 3);
        else
            FillTexts(m_comboCombination, 7, 1);
    } else {
        m_comboConditionA->setEnabled(false);
        Select(m_comboCombination, 0);
        m_editPretrigger->setText(QStringLiteral("0"));
        m_comboCombination->setEnabled(false);
        m_editPretrigger->setEnabled(false);
        Select(m_comboObjectB, 0);
        m_comboObjectB->setEnabled(false);
        Select(m_comboConditionB, 0);
        m_comboConditionB->setEnabled(false);
        m_editLevelB->setText(QStringLiteral("0"));
        m_editLevelB->setEnabled(false);
        m_staticRangeB->clear();
        m_staticScaleB->clear();
    }
    const TriggerObject* object = ShownObject(m_comboObjectA);
    FillTexts(m_comboConditionA, object && object->m_bBit ? 13 : 8, kConditions);
    const TriggerChannelInfo* channel = object && object->m_bAnalog ? ChannelNamed(object->m_strText) : nullptr;
    if (object && object->m_bAnalog) {
        m_editLevelA->setEnabled(true);
        m_staticRangeA->setText(channel ? LangFormat("IDS_NewTrigerDlg_18", channel->m_nRangeLow, channel->m_nRangeHigh)
                                        : QString());
        m_staticScaleA->setText(channel ? LangFormat("IDS_NewTrigerDlg_19", double(channel->m_fScale)) : QString());
    } else {
        m_editLevelA->setText(QStringLiteral("0"));
        m_editLevelA->setEnabled(false);
        m_staticRangeA->clear();
        m_staticScaleA->clear();
    }
}

// Condition B gets keys 25..29 for a bit object and 20..24 otherwise. The combination is refilled
// with keys 32..34 when B holds an object, or key 35 alone when it does not. This replaces
// whatever OnObjectAChanged put there.
void CNewTrigerDlg::OnObjectBChanged()
{
    const int i = m_comboObjectB->currentIndex();
    if (i != 0)
        m_comboConditionB->setEnabled(true);
    const TriggerObject* object = ShownObject(m_comboObjectB);
    FillTexts(m_comboConditionB, object && object->m_bBit ? 25 : 20, kConditions);
    const TriggerChannelInfo* channel = object && object->m_bAnalog ? ChannelNamed(object->m_strText) : nullptr;
    if (object && object->m_bAnalog) {
        m_editLevelB->setEnabled(true);
        m_staticRangeB->setText(channel ? LangFormat("IDS_NewTrigerDlg_30", channel->m_nRangeLow, channel->m_nRangeHigh)
                                        : QString());
        m_staticScaleB->setText(channel ? LangFormat("IDS_NewTrigerDlg_31", double(channel->m_fScale)) : QString());
    } else {
        // Level B keeps its value: it is still sent.
        m_editLevelB->setEnabled(false);
        m_staticRangeB->clear();
        m_staticScaleB->clear();
    }
    if (i != 0) {
        FillTexts(m_comboCombination, 32, 3);
    } else {
        m_comboConditionB->setEnabled(false);
        FillTexts(m_comboCombination, 35, 1);
    }
}

// Bounds are inclusive. On failure *value is left unchanged, the warning text comes from the given
// language key, and the edit is focused and selected so the user can retype at once.
bool CNewTrigerDlg::TakeInt(QLineEdit* edit, int low, int high, const char* key, int* value)
{
    int number = 0;
    if (textnum::ParseInt(edit->text(), &number) && number >= low && number <= high) {
        *value = number;
        return true;
    }
    prompt::MessageBox(GetLangString(QString::fromLatin1(key)), QString(), prompt::MB_OK | prompt::MB_ICONWARNING,
                       this);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// The three edits are checked in order and the first failure stops everything, so m_Words and
// s_Selections change only when all three pass. A disabled level edit is still checked; it holds
// "0" unless its value was kept on purpose.
void CNewTrigerDlg::OnOK()
{
    int levelA = 0;
    int levelB = 0;
    int percent = 0;
    if (!TakeInt(m_editLevelA, INT_MIN, INT_MAX, "IDS_NewTrigerDlg_36", &levelA)
        || !TakeInt(m_editLevelB, INT_MIN, INT_MAX, "IDS_NewTrigerDlg_36", &levelB)
        || !TakeInt(m_editPretrigger, 0, 100, "IDS_NewTrigerDlg_37", &percent))
        return;
    // Position 0 is the none entry, so only a real object is passed on; otherwise
    // BuildTriggerWords gets a null object.
    const TriggerObject* objectA = m_comboObjectA->currentIndex() >= 1 ? ShownObject(m_comboObjectA) : nullptr;
    const TriggerObject* objectB = m_comboObjectB->currentIndex() >= 1 ? ShownObject(m_comboObjectB) : nullptr;
    m_Words = trigger::BuildTriggerWords(objectA, m_comboConditionA->currentIndex(), levelA, objectB,
                                         m_comboConditionB->currentIndex(), levelB,
                                         m_comboCombination->currentIndex(), m_nPoints, unsigned(percent));
    // Both the positions and the object identity are saved. Id plus channel name, the name only
    // for analog objects, lets ChosenIndex find the same object at the next opening even if the
    // list has changed.
    s_Selections.nObjectA = m_comboObjectA->currentIndex();
    s_Selections.nObjectB = m_comboObjectB->currentIndex();
    s_Selections.nConditionA = m_comboConditionA->currentIndex();
    s_Selections.nConditionB = m_comboConditionB->currentIndex();
    s_Selections.nLevelA = levelA;
    s_Selections.nLevelB = levelB;
    s_Selections.nCombination = m_comboCombination->currentIndex();
    s_Selections.nPercent = percent;
    s_Selections.nIdA = objectA ? objectA->m_nId : 0;
    s_Selections.nIdB = objectB ? objectB->m_nId : 0;
    s_Selections.strChannelA = objectA && objectA->m_bAnalog ? objectA->m_strText : QString();
    s_Selections.strChannelB = objectB && objectB->m_bAnalog ? objectB->m_strText : QString();
    accept();
}
