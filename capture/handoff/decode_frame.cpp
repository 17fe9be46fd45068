#include "capture/handoff/decode_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "decode/gray_frame.h"
#include "platform/notify.h"

namespace {

// The result area and the lock that keeps readers from seeing it half-written.
std::mutex areaLock;
DecodeResultArea area{};

// One decode at a time: a screen decode on the window thread must not overlap a camera decode.
std::mutex engineLock;

void Publish(const DecodeResult* records, int count)
{
    std::lock_guard lock(areaLock);
    std::memcpy(area.records, records, sizeof(area.records));
    area.count = count;
}

} // namespace

int DecodeFrame(const unsigned char* pixels, std::size_t byteCount, int width, int height,
                int bitsPerPixel)
{
    ResetDecodeResultCount();

    // A frame beyond the engine's limits after stride rounding can never be decoded: announce
    // it at once instead of converting megabytes only to have them refused.
    const bool fits = width > 0 && height > 0 && width <= DECODE_MAX_WIDTH &&
                      (width + 3) / 4 * 4 <= DECODE_MAX_WIDTH && height <= DECODE_MAX_HEIGHT;
    GrayFrame gray;
    DecodeOutcome outcome; // an engine error leaves it empty, announced as nothing found
    if (fits && PrepareGrayFrame(pixels, byteCount, width, height, bitsPerPixel, gray)) {
        std::lock_guard lock(engineLock);
        outcome = DecodeGray(gray.View(), DECODE_AREA_RECORDS);
    }
    PublishDecodeResults(outcome.records.data(), int(outcome.records.size()));
    return 1;
}

void PublishDecodeResults(const DecodeResult* records, int count)
{
    count = std::clamp(count, 0, DECODE_AREA_RECORDS);
    auto kept = std::make_unique<DecodeResult[]>(DECODE_AREA_RECORDS); // zeroed
    if (count > 0)
        std::memcpy(kept.get(), records, sizeof(DecodeResult) * std::size_t(count));
    Publish(kept.get(), count);
    PostNotify(count > 0 ? NOTIFY_RESULTS : NOTIFY_NO_RESULT);
}

DecodeResultSnapshot ReadDecodeResults()
{
    std::lock_guard lock(areaLock);
    return area;
}

void ResetDecodeResultCount()
{
    std::lock_guard lock(areaLock);
    area.count = 0;
}
