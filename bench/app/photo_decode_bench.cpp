// `qrtool decode` and `zbarimg` on one large photo, each run as a whole process the way a script
// runs it: a 48 MP (8000 x 6000) and a 100 MP (12000 x 8400) colour JPEG holding one code of
// 8 pixels a module, drawn by our encoder into a seeded photo-like picture. The counters give
// each side's wall time, its peak resident memory (the child's own, from wait4) and whether it
// read the code.

#include "tests/common/picture_samples.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::uint32_t kSeed = 20261218;
constexpr char kText[] = "large photo 0123456789";

struct Run {
    double seconds = 0;
    double peakMB = 0;
    bool read = false; // printed the code's text
};

// Runs the program to its end with its output in a file; its wall time, the peak resident
// memory of that one process and whether its output holds the text.
Run RunMeasured(const std::vector<std::string>& command, const QString& outputFile)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray output = outputFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    run.seconds = took.count();
    run.peakMB = double(usage.ru_maxrss) / 1024; // KB on Linux
    if (FILE* file = std::fopen(output.constData(), "rb")) {
        char text[4096] = {};
        const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        run.read = std::string(text, got).find(kText) != std::string::npos;
    }
    return run;
}

void BM_LargePhoto(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    const QImage code = CodePicture({kText, 8});
    if (!WritePhotoJpeg(photo, width, height, kSeed,
                        {{code, QPoint(width * 3 / 5, height * 2 / 5)}})) {
        state.SkipWithError("the photo could not be written");
        return;
    }
    const std::string file = photo.toStdString();
    const QString output = dir.filePath(QStringLiteral("output.txt"));
    Run ours, zbar;
    int runs = 0;
    for (auto _ : state) {
        const Run a = RunMeasured({QRTOOL_EXECUTABLE, "decode", file}, output);
        const Run b =
            RunMeasured({"zbarimg", "-q", "--raw", "-Sdisable", "-Sqrcode.enable", file}, output);
        state.SetIterationTime(a.seconds);
        ours.seconds += a.seconds, zbar.seconds += b.seconds;
        ours.peakMB = std::max(ours.peakMB, a.peakMB),
        zbar.peakMB = std::max(zbar.peakMB, b.peakMB);
        ours.read = a.read, zbar.read = b.read;
        ++runs;
    }
    state.counters["qrtool_s"] = ours.seconds / runs;
    state.counters["zbarimg_s"] = zbar.seconds / runs;
    state.counters["qrtool_peak_MB"] = ours.peakMB;
    state.counters["zbarimg_peak_MB"] = zbar.peakMB;
    state.counters["qrtool_read"] = ours.read;
    state.counters["zbarimg_read"] = zbar.read;
}
BENCHMARK(BM_LargePhoto)
    ->Args({8000, 6000})
    ->Args({12000, 8400})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
