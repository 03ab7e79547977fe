#pragma once
#include <QProgressBar>
#include <QString>

class QPainter;

// What the percentage bar shows for a range and position.
struct PercentBarLayout {
    QString text;       // "25%"
    int fillWidth = 0;  // pixels filled from the left edge
};

// A progress bar that paints its own fill and a centred percentage; driven
// with QProgressBar's range and value.
class CPercentProgressCtrl : public QProgressBar {
    Q_OBJECT

public:
    explicit CPercentProgressCtrl(QWidget* parent = nullptr);

    // The share of the range that pos has covered, as a whole percentage and a
    // fill width out of clientWidth. A position outside the range counts as
    // its nearer end; an empty range shows "0%" and no fill.
    static PercentBarLayout Layout(int lower, int upper, int pos, int clientWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
};
