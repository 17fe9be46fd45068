#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QPolygonF>
#include <QSize>
#include <QString>

#include "decode/decode_engine.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The one way decoded codes reach the program: every source (camera frame, screen region,
// picture opened, dropped or pasted) hands the service a picture of any size, the service
// decodes it off the window thread and delivers one value, a DecodeReport, to whoever listens
// (the decode page, the history, the data interface).

// Where a decoded picture came from.
enum class DecodeSource { Camera, Screen, Picture };

// One symbol read.
struct DecodedSymbol {
    QByteArray bytes; // the data bytes, as the symbol holds them
    int version = 0;  // 1..40; 0 for a joined structured-append group
    int level = 0;    // DECODE_ECC_L..DECODE_ECC_H; 0 for a joined group
    int eci = -1;     // the first ECI designator's value, -1 where there is none
    // Every ECI designator in data order, with the byte where it takes effect, and the
    // double-byte modes its segments use (DECODE_TEXT_* bits): what tells its character sets.
    std::vector<DecodeEciSwitch> eciSwitches;
    int textModes = 0;
    // The symbol's four outer corners in its picture's pixels; empty where not known.
    QPolygonF outline;
    int picture = 0; // the index in DecodeReport::pictures of the picture it was read from
};

// A picture that was decoded.
struct DecodedPicture {
    QImage image;             // as decoded; null where it is not kept (see the source)
    QString file;             // the file it was read from; empty for camera, screen and pastes
    QSize size;               // the size the symbols' outlines are in: the picture decoded
    int workingFileError = 0; // the errno that kept its working file (ph.bmp, cs.bmp) unwritten
};

// What one decode request gave.
struct DecodeReport {
    DecodeSource source = DecodeSource::Picture;
    std::vector<DecodedPicture> pictures; // in the order asked for
    std::vector<DecodedSymbol> symbols;   // in the order found, picture by picture
};
Q_DECLARE_METATYPE(DecodeReport)

// The most symbols one report holds (the decode page lists them all).
inline constexpr int kMostReportedSymbols = 8;

class DecodeService : public QObject {
    Q_OBJECT

public:
    explicit DecodeService(QObject* parent = nullptr);
    // Finishes the decodes asked for; their reports are not delivered.
    ~DecodeService() override;

    DecodeService(const DecodeService&) = delete;
    DecodeService& operator=(const DecodeService&) = delete;

    // Decodes picture (any size, any format; transparent parts count as white) on the
    // service's worker and delivers its report. Any thread.
    void DecodePicture(DecodeSource source, const QImage& picture, int workingFileError = 0);

    // Decodes a frame in bitmap layout (rows from the bottom up, each padded to 4 bytes; blue,
    // green, red and at 32 bits an ignored fourth byte; 16 bits is RGB555) on the calling
    // thread, and delivers its report with shown as its picture. A frame that cannot be read
    // (another depth, too few bytes for its size) gives a report without symbols. Any thread.
    void DecodeFrame(const unsigned char* pixels, std::size_t byteCount, int width, int height,
                     int bitsPerPixel, DecodeSource source, const QImage& shown,
                     int workingFileError = 0);

    // Decodes a gray frame (Format_Grayscale8; a camera frame's luma) on the calling thread and
    // delivers its report with shown as its picture. Any thread.
    void DecodeGray(DecodeSource source, const QImage& gray, const QImage& shown,
                    int workingFileError = 0);

    // Decodes the gray picture (Format_Grayscale8) on the calling thread into report's symbols,
    // as read from report.pictures[pictureIndex]; at most room symbols are added. Stops early
    // when cancelled is set. For sources that read their pictures themselves (files read one
    // by one on a worker of their own).
    static void ReadInto(DecodeReport& report, int pictureIndex, const QImage& gray, int room,
                         const std::atomic<bool>* cancelled = nullptr);

    // Hands a report made elsewhere to the listeners. Any thread; the report arrives on the
    // service's thread after what that thread is doing now, as every report does.
    void Deliver(DecodeReport report);

    // Blocks until every DecodePicture asked for so far has been decoded and its report queued
    // (for tests and shutdown).
    void WaitForDecodes();

signals:
    // On the service's thread, once for every request.
    void decoded(const DecodeReport& report);

private:
    void run();

    // One worker thread: requests are answered in the order made.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread worker_;
};
