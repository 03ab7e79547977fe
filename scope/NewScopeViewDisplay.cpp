// The new oscilloscope's display controls: hiding, scaling and moving
// channels, the time axis and scrolling, zoom, the coordinate read-out, the
// tool dialogs, the interval check, control locks and command enabling.
#include "scope/NewScopeView.h"

#include "platform/UserPrompt.h"
#include "scope/DisplayControls.h"
#include "scope/NewScopeContiPathDlg.h"
#include "scope/NewScopeCursorDlg.h"
#include "scope/NewScopeParDlg.h"
#include "scope/VScope.h"
#include "shell/core/ControlId.h"
#include "shell/core/IniFile.h"
#include "shell/core/LangText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// Looks up a text in the view's language table by its number, so key 98 reads
// "IDS_NewScopeView_98".
QString ViewText(int key)
{
    return GetLangString(QStringLiteral("IDS_NewScopeView_%1").arg(key));
}

// Copies a combo box's item texts in order so prefix searches can run over a plain list; an empty
// box gives an empty list.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

// Scroll pages of the whole recording: more than any recording holds.
constexpr int kWholePageDivisions = 0xFFFF;

}  // namespace

// --- channels --------------------------------------------------------------------------

void CNewScopeView::OnHideChannel(int channel)
{
    // The button's current text tells the state. Channel 0 uses keys 67 to 69, channel 1 uses 70
    // to 72, and so on. When the button shows the first key, the channel is hidden and the label
    // becomes the second key; any other text shows the channel and sets the third key.
    QWidget* button = Control(kChannelIds[channel].hide);
    const int first = 67 + 3 * channel;
    const bool hide = GetWindowText(button) == ViewText(first);
    m_Scope->m_Channel[channel].SetVisible(hide ? 0 : 1);
    // Channels 2 and 3 also drive bit lanes 0 and 1, which follow the analog channel's visibility.
    if (channel >= 2)
        m_Scope->m_BitChannel[channel - 2].SetVisible(hide ? 0 : 1);
    SetWindowText(button, ViewText(hide ? first + 1 : first + 2));
    m_Scope->Redraw();
}

void CNewScopeView::OnAutoScale(int channel)
{
    CChannelBuffer& buffer = m_Scope->m_Channel[channel];
    // An empty channel has nothing to scale, so its combo keeps its selection.
    if (buffer.GetCount() <= 0)
        return;
    buffer.AutoScale();
    m_Scope->Redraw();
    // After the buffer rescales, the combo is pointed at the item for the new range so the
    // read-out agrees with the chart.
    SelectScaleText(ValueCombo(channel), channel);
}

void CNewScopeView::OnMoveUp(int channel)
{
    m_Scope->MoveChannelUp(m_Scope->m_Channel[channel]);
}

void CNewScopeView::OnMoveDown(int channel)
{
    m_Scope->MoveChannelDown(m_Scope->m_Channel[channel]);
}

void CNewScopeView::OnValuePerDivisionChanged(int channel)
{
    // The chosen text is parsed back into a per-division value, and CenterChannel rescales the
    // channel around it.
    const double value = scopedisplay::TextValue(ValueCombo(channel)->currentText());
    m_Scope->CenterChannel(m_Scope->m_Channel[channel], value);
}

void CNewScopeView::InitScaleCombos()
{
    // All four channels get the same default list, selection and range, so a new view starts with
    // its combos and buffers in step.
    for (int channel = 0; channel < 4; ++channel) {
        QComboBox* list = ValueCombo(channel);
        list->clear();
        list->addItems(scopedisplay::ValuePerDivisionTexts());
        list->setCurrentIndex(scopedisplay::kInitialValueIndex);
        m_Scope->m_Channel[channel].SetInitialRange(scopedisplay::kInitialRangeLow, scopedisplay::kInitialRangeHigh);
    }
}

void CNewScopeView::FillScaleCombo(QComboBox* selector, int channel)
{
    const CChannelBuffer& buffer = m_Scope->m_Channel[channel];
    QStringList texts;
    buffer.GetScaleTexts(texts);
    selector->clear();
    selector->addItems(texts);
    // The chart has ten vertical divisions, so a range of -5 to 5 selects the item for 1.
    selector->setCurrentIndex(
        scopedisplay::FindValue(texts, (buffer.m_dRangeHigh - buffer.m_dRangeLow) * 0.1));
}

void CNewScopeView::SelectScaleText(QComboBox* selector, int channel)
{
    const CChannelBuffer& buffer = m_Scope->m_Channel[channel];
    // Matching by prefix lets an item with trailing text still match; with no match (index -1) the
    // selection stays as it was.
    const int index =
        scopedisplay::FindPrefix(Items(selector), scopedisplay::DivisionText(buffer.m_dRangeLow, buffer.m_dRangeHigh));
    if (index >= 0)
        selector->setCurrentIndex(index);
}

// --- time axis and scrolling ---------------------------------------------------------------

void CNewScopeView::FillTimeAxisCombo(int interval)
{
    // Live texts depend on the base period and the sampling interval; switching to them also
    // leaves recorded-axis mode.
    const QStringList texts = scopedisplay::LiveTimeAxisTexts(m_dBasePeriod, interval);
    m_comboTimeAxis->clear();
    m_comboTimeAxis->addItems(texts);
    m_bRecordedTimeAxis = false;
    // Picks the entry for the current division length; for example, 50 points × 0.1 × interval 2
    // gives the prefix "10.000".
    const int index = scopedisplay::FindPrefix(texts, QString::asprintf("%.3f", m_nPointsPerDiv * m_dBasePeriod * interval));
    if (index >= 0)
        m_comboTimeAxis->setCurrentIndex(index);
}

void CNewScopeView::FillRecordedTimeAxisCombo(QComboBox* selector)
{
    const int points = m_Scope->GetMaxPointCount();
    selector->clear();
    // Entry 0 (text 98) stands for the whole recording; the other entries come from the point
    // count and the time per point.
    selector->addItem(ViewText(98));
    selector->addItems(scopedisplay::RecordedTimeAxisTexts(points, m_Scope->m_dMsPerPoint));
    // Only the main time-axis combo switches the view into recorded mode.
    m_bRecordedTimeAxis = selector == m_comboTimeAxis;
    // All points are shown at once, and OnTimeAxisChanged then sizes the scroll bar for entry 0.
    m_Scope->SetWindow(0, points);
    selector->setCurrentIndex(0);
    OnTimeAxisChanged();
}

void CNewScopeView::OnTimeAxisChanged()
{
    const int count = m_Scope->GetMaxPointCount();
    int pageDivisions = kWholePageDivisions;
    // In recorded mode entry 0 shows all points, and pageDivisions keeps its large value so the
    // bar gets no range.
    if (m_bRecordedTimeAxis && m_comboTimeAxis->currentIndex() == 0) {
        m_Scope->SetWindow(0, count);
    } else {
        // Any other entry sets a window of ten divisions of this many points each; m_nPointsPerDiv
        // keeps it for the live axis text.
        const int points = scopedisplay::PointsPerDivision(m_comboTimeAxis->currentText(), m_Scope->m_dMsPerPoint);
        m_Scope->SetWindowLength(points, true);
        m_nPointsPerDiv = points;
        pageDivisions = points;
    }
    // The bar runs over the samples; its page is the window.
    const long long page = std::min<long long>(10LL * pageDivisions, INT_MAX);
    // With 4000 points and 100 per division, the page is 1000 and the bar runs from 0 to 3000. The
    // cap keeps the whole-recording page (655350) and any large window within int.
    m_scrollWindow->setPageStep(int(page));
    m_scrollWindow->setRange(0, int(std::max<long long>(0, count - page)));
    // Zoom owns the window while it is on, so the bar stays off; a page that covers every point
    // leaves maximum 0 and also disables the bar.
    m_scrollWindow->setEnabled(!m_Scope->m_bZoom && m_scrollWindow->maximum() > 0);
    // An open cursor dialog re-reads its values because the window has changed.
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
}

void CNewScopeView::OnScrollAction(int action)
{
    // Actions other than line, page and thumb moves map to Other and are left to ScrollStep.
    scopedisplay::Scroll request = scopedisplay::Scroll::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = scopedisplay::Scroll::LineLeft; break;
    case QAbstractSlider::SliderSingleStepAdd: request = scopedisplay::Scroll::LineRight; break;
    case QAbstractSlider::SliderPageStepSub: request = scopedisplay::Scroll::PageLeft; break;
    case QAbstractSlider::SliderPageStepAdd: request = scopedisplay::Scroll::PageRight; break;
    case QAbstractSlider::SliderMove: request = scopedisplay::Scroll::Thumb; break;
    default: break;
    }
    const int pos = m_scrollWindow->value();
    // One division is a tenth of the shown window, and ScrollStep uses it as the step for line
    // moves.
    const int division = (m_Scope->m_nLast - m_Scope->m_nFirst) / 10;
    const scopedisplay::ScrollMove move =
        scopedisplay::ScrollStep(request, pos, m_scrollWindow->maximum(), division, m_scrollWindow->sliderPosition());
    // A refused move puts the thumb back at the bar's value so the bar and the chart agree.
    if (!move.moved) {
        m_scrollWindow->setSliderPosition(pos);
        return;
    }
    m_scrollWindow->setSliderPosition(move.position);
    // A drag places the window start directly; line and page steps shift it from where it is,
    // leftward for a negative shift.
    if (request == scopedisplay::Scroll::Thumb)
        m_Scope->SetWindowStart(move.position);
    else if (move.shift < 0)
        m_Scope->ShiftWindowLeft(-move.shift);
    else
        m_Scope->ShiftWindowRight(move.shift);
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
}

// --- zoom and read-outs -------------------------------------------------------------------

void CNewScopeView::OnZoomIn()
{
    // The zoom command toggles: pressed again, it acts as zoom out.
    if (m_bZoomPressed) {
        OnZoomOut();
        return;
    }
    m_Scope->SetZoomMode(true);
    // The list is taken before anything is disabled. It therefore records which controls were
    // enabled, and zoom out re-enables only those.
    BuildZoomLockList();
    EnableZoomLockList(false);
    m_scrollWindow->setEnabled(false);
    m_bZoomPressed = true;
    emit CommandStateChanged();
}

void CNewScopeView::OnZoomOut()
{
    m_Scope->SetZoomMode(false);
    EnableZoomLockList(true);
    // No zoom check is needed here, unlike in OnTimeAxisChanged, because zoom was just turned off.
    m_scrollWindow->setEnabled(m_scrollWindow->maximum() > 0);
    m_bZoomPressed = false;
    emit CommandStateChanged();
}

void CNewScopeView::OnChartZoomOut()
{
    // A right click starts zooming again from the window shown before it.
    if (!m_Scope->m_bZoom)
        return;
    // Outside zoom mode nothing happens. OnZoomOut clears the pressed flag first, so OnZoomIn then
    // re-arms zoom instead of toggling it off.
    OnZoomOut();
    OnZoomIn();
}

void CNewScopeView::OnChartCursorMoved()
{
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
}

void CNewScopeView::OnCoordinates()
{
    // The flag is an int that flips between 0 and 1; the signal lets the toolbar update its
    // checked state.
    m_Scope->m_bShowCoordinates = m_Scope->m_bShowCoordinates ? 0 : 1;
    m_Scope->Redraw();
    emit CommandStateChanged();
}

void CNewScopeView::OnCursorDialog()
{
    // The command toggles the dialog: a visible one is closed, and its Closed signal then
    // refreshes the command states.
    if (m_pCursorDlg && m_pCursorDlg->isVisible()) {
        m_pCursorDlg->close();
        return;
    }
    // The dialog is created once, with the view as parent, and is reused on later shows.
    if (!m_pCursorDlg) {
        m_pCursorDlg = new CNewScopeCursorDlg(m_Scope, this);
        m_pCursorDlg->setModal(false);
        connect(m_pCursorDlg, &CNewScopeCursorDlg::Closed, this, &CNewScopeView::OnCursorDialogClosed);
    }
    m_pCursorDlg->move(mapToGlobal(QPoint(330, 5)));
    m_pCursorDlg->show();
    emit CommandStateChanged();
}

void CNewScopeView::OnCursorDialogClosed()
{
    emit CommandStateChanged();
}

void CNewScopeView::OnParameterDialog()
{
    // A visible panel is left alone so its edits are not overwritten.
    if (m_pParamDlg && m_pParamDlg->isVisible())
        return;
    if (!m_pParamDlg) {
        m_pParamDlg = new CNewScopeParDlg(m_arrPanelParams, this);
        m_pParamDlg->setModal(false);
        connect(m_pParamDlg, &CNewScopeParDlg::ParametersChanged, this, &CNewScopeView::OnParametersChanged);
    }
    // The panel shows the view's values, a loaded recording's included.
    m_pParamDlg->m_arrScopeParams = m_arrPanelParams;
    m_pParamDlg->move(mapToGlobal(QPoint(420, 0)));
    m_pParamDlg->show();
}

void CNewScopeView::OnParametersChanged()
{
    // The dialog's values are copied back into the view's panel values, which the next show starts
    // from.
    if (m_pParamDlg)
        m_arrPanelParams = m_pParamDlg->m_arrScopeParams;
}

void CNewScopeView::OnAutoSaveFolder()
{
    // exec blocks until the dialog closes, so the ini read below sees the new choice.
    CNewScopeContiPathDlg dialog(this);
    dialog.exec();
    // The dialog keeps its choice in scope.ini; a folder that is gone falls back to ScopeData.
    m_strAutoSaveFolder = AutoSaveFolder(
        CIniFile(ScopeIniPath()).GetString(QStringLiteral("NewScopeFilePath"), QStringLiteral("path"), QStringLiteral("C:\\")));
}

// --- control locks -----------------------------------------------------------------------------

namespace {

QList<int> EnabledAmong(const CNewScopeView& view, const QList<int>& candidates)
{
    // Missing controls and controls already disabled are left out, so a later re-enable cannot
    // turn on a control that was off.
    QList<int> ids;
    for (int id : candidates)
        if (QWidget* control = view.Control(id); control && control->isEnabled())
            ids.append(id);
    return ids;
}

void EnableAll(const CNewScopeView& view, const QList<int>& ids, bool enable)
{
    for (int id : ids)
        if (QWidget* control = view.Control(id))
            control->setEnabled(enable);
}

}  // namespace

void CNewScopeView::BuildZoomLockList()
{
    // This must run before EnableZoomLockList(false); otherwise the list would hold no enabled
    // controls.
    m_arrZoomLockIds = EnabledAmong(*this, scopedisplay::ZoomLockCandidates());
}

void CNewScopeView::EnableZoomLockList(bool enable)
{
    EnableAll(*this, m_arrZoomLockIds, enable);
    // The list may be older than the mode and the channels (a recording loaded
    // since, a mode changed while zoomed): what they keep off stays off.
    if (enable)
        RefreshChannelControls();
}

void CNewScopeView::BuildSamplingLockList()
{
    m_arrSamplingLockIds = EnabledAmong(*this, scopedisplay::SamplingLockCandidates());
}

void CNewScopeView::EnableSamplingLockList(bool enable)
{
    // Only the recorded controls are re-enabled; unlike the zoom list, no channel refresh follows.
    EnableAll(*this, m_arrSamplingLockIds, enable);
}

// --- commands ---------------------------------------------------------------------------------

void CNewScopeView::SetHasData(bool hasData)
{
    // The flag is stored as an int, and listeners re-query IsCommandEnabled after the signal.
    m_bHasData = hasData ? 1 : 0;
    emit CommandStateChanged();
}

void CNewScopeView::RunCommand(int id)
{
    // Every entry point, shortcuts included, goes through the same enable rules as the toolbar.
    if (!IsCommandEnabled(id))
        return;
    switch (id) {
    case ID_OPEN_WAVE: OnOpenWave(); break;
    case ID_SAVE_WAVE: OnSaveWave(); break;
    case ID_COMPARE: OnCompare(); break;
    case ID_HIDE_COMPARE: OnHideCompare(); break;
    case ID_CURSOR: OnCursorDialog(); break;
    case ID_COORDINATES: OnCoordinates(); break;
    case ID_ZOOM_IN: OnZoomIn(); break;
    case ID_ZOOM_OUT: OnZoomOut(); break;
    case ID_PARAMETERS: OnParameterDialog(); break;
    case ID_AUTOSAVE_FOLDER: OnAutoSaveFolder(); break;
    case ID_TRIGGER: OnTriggerSettings(); break;
    case ID_SINGLE: OnSingleSampling(); break;
    default: break;
    }
}

bool CNewScopeView::IsCommandEnabled(int id) const
{
    // A closing window takes no command.
    if (m_bClosing)
        return false;
    // Streaming blocks only the chart commands, while busy covers any capture state other than
    // Idle, reading and snapshots included.
    const bool streaming = m_nCapture == Capture::Stream;
    // A job holds the worker (a capture is about to change the chart).
    const bool busy = m_nCapture != Capture::Idle;
    switch (id) {
    case ID_CURSOR:
    case ID_ZOOM_IN:
    // Cursor and zoom need data and a chart that no stream or single capture is filling.
    case ID_ZOOM_OUT: return m_bHasData && !streaming && m_nCapture != Capture::Single;
    case ID_COORDINATES: return m_bHasData != 0;
    case ID_PARAMETERS: return !streaming;
    case ID_OPEN_WAVE:
    case ID_SAVE_WAVE:
    case ID_COMPARE:
    case ID_HIDE_COMPARE:
    case ID_AUTOSAVE_FOLDER:
    case ID_TRIGGER: return !busy;
    // During a single capture the button stops it.
    case ID_SINGLE: return m_nCapture == Capture::Idle || m_nCapture == Capture::Single;
    // Unknown ids count as disabled, so RunCommand ignores them as well.
    default: return false;
    }
}

bool CNewScopeView::IsCommandChecked(int id) const
{
    switch (id) {
    // Checked states mirror the live state, so a dialog closed by its own button shows as
    // unchecked.
    case ID_CURSOR: return m_pCursorDlg && m_pCursorDlg->isVisible();
    case ID_COORDINATES: return m_Scope->m_bShowCoordinates != 0;
    case ID_ZOOM_IN: return m_bZoomPressed;
    case ID_SINGLE: return m_nCapture == Capture::Single;
    default: return false;
    }
}
