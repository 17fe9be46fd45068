#pragma once

#include <QFrame>
#include <QPolygonF>
#include <QSize>

#include <vector>

class CDisplayImage;

// A sunken, bordered area that shows a CDisplayImage stretched over its whole inside. The
// picture is drawn only while the area is marked as showing it, so a page can blank the area
// without dropping the picture it holds.
class PictureArea : public QFrame {
    Q_OBJECT

public:
    explicit PictureArea(QWidget* parent = nullptr);
    PictureArea(const CDisplayImage* picture, QWidget* parent = nullptr);

    // The picture to draw; not owned, must outlive the area or be replaced first.
    void setPicture(const CDisplayImage* picture);
    const CDisplayImage* picture() const { return picture_; }

    // Whether the picture is drawn. Changing it repaints the area.
    void setPictureShown(bool shown);
    bool pictureShown() const { return shown_; }

    // Repaints at once, for a freshly loaded picture.
    void redrawNow();

    // Outlines drawn over the picture, numbered from 1 in their order: each in the pixels of a
    // picture of pictureSize (the shown picture may be a smaller copy of it). The outline at
    // highlighted (-1: none) stands out. An outline with fewer than three corners is skipped
    // but keeps its number.
    void setMarks(std::vector<QPolygonF> outlines, QSize pictureSize, int highlighted = -1);
    void setHighlighted(int highlighted);
    void clearMarks() { setMarks({}, {}); }
    const std::vector<QPolygonF>& marks() const { return marks_; }
    int highlighted() const { return highlighted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawMarks(QPainter& painter, const QRect& target) const;

    const CDisplayImage* picture_ = nullptr;
    bool shown_ = false;
    std::vector<QPolygonF> marks_;
    QSize marksSize_;
    int highlighted_ = -1;
};
