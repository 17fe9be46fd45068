/*
 * Holds the geometry, painting and hit rules of a selection rectangle whose edges may cross while
 * it is dragged. A single table, indexed by handle code, places the handles, names the edges they
 * move and gives their mirrored codes. A press goes through Track, which hit-tests the point and
 * starts the drag; the drag then writes to rect through the pointers from EdgesFor and calls
 * EnforceMinimum after each step. Handle codes refer to the stored, possibly inverted edges, while
 * positions and cursor shapes follow the mirrored code, so a drag still moves the edge under the
 * pointer after the rectangle has turned over.
 */
#include "capture/screen/sel_tracker.h"

#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace {

enum class Edge { Left, Top, Right, Bottom };

// How each handle is placed and what it becomes when the rectangle is mirrored.
struct HandleRow {
    // The edge the handle is placed from; on an axis the handle moves, also the field of rect that
    // a drag changes.
    Edge xEdge;
    Edge yEdge;
    // 1 shifts the handle to the middle of that axis, 0 leaves it at the edge.
    int centreX;
    int centreY;
    int offsetX; // in handle sizes
    int offsetY;
    // A code that mirrors to itself marks an axis the handle does not move: HitTop has mirrorX
    // HitTop, so dragging it leaves x alone.
    int mirrorX;
    int mirrorY;
};

// The rows must stay in the order of the TrackerHit codes, which index them directly; HitInside
// has no row, hence the IsHandle checks before each lookup by a caller's code.
constexpr std::array<HandleRow, 8> handleTable{{
    {Edge::Left, Edge::Top, 0, 0, 0, 0, HitTopRight, HitBottomLeft},       // top-left
    {Edge::Right, Edge::Top, 0, 0, -1, 0, HitTopLeft, HitBottomRight},     // top-right
    {Edge::Right, Edge::Bottom, 0, 0, -1, -1, HitBottomLeft, HitTopRight}, // bottom-right
    {Edge::Left, Edge::Bottom, 0, 0, 0, -1, HitBottomRight, HitTopLeft},   // bottom-left
    {Edge::Left, Edge::Top, 1, 0, 0, 0, HitTop, HitBottom},                // top
    {Edge::Right, Edge::Top, 0, 1, -1, 0, HitLeft, HitRight},              // right
    {Edge::Left, Edge::Bottom, 1, 0, 0, -1, HitBottom, HitTop},            // bottom
    {Edge::Left, Edge::Top, 0, 1, 0, 0, HitRight, HitLeft},                // left
}};

// Returns a reference so that EdgesFor can hand out the address of the field itself.
int& EdgeOf(TrackRect& r, Edge edge)
{
    switch (edge) {
    case Edge::Left:
        return r.left;
    case Edge::Top:
        return r.top;
    case Edge::Right:
        return r.right;
    case Edge::Bottom:
        break;
    }
    return r.bottom;
}

bool IsHandle(int hit)
{
    return hit >= HitTopLeft && hit <= HitLeft;
}

} // namespace

CSelTracker::CSelTracker() = default;

CSelTracker::~CSelTracker() = default;

void CSelTracker::SetCursors(const QCursor& ns, const QCursor& we, const QCursor& nwse,
                             const QCursor& nesw, const QCursor& move)
{
    cursors_[HitTopLeft] = cursors_[HitBottomRight] = nwse;
    cursors_[HitTopRight] = cursors_[HitBottomLeft] = nesw;
    cursors_[HitTop] = cursors_[HitBottom] = ns;
    cursors_[HitRight] = cursors_[HitLeft] = we;
    cursors_[HitInside] = move;
}

QCursor CSelTracker::CursorFor(int hit) const
{
    return hit >= 0 && hit <= HitInside ? cursors_[hit] : QCursor();
}

int CSelTracker::HandleSize() const
{
    return handleSize_;
}

unsigned CSelTracker::HandleMask() const
{
    unsigned mask = 0x0F; // corners always
    // Side handles need room between the corners: at handle size 4 a width of 17 shows top and
    // bottom, 16 does not. The absolute value keeps this working for an inverted rectangle.
    if (std::abs(rect.width()) - 3 * handleSize_ > 4)
        mask |= 0x50; // top and bottom
    if (std::abs(rect.height()) - 3 * handleSize_ > 4)
        mask |= 0xA0; // right and left
    return mask;
}

TrackRect CSelTracker::OuterRect() const
{
    return rect.normalized().grown(HandleSize());
}

int CSelTracker::MirrorHit(int hit) const
{
    if (!IsHandle(hit))
        return hit;
    // The two mirrorings chain: with both axes inverted HitTopLeft becomes HitTopRight, then
    // HitBottomRight.
    if (rect.width() < 0)
        hit = handleTable[hit].mirrorX;
    if (rect.height() < 0)
        hit = handleTable[hit].mirrorY;
    return hit;
}

TrackRect CSelTracker::HandleRect(int hit) const
{
    if (!IsHandle(hit))
        return {};
    TrackRect r = rect.normalized().grown(1); // the outline
    const HandleRow& row = handleTable[MirrorHit(hit)];
    const int s = HandleSize();
    // With handle size 4 this grows by 1 more. For a rectangle from x 10 to 30, r spans 8 to 32,
    // so the left handle covers 8 to 12, the right one 28 to 32 and a middle one 18 to 22.
    r = r.grown(s - s / 2 - 1); // centre the handles on the outline
    const int w = r.width();
    const int h = r.height();
    TrackRect handle;
    handle.left = EdgeOf(r, row.xEdge) + s * row.offsetX + row.centreX * (w - s) / 2;
    handle.top = EdgeOf(r, row.yEdge) + s * row.offsetY + row.centreY * (h - s) / 2;
    handle.right = handle.left + s;
    handle.bottom = handle.top + s;
    return handle;
}

int CSelTracker::HitHandles(QPoint point) const
{
    if (!OuterRect().contains(point))
        return HitNothing;
    const unsigned mask = HandleMask();
    // Corners have the lowest codes, so they win where handles overlap, and every handle wins over
    // the inside.
    for (int i = HitTopLeft; i <= HitLeft; ++i) {
        if ((mask & (1u << i)) && HandleRect(i).contains(point))
            return i;
    }
    // Between two handles in the margin counts as nothing.
    return rect.normalized().grown(1).contains(point) ? HitInside : HitNothing;
}

int CSelTracker::HitTest(QPoint point) const
{
    return OuterRect().contains(point) ? HitHandles(point) : HitNothing;
}

bool CSelTracker::ChooseCursor(QWidget* window, QPoint clientPoint) const
{
    const int hit = HitHandles(clientPoint);
    if (hit < 0)
        return false;
    // The mirrored code gives the shape that fits the corner as seen: with the width inverted,
    // HitTopLeft lies at the top right and needs that corner's cursor.
    window->setCursor(cursors_[MirrorHit(hit)]);
    return true;
}

bool CSelTracker::ChooseCursor(QWidget* window) const
{
    return ChooseCursor(window, window->mapFromGlobal(QCursor::pos()));
}

namespace {

// The one-pixel ring along the inside of r.
void FillRing(QPainter& painter, const TrackRect& r, const QColor& color)
{
    const int w = r.width();
    const int h = r.height();
    painter.fillRect(QRect(r.left, r.top, w, 1), color);
    // The edges are half-open, so the last row inside is bottom - 1.
    painter.fillRect(QRect(r.left, r.bottom - 1, w, 1), color);
    painter.fillRect(QRect(r.left, r.top, 1, h), color);
    painter.fillRect(QRect(r.right - 1, r.top, 1, h), color);
}

} // namespace

void CSelTracker::Draw(QPainter& painter) const
{
    painter.save();
    // rect is in client pixels, so any transform set on the painter must not apply here.
    painter.resetTransform();
    // One-pixel strips rather than drawRect, whose stroke would reach one pixel too far.
    const TrackRect outline = rect.normalized().grown(1);
    const unsigned mask = HandleMask();
    if (haloColor_.isValid()) {
        // The halo goes down first, so the outline and handles painted later cover its inner part.
        FillRing(painter, outline.grown(1), haloColor_);
        for (int i = HitTopLeft; i <= HitLeft; ++i) {
            if (mask & (1u << i))
                painter.fillRect(HandleRect(i).grown(1).toQRect(), haloColor_);
        }
    }
    FillRing(painter, outline, color_);
    for (int i = HitTopLeft; i <= HitLeft; ++i) {
        if (mask & (1u << i))
            painter.fillRect(HandleRect(i).toQRect(), color_);
    }
    painter.restore();
}

CSelTracker::Edges CSelTracker::EdgesFor(int hit)
{
    // Moving the whole rectangle drives left and top like the top-left corner; the drag then
    // restores right and bottom from the saved size.
    const int code = hit == HitInside ? HitTopLeft : hit;
    Edges edges;
    if (!IsHandle(code))
        return edges;
    const HandleRow& row = handleTable[code];
    if (row.mirrorX != code) {
        // The pointers lead into this tracker's rect, so they follow later changes to it and must
        // not outlive the tracker.
        edges.x = &EdgeOf(rect, row.xEdge);
        edges.refX = *edges.x;
    } else {
        edges.refX = rect.left + std::abs(rect.width()) / 2;
    }
    if (row.mirrorY != code) {
        edges.y = &EdgeOf(rect, row.yEdge);
        edges.refY = *edges.y;
    } else {
        edges.refY = rect.top + std::abs(rect.height()) / 2;
    }
    return edges;
}

// Pushes the dragged edge away from the fixed opposite one until the minimum size is reached. A
// plain move keeps its size and is left alone.
void CSelTracker::EnforceMinimum(int hit)
{
    if (hit == HitInside)
        return;
    const Edges edges = EdgesFor(hit);
    if (edges.x) {
        const int w = rect.width();
        // Without inversion the signed width is compared, so a crossed edge also counts as too
        // small: width -3 gives sign 1 and the edge returns to its own side. With inversion
        // allowed, -3 gives sign -1 and the rectangle stays inverted at the minimum width.
        const int a = allowInvert_ ? std::abs(w) : w;
        if (a < minSize_.width()) {
            // A zero width has no direction and would divide by zero, so it counts as positive.
            const int sign = a != 0 ? w / a : 1;
            if (edges.x == &rect.left)
                rect.left = rect.right - sign * minSize_.width();
            else
                rect.right = rect.left + sign * minSize_.width();
        }
    }
    if (edges.y) {
        const int h = rect.height();
        const int a = allowInvert_ ? std::abs(h) : h;
        if (a < minSize_.height()) {
            const int sign = a != 0 ? h / a : 1;
            if (edges.y == &rect.top)
                rect.top = rect.bottom - sign * minSize_.height();
            else
                rect.bottom = rect.top + sign * minSize_.height();
        }
    }
}

void CSelTracker::OnRectChanged(const TrackRect&) {}

// update() only queues a paint, so the calls for the old and the new rectangle in one drag step
// can merge into one.
void CSelTracker::ShowTrackRect(const TrackRect&, QWidget*, QWidget* window)
{
    if (window)
        window->update();
}

bool CSelTracker::Track(QWidget* window, QPoint point, bool allowInvert, QWidget* clipWindow)
{
    const int hit = HitHandles(point);
    if (hit < 0)
        return false;
    // Must be set before the drag starts, because EnforceMinimum reads it at each step; it keeps
    // its value afterwards, also for direct calls of TrackHit.
    allowInvert_ = allowInvert;
    return TrackHit(hit, window, point, clipWindow);
}
