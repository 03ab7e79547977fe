// The analysis's curves in the Bode chart and its display commands.
#include "tuning/MechanismAnalysisDlg.h"

#include "controls/ColourPicker.h"
#include "platform/tessal/Tessal.h"
#include "shell/core/LangText.h"
#include "tuning/CurveChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Builds the language-file key from n and returns its text in the current language; the dialog
// file has its own copy of this helper.
QString Text(int n)
{
    return GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_%1").arg(n));
}

// Whole part of v, held where the integer arithmetic of the scales cannot overflow.
long long Whole(double v)
{
    // NaN and infinities give 0, so a measurement with no extrema still gets a finite scale.
    if (!std::isfinite(v))
        return 0;
    // The clamp to ±1e12 keeps the later subtraction, division and multiplication by 10 far inside
    // the range of long long; the cast then drops the fraction toward zero, so -35.2 becomes -35.
    return static_cast<long long>(std::clamp(v, -1e12, 1e12));
}

// Phases run from -180 to 180 degrees: a step across the end is a wrap, not a change.
constexpr float kPhaseWrapDegrees = 360.0f;

// A null series is ignored, so the result of FindSeries can be passed directly; the chart treats a
// step of the wrap span as a jump and breaks the line there.
void BreakAtWraps(CCurveSeries* phase)
{
    if (phase)
        phase->m_fWrapSpan = kPhaseWrapDegrees;
}

}  // namespace

void CMechanismAnalysisDlg::AxisScale(double minimum, double maximum, int n, float* axisMin, float* step)
{
    // A chart with 0 or negative divisions is treated as 1, so the division below never divides by
    // zero.
    const long long divisions = std::max(1, n);
    // A step of a multiple of 10, at least 10; the minimum a multiple of 10 below.
    *step = static_cast<float>((Whole(maximum - minimum) / divisions + 10) / 10 * 10);
    *axisMin = static_cast<float>((Whole(minimum) - 10) / 10 * 10);
}

// Without compare, the main measurement's phase and gain series are built and the -3 dB point is
// marked on the raw gain. With compare, the comparison measurement is drawn in kCompareColour on
// the main measurement's scales. In both cases each series' scale comes from AxisScale over the
// main measurement's extrema.
void CMechanismAnalysisDlg::DrawBodeCurves(bool compare)
{
    const int n = m_chart->Geometry().m_nYDivisions;
    float gainMin = 0, gainStep = 10, phaseMin = 0, phaseStep = 10;
    AxisScale(m_main->m_dGainMin, m_main->m_dGainMax, n, &gainMin, &gainStep);
    AxisScale(m_main->m_dPhaseMin, m_main->m_dPhaseMax, n, &phaseMin, &phaseStep);

    if (!compare) {
        // Phase is added before gain, and its frequency axis is switched off so that only the gain
        // series draws it; OnHideGain hands the axis back when gain is hidden.
        m_chart->AddSeries(kPhaseSeries, FrequencyTitle(), PhaseTitle(), m_crPhase, 1, phaseMin, phaseStep);
        if (CCurveSeries* phase = m_chart->FindSeries(kPhaseSeries)) {
            phase->m_bDrawXAxis = 0;
            BreakAtWraps(phase);
        }
        m_chart->AddSeries(kGainSeries, FrequencyTitle(), GainTitle(), m_crGain, 1, gainMin, gainStep);
        const int count = m_main->Count();
        // A negative index means no cut-off was found; the stored cut-off frequency and gain then
        // keep their previous values, and no point is marked.
        const int cut = m_main->FindCutoff(m_main->m_dGain.data());
        if (cut >= 0) {
            m_main->m_dCutoffFreq = m_main->m_dFrequency[cut];
            m_main->m_dCutoffGain = m_main->m_dGain[cut];
        }
        for (int i = 0; i < count; ++i) {
            // The last argument marks the cut-off point, so only index cut carries the mark the
            // chart shows when m_bShowMarks is set.
            m_chart->AddPoint(kGainSeries, m_main->m_dFrequency[i], m_main->m_dGain[i], i == cut);
            m_chart->AddPoint(kPhaseSeries, m_main->m_dFrequency[i], m_main->m_dPhase[i], 0);
        }
    } else {
        // A series already there is kept: the chart refuses a second of one name.
        const CCurveSeries* mainPhase = m_chart->FindSeries(kPhaseSeries);
        const CCurveSeries* mainGain = m_chart->FindSeries(kGainSeries);
        m_chart->AddSeries(kPhaseCompare, FrequencyTitle(), PhaseTitle(), kCompareColour, 1, phaseMin, phaseStep);
        BreakAtWraps(m_chart->FindSeries(kPhaseCompare));
        m_chart->AddSeries(kGainCompare, FrequencyTitle(), GainTitle(), kCompareColour, 1, gainMin, gainStep);
        // Comparison series draw no axes of their own, and each one takes the visibility of its
        // main counterpart, so a hidden main curve hides its comparison too.
        for (const auto& [name, main] : {std::pair{kPhaseCompare, mainPhase}, std::pair{kGainCompare, mainGain}}) {
            CCurveSeries* s = m_chart->FindSeries(name);
            s->m_bDrawXAxis = s->m_bDrawYAxis = 0;
            if (main)
                s->m_bVisible = main->m_bVisible;
        }
        const int count = m_cmp->Count();
        for (int i = 0; i < count; ++i) {
            m_chart->AddPoint(kPhaseCompare, m_cmp->m_dFrequency[i], m_cmp->m_dPhase[i], 0);
            m_chart->AddPoint(kGainCompare, m_cmp->m_dFrequency[i], m_cmp->m_dGain[i], 0);
        }
    }
    m_chart->RecalcLayout();
    m_chart->ScheduleRepaint();
}

void CMechanismAnalysisDlg::SmoothAndRedraw(int window)
{
    // The window must lie in 0..25, as the spin box allows; 0 redraws the raw curves and anything
    // above smooths them. Both main series must exist, which is only true after DrawBodeCurves.
    if (!m_chart->FindSeries(kGainSeries) || !m_chart->FindSeries(kPhaseSeries) || window < 0 || window > 25)
        return;
    CBodeMeasurement& m = *m_main;
    const int count = m.Count();
    const bool smoothed = window > 0;
    // A nonzero return from tessal::smooth leaves the chart untouched. The smoothed arrays are
    // written in place in m, so they must already be sized to count.
    if (smoothed && tessal::smooth(m.m_dFrequency.data(), m.m_dGain.data(), m.m_dPhase.data(), count, window,
                                   m.m_dSmoothGain.data(), m.m_dSmoothPhase.data()) != 0)
        return;
    const int n = m_chart->Geometry().m_nYDivisions;
    float axisMin = 0, step = 10;
    // Only a visible series is rebuilt: the chart refuses a second series with the same name, so
    // the old one is removed and re-added with fresh scales. Its frequency-axis flag is copied
    // across the rebuild. A hidden series keeps its old points until it is redrawn while visible.
    if (m_chart->FindSeries(kPhaseSeries)->m_bVisible) {
        const int drawX = m_chart->FindSeries(kPhaseSeries)->m_bDrawXAxis;
        m_chart->RemoveSeries(kPhaseSeries);
        AxisScale(m.m_dPhaseMin, m.m_dPhaseMax, n, &axisMin, &step);
        m_chart->AddSeries(kPhaseSeries, FrequencyTitle(), PhaseTitle(), m_crPhase, 1, axisMin, step);
        m_chart->FindSeries(kPhaseSeries)->m_bDrawXAxis = drawX;
        BreakAtWraps(m_chart->FindSeries(kPhaseSeries));
        for (int i = 0; i < count; ++i)
            m_chart->AddPoint(kPhaseSeries, m.m_dFrequency[i], smoothed ? m.m_dSmoothPhase[i] : m.m_dPhase[i], 0);
    }
    if (m_chart->FindSeries(kGainSeries)->m_bVisible) {
        const int drawX = m_chart->FindSeries(kGainSeries)->m_bDrawXAxis;
        m_chart->RemoveSeries(kGainSeries);
        AxisScale(m.m_dGainMin, m.m_dGainMax, n, &axisMin, &step);
        m_chart->AddSeries(kGainSeries, FrequencyTitle(), GainTitle(), m_crGain, 1, axisMin, step);
        m_chart->FindSeries(kGainSeries)->m_bDrawXAxis = drawX;
        // The cut-off follows the curve drawn: the smoothed one when smoothing.
        const double* drawn = smoothed ? m.m_dSmoothGain.data() : m.m_dGain.data();
        const int cut = m.FindCutoff(drawn);
        if (cut >= 0) {
            m.m_dCutoffFreq = m.m_dFrequency[cut];
            m.m_dCutoffGain = drawn[cut];
        }
        for (int i = 0; i < count; ++i)
            m_chart->AddPoint(kGainSeries, m.m_dFrequency[i], drawn[i], i == cut);
    }
    // Refreshes the cut-off edits from the values found above, or clears them when the check box
    // is off.
    ShowCutoffValues(m_checkCutoff->isChecked());
    m_chart->RecalcLayout();
    m_chart->ScheduleRepaint();
}

void CMechanismAnalysisDlg::SmoothCompareCurves(int window)
{
    // Does nothing unless a comparison is shown. The same 0..25 window rule and the same
    // tessal::smooth failure rule apply as for the main curves.
    if (!m_chart->FindSeries(kGainCompare) || !m_chart->FindSeries(kPhaseCompare) || window < 0 || window > 25)
        return;
    CBodeMeasurement& c = *m_cmp;
    const int count = c.Count();
    const bool smoothed = window > 0;
    if (smoothed && tessal::smooth(c.m_dFrequency.data(), c.m_dGain.data(), c.m_dPhase.data(), count, window,
                                   c.m_dSmoothGain.data(), c.m_dSmoothPhase.data()) != 0)
        return;
    // Comparison curves use the main measurement's scales.
    const int n = m_chart->Geometry().m_nYDivisions;
    float gainMin = 0, gainStep = 10, phaseMin = 0, phaseStep = 10;
    AxisScale(m_main->m_dGainMin, m_main->m_dGainMax, n, &gainMin, &gainStep);
    AxisScale(m_main->m_dPhaseMin, m_main->m_dPhaseMax, n, &phaseMin, &phaseStep);
    if (m_chart->FindSeries(kPhaseCompare)->m_bVisible) {
        m_chart->RemoveSeries(kPhaseCompare);
        m_chart->AddSeries(kPhaseCompare, FrequencyTitle(), PhaseTitle(), kCompareColour, 1, phaseMin, phaseStep);
        BreakAtWraps(m_chart->FindSeries(kPhaseCompare));
        for (int i = 0; i < count; ++i)
            m_chart->AddPoint(kPhaseCompare, c.m_dFrequency[i], smoothed ? c.m_dSmoothPhase[i] : c.m_dPhase[i], 0);
    }
    if (m_chart->FindSeries(kGainCompare)->m_bVisible) {
        m_chart->RemoveSeries(kGainCompare);
        m_chart->AddSeries(kGainCompare, FrequencyTitle(), GainTitle(), kCompareColour, 1, gainMin, gainStep);
        for (int i = 0; i < count; ++i)
            m_chart->AddPoint(kGainCompare, c.m_dFrequency[i], smoothed ? c.m_dSmoothGain[i] : c.m_dGain[i], 0);
    }
    // The re-added series would otherwise draw axes again; hidden ones are reset too, which is
    // harmless.
    for (const QString& name : {kPhaseCompare, kGainCompare}) {
        CCurveSeries* s = m_chart->FindSeries(name);
        s->m_bDrawXAxis = s->m_bDrawYAxis = 0;
    }
    m_chart->RecalcLayout();
    m_chart->ScheduleRepaint();
}

// The marks flag on the chart and the two edits follow on. For example, a cut-off of 123.456 Hz is
// shown as "123.5".
void CMechanismAnalysisDlg::ShowCutoffValues(bool on)
{
    m_chart->m_bShowMarks = on;
    if (on) {
        m_editCutoffFreq->setText(QString::asprintf("%0.1lf", m_main->m_dCutoffFreq));
        m_editCutoffGain->setText(QString::asprintf("%0.1lf", m_main->m_dCutoffGain));
    } else {
        m_editCutoffFreq->clear();
        m_editCutoffGain->clear();
    }
    m_chart->ScheduleRepaint();
}

void CMechanismAnalysisDlg::OnShowCoordinates()
{
    // Does nothing while the chart is empty; otherwise flips the chart's coordinate display and
    // picks the button text from the state before the flip.
    if (m_chart->GetSeriesCount() == 0)
        return;
    const bool wasOn = m_chart->GetShowCoordinates();
    m_btnCoordinates->setText(Text(wasOn ? 55 : 56));
    m_chart->SetShowCoordinates(!wasOn);
    m_chart->ScheduleRepaint();
}

void CMechanismAnalysisDlg::OnHideGain()
{
    CCurveSeries* gain = m_chart->FindSeries(kGainSeries);
    if (!gain)
        return;
    CCurveSeries* phase = m_chart->FindSeries(kPhaseSeries);
    CCurveSeries* compare = m_chart->FindSeries(kGainCompare);
    // Hiding the gain curve hands the frequency axis to the phase curve.
    auto show = [&](bool visible) {
        gain->m_bVisible = visible;
        if (compare)
            compare->m_bVisible = visible;
        if (phase)
            phase->m_bDrawXAxis = visible ? 0 : 1;
    };
    // Without a comparison, only the gain curve toggles. With one, a click hides both gain curves
    // when both are visible; otherwise it shows both, so curves left out of step are brought back
    // together.
    if (!compare) {
        show(!gain->m_bVisible);
        m_btnHideGain->setText(Text(gain->m_bVisible ? 72 : 71));
    } else {
        const bool hide = gain->m_bVisible && compare->m_bVisible;
        show(!hide);
        m_btnHideGain->setText(Text(hide ? 73 : 74));
    }
    m_chart->RecalcLayout();
    m_chart->ScheduleRepaint();
}

void CMechanismAnalysisDlg::OnHidePhase()
{
    CCurveSeries* phase = m_chart->FindSeries(kPhaseSeries);
    if (!phase)
        return;
    CCurveSeries* compare = m_chart->FindSeries(kPhaseCompare);
    // Same toggle rule as OnHideGain, except that the frequency axis stays where it is.
    if (!compare) {
        phase->m_bVisible = !phase->m_bVisible;
        m_btnHidePhase->setText(Text(phase->m_bVisible ? 80 : 79));
    } else {
        const bool hide = phase->m_bVisible && compare->m_bVisible;
        phase->m_bVisible = compare->m_bVisible = !hide;
        m_btnHidePhase->setText(Text(hide ? 81 : 82));
    }
    m_chart->RecalcLayout();
    m_chart->ScheduleRepaint();
}

void CMechanismAnalysisDlg::OnShowCutoff()
{
    // The cut-off is only shown for a main measurement without a comparison. Otherwise the box is
    // unchecked without calling ShowCutoffValues, so the marks and edits stay as they were.
    const bool main = m_chart->FindSeries(kGainSeries) || m_chart->FindSeries(kPhaseSeries);
    const bool compare = m_chart->FindSeries(kGainCompare) || m_chart->FindSeries(kPhaseCompare);
    if (main && !compare)
        ShowCutoffValues(m_checkCutoff->isChecked());
    else
        m_checkCutoff->setChecked(false);
}

void CMechanismAnalysisDlg::OnSmoothSpin(int position)
{
    if (position < 0 || position > 25)
        return;
    // The window is stored before both redraws; each redraw returns early when its curves are
    // absent.
    m_dSmoothWindow = position;
    SmoothAndRedraw(position);
    SmoothCompareCurves(position);
}

void CMechanismAnalysisDlg::OnZoomModeChange(int index)
{
    // The combo's index is the mode: 0 frequency axis, 1 value axes, 2 both.
    // Taken with or without curves, so that the chart always zooms as the
    // combo says.
    m_chart->Geometry().m_nZoomMode = std::clamp(index, 0, 2);
}

void CMechanismAnalysisDlg::OnColourChanged()
{
    // Passing true reads each picker's colour into its member. Only the main series are recoloured
    // in place, without a rebuild; comparison curves keep kCompareColour.
    DDX_ColourPicker(true, *m_btnGainColour, m_crGain);
    DDX_ColourPicker(true, *m_btnPhaseColour, m_crPhase);
    if (m_chart->GetSeriesCount() == 0)
        return;
    if (CCurveSeries* gain = m_chart->FindSeries(kGainSeries))
        gain->m_crColour = m_crGain;
    if (CCurveSeries* phase = m_chart->FindSeries(kPhaseSeries))
        phase->m_crColour = m_crPhase;
    m_chart->ScheduleRepaint();
}
