// PNG pictures through libpng: every kind of PNG comes out as 8-bit RGB or
// RGBA with the pixels it was written with; what is no PNG, or a damaged or
// oversized one, is refused with a reason and no picture.
#include "platform/HotSpotImage.h"
#include "platform/png/PngDecode.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// Encodes through Qt's PNG writer; a failed save is recorded as a test failure, but whatever bytes
// were written are still returned.
QByteArray ToPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// Fails the test with the decoder's reason when Decode returns false.
pngdecode::Picture DecodeOk(const QByteArray& png)
{
    pngdecode::Picture picture;
    std::string error;
    EXPECT_TRUE(pngdecode::Decode(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), &picture,
                                  &error))
        << error;
    return picture;
}

QRgb PixelOf(const pngdecode::Picture& p, int x, int y)
{
    // Rows are Stride() bytes apart and pixels bytesPerPixel apart; a 3-byte pixel has no alpha,
    // so 255 is used to compare it with QRgb values.
    const uint8_t* px = p.pixels.data() + y * p.Stride() + x * p.bytesPerPixel;
    return qRgba(px[0], px[1], px[2], p.bytesPerPixel == 4 ? px[3] : 255);
}

// A 6 x 4 picture of distinct colours in the format a case asks for.
QImage Sample(QImage::Format format)
{
    // Colours are built in ARGB32 first: red is 40 x, green 60 y and blue 255 - 30 x, so pixel 2,
    // 1 is 80, 60, 195. Column 5 has alpha 128, which formats without alpha drop on conversion.
    QImage image(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(40 * x, 60 * y, 255 - 30 * x, x == 5 ? 128 : 255));
    }
    return image.convertToFormat(format);
}

// One PNG kind. The name becomes the test's suffix, make builds the picture to write, and
// bytesPerPixel is what the decoder must return: 3 unless the written PNG carries transparency.
struct Case {
    const char* name;
    std::function<QImage()> make;
    int bytesPerPixel;
};

class PngKinds : public ::testing::TestWithParam<Case> {};

TEST_P(PngKinds, DecodeToTheWrittenPixels)
{
    const QImage written = GetParam().make();
    const pngdecode::Picture picture = DecodeOk(ToPng(written));
    ASSERT_EQ(picture.width, written.width());
    ASSERT_EQ(picture.height, written.height());
    EXPECT_EQ(picture.bytesPerPixel, GetParam().bytesPerPixel);
    // The buffer holds exactly height rows of Stride() bytes.
    ASSERT_EQ(picture.pixels.size(), size_t(picture.Stride() * picture.height));
    for (int y = 0; y < written.height(); ++y) {
        for (int x = 0; x < written.width(); ++x) {
            const QRgb want = written.pixel(x, y);
            const QRgb got = PixelOf(picture, x, y);
            if (qAlpha(want) == 0)
                EXPECT_EQ(qAlpha(got), 0) << x << "," << y;  // colour under full transparency is free
            else
                EXPECT_EQ(got, want) << x << "," << y;
        }
    }
}

// Grey, 16-bit, palette and one-bit pictures all decode to 3 bytes per pixel; only the ARGB sample
// and the palette with a transparent entry give 4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngKinds,
    ::testing::Values(
        Case{"Rgb", [] { return Sample(QImage::Format_RGB32); }, 3},
        Case{"Rgba", [] { return Sample(QImage::Format_ARGB32); }, 4},
        Case{"Grey8", [] { return Sample(QImage::Format_Grayscale8); }, 3},
        Case{"Grey16", [] { return Sample(QImage::Format_Grayscale16); }, 3},
        Case{"Rgb16", [] { return Sample(QImage::Format_RGBX64); }, 3},
        Case{"Palette", [] { return Sample(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8); }, 3},
        Case{"PaletteWithTransparency",
             [] {
                 QImage image = Sample(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
                 QList<QRgb> colours = image.colorTable();
                 // Every pixel using the top-left pixel's palette index becomes fully transparent,
                 // so those pixels take the alpha-0 branch of the check.
                 colours[image.pixelIndex(0, 0)] = qRgba(0, 0, 0, 0);  // a transparency chunk
                 image.setColorTable(colours);
                 return image;
             },
             4},
        Case{"OneBit", [] { return Sample(QImage::Format_RGB32).convertToFormat(QImage::Format_Mono); }, 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Bitwise reflected CRC-32 as PNG chunks carry it. Start with all bits set and XOR in each byte;
// for each bit, shift right and XOR the polynomial only when the bit shifted out was 1 (0u - 1 is
// an all-ones mask, 0u - 0 is none); invert at the end.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the most significant byte first, as PNG stores integers, so 20000 becomes 00 00 4E 20.
void PutBigEndian(QByteArray& bytes, int at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

TEST(PngDecode, RefusesWhatIsNoPngOrIsDamagedWithAReason)
{
    const QByteArray good = ToPng(Sample(QImage::Format_RGB32));
    // A picture header that claims a huge picture, with a sound checksum.
    QByteArray huge = good;
    // After the 8-byte signature come the IHDR length at 8, its type at 12 and its 13 data bytes
    // from 16; width and height are the first two data fields.
    PutBigEndian(huge, 16, 20000);  // IHDR width
    PutBigEndian(huge, 20, 20000);  // IHDR height
    // The CRC covers the 4 type bytes and the 13 data bytes, 17 bytes from offset 12, and sits
    // right after them at 29. With the CRC correct, the decoder has to refuse on size rather than
    // on checksum.
    PutBigEndian(huge, 29, Crc32(reinterpret_cast<const uint8_t*>(huge.constData()) + 12, 17));
    QByteArray corrupt = good;
    // A PNG ends with the 12-byte IEND chunk, preceded by the previous chunk's 4-byte CRC, so 20
    // bytes from the end falls inside that chunk's data.
    corrupt[corrupt.size() - 20] = char(corrupt[corrupt.size() - 20] ^ 0x5A);  // inside the last data

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"a bitmap", QByteArray("BM\x36\0\0\0\0\0\0\0", 10)},
        {"the signature only", good.left(8)},
        {"cut off in the data", good.left(good.size() / 2)},
        {"damaged data", corrupt},
        {"oversized", huge},
    };
    for (const auto& c : cases) {
        pngdecode::Picture picture;
        // Width is preset to 99 so the checks below show that a refused decode resets the picture
        // rather than leaving what it held.
        picture.width = 99;
        std::string error;
        EXPECT_FALSE(pngdecode::Decode(reinterpret_cast<const uint8_t*>(c.bytes.constData()), size_t(c.bytes.size()),
                                       &picture, &error))
            << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(picture.width, 0) << c.name;
        EXPECT_TRUE(picture.pixels.empty()) << c.name;
    }
}

TEST(HotSpotImage, ShowsAPngAndNothingForAMissingPicture)
{
    CHotSpotImage control;
    const QImage written = Sample(QImage::Format_ARGB32);
    ASSERT_TRUE(control.SetImageData(ToPng(written)));
    EXPECT_EQ(control.Image().size(), written.size());
    EXPECT_EQ(control.Image().pixel(2, 1), written.pixel(2, 1));
    EXPECT_EQ(qAlpha(control.Image().pixel(5, 0)), 128);

    // No picture exists for this id, so the load fails and the shown image becomes null; bytes
    // that are no PNG are refused too.
    EXPECT_FALSE(control.SetImage(99999));
    EXPECT_TRUE(control.Image().isNull());
    EXPECT_FALSE(control.SetImageData(QByteArray("no picture")));
}

}  // namespace
