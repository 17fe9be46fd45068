#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// A static text drawn underlined in blue that opens its target through the desktop when the
// text itself is clicked. Only the text's own extent is clickable, not the rest of the control.
class CLinkStatic : public QWidget {
    Q_OBJECT

public:
    // The text is captured here, once, like a control's text at attach time.
    CLinkStatic(const QString& text, QWidget* parent);

    void SetTarget(const QString& target) { target_ = target; }
    const QString& target() const { return target_; }
    const QString& text() const { return text_; }

    // Measures the text in the underline font once that font exists (after the first paint).
    void Measure();
    // True for a point inside the measured text; false while the text is unmeasured.
    bool HitTest(const QPoint& point) const;
    bool isTracking() const { return tracking_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString text_;
    QString target_;
    QFont underlineFont_;
    int textWidth_ = 0;
    int textHeight_ = 0;
    bool fontReady_ = false;
    bool tracking_ = false;
    bool extentReady_ = false;
};
