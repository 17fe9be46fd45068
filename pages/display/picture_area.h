#pragma once

#include <QFrame>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CDisplayImage* picture_ = nullptr;
    bool shown_ = false;
};
