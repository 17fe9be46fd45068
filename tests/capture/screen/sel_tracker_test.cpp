// Geometry of the selection tracker: handles, hit codes, mirroring, minimum size, drawing.

#include "capture/screen/sel_tracker.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>

// Printing for failure messages.
void PrintTo(const TrackRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// 100 wide and 50 high; right and bottom are exclusive, so the last pixel inside is (199, 149).
constexpr TrackRect Selection{100, 100, 200, 150};

// Sets style and rectangle together, since the expected pixels below hold only for this
// combination of flags. It changes the caller's tracker and returns the same object, which allows
// a call to be chained.
CSelTracker& Overlay(CSelTracker& tracker, TrackRect rect)
{
    tracker.style = CSelTracker::StyleSolidLine | CSelTracker::StyleResizeOutside |
                    CSelTracker::StyleHandlesCentred;
    tracker.rect = rect;
    return tracker;
}

} // namespace

TEST(SelTrackerGeometry, OuterRectAddsTheHandleSizeOnEverySide)
{
    CSelTracker tracker;
    // The margin is 4, the handle size: 100 - 4 = 96 on the left and top, 200 + 4 = 204 and 150 +
    // 4 = 154 on the right and bottom.
    EXPECT_EQ(Overlay(tracker, Selection).OuterRect(), (TrackRect{96, 96, 204, 154}));
    // Inverted rectangles are measured normalised.
    EXPECT_EQ(Overlay(tracker, {200, 150, 100, 100}).OuterRect(), (TrackRect{96, 96, 204, 154}));
}

struct HandleCase {
    int hit;
    TrackRect expected; // half-open
};

class SelTrackerHandles : public testing::TestWithParam<HandleCase> {};

TEST_P(SelTrackerHandles, HandlesSitOnTheOutline)
{
    CSelTracker tracker;
    Overlay(tracker, Selection);
    // The 4 x 4 squares are centred on the rectangle's own coordinates. The top handle has its
    // middle at x (100 + 200) / 2 = 150 and so spans 148 to 152; the right one has its middle at y
    // 125 and spans 123 to 127.
    EXPECT_EQ(tracker.HandleRect(GetParam().hit), GetParam().expected) << "hit " << GetParam().hit;
}

// Outline at x 99 and 200, y 99 and 150; handles 4 pixels, two outside and two inside.
INSTANTIATE_TEST_SUITE_P(Selection100x50, SelTrackerHandles,
                         testing::Values(HandleCase{HitTopLeft, {98, 98, 102, 102}},
                                         HandleCase{HitTopRight, {198, 98, 202, 102}},
                                         HandleCase{HitBottomRight, {198, 148, 202, 152}},
                                         HandleCase{HitBottomLeft, {98, 148, 102, 152}},
                                         HandleCase{HitTop, {148, 98, 152, 102}},
                                         HandleCase{HitRight, {198, 123, 202, 127}},
                                         HandleCase{HitBottom, {148, 148, 152, 152}},
                                         HandleCase{HitLeft, {98, 123, 102, 127}}));

struct HitCase {
    QPoint point;
    int expected;
};

class SelTrackerHits : public testing::TestWithParam<HitCase> {};

TEST_P(SelTrackerHits, HitTestNamesThePartUnderThePoint)
{
    CSelTracker tracker;
    Overlay(tracker, Selection);
    const HitCase& c = GetParam();
    EXPECT_EQ(tracker.HitTest(c.point), c.expected) << c.point.x() << "," << c.point.y();
    // For these points the handle lookup must give the same answer as the full hit test, including
    // inside and nothing.
    EXPECT_EQ(tracker.HitHandles(c.point), c.expected);
}

// The points probe the half-open bounds: (101, 101) is the last pixel of the top-left handle, and
// (102, 102) already falls through to the inside. The outline itself, such as (200, 140), counts
// as inside even though it lies beyond the exclusive right edge.
INSTANTIATE_TEST_SUITE_P(
    Selection100x50, SelTrackerHits,
    testing::Values(HitCase{{98, 98}, HitTopLeft}, HitCase{{101, 101}, HitTopLeft},
                    HitCase{{102, 102}, HitInside}, HitCase{{97, 98}, HitNothing},
                    HitCase{{96, 96}, HitNothing},  // margin of the outer rectangle
                    HitCase{{99, 110}, HitInside},  // on the outline
                    HitCase{{98, 110}, HitNothing}, // between handles, outside the outline
                    HitCase{{201, 151}, HitBottomRight}, HitCase{{150, 99}, HitTop},
                    HitCase{{201, 125}, HitRight}, HitCase{{200, 140}, HitInside},
                    HitCase{{204, 154}, HitNothing}, HitCase{{95, 95}, HitNothing}));

TEST(SelTrackerGeometry, SideHandlesAppearAboveSixteenPixels)
{
    struct Case {
        TrackRect rect;
        unsigned mask;
    };
    // The corners give 0x0F at any of these sizes. A width above 16 adds 0x50, the top and bottom
    // handles; a height above 16 adds 0xA0, the left and right ones. At exactly 16 neither is
    // added.
    const Case cases[] = {
        {{0, 0, 16, 16}, 0x0F}, {{0, 0, 17, 16}, 0x5F}, {{0, 0, 16, 17}, 0xAF},
        {{0, 0, 17, 17}, 0xFF}, {{17, 0, 0, 16}, 0x5F}, // inverted counts its absolute size
        {{0, 17, 16, 0}, 0xAF},
    };
    CSelTracker tracker;
    for (const Case& c : cases) {
        Overlay(tracker, c.rect);
        EXPECT_EQ(tracker.HandleMask(), c.mask) << testing::PrintToString(c.rect);
    }
    // Without the side handles a point on the middle of the top edge is the inside.
    Overlay(tracker, {100, 100, 116, 150});
    EXPECT_EQ(tracker.HitTest({108, 99}), HitInside);
    Overlay(tracker, {100, 100, 117, 150});
    // At a width of 17 the middle is (100 + 117) / 2 = 108 in whole pixels, so the top handle
    // spans x 106 to 110 and covers the same point that was inside at a width of 16.
    EXPECT_EQ(tracker.HitTest({108, 99}), HitTop);
}

TEST(SelTrackerGeometry, MirroredCodesFollowAnInversion)
{
    struct Case {
        TrackRect rect;
        int hit;
        int mirrored;
    };
    // Mirroring swaps left and right when right is less than left, and top and bottom when bottom
    // is less than top. Codes without a side on the inverted axis keep their name, as the inside
    // does.
    const Case cases[] = {
        {{200, 100, 100, 150}, HitTopLeft, HitTopRight},    // inverted along x
        {{100, 150, 200, 100}, HitTopLeft, HitBottomLeft},  // along y
        {{200, 150, 100, 100}, HitTopLeft, HitBottomRight}, // both
        {{200, 150, 100, 100}, HitTop, HitBottom},
        {{200, 150, 100, 100}, HitLeft, HitRight},
        {{200, 150, 100, 100}, HitInside, HitInside},
        {{100, 100, 200, 150}, HitBottomLeft, HitBottomLeft},
    };
    CSelTracker tracker;
    for (const Case& c : cases) {
        Overlay(tracker, c.rect);
        EXPECT_EQ(tracker.MirrorHit(c.hit), c.mirrored) << testing::PrintToString(c.rect);
    }
    // The left edge of a rectangle inverted along x lies on the right: its handle is found there.
    Overlay(tracker, {200, 100, 100, 150});
    // Hit codes name the stored edges and not their place on screen: left is 200, so the top-left
    // code is found where a normal rectangle has its top-right handle. MirrorHit does the
    // translation.
    EXPECT_EQ(tracker.HitTest({200, 100}), HitTopLeft);
    EXPECT_EQ(tracker.HandleRect(HitTopLeft), (TrackRect{198, 98, 202, 102}));
}

TEST(SelTrackerGeometry, EdgesForNamesTheMovingCoordinates)
{
    CSelTracker tracker;
    Overlay(tracker, Selection);
    struct Case {
        int hit;
        int* x;
        int* y;
        QPoint reference;
    };
    // The expected pointers lead into this tracker's rect, so the table has to be built from the
    // same object that EdgesFor is called on. A null pointer marks an axis the handle does not
    // move; its reference is then the middle of that axis, 150 or 125. The inside is moved by its
    // left and top.
    const Case cases[] = {
        {HitTopLeft, &tracker.rect.left, &tracker.rect.top, {100, 100}},
        {HitBottomRight, &tracker.rect.right, &tracker.rect.bottom, {200, 150}},
        {HitTop, nullptr, &tracker.rect.top, {150, 100}},
        {HitRight, &tracker.rect.right, nullptr, {200, 125}},
        {HitInside, &tracker.rect.left, &tracker.rect.top, {100, 100}},
    };
    for (const Case& c : cases) {
        const CSelTracker::Edges edges = tracker.EdgesFor(c.hit);
        // Addresses are compared and not values, which proves that a drag would write to the right
        // member of the rectangle.
        EXPECT_EQ(edges.x, c.x) << "hit " << c.hit;
        EXPECT_EQ(edges.y, c.y) << "hit " << c.hit;
        EXPECT_EQ(QPoint(edges.refX, edges.refY), c.reference) << "hit " << c.hit;
    }
}

TEST(SelTrackerGeometry, EnforceMinimumKeepsEightPixelsAndTheDirection)
{
    // One row is one call: the part being dragged, the rectangle it left behind, and the rectangle
    // after correction.
    struct Case {
        int hit;
        TrackRect before;
        TrackRect after;
    };
    // allowInvert is false on a fresh tracker: a collapsed edge goes to the positive side.
    const Case cases[] = {
        {HitBottomRight, {100, 100, 103, 105}, {100, 100, 108, 108}},
        {HitTopLeft, {197, 147, 200, 150}, {192, 142, 200, 150}},
        {HitRight, {100, 100, 100, 101}, {100, 100, 108, 101}}, // only x moves
        {HitBottomRight, {100, 100, 300, 300}, {100, 100, 300, 300}},
        {HitInside, {100, 100, 101, 101}, {100, 100, 101, 101}},
    };
    CSelTracker tracker;
    for (const Case& c : cases) {
        Overlay(tracker, c.before);
        // Works on rect in place and shifts only the edge being dragged. With the bottom-right
        // corner, right goes from 103 to 108; with the top-left one, left goes from 197 to 192
        // while right stays at 200. Dragging the inside enforces nothing, so even 1 x 1 is left
        // alone.
        tracker.EnforceMinimum(c.hit);
        EXPECT_EQ(tracker.rect, c.after) << "hit " << c.hit;
    }
}

TEST(SelTrackerGeometry, DrawPutsTheOutlineOnePixelOutside)
{
    // Larger than the outer rectangle, which ends at (204, 154), so nothing is clipped. The format
    // has no alpha, so drawn pixels can be compared with the colour exactly.
    QImage image(260, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    CSelTracker tracker;
    Overlay(tracker, Selection);
    const QColor colour(10, 100, 130);
    tracker.SetColor(colour);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        tracker.Draw(painter);
    }
    auto coloured = [&](int x, int y) { return image.pixelColor(x, y) == colour; };
    // Both ends are included. As right and bottom are exclusive, one pixel outside means 99 on the
    // left and top but 200 and 150 on the right and bottom, not 201 and 151.
    for (int y = 99; y <= 150; ++y) {
        EXPECT_TRUE(coloured(99, y)) << y;
        EXPECT_TRUE(coloured(200, y)) << y;
    }
    for (int x = 99; x <= 200; ++x) {
        EXPECT_TRUE(coloured(x, 99)) << x;
        EXPECT_TRUE(coloured(x, 150)) << x;
    }
    // Outside the outline only the handles are drawn.
    for (int y = 103; y < 123; ++y) {
        // Rows 103 to 122 lie between the corner handle, which ends at 101, and the side handle,
        // which starts at 123. Nothing but a misplaced or thicker outline could colour columns 98
        // and 201 there.
        EXPECT_FALSE(coloured(98, y)) << y;
        EXPECT_FALSE(coloured(201, y)) << y;
    }
    // The inside stays untouched, away from the handles.
    EXPECT_FALSE(coloured(100, 110));
    EXPECT_FALSE(coloured(150, 125));
    // The top-left handle covers (98, 98) to (101, 101).
    for (int y = 98; y <= 101; ++y)
        for (int x = 98; x <= 101; ++x)
            EXPECT_TRUE(coloured(x, y)) << x << "," << y;
    // One pixel left of the handle and one diagonally past its last pixel, which pins its size to
    // exactly 4.
    EXPECT_FALSE(coloured(97, 98));
    EXPECT_FALSE(coloured(102, 102));
    // The top handle starts at y 98, so the row above its middle must still be white.
    EXPECT_FALSE(coloured(150, 97));
}
