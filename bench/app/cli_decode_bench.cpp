// `qrtool decode` over 200 camera-like pictures (640 x 480 PNG files of the seeded synthetic
// set), run as a process the way a script runs it, against `zbarimg` (QR only) on the same files
// and against its own single-threaded run (`-j 1`). The three contenders run in turn within each
// iteration, so a busy machine slows them alike; the counters give the wall times and the two
// ratios (above 1: qrtool is faster) and how many codes each printed.

#include "bench/decode/synthetic_set.h"

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kPictures = 200;
constexpr std::uint32_t kSeed = 20261215;

struct Pictures {
    QTemporaryDir dir;
    QStringList files;
    int codes = 0; // codes drawn into them
};

const Pictures& SharedPictures()
{
    static Pictures* pictures = [] {
        auto* made = new Pictures;
        const auto set = MakeSyntheticSet(kSeed, kPictures);
        for (std::size_t i = 0; i < set.size(); ++i) {
            const GrayImage& gray = set[i].image;
            QImage image(gray.pixels.data(), gray.width, gray.height, gray.width,
                         QImage::Format_Grayscale8);
            const QString file =
                made->dir.filePath(QStringLiteral("p%1.png").arg(i, 3, 10, QChar('0')));
            image.save(file);
            made->files << file;
            made->codes += int(set[i].texts.size());
        }
        return made;
    }();
    return *pictures;
}

// Runs the program to its end; returns the wall time in seconds and the lines it printed.
double RunTimed(const QString& program, const QStringList& arguments, int& lines)
{
    QProcess process;
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    lines = int(process.readAllStandardOutput().count('\n'));
    return took.count();
}

void BM_DecodeTwoHundredPictures(benchmark::State& state)
{
    const Pictures& pictures = SharedPictures();
    const QString qrtool = QStringLiteral(QRTOOL_EXECUTABLE);
    const QStringList qrtoolAll = QStringList{"decode", "-e", "hex"} + pictures.files;
    const QStringList qrtoolSingle = QStringList{"decode", "-e", "hex", "-j", "1"} + pictures.files;
    const QStringList zbar =
        QStringList{"-q", "--raw", "-Sdisable", "-Sqrcode.enable"} + pictures.files;
    double parallel = 0, single = 0, zbarimg = 0;
    int parallelCodes = 0, singleCodes = 0, zbarCodes = 0;
    for (auto _ : state) {
        parallel += RunTimed(qrtool, qrtoolAll, parallelCodes);
        single += RunTimed(qrtool, qrtoolSingle, singleCodes);
        zbarimg += RunTimed(QStringLiteral("zbarimg"), zbar, zbarCodes);
    }
    const double runs = double(state.iterations());
    state.counters["qrtool_s"] = parallel / runs;
    state.counters["qrtool_j1_s"] = single / runs;
    state.counters["zbarimg_s"] = zbarimg / runs;
    state.counters["zbarimg_over_qrtool"] = zbarimg / parallel;
    state.counters["j1_over_qrtool"] = single / parallel;
    state.counters["codes_drawn"] = pictures.codes;
    state.counters["codes_qrtool"] = parallelCodes;
    state.counters["codes_qrtool_j1"] = singleCodes;
    state.counters["codes_zbarimg"] = zbarCodes;
}
BENCHMARK(BM_DecodeTwoHundredPictures)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
