/*
 * Decodes a PNG held in memory into 8-bit RGB or RGBA rows with libpng, reading through a memory
 * callback instead of a file. Decode checks the signature, creates the libpng structs and sets the
 * setjmp point. It then reads the header, applies SetTransforms and reads every row into the
 * State's image. Any libpng error goes to OnError, which stores the text in State::message and
 * jumps back to the setjmp branch, where the structs are destroyed and the message is returned.
 * *out is written only after a complete read.
 */
#include "platform/png/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace pngdecode {

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr double kDisplayGamma = 2.2;  // the gamma of an ordinary screen

// Everything the decoder changes after setjmp lives here, behind a pointer
// that stays the same, so a longjmp from libpng leaves it well defined.
struct State {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char message[200] = {};
    Image image;
    std::vector<png_bytep> rows;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* state = static_cast<State*>(png_get_io_ptr(png));
    // pos only ever grows by lengths checked here, so size - pos never underflows; png_error does
    // not return.
    if (length > state->size - state->pos)
        png_error(png, "the picture is cut short");
    std::memcpy(out, state->data + state->pos, length);
    state->pos += length;
}

void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    // Truncates longer messages to 199 characters and always ends the text with a terminator.
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown libpng error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
    // Warnings (an unknown chunk, a wrong CRC in an ancillary chunk) do not stop a picture.
}

// The transforms that turn every colour type and depth into 8-bit RGB or RGBA.
void SetTransforms(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Keeps the high byte of each sample: 0xABCD becomes 0xAB.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);

    png_color_16p background = nullptr;
    // With a bKGD chunk present the tRNS branch is skipped, so transparency is composed onto that
    // colour instead of becoming an alpha channel.
    if (png_get_bKGD(png, info, &background)) {
        // Transparency is composed onto the picture's own background.
        png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, kDisplayGamma, fileGamma);
}

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool Decode(const uint8_t* data, size_t size, Image* out, std::string* error)
{
    if (!data || size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0)
        return Fail(error, "not a PNG picture");

    // State lives on the heap behind a pointer that never changes, so after a longjmp it is intact
    // and is still freed when Decode returns.
    const auto state = std::make_unique<State>();
    state->data = data;
    state->size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), OnError, OnWarning);
    if (!png)
        return Fail(error, "out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Fail(error, "out of memory");
    }
    // Nonzero only when OnError jumps back here; png and info are not changed after this point, so
    // they can be destroyed here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Fail(error, state->message);
    }
    png_set_read_fn(png, state.get(), ReadFromMemory);
    // A header with a width or height above kMaxSide makes png_read_info raise an error, before
    // any row memory is allocated.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    SetTransforms(png, info);
    // Required so that the channel count and row bytes below describe the transformed output
    // rather than the file.
    png_read_update_info(png, info);

    Image& image = state->image;
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    image.channels = png_get_channels(png, info);
    // Each row pointer gets Stride() bytes (a 100-pixel RGBA row is 400), so libpng must agree on
    // the row size.
    if ((image.channels != 3 && image.channels != 4) || png_get_rowbytes(png, info) != size_t(image.Stride()))
        png_error(png, "unexpected sample layout");
    image.pixels.resize(size_t(image.Stride()) * size_t(image.height));
    state->rows.resize(size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        state->rows[size_t(y)] = image.pixels.data() + size_t(y) * size_t(image.Stride());
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    // The structs are freed before *out is touched, so a failure at any earlier point leaves *out
    // as it was.
    png_destroy_read_struct(&png, &info, nullptr);

    *out = std::move(image);
    return true;
}

}  // namespace pngdecode
