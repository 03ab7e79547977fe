// The PNG decoder on pictures written here with libpng in every colour type
// and depth a drawing program saves, and on damaged bytes.
#include "platform/png/PngDecoder.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Collects the encoded bytes; WriteToMemory finds this object through libpng's io pointer.
struct Written {
    std::vector<uint8_t> bytes;
};

// libpng's write callback: appends each piece of output to the Written object passed to
// png_set_write_fn.
void WriteToMemory(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Written*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void Flush(png_structp) {}

// A picture to encode, 2 x 2 8-bit RGB unless a case changes it. The optional fields each add a
// chunk only when set: a non-empty palette, palette alphas, a grey key, the white background, or a
// positive gamma.
struct Picture {
    int width = 2;
    int height = 2;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<std::vector<uint8_t>> rows;  // as libpng takes them for this type and depth
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;       // tRNS of a palette picture
    bool greyTransparent = false;             // tRNS of a grey picture
    png_uint_16 transparentGrey = 0;
    bool background = false;                  // bKGD (RGB pictures): white
    double gamma = 0.0;                       // gAMA when not 0
};

// Writes p as a non-interlaced PNG in memory and returns the bytes, or an empty vector after a
// libpng error.
std::vector<uint8_t> Encode(const Picture& p)
{
    Written out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The structures are freed, the failure is
    // recorded and an empty result is returned, which the decoder then refuses.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "the test picture could not be written";
        return {};
    }
    png_set_write_fn(png, &out, WriteToMemory, Flush);
    // IHDR is set first; png_write_info then writes the palette, transparency, background and
    // gamma chunks set below, ahead of any pixel row.
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), p.bitDepth, p.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), int(p.palette.size()));
    if (!p.paletteAlpha.empty())
        png_set_tRNS(png, info, p.paletteAlpha.data(), int(p.paletteAlpha.size()), nullptr);
    if (p.greyTransparent) {
        png_color_16 grey{};
        grey.gray = p.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    if (p.background) {
        png_color_16 white{};
        white.red = white.green = white.blue = 255;
        png_set_bKGD(png, info, &white);
    }
    if (p.gamma > 0)
        png_set_gAMA(png, info, p.gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // png_write_image takes non-const row pointers, so the rows are copied and pointers to the
    // copies are passed.
    std::vector<std::vector<uint8_t>> copy = p.rows;
    for (auto& row : copy)
        rows.push_back(row.data());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

pngdecode::Image DecodeOk(const std::vector<uint8_t>& bytes)
{
    pngdecode::Image image;
    std::string error;
    EXPECT_TRUE(pngdecode::Decode(bytes.data(), bytes.size(), &image, &error)) << error;
    return image;
}

std::vector<uint8_t> Pixel(const pngdecode::Image& image, int x, int y)
{
    // Offsets are computed in size_t; rows are Stride() bytes apart and pixels channels bytes
    // apart (3 or 4).
    const uint8_t* p = image.pixels.data() + size_t(y) * size_t(image.Stride()) + size_t(x * image.channels);
    return std::vector<uint8_t>(p, p + image.channels);
}

using Bytes = std::vector<uint8_t>;

TEST(PngDecoder, RgbEightBitComesOutAsItWasWritten)
{
    Picture p;
    // Row 0 holds red then green and row 1 holds blue then 10, 20, 30, so pixel 1, 1 is 10, 20,
    // 30.
    p.rows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 10, 20, 30}};
    const pngdecode::Image image = DecodeOk(Encode(p));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(Pixel(image, 1, 1), (Bytes{10, 20, 30}));
}

TEST(PngDecoder, EveryColourTypeBecomesEightBitRgbOrRgba)
{
    struct Row {
        const char* name;
        Picture picture;
        int channels;
        Bytes firstPixel;
        Bytes lastPixel;
    };
    Picture rgba;
    rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.rows = {{1, 2, 3, 0, 4, 5, 6, 128}, {7, 8, 9, 255, 10, 11, 12, 64}};
    Picture rgb16;
    rgb16.bitDepth = 16;
    // 16-bit samples are big-endian pairs, so pixel 0, 0 is red 0xABCD, green 0x1234 and blue
    // 0xFFFF. The expected 0xAB, 0x12, 0xFF mean only the high byte is kept, and 0x8000, 0x4000,
    // 0x2000 become 0x80, 0x40, 0x20.
    rgb16.rows = {{0xAB, 0xCD, 0x12, 0x34, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0x80, 0, 0x40, 0, 0x20, 0}};
    Picture grey2;
    grey2.colourType = PNG_COLOR_TYPE_GRAY;
    grey2.bitDepth = 2;
    // Each byte holds four 2-bit pixels from the top bits down, so the rows are 3, 0 and 1, 2.
    // Scaling 0..3 to 0..255 multiplies by 85, giving 255 at 0, 0 and 170 for the 2 at 1, 1.
    grey2.rows = {{0b11000000}, {0b01100000}};  // 3 0 / 1 2 of 0..3
    Picture greyAlpha;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {{50, 255, 60, 0}, {70, 10, 80, 20}};
    Picture palette;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {{10, 20, 30}, {200, 100, 50}};
    // Each byte holds two 4-bit indices, high nibble first: row 0 is 0, 1 and row 1 is 1, 0. Both
    // checked pixels are therefore index 0, colour 10, 20, 30.
    palette.rows = {{0x01}, {0x10}};
    Picture paletteAlpha = palette;
    // Index 0 gets alpha 0 while index 1 stays opaque, so both checked pixels come out with alpha
    // 0.
    paletteAlpha.paletteAlpha = {0, 255};
    Picture greyKey;
    greyKey.colourType = PNG_COLOR_TYPE_GRAY;
    greyKey.greyTransparent = true;
    greyKey.transparentGrey = 9;
    // Grey 9 is declared transparent, so the pixels of value 9 at 0, 0 and 1, 1 gain alpha 0,
    // while the 100s would stay opaque.
    greyKey.rows = {{9, 100}, {100, 9}};

    // Grey becomes RGB by repeating the sample. Transparency, whether an alpha channel or a tRNS
    // chunk, adds a fourth channel, and the RGBA pixel at 0, 0 keeps its colour under alpha 0.
    const Row rows[] = {
        {"RGBA", rgba, 4, {1, 2, 3, 0}, {10, 11, 12, 64}},
        {"RGB 16 bit", rgb16, 3, {0xAB, 0x12, 0xFF}, {0x80, 0x40, 0x20}},
        {"grey 2 bit", grey2, 3, {255, 255, 255}, {170, 170, 170}},
        {"grey and alpha", greyAlpha, 4, {50, 50, 50, 255}, {80, 80, 80, 20}},
        {"palette 4 bit", palette, 3, {10, 20, 30}, {10, 20, 30}},
        {"palette with transparency", paletteAlpha, 4, {10, 20, 30, 0}, {10, 20, 30, 0}},
        {"grey with a transparent grey", greyKey, 4, {9, 9, 9, 0}, {9, 9, 9, 0}},
    };
    for (const Row& row : rows) {
        const pngdecode::Image image = DecodeOk(Encode(row.picture));
        EXPECT_EQ(image.channels, row.channels) << row.name;
        // There is no row padding: the buffer is exactly width * height * channels bytes.
        EXPECT_EQ(image.pixels.size(), size_t(image.width * image.height * image.channels)) << row.name;
        EXPECT_EQ(Pixel(image, 0, 0), row.firstPixel) << row.name;
        EXPECT_EQ(Pixel(image, 1, 1), row.lastPixel) << row.name;
    }
}

TEST(PngDecoder, ABackgroundChunkComposesTransparencyOntoIt)
{
    Picture p;
    p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    p.background = true;
    // Pixel 0, 0 is transparent black and 1, 0 opaque black. Composing onto the white background
    // gives white and black and removes the alpha channel.
    p.rows = {{0, 0, 0, 0, 0, 0, 0, 255}, {0, 0, 0, 255, 0, 0, 0, 0}};
    const pngdecode::Image image = DecodeOk(Encode(p));
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{255, 255, 255}));  // transparent: the white background
    EXPECT_EQ(Pixel(image, 1, 0), (Bytes{0, 0, 0}));        // opaque black stays
}

TEST(PngDecoder, AGammaChunkIsCorrectedForTheScreen)
{
    Picture p;
    p.colourType = PNG_COLOR_TYPE_GRAY;
    // Pixel(image, x, y): 0, 1 is the 255 in row 1 and 1, 0 is the 128. Corrected for a 2.2
    // screen, 128 / 255 raised to 1 / 2.2 is about 0.73, or roughly 186, which clears the 170
    // checked; black and white stay fixed.
    p.rows = {{0, 128}, {255, 64}};
    p.gamma = 1.0;  // linear samples: a mid grey gets brighter on a 2.2 screen
    const pngdecode::Image image = DecodeOk(Encode(p));
    EXPECT_EQ(Pixel(image, 0, 0)[0], 0);
    EXPECT_EQ(Pixel(image, 0, 1)[0], 255);
    EXPECT_GT(Pixel(image, 1, 0)[0], 170);
}

TEST(PngDecoder, DamagedBytesAreRefusedAndLeaveTheImage)
{
    Picture p;
    p.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    const std::vector<uint8_t> good = Encode(p);
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> corrupt = good;
    // Flipping every bit of the byte 20 from the end hits the data that comes before the final
    // IEND chunk and the CRC ahead of it.
    corrupt[corrupt.size() - 20] ^= 0xFF;  // inside the image data
    std::vector<uint8_t> notPng = good;
    // Byte 1 is part of the 8-byte PNG signature, so the bytes are no longer recognised as PNG.
    notPng[1] = 'X';
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {{"cut short", cut}, {"damaged data", corrupt}, {"no signature", notPng}, {"empty", {}}};
    for (const auto& row : rows) {
        pngdecode::Image image;
        // Width 7 is preset so the check can show that a refused decode leaves the image
        // untouched.
        image.width = 7;
        std::string error;
        EXPECT_FALSE(pngdecode::Decode(row.bytes.data(), row.bytes.size(), &image, &error)) << row.name;
        EXPECT_FALSE(error.empty()) << row.name;
        EXPECT_EQ(image.width, 7) << row.name;
    }
}

TEST(PngDecoder, APictureBeyondTheSideLimitIsRefused)
{
    Picture p;
    p.colourType = PNG_COLOR_TYPE_GRAY;
    p.bitDepth = 1;
    // The width is one pixel over the limit. 1-bit grey keeps the single row to (width + 7) / 8
    // bytes, so the file stays small while its header claims the oversized width.
    p.width = int(pngdecode::kMaxSide) + 1;
    p.height = 1;
    p.rows = {std::vector<uint8_t>(size_t(p.width + 7) / 8, 0)};
    const std::vector<uint8_t> bytes = Encode(p);
    pngdecode::Image image;
    std::string error;
    EXPECT_FALSE(pngdecode::Decode(bytes.data(), bytes.size(), &image, &error));
    // Nothing is filled in, and the width stays 0.
    EXPECT_EQ(image.width, 0);
}

}  // namespace
