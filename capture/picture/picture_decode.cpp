#include "capture/picture/picture_decode.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "capture/picture/jpeg_gray.h"
#include "decode/gray_frame.h"
#include "decode/work_budget.h"

namespace {

// The work of trying candidate symbols in all readings of one picture together (scaled, then
// every tile): as much as this many whole frames may spend, however many tiles the picture has.
// A photo's tiles spend a small part of a frame's budget each; tiles full of crafted patterns
// spend it all, and only the first few of them are read.
constexpr int kPictureFrames = 6;
// libzbar's scans in one picture: each costs about as much as a whole tile's own reading, and
// photo texture can start one in many tiles.
constexpr int kPictureScans = 2;

// Where a reading lies in the picture decoded: a point p of it is at
// (left + p.x * scale.x, top + p.y * scale.y) there.
struct Placement {
    int left = 0, top = 0;
    double scaleX = 1, scaleY = 1;

    QPointF operator()(const DecodeOutcome::Point& p) const
    {
        return {left + p.x * scaleX, top + p.y * scaleY};
    }
};

// Runs the engine on a gray picture that fits it, spending from the picture's budget, placed in
// the whole picture by `at`, appending its records, their ECI designators and where they lie to
// out (up to maxResults). A record with the same bytes, version and level as one already kept,
// at the same place, is the same symbol seen again through an overlapping tile and is dropped;
// equal symbols elsewhere are all kept. Returns the number added.
int DecodeFitting(const QImage& gray, const Placement& at, int maxResults, PictureDecode& out,
                  WorkBudget& budget)
{
    const DecodeOutcome found =
        DecodeGray({gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine())},
                   maxResults, budget);
    // Positions of one symbol read in two tiles differ by sampling only.
    constexpr double kSamePlace = 16;
    int added = 0;
    for (std::size_t i = 0; i < found.records.size(); ++i) {
        if (int(out.records.size()) >= maxResults)
            break;
        const DecodeResult& record = found.records[i];
        const QPointF centre = at(found.centres[i]);
        bool seen = false;
        for (std::size_t k = 0; k < out.records.size() && !seen; ++k) {
            const DecodeResult& kept = out.records[k];
            const QPointF apart = out.centres[k] - centre;
            seen = std::hypot(apart.x(), apart.y()) <= kSamePlace &&
                   kept.dataLength == record.dataLength && kept.qrVersion == record.qrVersion &&
                   kept.qrEccLevel == record.qrEccLevel &&
                   std::memcmp(kept.data, record.data, std::size_t(record.dataLength)) == 0;
        }
        if (!seen) {
            out.records.push_back(record);
            out.ecis.push_back(found.ecis[i]);
            out.centres.push_back(centre);
            std::array<QPointF, 4>& outline = out.outlines.emplace_back();
            for (std::size_t k = 0; k < outline.size(); ++k)
                outline[k] = at(found.outlines[i].corners[k]);
            ++added;
        }
    }
    return added;
}

// Starts of the tiles of length tile covering length, evenly spread, neighbours overlapping by
// at least kTileOverlap.
std::vector<int> TileStarts(int length, int tile)
{
    if (length <= tile)
        return {0};
    const int gaps = (length - tile + (tile - kTileOverlap) - 1) / (tile - kTileOverlap);
    std::vector<int> starts;
    for (int i = 0; i <= gaps; ++i)
        starts.push_back(int((long long)(length - tile) * i / gaps));
    return starts;
}

// The gray picture reduced to a smaller size, each pixel the mean of the pixels it covers. Qt's
// smooth scaling does much the same, but first copies a gray picture whole into 32-bit pixels:
// four times the memory of the picture itself, 190 MB more for a 48 MP photo.
QImage ReducedGray(const QImage& gray, QSize size)
{
    QImage reduced(size, QImage::Format_Grayscale8);
    if (reduced.isNull())
        return reduced;
    std::vector<int> columnStart(std::size_t(size.width()) + 1);
    for (int x = 0; x <= size.width(); ++x)
        columnStart[std::size_t(x)] = int(qint64(gray.width()) * x / size.width());
    std::vector<std::uint32_t> sums(std::size_t(size.width()));
    for (int y = 0; y < size.height(); ++y) {
        const int top = int(qint64(gray.height()) * y / size.height());
        const int bottom = int(qint64(gray.height()) * (y + 1) / size.height());
        std::fill(sums.begin(), sums.end(), 0);
        for (int row = top; row < bottom; ++row) {
            const uchar* in = gray.constScanLine(row);
            for (std::size_t x = 0; x < sums.size(); ++x)
                for (int k = columnStart[x]; k < columnStart[x + 1]; ++k)
                    sums[x] += in[k];
        }
        uchar* out = reduced.scanLine(y);
        for (std::size_t x = 0; x < sums.size(); ++x) {
            const std::uint32_t area =
                std::uint32_t(columnStart[x + 1] - columnStart[x]) * std::uint32_t(bottom - top);
            out[x] = uchar((sums[x] + area / 2) / area);
        }
    }
    return reduced;
}

bool Fits(const QImage& image)
{
    return image.width() <= DECODE_MAX_WIDTH && image.height() <= DECODE_MAX_HEIGHT;
}

} // namespace

QImage GrayPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage gray(picture.size(), QImage::Format_Grayscale8);
    if (gray.isNull())
        return {};
    // Other formats are read as ARGB32 a band of rows at a time: a large picture is never copied
    // whole.
    const bool direct =
        picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32;
    constexpr int kBandRows = 64;
    for (int top = 0; top < picture.height(); top += kBandRows) {
        const int rows = std::min(kBandRows, picture.height() - top);
        const QImage band = direct ? QImage()
                                   : picture.copy(0, top, picture.width(), rows)
                                         .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < rows; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(direct ? picture.constScanLine(top + y)
                                                                  : band.constScanLine(y));
            unsigned char* out = gray.scanLine(top + y);
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = in[x];
                const unsigned alpha = unsigned(qAlpha(pixel));
                const unsigned value =
                    GrayOf(unsigned(qBlue(pixel)), unsigned(qGreen(pixel)), unsigned(qRed(pixel)));
                out[x] = static_cast<unsigned char>((value * alpha + 255u * (255u - alpha)) / 255u);
            }
        }
    }
    return gray;
}

PictureDecode DecodeGrayPicture(const QImage& gray, int maxResults,
                                const std::atomic<bool>* cancelled)
{
    PictureDecode outcome;
    if (gray.isNull() || maxResults <= 0)
        return outcome;
    WorkBudget budget(kPictureFrames *
                          WorkBudget::ForFrame(DECODE_MAX_WIDTH, DECODE_MAX_HEIGHT).Left(),
                      kPictureScans);
    if (Fits(gray)) {
        DecodeFitting(gray, {}, maxResults, outcome, budget);
        return outcome;
    }

    outcome.pass = PicturePass::Scaled;
    const double factor = std::min(double(DECODE_MAX_WIDTH) / gray.width(),
                                   double(DECODE_MAX_HEIGHT) / gray.height());
    const QSize scaledSize(std::clamp(int(gray.width() * factor), 1, DECODE_MAX_WIDTH),
                           std::clamp(int(gray.height() * factor), 1, DECODE_MAX_HEIGHT));
    const QImage scaled = ReducedGray(gray, scaledSize);
    const Placement scaledBack = {0, 0, double(gray.width()) / scaled.width(),
                                  double(gray.height()) / scaled.height()};
    if (DecodeFitting(scaled, scaledBack, maxResults, outcome, budget) > 0)
        return outcome;

    outcome.pass = PicturePass::Tiles;
    const int tileWidth = std::min(gray.width(), DECODE_MAX_WIDTH);
    const int tileHeight = std::min(gray.height(), DECODE_MAX_HEIGHT);
    for (const int top : TileStarts(gray.height(), tileHeight)) {
        for (const int left : TileStarts(gray.width(), tileWidth)) {
            if (int(outcome.records.size()) >= maxResults)
                return outcome;
            if (cancelled && cancelled->load()) {
                outcome.cancelled = true;
                return outcome;
            }
            DecodeFitting(gray.copy(left, top, tileWidth, tileHeight), {left, top}, maxResults,
                          outcome, budget);
            ++outcome.tilesRead;
        }
    }
    return outcome;
}

namespace {

// Qt's limit on what one picture may allocate, raised once for the process to what the largest
// picture read in colour needs; a lower limit set afterwards (by a caller that wants less) holds.
void AllowPictureMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int limit = QImageReader::allocationLimit();
        if (limit > 0 && limit < kPictureMemoryMB)
            QImageReader::setAllocationLimit(kPictureMemoryMB);
    });
}

bool TooLargeToShow(QSize size)
{
    return std::max(size.width(), size.height()) > kShownLongSide;
}

// The size a large picture is shown at: halved until its long side is at most kShownLongSide,
// so that a JPEG's reduced copy comes straight out of libjpeg's transform.
QSize ShownSize(QSize size)
{
    while (TooLargeToShow(size))
        size = QSize((size.width() + 1) / 2, (size.height() + 1) / 2);
    return size;
}

PictureError ErrorOf(const QImageReader& reader)
{
    return reader.error() == QImageReader::DeviceError ? PictureError::CannotOpen
                                                       : PictureError::NotAPicture;
}

// A JPEG too large to show at full size, from `start` of the device: straight to gray for
// decoding and, when it is to be shown, a reduced colour copy. False, with nothing read, for a
// colour space libjpeg does not reduce to gray (CMYK): Qt's reader then reads it in colour.
bool ReadLargeJpeg(QIODevice& device, qint64 start, QSize size, PictureUse use,
                   LoadedPicture& loaded)
{
    if (!device.seek(start))
        return false;
    JpegGray read = ReadJpegGray(device, kMaxGrayPixels);
    switch (read.status) {
    case JpegGrayStatus::NotGray:
        return false;
    case JpegGrayStatus::TooLarge:
        loaded.error = PictureError::TooLarge;
        return true;
    case JpegGrayStatus::Damaged:
        loaded.error = PictureError::NotAPicture;
        return true;
    case JpegGrayStatus::Read:
        break;
    }
    loaded.gray = std::move(read.gray);
    if (use == PictureUse::ShowAndDecode && device.seek(start)) {
        QImageReader shown(&device, "jpeg");
        shown.setScaledSize(ShownSize(size));
        if (!shown.read(&loaded.image))
            loaded.image = QImage();
    }
    return true;
}

// A picture read in colour at full size that is too large to show so: its gray at full size to
// decode and, when it is to be shown, a reduced copy in its place.
void SplitLargePicture(LoadedPicture& loaded, PictureUse use)
{
    QImage& full = loaded.image;
    if (use == PictureUse::ShowAndDecode) {
        // In the formats Qt scales without a copy of the whole picture first (in place where
        // the pixels have the same size).
        full.convertTo(full.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                              : QImage::Format_RGB32);
        loaded.gray = GrayPicture(full);
        full = full.scaled(ShownSize(full.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        loaded.gray = GrayPicture(full);
        full = QImage();
    }
}

} // namespace

LoadedPicture LoadPicture(const QString& path, PictureUse use)
{
    LoadedPicture loaded;
    const QFileInfo info(path);
    if (info.isDir()) {
        loaded.error = PictureError::Folder;
        return loaded;
    }
    if (!info.isFile() || !info.isReadable()) {
        loaded.error = PictureError::CannotOpen;
        return loaded;
    }
    QImageReader reader(path);
    return ReadPicture(reader, use);
}

LoadedPicture ReadPicture(QImageReader& reader, PictureUse use)
{
    AllowPictureMemory();
    LoadedPicture loaded;
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        loaded.error = ErrorOf(reader);
        return loaded;
    }
    loaded.format = reader.format();
    QIODevice* device = reader.device();
    const qint64 start = device ? device->pos() : 0;
    const QSize size = reader.size();

    // A large JPEG is read by libjpeg, to gray.
    if (loaded.format == "jpeg" && TooLargeToShow(size) && !device->isSequential() &&
        ReadLargeJpeg(*device, start, size, use, loaded))
        return loaded;

    // Anything else is read by Qt's reader in colour; refused up front when larger than it may
    // allocate, rather than left to the reader, which only says the data is bad.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (size.isValid() && limitBytes > 0 && qint64(size.width()) * size.height() * 4 > limitBytes) {
        loaded.error = PictureError::TooLarge;
        return loaded;
    }
    if (!reader.read(&loaded.image)) {
        loaded.image = QImage();
        loaded.error = ErrorOf(reader);
        return loaded;
    }
    if (TooLargeToShow(loaded.image.size()))
        SplitLargePicture(loaded, use);
    return loaded;
}

QImage DecodableGray(const LoadedPicture& loaded)
{
    return loaded.gray.isNull() ? GrayPicture(loaded.image) : loaded.gray;
}

QString PictureErrorText(PictureError error, const QString& path)
{
    switch (error) {
    case PictureError::CannotOpen:
        return QStringLiteral("无法打开文件：%1 (cannot open the file)").arg(path);
    case PictureError::Folder:
        return QStringLiteral("这是文件夹，不是图片：%1 (a folder, not a picture)").arg(path);
    case PictureError::NotAPicture:
        return QStringLiteral("不是可识别的图片：%1 (not a picture)").arg(path);
    case PictureError::TooLarge: {
        // Pixels of 4 bytes in colour, in millions.
        const qint64 megapixels =
            qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4 / 1000000;
        return QStringLiteral("图片太大，超出可读取的大小（约 %2 百万像素）：%1 "
                              "(picture too large to read: over about %2 megapixels)")
            .arg(path)
            .arg(megapixels);
    }
    case PictureError::None:
        break;
    }
    return {};
}
