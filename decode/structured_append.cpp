#include "decode/structured_append.h"

#include <cstdint>
#include <map>
#include <utility>

namespace {

// The members found for one (count, parity) key, by index. Two groups that share count and
// parity land on the same key; they show as an index held by members with different data.
struct Group {
    std::vector<const ParsedSymbolData*> members; // by index; null where missing
    bool clash = false;                           // an index seen with two different data
    bool emitted = false;
};

std::uint8_t Parity(const std::string& bytes)
{
    std::uint8_t p = 0;
    for (const char c : bytes)
        p ^= std::uint8_t(c);
    return p;
}

} // namespace

std::vector<JoinedSymbol> JoinStructuredAppend(const std::vector<ReadSymbol>& symbols)
{
    std::map<std::pair<int, int>, Group> groups; // by (count, parity)
    std::map<int, int> keysOfCount;              // how many (count, parity) keys share a count
    for (const auto& s : symbols) {
        const auto& header = s.data.group;
        if (!header.present)
            continue;
        Group& g = groups[{header.count, header.parity}];
        if (g.members.empty())
            ++keysOfCount[header.count];
        g.members.resize(std::size_t(header.count), nullptr);
        const ParsedSymbolData*& member = g.members[std::size_t(header.index)];
        if (!member)
            member = &s.data;
        else if (member->bytes != s.data.bytes)
            g.clash = true; // the same member read twice is harmless; another one is not
    }

    std::vector<JoinedSymbol> out;
    for (const auto& s : symbols) {
        const auto& header = s.data.group;
        const PointF centre = 0.25 * (s.quad[0] + s.quad[1] + s.quad[2] + s.quad[3]);
        const std::array<PointF, 4> quad = {s.quad[0], s.quad[1], s.quad[2], s.quad[3]};
        if (!header.present) {
            out.push_back({s.data.bytes, s.version, s.level, centre, quad, s.data.eci,
                           s.data.eciSwitches, s.data.kanjiText, s.data.hanziText});
            continue;
        }
        Group& g = groups[{header.count, header.parity}];
        if (g.emitted)
            continue;
        g.emitted = true;
        // Members of two groups cannot be told apart by their headers: joining any of them
        // could give bytes that no group holds, so neither group gives a record.
        if (g.clash)
            continue;
        JoinedSymbol joined;
        joined.centre = centre;
        joined.quad = quad;
        bool complete = true, parityKnown = true;
        for (const ParsedSymbolData* member : g.members) {
            if (!member) {
                complete = false;
                break;
            }
            // A designator holds for the data after it, into the later members.
            for (const auto& change : member->eciSwitches)
                joined.eciSwitches.push_back({joined.bytes.size() + change.offset, change.eci});
            joined.bytes += member->bytes;
            joined.kanjiText = joined.kanjiText || member->kanjiText;
            joined.hanziText = joined.hanziText || member->hanziText;
            if (joined.eci < 0)
                joined.eci = member->eci;
            parityKnown = parityKnown && !member->doubleByteText;
        }
        if (!complete)
            continue;
        // Generators differ on what the parity byte covers (some count an ECI designator in
        // it), so a complete group is joined whatever its parity says. Only where the picture
        // holds another group of as many members could a member of one have filled a gap in
        // the other: there the join must give the parity byte.
        const bool alone = keysOfCount[header.count] == 1;
        if (alone || (parityKnown && Parity(joined.bytes) == header.parity))
            out.push_back(std::move(joined));
    }
    return out;
}
