#include "decode/decode_frame.h"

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

    GrayFrame gray;
    int found = 0;
    // Built zeroed outside the area, so the area changes in one step under its lock.
    static_assert(sizeof(DecodeResult[DECODE_AREA_RECORDS]) == sizeof(area.records));
    auto records = std::make_unique<DecodeResult[]>(DECODE_AREA_RECORDS);
    // A frame beyond the engine's limits after stride rounding can never be decoded: announce
    // it at once instead of converting megabytes only to have them refused.
    const bool fits = width > 0 && height > 0 && width <= DECODE_MAX_WIDTH &&
                      (width + 3) / 4 * 4 <= DECODE_MAX_WIDTH && height <= DECODE_MAX_HEIGHT;
    if (fits && PrepareGrayFrame(pixels, byteCount, width, height, bitsPerPixel, gray)) {
        std::lock_guard lock(engineLock);
        found = DecodeGrayImage(gray.pixels.data(), gray.stride, gray.height, records.get(),
                                DECODE_AREA_RECORDS);
    }
    if (found > 0) {
        Publish(records.get(), found);
        PostNotify(NOTIFY_RESULTS);
    } else {
        Publish(records.get(), 0);
        PostNotify(NOTIFY_NO_RESULT);
    }
    return 1;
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
