// A batch of 100 lines of 20 ASCII bytes at module size 5, run end to end through the batch
// page, against the floor: 100 bare libjpeg compressions of rasters of the same size and
// content, each written to its file. Argument 0 writes over the files of the previous run (the
// page then replaces each through a temporary file); 1 writes fresh files into an emptied folder,
// as a first batch into a folder does. Both contenders get the same treatment.

#include "bench/qrencode/bare_jpeg.h"
#include "pages/generate/batch_page.h"
#include "platform/message.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 100;
constexpr int kLineBytes = 20;
constexpr int kModuleSize = 5;

QStringList BatchLines()
{
    QStringList lines;
    for (int number = 0; number < kLines; ++number) {
        QString line = QStringLiteral("item-%1-").arg(number, 3, 10, QLatin1Char('0'));
        while (line.size() < kLineBytes)
            line.append(QLatin1Char('a' + (line.size() + number) % 26));
        lines.append(line);
    }
    return lines;
}

// Empties the folder between runs, outside the timing, when fresh files are measured.
void PrepareFolder(benchmark::State& state, const QTemporaryDir& folder)
{
    if (state.range(0) == 0)
        return;
    state.PauseTiming();
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
    state.ResumeTiming();
}

template <class Control> Control* ById(QWidget* page, int id)
{
    return page->findChild<Control*>(QString::number(id));
}

void PageBatch(benchmark::State& state)
{
    QTemporaryDir folder;
    BatchPage page;
    ById<QLineEdit>(&page, BatchPage::IDC_FOLDER)->setText(folder.path());
    ById<QComboBox>(&page, BatchPage::IDC_MODULE_SIZE_LIST)->setCurrentIndex(kModuleSize - 1);
    ById<QPlainTextEdit>(&page, BatchPage::IDC_TEXT)->setPlainText(BatchLines().join('\n'));
    int messages = 0;
    SetMessageSink([&messages](QWidget*, const QString&, MessageIcon) { ++messages; });
    QPushButton* run = ById<QPushButton>(&page, BatchPage::IDC_RUN);

    for (auto _ : state) {
        PrepareFolder(state, folder);
        run->click();
    }

    SetMessageSink(nullptr);
    // Exactly the closing message per batch, so no line failed.
    if (messages != int(state.iterations()))
        state.SkipWithError("the batch reported a failure");
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(PageBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One raster compressed by libjpeg as the generator does: 8-bit gray, quality 98, baseline.
bool CompressToFile(const std::vector<std::uint8_t>& pixels, int side, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    BareCompress(pixels, side, file, nullptr, nullptr);
    return std::fclose(file) == 0;
}

void FloorCompressAndWrite(benchmark::State& state)
{
    // The same rasters the page produces, made once outside the timing.
    std::vector<std::vector<std::uint8_t>> rasters;
    int side = 0;
    for (const QString& line : BatchLines()) {
        const QrSymbolOwner symbolOwner = NewQrSymbol();
        QrSymbol* symbol = symbolOwner.get();
        symbol->symbology = QrSymbologyQrCode;
        symbol->inputMode = QrInputGb2312;
        const QByteArray bytes = line.toLatin1();
        if (EncodeQrSymbol(symbol, bytes.constData(), int(bytes.size())) != QrStatusOk) {
            state.SkipWithError("encode failed");
            return;
        }
        side = SymbolImageSide(symbol->width, kModuleSize);
        rasters.push_back(RenderSymbolPixels(*symbol, kModuleSize));
    }
    QTemporaryDir folder;
    std::vector<std::string> paths;
    for (int number = 1; number <= kLines; ++number)
        paths.push_back(folder.filePath(QStringLiteral("floor%1.jpg").arg(number)).toStdString());

    for (auto _ : state) {
        PrepareFolder(state, folder);
        for (int index = 0; index < kLines; ++index)
            if (!CompressToFile(rasters[size_t(index)], side, paths[size_t(index)]))
                state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["side"] = side;
}
BENCHMARK(FloorCompressAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
