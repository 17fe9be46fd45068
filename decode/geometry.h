#pragma once

#include <array>

// Plain 2-D geometry shared by the locating and sampling stages.

// The three corners of a symbol that carry finder patterns, in the order the readers list them.
enum class Corner { TopLeft, TopRight, BottomLeft };

// Each finder pattern's own module size, in the same order.
using CornerModules = std::array<double, 3>;

struct PointF {
    double x = 0;
    double y = 0;
};

inline PointF operator+(PointF a, PointF b)
{
    return {a.x + b.x, a.y + b.y};
}
inline PointF operator-(PointF a, PointF b)
{
    return {a.x - b.x, a.y - b.y};
}
inline PointF operator*(double s, PointF a)
{
    return {s * a.x, s * a.y};
}
double Distance(PointF a, PointF b);

// Projective mapping of the plane, applied as (x, y) -> ((a x + b y + c) / w, (d x + e y + f) / w)
// with w = g x + h y + 1.
class Perspective {
public:
    // The mapping that takes the four source points to the four target points, in order.
    // Returns false when the quadrilaterals are degenerate.
    static bool FromQuads(const PointF src[4], const PointF dst[4], Perspective& out);

    // The mapping that best takes the n >= 4 source points to the target points (least squares
    // on the linearised equations). Returns false when they are degenerate.
    static bool Fit(const PointF* src, const PointF* dst, int n, Perspective& out);

    // The affine mapping that takes the three source points to the three target points (the
    // perspective through them and the fourth corners of their parallelograms). Returns false
    // when the source points lie on one line.
    static bool FromTriangle(const PointF src[3], const PointF dst[3], Perspective& out);

    PointF Map(double x, double y) const;

private:
    // Solves the eight-unknown system (augmented rows) into out; false when it is singular.
    static bool FromSystem(double a[8][9], Perspective& out);

    double m_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
