// Decode engine against bare libzbar (the scan the engine falls back on to locate) and zxing-cpp:
// time per call on camera-sized frames, and how many symbols of a seeded synthetic set each
// reads correctly. Run by hand; nothing here asserts a time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <ZXing/ReadBarcode.h>

#include "bench/decode/synthetic_set.h"
#include "decode/binary_image.h"
#include "decode/decode_engine.h"
#include "decode/finder_search.h"
#include "decode/zbar_locator.h"

namespace {

std::vector<std::string> ReadOurs(const GrayImage& image)
{
    std::vector<DecodeResult> results(8);
    const int n =
        DecodeGrayImage(image.pixels.data(), image.width, image.height, results.data(), 8);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(results[i].data, std::size_t(results[i].dataLength));
    return out;
}

std::vector<std::string> ReadZbar(const GrayImage& image)
{
    std::vector<ZbarSymbol> symbols;
    LocateWithZbar(image.pixels.data(), image.width, image.height, symbols);
    std::vector<std::string> out;
    for (const auto& s : symbols)
        out.push_back(s.data);
    return out;
}

std::vector<std::string> ReadZxing(const GrayImage& image)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const auto results = ZXing::ReadBarcodes(
        ZXing::ImageView(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum),
        hints);
    std::vector<std::string> out;
    for (const auto& r : results)
        if (r.isValid())
            out.emplace_back(r.bytes().begin(), r.bytes().end());
    return out;
}

// Thresholding and our own finder search alone: what the engine costs on a frame where that
// search leaves no finder-like pattern unread, so that libzbar's scan is not run.
std::vector<std::string> OwnSearchOnly(const GrayImage& image)
{
    const BinaryImage binary(image.pixels.data(), image.width, image.height);
    const auto triples = GroupFinderTriples(FindFinderPatterns(binary));
    return std::vector<std::string>(triples.size());
}

using Reader = std::vector<std::string> (*)(const GrayImage&);

// Frames made to be as costly as possible, against a blank one: the time of any frame should
// stay within a small multiple of the blank one's.
struct Adversarial {
    const char* name;
    enum Kind { Blank, Noise, FinderGrid, SpoiledCodes, SpoiledCodesFinderErased } kind;
    int module, patch; // module size; for a finder-like grid the covered square (pixels)
};
constexpr Adversarial kAdversarial[] = {
    {"blank", Adversarial::Blank, 0, 0},
    {"noise", Adversarial::Noise, 0, 0},
    {"finder_grid_1px_full", Adversarial::FinderGrid, 1, 1 << 16},
    {"finder_grid_1px_64x64", Adversarial::FinderGrid, 1, 64},
    {"finder_grid_2px_full", Adversarial::FinderGrid, 2, 1 << 16},
    {"finder_grid_2px_128x128", Adversarial::FinderGrid, 2, 128},
    {"spoiled_codes_2px", Adversarial::SpoiledCodes, 2, 0},
    {"spoiled_codes_3px", Adversarial::SpoiledCodes, 3, 0},
    {"spoiled_codes_4px", Adversarial::SpoiledCodes, 4, 0},
    {"spoiled_codes_2px_finder_erased", Adversarial::SpoiledCodesFinderErased, 2, 0},
    {"spoiled_codes_3px_finder_erased", Adversarial::SpoiledCodesFinderErased, 3, 0},
};

GrayImage AdversarialFrame(const Adversarial& kind)
{
    switch (kind.kind) {
    case Adversarial::Noise:
        return MakeNoisyCameraFrame(1280, 1024, 3);
    case Adversarial::FinderGrid:
        return MakeFinderGridFrame(1280, 1024, kind.module, kind.patch);
    case Adversarial::SpoiledCodes:
    case Adversarial::SpoiledCodesFinderErased:
        return MakeSpoiledCodesFrame(1280, 1024, kind.module,
                                     kind.kind == Adversarial::SpoiledCodesFinderErased, 5);
    case Adversarial::Blank:
        break;
    }
    return MakeCameraFrame(1280, 1024, false, 11);
}

// Milliseconds of one read of a frame.
double TimeRead(Reader read, const GrayImage& frame)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    benchmark::DoNotOptimize(read(frame));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The frame's time, and (x_blank) its fastest read against the fastest read of the blank frame
// by the same reader, timed alternately so that both see the same load.
void AdversarialCall(benchmark::State& state, Reader read, Adversarial kind)
{
    const GrayImage frame = AdversarialFrame(kind), blank = AdversarialFrame(kAdversarial[0]);
    double fastest = 1e9, fastestBlank = 1e9;
    for (auto _ : state) {
        fastest = std::min(fastest, TimeRead(read, frame));
        state.PauseTiming();
        fastestBlank = std::min(fastestBlank, TimeRead(read, blank));
        state.ResumeTiming();
    }
    state.counters["x_blank"] = fastest / fastestBlank;
}

void PerCall(benchmark::State& state, Reader read, int width, int height, bool withCode)
{
    const GrayImage frame = MakeCameraFrame(width, height, withCode, 11);
    std::size_t found = 0;
    for (auto _ : state) {
        auto texts = read(frame);
        found = texts.size();
        benchmark::DoNotOptimize(texts);
    }
    state.counters["found"] = double(found);
}

// Ours and bare libzbar timed alternately on the same frame, so that both see the same load
// on a shared machine; the ratio of the fastest calls of each is the figure to read.
void AlternatingRatio(benchmark::State& state, int width, int height, bool withCode)
{
    const GrayImage frame = MakeCameraFrame(width, height, withCode, 11);
    double ours = 1e9, zbar = 1e9;
    for (auto _ : state) {
        ours = std::min(ours, TimeRead(ReadOurs, frame));
        zbar = std::min(zbar, TimeRead(ReadZbar, frame));
    }
    state.counters["ours_ms"] = ours;
    state.counters["zbar_ms"] = zbar;
    state.counters["ours_per_zbar"] = ours / zbar;
}

// The expected texts a reader returned, each counted once.
std::multiset<std::string> Correct(const std::vector<std::string>& got,
                                   const std::vector<std::string>& expected)
{
    std::multiset<std::string> left(expected.begin(), expected.end()), read;
    for (const auto& g : got) {
        auto it = left.find(g);
        if (it != left.end())
            left.erase(it), read.insert(g);
    }
    return read;
}

// Symbols one reader read and the other did not.
int ReadOnlyBy(const std::multiset<std::string>& by, const std::multiset<std::string>& other)
{
    int n = 0;
    for (auto it = by.begin(); it != by.end(); it = by.upper_bound(*it))
        n += std::max(0, int(by.count(*it)) - int(other.count(*it)));
    return n;
}

void SyntheticSet(benchmark::State& state, bool hard)
{
    const std::uint32_t seed = 20261215;
    const auto set = hard ? MakeHardSyntheticSet(seed, int(state.range(0)))
                          : MakeSyntheticSet(seed, int(state.range(0)));
    struct Tally {
        int images = 0, symbols = 0, ours = 0, zbar = 0, zxing = 0, oursNotZbar = 0,
            zbarNotOurs = 0;
        double oursMs = 0, zbarMs = 0, zxingMs = 0; // summed over the images
        int BetterPeer() const { return std::max(zbar, zxing); }
    };
    // Each reader's texts and the time it took, wall clock: a rough figure per kind.
    auto timed = [](Reader read, const GrayImage& image, double& ms) {
        const auto start = std::chrono::steady_clock::now();
        auto texts = read(image);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
        return texts;
    };
    std::map<std::string, Tally> bySpoil;
    Tally all;
    for (auto _ : state) {
        bySpoil.clear();
        all = {};
        for (const auto& item : set) {
            double oursMs = 0, zbarMs = 0, zxingMs = 0;
            const auto ours = Correct(timed(ReadOurs, item.image, oursMs), item.texts);
            const auto zbar = Correct(timed(ReadZbar, item.image, zbarMs), item.texts);
            const auto zxing = Correct(timed(ReadZxing, item.image, zxingMs), item.texts);
            for (Tally* t : {&bySpoil[SpoilName(item.spoil)], &all}) {
                ++t->images;
                t->symbols += int(item.texts.size());
                t->oursMs += oursMs, t->zbarMs += zbarMs, t->zxingMs += zxingMs;
                t->ours += int(ours.size()), t->zbar += int(zbar.size());
                t->zxing += int(zxing.size());
                t->oursNotZbar += ReadOnlyBy(ours, zbar);
                t->zbarNotOurs += ReadOnlyBy(zbar, ours);
            }
        }
    }
    std::printf("%s, seed %u, %zu images (ms: mean per image, wall clock)\n"
                "%-17s %7s %6s %6s %6s %10s %10s %10s %8s %8s %8s\n",
                hard ? "hard synthetic set" : "synthetic set", seed, set.size(), "kind", "symbols",
                "ours", "zbar", "zxing", "ours-only", "zbar-only", "ours>=peer", "ours ms",
                "zbar ms", "zxing ms");
    for (const auto& [name, t] : bySpoil)
        std::printf("%-17s %7d %6d %6d %6d %10d %10d %10s %8.2f %8.2f %8.2f\n", name.c_str(),
                    t.symbols, t.ours, t.zbar, t.zxing, t.oursNotZbar, t.zbarNotOurs,
                    t.ours >= t.BetterPeer() ? "yes" : "NO", t.oursMs / t.images,
                    t.zbarMs / t.images, t.zxingMs / t.images);
    const int peer = all.BetterPeer();
    std::printf(
        "overall: ours %d of %d, better peer (%s) %d: %.2fx (goal 1.1x); "
        "kinds where ours >= better peer: %d of %zu; ms per image ours %.2f, libzbar %.2f, "
        "zxing-cpp %.2f\n"
        "reads libzbar made that we lost: %d\n",
        all.ours, all.symbols, all.zbar >= all.zxing ? "libzbar" : "zxing-cpp", peer,
        peer > 0 ? double(all.ours) / peer : 0.0,
        int(std::count_if(bySpoil.begin(), bySpoil.end(),
                          [](const auto& k) { return k.second.ours >= k.second.BetterPeer(); })),
        bySpoil.size(), all.oursMs / all.images, all.zbarMs / all.images, all.zxingMs / all.images,
        all.zbarNotOurs);
    state.counters["symbols"] = all.symbols;
    state.counters["ours"] = all.ours;
    state.counters["zbar"] = all.zbar;
    state.counters["zxing"] = all.zxing;
    state.counters["zbar_not_ours"] = all.zbarNotOurs;
}

void Register()
{
    struct Size {
        int width, height;
    };
    const std::pair<const char*, Reader> readers[] = {{"ours", ReadOurs},
                                                      {"zbar", ReadZbar},
                                                      {"zxing", ReadZxing},
                                                      {"ours_own_search_only", OwnSearchOnly}};
    for (const Size s : {Size{640, 480}, Size{1280, 1024}})
        for (const bool code : {true, false})
            for (const auto& [name, read] : readers) {
                const std::string label = std::string("per_call/") + std::to_string(s.width) + "x" +
                                          std::to_string(s.height) +
                                          (code ? "/one_code/" : "/no_code/") + name;
                // The machine is shared: the fastest of several repetitions is the figure that
                // other work disturbs least.
                benchmark::RegisterBenchmark(label.c_str(), PerCall, read, s.width, s.height, code)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(7)
                    ->ComputeStatistics("min",
                                        [](const std::vector<double>& v) {
                                            return *std::min_element(v.begin(), v.end());
                                        })
                    ->ReportAggregatesOnly(true);
            }
    for (const Adversarial& kind : kAdversarial)
        for (const auto& [name, read] : readers) {
            const std::string label =
                std::string("adversarial/1280x1024/") + kind.name + "/" + name;
            benchmark::RegisterBenchmark(label.c_str(), AdversarialCall, read, kind)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2)
                ->Repetitions(3)
                ->ComputeStatistics("min",
                                    [](const std::vector<double>& v) {
                                        return *std::min_element(v.begin(), v.end());
                                    })
                ->ReportAggregatesOnly(true);
        }
    for (const Size s : {Size{640, 480}, Size{1280, 1024}})
        for (const bool code : {true, false}) {
            const std::string label = std::string("alternating/") + std::to_string(s.width) + "x" +
                                      std::to_string(s.height) + (code ? "/one_code" : "/no_code");
            benchmark::RegisterBenchmark(label.c_str(), AlternatingRatio, s.width, s.height, code)
                ->Iterations(30)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("synthetic_set", SyntheticSet, false)
        ->Arg(270)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    // Light-on-dark, 45-degree tilt, damaged finder, scaled screen, printed and photographed,
    // curved paper, dot-styled modules, turned and tilted, high density at few pixels, a finder
    // destroyed, a code inside a code, a 70-degree shear, a sheet shot steeply at the frame's
    // edge, bull's-eye finders with dots, a bent label on a dark ground, a screen photo with a
    // black block: 30 images of each.
    benchmark::RegisterBenchmark("hard_synthetic_set", SyntheticSet, true)
        ->Arg(30 * (int(Spoil::HardCount) - int(Spoil::Inverted)))
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
