#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <map>

// A picture with clickable hot spots: a PNG (decoded with libpng) drawn at the
// control's top left over its background colour, and rectangles registered
// by id in picture pixels. While the mouse rests on a hot spot the spot is
// lightened and the mouse shows a pointing hand.
//
// Every left-button press anywhere on the control emits Pressed. A press and
// the release that follows on the same hot spot make a click: the control
// remembers the spot (GetClickedHotSpot) and emits HotSpotClicked, as a
// button's click reaches its parent. Child controls placed over the picture
// (an edit in a box of the drawing) take their own clicks.
//
//     m_picture = new CHotSpotImage(this);
//     m_picture->LoadPng(QStringLiteral(":/res/pictures/205.png"));
//     m_picture->AddHotSpot(1, QRect(QPoint(51, 42), QPoint(147, 65)));
//     connect(m_picture, &CHotSpotImage::HotSpotClicked, this, &CMyView::OnPictureClick);
class CHotSpotImage : public QWidget {
    Q_OBJECT
public:
    explicit CHotSpotImage(QWidget* parent = nullptr);
    ~CHotSpotImage() override;

    // Loads a PNG file or resource (":/..."). A new picture removes every hot
    // spot. False when the file cannot be read or holds no sound PNG: the
    // picture and the hot spots then stay as they were.
    bool LoadPng(const QString& path);
    bool LoadPngData(const QByteArray& bytes);
    QImage Picture() const { return m_image; }

    // Fills the control where the picture does not reach.
    void SetBackgroundColor(const QColor& colour);
    QColor BackgroundColor() const { return m_background; }
    // How a hot spot under the mouse looks: hotLevel is the share of the
    // picture left in it, in percent (the rest is white: 82 lightens by 18 %);
    // otherDim darkens the rest of the picture by that percent meanwhile (0:
    // not at all). Values are held to 0..100.
    void SetHighlight(int hotLevel, int otherDim);
    int HighlightLevel() const { return m_nHotLevel; }
    int HighlightDim() const { return m_nOtherDim; }

    // Registers a rectangle (picture pixels) under an id (not 0). An id that
    // is registered already changes nothing and gives false.
    bool AddHotSpot(int id, const QRect& rect);
    void RemoveAllHotSpots();
    QRect HotSpotRect(int id) const;  // empty when the id is not registered
    int HotSpotCount() const { return int(m_spots.size()); }
    // The id of the hot spot at a point of the control (the lowest id when
    // spots overlap); 0 when none lies there.
    int HotSpotAt(const QPoint& point) const;
    // The spot of the last click; 0 before the first.
    int GetClickedHotSpot() const { return m_nClicked; }
    // The spot under the mouse, drawn lightened; 0 when none.
    int HotHotSpot() const { return m_nHot; }

    QSize sizeHint() const override;

signals:
    // A left-button press on the control, wherever it falls.
    void Pressed();
    // A press and its release on the same hot spot.
    void HotSpotClicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetHot(int id);

    QImage m_image;
    QColor m_background{Qt::white};
    int m_nHotLevel = 100;
    int m_nOtherDim = 0;
    std::map<int, QRect> m_spots;  // ascending id
    int m_nHot = 0;
    int m_nPressed = 0;  // the spot under the last left press; 0 none
    int m_nClicked = 0;
};
