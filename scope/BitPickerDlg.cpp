/*
 * Builds dialogs in which the user ticks which bits of a 16-bit mask to show, and free functions
 * that produce the same names and colours from a mask without any dialog. The base class
 * constructor lays out one check box per item, in columns of eight. On first show it fills texts
 * and check states from the virtual ItemTexts that each subclass supplies. On OK it rewrites only
 * the item bits of m_nMask and collects the names and colours of the checked items. Subclasses
 * differ only in item count, texts, names and colour order.
 */
#include "scope/BitPickerDlg.h"

#include "controls/ColorRef.h"
#include "scope/IoFunctionNames.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Indexed by bit or item number; the DI picker and IoColour read it backwards, from index 15.
const std::array<int, 16> BitColourPalette = {
    MakeColorRef(139, 139, 0),  MakeColorRef(50, 205, 50),  MakeColorRef(255, 255, 0), MakeColorRef(0, 147, 0),
    MakeColorRef(255, 0, 0),    MakeColorRef(128, 255, 255), MakeColorRef(255, 0, 255), MakeColorRef(64, 128, 128),
    MakeColorRef(255, 128, 0),  MakeColorRef(150, 45, 255), MakeColorRef(165, 42, 0),  MakeColorRef(0, 64, 240),
    MakeColorRef(255, 0, 128),  MakeColorRef(255, 128, 128), MakeColorRef(0, 128, 255), MakeColorRef(0, 255, 128),
};

namespace {

constexpr int kRowsPerColumn = 8;  // longer lists continue in a second column

}  // namespace

CBitPickerDlg::CBitPickerDlg(int templateId, int firstCheckId, int items, uint16_t mask, QWidget* parent)
    : QDialog(parent)
    , m_nMask(mask)
    , m_nTemplateId(templateId)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    for (int k = 0; k < items; ++k) {
        auto* check = new QCheckBox(this);
        SetDlgCtrlID(check, firstCheckId + k);
        // Row k % 8, column k / 8: the ten DI items fill rows 0–7 of column 0, then rows 0–1 of
        // column 1 (items 8 and 9).
        grid->addWidget(check, k % kRowsPerColumn, k / kRowsPerColumn);
        m_checks.append(check);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgCtrlID(ok, 1);
    SetDlgCtrlID(cancel, 2);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CBitPickerDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CBitPickerDlg::showEvent(QShowEvent* event)
{
    // Runs once, on first show and not in the constructor, because ItemTexts is virtual and would
    // not reach the subclass while the base is still being constructed.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CBitPickerDlg::OnInitDialog()
{
    m_arrItemTexts = ItemTexts();
    for (int k = 0; k < ItemCount(); ++k) {
        m_checks[k]->setText(m_arrItemTexts.value(k));
        // Bit k of the given mask ticks box k: mask 0x0005 ticks items 0 and 2.
        m_checks[k]->setChecked(m_nMask & (1u << k));
    }
    // Last, so that a text the language file gives a check box wins.
    TranslateDialog(this, m_nTemplateId);
}

QString CBitPickerDlg::ItemName(int k) const
{
    return m_arrItemTexts.value(k);
}

void CBitPickerDlg::OnOK()
{
    // Cleared first so that pressing OK a second time does not append the names and colours twice.
    m_arrNames.clear();
    m_arrColours.clear();
    for (int k = 0; k < ItemCount(); ++k) {
        if (m_checks[k]->isChecked()) {
            // Only bits 0 to ItemCount() - 1 are touched: a DO picker given 0x0300 keeps bits 8
            // and 9 whatever is ticked.
            m_nMask |= uint16_t(1u << k);
            m_arrNames.append(ItemName(k));
            m_arrColours.append(ItemColour(k));
        } else {
            m_nMask &= uint16_t(~(1u << k));
        }
    }
    accept();
}

// --- CBitSelectDlg -------------------------------------------------------------------

CBitSelectDlg::CBitSelectDlg(uint16_t mask, const std::array<QString, 16>& bitNames, QWidget* parent)
    : CBitPickerDlg(IDD, IDC_FIRST_BIT, 16, mask, parent)
    , m_bitNames(bitNames)
{
}

QStringList CBitSelectDlg::ItemTexts()
{
    QStringList texts;
    // The shown text carries a "bitN: " prefix, but CBitSelectDlg::ItemName returns the bare bit
    // name, so m_arrNames gets no prefix.
    for (int k = 0; k < 16; ++k)
        texts.append(QStringLiteral("bit%1: ").arg(k) + m_bitNames[size_t(k)]);
    return texts;
}

// --- CDISelecDlg, CDOSelecDlg -------------------------------------------------------------

namespace {

// "DI%d:%s" with the functions of a connected drive, else the language's
// generic texts.
QStringList IoItemTexts(bool outputs, int items, const std::optional<QStringList>& names)
{
    const char* prefix = outputs ? "DO" : "DI";
    QStringList texts;
    if (names) {
        for (int k = 0; k < items; ++k)
            texts.append(QStringLiteral("%1%2:%3").arg(QLatin1String(prefix)).arg(k + 1).arg(names->value(k)));
    } else {
        const char* key = outputs ? "IDS_DOSelecDlg_6" : "IDS_DISelecDlg_6";
        for (int k = 0; k < items; ++k)
            texts.append(LangFormat(key, k + 1));
    }
    return texts;
}

int IoColour(bool outputs, int k)
{
    // The inputs take the palette from its end.
    return BitColourPalette[size_t(outputs ? k : 15 - k)];
}

QList<int> IoRegisters(int first, int items)
{
    QList<int> registers;
    // Registers are two apart: item 3 gets first + 6.
    for (int k = 0; k < items; ++k)
        registers.append(first + 2 * k);
    return registers;
}

}  // namespace

BitPickerResult IoPickerResult(bool outputs, uint16_t mask, const std::optional<QStringList>& functionNames)
{
    const int items = outputs ? CDOSelecDlg::kItems : CDISelecDlg::kItems;
    const QStringList texts = IoItemTexts(outputs, items, functionNames);
    BitPickerResult result;
    for (int k = 0; k < items; ++k) {
        // Unlike OnOK, bits above the item count are dropped from result.mask: mask 0x0401 gives
        // 0x0001 for either picker.
        if (!(mask & (1u << k)))
            continue;
        result.mask |= uint16_t(1u << k);
        result.names.append(texts.value(k));
        result.colours.append(IoColour(outputs, k));
    }
    return result;
}

BitPickerResult BitChannelPickerResult(uint16_t mask, const std::array<QString, 16>& bitNames)
{
    BitPickerResult result;
    // The whole mask is kept, since the sixteen items cover every bit.
    result.mask = mask;
    for (int k = 0; k < 16; ++k) {
        if (mask & (1u << k)) {
            result.names.append(bitNames[size_t(k)]);
            result.colours.append(BitColourPalette[size_t(k)]);
        }
    }
    return result;
}

CDISelecDlg::CDISelecDlg(uint16_t mask, QWidget* parent, const std::optional<QStringList>& names)
    : CBitPickerDlg(IDD, IDC_FIRST_DI, kItems, mask, parent)
    , m_arrRegisters(IoRegisters(iofunc::kDiFunctionRegister, kItems))
    , m_names(names)
{
}

QStringList CDISelecDlg::ItemTexts()
{
    return IoItemTexts(false, kItems, m_names);
}

CDOSelecDlg::CDOSelecDlg(uint16_t mask, QWidget* parent, const std::optional<QStringList>& names)
    : CBitPickerDlg(IDD, IDC_FIRST_DO, kItems, mask, parent)
    , m_arrRegisters(IoRegisters(iofunc::kDoFunctionRegister, kItems))
    , m_names(names)
{
}

QStringList CDOSelecDlg::ItemTexts()
{
    return IoItemTexts(true, kItems, m_names);
}
