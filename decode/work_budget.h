#pragma once

#include <cstdint>

// The work one decode may spend on trying candidate symbols, counted in pixel probes (a
// module sampled, a position searched for an alignment pattern, a ray step of a finder's
// outline). Candidates are tried best first, so when a crafted or cluttered frame offers more
// than the budget allows, what goes untried is the least likely to be a symbol. The budget
// follows the frame's size, so that no frame costs more than a small multiple of a blank one.
class WorkBudget {
public:
    explicit WorkBudget(std::int64_t probes) : left_(probes) {}
    // A budget for several calls (the tiles of one picture) that also allows only so many of
    // libzbar's scans between them: each costs about ten blank frames.
    WorkBudget(std::int64_t probes, int scans) : left_(probes), scans_(scans) {}

    // Probes for a frame of width x height pixels: two for every five pixels, with a floor that
    // lets a small frame still read dense symbols (one of version 40 takes about a third of a
    // million). Reading the symbols a real frame shows takes far less; what a crowd of chance
    // or spoiled symbols takes beyond it is cut off.
    static WorkBudget ForFrame(int width, int height)
    {
        const std::int64_t probes = std::int64_t(width) * height * 2 / 5;
        return WorkBudget(probes > kFloor ? probes : kFloor);
    }

    void Spend(std::int64_t probes) { left_ -= probes; }
    // Takes one of the scans allowed, false when none is left.
    bool TakeScan()
    {
        if (scans_ == 0)
            return false;
        if (scans_ > 0)
            --scans_;
        return true;
    }
    bool Exhausted() const { return left_ <= 0; }
    std::int64_t Left() const { return left_; }

private:
    static constexpr std::int64_t kFloor = 500'000;
    std::int64_t left_;
    int scans_ = -1; // libzbar scans left; -1 when they are not counted
};
