#pragma once
#include <QFrame>
#include <QImage>
#include <QString>

// A static area that paints an image file (GIF, JPEG or BMP) stretched over
// its client area. The file is read at every paint, so a picture replaced on
// disk shows at the next repaint. Child controls may sit on it.
class CPictureStatic : public QFrame {
    Q_OBJECT

public:
    explicit CPictureStatic(QWidget* parent = nullptr);

    // Stores the path; no repaint (call update() to show a new picture now).
    void SetImagePath(const QString& path) { m_strImagePath = path; }
    const QString& GetImagePath() const { return m_strImagePath; }

    // Decodes the picture at path, whatever its name's extension says.
    // Returns a null image when the path is empty or the file cannot be read
    // or is not a picture.
    static QImage LoadPicture(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strImagePath;
};
