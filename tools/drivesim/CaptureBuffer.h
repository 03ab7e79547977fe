#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The drive's one capture buffer, read in 128-byte blocks with function 0x41
// (docs/drive-link.md). The runs that record into it (the new oscilloscope's
// single capture, the frequency-response test) hand it their samples when
// they end; a read gets what the last run left. Blocks past its size answer
// exception 2.
namespace drivesim {

class CaptureBuffer {
public:
    // Bytes the drive holds before any run: 4096 samples of two bytes.
    static constexpr size_t kDefaultBytes = 8192;
    static constexpr size_t kBlockBytes = 128;

    // The buffer of sim; made, with function 0x41, on first use. The
    // simulator keeps it alive.
    static std::shared_ptr<CaptureBuffer> Of(DriveSimulator& sim);

    // Replaces the contents (a whole number of blocks; a short tail reads as zeros).
    void Fill(std::vector<uint8_t> bytes);
    // The reply to a 0x41 request: block number, then its 128 bytes; exception 2 past the end.
    std::vector<uint8_t> Block(const std::vector<uint8_t>& pdu) const;

private:
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_bytes = std::vector<uint8_t>(kDefaultBytes, 0);  // guarded by m_mutex
};

}  // namespace drivesim
