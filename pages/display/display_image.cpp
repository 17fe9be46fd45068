#include "pages/display/display_image.h"

#include "platform/atomic_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <string>

bool CDisplayImage::LoadFile(const QString& path)
{
    // Read as a working file: a link, FIFO or device in its place is neither followed nor
    // waited on.
    std::string bytes;
    if (ReadWorkingFile(QFile::encodeName(path).toStdString(), kMaxFileBytes, bytes) != 0 ||
        bytes.size() > kMaxFileBytes)
        return false;
    QByteArray contents = QByteArray::fromStdString(bytes);
    QBuffer buffer(&contents);
    buffer.open(QIODevice::ReadOnly);

    // Recognise the format from the contents, not the name: the working files keep fixed names
    // whatever a user may have copied over them.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    picture_ = reader.read();
    return true;
}

void CDisplayImage::DrawInto(QPainter& painter, const QRect& rect) const
{
    if (picture_.isNull())
        return;
    QRect target = rect;
    if (rect.left() == 0 && rect.top() == 0 && rect.width() == 0 && rect.height() == 0)
        target = QRect(QPoint(0, 0), NaturalSize());
    if (!target.isEmpty())
        painter.drawImage(target, picture_);
}

QSize CDisplayImage::NaturalSize() const
{
    if (picture_.isNull())
        return QSize(0, 0);
    return picture_.size();
}
