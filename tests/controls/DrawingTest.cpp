/*
 * Checks the bitmap writer, the off-screen memory context, and the geometry of the progress bars
 * and slider. Bitmap tests save small pictures through BitmapToDib and SaveBitmapToFile, or
 * through MakeDibHeader, GetDibBits and WriteDib. They read the bytes back with little-endian
 * helpers and compare them with hex strings, and ScopedPrompts fails any message box not scripted
 * with Expect. Drawing tests paint into a one-colour screen image and compare the bounding box of
 * the pixels that changed. Geometry tests call the controls' static layout functions, and two grab
 * a real control.
 */
#include "controls/BitmapWriter.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MemoryDC.h"
#include "controls/MySlider.h"
#include "controls/PercentProgressCtrl.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include <QBuffer>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

using ::testing::ElementsAre;

namespace {

// ---- .bmp files ------------------------------------------------------------

quint32 Le32(const QByteArray& bytes, int offset)
{
    // Reads four bytes lowest first: 36 00 00 00 gives 54. There is no bounds check, so the array
    // must hold offset + 4 bytes; ExpectHeaders asserts 54 bytes first.
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 Le16(const QByteArray& bytes, int offset)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint16(p[0] | p[1] << 8);
}

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Writes image through the public pair, as a chart does; the file's bytes, or
// empty when nothing was written.
QByteArray SaveAndRead(const QImage& image, const QString& path)
{
    ScopedPrompts prompts;  // any box fails the test
    auto header = BitmapToDib(nullptr, image);
    // A null header means BitmapToDib refused the picture, as it does for an empty image. An empty
    // array then stands for no file, as it does for an unopenable one.
    if (!header)
        return QByteArray();
    SaveBitmapToFile(nullptr, path, header.get(), image);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks the 14-byte file header and the 40-byte information header.
void ExpectHeaders(const QByteArray& file, int width, int height, int bitCount, quint32 clrUsed, quint32 sizeImage)
{
    // Pixel data follows both headers and a table of four bytes per entry: 54 with no table, and
    // 54 + 4 * 256 = 1078 for a full 8-bit table.
    const quint32 offBits = 14 + 40 + 4 * clrUsed;
    ASSERT_GE(file.size(), 54);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(Le32(file, 2), offBits + sizeImage) << "bfSize";
    EXPECT_EQ(Le16(file, 6), 0) << "bfReserved1";
    EXPECT_EQ(Le16(file, 8), 0) << "bfReserved2";
    EXPECT_EQ(Le32(file, 10), offBits) << "bfOffBits";
    EXPECT_EQ(Le32(file, 14), 40u) << "biSize";
    EXPECT_EQ(qint32(Le32(file, 18)), width) << "biWidth";
    EXPECT_EQ(qint32(Le32(file, 22)), height) << "biHeight";
    EXPECT_EQ(Le16(file, 26), 1) << "biPlanes";
    EXPECT_EQ(Le16(file, 28), bitCount) << "biBitCount";
    EXPECT_EQ(Le32(file, 30), 0u) << "biCompression";
    EXPECT_EQ(Le32(file, 34), sizeImage) << "biSizeImage";
    EXPECT_EQ(Le32(file, 38), 0u) << "biXPelsPerMeter";
    EXPECT_EQ(Le32(file, 42), 0u) << "biYPelsPerMeter";
    EXPECT_EQ(Le32(file, 46), clrUsed) << "biClrUsed";
    EXPECT_EQ(Le32(file, 50), 0u) << "biClrImportant";
    // The file must end right after the pixel data.
    EXPECT_EQ(quint32(file.size()), offBits + sizeImage);
}

// 3 x 2: top row red, green, blue; bottom row white, black, 0x123456. Three
// pixels leave a 24-bit row 3 bytes short of a multiple of 4.
QImage SmallPicture(QImage::Format format)
{
    QImage image(3, 2, format);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(255, 255, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    // Three distinct byte values make their order visible; the file holds them as 56 34 12.
    image.setPixel(2, 1, qRgb(0x12, 0x34, 0x56));
    return image;
}

TEST(BitmapWriter, WritesTrueColourPicturesBottomUpWithPaddedRows)
{
    // A 24-bit row is 9 pixel bytes plus 3 of padding. A 32-bit row is 12 bytes, with a zero
    // fourth byte per pixel and no padding. So both pixel blocks are 24 bytes.
    const struct {
        QImage::Format format;
        int bitCount;
        const char* pixels;  // file rows, bottom line first, blue-green-red order
    } rows[] = {
        {QImage::Format_RGB888, 24,
         "ffffff" "000000" "563412" "000000"    // bottom line, 3 padding bytes
         "0000ff" "00ff00" "ff0000" "000000"},  // top line
        {QImage::Format_RGB32, 32,
         "ffffff00" "00000000" "56341200"
         "0000ff00" "00ff0000" "ff000000"},
    };
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bitCount);
        const QImage image = SmallPicture(row.format);
        // Both rows write the same path, so the second save replaces the first file.
        const QString path = folder.File("chart.bmp");
        const QByteArray file = SaveAndRead(image, path);
        const QByteArray pixels = Hex(row.pixels);
        ExpectHeaders(file, 3, 2, row.bitCount, 0, quint32(pixels.size()));
        EXPECT_EQ(file.mid(54).toHex(), pixels.toHex());
        // Reading the file back with QImage checks that the bytes form the same picture, not just
        // the expected layout.
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32))
            << "a standard reader sees the same picture";
    }
}

TEST(BitmapWriter, WritesColourTableAndIndicesForPalettePictures)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);

    // 5 pixels at 8 bits: rows of 8 bytes; the table always has 256 entries.
    QImage indexed(5, 2, QImage::Format_Indexed8);
    // Entries are stored as blue, green, red and a zero byte, so 0x10, 0x20, 0x30 becomes 30 20 10
    // 00.
    indexed.setColorTable({qRgb(0x10, 0x20, 0x30), qRgb(0xA0, 0xB0, 0xC0), qRgb(0xFF, 0x00, 0x80)});
    const uchar top[5] = {0, 1, 2, 1, 0};
    const uchar bottom[5] = {2, 2, 0, 0, 1};
    std::memcpy(indexed.scanLine(0), top, 5);
    std::memcpy(indexed.scanLine(1), bottom, 5);
    QByteArray file = SaveAndRead(indexed, folder.File("indexed.bmp"));
    ExpectHeaders(file, 5, 2, 8, 256, 16);
    EXPECT_EQ(file.mid(54, 12).toHex(), Hex("302010" "00" "c0b0a0" "00" "8000ff" "00").toHex());
    EXPECT_EQ(file.mid(66, 1024 - 12), QByteArray(1024 - 12, '\0')) << "unused entries are zero";
    // The bottom row comes first: 2 2 0 0 1 and three padding bytes, then 0 1 2 1 0 and its
    // padding.
    EXPECT_EQ(file.mid(1078).toHex(), Hex("0202000001000000" "0001020100000000").toHex());

    // 10 pixels at 1 bit: rows of 4 bytes, first pixel in the top bit, the
    // unused bits of the last byte zero.
    QImage mono(10, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(0xFF, 0xFF, 0xFF)});
    mono.fill(0);
    for (int x : {0, 2, 9})
        mono.setPixel(x, 0, 1);
    file = SaveAndRead(mono, folder.File("mono.bmp"));
    ExpectHeaders(file, 10, 1, 1, 2, 4);
    EXPECT_EQ(file.mid(54, 8).toHex(), Hex("00000000" "ffffff00").toHex());
    // Pixels 0 and 2 set the first byte's top and third bits, giving a0. Pixel 9 is the second bit
    // of the next byte, giving 40, and two zero bytes pad the row.
    EXPECT_EQ(file.mid(62).toHex(), Hex("a0400000").toHex());
}

TEST(BitmapWriter, HeaderFollowsTheBitmapsDepth)
{
    // Row bytes work out as follows: 7 pixels at 4 bytes are 28, and 101 at 3 bytes are 303,
    // padded to 304. Also, 3 at 2 bytes are 6, padded to 8, and 33 one-bit pixels need 5 bytes,
    // padded to 8.
    const struct {
        QImage::Format format;
        int width;
        int bitCount;
        quint32 clrUsed;
        quint32 rowBytes;
    } rows[] = {
        {QImage::Format_RGB32, 7, 32, 0, 28},
        {QImage::Format_ARGB32_Premultiplied, 7, 32, 0, 28},
        {QImage::Format_RGB888, 101, 24, 0, 304},
        {QImage::Format_RGB16, 3, 16, 65536, 8},   // a 16-bit screen: 262144 bytes of colour table
        {QImage::Format_Grayscale8, 3, 8, 256, 4},
        {QImage::Format_Mono, 33, 1, 2, 8},
        {QImage::Format_RGBA64, 2, 32, 0, 8},      // deeper than a file holds: written at 32 bits
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        QImage image(row.width, 3, row.format);
        image.fill(Qt::white);
        const auto header = MakeDibHeader(image);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->biBitCount, row.bitCount);
        EXPECT_EQ(header->biClrUsed, row.clrUsed);
        EXPECT_EQ(header->biSizeImage, row.rowBytes * 3);

        QByteArray bits;
        ASSERT_EQ(GetDibBits(image, *header, &bits), DibError::None);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_EQ(WriteDib(out, *header, bits), DibError::None);
        EXPECT_EQ(Le32(out.data(), 10), 54 + 4 * row.clrUsed);
        EXPECT_EQ(out.data().size(), qsizetype(54 + 4 * row.clrUsed + row.rowBytes * 3));
    }

    // DibBitCount rounds up to the next of 1, 4, 8, 16, 24 and 32; anything deeper comes back as
    // 32.
    for (auto [bits, rounded] : {std::pair{1, 1}, {2, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24},
                                  {24, 24}, {25, 32}, {32, 32}, {64, 32}})
        EXPECT_EQ(DibBitCount(bits), rounded) << bits;
}

TEST(BitmapWriter, ReplacesAnExistingFile)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    ASSERT_TRUE(folder.Write("chart.bmp", QString(5000, u'x')));
    const QByteArray file = SaveAndRead(SmallPicture(QImage::Format_RGB32), folder.File("chart.bmp"));
    // 54 header bytes plus two 12-byte rows: none of the 5000-character old file remains past the
    // new end.
    EXPECT_EQ(file.size(), 54 + 24);
}

TEST(BitmapWriter, EachFailureShowsItsMessageAndWritesNothing)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    const QImage picture = SmallPicture(QImage::Format_RGB32);
    {
        ScopedPrompts prompts;
        prompts.Expect("Unable to retrieve colour format, width and height of bitmap", prompt::IDOK);
        // An empty image has no format or size, so no header is made and exactly one box appears,
        // with no caption, an OK button and the error icon.
        EXPECT_EQ(BitmapToDib(nullptr, QImage()), nullptr);
        ASSERT_EQ(prompts.Shown().size(), 1);
        EXPECT_EQ(prompts.Shown()[0].caption, QString());
        EXPECT_EQ(prompts.Shown()[0].type, prompt::MB_OK | prompt::MB_ICONERROR);
    }
    {
        ScopedPrompts prompts;
        prompts.Expect("Unable to open the file when saving bitmap", prompt::IDOK);
        auto header = BitmapToDib(nullptr, picture);
        // The header is valid, but the folder does not exist, so opening the file fails.
        SaveBitmapToFile(nullptr, folder.File("no such folder/chart.bmp"), header.get(), picture);
    }
    {
        // A header that is not this bitmap's, or none at all, is refused.
        ScopedPrompts prompts;
        prompts.Expect("Unable to retrieve colour table when saving bitmap", prompt::IDOK);
        prompts.Expect("Unable to retrieve colour table when saving bitmap", prompt::IDOK);
        // A header made for a 4 by 4 image does not match the 3 by 2 picture. It is refused like a
        // null header, both with the colour-table message, and neither file is created.
        auto header = BitmapToDib(nullptr, QImage(4, 4, QImage::Format_RGB32));
        SaveBitmapToFile(nullptr, folder.File("wrong.bmp"), header.get(), picture);
        SaveBitmapToFile(nullptr, folder.File("none.bmp"), nullptr, picture);
        EXPECT_EQ(prompts.Texts().size(), 2);
    }
    EXPECT_FALSE(QFile::exists(folder.File("wrong.bmp")));
    EXPECT_FALSE(QFile::exists(folder.File("none.bmp")));
}

// ---- off-screen drawing ----------------------------------------------------

const QColor kScreen(0, 0, 255);
const QColor kInk(255, 0, 0);

// A target "screen" of 60 x 40 logical pixels in one colour.
QImage Screen(qreal ratio = 1)
{
    // Ratio 2 gives 120 by 80 device pixels that still count as 60 by 40 logical ones.
    QImage screen(int(60 * ratio), int(40 * ratio), QImage::Format_RGB32);
    screen.setDevicePixelRatio(ratio);
    screen.fill(kScreen);
    return screen;
}

// The bounding box of the pixels that are no longer the screen colour.
QRect ChangedArea(const QImage& image)
{
    // Starts null and grows with each changed pixel, in device pixels, so a ratio-2 screen reports
    // doubled values.
    QRect changed;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kScreen)
                changed |= QRect(x, y, 1, 1);
    return changed;
}

TEST(MemoryDC, CopiesBackOnlyTheAreaDrawn)
{
    // At ratio 2, the rectangle 10, 5, 20, 10 becomes 20, 10, 40, 20 in device pixels.
    const struct {
        const char* name;
        QRect rect;       // given to the memory context (null: the clip box)
        QRect clip;       // set on the target first (null: none)
        QPoint origin;    // the target's translation
        qreal ratio;      // the target's pixel ratio
        QRect expected;   // changed pixels of the target
    } rows[] = {
        {"given rectangle", QRect(10, 5, 20, 10), QRect(), QPoint(), 1, QRect(10, 5, 20, 10)},
        {"clip box", QRect(), QRect(30, 20, 15, 12), QPoint(), 1, QRect(30, 20, 15, 12)},
        {"whole device", QRect(), QRect(), QPoint(), 1, QRect(0, 0, 60, 40)},
        {"translated target", QRect(0, 0, 10, 10), QRect(), QPoint(7, 3), 1, QRect(7, 3, 10, 10)},
        {"high-density target", QRect(10, 5, 20, 10), QRect(), QPoint(), 2, QRect(20, 10, 40, 20)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QImage screen = Screen(row.ratio);
        {
            QPainter painter(&screen);
            painter.translate(row.origin);
            if (!row.clip.isNull())
                painter.setClipRect(row.clip);
            // dc is declared after painter, so it is destroyed first at the closing brace and
            // copies back while the painter is still active.
            CMemoryDC dc(&painter, row.rect);
            EXPECT_TRUE(dc.IsOffScreen());
            // Filling far past every edge shows the copy is limited to the area, not to what was
            // drawn.
            dc->fillRect(QRect(-100, -100, 400, 400), kInk);  // far beyond the area
            EXPECT_EQ(ChangedArea(screen), QRect()) << "nothing reaches the target before the end";
        }
        EXPECT_EQ(ChangedArea(screen), row.expected);
    }
}

TEST(MemoryDC, StartsFromTheTargetsBackgroundAndKeepsLogicalPositions)
{
    QImage screen = Screen();
    {
        QPainter painter(&screen);
        // The memory context starts filled with this background, so undrawn parts of its area turn
        // green.
        painter.setBackground(QColor(0, 255, 0));
        painter.translate(10, 10);
        CMemoryDC dc(&painter, QRect(0, 0, 20, 20));
        dc->fillRect(QRect(5, 5, 1, 1), kInk);
    }
    EXPECT_EQ(screen.pixelColor(15, 15), kInk) << "logical (5, 5) lands at device (15, 15)";
    EXPECT_EQ(screen.pixelColor(10, 10), QColor(0, 255, 0));
    // The area is device 10 to 29 after translation, so 29, 29 is its last pixel and 30, 30 lies
    // outside.
    EXPECT_EQ(screen.pixelColor(29, 29), QColor(0, 255, 0));
    EXPECT_EQ(screen.pixelColor(30, 30), kScreen);
}

// A widget that paints its whole client through a memory context over the
// paint event's region.
class InkWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // No rectangle is given, so the area comes from the painter, as in the clip-box and
        // whole-device rows.
        CMemoryDC dc(&painter);
        dc->fillRect(rect(), kInk);
    }
};

TEST(MemoryDC, WidgetPaintOfPartOfTheWindowTouchesOnlyThatPart)
{
    // render() draws the region's top-left at the offset given, as a window
    // paints a child widget away from its own origin.
    InkWidget widget;
    widget.resize(60, 40);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage screen = Screen(ratio);
        // Region 20, 10, 15, 8 is drawn with its top-left at 5, 5, so only 15 by 8 at 5, 5 may
        // change (doubled at ratio 2).
        widget.render(&screen, QPoint(5, 5), QRegion(20, 10, 15, 8), QWidget::RenderFlags());
        EXPECT_EQ(ChangedArea(screen), QRectF(5 * ratio, 5 * ratio, 15 * ratio, 8 * ratio).toRect());
    }
}

// ---- progress bars and gauge -----------------------------------------------

TEST(GradientProgressCtrl, OneCellPerStepFilledUpToThePosition)
{
    // A 360 x 30 client leaves a 320 x 20 bar: 32 cells of 10 pixels.
    const QRect bar = CGradientProgressCtrl::BarRect(QRect(0, 0, 360, 30));
    EXPECT_EQ(bar, QRect(20, 5, 320, 20));

    // Range 0 to 31 gives 32 cells. A position fills cells up to and including its own, so -1
    // fills none and 40 is held at 32.
    const struct {
        int pos;
        int filled;
    } rows[] = {{-1, 0}, {0, 1}, {12, 13}, {31, 32}, {40, 32}};
    for (const auto& row : rows) {
        const auto cells = CGradientProgressCtrl::Cells(bar, 0, 31, row.pos, QColor(0, 255, 0), QColor(255, 0, 0));
        ASSERT_EQ(cells.size(), 32u);
        EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const GradientCell& c) { return c.filled; }),
                  row.filled)
            << "position " << row.pos;
    }

    const auto cells = CGradientProgressCtrl::Cells(bar, 0, 31, 12, QColor(0, 255, 0), QColor(255, 0, 0));
    // Cells sit 10 pixels apart, so cell 12 starts at 20 + 120 = 140. Each outline is 8 wide.
    EXPECT_EQ(cells[0].outline, QRect(20, 5, 8, 20));
    EXPECT_EQ(cells[0].fill, QRect(20, 5, 7, 19)) << "the right and bottom outline stay";
    EXPECT_EQ(cells[12].outline, QRect(140, 5, 8, 20));
    // Cell i takes i/32 of the way from start to end colour, with each channel rounded down. Cell
    // 16 is 127.5 each, giving 127. Cell 31 gives 247 red and 7 green.
    EXPECT_EQ(cells[0].colour, QColor(0, 255, 0));
    EXPECT_EQ(cells[16].colour, QColor(127, 127, 0));
    EXPECT_EQ(cells[31].colour, QColor(247, 7, 0)) << "the last cell stops short of the end colour";

    // A lower end above the upper end gives no cells.
    EXPECT_TRUE(CGradientProgressCtrl::Cells(bar, 5, 4, 5, Qt::green, Qt::red).empty());
}

TEST(GradientProgressCtrl, PaintsFilledAndOutlinedCells)
{
    CGradientProgressCtrl ctrl;
    ctrl.resize(360, 30);
    ctrl.SetRange(0, 31);
    EXPECT_EQ(ctrl.GetPos(), 0);
    ctrl.SetPos(12);
    const QImage image = ctrl.grab().toImage();
    // Cell 0 fills x 20 to 26, so 27 is its outline. Cell 12 spans 140 to 147 at 12/32 of the way,
    // giving 95 and 159.
    EXPECT_EQ(image.pixelColor(24, 15), QColor(0, 255, 0)) << "inside the first cell";
    EXPECT_EQ(image.pixelColor(27, 15), QColor(Qt::black)) << "its right outline";
    EXPECT_EQ(image.pixelColor(144, 15), QColor(95, 159, 0)) << "inside cell 12, the last one filled";
    EXPECT_EQ(image.pixelColor(154, 15), QColor(Qt::white)) << "inside cell 13, outlined only";
    EXPECT_EQ(image.pixelColor(10, 15), ctrl.palette().color(QPalette::Window)) << "the margin";
}

TEST(PercentProgressCtrl, TextAndFillFollowTheShareOfTheRange)
{
    const struct {
        int lower, upper, pos, width;
        const char* text;
        int fill;
    } rows[] = {
        {0, 200, 50, 400, "25%", 100},
        {0, 5, 5, 300, "100%", 300},
        {0, 100, 0, 300, "0%", 0},
        {0, 3, 1, 300, "33%", 100},
        {0, 100, -1, 300, "0%", 0},     // a bar that was reset
        {10, 20, 15, 100, "50%", 50},   // measured from the lower end
        {7, 7, 7, 100, "0%", 0},        // an empty range
    };
    for (const auto& row : rows) {
        // Text and fill are the position's share above lower, rounded down: 1 of 3 gives 33% and
        // 100 of 300 pixels. A position below lower or an empty range gives 0%.
        const PercentBarLayout layout = CPercentProgressCtrl::Layout(row.lower, row.upper, row.pos, row.width);
        EXPECT_EQ(layout.text, QString::fromLatin1(row.text)) << row.lower << ".." << row.upper << " @" << row.pos;
        EXPECT_EQ(layout.fillWidth, row.fill) << row.lower << ".." << row.upper << " @" << row.pos;
    }
    CPercentProgressCtrl fresh;
    EXPECT_EQ(CPercentProgressCtrl::Layout(fresh.minimum(), fresh.maximum(), fresh.value(), 100).text, "0%");
}

TEST(MySlider, MarkerRunsFromTheMinimumOnTheRightToTheMaximumOnTheLeft)
{
    // A 240 x 60 client: the axis from x 20 to 220 at y 30.
    const QRect client(0, 0, 240, 60);
    const struct {
        int max, min, cur, xm;
    } rows[] = {
        {100, -100, 0, 120},
        {100, -100, 100, 20},
        {100, -100, -100, 220},
        {100, -100, 50, 70},
        {5, 5, 5, 120},  // an empty range: the centre
    };
    for (const auto& row : rows) {
        // xm = 220 - (cur - min) * 200 / (max - min), so 50 in -100 to 100 gives 70.
        const SliderGeometry g = CMySlider::Geometry(client, row.max, row.min, row.cur);
        EXPECT_EQ(g.xm, row.xm) << row.min << ".." << row.max << " @" << row.cur;
    }
    const SliderGeometry g = CMySlider::Geometry(client, 100, -100, 0);
    EXPECT_EQ(g.x1, 20);
    EXPECT_EQ(g.x2, 220);
    EXPECT_EQ(g.y, 30);
    EXPECT_EQ(g.xc, 120);
    // Each 60-wide label is centred on its axis end, 6 below it: the maximum's at 20 starts at
    // -10.
    EXPECT_EQ(g.minLabel, QRect(190, 36, 60, 14));
    EXPECT_EQ(g.maxLabel, QRect(-10, 36, 60, 14));
}

}  // namespace
