#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>

// A rectangle given by its four edges, half-open: it holds (x, y) when left <= x < right and
// top <= y < bottom. Unlike QRect it may be inverted (right < left, bottom < top), which is how
// a selection dragged past its opposite edge is stored.
struct TrackRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }

    TrackRect normalized() const
    {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
    }

    TrackRect grown(int n) const { return {left - n, top - n, right + n, bottom + n}; }

    bool contains(QPoint p) const
    {
        return left <= p.x() && p.x() < right && top <= p.y() && p.y() < bottom;
    }

    // The same pixels as a QRect; only meaningful for a normalised rectangle.
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }

    static TrackRect fromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }

    friend bool operator==(const TrackRect&, const TrackRect&) = default;
};
