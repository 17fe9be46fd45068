/*
 * Builds projective mappings of the plane from matching point pairs and applies them to points.
 * Four or more pairs become eight linear equations, held as augmented rows whose ninth column is
 * the right-hand side, and go through one shared elimination, with the last coefficient fixed at
 * 1. Three pairs give an affine mapping in closed form instead. A builder's out is meaningful only
 * when it returned true.
 */
#include "decode/geometry.h"

#include <cmath>
#include <utility>

double Distance(PointF a, PointF b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

namespace {

// Solves the 8x8 system by Gaussian elimination with partial pivoting.
bool Solve8(double a[8][9], double x[8])
{
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // The pivot is the largest entry left in this column, so a value near zero means the
        // equations are dependent.
        if (std::fabs(a[pivot][col]) < 1e-12)
            return false;
        if (pivot != col)
            for (int c = 0; c < 9; ++c)
                std::swap(a[col][c], a[pivot][c]);
        // Clearing the column above the pivot as well as below leaves a diagonal matrix, so no
        // back substitution is needed.
        for (int r = 0; r < 8; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            if (f == 0)
                continue;
            for (int c = col; c < 9; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int i = 0; i < 8; ++i)
        x[i] = a[i][8] / a[i][i];
    return true;
}

} // namespace

bool Perspective::FromQuads(const PointF src[4], const PointF dst[4], Perspective& out)
{
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        double* r1 = a[2 * i];
        double* r2 = a[2 * i + 1];
        // Multiplying u = (a x + b y + c) / w by w makes it linear: a x + b y + c - u g x - u h y
        // = u. For (2, 3) and u = 10 the row is 2, 3, 1, 0, 0, 0, -20, -30 | 10.
        r1[0] = x, r1[1] = y, r1[2] = 1, r1[6] = -u * x, r1[7] = -u * y, r1[8] = u;
        r2[3] = x, r2[4] = y, r2[5] = 1, r2[6] = -v * x, r2[7] = -v * y, r2[8] = v;
    }
    return FromSystem(a, out);
}

bool Perspective::FromSystem(double a[8][9], Perspective& out)
{
    double h[8];
    if (!Solve8(a, h))
        return false;
    for (int i = 0; i < 8; ++i) {
        if (!std::isfinite(h[i]))
            return false;
        out.m_[i] = h[i];
    }
    out.m_[8] = 1;
    return true;
}

bool Perspective::FromTriangle(const PointF src[3], const PointF dst[3], Perspective& out)
{
    // The two sides from the first point in both planes: the linear part takes one pair to the
    // other, the offset puts the first point in place.
    const PointF s1 = src[1] - src[0], s2 = src[2] - src[0];
    const PointF d1 = dst[1] - dst[0], d2 = dst[2] - dst[0];
    const double det = s1.x * s2.y - s1.y * s2.x;
    // Negated so that a NaN determinant is rejected too.
    if (!(std::fabs(det) > 1e-12))
        return false;
    const double a = (d1.x * s2.y - d2.x * s1.y) / det, b = (d2.x * s1.x - d1.x * s2.x) / det;
    const double d = (d1.y * s2.y - d2.y * s1.y) / det, e = (d2.y * s1.x - d1.y * s2.x) / det;
    const double m[9] = {a, b, dst[0].x - a * src[0].x - b * src[0].y,
                         d, e, dst[0].y - d * src[0].x - e * src[0].y,
                         0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(m[i]))
            return false;
        out.m_[i] = m[i];
    }
    return true;
}

bool Perspective::Fit(const PointF* src, const PointF* dst, int n, Perspective& out)
{
    if (n < 4)
        return false;
    if (n == 4)
        return FromQuads(src, dst, out);
    // Normal equations of the 2n linear equations in the eight unknowns. Source coordinates are
    // module positions (up to ~180), so the system stays well enough conditioned.
    double a[8][9] = {};
    for (int i = 0; i < n; ++i) {
        const double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        const double r1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        // Summing the products keeps the system at eight rows however many points there are.
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 9; ++k)
                a[j][k] += r1[j] * r1[k] + r2[j] * r2[k];
    }
    return FromSystem(a, out);
}

PointF Perspective::Map(double x, double y) const
{
    const double w = m_[6] * x + m_[7] * y + m_[8];
    // The point lies on the mapping's horizon; the far negative result falls outside any image, so
    // DarkAt reads it as light.
    if (std::fabs(w) < 1e-12)
        return {-1e9, -1e9};
    return {(m_[0] * x + m_[1] * y + m_[2]) / w, (m_[3] * x + m_[4] * y + m_[5]) / w};
}
