#include "app/cli/picture_file.h"

#include "app/cli/cli_support.h"
#include "app/cli/text_output.h"
#include "capture/picture/picture_decode.h"
#include "platform/bitmap_writer.h"

#include <QBuffer>
#include <QImageReader>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads the whole file into data; 0 or the errno value.
int ReadAll(int fd, qint64 size, QByteArray& data)
{
    data.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data.data() + done, std::size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break; // the file shrank meanwhile: what is there is all there is
        done += got;
    }
    data.truncate(done);
    return 0;
}

quint32 LittleEndian(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | uchar(data[at + i]);
    return value;
}

// Whether run-length BMP data (RLE8, or RLE4 when fourBits) from offset reaches its
// end-of-bitmap mark: without it the reader paints the rows announced but missing in the
// background colour, whatever size the header claims.
bool RunLengthIsComplete(const QByteArray& data, qint64 offset, bool fourBits)
{
    qint64 at = offset;
    while (at >= 0 && at + 2 <= data.size()) {
        const uchar count = uchar(data[at]);
        const uchar code = uchar(data[at + 1]);
        at += 2;
        if (count != 0 || code == 0) // a run, or the end of a line
            continue;
        if (code == 1) // the end of the bitmap
            return true;
        if (code == 2) { // a jump: two more bytes
            at += 2;
            continue;
        }
        // code pixels given one by one, padded to an even number of bytes
        const qint64 bytes = fourBits ? (code + 1) / 2 : code;
        at += bytes + (bytes & 1);
    }
    return false;
}

} // namespace

bool PngIsComplete(const QByteArray& data)
{
    // Chunks carry their lengths; a whole file ends with its IEND chunk.
    qint64 at = 8;
    while (at + 12 <= data.size()) {
        const qint64 length = (qint64(uchar(data[at])) << 24) | (uchar(data[at + 1]) << 16) |
                              (uchar(data[at + 2]) << 8) | uchar(data[at + 3]);
        const bool end = data.mid(at + 4, 4) == "IEND";
        at += 12 + length;
        if (end)
            return at <= data.size();
    }
    return false;
}

bool BmpIsComplete(const QByteArray& data)
{
    // Uncompressed rows (and bit-field ones) have a known size: the pixel data must all be there.
    // Compressed (run-length) data has no size to check here.
    if (data.size() < 34)
        return false;
    const qint64 offset = LittleEndian(data, 10, 4);
    const qint64 width = qint32(LittleEndian(data, 18, 4));
    const qint64 height = qint32(LittleEndian(data, 22, 4));
    const qint64 bitsPerPixel = LittleEndian(data, 28, 2);
    const quint32 compression = LittleEndian(data, 30, 4);
    if (compression == 1 || compression == 2)
        return RunLengthIsComplete(data, offset, compression == 2);
    if (compression != 0 && compression != 3)
        return true;
    const qint64 rowBytes = BitmapRowBytes(width, int(bitsPerPixel));
    return data.size() >= offset + rowBytes * (height < 0 ? -height : height);
}

bool JpegIsComplete(const QByteArray& data)
{
    // Marker segments up to the first scan carry their own lengths (an Exif thumbnail with its
    // own end marker lies inside one); past it, 0xFF in the coded data is always followed by 0,
    // a restart marker or another marker, so the first FF D9 is the end of the image.
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (uchar(data[at]) != 0xFF)
            return false;
        const uchar marker = uchar(data[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const int length = (uchar(data[at + 2]) << 8) | uchar(data[at + 3]);
        at += 2 + length;
        if (marker == 0xDA)
            return data.indexOf("\xFF\xD9", at) >= 0;
    }
    return false;
}

PictureFileOutcome DecodePictureFile(const QByteArray& path)
{
    PictureFileOutcome outcome;
    const QString name = EscapedName(path);
    const FileDescriptor file(
        ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        outcome.error = QStringLiteral("无法打开文件：%1 (cannot open the file: %2)")
                            .arg(name, ErrnoText(errno));
        return outcome;
    }
    if (S_ISDIR(info.st_mode)) {
        outcome.error = PictureErrorText(PictureError::Folder, name);
        return outcome;
    }
    if (!S_ISREG(info.st_mode)) {
        outcome.error =
            QStringLiteral("不是普通文件，未读取：%1 (not a regular file, not read)").arg(name);
        return outcome;
    }
    // No picture that can be read is larger than the memory a picture may take.
    if (info.st_size > qint64(kPictureMemoryMB) * 1024 * 1024) {
        outcome.error = PictureErrorText(PictureError::TooLarge, name);
        return outcome;
    }
    QByteArray data;
    if (const int error = ReadAll(file.get(), info.st_size, data); error != 0) {
        outcome.error = QStringLiteral("无法读取文件：%1 (cannot read the file: %2)")
                            .arg(name, ErrnoText(error));
        return outcome;
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    LoadedPicture loaded = ReadPicture(reader, PictureUse::DecodeOnly);
    const QString damaged = QStringLiteral("图片已损坏：%1 (damaged picture)").arg(name);
    if (loaded.error != PictureError::None) {
        // A format was recognised, so its data is what failed.
        outcome.error = loaded.error == PictureError::NotAPicture && !loaded.format.isEmpty()
                            ? damaged
                            : PictureErrorText(loaded.error, name);
        return outcome;
    }
    if ((loaded.format == "jpeg" && !JpegIsComplete(data)) ||
        (loaded.format == "bmp" && !BmpIsComplete(data)) ||
        (loaded.format == "png" && !PngIsComplete(data)))
        outcome.error = damaged;
    // Only the gray picture is needed from here on: the colour one and the file's bytes go.
    const QImage gray = DecodableGray(loaded);
    loaded = LoadedPicture();
    buffer.close();
    data = QByteArray();
    PictureDecode decoded = DecodeGrayPicture(gray, DECODE_MAX_SYMBOLS);
    outcome.records = std::move(decoded.records);
    outcome.ecis = std::move(decoded.ecis);
    return outcome;
}
