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

std::mutex observerLock;
std::shared_ptr<const DecodeObserver> observer;

// One decode at a time: a screen decode on the window thread must not overlap a camera decode.
std::mutex engineLock;

void Publish(const DecodeResult* records, int count)
{
    std::lock_guard lock(areaLock);
    std::memcpy(area.records, records, sizeof(area.records));
    area.count = count;
}

} // namespace

void SetDecodeObserver(DecodeObserver newObserver)
{
    auto kept = newObserver ? std::make_shared<const DecodeObserver>(std::move(newObserver))
                            : std::shared_ptr<const DecodeObserver>();
    std::lock_guard lock(observerLock);
    observer = std::move(kept);
}

void DecodeFrame(const unsigned char* pixels, std::size_t byteCount, int width, int height,
                 int bitsPerPixel, DecodeSource source)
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
    PublishDecodeResults(outcome.records.data(), int(outcome.records.size()), source);
}

void PublishDecodeResults(const DecodeResult* records, int count, DecodeSource source,
                          const std::vector<std::string>& pictureNames)
{
    count = std::clamp(count, 0, DECODE_AREA_RECORDS);
    auto kept = std::make_unique<DecodeResult[]>(DECODE_AREA_RECORDS); // zeroed
    if (count > 0)
        std::memcpy(kept.get(), records, sizeof(DecodeResult) * std::size_t(count));
    Publish(kept.get(), count);
    PostNotify(count > 0 ? NOTIFY_RESULTS : NOTIFY_NO_RESULT);
    if (count == 0)
        return;
    std::shared_ptr<const DecodeObserver> told;
    {
        std::lock_guard lock(observerLock);
        told = observer;
    }
    if (!told)
        return;
    // One name per kept record: names beyond them are dropped, missing ones are empty.
    std::vector<std::string> names(
        pictureNames.begin(),
        pictureNames.begin() +
            std::min<std::ptrdiff_t>(std::ptrdiff_t(pictureNames.size()), count));
    names.resize(std::size_t(count));
    (*told)(source, kept.get(), count, names);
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
