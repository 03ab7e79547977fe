// What the new oscilloscope records: the capture mode and the channels it
// enables, the bit channels of slots 3 and 4 and their bits, the presets and
// the trigger.
#include "scope/NewScopeView.h"

#include "controls/TipComboBox.h"
#include "scope/BitPickerDlg.h"
#include "scope/NewTrigerDlg.h"
#include "scope/ScopeCapture.h"
#include "scope/VScope.h"
#include "shell/core/ControlId.h"
#include "shell/core/VelmoraApp.h"

#include <QPushButton>

namespace {

// The channel codes a preset selects, by mode: channels 1 to 4 (0: the list
// keeps its entry; kFirstEntry: the list's first entry).
constexpr int kFirstEntry = -1;
struct Preset {
    int codes[5][4];
};
constexpr Preset kPosition = {{{128, 129, 130, 132}, {130, 0, 128, 129}, {128, 0, 130, 0}, {128, 0, 0, 0}, {128, 0, 0, 0}}};
constexpr Preset kSpeed = {{{131, 132, 134, 135}, {131, 0, 132, 135}, {131, 0, 132, 0}, {131, 0, 0, 0}, {131, 0, 0, 0}}};
constexpr Preset kTorque = {
    {{134, 135, 132, kFirstEntry}, {134, 0, 135, 132}, {134, 0, 135, 0}, {134, 0, 0, 0}, {134, 0, 0, 0}}};

// The channels a mode records: 1 always, 2 in mode 0, 3 in modes 0 to 2, 4 in modes 0 and 1.
bool ModeEnables(int mode, int channel)
{
    switch (channel) {
    case 0: return true;
    case 1: return mode == 0;
    case 2: return mode >= 0 && mode <= 2;
    case 3: return mode == 0 || mode == 1;
    default: return false;
    }
}

// The first entry of a list that begins with text, as a list's select-by-text
// search finds it (without regard to case); -1 when none does.
int FindPrefixEntry(const QComboBox* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

}  // namespace

// --- modes and channel controls ------------------------------------------------------------

void CNewScopeView::EnableChannelControls(int channel, bool enable)
{
    const ChannelIds& ids = kChannelIds[channel];
    Control(ids.colour)->setEnabled(enable);
    // Zoom keeps the scale controls off, whatever changes the channels meanwhile.
    const bool scale = enable && !m_Scope->m_bZoom;
    for (int id : {ids.autoScale, ids.value, ids.up, ids.down})
        Control(id)->setEnabled(scale);
    // Channels 1 and 2 have no bit button; their hide button goes with the rest.
    if (channel < 2)
        Control(ids.hide)->setEnabled(enable);
}

void CNewScopeView::EnableBitChannel(int channel, bool enable)
{
    const ChannelIds& ids = kChannelIds[channel];
    CTipComboBox* list = m_comboChannel[size_t(channel)];
    list->setEnabled(enable);
    if (list->currentIndex() < 0 && list->count() > 0)
        list->setCurrentIndex(0);
    const int code = scopefiles::FindChannelCode(m_arrChannelDefs, m_arrBitChannelDefs, list->currentText());
    const bool bits = code > 0 && code < scopecapture::kFirstAnalogCode && enable;
    Control(ids.bit)->setEnabled(bits);
    EnableChannelControls(channel, !bits && enable);
}

void CNewScopeView::RefreshChannelControls()
{
    const int mode = std::max(0, m_comboMode->currentIndex());
    for (int channel = 0; channel < 4; ++channel) {
        const bool enable = ModeEnables(mode, channel);
        const int code = channel < 2 ? 0
                                     : scopefiles::FindChannelCode(m_arrChannelDefs, m_arrBitChannelDefs,
                                                                   m_comboChannel[size_t(channel)]->currentText());
        const bool bits = code > 0 && code < scopecapture::kFirstAnalogCode;
        EnableChannelControls(channel, enable && !bits);
    }
}

void CNewScopeView::OnModeChanged()
{
    const int mode = std::max(0, m_comboMode->currentIndex());
    for (int channel = 0; channel < 2; ++channel) {
        const bool enable = ModeEnables(mode, channel);
        m_comboChannel[size_t(channel)]->setEnabled(enable);
        EnableChannelControls(channel, enable);
    }
    EnableBitChannel(2, ModeEnables(mode, 2));
    EnableBitChannel(3, ModeEnables(mode, 3));
    // The trigger words name channels and points of one layout.
    if (mode != s_nScopeMode)
        s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
    s_nScopeMode = mode;
}

void CNewScopeView::OnBitChannelChanged(int channel)
{
    const ChannelIds& ids = kChannelIds[channel];
    CTipComboBox* list = m_comboChannel[size_t(channel)];
    if (list->currentIndex() < 0 && list->count() > 0)
        list->setCurrentIndex(0);
    const QString word = QString::fromLatin1(channel == 2 ? "DI" : "DO");
    const QString name = list->currentText();
    auto* button = qobject_cast<QPushButton*>(Control(ids.bit));
    // A channel the mode does not record keeps its controls off.
    const bool enabled = list->isEnabled();
    if (name == word) {
        button->setText(word);
        button->setEnabled(enabled);
        EnableChannelControls(channel, false);
    } else if (scopefiles::FindBitChannelIndex(m_arrBitChannelDefs, name) >= 0) {
        button->setText(QStringLiteral("bit"));
        button->setEnabled(enabled);
        EnableChannelControls(channel, false);
    } else {
        button->setText(word);
        button->setEnabled(false);
        EnableChannelControls(channel, enabled);
    }
}

void CNewScopeView::OnChannel3Changed()
{
    OnBitChannelChanged(2);
}

void CNewScopeView::OnChannel4Changed()
{
    OnBitChannelChanged(3);
}

// --- bits of a bit channel -------------------------------------------------------------------

void CNewScopeView::SelectBits(int channel)
{
    const QString name = m_comboChannel[size_t(channel)]->currentText();
    const int code = scopefiles::FindChannelCode(m_arrChannelDefs, m_arrBitChannelDefs, name);
    const int word = channel == 2 ? scopefiles::kCodeDI : scopefiles::kCodeDO;
    if (code == word) {
        // A connected drive names its inputs or outputs: read first, on the worker.
        if (theApp.m_SysParam.m_bConnected)
            StartNamesRead(channel, channel == 2, channel == 3);
        else
            OpenBitPicker(channel, std::nullopt);
    } else if (code >= 3 && code < scopecapture::kFirstAnalogCode) {
        OpenBitPicker(channel, std::nullopt);
    }
}

void CNewScopeView::OpenBitPicker(int channel, const std::optional<QStringList>& names)
{
    const QString name = m_comboChannel[size_t(channel)]->currentText();
    const int code = scopefiles::FindChannelCode(m_arrChannelDefs, m_arrBitChannelDefs, name);
    const int word = channel == 2 ? scopefiles::kCodeDI : scopefiles::kCodeDO;
    std::unique_ptr<CBitPickerDlg> picker;
    int stored = code;
    if (code == word) {
        const uint16_t mask = scopefiles::GetBitSelection(s_arrBitSelections, code);
        if (channel == 2)
            picker = std::make_unique<CDISelecDlg>(mask, this, names);
        else
            picker = std::make_unique<CDOSelecDlg>(mask, this, names);
    } else if (code >= 3 && code < scopecapture::kFirstAnalogCode) {
        const int row = scopefiles::FindBitChannelIndex(m_arrBitChannelDefs, name);
        if (row < 0)
            return;
        const BitChannelDef& def = m_arrBitChannelDefs[row];
        stored = def.code;
        picker = std::make_unique<CBitSelectDlg>(scopefiles::GetBitSelection(s_arrBitSelections, def.code),
                                                 def.bitNames, this);
    } else {
        return;
    }
    if (picker->exec() != QDialog::Accepted)
        return;
    scopefiles::SetBitSelection(s_arrBitSelections, stored, picker->m_nMask);
    // The lanes are named as this picker named its items, now and after a language switch.
    if (code == word) {
        QList<int>& functions = channel == 2 ? s_ioFunctions.inputs : s_ioFunctions.outputs;
        functions = names ? (channel == 2 ? m_ioFunctions.inputs : m_ioFunctions.outputs) : QList<int>();
    }
    // What the picker handed back, as every later use names it.
    (channel == 2 ? s_BitSel3 : s_BitSel4) = BitSelectionOf(stored);
    // A bit channel of the chart that holds this code's words draws the new bits.
    for (int slot = 0; slot < 2; ++slot) {
        if (m_nBitLaneCodes[size_t(slot)] == stored && m_Scope->m_BitChannel[slot].GetCount() > 0) {
            ApplyBitSelection(slot);
            m_Scope->Redraw();
        }
    }
}

ScopeBitSelection CNewScopeView::BitSelectionOf(int code) const
{
    const uint16_t mask = scopefiles::GetBitSelection(s_arrBitSelections, code);
    BitPickerResult result;
    if (code == scopefiles::kCodeDI || code == scopefiles::kCodeDO) {
        const bool outputs = code == scopefiles::kCodeDO;
        const QList<int>& functions = outputs ? s_ioFunctions.outputs : s_ioFunctions.inputs;
        std::optional<QStringList> names;
        if (!functions.isEmpty()) {
            // The option texts of the parameter table of the current language.
            CParamRecord record;
            const QString parameter = outputs ? iofunc::kDoParameter : iofunc::kDiParameter;
            const QList<CParamOption> options =
                theApp.m_SysParam.FindParameterByCode(parameter, record) ? record.m_arrOptions : QList<CParamOption>();
            names = iofunc::FunctionNames(options, functions);
        }
        result = IoPickerResult(outputs, mask, names);
    } else {
        for (const BitChannelDef& def : m_arrBitChannelDefs) {
            if (def.code == code) {
                result = BitChannelPickerResult(mask, def.bitNames);
                break;
            }
        }
    }
    return {result.mask, result.names, result.colours};
}

void CNewScopeView::ApplyBitSelection(int slot)
{
    const int code = m_nBitLaneCodes[size_t(slot)];
    if (code == 0)
        return;
    ScopeBitSelection& selection = slot == 0 ? s_BitSel3 : s_BitSel4;
    selection = BitSelectionOf(code);
    m_Scope->m_BitChannel[slot].SetBits(selection.mask, selection.names, selection.colours);
}

void CNewScopeView::OnSelectDIBits()
{
    SelectBits(2);
}

void CNewScopeView::OnSelectDOBits()
{
    SelectBits(3);
}

// --- presets ---------------------------------------------------------------------------------

void CNewScopeView::ApplyPreset(const int (&codes)[4])
{
    for (int channel = 0; channel < 4; ++channel) {
        CTipComboBox* list = m_comboChannel[size_t(channel)];
        const int code = codes[channel];
        if (code == kFirstEntry) {
            if (list->count() > 0)
                list->setCurrentIndex(0);
            continue;
        }
        if (code == 0)
            continue;
        // A code the table does not have names no entry: the list keeps its own.
        const QString name = scopefiles::FindChannelName(m_arrChannelDefs, code);
        const int index = name.isEmpty() ? -1 : FindPrefixEntry(list, name);
        if (index >= 0)
            list->setCurrentIndex(index);
    }
    OnChannel3Changed();
    OnChannel4Changed();
}

void CNewScopeView::OnPresetPosition()
{
    ApplyPreset(kPosition.codes[std::clamp(m_comboMode->currentIndex(), 0, 4)]);
}

void CNewScopeView::OnPresetSpeed()
{
    ApplyPreset(kSpeed.codes[std::clamp(m_comboMode->currentIndex(), 0, 4)]);
}

void CNewScopeView::OnPresetTorque()
{
    ApplyPreset(kTorque.codes[std::clamp(m_comboMode->currentIndex(), 0, 4)]);
}

// --- trigger ---------------------------------------------------------------------------------

QList<TriggerChannelInfo> CNewScopeView::TriggerSources() const
{
    QList<TriggerChannelInfo> sources;
    for (int channel = 0; channel < 4; ++channel) {
        const CTipComboBox* list = m_comboChannel[size_t(channel)];
        if (!list->isEnabled())
            continue;
        const QString name = list->currentText();
        if (channel >= 2
            && scopefiles::FindChannelCode(m_arrChannelDefs, m_arrBitChannelDefs, name) < scopecapture::kFirstAnalogCode)
            continue;
        const int row = scopefiles::FindChannelIndex(m_arrChannelDefs, name);
        if (row < 0 || m_arrChannelDefs[row].code < scopecapture::kFirstAnalogCode)
            continue;
        const ScopeChannelDef& def = m_arrChannelDefs[row];
        sources.append({def.name, def.rangeLow, def.rangeHigh, channel + 1, def.scale});
    }
    return sources;
}

void CNewScopeView::OnTriggerSettings()
{
    // A connected drive names its inputs and outputs: read first, on the worker.
    if (theApp.m_SysParam.m_bConnected)
        StartNamesRead(kNamesForTrigger, true, true);
    else if (m_nCapture == Capture::Idle && !m_bClosing)
        OpenTriggerDialog(std::nullopt);
}

void CNewScopeView::OpenTriggerDialog(const std::optional<iofunc::IoNames>& names)
{
    const int mode = std::max(0, m_comboMode->currentIndex());
    const int points = scopecapture::ShownPoints(mode, s_nScopePoints);
    bool fresh = true;
    for (uint16_t word : s_NewTriggerWords)
        fresh = fresh && word == 0;
    CNewTrigerDlg dialog(TriggerSources(), points, fresh, this, names);
    if (dialog.exec() == QDialog::Accepted)
        s_NewTriggerWords = dialog.m_Words;
}

// --- controls a single capture locks ---------------------------------------------------------------

void CNewScopeView::SaveEnabledControls()
{
    m_arrSavedEnabled.clear();
    for (int id = IDC_MODE_GROUP; id <= IDC_TRIGGER; ++id)
        if (QWidget* control = Control(id); control && control->isEnabled())
            m_arrSavedEnabled.append(id);
}

void CNewScopeView::EnableSavedControls(bool enable)
{
    for (int id : m_arrSavedEnabled)
        if (QWidget* control = Control(id))
            control->setEnabled(enable);
}
