/*
 * Turns pictures into decode reports by two routes that meet in DecodeGray(): DecodePicture()
 * queues a job for the worker thread, while DecodeFrame() works on the caller's thread.
 * DecodeGray() builds a one-picture report, has ReadInto() add the symbols and passes it to
 * Deliver(), which queues the signal for the service's own thread. mutex_ guards jobs_, busy_ and
 * quit_; the decoding runs outside it.
 */
#include "capture/handoff/decode_service.h"

#include "capture/picture/picture_decode.h"
#include "decode/gray_frame.h"

#include <QMetaObject>

#include <algorithm>

// worker_ is the last member declared, so the mutex, conditions and queue exist before run()
// touches them.
DecodeService::DecodeService(QObject* parent) : QObject(parent), worker_([this] { run(); })
{
    qRegisterMetaType<DecodeReport>();
}

DecodeService::~DecodeService()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void DecodeService::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        // quit_ alone does not end the loop: with two jobs queued at quit, both run and the third
        // pass returns.
        if (jobs_.empty())
            return; // quit with nothing left to do
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the pop, so WaitForDecodes() cannot take a job in progress
        // for idle.
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

void DecodeService::ReadInto(DecodeReport& report, int pictureIndex, const QImage& gray, int room,
                             const std::atomic<bool>* cancelled)
{
    if (gray.isNull() || room <= 0)
        return;
    report.pictures[std::size_t(pictureIndex)].size = gray.size();
    const PictureDecode found = DecodeGrayPicture(gray, room, cancelled);
    for (std::size_t i = 0; i < found.records.size(); ++i) {
        const DecodeResult& record = found.records[i];
        DecodedSymbol& symbol = report.symbols.emplace_back();
        symbol.bytes = QByteArray(record.data, record.dataLength);
        symbol.version = record.qrVersion;
        symbol.level = record.qrEccLevel;
        // ecis and outlines may be shorter than records; a symbol without an entry gets -1 here
        // and keeps an empty outline below.
        symbol.eci = i < found.ecis.size() ? found.ecis[i] : -1;
        symbol.eciSwitches.assign(
            record.eciSwitches,
            record.eciSwitches + std::clamp(record.eciSwitchCount, 0, DECODE_MAX_ECI_SWITCHES));
        symbol.textModes = record.textModes;
        symbol.picture = pictureIndex;
        if (i < found.outlines.size()) {
            const auto& corners = found.outlines[i];
            symbol.outline = QPolygonF({corners[0], corners[1], corners[2], corners[3]});
        }
    }
}

void DecodeService::DecodePicture(DecodeSource source, const QImage& picture, int workingFileError)
{
    std::lock_guard lock(mutex_);
    jobs_.push_back([this, source, picture, workingFileError] {
        DecodeGray(source, GrayPicture(picture), picture, workingFileError);
    });
    wake_.notify_one();
}

void DecodeService::DecodeFrame(const unsigned char* pixels, std::size_t byteCount, int width,
                                int height, int bitsPerPixel, DecodeSource source,
                                const QImage& shown, int workingFileError)
{
    // A frame that cannot be read is decoded as a null picture: a report without symbols.
    GrayFrame gray;
    // Borrows gray's pixels without copying them, so gray has to outlive the DecodeGray() call
    // below.
    QImage view;
    if (PrepareGrayFrame(pixels, byteCount, width, height, bitsPerPixel, gray))
        // The padding columns of the gray rows are left out: outlines stay in the frame's pixels.
        view = QImage(gray.pixels.data(), gray.width, gray.height, gray.stride,
                      QImage::Format_Grayscale8);
    DecodeGray(source, view, shown, workingFileError);
}

void DecodeService::DecodeGray(DecodeSource source, const QImage& gray, const QImage& shown,
                               int workingFileError)
{
    DecodeReport report;
    report.source = source;
    report.pictures.push_back({shown, {}, QSize(), workingFileError});
    ReadInto(report, 0, gray, kMostReportedSymbols);
    Deliver(std::move(report));
}

void DecodeService::Deliver(DecodeReport report)
{
    // Queued even when called on the service's own thread, so listeners do not run inside the
    // caller. Reports still pending when the service is destroyed are dropped.
    QMetaObject::invokeMethod(
        this, [this, report = std::move(report)] { emit decoded(report); }, Qt::QueuedConnection);
}

void DecodeService::WaitForDecodes()
{
    std::unique_lock lock(mutex_);
    // A job queues its report before busy_ clears. Decodes running on callers' own threads are not
    // waited for.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}
