#pragma once

#include "capture/screen/track_rect.h"

#include <QColor>
#include <QCursor>
#include <QPoint>
#include <QSize>

#include <array>

class QPainter;
class QWidget;

// What lies under a point of a selection: a handle, the inside, or nothing.
enum TrackerHit : int {
    HitNothing = -1,
    HitTopLeft = 0,
    HitTopRight = 1,
    HitBottomRight = 2,
    HitBottomLeft = 3,
    HitTop = 4,
    HitRight = 5,
    HitBottom = 6,
    HitLeft = 7,
    HitInside = 8, // moves the whole rectangle
};

// The handle size when nothing configures it (Linux has no profile that does).
inline constexpr int DefaultHandleSize = 4;

// An editable selection rectangle: draws its outline and square resize handles in one colour,
// tells which part lies under a point, picks the matching cursor and runs a mouse drag that
// moves the rectangle or one of its edges or corners. The rectangle may turn inside out while
// dragged; drawing and hit tests always work on its normalised form.
class CSelTracker {
public:
    // Style bits. The capture overlay uses all three (81); the geometry below is theirs.
    static constexpr unsigned StyleSolidLine = 1;       // outline one pixel outside the rectangle
    static constexpr unsigned StyleResizeOutside = 16;  // handles outside the rectangle
    static constexpr unsigned StyleHandlesCentred = 64; // handles centred on the outline

    CSelTracker();
    virtual ~CSelTracker();

    CSelTracker(const CSelTracker&) = delete;
    CSelTracker& operator=(const CSelTracker&) = delete;

    unsigned style = 0;
    TrackRect rect; // in the owner's client pixels; may be inverted

    void SetColor(const QColor& color) { color_ = color; }
    QColor color() const { return color_; }
    // A second colour drawn as a line just outside the outline and a rim round each handle, so
    // the selection shows on dark and light pictures alike; invalid (the default) draws none.
    void SetHaloColor(const QColor& color) { haloColor_ = color; }
    QColor haloColor() const { return haloColor_; }
    QSize minSize() const { return minSize_; }
    bool allowInvert() const { return allowInvert_; }

    // Cursors for the handles and the inside: 0 and 2 get nwse, 1 and 3 nesw, 4 and 6 ns,
    // 5 and 7 we, the inside gets move.
    void SetCursors(const QCursor& ns, const QCursor& we, const QCursor& nwse, const QCursor& nesw,
                    const QCursor& move);
    QCursor CursorFor(int hit) const;

    // Outline one pixel outside the normalised rectangle and the visible handles, in the colour,
    // over the halo when there is one.
    void Draw(QPainter& painter) const;

    // Everything the tracker draws lies inside this rectangle.
    TrackRect OuterRect() const;
    // The square of one handle code (0..7), placed by the mirrored code when inverted.
    TrackRect HandleRect(int hit) const;
    int HitHandles(QPoint point) const;
    int HitTest(QPoint point) const;
    // The code a handle takes when the rectangle is inverted along x and/or y.
    int MirrorHit(int hit) const;

    // Sets window's cursor for the handle under the given client point (or under the mouse
    // cursor); false when the point is on no part of the tracker.
    bool ChooseCursor(QWidget* window, QPoint clientPoint) const;
    bool ChooseCursor(QWidget* window) const;

    // The coordinates of rect a drag of hit moves (null when that axis stays) and the
    // reference point the drag offset is measured from.
    struct Edges {
        int* x = nullptr;
        int* y = nullptr;
        int refX = 0;
        int refY = 0;
    };
    Edges EdgesFor(int hit);

    // Runs a drag starting at point, with the mouse grabbed by window where the window system
    // allows it, until the left button comes up (accept), or ESC, a right button press or the
    // loss of the grab (cancel). The
    // owner keeps receiving its events meanwhile. True when the rectangle changed.
    bool Track(QWidget* window, QPoint point, bool allowInvert, QWidget* clipWindow = nullptr);
    bool TrackHit(int hit, QWidget* window, QPoint point, QWidget* clipWindow = nullptr);

    // Hooks called during a drag.
    virtual void ShowTrackRect(const TrackRect& shown, QWidget* clipWindow, QWidget* window);
    virtual void EnforceMinimum(int hit);
    virtual void OnRectChanged(const TrackRect& oldRect);
    virtual unsigned HandleMask() const;
    virtual int HandleSize() const;

private:
    QColor color_ = Qt::black;
    QColor haloColor_;
    int handleSize_ = DefaultHandleSize;
    QSize minSize_{2 * DefaultHandleSize, 2 * DefaultHandleSize};
    bool allowInvert_ = false;
    std::array<QCursor, 9> cursors_;
};
