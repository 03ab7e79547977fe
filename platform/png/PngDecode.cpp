#include "platform/png/PngDecode.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace pngdecode {

namespace {

constexpr size_t kSignatureBytes = 8;

// Where libpng reads from, and the message of its error.
struct Source {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    char message[128] = {};
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "the picture is cut off");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::strncpy(source->message, message ? message : "damaged picture", sizeof source->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
    // Warnings (an unknown chunk, a questionable profile) still give a picture.
}

// Everything libpng may leave by its error jump happens here: this frame
// holds no object that needs destroying, and the buffers it fills are the
// caller's, so the jump back to setjmp skips no destructor. Locals changed
// after setjmp are not looked at after a jump.
bool ReadRows(png_structp png, png_infop info, Source* source, Picture* picture, std::vector<png_bytep>* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, ReadFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    if (uint64_t(width) * height > kMaxPixels) {
        std::strncpy(source->message, "picture too large", sizeof source->message - 1);
        return false;
    }

    // To 8-bit RGB, with alpha where the picture has transparency.
    if (depth == 16)
        png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, PNG_DEFAULT_sRGB, fileGamma);  // a picture that names its gamma, to the screen's
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4) {
        std::strncpy(source->message, "unexpected picture layout", sizeof source->message - 1);
        return false;
    }
    picture->width = int(width);
    picture->height = int(height);
    picture->bytesPerPixel = channels;
    picture->pixels.resize(size_t(picture->Stride()) * height);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = picture->pixels.data() + size_t(y) * picture->Stride();
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

bool Fail(Picture* picture, std::string* error, const char* why)
{
    *picture = Picture();
    if (error)
        *error = why;
    return false;
}

}  // namespace

bool Decode(const uint8_t* data, size_t size, Picture* picture, std::string* error)
{
    if (!data || size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0)
        return Fail(picture, error, "not a PNG picture");
    Source source;
    source.data = data;
    source.size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Fail(picture, error, "out of memory");
    }
    Picture decoded;
    std::vector<png_bytep> rows;
    const bool ok = ReadRows(png, info, &source, &decoded, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return Fail(picture, error, source.message[0] ? source.message : "damaged picture");
    *picture = std::move(decoded);
    if (error)
        error->clear();
    return true;
}

}  // namespace pngdecode
