// A camera grab on the real stack: a virtual GStreamer camera (tests/capture/camera/
// virtual_camera) listed by Qt Multimedia, QCamera, our video sink, the grab worker, ph.bmp and
// the decode. Timed from the grab request to the result notification, against a bare libzbar
// scan of the very frame the grab wrote.
//
//   ./build/bench/capture/camera_stack_bench
// Arguments: width, height, 0 = YUYV or 1 = MJPEG; the camera runs at 30 frames a second, so a
// grab first waits for the next frame (about 17 ms on average).
#include "capture/camera/camera_capture.h"
#include "capture/handoff/decode_service.h"
#include "platform/app_dir.h"
#include "tests/capture/camera/virtual_camera/virtual_camera_rig.h"
#include "tests/common/zbar_scan.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr char kCodeText[] = "QRTOOL camera benchmark 0123456789";
constexpr int kWaitMs = 20000;

VirtualCameraRig* Rig()
{
    // Made in main() before the application, which GStreamer needs.
    static VirtualCameraRig rig;
    return &rig;
}

// Runs the event loop until a decode report arrives or the wait runs out.
class ResultWaiter : public QObject {
public:
    explicit ResultWaiter(DecodeService& decoder)
    {
        connect(&decoder, &DecodeService::decoded, this, [this](const DecodeReport& report) {
            found = int(report.symbols.size());
            arrived_ = true;
            loop_.quit();
        });
    }

    bool wait()
    {
        arrived_ = false;
        QTimer::singleShot(kWaitMs, &loop_, &QEventLoop::quit);
        if (!arrived_)
            loop_.exec();
        return arrived_;
    }

    int found = 0; // symbols in the last report

private:
    QEventLoop loop_;
    bool arrived_ = false;
};

// The grabbed frame file as 8-bit gray, top row first, with the decoder's luminance weights.
std::vector<std::uint8_t> GrayOfFrameFile(const QString& path, int* width, int* height)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 54)
        return {};
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    *width = b[18] | b[19] << 8 | b[20] << 16 | b[21] << 24;
    *height = b[22] | b[23] << 8 | b[24] << 16 | b[25] << 24;
    const int rowBytes = (*width * 3 + 3) / 4 * 4;
    if (bytes.size() < 54 + static_cast<qsizetype>(rowBytes) * *height)
        return {};
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(*width) * *height);
    for (int y = 0; y < *height; ++y) {
        const std::uint8_t* row = b + 54 + static_cast<std::size_t>(*height - 1 - y) * rowBytes;
        for (int x = 0; x < *width; ++x)
            gray[static_cast<std::size_t>(y) * *width + x] = static_cast<std::uint8_t>(
                row[x * 3 + 1] * 0.587 + row[x * 3 + 2] * 0.299 + row[x * 3] * 0.114);
    }
    return gray;
}

void BM_GrabRequestToResult(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const QString id = QStringLiteral("%1x%2%3").arg(width).arg(height).arg(state.range(2));
    const QString format =
        QStringLiteral("%1:%2x%3@30").arg(state.range(2) ? "MJPG" : "YUY2").arg(width).arg(height);
    if (!Rig()->plug({VirtualCameraRig::Camera(id, "ok", format, "Bench " + id)})) {
        state.SkipWithError("the virtual camera was not listed");
        return;
    }
    QWidget owner;
    owner.resize(320, 240);
    CCameraCapture camera;
    DecodeService decoder;
    camera.setDecoder(&decoder);
    ResultWaiter waiter(decoder);
    if (camera.StartPreview(0, &owner) != 0) {
        state.SkipWithError("the preview did not start");
        return;
    }
    // Frames flowing and the pipeline warm: one grab before timing.
    camera.RequestGrab();
    if (!waiter.wait()) {
        state.SkipWithError("no result arrived");
        return;
    }
    camera.waitForGrab();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        camera.RequestGrab();
        const bool arrived = waiter.wait();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!arrived) {
            state.SkipWithError("no result arrived");
            break;
        }
        state.SetIterationTime(took.count());
        // The worker clears the request just after posting the result: a request made before
        // that would be absorbed by the grab that has just finished.
        camera.waitForGrab();
    }
    camera.waitForGrab();
    state.counters["found"] = waiter.found;
    camera.StopPreview();
}

// The frame the last grab of the same size wrote, scanned by libzbar alone.
void BM_BareZbarScanOfGrabbedFrame(benchmark::State& state)
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> gray = GrayOfFrameFile(AppFile("/ph.bmp"), &width, &height);
    if (gray.empty() || width != state.range(0) || height != state.range(1)) {
        state.SkipWithError("no grabbed frame of this size");
        return;
    }
    int found = 0;
    for (auto _ : state) {
        found = int(ScanQrWithZbar(gray.data(), width, height).size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

} // namespace

// Each scan follows the grab of its size, so that ph.bmp holds that size's frame.
BENCHMARK(BM_GrabRequestToResult)
    ->Args({640, 480, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareZbarScanOfGrabbedFrame)->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabRequestToResult)
    ->Args({1280, 720, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareZbarScanOfGrabbedFrame)->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabRequestToResult)
    ->Args({1280, 720, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!Rig()->valid())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir appDir;
    SetAppDir(appDir.path());
    if (!Rig()->showCode(kCodeText))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
