/*
 * Builds and drives the function-code dialog. BuildControls creates every control with its control
 * id and wires the signals, and OnInitDialog then fills the controls for add or modify mode, so
 * the two must run in that order. The m_bWidth16/m_bWidth32 and m_bSigned/m_bUnsigned flags hold
 * the state of the radio pairs, and UpdateRadioChecks copies them onto the buttons. Saves and
 * option changes pass the edits' text to m_edit; the dialog reacts only to what m_edit reports
 * back: it clears the code, asks for a group name or shows a widened maximum. The event filter
 * fills each combo's list just before it opens.
 */
#include "params/DlgParamNewFunction.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// OnChangeCode checks a group only once the code has exactly this many characters; the group is
// the first three of them, upper-cased.
constexpr int kCodeLength = 5;        // Hggii
constexpr int kEditWidth = 200;       // room for a long parameter name
constexpr int kAreaTopMargin = 22;    // keeps a group box's controls below its title
constexpr int kAreaSideMargin = 12;   // and inside its frame

// Looks up a language-file text by its key, which is read as Latin-1.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// True for the keys that open a combo box's list. F4, which would too, is
// the emergency stop in every window of the program and never reaches it.
bool IsDropDownKey(const QKeyEvent* key)
{
    const bool alt = key->modifiers() & Qt::AltModifier;
    return alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up);
}

}  // namespace

// Delegates to the full constructor with the application's system object, so both the dialog and
// m_edit work on theApp.m_SysParam.
CDlgParamNewFunction::CDlgParamNewFunction(int addMode, const CParamRecord& record, QWidget* parent)
    : CDlgParamNewFunction(theApp.m_SysParam, addMode, record, parent)
{
}

CDlgParamNewFunction::CDlgParamNewFunction(CSysParam& sys, int addMode, const CParamRecord& record,
                                           QWidget* parent)
    : QDialog(parent)
    , m_bAddMode(addMode ? 1 : 0)
    , m_record(record)
    , m_sys(sys)
    , m_edit(sys, this)
{
    // The controls must exist before OnInitDialog fills them. The signals are already connected,
    // so texts set during initialisation run OnChangeCode; in add mode the starting "H" is one
    // character long and only hides the group-name edit.
    BuildControls();
    OnInitDialog();
}

CDlgParamNewFunction::~CDlgParamNewFunction() = default;

// Stored in m_edit, which calls it after table changes; a second call replaces the earlier hook.
void CDlgParamNewFunction::SetEditorRefresh(std::function<void(const QString& groupNo)> refresh)
{
    m_edit.m_pfnRefreshEditor = std::move(refresh);
}

void CDlgParamNewFunction::BuildControls()
{
    setWindowTitle(QStringLiteral("Function code"));
    // The group boxes come first so that the controls drawn inside them stay
    // on top; every control is a direct child of the dialog, as the language
    // file addresses it.
    auto* definition = new QGroupBox(QStringLiteral("Parameter"), this);
    SetDlgCtrlID(definition, IDC_DEFINITION_AREA);
    m_gbOptions = new QGroupBox(QStringLiteral("Options"), this);
    SetDlgCtrlID(m_gbOptions, IDC_OPTION_AREA);

    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        SetDlgCtrlID(e, id);
        e->setMinimumWidth(kEditWidth);
        return e;
    };
    auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        // Editable so the combo can show a prompt text, while NoInsert keeps typed text out of the
        // list that only the drop-down handlers fill.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        SetDlgCtrlID(c, id);
        c->installEventFilter(this);  // the list is filled when it drops down
        return c;
    };
    auto radio = [this](int id, const char* text) {
        auto* r = new QRadioButton(QString::fromLatin1(text), this);
        r->setAutoExclusive(false);  // each click flips its pair, checked or not
        SetDlgCtrlID(r, id);
        return r;
    };
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        // With autoDefault off, a focused button does not take Enter from Save, the one default
        // button.
        b->setAutoDefault(false);
        SetDlgCtrlID(b, id);
        return b;
    };

    m_cbTemplate = combo(IDC_TEMPLATE);
    m_editCode = edit(IDC_CODE);
    m_editName = edit(IDC_NAME);
    m_editCurValue = edit(IDC_CUR_VALUE);
    m_editDefault = edit(IDC_DEFAULT);
    m_editMin = edit(IDC_MIN);
    m_editMax = edit(IDC_MAX);
    m_editUnit = edit(IDC_UNIT);
    m_rbWidth16 = radio(IDC_WIDTH16, "16 bits");
    m_rbWidth32 = radio(IDC_WIDTH32, "32 bits");
    m_rbSigned = radio(IDC_SIGNED, "Yes");
    m_rbUnsigned = radio(IDC_UNSIGNED, "No");
    m_editGroupName = edit(IDC_GROUP_NAME);
    m_cbOptions = combo(IDC_OPTIONS);
    m_editOptionValue = edit(IDC_OPTION_VALUE);
    m_editOptionText = edit(IDC_OPTION_TEXT);
    m_btnOptionAdd = button(IDC_OPTION_ADD, "Add or change");
    m_btnOptionDelete = button(IDC_OPTION_DELETE, "Delete");
    m_btnSave = button(IDC_SAVE, "Save");
    m_btnReturn = button(IDC_RETURN, "Return");
    m_btnSave->setDefault(true);  // Enter saves

    auto* fields = new QGridLayout;
    fields->setContentsMargins(kAreaSideMargin, kAreaTopMargin, kAreaSideMargin, kAreaSideMargin);
    fields->addWidget(m_cbTemplate, 0, 0, 1, 3);
    const struct {
        const char* label;
        QWidget* first;
        QWidget* second;
    } rows[] = {
        {"Function code", m_editCode, nullptr}, {"Name", m_editName, nullptr},
        {"Current value", m_editCurValue, nullptr}, {"Default", m_editDefault, nullptr},
        {"Minimum", m_editMin, nullptr}, {"Maximum", m_editMax, nullptr},
        {"Unit", m_editUnit, nullptr}, {"Width", m_rbWidth16, m_rbWidth32},
        {"Negative values", m_rbSigned, m_rbUnsigned},
    };
    // Rows start at 1 because the template combo fills row 0. Label ids run on from
    // IDC_LABEL_FIRST in row order, so the ninth row, Negative values, gets IDC_LABEL_FIRST + 8.
    int row = 1;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.label), this);
        SetDlgCtrlID(label, IDC_LABEL_FIRST + row - 1);
        fields->addWidget(label, row, 0);
        // A row with a radio pair puts one button in column 1 and one in column 2; a single edit
        // spans both columns.
        if (r.second) {
            fields->addWidget(r.first, row, 1);
            fields->addWidget(r.second, row, 2);
        } else {
            fields->addWidget(r.first, row, 1, 1, 2);
        }
        ++row;
    }
    // The group-name edit takes the row after the last labelled row and spans all three columns;
    // OnInitDialog hides it until a new group needs a name.
    fields->addWidget(m_editGroupName, row, 0, 1, 3);

    auto* options = new QVBoxLayout;
    options->setContentsMargins(kAreaSideMargin, kAreaTopMargin, kAreaSideMargin, kAreaSideMargin);
    options->addWidget(m_cbOptions);
    options->addWidget(m_editOptionValue);
    options->addWidget(m_editOptionText);
    auto* optionButtons = new QHBoxLayout;
    optionButtons->addWidget(m_btnOptionAdd);
    optionButtons->addWidget(m_btnOptionDelete);
    options->addLayout(optionButtons);
    options->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnReturn);

    auto* grid = new QGridLayout(this);
    // Each group box and its layout share one grid cell. The box draws the frame and the layout's
    // margins place the controls inside it. The box is added first so it lies beneath them.
    grid->addWidget(definition, 0, 0);
    grid->addLayout(fields, 0, 0);
    grid->addWidget(m_gbOptions, 0, 1);
    grid->addLayout(options, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);

    connect(m_btnSave, &QPushButton::clicked, this, &CDlgParamNewFunction::SaveToDatabase);
    // Return ends the dialog as accepted; every save was already written when it was made.
    connect(m_btnReturn, &QPushButton::clicked, this, &QDialog::accept);
    // activated fires only when the user picks from the list, not when the handlers set the edit
    // text.
    connect(m_cbTemplate, &QComboBox::activated, this, &CDlgParamNewFunction::OnSelChangeTemplate);
    connect(m_rbWidth16, &QRadioButton::clicked, this, &CDlgParamNewFunction::OnRadioWidth16);
    connect(m_rbWidth32, &QRadioButton::clicked, this, &CDlgParamNewFunction::OnRadioWidth32);
    connect(m_rbSigned, &QRadioButton::clicked, this, &CDlgParamNewFunction::OnRadioSign);
    connect(m_rbUnsigned, &QRadioButton::clicked, this, &CDlgParamNewFunction::OnRadioSign);
    // textChanged also fires on setText, so a template choice or a cleared code runs OnChangeCode
    // too.
    connect(m_editCode, &QLineEdit::textChanged, this, &CDlgParamNewFunction::OnChangeCode);
    connect(m_btnOptionAdd, &QPushButton::clicked, this, &CDlgParamNewFunction::OnAddOption);
    connect(m_cbOptions, &QComboBox::activated, this, &CDlgParamNewFunction::OnSelChangeOption);
    connect(m_btnOptionDelete, &QPushButton::clicked, this, &CDlgParamNewFunction::OnDeleteOption);
}

bool CDlgParamNewFunction::OnInitDialog()
{
    TranslateDialog(this, IDD);
    // Nothing comes from a template until one is chosen in the combo.
    m_strTemplateCode.clear();
    m_nTemplateInput = 0;
    // Add mode: the group-name edit is pre-filled with the prompt text but stays hidden until
    // OnChangeCode meets an unknown group, and the option area is not used.
    if (m_bAddMode) {
        InitAddMode();
        m_editGroupName->setText(Text("IDS_DlgParamNewFunction_1"));
        m_editGroupName->hide();
        ShowOptionArea(false);
        return true;
    }
    InitModifyMode();
    // A code chosen from options (input flag 1) keeps its width and sign fixed and shows the
    // option area, with prompt texts in its edits and combo. Any other code hides the option area.
    if (m_record.m_nInput == 1) {
        for (QRadioButton* r : {m_rbWidth16, m_rbWidth32, m_rbSigned, m_rbUnsigned})
            r->setEnabled(false);
        m_editOptionValue->setText(Text("IDS_DlgParamNewFunction_19"));
        m_editOptionText->setText(Text("IDS_DlgParamNewFunction_20"));
        m_cbOptions->setEditText(Text("IDS_DlgParamNewFunction_21"));
    } else {
        ShowOptionArea(false);
    }
    // The group-name edit starts hidden in modify mode as well.
    m_editGroupName->hide();
    return true;
}

void CDlgParamNewFunction::InitAddMode()
{
    // In both modes the title ends with the system object's m_strDSN.
    setWindowTitle(Text("IDS_DlgParamNewFunction_23") + m_sys.m_strDSN);
    m_editCode->setText(QStringLiteral("H"));
    m_editName->setText(Text("IDS_DlgParamNewFunction_24"));
    // A new code starts as 16 bits and signed.
    m_bWidth16 = 1;
    m_bWidth32 = 0;
    m_bSigned = 1;
    m_bUnsigned = 0;
    UpdateRadioChecks();
    m_cbTemplate->setEditText(Text("IDS_DlgParamNewFunction_25"));
}

void CDlgParamNewFunction::InitModifyMode()
{
    setWindowTitle(Text("IDS_DlgParamNewFunction_26") + m_sys.m_strDSN);
    m_editCode->setText(m_record.m_strNum);
    m_editName->setText(m_record.m_strName);
    m_editCurValue->setText(QString::number(m_record.m_nCurValue));
    m_editDefault->setText(QString::number(m_record.m_nDefaultValue));
    m_editMin->setText(QString::number(m_record.m_nMin));
    m_editMax->setText(QString::number(m_record.m_nMax));
    m_editUnit->setText(m_record.m_strUnit);
    SetRadiosFrom(m_record);
    // An existing code takes nothing from a template, and its code edit is read-only, so the save
    // applies to the record being modified.
    m_cbTemplate->hide();
    m_btnSave->setText(Text("IDS_DlgParamNewFunction_27"));
    m_editCode->setReadOnly(true);
}

// Any width other than 16 or 32 leaves the width pair as it was. Sign 0 checks No; any other sign
// checks Yes. Example: width 32 and sign 0 give m_bWidth16 0, m_bWidth32 1, m_bSigned 0,
// m_bUnsigned 1.
void CDlgParamNewFunction::SetRadiosFrom(const CParamRecord& record)
{
    // The pair states follow the buttons, so the next click flips from what is shown.
    if (record.m_nWidth == 16 || record.m_nWidth == 32) {
        m_bWidth16 = record.m_nWidth == 16;
        m_bWidth32 = record.m_nWidth == 32;
    }
    m_bSigned = record.m_nSign != 0;
    m_bUnsigned = record.m_nSign == 0;
    UpdateRadioChecks();
}

void CDlgParamNewFunction::UpdateRadioChecks()
{
    // The flags decide: whatever checked state a click left on a button is overwritten here.
    m_rbWidth16->setChecked(m_bWidth16 != 0);
    m_rbWidth32->setChecked(m_bWidth32 != 0);
    m_rbSigned->setChecked(m_bSigned != 0);
    m_rbUnsigned->setChecked(m_bUnsigned != 0);
}

// Swaps the pair on every click. From (1, 0) it goes to (0, 1), and clicking 16 again brings back
// (1, 0); so clicking a checked button unchecks it and checks its partner.
void CDlgParamNewFunction::OnRadioWidth16()
{
    m_bWidth32 = m_bWidth16;
    m_bWidth16 = !m_bWidth16;
    UpdateRadioChecks();
}

void CDlgParamNewFunction::OnRadioWidth32()
{
    m_bWidth16 = m_bWidth32;
    m_bWidth32 = !m_bWidth32;
    UpdateRadioChecks();
}

// Connected to both Yes and No, so either button flips the sign pair in the same way.
void CDlgParamNewFunction::OnRadioSign()
{
    m_bUnsigned = m_bSigned;
    m_bSigned = !m_bSigned;
    UpdateRadioChecks();
}

void CDlgParamNewFunction::ShowOptionArea(bool show)
{
    // Covers the group box frame as well as the controls inside it.
    for (QWidget* w : std::initializer_list<QWidget*>{m_gbOptions, m_btnOptionDelete, m_cbOptions, m_editOptionText,
                                                      m_editOptionValue, m_btnOptionAdd})
        w->setVisible(show);
}

void CDlgParamNewFunction::OnDropDownTemplate()
{
    // Lists every code in m_arrParams, sorted without regard to case; duplicates are kept.
    QStringList codes;
    for (const CParamRecord& record : m_sys.m_arrParams)
        codes << record.m_strNum;
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // clear() also empties the edit text, so the prompt text is set again after refilling.
    m_cbTemplate->clear();
    m_cbTemplate->addItems(codes);
    m_cbTemplate->setEditText(Text("IDS_DlgParamNewFunction_22"));
}

void CDlgParamNewFunction::OnSelChangeTemplate(int index)
{
    CParamRecord found;
    // If the code is no longer found, every field and the template choice stay unchanged.
    if (index < 0 || !m_sys.FindParameterByCode(m_cbTemplate->itemText(index), found))
        return;
    // Remembered for SaveToDatabase, which passes both values to m_edit.Save.
    m_strTemplateCode = found.m_strNum;
    m_nTemplateInput = found.m_nInput;
    m_editCode->setText(found.m_strNum);
    m_editCurValue->setText(QString::number(found.m_nCurValue));
    m_editDefault->setText(QString::number(found.m_nDefaultValue));
    m_editMax->setText(QString::number(found.m_nMax));
    m_editMin->setText(QString::number(found.m_nMin));
    m_editName->setText(found.m_strName);
    m_editUnit->setText(found.m_strUnit);
    SetRadiosFrom(found);
}

void CDlgParamNewFunction::PromptForGroupName()
{
    // Sets the prompt text again each time, replacing any name already typed, and selects it so
    // typing overwrites it.
    m_editGroupName->setText(Text("IDS_DlgParamNewFunction_1"));
    m_editGroupName->show();
    m_editGroupName->setFocus();
    m_editGroupName->selectAll();
}

void CDlgParamNewFunction::OnChangeCode()
{
    // In modify mode the code edit is read-only, so this check applies only when adding.
    if (!m_bAddMode)
        return;
    const QString code = m_editCode->text();
    // A code that is not yet full length has no group, so the name edit is hidden again.
    if (code.size() != kCodeLength) {
        m_editGroupName->hide();
        return;
    }
    // Example: "h0c02" gives group "H0C". The compare with the stored group numbers is
    // case-sensitive, so the upper-casing is needed.
    const QString group = code.left(3).toUpper();
    for (const CGroupRecord& known : m_sys.m_arrGroups) {
        if (known.m_strGroupNo == group) {
            m_editGroupName->hide();
            return;
        }
    }
    // For an unknown group the user is told first and then asked for the new group's name, which
    // SaveToDatabase sends along with the fields.
    prompt::MessageBox(Text("IDS_DlgParamNewFunction_28"), Text("IDS_DlgParamNewFunction_29"), prompt::MB_OK, this);
    PromptForGroupName();
}

void CDlgParamNewFunction::SaveToDatabase()
{
    // Each edit is read as text. The width is 32 only when the 32-bit button is checked, otherwise
    // 16; the sign is 1 only when Yes is checked.
    CFunctionCodeFields fields;
    fields.m_strCode = m_editCode->text();
    fields.m_strName = m_editName->text();
    fields.m_strCurValue = m_editCurValue->text();
    fields.m_strDefault = m_editDefault->text();
    fields.m_strMin = m_editMin->text();
    fields.m_strMax = m_editMax->text();
    fields.m_strUnit = m_editUnit->text();
    fields.m_strGroupName = m_editGroupName->text();
    fields.m_nWidth = m_rbWidth32->isChecked() ? 32 : 16;
    fields.m_nSign = m_rbSigned->isChecked() ? 1 : 0;

    // check stays kCheckOk unless Save reports a failed check; the dialog stays open either way.
    CFunctionCodeEdit::Check check = CFunctionCodeEdit::kCheckOk;
    m_edit.Save(m_bAddMode, fields, m_strTemplateCode, m_nTemplateInput, &check);
    // A code of the wrong length is cleared for retyping (in add mode this also hides the
    // group-name edit, through OnChangeCode); a missing group name brings the prompt back.
    if (check == CFunctionCodeEdit::kCodeLength)
        m_editCode->clear();
    else if (check == CFunctionCodeEdit::kGroupNameEmpty)
        PromptForGroupName();
}

void CDlgParamNewFunction::OnDropDownOptions()
{
    // The record is reloaded first so the list shows the options as stored, including any just
    // added or deleted.
    m_cbOptions->clear();
    m_edit.ReloadRecord(m_record);
    for (const CParamOption& option : m_record.m_arrOptions)
        m_cbOptions->addItem(CFunctionCodeEdit::OptionEntry(option));
}

void CDlgParamNewFunction::OnSelChangeOption(int index)
{
    QString value, text;
    // If SplitOptionEntry cannot split an entry, both edits stay unchanged.
    if (index < 0 || !CFunctionCodeEdit::SplitOptionEntry(m_cbOptions->itemText(index), &value, &text))
        return;
    m_editOptionValue->setText(value);
    m_editOptionText->setText(text);
}

void CDlgParamNewFunction::OnAddOption()
{
    // When m_edit reports that the maximum was widened, the Maximum edit shows nNewMax.
    const CFunctionCodeEdit::OptionOutcome outcome =
        m_edit.AddOption(m_record, m_editOptionValue->text(), m_editOptionText->text());
    if (outcome.bMaxWidened)
        m_editMax->setText(QString::number(outcome.nNewMax));
}

void CDlgParamNewFunction::OnDeleteOption()
{
    // The option list is refilled only after a delete that reloaded the record.
    if (m_edit.DeleteOption(m_record, m_editOptionValue->text()).bReloaded)
        OnDropDownOptions();
}

bool CDlgParamNewFunction::eventFilter(QObject* watched, QEvent* event)
{
    // The lists are filled just before they open, by mouse or by keyboard.
    bool opens = false;
    // A left mouse press or Alt+Up/Down counts as opening; other events pass through.
    if (event->type() == QEvent::MouseButtonPress)
        opens = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    else if (event->type() == QEvent::KeyPress)
        opens = IsDropDownKey(static_cast<QKeyEvent*>(event));
    if (opens && watched == m_cbTemplate)
        OnDropDownTemplate();
    else if (opens && watched == m_cbOptions)
        OnDropDownOptions();
    // The event is never consumed, so the combo still gets the press or key and opens with the
    // list just filled.
    return QDialog::eventFilter(watched, event);
}
