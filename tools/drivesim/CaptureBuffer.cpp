/*
 * Keeps one capture buffer per simulator and answers function 0x41 from it. Of looks the simulator
 * up in a registry of weak pointers, and on a miss makes a buffer and installs the 0x41 handler
 * that passes each request to Block. Fill replaces the bytes, padded to whole blocks, and Block
 * copies out one block by number. Both take the buffer's mutex, so a reply never mixes the old and
 * new contents of a Fill made from another thread.
 */
#include "tools/drivesim/CaptureBuffer.h"

#include <algorithm>
#include <map>

namespace drivesim {

namespace {

constexpr uint8_t kCaptureFunction = 0x41;
constexpr uint8_t kExceptionBit = 0x80;
constexpr uint8_t kIllegalDataAddress = 0x02;

std::mutex g_buffersMutex;
// Weak pointers, so the registry alone never keeps a buffer alive; the hooks installed on the
// simulator own it.
std::map<const DriveSimulator*, std::weak_ptr<CaptureBuffer>> g_buffers;  // guarded by g_buffersMutex

}  // namespace

std::shared_ptr<CaptureBuffer> CaptureBuffer::Of(DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_buffersMutex);
    const auto it = g_buffers.find(&sim);
    if (it != g_buffers.end())
        if (std::shared_ptr<CaptureBuffer> buffer = it->second.lock())
            return buffer;
    // On a miss, entries whose buffer has died are swept, so a new simulator at a freed address
    // gets a fresh buffer.
    for (auto old = g_buffers.begin(); old != g_buffers.end();)
        old = old->second.expired() ? g_buffers.erase(old) : std::next(old);
    auto buffer = std::make_shared<CaptureBuffer>();
    g_buffers[&sim] = buffer;
    // The simulator keeps the buffer for its life, also when a test answers
    // 0x41 itself: a handler put in its place must not bring a second buffer.
    sim.AddStopHook([buffer](DriveSimulator&) {});
    // Address, function, block number (2), CRC.
    sim.SetFunctionHandler(
        kCaptureFunction, [](const uint8_t*, size_t) -> size_t { return 6; },
        [buffer](DriveSimulator&, const std::vector<uint8_t>& pdu) { return buffer->Block(pdu); });
    return buffer;
}

void CaptureBuffer::Fill(std::vector<uint8_t> bytes)
{
    // Rounds up to a multiple of 128 with zeros: 130 bytes become (130 + 127) / 128 * 128 = 256.
    bytes.resize((bytes.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes = std::move(bytes);
}

std::vector<uint8_t> CaptureBuffer::Block(const std::vector<uint8_t>& pdu) const
{
    // Big-endian block number from bytes 1 and 2; a request shorter than three bytes yields -1 and
    // falls into the exception reply.
    const long block = pdu.size() >= 3 ? long((pdu[1] << 8) | pdu[2]) : -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // With the default 8192 bytes there are 64 blocks, so only numbers 0 to 63 are answered.
    if (block < 0 || size_t(block) >= m_bytes.size() / kBlockBytes)
        return {uint8_t(kCaptureFunction | kExceptionBit), kIllegalDataAddress};
    std::vector<uint8_t> reply{kCaptureFunction, pdu[1], pdu[2]};
    const auto from = m_bytes.begin() + block * long(kBlockBytes);
    reply.insert(reply.end(), from, from + long(kBlockBytes));
    return reply;
}

}  // namespace drivesim
