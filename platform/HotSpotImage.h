#pragma once
#include <QImage>
#include <QString>
#include <QWidget>

// The picture control of the machine diagrams: one of the program's built-in
// PNG pictures, decoded by libpng (platform/png/PngDecode.h) and drawn
// unscaled over the window's face colour, centred in a control larger than
// itself and from the top left in one that is smaller (cut at its right and
// bottom edges).
//
// Built-in pictures are numbered like resources and stand in the program's
// resources as ":/res/png/<number>.png" (res/res.qrc).
class CHotSpotImage : public QWidget {
    Q_OBJECT
public:
    explicit CHotSpotImage(QWidget* parent = nullptr);

    // Places the control on parent at rect and shows it. False without a parent.
    bool Create(QWidget* parent, const QRect& rect);

    // Loads the built-in picture number id. False, and no picture shown, when
    // the program holds no such picture or it is no readable PNG.
    bool SetImage(int id);
    // The same for PNG bytes at hand.
    bool SetImageData(const QByteArray& png);
    // The picture shown (null when none).
    const QImage& Image() const { return m_image; }

    static QString ResourcePath(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
