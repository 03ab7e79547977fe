/*
 * Lets the user pick one pin's logic and function. The DI and DO dialogs differ only in the Kind
 * their constructors pass. The constructor builds the radio buttons, the option list and the
 * buttons from that Kind. The first show fills them from the starting logic and function. OK, or a
 * double-click on an option, reads the checked radio and the selected option and has
 * CheckPinSelection judge them; it then either shows a message pair and stays open, or stores the
 * results and accepts.
 */
#include "drive/50PinSelectDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Radio ids and texts pair up by index, and the index is the logic value: 1100 is logic 0 and 1104
// is logic 4.
constexpr int kInputRadios[] = {1100, 1101, 1102, 1103, 1104};
constexpr const char* kInputRadioTexts[] = {"Active at low level", "Active at high level", "Active on the rising edge",
                                            "Active on the falling edge", "Active on both edges"};
constexpr int kOutputRadios[] = {1107, 1108};
constexpr const char* kOutputRadioTexts[] = {"Output low when active (optocoupler on)",
                                             "Output high when active (optocoupler off)"};

constexpr int kGroupSideMargin = 12;  // room for a group box's frame beside its controls
constexpr int kGroupTopMargin = 24;   // room for its title above them
constexpr int kListWidth = 280;   // the longest function names on one line
constexpr int kListHeight = 300;  // about fifteen options at once

}  // namespace

// The option list and the other pins' values are kept as const members, and the first show and OK
// both work from them.
C50PinSelectDlg::C50PinSelectDlg(const Kind& kind, int logic, int function, const QList<CParamOption>& functions,
                                 const QList<int>& otherValues, QWidget* parent)
    : QDialog(parent)
    , m_nLogic(logic)
    , m_nFunction(function)
    , m_kind(kind)
    , m_arrFunctions(functions)
    , m_arrOthers(otherValues)
{
    setWindowTitle(QString::fromLatin1(kind.caption));
    auto* logicGroup = new QGroupBox(QString::fromLatin1(kind.logicTitle), this);
    auto* functionGroup = new QGroupBox(QString::fromLatin1(kind.functionTitle), this);
    SetDlgCtrlID(logicGroup, kind.logicGroupId);
    SetDlgCtrlID(functionGroup, IDC_FUNCTION_GROUP);

    // Every control is the dialog's own child, so the language file reaches it
    // by its id: a group box only frames the controls laid over it.
    auto* logicLayout = new QVBoxLayout;
    // radioTexts is read at the same index as radioIds, so it must be at least as long.
    for (size_t i = 0; i < kind.radioIds.size(); ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kind.radioTexts[i]), this);
        SetDlgCtrlID(radio, kind.radioIds[i]);
        logicLayout->addWidget(radio);
        m_radios.append(radio);
    }
    logicLayout->addStretch();

    m_listFunctions = new QListWidget(this);
    SetDlgCtrlID(m_listFunctions, kind.listId);
    m_listFunctions->setMinimumSize(kListWidth, kListHeight);
    auto* functionLayout = new QVBoxLayout;
    functionLayout->addWidget(m_listFunctions);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    SetDlgCtrlID(ok, IDC_OK);
    SetDlgCtrlID(cancel, IDC_CANCEL);

    auto* groups = new QGridLayout;
    for (QLayout* inner : {static_cast<QLayout*>(logicLayout), static_cast<QLayout*>(functionLayout)})
        inner->setContentsMargins(kGroupSideMargin, kGroupTopMargin, kGroupSideMargin, kGroupSideMargin);
    // Each group box and its layout share one grid cell. The margins set above keep the controls
    // inside the frame and below its title.
    groups->addWidget(logicGroup, 0, 0);
    groups->addLayout(logicLayout, 0, 0);
    groups->addWidget(functionGroup, 0, 1);
    groups->addLayout(functionLayout, 0, 1);
    groups->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &C50PinSelectDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on an option runs the same checks as OK.
    connect(m_listFunctions, &QListWidget::itemDoubleClicked, this, &C50PinSelectDlg::OnOK);
}

C50PinSelectDlg::~C50PinSelectDlg() = default;

void C50PinSelectDlg::showEvent(QShowEvent* event)
{
    // Setup runs on the first show only, before the base handler, so a dialog that is shown again
    // keeps what the user last left in it.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool C50PinSelectDlg::OnInitDialog()
{
    // A value without a radio of its own checks the first.
    const int checked = m_nLogic > 0 && m_nLogic < m_radios.size() ? m_nLogic : 0;
    // For an output dialog, which has two radios, a logic of 5 checks radio 0; exactly one radio
    // ends up checked.
    for (int i = 0; i < m_radios.size(); ++i)
        m_radios[i]->setChecked(i == checked);
    m_listFunctions->clear();
    for (const CParamOption& option : m_arrFunctions) {
        m_listFunctions->addItem(option.m_strText);
        // Each match moves the current row, so when several options share a value the last one is
        // chosen. With no match no row is current, and OK passes no text on until the user picks
        // one.
        if (option.m_nValue == m_nFunction)
            m_listFunctions->setCurrentRow(m_listFunctions->count() - 1);
    }
    if (QListWidgetItem* current = m_listFunctions->currentItem())
        m_listFunctions->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    TranslateDialog(this, m_kind.idd);
    return true;
}

void C50PinSelectDlg::ShowPair(int n)
{
    // Message texts come in pairs of keys: with prefix 50PinDISelectDlg and n 3 they are
    // IDS_50PinDISelectDlg_3 and IDS_50PinDISelectDlg_4.
    const QString prefix = QStringLiteral("IDS_%1_").arg(QString::fromLatin1(m_kind.keyPrefix));
    prompt::MessageBox(GetLangString(prefix + QString::number(n)), GetLangString(prefix + QString::number(n + 1)),
                       prompt::MB_OK, this);
}

void C50PinSelectDlg::OnOK()
{
    // All radios are children of the dialog, so Qt's auto-exclusivity keeps at most one checked;
    // with none checked, m_nLogic keeps its value. It is written before the checks below, so a
    // refused OK still leaves the new logic in it.
    for (int i = 0; i < m_radios.size(); ++i) {
        if (m_radios[i]->isChecked())
            m_nLogic = i;
    }
    const QListWidgetItem* selected = m_listFunctions->currentItem();
    // A current item counts only while it is also selected.
    const bool any = selected && selected->isSelected();
    const QString text = any ? selected->text() : QString();
    const PinSelection selection = CheckPinSelection(any ? &text : nullptr, m_arrFunctions, m_arrOthers);
    switch (selection.fault) {
    // Both faults return before accept, so the dialog stays open with the user's choices.
    case PinSelection::NothingSelected: ShowPair(1); return;
    case PinSelection::AlreadyUsed: ShowPair(3); return;
    case PinSelection::None: break;
    }
    m_nFunction = selection.value;
    accept();
}

// Input kind: five radios for logic 0 to 4, under the caption Input terminal.
C50PinDISelectDlg::C50PinDISelectDlg(int logic, int function, const QList<CParamOption>& functions,
                                     const QList<int>& otherValues, QWidget* parent)
    : C50PinSelectDlg({IDD, "50PinDISelectDlg", IDC_FUNCTION_LIST, IDC_LOGIC_GROUP, kInputRadios, kInputRadioTexts,
                       "Logic", "Function", "Input terminal"},
                      logic, function, functions, otherValues, parent)
{
}

// Output kind: two radios for logic 0 and 1, under the caption Output terminal.
C50PinDOSelectDlg::C50PinDOSelectDlg(int logic, int function, const QList<CParamOption>& functions,
                                     const QList<int>& otherValues, QWidget* parent)
    : C50PinSelectDlg({IDD, "50PinDOSelectDlg", IDC_FUNCTION_LIST, IDC_LOGIC_GROUP, kOutputRadios, kOutputRadioTexts,
                       "Logic", "Function", "Output terminal"},
                      logic, function, functions, otherValues, parent)
{
}
