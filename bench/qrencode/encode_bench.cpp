// Encoding only: this encoder against libqrencode on the same inputs and options.
#include <benchmark/benchmark.h>

#include <qrencode.h>

#include "bench_inputs.h"
#include "paired_timer.h"
#include "qrencode/qr_symbol.h"

namespace {

// One input with its options, picked by the benchmark argument. The text is a function, so the
// payload is built on its first call, which the benchmarks make before their timed loops.
struct Case {
    const std::string& (*text)();
    int level;   // ours: 1..4
    int version; // 0 = automatic
};

// "HELLO WORLD" comes out at 1-Q; the others at the level asked for.
const Case kCases[] = {
    {HelloWorld, 3, 0},
    {Ascii300, 2, 0},
    {Digits7089, 1, 40},
};

// Turns a 1-based level into libqrencode's enum by position: 3 reads levels[2], QR_ECLEVEL_Q. The
// level must be 1..4, since nothing here checks the index.
QRecLevel PeerLevel(int level)
{
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    return levels[level - 1];
}

void Ours(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const std::string& text = c.text();
    const QrSymbolOwner symbolOwner = NewQrSymbol();
    QrSymbol* symbol = symbolOwner.get();
    for (auto _ : state) {
        // The symbol is reused, and the label after the loop reads versionOption back as the
        // result, so the request is written again before every encode.
        symbol->symbology = QrSymbologyQrCode;
        symbol->levelOption = c.level;
        symbol->versionOption = c.version;
        if (EncodeQrSymbol(symbol, text.data(), int(text.size())) != 0)
            state.SkipWithError(symbol->errorText);
        benchmark::DoNotOptimize(symbol->moduleRows[0][0]);
    }
    state.SetLabel("version " + std::to_string(symbol->versionOption));
}

void Libqrencode(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const std::string& text = c.text();
    int version = 0;
    for (auto _ : state) {
        QRcode* code =
            QRcode_encodeString(text.c_str(), c.version, PeerLevel(c.level), QR_MODE_8, 1);
        // SkipWithError does not leave the loop body, so the break keeps the null code from being
        // dereferenced below.
        if (!code) {
            state.SkipWithError("libqrencode failed");
            break;
        }
        version = code->version;
        benchmark::DoNotOptimize(code->data[0]);
        // Each call returns a newly allocated code, so its release counts in the peer's time,
        // while Ours keeps one symbol for the whole run.
        QRcode_free(code);
    }
    state.SetLabel("version " + std::to_string(version));
}

// Both encoders alternately in one loop; counters: microseconds of each and the speed-up.
void PairedEncode(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const std::string& text = c.text();
    const QrSymbolOwner symbolOwner = NewQrSymbol();
    QrSymbol* symbol = symbolOwner.get();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        symbol->symbology = QrSymbologyQrCode;
        symbol->levelOption = c.level;
        symbol->versionOption = c.version;
        EncodeQrSymbol(symbol, text.data(), int(text.size()));
        benchmark::DoNotOptimize(symbol->moduleRows[0][0]);
        // Ends our share and starts the peer's with one clock reading.
        const double t1 = ThreadSeconds();
        QRcode* code =
            QRcode_encodeString(text.c_str(), c.version, PeerLevel(c.level), QR_MODE_8, 1);
        benchmark::DoNotOptimize(code);
        QRcode_free(code);
        const double t2 = ThreadSeconds();
        ours += t1 - t0;
        peer += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["ours_us"] = 1e6 * ours / n;
    state.counters["libqrencode_us"] = 1e6 * peer / n;
    // Peer time over ours, so above 1 this encoder is faster: 300 against 100 gives 3.
    state.counters["speedup"] = peer / ours;
}

// The range 0 to 2 covers the indexes of kCases; a case added there is run only once these ranges
// are widened.
BENCHMARK(PairedEncode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Argument: 0 "HELLO WORLD", 1 300 ASCII bytes at M, 2 7089 digits at L, version 40.
BENCHMARK(Ours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Libqrencode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
