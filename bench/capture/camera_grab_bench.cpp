// A camera grab from frame to result (24-bit conversion, frame file, gray reduction, decode)
// against a bare libzbar scan of the same frame in gray, in the same run.
//
//   ./build/bench/capture/camera_grab_bench
// Arguments: 0 = a blank frame, 1 = a frame holding two QR codes.
#include "capture/camera/bgr_frame.h"
#include "capture/camera/frame_file.h"
#include "capture/camera/save_frame.h"
#include "capture/handoff/decode_service.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "tests/common/zbar_scan.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

QImage CameraFrame(bool withCodes)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    frame.fill(QColor(235, 232, 228)); // a slightly tinted background, like paper
    if (withCodes) {
        const QImage codes(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"));
        QPainter painter(&frame);
        painter.drawImage(QRect(100, 120, codes.width() * 2, codes.height() * 2), codes);
    }
    return frame;
}

// The frame in 8-bit gray, top row first, with the luminance weights the decoder uses.
std::vector<std::uint8_t> GrayOf(const QImage& frame)
{
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < kWidth; ++x)
            gray[y * kWidth + x] = static_cast<std::uint8_t>(
                qGreen(row[x]) * 0.587 + qRed(row[x]) * 0.299 + qBlue(row[x]) * 0.114);
    }
    return gray;
}

void BM_FrameToResult(benchmark::State& state)
{
    const QImage frame = CameraFrame(state.range(0) != 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ph.bmp"));
    DecodeService decoder;
    int found = 0;
    QObject::connect(&decoder, &DecodeService::decoded,
                     [&found](const DecodeReport& report) { found = int(report.symbols.size()); });
    for (auto _ : state) {
        const BgrFrame bgr = ToBottomUpBgr(frame);
        SaveFrameAndDecode(bgr.pixels.data(), bgr.pixels.size(), bgr.width, bgr.height, path,
                           &decoder);
        QCoreApplication::sendPostedEvents(&decoder);
    }
    state.counters["found"] = found;
}

void BM_BareZbarScan(benchmark::State& state)
{
    std::vector<std::uint8_t> gray = GrayOf(CameraFrame(state.range(0) != 0));
    int found = 0;
    for (auto _ : state) {
        found = int(ScanQrWithZbar(gray.data(), kWidth, kHeight).size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// The steps of a grab one by one, to see where its time goes.
void BM_StepConversion(benchmark::State& state)
{
    const QImage frame = CameraFrame(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(ToBottomUpBgr(frame).pixels.data());
}

void BM_StepFrameFile(benchmark::State& state)
{
    const BgrFrame bgr = ToBottomUpBgr(CameraFrame(true));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ph.bmp"));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WriteFrameFile(path, bgr.pixels.data(), bgr.pixels.size(), bgr.width, bgr.height));
}

void BM_StepGrayAndDecode(benchmark::State& state)
{
    const BgrFrame bgr = ToBottomUpBgr(CameraFrame(state.range(0) != 0));
    DecodeService decoder;
    for (auto _ : state) {
        decoder.DecodeFrame(bgr.pixels.data(), bgr.pixels.size(), bgr.width, bgr.height, 24,
                            DecodeSource::Camera, {});
        QCoreApplication::sendPostedEvents(&decoder);
    }
}

} // namespace

BENCHMARK(BM_StepConversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepFrameFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepGrayAndDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameToResult)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareZbarScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Reports are delivered through the event queue.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
