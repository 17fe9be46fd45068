#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstddef>

class QPainter;

// Holds one picture loaded from an image file (the generator's JPEGs, the camera's 24-bit and
// the screen capture's 32-bit BMPs, or anything else Qt reads) and draws it stretched into a
// rectangle.
class CDisplayImage {
public:
    // Replaces the picture with the file's contents. Returns false, keeping the current picture,
    // when the file cannot be read: missing, larger than kMaxFileBytes, or not a plain file (a
    // link, FIFO or device there is neither followed nor waited on). A read file that is not a
    // readable image leaves the holder empty and still returns true.
    bool LoadFile(const QString& path);
    static constexpr std::size_t kMaxFileBytes = std::size_t(256) << 20;

    // Replaces the picture with one already in memory (a dropped or pasted picture).
    void SetPicture(const QImage& picture) { picture_ = picture; }

    // Draws the whole picture stretched to fill rect, ignoring its aspect ratio. An all-zero
    // rectangle draws the picture at its natural size with its top-left corner at the origin.
    // Draws nothing when empty.
    void DrawInto(QPainter& painter, const QRect& rect) const;

    // The picture's size in pixels, (0, 0) when empty.
    QSize NaturalSize() const;

    bool IsEmpty() const { return picture_.isNull(); }
    const QImage& Picture() const { return picture_; }

    // Drops the picture.
    void Clear() { picture_ = QImage(); }

private:
    QImage picture_;
};
