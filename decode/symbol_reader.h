#pragma once

#include "decode/binary_image.h"
#include "decode/geometry.h"
#include "decode/segment_parser.h"
#include "decode/work_budget.h"
#include "qrencode/core/qr_tables.h"

#include <optional>

// Reads one symbol at a located position: samples the module grid through a perspective
// mapping (refined with the finder centres and alignment patterns), then format and version
// information, error correction and the segments.

struct ReadSymbol {
    ParsedSymbolData data;
    int version = 0;
    EcLevel level = EcLevel::L;
    PointF quad[4]; // image positions of the symbol's outer corners
};

enum class ReadOutcome {
    Read,       // decoded
    Unreadable, // error correction succeeded but the content is not readable: give no record
    NotFound,   // no symbol could be sampled there
};

// What one try to read gives: the outcome, the symbol (whole when Read; its version, level and
// corners when Unreadable) and, for a try that found nothing, the version that the symbol's
// version information names when it is not the one tried (0: none).
struct ReadAttempt {
    ReadOutcome outcome = ReadOutcome::NotFound;
    ReadSymbol symbol;
    int versionSeen = 0;

    // A symbol was found there, readable or not.
    bool Found() const { return outcome != ReadOutcome::NotFound; }
    // Trying other samplings at the same version is pointless: found, or another version named.
    bool Settled() const { return Found() || versionSeen != 0; }
};

// Every probe of the image a read makes is spent from the budget; a read whose budget runs out
// gives up (NotFound).
class SymbolReader {
public:
    SymbolReader(const BinaryImage& image, WorkBudget& budget) : image_(image), budget_(budget) {}

    // From the outer corners reported by libzbar: top left, bottom left, bottom right, top right
    // (relative to the symbol).
    ReadAttempt FromCorners(const PointF corners[4]);

    // From the centres of the three finder patterns and the module size as the finder search
    // measures it, along the image axes. cornerModules, when known, are the three patterns' own
    // module sizes: under strong perspective they differ, and they tell how. `lost` names a corner
    // that was guessed from the other two because its finder is destroyed: the grid is then checked
    // against the other two finders and the timing lines, and held by the alignment patterns.
    ReadAttempt FromFinders(PointF topLeft, PointF topRight, PointF bottomLeft, double axisModule,
                            std::optional<CornerModules> cornerModules = std::nullopt,
                            std::optional<Corner> lost = std::nullopt);

private:
    const BinaryImage& image_;
    WorkBudget& budget_;
};
