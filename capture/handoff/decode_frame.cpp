#include "capture/handoff/decode_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "capture/picture/picture_decode.h"
#include "decode/gray_frame.h"
#include "platform/notify.h"

#include <QImage>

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
    GrayFrame gray; // stays empty when the frame cannot be read: nothing found
    PrepareGrayFrame(pixels, byteCount, width, height, bitsPerPixel, gray);
    DecodeGrayFrame(gray, source);
}

void DecodeGrayFrame(const GrayFrame& gray, DecodeSource source)
{
    ResetDecodeResultCount();
    std::vector<DecodeResult> records; // an engine error leaves it empty: nothing found
    if (!gray.pixels.empty() &&
        gray.pixels.size() >= std::size_t(gray.stride) * std::size_t(gray.height)) {
        std::lock_guard lock(engineLock);
        if (gray.stride <= DECODE_MAX_WIDTH && gray.height <= DECODE_MAX_HEIGHT) {
            records = DecodeGray(gray.View(), DECODE_AREA_RECORDS).records;
        } else {
            // A region larger than the engine reads at once (a generous selection on a large
            // screen, or the whole screen) is read as a picture is: scaled down to fit, then in
            // full-resolution tiles where the scaled copy gave nothing.
            const QImage picture(gray.pixels.data(), gray.width, gray.height, gray.stride,
                                 QImage::Format_Grayscale8);
            records = DecodeGrayPicture(picture, DECODE_AREA_RECORDS).records;
        }
    }
    PublishDecodeResults(records.data(), int(records.size()), source);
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
