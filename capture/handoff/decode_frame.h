#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode/decode_engine.h"
#include "decode/gray_frame.h"

// Turns a colour frame (bottom-up bitmap rows) into a gray image, decodes it and hands the
// results to the decode page through the process-wide result area and a posted notification.

// Number of records in the result area, and the maxResults passed to the engine.
inline constexpr int DECODE_AREA_RECORDS = 8;

// The process-wide results of the last decode: count valid records, 0 to DECODE_AREA_RECORDS.
struct DecodeResultArea {
    DecodeResult records[DECODE_AREA_RECORDS];
    std::int32_t count;
};

// A consistent copy of the result area taken under its lock.
using DecodeResultSnapshot = DecodeResultArea;

// Where the decoded picture came from.
enum class DecodeSource { Camera, Screen, Picture };

// Told of every set of records handed to the decode page, on the thread that decoded, after the
// result area holds them: the source, the records, and for pictures read from files the file of
// each record (count names, pictureNames[i] for records[i]; empty for pasted picture data). Called
// for non-empty sets only. It must return quickly: it runs on the camera's capture thread.
using DecodeObserver = std::function<void(DecodeSource source, const DecodeResult* records,
                                          int count, const std::vector<std::string>& pictureNames)>;

// Sets the one observer (an empty function removes it). Any thread may call.
void SetDecodeObserver(DecodeObserver observer);

// Reduces the frame to gray, decodes it (a frame larger than the engine reads at once as a
// picture is read: scaled down, then in tiles), fills the result area and posts NOTIFY_RESULTS when
// something was found, NOTIFY_NO_RESULT otherwise (also for every engine failure, an
// unsupported depth or a pixel array too short for the given size).
// The source is passed on to the observer.
//
// pixels: rows from the bottom row of the picture to the top, each padded to a multiple of
// 4 bytes; per pixel blue, green, red and, at 32 bits per pixel, an ignored fourth byte.
// 16 bits per pixel (RGB555) is converted as well. byteCount is the size of the array: the
// frame is never read beyond it. Any thread may call; decodes run one at a time.
void DecodeFrame(const unsigned char* pixels, std::size_t byteCount, int width, int height,
                 int bitsPerPixel, DecodeSource source);

// Decodes a frame already reduced to gray (a camera frame's luma) as DecodeFrame does, with the
// same result area, notifications and observer. An empty frame is announced as nothing found;
// one larger than the engine reads at once is read as a picture is. Any thread may call;
// decodes run one at a time.
void DecodeGrayFrame(const GrayFrame& gray, DecodeSource source);

// Hands records decoded elsewhere (a picture file, a pasted picture) to the decode page as a
// frame decode does: count records (at most DECODE_AREA_RECORDS are kept) become the result
// area and NOTIFY_RESULTS is posted, or NOTIFY_NO_RESULT when count is 0. Any thread may call.
// pictureNames, when not empty, names the file of each record for the observer.
void PublishDecodeResults(const DecodeResult* records, int count, DecodeSource source,
                          const std::vector<std::string>& pictureNames = {});

// Copies the result area under its lock, so a reader on the window thread never sees a decode
// on another thread half-way through writing it.
DecodeResultSnapshot ReadDecodeResults();

// Sets the count of the result area to 0 (the camera does so when it writes a new frame).
void ResetDecodeResultCount();
