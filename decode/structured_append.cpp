#include "decode/structured_append.h"

#include <map>
#include <utility>

std::vector<JoinedSymbol> JoinStructuredAppend(const std::vector<ReadSymbol>& symbols)
{
    struct Group {
        std::vector<const std::string*> members; // by index; null where missing
        bool emitted = false;
    };
    std::map<std::pair<int, int>, Group> groups; // by (count, parity)
    for (const auto& s : symbols) {
        const auto& header = s.data.group;
        if (!header.present)
            continue;
        Group& g = groups[{header.count, header.parity}];
        g.members.resize(std::size_t(header.count), nullptr);
        if (!g.members[std::size_t(header.index)])
            g.members[std::size_t(header.index)] = &s.data.bytes;
    }

    std::vector<JoinedSymbol> out;
    for (const auto& s : symbols) {
        const auto& header = s.data.group;
        if (!header.present) {
            out.push_back({s.data.bytes, s.version, s.level});
            continue;
        }
        Group& g = groups[{header.count, header.parity}];
        if (g.emitted)
            continue;
        g.emitted = true;
        JoinedSymbol joined;
        bool complete = true;
        for (const std::string* member : g.members) {
            if (!member) {
                complete = false;
                break;
            }
            joined.bytes += *member;
        }
        if (complete)
            out.push_back(std::move(joined));
    }
    return out;
}
