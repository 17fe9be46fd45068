#pragma once

#include <optional>
#include <vector>

#include "decode/binary_image.h"
#include "decode/geometry.h"

// Our own search for QR finder patterns (dark-light-dark-light-dark runs in the ratio
// 1:1:3:1:1 across both axes), grouped into the triples that make up one symbol each. It finds
// the symbols that libzbar locates but refuses to report.

struct FinderPattern {
    PointF center;
    double moduleSize = 0; // estimated width of one module in pixels
    int hits = 0;          // scan lines that confirmed it
};

struct FinderTriple {
    PointF topLeft, topRight, bottomLeft;
    double moduleSize = 0;         // mean of the three
    CornerModules cornerModules{}; // each pattern's own: top left, top right, bottom left
    std::optional<Corner> lost;    // corner not seen but guessed from the other two
};

// Finder patterns of the image, strongest first, at most maxPatterns of them. When lightOnDark
// is given, it receives those of the image with dark and light swapped (as found in
// image.Inverted()) from the same scan.
std::vector<FinderPattern> FindFinderPatterns(const BinaryImage& image, int maxPatterns = 48,
                                              std::vector<FinderPattern>* lightOnDark = nullptr);

// Triples of patterns that can be the three corners of one symbol, best first. Each triple has
// the right-angle corner as topLeft and is oriented so that topRight lies clockwise of it.
std::vector<FinderTriple> GroupFinderTriples(const std::vector<FinderPattern>& patterns);

// Where one finder of a symbol is destroyed (covered, smeared, cut off) the other two still
// show. For each pair of patterns that can be two finders of one symbol, the triples it can
// belong to as a square symbol: the pair on one edge (either end the corner, the symbol on
// either side) or across the diagonal (the symbol on either side), the third corner guessed.
// Best pairs first; the reader tells the right guess by the timing lines and the read itself.
std::vector<FinderTriple> GuessTriplesFromPairs(const std::vector<FinderPattern>& patterns);

// The check every scan line makes: five runs (dark, light, dark, light, dark, in pixels) in the
// ratio 1:1:3:1:1 within the tolerance printing, blur and perspective need, the centre run the
// longest and the whole at least seven pixels.
bool FinderRunsMatch(const int runs[5]);

// True when the pattern shows its 1:1:3:1:1 runs not only through its centre but also along
// the rows and columns one module off it, as a printed finder pattern does and a speck of noise
// that happens to match on one line does not.
bool IsSolidFinder(const BinaryImage& image, const FinderPattern& pattern);

// Checks for a 1:1:3:1:1 pattern centred near (x, y) and refines the centre; used to sharpen
// finder centres predicted from elsewhere. Returns false when none is there.
bool RefineFinderCenter(const BinaryImage& image, PointF guess, double moduleSize,
                        FinderPattern& out);
