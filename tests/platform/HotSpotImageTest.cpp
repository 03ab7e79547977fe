// The hot-spot picture: loading, registration, presses and clicks, the
// lightened spot under the mouse.
#include "platform/HotSpotImage.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A 60 x 40 red picture as PNG bytes.
QByteArray RedPng()
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(200, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class HotSpotImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The widget is one pixel wider and taller than the 60 x 40 picture, so the pixel at 60,
        // 40 shows the background, which the highlight test samples.
        m_picture.resize(61, 41);
        ASSERT_TRUE(m_picture.LoadPngData(RedPng()));
        // A QRect built from two corner points includes both, so this spot covers 0..19 on each
        // axis (20 x 20); the next spot covers x 30..49, y 10..29.
        ASSERT_TRUE(m_picture.AddHotSpot(1, QRect(QPoint(0, 0), QPoint(19, 19))));
        ASSERT_TRUE(m_picture.AddHotSpot(5, QRect(QPoint(30, 10), QPoint(49, 29))));
        m_picture.show();
        // Waiting for exposure lets mouse events and grab() act on a painted window; a failed
        // ASSERT here ends the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_picture));
    }

    CHotSpotImage m_picture;
};

TEST_F(HotSpotImageTest, LoadsThePictureAndRegistersEachIdOnce)
{
    EXPECT_EQ(m_picture.Picture().size(), QSize(60, 40));
    EXPECT_EQ(m_picture.Picture().pixelColor(10, 10), QColor(200, 0, 0));
    // Adding an id that is already registered fails and leaves the first rectangle in place, which
    // is why 1 still reports 20 x 20.
    EXPECT_FALSE(m_picture.AddHotSpot(1, QRect(0, 0, 50, 50)));
    EXPECT_EQ(m_picture.HotSpotRect(1), QRect(0, 0, 20, 20));
    // Id 0 is refused, and HotSpotAt answers 0 for a point outside every spot, such as 25, 15
    // between the two.
    EXPECT_FALSE(m_picture.AddHotSpot(0, QRect(0, 0, 5, 5)));
    EXPECT_EQ(m_picture.HotSpotAt(QPoint(35, 15)), 5);
    EXPECT_EQ(m_picture.HotSpotAt(QPoint(25, 15)), 0);
}

TEST_F(HotSpotImageTest, ANewPictureRemovesTheHotSpotsAndABadOneChangesNothing)
{
    // Two failed loads, one from bad bytes and one from a missing file, keep both spots; only the
    // successful load clears them.
    EXPECT_FALSE(m_picture.LoadPngData(QByteArray("not a picture")));
    EXPECT_FALSE(m_picture.LoadPng(QStringLiteral("/no/such/picture.png")));
    EXPECT_EQ(m_picture.HotSpotCount(), 2);
    ASSERT_TRUE(m_picture.LoadPngData(RedPng()));
    EXPECT_EQ(m_picture.HotSpotCount(), 0);
}

TEST_F(HotSpotImageTest, EveryPressIsReportedAndOnlyAPressAndReleaseOnOneSpotClicks)
{
    QSignalSpy pressed(&m_picture, &CHotSpotImage::Pressed);
    QSignalSpy clicked(&m_picture, &CHotSpotImage::HotSpotClicked);
    // A click at 40, 20 presses and releases inside spot 5 (x 30..49, y 10..29), so there is one
    // click, carrying id 5.
    QTest::mouseClick(&m_picture, Qt::LeftButton, {}, QPoint(40, 20));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 5);
    EXPECT_EQ(m_picture.GetClickedHotSpot(), 5);

    QTest::mouseClick(&m_picture, Qt::LeftButton, {}, QPoint(25, 35));  // outside every spot
    // Pressed on spot 1 and released on spot 5: no click results, and GetClickedHotSpot keeps the
    // 5 from the first click.
    QTest::mousePress(&m_picture, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&m_picture, Qt::LeftButton, {}, QPoint(40, 20));  // released on another spot
    QTest::mouseClick(&m_picture, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed.count(), 3);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(m_picture.GetClickedHotSpot(), 5);
}

TEST_F(HotSpotImageTest, TheSpotUnderTheMouseIsLightened)
{
    // The spot under the mouse is drawn lighter. With the 18 % white noted below, green rises from
    // 0 to about 46 and red from 200 to about 210, while pixels outside spots keep the picture
    // colour.
    m_picture.SetHighlight(82, 0);
    QTest::mouseMove(&m_picture, QPoint(5, 5));
    EXPECT_EQ(m_picture.HotHotSpot(), 1);
    const QImage shown = m_picture.grab().toImage();
    const QColor inside = shown.pixelColor(5, 5);
    const QColor outside = shown.pixelColor(25, 5);
    EXPECT_EQ(outside, QColor(200, 0, 0));
    EXPECT_GT(inside.green(), 30);  // 18 % white over red
    EXPECT_GT(inside.red(), 200);
    EXPECT_EQ(shown.pixelColor(60, 40), QColor(Qt::white));  // the background beyond the picture
    // Moving to 25, 35, which is outside both spots, sets the hot spot back to 0.
    QTest::mouseMove(&m_picture, QPoint(25, 35));
    EXPECT_EQ(m_picture.HotHotSpot(), 0);
}

}  // namespace
