#include "decode/decode_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "decode/binary_image.h"
#include "decode/finder_search.h"
#include "decode/structured_append.h"
#include "decode/symbol_reader.h"
#include "decode/zbar_locator.h"

namespace {

// The record's level, DECODE_ECC_L..H; 0 for a joined group, which has none of its own.
std::int32_t RecordLevel(std::optional<EcLevel> level)
{
    return level ? std::int32_t(*level) - 1 : 0;
}

// Bounds on the work for one image, whatever it shows. Finder-like patterns are what costs:
// every three of them may be a symbol to try, and libzbar tries them all. A real frame holds
// three per symbol and a few more from clutter; a frame tiled with them (a test chart, an
// attack) would take libzbar seconds.
// Beyond these counts, the work of reading candidates is bounded by the frame's WorkBudget.
constexpr int kZbarPatternLimit = 24; // more solid patterns than this: libzbar's scan is skipped
                                      // and our own search alone reads the frame
constexpr int kMaxPatterns = 128;     // finder patterns kept, strongest first: three for each of
                                      // the most symbols read, and clutter
constexpr int kMaxTriplesFailed = 32; // finder triples that may find no symbol, and eight more
                                      // for every symbol read: in a frame full of codes, the
                                      // corners of neighbouring codes make triples too
constexpr int kMaxGuessesFailed = 48; // triples guessed from pairs (a finder destroyed) that
                                      // may find no symbol: most guesses of a pair are wrong

bool Inside(const PointF quad[4], PointF p)
{
    // Inside a convex quadrilateral when on the same side of all four edges.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const PointF a = quad[i], b = quad[(i + 1) % 4];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0)
            continue;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

double Area(const PointF q[4])
{
    double twice = 0;
    for (int i = 0; i < 4; ++i)
        twice += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    return std::fabs(twice) / 2;
}

// The symbols read so far, where no other symbol is looked for: finder patterns inside one
// are its own or chance patterns in its data. The exception is a much smaller code printed
// inside a larger one (in the place of a logo): a symbol of its own.
struct Covered {
    struct Symbol {
        std::array<PointF, 4> quad;
        double side;   // mean side in pixels
        double module; // mean side of a module in pixels
    };
    std::vector<Symbol> symbols;
    // Whether a pattern at p with modules of about `module` pixels (0: any size) belongs to a
    // symbol read: a pattern with modules under 0.7 of the symbol's may be a smaller code's.
    bool Contains(PointF p, double module = 0) const
    {
        for (const auto& s : symbols)
            if (Inside(s.quad.data(), p) && !(module > 0 && module < 0.7 * s.module))
                return true;
        return false;
    }
    // Whether a triple of finders belongs to a symbol read: one of its corners lies in one,
    // unless all three do and span less than half its side, as a code inside it does.
    bool Contains(const FinderTriple& t) const
    {
        const double span =
            (Distance(t.topLeft, t.topRight) + Distance(t.topLeft, t.bottomLeft)) / 2;
        for (const auto& s : symbols) {
            const int inside = int(Inside(s.quad.data(), t.topLeft)) +
                               int(Inside(s.quad.data(), t.topRight)) +
                               int(Inside(s.quad.data(), t.bottomLeft));
            if (inside > 0 && !(inside == 3 && span < 0.5 * s.side))
                return true;
        }
        return false;
    }
    // Whether a symbol located at `quad` is one read already: its centre lies in one of
    // similar size.
    bool ContainsSymbol(const PointF quad[4]) const
    {
        const PointF centre = 0.25 * (quad[0] + quad[1] + quad[2] + quad[3]);
        const double side = std::sqrt(Area(quad));
        for (const auto& s : symbols)
            if (Inside(s.quad.data(), centre) && side > 0.6 * s.side)
                return true;
        return false;
    }
    void Add(const ReadSymbol& s)
    {
        const std::array<PointF, 4> quad = {s.quad[0], s.quad[1], s.quad[2], s.quad[3]};
        const double side = std::sqrt(Area(quad.data()));
        symbols.push_back({quad, side, side / (s.version > 0 ? 17 + 4 * s.version : 21)});
    }
};

// Reads the symbols at finder triples not yet covered, best triples first, until the budget
// is spent or too many failed.
void ReadFromTriples(SymbolReader& reader, const WorkBudget& budget,
                     const std::vector<FinderTriple>& triples, Covered& covered,
                     std::vector<ReadSymbol>& found, int maxFailed = kMaxTriplesFailed)
{
    int failed = 0, read = 0;
    for (const auto& t : triples) {
        if (int(found.size()) >= DECODE_MAX_SYMBOLS || budget.Exhausted() ||
            failed >= maxFailed + 8 * read)
            break;
        if (covered.Contains(t))
            continue;
        ReadAttempt attempt = reader.FromFinders(t.topLeft, t.topRight, t.bottomLeft, t.moduleSize,
                                                 t.cornerModules, t.lost);
        if (!attempt.Found()) {
            ++failed;
            continue;
        }
        covered.Add(attempt.symbol);
        ++read;
        if (attempt.outcome == ReadOutcome::Read)
            found.push_back(std::move(attempt.symbol));
    }
}

// The width x height pixels at (left, top) of an image whose rows are `stride` bytes apart, as
// rows that follow one another.
std::vector<unsigned char> CopyRows(const unsigned char* image, std::size_t stride, int left,
                                    int top, int width, int height)
{
    std::vector<unsigned char> rows(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.data() + std::size_t(y) * std::size_t(width),
                    image + std::size_t(top + y) * stride + std::size_t(left), std::size_t(width));
    return rows;
}

// The part of the frame worth libzbar's scan: round the solid finder patterns left unread,
// far enough out to hold a symbol of up to 45 modules a side (version 7) whichever of its
// corners each pattern is. Copied out, as libzbar takes whole rows.
struct ScanArea {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

ScanArea CropForScan(const unsigned char* frame, int width, int height,
                     const std::vector<FinderPattern>& unread)
{
    constexpr double kReachModules = 45;
    double x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (const auto& p : unread) {
        const double reach = kReachModules * p.moduleSize;
        x0 = std::min(x0, p.center.x - reach), x1 = std::max(x1, p.center.x + reach);
        y0 = std::min(y0, p.center.y - reach), y1 = std::max(y1, p.center.y + reach);
    }
    ScanArea area;
    area.left = std::clamp(int(std::floor(x0)), 0, width);
    area.top = std::clamp(int(std::floor(y0)), 0, height);
    area.width = std::clamp(int(std::ceil(x1)), area.left, width) - area.left;
    area.height = std::clamp(int(std::ceil(y1)), area.top, height) - area.top;
    area.pixels = CopyRows(frame, std::size_t(width), area.left, area.top, area.width, area.height);
    return area;
}

// Reads what libzbar located where our search read nothing.
void ReadLocated(SymbolReader& reader, const std::vector<ZbarSymbol>& located, Covered& covered,
                 std::vector<ReadSymbol>& found)
{
    for (const auto& z : located) {
        if (int(found.size()) >= DECODE_MAX_SYMBOLS)
            break;
        if (covered.ContainsSymbol(z.corners))
            continue;
        ReadAttempt attempt = reader.FromCorners(z.corners);
        if (!attempt.Found())
            continue;
        covered.Add(attempt.symbol);
        if (attempt.outcome == ReadOutcome::Read)
            found.push_back(std::move(attempt.symbol));
    }
}

// Light-on-dark symbols: libzbar sees none, and a second libzbar pass over an inverted copy
// would double the cost of every frame. Our finder search finds their patterns in the same scan
// as the others, and finds none on most frames; only what it finds is read.
void ReadInverted(const BinaryImage& binary, const std::vector<FinderPattern>& patterns,
                  WorkBudget& budget, Covered& covered, std::vector<ReadSymbol>& found)
{
    if (int(found.size()) >= DECODE_MAX_SYMBOLS || budget.Exhausted())
        return;
    const BinaryImage inverted = binary.Inverted();
    if (patterns.size() < 3)
        return;
    SymbolReader reader(inverted, budget);
    ReadFromTriples(reader, budget, GroupFinderTriples(patterns), covered, found);
}

// Fills at most maxResults records from the symbols read, skipping data too long for a record,
// and, when given, where each lies and its ECI designator.
int FillResults(const std::vector<JoinedSymbol>& symbols, std::vector<DecodeResult>& results,
                int maxResults, DecodeOutcome* extras)
{
    int n = 0;
    for (const auto& symbol : symbols) {
        if (n == maxResults)
            break;
        if (symbol.bytes.size() >= std::size_t(DECODE_DATA_SKIP_LENGTH))
            continue;
        DecodeResult& r = results.emplace_back();
        ++n;
        r.symbolType = DECODE_SYMBOL_QR;
        r.dataLength = std::int32_t(symbol.bytes.size());
        std::memcpy(r.data, symbol.bytes.data(), symbol.bytes.size());
        r.data[symbol.bytes.size()] = 0;
        r.qrVersion = symbol.version;
        r.qrEccLevel = RecordLevel(symbol.level);
        for (const auto& change : symbol.eciSwitches) {
            if (r.eciSwitchCount == DECODE_MAX_ECI_SWITCHES)
                break;
            r.eciSwitches[r.eciSwitchCount++] = {std::int32_t(change.offset), change.eci};
        }
        r.textModes =
            (symbol.kanjiText ? DECODE_TEXT_KANJI : 0) | (symbol.hanziText ? DECODE_TEXT_HANZI : 0);
        if (extras) {
            extras->centres.push_back({symbol.centre.x, symbol.centre.y});
            DecodeOutcome::Outline& outline = extras->outlines.emplace_back();
            for (std::size_t k = 0; k < 4; ++k)
                outline.corners[k] = {symbol.quad[k].x, symbol.quad[k].y};
            extras->ecis.push_back(symbol.eci);
        }
    }
    return n;
}

std::int32_t Decode(const unsigned char* pixels, int width, int height,
                    std::vector<DecodeResult>& results, int maxResults, DecodeOutcome* extras,
                    WorkBudget* shared)
{
    // The working memory for one call, obtained before anything else.
    std::vector<ReadSymbol> found;
    std::vector<ZbarSymbol> located;
    try {
        found.reserve(DECODE_MAX_SYMBOLS);
        located.reserve(DECODE_MAX_SYMBOLS);
    } catch (const std::bad_alloc&) {
        return DECODE_ERROR_NO_MEMORY;
    }
    if (width > DECODE_MAX_WIDTH || height > DECODE_MAX_HEIGHT)
        return DECODE_ERROR_TOO_LARGE;
    const bool usable = pixels && width > 0 && height > 0;

    // Our own finder search goes first: it is cheap, and reads most symbols on its own.
    const BinaryImage binary(usable ? pixels : nullptr, usable ? width : 0, usable ? height : 0);
    std::vector<FinderPattern> lightOnDark;
    const auto patterns = FindFinderPatterns(binary, kMaxPatterns, &lightOnDark);
    // A call spends at most a frame's budget, and no more than is left of a shared one.
    WorkBudget budget = WorkBudget::ForFrame(width, height);
    if (shared)
        budget = WorkBudget(std::min(budget.Left(), std::max<std::int64_t>(shared->Left(), 0)));
    const std::int64_t granted = budget.Left();
    SymbolReader reader(binary, budget);
    Covered covered;
    ReadFromTriples(reader, budget, GroupFinderTriples(patterns), covered, found);

    // Symbols with one finder destroyed: pairs of patterns left over, the third corner guessed.
    std::vector<FinderPattern> left;
    for (const auto& p : patterns)
        if (!covered.Contains(p.center, p.moduleSize))
            left.push_back(p);
    if (left.size() >= 2)
        ReadFromTriples(reader, budget, GuessTriplesFromPairs(left), covered, found,
                        kMaxGuessesFailed);
    std::erase_if(left,
                  [&](const FinderPattern& p) { return covered.Contains(p.center, p.moduleSize); });

    // libzbar's scan costs several times our search, and it reads little that our search
    // misses: it runs only where our search saw solid finder patterns that no symbol read
    // covers, and where their count keeps the scan within bounds.
    // Specks of noise and texture that match on a line or two are not solid: only a solid
    // pattern left unread is worth the scan. Beside a symbol read, one lone pattern is far more
    // often part of the scene (a round mark, a pattern in the symbol's data) than a symbol whose
    // other two patterns were missed: it takes two.
    const auto isSolid = [&](const auto& p) { return IsSolidFinder(binary, p); };
    const auto solid = std::count_if(patterns.begin(), patterns.end(), isSolid);
    std::vector<FinderPattern> unreadSolid;
    std::copy_if(left.begin(), left.end(), std::back_inserter(unreadSolid), isSolid);
    // With the budget spent, nothing libzbar located could be read: the scan is skipped.
    const bool scan = usable && !budget.Exhausted() &&
                      int(unreadSolid.size()) >= (found.empty() ? 1 : 2) &&
                      solid <= kZbarPatternLimit && (!shared || shared->TakeScan());
    const ScanArea area = scan ? CropForScan(pixels, width, height, unreadSolid) : ScanArea();
    switch (LocateWithZbar(scan ? area.pixels.data() : nullptr, area.width, area.height, located)) {
    case ZbarStatus::CreateFailed:
        return DECODE_ERROR_READER_CREATE;
    case ZbarStatus::InitFailed:
        return DECODE_ERROR_READER_INIT;
    case ZbarStatus::ImageFailed:
        return DECODE_ERROR_IMAGE_CREATE;
    case ZbarStatus::Ok:
        break;
    }
    if (!usable || maxResults <= 0)
        return 0;
    for (auto& z : located)
        for (auto& corner : z.corners)
            corner = corner + PointF{double(area.left), double(area.top)};

    ReadLocated(reader, located, covered, found);
    ReadInverted(binary, lightOnDark, budget, covered, found);
    if (shared) {
        // What this call spent; its scan, if any, was taken from the scans allowed.
        shared->Spend(granted - budget.Left());
    }
    return FillResults(JoinStructuredAppend(found), results, maxResults, extras);
}

// Decodes with a budget of its own, or from the shared one when given.
DecodeOutcome DecodeGrayShared(const GrayImageView& image, int maxResults, WorkBudget* shared)
{
    DecodeOutcome outcome;
    const int stride = image.stride == 0 ? image.width : image.stride;
    const bool usable =
        image.pixels && image.width > 0 && image.height > 0 && stride >= image.width;
    const bool fits = image.width <= DECODE_MAX_WIDTH && image.height <= DECODE_MAX_HEIGHT;
    try {
        const unsigned char* pixels = usable ? image.pixels : nullptr;
        std::vector<unsigned char> packed;
        if (usable && fits && stride != image.width) {
            packed = CopyRows(image.pixels, std::size_t(stride), 0, 0, image.width, image.height);
            pixels = packed.data();
        }
        const std::int32_t n =
            Decode(pixels, image.width, image.height, outcome.records,
                   std::clamp(maxResults, 0, DECODE_MAX_SYMBOLS), &outcome, shared);
        if (n < 0) {
            outcome = DecodeOutcome();
            outcome.error = n;
        }
    } catch (const std::bad_alloc&) {
        // Working memory that could not be had part-way through: nothing was decoded.
        outcome = DecodeOutcome();
        outcome.error = DECODE_ERROR_NO_MEMORY;
    }
    return outcome;
}

} // namespace

DecodeOutcome DecodeGray(const GrayImageView& image, int maxResults)
{
    return DecodeGrayShared(image, maxResults, nullptr);
}

DecodeOutcome DecodeGray(const GrayImageView& image, int maxResults, WorkBudget& shared)
{
    return DecodeGrayShared(image, maxResults, &shared);
}

std::int32_t DecodeGrayImage(const unsigned char* pixels, int width, int height,
                             DecodeResult* results, int maxResults)
{
    const DecodeOutcome outcome =
        DecodeGray({pixels, width, height, width}, results ? maxResults : 0);
    if (outcome.error != 0)
        return outcome.error;
    std::copy(outcome.records.begin(), outcome.records.end(), results);
    return std::int32_t(outcome.records.size());
}
