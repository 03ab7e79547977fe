// The old oscilloscope's display controls and commands: channel choice and
// presets, the trigger, scaling and moving channels, hiding, colours, the
// cursor and parameter dialogs, zoom, the coordinate read-out, scrolling and
// the enabling of the frame's toolbar.
#include "oldscope/WaveView.h"

#include "controls/ColourPicker.h"
#include "controls/TipComboBox.h"
#include "oldscope/ScopeCursorDlg.h"
#include "oldscope/ScopeParDlg.h"
#include "oldscope/ScopeTrigerDlg.h"
#include "oldscope/VirtualScope.h"
#include "platform/UserPrompt.h"
#include "scope/DisplayControls.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Looks up the language string whose key is "IDS_WaveView_" followed by the number, so
// ViewText(14) reads "IDS_WaveView_14".
QString ViewText(int key)
{
    return GetLangString(QStringLiteral("IDS_WaveView_%1").arg(key));
}

// Shows the message of `textKey` under the caption of the key after it, so Message(this, 14) shows
// text 14 with caption 15.
void Message(QWidget* owner, int textKey)
{
    prompt::MessageBox(ViewText(textKey), ViewText(textKey + 1), prompt::MB_OK, owner);
}

// Where the tool dialogs open, from the view's top left corner.
const QPoint kCursorDlgAt(500, 100);
// Both offsets are mapped to global coordinates on every show, so the dialogs follow the view when
// it moves.
const QPoint kParDlgAt(420, 0);

}  // namespace

// --- channels ------------------------------------------------------------------------------

void CWaveView::OnChannelChange(int channel)
{
    // Row 0 of each channel list stands for no channel, so it may repeat across lists and is never
    // checked.
    const int selection = ChannelList(channel)->currentIndex();
    if (selection <= 0)
        return;
    // Only the three channel lists are compared; any duplicate found resets this list, not the
    // other one.
    for (int other = 0; other < 3; ++other) {
        if (other != channel && ChannelList(other)->currentIndex() == selection) {
            // The warning key steps by two per channel: 36, 38 or 40, each with its caption at the
            // next key.
            Message(this, 36 + 2 * channel);
            ChannelList(channel)->setCurrentIndex(0);
            return;
        }
    }
}

// Each code's name picks the first row whose text starts with it; an empty name or one without a
// match selects row 0.
void CWaveView::OnPreset(const std::array<int, 3>& codes)
{
    for (int channel = 0; channel < 3; ++channel) {
        const QString name = FindChannelName(codes[size_t(channel)]);
        QComboBox* list = ChannelList(channel);
        int row = 0;
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemText(i).startsWith(name)) {
                row = i;
                break;
            }
        }
        // An empty name would match row 0 through startsWith anyway; the check makes the
        // no-channel row explicit.
        list->setCurrentIndex(name.isEmpty() ? 0 : row);
    }
}

void CWaveView::OnTriggerSettings()
{
    // Only channels with a chosen row and a definition behind it reach the trigger dialog, in
    // channel order.
    QList<ScopeChannelDef> chosen;
    for (int channel = 0; channel < 3; ++channel)
        if (ChannelList(channel)->currentIndex() > 0)
            if (const ScopeChannelDef* row = ChosenRow(channel))
                chosen.append(*row);
    if (chosen.isEmpty()) {
        Message(this, 14);
        return;
    }
    CScopeTrigerDlg dialog(chosen, this);
    // A cancelled dialog leaves the previous trigger block untouched.
    if (dialog.exec() == QDialog::Accepted)
        m_TriggerBlock = dialog.m_Block;
}

void CWaveView::OnAutoScale(int channel)
{
    CChannelBuffer& buffer = m_wndChart->m_chan[channel];
    // An empty buffer has nothing to scale, so the chart is neither rescaled nor redrawn.
    if (buffer.GetCount() <= 0)
        return;
    buffer.AutoScale();
    m_wndChart->Redraw();
    SelectDivisionText(channel);
}

void CWaveView::OnChannelUp(int channel)
{
    // Compare curves share their channel's range: in compare mode a step is two.
    for (int step = 0; step < (m_wndChart->m_bCompare ? 2 : 1); ++step)
        m_wndChart->MoveChannelUp(channel);
}

void CWaveView::OnChannelDown(int channel)
{
    // Mirrors OnChannelUp: two moves per step while compare curves are shown.
    for (int step = 0; step < (m_wndChart->m_bCompare ? 2 : 1); ++step)
        m_wndChart->MoveChannelDown(channel);
}

void CWaveView::OnHideChannel(int channel)
{
    QWidget* button = Control(kChannelIds[channel].hide);
    // Each channel owns three consecutive caption keys; channel 1 uses 103, 104 and 105.
    const int first = 100 + 3 * channel;
    // The button's caption is the state: only the caption of `first` means the channel is showing
    // and is to be hidden; any other caption shows it.
    const bool hide = GetWindowText(button) == ViewText(first);
    m_wndChart->m_chan[channel].SetVisible(hide ? 0 : 1);
    SetWindowText(button, ViewText(hide ? first + 1 : first + 2));
    m_wndChart->Redraw();
}

void CWaveView::OnColourChanged()
{
    // Every picker is read again whichever one changed, so channel and background colours always
    // match the pickers.
    for (int channel = 0; channel < 3; ++channel) {
        m_crCh[size_t(channel)] = m_pickChannel[size_t(channel)]->GetColour();
        m_wndChart->m_chan[channel].SetColour(m_crCh[size_t(channel)]);
    }
    m_crBack = m_pickBack->GetColour();
    m_wndChart->m_crBack = m_crBack;
    m_wndChart->Redraw();
}

// --- tool dialogs ----------------------------------------------------------------------------

void CWaveView::OnShowCursor()
{
    // The cursor dialog is not opened or closed while zoomed; zooming hides it and zooming out
    // brings it back.
    if (!m_bNotZoomed)
        return;
    if (m_pCursorDlg && m_pCursorDlg->isVisible()) {
        m_pCursorDlg->close();
        return;
    }
    // The dialog is built once and kept; later toggles only close and re-show it.
    if (!m_pCursorDlg) {
        m_pCursorDlg = new CScopeCursorDlg(m_wndChart, this);
        m_pCursorDlg->setModal(false);
        connect(m_pCursorDlg, &CScopeCursorDlg::Closed, this, &CWaveView::OnCursorDlgClosed);
    }
    m_pCursorDlg->move(mapToGlobal(kCursorDlgAt));
    m_pCursorDlg->show();
    emit CommandStateChanged();
}

// Clearing the flag stops a later zoom-out from reopening a dialog the user closed.
void CWaveView::OnCursorDlgClosed()
{
    m_bCursorHiddenByZoom = false;
    emit CommandStateChanged();
}

void CWaveView::OnChartCursorMoved()
{
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
}

void CWaveView::OnParameters()
{
    // A panel already showing is neither moved nor refilled, so edits in progress are kept.
    if (m_pParDlg && m_pParDlg->isVisible())
        return;
    if (!m_pParDlg) {
        m_pParDlg = new CScopeParDlg(m_arrPanelParams, this);
        m_pParDlg->setModal(false);
        connect(m_pParDlg, &CScopeParDlg::ParametersChanged, this, &CWaveView::OnParametersChanged);
    }
    // The panel shows the view's values, a loaded recording's included.
    m_pParDlg->m_arrScopeParams = m_arrPanelParams;
    m_pParDlg->move(mapToGlobal(kParDlgAt));
    m_pParDlg->show();
}

void CWaveView::OnParametersChanged()
{
    if (m_pParDlg)
        m_arrPanelParams = m_pParDlg->m_arrScopeParams;
}

// --- zoom, read-out, compare -----------------------------------------------------------------

void CWaveView::OnZoom()
{
    // The zoom command toggles: a second call while zoomed zooms out.
    if (!m_bNotZoomed) {
        OnZoomOut();
        return;
    }
    m_wndChart->SetZoomMode(true);
    EnableScaleControls(false);
    m_scrollWindow->setEnabled(false);
    // The hidden dialog is remembered so OnZoomOut can show it again and refresh its readings.
    if (m_pCursorDlg && m_pCursorDlg->isVisible()) {
        m_pCursorDlg->hide();
        m_bCursorHiddenByZoom = true;
    }
    m_wndChart->Redraw();
    m_bNotZoomed = 0;
    emit CommandStateChanged();
}

void CWaveView::OnZoomOut()
{
    m_wndChart->SetZoomMode(false);
    // Scale controls return only if the display is enabled; the scroll bar returns only if there
    // is room to scroll.
    EnableScaleControls(m_bDisplayEnabled != 0);
    m_bNotZoomed = 1;
    m_scrollWindow->setEnabled(m_scrollWindow->maximum() > 0);
    if (m_pCursorDlg && m_bCursorHiddenByZoom) {
        m_bCursorHiddenByZoom = false;
        m_pCursorDlg->show();
        m_pCursorDlg->OnCursorRefresh();
    }
    m_wndChart->Redraw();
    emit CommandStateChanged();
}

void CWaveView::OnChartZoomOut()
{
    // A right click starts zooming again from the full view.
    if (m_bNotZoomed)
        return;
    // Going out first resets the zoom, then zoom mode starts again; a dialog hidden by zoom is
    // shown and hidden again on the way.
    OnZoomOut();
    OnZoom();
}

void CWaveView::OnShowCoordinates()
{
    m_bCoordinatesChecked = m_bCoordinatesChecked ? 0 : 1;
    m_wndChart->m_bShowCoords = m_bCoordinatesChecked;
    m_wndChart->Redraw();
    emit CommandStateChanged();
}

// Only the flag is cleared: the compare buffers and the live ranges widened by ShowCompare stay as
// they are.
void CWaveView::OnCancelCompare()
{
    m_wndChart->m_bCompare = 0;
    m_wndChart->Redraw();
}

// --- scrolling ---------------------------------------------------------------------------------

void CWaveView::OnHScroll(int action)
{
    // Slider actions without a mapping, such as jumps to the ends, are passed on as Other.
    wavescale::Scroll request = wavescale::Scroll::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = wavescale::Scroll::LineLeft; break;
    case QAbstractSlider::SliderSingleStepAdd: request = wavescale::Scroll::LineRight; break;
    case QAbstractSlider::SliderPageStepSub: request = wavescale::Scroll::PageLeft; break;
    case QAbstractSlider::SliderPageStepAdd: request = wavescale::Scroll::PageRight; break;
    case QAbstractSlider::SliderMove: request = wavescale::Scroll::Thumb; break;
    default: break;
    }
    const int pos = m_scrollWindow->value();
    // The step is a tenth of the visible span in points; for m_nFirst 0 and m_nLast 1000 it is
    // 100, truncated by integer division.
    const int division = (m_wndChart->m_nLast - m_wndChart->m_nFirst) / 10;
    const wavescale::ScrollMove move =
        wavescale::ScrollStep(request, pos, m_scrollWindow->maximum(), division, m_scrollWindow->sliderPosition());
    if (move.moved) {
        m_scrollWindow->setSliderPosition(move.position);
        // A thumb drag sets the first point absolutely; other moves shift by the returned signed
        // amount, negative to the left.
        if (request == wavescale::Scroll::Thumb)
            m_wndChart->SetFirst(move.position);
        else if (move.shift < 0)
            m_wndChart->ShiftLeft(-move.shift);
        else
            m_wndChart->ShiftRight(move.shift);
    } else {
        // With no move the slider goes back to the value it had, undoing a drag the chart did not
        // follow.
        m_scrollWindow->setSliderPosition(pos);
    }
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
}

// --- commands ---------------------------------------------------------------------------------

void CWaveView::RunCommand(int id)
{
    // Disabled commands are dropped without emitting a state change.
    if (!IsCommandEnabled(id))
        return;
    switch (id) {
    case ID_OPEN: OnFileOpen(); break;
    case ID_SAVE: OnFileSave(); break;
    case ID_COMPARE: OnCompare(); break;
    case ID_CANCEL_COMPARE: OnCancelCompare(); break;
    case ID_CURSOR: OnShowCursor(); break;
    case ID_COORDINATES: OnShowCoordinates(); break;
    case ID_ZOOM: OnZoom(); break;
    case ID_ZOOM_OUT: OnZoomOut(); break;
    case ID_PARAMETERS: OnParameters(); break;
    case ID_TRIGGER: OnTriggerSettings(); break;
    case ID_RUN: OnRun(); break;
    default: break;
    }
    // Sent after every enabled id, unknown ones included, so toolbars re-read enabled and checked
    // states.
    emit CommandStateChanged();
}

bool CWaveView::IsCommandEnabled(int id) const
{
    // A closing window takes no command.
    if (m_bClosing)
        return false;
    const bool capturing = m_nState != State::Idle;
    switch (id) {
    // Matches OnShowCursor, which ignores the command while zoomed.
    case ID_CURSOR: return m_bDisplayEnabled && m_bNotZoomed;
    case ID_COORDINATES:
    case ID_ZOOM:
    case ID_ZOOM_OUT: return m_bDisplayEnabled != 0;
    // A recording opened during a capture would be replaced by it, with the
    // capture's samples under the file's time base.
    case ID_OPEN:
    case ID_COMPARE: return !capturing;
    // Saving is refused only while a parameter snapshot is still being read on its worker.
    case ID_SAVE: return !IsSaving();
    case ID_TRIGGER: return m_nState == State::Idle;
    // Starting and Reading states disable Run, so it cannot be sent again while a capture starts
    // or a file loads.
    case ID_RUN: return m_nState == State::Idle || m_nState == State::Running;
    // Ids not listed here are enabled by default.
    default: return true;
    }
}

bool CWaveView::IsCommandChecked(int id) const
{
    switch (id) {
    case ID_CURSOR: return m_pCursorDlg && m_pCursorDlg->isVisible();
    case ID_COORDINATES: return m_bCoordinatesChecked != 0;
    case ID_ZOOM: return !m_bNotZoomed;
    // Run also shows as checked while the capture is still starting.
    case ID_RUN: return m_nState == State::Running || m_nState == State::Starting;
    default: return false;
    }
}
