#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes PNG pictures held in memory (the program's built-in pictures) with
// libpng. Every kind of PNG comes out as 8-bit samples: 16-bit samples are
// scaled down, palettes and low bit depths expanded, grey turned into RGB, a
// transparency chunk into an alpha channel, and a picture that names its
// gamma brought to the screen's. A picture with an alpha channel (its own or
// from a transparency chunk) has four bytes a pixel, any other three.
namespace pngdecode {

struct Picture {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;        // 3: R, G, B; 4: R, G, B, A (not premultiplied)
    std::vector<uint8_t> pixels;  // rows from the top, width * bytesPerPixel bytes each, no padding

    int Stride() const { return width * bytesPerPixel; }
};

// A picture larger than this is refused rather than decoded into memory.
constexpr uint64_t kMaxPixels = 32ull * 1024 * 1024;

// Decodes size bytes at data into *picture. Returns false, with *picture
// emptied and *error (when given) saying why, for data that is no PNG (the
// signature check), a damaged or cut-off PNG, or one beyond kMaxPixels.
bool Decode(const uint8_t* data, size_t size, Picture* picture, std::string* error = nullptr);

}  // namespace pngdecode
