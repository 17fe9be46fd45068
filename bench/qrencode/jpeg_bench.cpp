// Encode + raster + JPEG, to memory and to a file, against libjpeg-turbo alone compressing a
// ready raster of the same size with the same settings (the floor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bare_jpeg.h"
#include "bench_inputs.h"
#include "paired_timer.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"

namespace {

// The process id keeps two bench processes running at once from writing over each other's files;
// name keeps the contenders of one process apart.
std::string BenchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("qrencode-bench-") + std::to_string(getpid()) + "-" + name))
        .string();
}

// Encodes afresh at level M on every call and hands the symbol to the caller. Our contenders call
// it inside the timed part, the floors only before it, which leaves the floors with compression
// alone.
QrSymbolOwner Encode(const std::string& text)
{
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->levelOption = QrLevelM;
    EncodeQrSymbol(symbol.get(), text.data(), int(text.size()));
    return symbol;
}

// Argument: module size.
void OursToMemory(benchmark::State& state)
{
    const int moduleSize = int(state.range(0));
    std::vector<std::uint8_t> jpeg;
    for (auto _ : state) {
        // The temporary owner lives until the end of the whole statement, so the pointer from
        // get() stays valid throughout the call.
        WriteSymbolJpegToMemory(Encode(Ascii300()).get(), moduleSize, jpeg);
        benchmark::DoNotOptimize(jpeg.data());
    }
    // The extra encode that finds the image side comes after the loop and so is not timed.
    state.SetLabel(std::to_string(SymbolImageSide(Encode(Ascii300())->width, moduleSize)) + " px");
}

// The raster is made once before the loop; each pass times one compression and the release of its
// buffer.
void FloorToMemory(benchmark::State& state)
{
    const int moduleSize = int(state.range(0));
    const QrSymbolOwner symbol = Encode(Ascii300());
    const std::vector<std::uint8_t> pixels = RenderSymbolPixels(*symbol, moduleSize);
    const int side = SymbolImageSide(symbol->width, moduleSize);
    for (auto _ : state) {
        // Both are reset on each pass because jpeg_mem_dest allocates a buffer only when given a
        // null pointer or a zero size; otherwise it would write into the block freed by the
        // previous pass.
        unsigned char* memory = nullptr;
        unsigned long size = 0;
        BareCompress(pixels, side, nullptr, &memory, &size);
        benchmark::DoNotOptimize(memory);
        std::free(memory);
    }
    state.SetLabel(std::to_string(side) + " px");
}

void OursToFile(benchmark::State& state)
{
    const int moduleSize = int(state.range(0));
    const std::string path = BenchFile("ours.jpg");
    for (auto _ : state) {
        const QrSymbolOwner symbol = Encode(Ascii300());
        // Only a result of 1 counts as a written file.
        if (WriteSymbolJpeg(symbol.get(), moduleSize, path.c_str()) != 1)
            state.SkipWithError("write failed");
    }
    // Removed only after the loop, so the passes after the first write to a path that already
    // exists.
    std::remove(path.c_str());
}

// Opening and closing the file are timed along with the compression, since fclose writes out what
// stdio still holds in its buffer.
void FloorToFile(benchmark::State& state)
{
    const int moduleSize = int(state.range(0));
    const QrSymbolOwner symbol = Encode(Ascii300());
    const std::vector<std::uint8_t> pixels = RenderSymbolPixels(*symbol, moduleSize);
    const int side = SymbolImageSide(symbol->width, moduleSize);
    const std::string path = BenchFile("floor.jpg");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        BareCompress(pixels, side, file, nullptr, nullptr);
        std::fclose(file);
    }
    std::remove(path.c_str());
}

// Ours and the floor alternately in one loop; counters: microseconds of each and their ratio.
void PairedMemory(benchmark::State& state)
{
    const int moduleSize = int(state.range(0));
    // Serves only to make the floor's raster; our side encodes a symbol of its own in every pass.
    const QrSymbolOwner reference = Encode(Ascii300());
    const std::vector<std::uint8_t> pixels = RenderSymbolPixels(*reference, moduleSize);
    const int side = SymbolImageSide(reference->width, moduleSize);
    std::vector<std::uint8_t> jpeg;
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        // Encoding, drawing and compression all fall between t0 and t1, while the floor's share
        // holds compression and the release of its buffer.
        WriteSymbolJpegToMemory(Encode(Ascii300()).get(), moduleSize, jpeg);
        const double t1 = ThreadSeconds();
        unsigned char* memory = nullptr;
        unsigned long size = 0;
        BareCompress(pixels, side, nullptr, &memory, &size);
        std::free(memory);
        const double t2 = ThreadSeconds();
        ours += t1 - t0;
        floor += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["ours_us"] = 1e6 * ours / n;
    state.counters["floor_us"] = 1e6 * floor / n;
    // Ours over the floor, so lower is better and 1 would mean that encoding and drawing cost
    // nothing extra: 150 against 100 gives 1.5.
    state.counters["ratio"] = ours / floor;
}

// Like PairedMemory, but through files. ThreadSeconds counts CPU time only, so time spent blocked
// on the disk enters neither share.
void PairedFile(benchmark::State& state)
{
    const int moduleSize = int(state.range(0));
    const QrSymbolOwner reference = Encode(Ascii300());
    const std::vector<std::uint8_t> pixels = RenderSymbolPixels(*reference, moduleSize);
    const int side = SymbolImageSide(reference->width, moduleSize);
    // Separate paths, so that each contender replaces its own earlier file and never the other's.
    const std::string oursPath = BenchFile("paired-ours.jpg");
    const std::string floorPath = BenchFile("paired-floor.jpg");
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        WriteSymbolJpeg(Encode(Ascii300()).get(), moduleSize, oursPath.c_str());
        const double t1 = ThreadSeconds();
        std::FILE* file = std::fopen(floorPath.c_str(), "wb");
        BareCompress(pixels, side, file, nullptr, nullptr);
        std::fclose(file);
        const double t2 = ThreadSeconds();
        ours += t1 - t0;
        floor += t2 - t1;
    }
    std::remove(oursPath.c_str());
    std::remove(floorPath.c_str());
    const double n = double(state.iterations());
    state.counters["ours_us"] = 1e6 * ours / n;
    state.counters["floor_us"] = 1e6 * floor / n;
    state.counters["ratio"] = ours / floor;
}

// The arguments are module sizes, so 8 gives a larger image of the same symbol than 5 and shows
// how the cost grows with the pixel count.
BENCHMARK(PairedMemory)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(PairedFile)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursToMemory)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorToMemory)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursToFile)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorToFile)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
