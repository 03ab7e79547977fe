#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// PNG pictures decoded with libpng into plain rows of 8-bit samples: every
// colour type and bit depth becomes RGB, or RGBA when the picture carries
// transparency. A picture with a background chunk is composed onto that
// background (RGB); a gamma chunk is corrected to a display gamma of 2.2.
namespace pngdecode {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;             // 3: R, G, B; 4: R, G, B, A (straight alpha)
    std::vector<uint8_t> pixels;  // rows from the top, Stride() bytes each

    int Stride() const { return width * channels; }
};

// A larger side is refused: a damaged header could otherwise ask for gigabytes.
constexpr uint32_t kMaxSide = 16384;

// Decodes a whole PNG file held in memory. False when the bytes are no PNG,
// are damaged or cut short, or the picture is larger than kMaxSide; *error
// (when given) then says why and *out is left as it was.
bool Decode(const uint8_t* data, size_t size, Image* out, std::string* error = nullptr);

}  // namespace pngdecode
