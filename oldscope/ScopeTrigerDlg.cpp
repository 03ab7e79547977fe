/*
 * Builds the trigger dialog's widgets and grid in the constructor, then fills them once on the
 * first show: objects made from the channel rows, the saved list positions restored and the texts
 * translated. The user's choices in the two object lists refill the condition lists through
 * ShowObject and switch the other controls on or off. Index 0 of an object list means no object.
 * OK checks the three edits and builds m_Block. Every close passes through done, which writes the
 * static s_Selections that the next instance reads when it opens.
 */
#include "oldscope/ScopeTrigerDlg.h"

#include "controls/TipComboBox.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// Written only in done and read only in OnInitDialog, so one instance's close feeds the next
// instance's opening.
ScopeTriggerSelections CScopeTrigerDlg::s_Selections;

namespace {

// Minimum pixel height that SetItemHeight gives each pop-up item of the object lists.
constexpr int kListItemHeight = 16;
// Number of entries FillTexts adds to a condition list: five for an analog object, three for a bit
// object.
constexpr int kAnalogConditions = 5;
constexpr int kBitConditions = 3;
// Keys of the none entry, the combinations and the edits' messages.
constexpr int kNoneKey = 25;
// Messages TakeInt shows: key 54 when a level is not a whole number, key 55 when the pre-trigger
// is not a whole number from 0 to 100.
constexpr int kIntegerKey = 54;
constexpr int kPercentKey = 55;

QString Key(int n)
{
    // Looks up key n of this dialog's text table, e.g. n = 25 reads IDS_ScopeTrigerDlg_25.
    return GetLangString(QStringLiteral("IDS_ScopeTrigerDlg_%1").arg(n));
}

template <typename Widget>
Widget* Make(QWidget* parent, int id)
{
    // The new widget is owned by parent through Qt's object tree, and it carries the control id
    // from the header's enum.
    auto* widget = new Widget(parent);
    SetDlgCtrlID(widget, id);
    return widget;
}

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
    // A style sheet sets a minimum height on each pop-up item, e.g. "min-height: 16px".
    list->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: %1px; }").arg(kListItemHeight));
}

// The number an edit holds, when it wholly is one; else what was kept before.
int IntOf(const QLineEdit* edit, int kept)
{
    // Used by done, so an edit whose text does not parse leaves the stored selection as it was.
    int value = 0;
    return textnum::ParseInt(edit->text(), &value) ? value : kept;
}

}  // namespace

CScopeTrigerDlg::CScopeTrigerDlg(const QList<ScopeChannelDef>& channels, QWidget* parent)
    : QDialog(parent)
    , m_arrChannels(channels)
{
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
    // OK and Cancel get ids 1 and 2, like the other controls that get ids from the enum.
    auto* ok = Make<QPushButton>(this, 1);
    auto* cancel = Make<QPushButton>(this, 2);
    ok->setText(QStringLiteral("OK"));
    cancel->setText(QStringLiteral("Cancel"));
    // As the default button, OK is pressed by Enter, which runs OnOK.
    ok->setDefault(true);
    // Both object lists are CTipComboBox; the casts give the initializer list one common type.
    // Each list is at least 24 characters wide.
    for (QComboBox* list : {static_cast<QComboBox*>(m_comboObjectA), static_cast<QComboBox*>(m_comboObjectB)})
        list->setMinimumContentsLength(24);
    for (QLineEdit* edit : {m_editLevelA, m_editLevelB, m_editPretrigger})
        edit->setMaximumWidth(90);

    // Column 0 holds the labels, column 1 the controls and column 2 the range texts; only column 2
    // stretches.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(2, 1);
    int row = 0;
    // Lays out one condition in five rows: the bold heading, the object, the condition, the level
    // with its range text beside it, and the scale under the level. row is captured by reference,
    // so each call continues where the last one stopped.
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
    // An empty row at least 8 pixels high separates the blocks.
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
    connect(m_comboObjectA, &QComboBox::activated, this, &CScopeTrigerDlg::OnObjectAChanged);
    connect(m_comboObjectB, &QComboBox::activated, this, &CScopeTrigerDlg::OnObjectBChanged);
    // OK checks before it closes. Cancel goes straight to reject, which still passes through the
    // overridden done, so the selections are stored either way.
    connect(ok, &QPushButton::clicked, this, &CScopeTrigerDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CScopeTrigerDlg::showEvent(QShowEvent* event)
{
    // The flag makes the set-up run on the first show only. A later show keeps what the user
    // changed rather than restoring s_Selections again.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CScopeTrigerDlg::Select(QComboBox* list, int index)
{
    // A position outside the list falls back to 0, e.g. a saved combination 2 when the combination
    // list holds only one entry.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
}

void CScopeTrigerDlg::FillTexts(QComboBox* list, int firstKey, int count)
{
    // Adds keys firstKey to firstKey+count-1 in order, e.g. firstKey 22 with count 3 adds keys 22,
    // 23 and 24, and the first entry is selected.
    list->clear();
    for (int k = 0; k < count; ++k)
        list->addItem(Key(firstKey + k));
    list->setCurrentIndex(0);
}

const TriggerObject* CScopeTrigerDlg::ShownObject(const QComboBox* list) const
{
    // The match is by text. The list entries are the objects' m_strText, added in m_arrObjects
    // order in OnInitDialog.
    const int i = trigger::FindObjectByText(m_arrObjects, list->currentText());
    return i < 0 ? nullptr : &m_arrObjects[i];
}

const ScopeChannelDef* CScopeTrigerDlg::ChannelOf(const TriggerObject* object) const
{
    // Returns nullptr for a null or non-analog object, or when no channel's code equals the
    // object's id.
    if (!object || !object->m_bAnalog)
        return nullptr;
    for (const ScopeChannelDef& channel : m_arrChannels)
        if (channel.code == object->m_nId)
            return &channel;
    return nullptr;
}

void CScopeTrigerDlg::ShowObject(const TriggerObject* object, QComboBox* conditions, QLineEdit* level,
                                 QLabel* range, QLabel* scale, const Keys& keys, bool keepLevel)
{
    // A null object does not count as a bit object, so it gets the five analog condition texts.
    const bool bit = object && object->m_bBit;
    FillTexts(conditions, bit ? keys.bit : keys.analog, bit ? kBitConditions : kAnalogConditions);
    // With a channel, the level edit is enabled and its text is left as it is. The range and scale
    // texts come from keys.range and keys.range + 1, e.g. range 6 reads IDS_ScopeTrigerDlg_6 and
    // IDS_ScopeTrigerDlg_7.
    if (const ScopeChannelDef* channel = ChannelOf(object)) {
        level->setEnabled(true);
        const QByteArray rangeKey = QByteArray("IDS_ScopeTrigerDlg_") + QByteArray::number(keys.range);
        const QByteArray scaleKey = QByteArray("IDS_ScopeTrigerDlg_") + QByteArray::number(keys.range + 1);
        range->setText(LangFormat(rangeKey.constData(), channel->rangeLow, channel->rangeHigh));
        scale->setText(LangFormat(scaleKey.constData(), double(channel->scale)));
        return;
    }
    // With no channel, the level goes back to 0 unless keepLevel is set. The edit is disabled
    // either way, and the range and scale texts are blanked.
    if (!keepLevel)
        level->setText(QStringLiteral("0"));
    level->setEnabled(false);
    range->clear();
    scale->clear();
}

void CScopeTrigerDlg::OnInitDialog()
{
    // Position 0 of each object list is treated everywhere in this dialog as no object: the
    // controls that depend on it are disabled there.
    m_arrObjects = wavetrigger::BuildObjects(Key(kNoneKey), m_arrChannels);
    for (QComboBox* list : {static_cast<QComboBox*>(m_comboObjectA), static_cast<QComboBox*>(m_comboObjectB)}) {
        list->clear();
        for (const TriggerObject& object : m_arrObjects)
            list->addItem(object.m_strText);
        SetItemHeight(list);
    }
    const ScopeTriggerSelections saved = s_Selections;
    // Positions are restored, not texts, so a saved position past the end of a shorter list falls
    // back to 0.
    Select(m_comboObjectA, saved.nObjectA);
    Select(m_comboObjectB, saved.nObjectB);

    // Keys {1, 6, 9}: analog condition texts from 1, range and scale at 6 and 7, bit texts from 9.
    // B uses {11, 16, 19} here, and the object handlers use their own columns.
    ShowObject(ShownObject(m_comboObjectA), m_comboConditionA, m_editLevelA, m_staticRangeA, m_staticScaleA,
               {1, 6, 9}, false);
    // The condition is restored after ShowObject has refilled its list. The saved level is shown
    // only when the object has a channel; otherwise the edit keeps the 0 that ShowObject wrote.
    Select(m_comboConditionA, saved.nConditionA);
    if (m_editLevelA->isEnabled())
        m_editLevelA->setText(QString::number(saved.nLevelA));
    m_comboConditionA->setEnabled(m_comboObjectA->currentIndex() != 0);

    ShowObject(ShownObject(m_comboObjectB), m_comboConditionB, m_editLevelB, m_staticRangeB, m_staticScaleB,
               {11, 16, 19}, false);
    Select(m_comboConditionB, saved.nConditionB);
    if (m_editLevelB->isEnabled())
        m_editLevelB->setText(QString::number(saved.nLevelB));
    m_comboConditionB->setEnabled(m_comboObjectB->currentIndex() != 0);

    // With B at position 0, B's object list is disabled and the combination list holds the single
    // entry of key 21; otherwise it holds the three entries of keys 22 to 24.
    if (m_comboObjectB->currentIndex() == 0) {
        m_comboObjectB->setEnabled(false);
        FillTexts(m_comboCombination, 21, 1);
    } else {
        FillTexts(m_comboCombination, 22, 3);
    }
    Select(m_comboCombination, saved.nCombination);
    m_editPretrigger->setText(QString::number(saved.nPercent));
    // With both objects at none, the combination and pre-trigger are disabled, but the pre-trigger
    // edit still shows the saved percent.
    if (m_comboObjectA->currentIndex() == 0 && m_comboObjectB->currentIndex() == 0) {
        m_comboCombination->setEnabled(false);
        m_editPretrigger->setEnabled(false);
    }
    // Translation runs last, after every list has been filled.
    TranslateDialog(this, IDD);
}

void CScopeTrigerDlg::OnObjectAChanged()
{
    const int i = m_comboObjectA->currentIndex();
    // A new object refills A's condition list, which selects its first entry. Without a channel,
    // level A goes back to 0.
    ShowObject(ShownObject(m_comboObjectA), m_comboConditionA, m_editLevelA, m_staticRangeA, m_staticScaleA,
               {26, 31, 34}, false);
    // Choosing an object enables the shared controls and B's object list. The combination list is
    // refilled from keys 36 to 38 when B has an object, or with the single key 39 when it does
    // not, and its first entry is selected.
    if (i != 0) {
        m_comboConditionA->setEnabled(true);
        m_comboCombination->setEnabled(true);
        m_editPretrigger->setEnabled(true);
        m_comboObjectB->setEnabled(true);
        if (m_comboObjectB->currentIndex() != 0)
            FillTexts(m_comboCombination, 36, 3);
        else
            FillTexts(m_comboCombination, 39, 1);
        return;
    }
    // Choosing none for A also clears B: B goes back to none and is disabled, level B becomes 0,
    // B's range and scale texts are blanked, and the pre-trigger becomes 0.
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

void CScopeTrigerDlg::OnObjectBChanged()
{
    // Unlike A's handler, choosing none here leaves A alone.
    const int i = m_comboObjectB->currentIndex();
    if (i != 0) {
        m_comboConditionB->setEnabled(true);
        m_comboCombination->setEnabled(true);
        m_editPretrigger->setEnabled(true);
    }
    // Level B keeps its value for any object: it is sent as it stands.
    ShowObject(ShownObject(m_comboObjectB), m_comboConditionB, m_editLevelB, m_staticRangeB, m_staticScaleB,
               {40, 45, 48}, true);
    if (i != 0) {
        // With an object in B the combination list gets keys 50 to 52; with none, the single key
        // 53.
        FillTexts(m_comboCombination, 50, 3);
        return;
    }
    // The combination and pre-trigger are disabled only when A is at none as well.
    if (m_comboObjectA->currentIndex() == 0) {
        m_comboCombination->setEnabled(false);
        m_editPretrigger->setEnabled(false);
    }
    m_comboConditionB->setEnabled(false);
    FillTexts(m_comboCombination, 53, 1);
}

bool CScopeTrigerDlg::TakeInt(QLineEdit* edit, int low, int high, int key, int* value)
{
    int number = 0;
    // Accepts only text that ParseInt reads as an int from low to high, inclusive. Otherwise it
    // warns with the message for key, focuses the edit and selects its text, and leaves *value
    // untouched.
    if (textnum::ParseInt(edit->text(), &number) && number >= low && number <= high) {
        *value = number;
        return true;
    }
    prompt::MessageBox(Key(key), QString(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
    edit->setFocus();
    edit->selectAll();
    return false;
}

void CScopeTrigerDlg::OnOK()
{
    int levelA = 0;
    int levelB = 0;
    int percent = 0;
    // The edits are checked in the order level A, level B, pre-trigger, and the first failure ends
    // OnOK, so only one message shows. Disabled edits are checked as well.
    if (!TakeInt(m_editLevelA, INT_MIN, INT_MAX, kIntegerKey, &levelA)
        || !TakeInt(m_editLevelB, INT_MIN, INT_MAX, kIntegerKey, &levelB)
        || !TakeInt(m_editPretrigger, 0, 100, kPercentKey, &percent))
        return;
    // Conditions and the combination are passed as list positions. A list whose text names no
    // object sends id 0.
    const TriggerObject* objectA = ShownObject(m_comboObjectA);
    const TriggerObject* objectB = ShownObject(m_comboObjectB);
    m_Block = wavetrigger::BuildBlock(m_comboConditionA->currentIndex(), objectA ? objectA->m_nId : 0, levelA,
                                      m_comboConditionB->currentIndex(), objectB ? objectB->m_nId : 0, levelB,
                                      m_comboCombination->currentIndex(), percent);
    // accept goes through done, so the selections are stored after m_Block has been set.
    accept();
}

void CScopeTrigerDlg::done(int result)
{
    // currentIndex is -1 for an empty list, and max(0, ...) stores 0 instead.
    s_Selections.nObjectA = std::max(0, m_comboObjectA->currentIndex());
    s_Selections.nObjectB = std::max(0, m_comboObjectB->currentIndex());
    s_Selections.nConditionA = std::max(0, m_comboConditionA->currentIndex());
    s_Selections.nConditionB = std::max(0, m_comboConditionB->currentIndex());
    s_Selections.nLevelA = IntOf(m_editLevelA, s_Selections.nLevelA);
    s_Selections.nLevelB = IntOf(m_editLevelB, s_Selections.nLevelB);
    s_Selections.nCombination = std::max(0, m_comboCombination->currentIndex());
    // The stored percent is clamped to 0..100, e.g. 150 typed and then cancelled is stored as 100.
    s_Selections.nPercent = std::clamp(IntOf(m_editPretrigger, s_Selections.nPercent), 0, 100);
    // The base done runs after the store; it closes the dialog and sets the result.
    QDialog::done(result);
}
