#include "capture/picture/picture_decode.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decode/gray_frame.h"
#include "decode/work_budget.h"

namespace {

// Where the records found so far lie in the picture, to tell a symbol that two overlapping
// tiles both saw from two equal symbols.
using Centres = std::vector<DecodeOutcome::Centre>;

// The work of trying candidate symbols in all readings of one picture together (scaled, then
// every tile): as much as this many whole frames may spend, however many tiles the picture has.
// A photo's tiles spend a small part of a frame's budget each; tiles full of crafted patterns
// spend it all, and only the first few of them are read.
constexpr int kPictureFrames = 6;
// libzbar's scans in one picture: each costs about as much as a whole tile's own reading, and
// photo texture can start one in many tiles.
constexpr int kPictureScans = 2;

// Runs the engine on a gray picture that fits it, spending from the picture's budget, whose
// top-left pixel lies at (left, top) of the whole picture, appending its records and their ECI
// designators to out (up to maxResults). A record with the same bytes, version and level as one
// already kept, at the same place, is the same symbol seen again through an overlapping tile and is
// dropped; equal symbols elsewhere are all kept. Returns the number added.
int DecodeFitting(const QImage& gray, int left, int top, int maxResults, PictureDecode& out,
                  Centres& centres, WorkBudget& budget)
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
        const DecodeOutcome::Centre at = {found.centres[i].x + left, found.centres[i].y + top};
        bool seen = false;
        for (std::size_t k = 0; k < out.records.size() && !seen; ++k) {
            const DecodeResult& kept = out.records[k];
            seen = std::hypot(centres[k].x - at.x, centres[k].y - at.y) <= kSamePlace &&
                   kept.dataLength == record.dataLength && kept.qrVersion == record.qrVersion &&
                   kept.qrEccLevel == record.qrEccLevel &&
                   std::memcmp(kept.data, record.data, std::size_t(record.dataLength)) == 0;
        }
        if (!seen) {
            out.records.push_back(record);
            out.ecis.push_back(found.ecis[i]);
            centres.push_back(at);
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

bool Fits(const QImage& image)
{
    return image.width() <= DECODE_MAX_WIDTH && image.height() <= DECODE_MAX_HEIGHT;
}

} // namespace

QImage GrayPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage gray(argb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        unsigned char* out = gray.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = in[x];
            const unsigned alpha = unsigned(qAlpha(pixel));
            const unsigned value =
                GrayOf(unsigned(qBlue(pixel)), unsigned(qGreen(pixel)), unsigned(qRed(pixel)));
            out[x] = static_cast<unsigned char>((value * alpha + 255u * (255u - alpha)) / 255u);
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
    Centres centres;
    WorkBudget budget(kPictureFrames *
                          WorkBudget::ForFrame(DECODE_MAX_WIDTH, DECODE_MAX_HEIGHT).Left(),
                      kPictureScans);
    if (Fits(gray)) {
        DecodeFitting(gray, 0, 0, maxResults, outcome, centres, budget);
        return outcome;
    }

    outcome.pass = PicturePass::Scaled;
    const double factor = std::min(double(DECODE_MAX_WIDTH) / gray.width(),
                                   double(DECODE_MAX_HEIGHT) / gray.height());
    const QSize scaledSize(std::clamp(int(gray.width() * factor), 1, DECODE_MAX_WIDTH),
                           std::clamp(int(gray.height() * factor), 1, DECODE_MAX_HEIGHT));
    const QImage scaled = gray.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_Grayscale8);
    if (DecodeFitting(scaled, 0, 0, maxResults, outcome, centres, budget) > 0)
        return outcome;
    centres.clear();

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
            DecodeFitting(gray.copy(left, top, tileWidth, tileHeight), left, top, maxResults,
                          outcome, centres, budget);
            ++outcome.tilesRead;
        }
    }
    return outcome;
}

LoadedPicture LoadPicture(const QString& path)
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
    return ReadPicture(reader);
}

LoadedPicture ReadPicture(QImageReader& reader)
{
    LoadedPicture loaded;
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        loaded.error = reader.error() == QImageReader::DeviceError ? PictureError::CannotOpen
                                                                   : PictureError::NotAPicture;
        return loaded;
    }
    loaded.format = reader.format();
    // Refused up front rather than left to the reader, which only says the data is bad.
    const QSize size = reader.size();
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (size.isValid() && limitBytes > 0 && qint64(size.width()) * size.height() * 4 > limitBytes) {
        loaded.error = PictureError::TooLarge;
        return loaded;
    }
    if (!reader.read(&loaded.image)) {
        loaded.image = QImage();
        loaded.error = reader.error() == QImageReader::DeviceError ? PictureError::CannotOpen
                                                                   : PictureError::NotAPicture;
    }
    return loaded;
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
    case PictureError::TooLarge:
        return QStringLiteral("图片太大，无法载入：%1 (picture too large to load)").arg(path);
    case PictureError::None:
        break;
    }
    return {};
}
