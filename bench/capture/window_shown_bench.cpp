// How long the program's main window takes to appear, and the camera list to be filled, while
// the camera stack behaves like different real device providers. Each iteration starts
// tests/capture/camera's camera_start_probe (the main window on virtual cameras) as a process of
// its own and times, from the start of that process, the first exposure of the window
// ("shown", the benchmark's time) and the decode page's list naming the camera, or saying there
// is none ("listed_ms").
//
//   ./build/bench/capture/window_shown_bench   (needs an X server: xvfb-run -a ...)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDeadlineMs = 60000;

struct Timings {
    double shownMs = -1;
    double listedMs = -1;
};

// Runs one probe until the camera is listed (or "no camera" is said); -1 for what never came.
Timings StartOnce(const QString& announce, bool camera)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    probe.start(QStringLiteral(QRTOOL_CAMERA_START_PROBE),
                {announce, camera ? "1" : "0", "stay=30000"});
    Timings timings;
    QByteArray pending;
    while (timings.listedMs < 0 && clock.elapsed() < kDeadlineMs &&
           probe.state() != QProcess::NotRunning) {
        if (!probe.waitForReadyRead(100))
            continue;
        pending += probe.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (line.startsWith("shown "))
                timings.shownMs = now;
            else if ((camera && line.startsWith("listed ") && line.endsWith("Virtual Camera A")) ||
                     (!camera && line.startsWith("message ")))
                timings.listedMs = now;
        }
    }
    probe.kill();
    probe.waitForFinished();
    return timings;
}

void BM_WindowShown(benchmark::State& state, const char* announce, bool camera)
{
    double listedTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        const Timings timings = StartOnce(QString::fromLatin1(announce), camera);
        if (timings.shownMs < 0 || timings.listedMs < 0) {
            state.SkipWithError("the window or the camera list never came");
            break;
        }
        state.SetIterationTime(timings.shownMs / 1000.0);
        listedTotal += timings.listedMs;
        ++runs;
    }
    if (runs > 0)
        state.counters["listed_ms"] = listedTotal / runs;
}

} // namespace

// "no camera": listed_ms is when "no camera" is said, after the page's wait for one.
BENCHMARK_CAPTURE(BM_WindowShown, no_camera, "poll", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_WindowShown, camera_announced_in_start, "sync", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_WindowShown, camera_announced_late_1500ms, "late=1500", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_WindowShown, provider_start_blocks_5s, "block=5000", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
