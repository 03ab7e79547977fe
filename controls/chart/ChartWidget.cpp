#include "controls/chart/ChartWidget.h"

#include "controls/BitmapWriter.h"
#include "controls/MemoryDC.h"
#include "platform/clock/WaitClock.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

CChartWidget::CChartWidget(QWidget* parent)
    : QWidget(parent)
{
    // The chart fills every pixel it paints: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_repaintTimer.setSingleShot(true);
    // A coarse timer may fire a few per cent early: the pace is a promise.
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        // A hidden window is painted whole when it shows: nothing to wait for.
        m_bRepaintRequested = isVisible();
        update();
    });
}

CChartWidget::~CChartWidget() = default;

void CChartWidget::ScheduleRepaint()
{
    if (IsRepaintPending())
        return;  // the repaint already on its way draws the newest data too
    // Through the clock seam, so a test sees what was scheduled. A clock put
    // in or taken out since the last paint (a test's) may run backwards: the
    // wait is never longer than one interval.
    const int64_t now = waitclock::NowMs();
    const int64_t since = m_nLastPaintMs >= 0 ? now - m_nLastPaintMs : m_nFrameMs;
    const int64_t delay = std::clamp<int64_t>(m_nFrameMs - since, 0, m_nFrameMs);
    m_nRepaintDueMs = now + delay;
    m_repaintTimer.start(int(delay));
}

void CChartWidget::SetFrameInterval(int ms)
{
    m_nFrameMs = std::max(0, ms);
}

QImage CChartWidget::Picture()
{
    QImage picture(size(), QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font());
    DrawChart(painter, rect(), Target::Picture);
    return picture;
}

void CChartWidget::ExportBitmap(const QString& path)
{
    const QImage picture = Picture();
    if (isVisible()) {
        m_shownPicture = picture;
        repaint();
    }
    if (auto header = BitmapToDib(this, picture))
        SaveBitmapToFile(this, path, header.get(), picture);
}

void CChartWidget::paintEvent(QPaintEvent* event)
{
    // A repaint still scheduled stays on its way: this paint may cover only
    // part of the window (a child window over the chart hidden, a region
    // exposed) or not reach the screen at all (the window grabbed into a
    // picture). Once the timer has asked for the whole window, any paint
    // draws the newest data, and the window system keeps the rest of the
    // window marked until it is painted.
    m_bRepaintRequested = false;
    m_nLastPaintMs = waitclock::NowMs();
    QPainter painter(this);
    if (!m_shownPicture.isNull()) {
        painter.drawImage(0, 0, m_shownPicture);
        m_shownPicture = QImage();
        return;
    }
    CMemoryDC dc(&painter, event->rect());
    DrawChart(*dc, rect(), Target::Screen);
}
