#pragma once

#include <QImage>
#include <QWidget>

// The live camera picture, painted by us from the frames the camera's video sink delivers and
// stretched to fill the widget, like every other picture in the program. Until the first frame
// it paints nothing, so the area under it shows through.
class PreviewView : public QWidget {
public:
    explicit PreviewView(QWidget* parent = nullptr);

    void showFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};
