#pragma once

#include <vector>

#include "decode/binary_image.h"
#include "decode/geometry.h"
#include "decode/module_mapping.h"
#include "decode/work_budget.h"

// Alignment patterns: found near where a first mapping predicts them, they pin the module grid
// down under perspective and bending.

// A module position and where it lies in the image.
struct Anchor {
    PointF module;
    PointF image;
};

// The alignment pattern (one dark module in a light ring in a dark ring) nearest to the
// predicted centre, within `radius` pixels.
// Each position looked at is spent from `budget`. With `axes` (image vectors of one module
// along the symbol's rows and columns) a candidate must also show the rings all round, not
// only along the image axes: where modules are drawn as dots, any dot between two gaps and
// two more dots passes along the axes.
bool FindAlignment(const BinaryImage& img, PointF guess, double module, double radius, PointF& out,
                   WorkBudget& budget, const PointF* axes = nullptr);

// The perspective through the anchors: the three finder centres give an affine mapping (the
// fourth corner of the parallelogram), four or more a least-squares fit.
bool FitAnchors(const std::vector<Anchor>& anchors, Perspective& out);

// Finds the alignment patterns of the version one by one, nearest to the finders first, each
// predicted from the fit of those found so far. Adds what it finds to anchors and updates fit;
// from version 7 on also gives, in grid, a mapping through all alignment centres. Stops
// searching when the budget is spent.
void LocateAlignment(const BinaryImage& img, int version, std::vector<Anchor>& anchors,
                     Perspective& fit, ModuleMapping* grid, WorkBudget& budget);
