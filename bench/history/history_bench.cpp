// The history's costs on a real SQLite file in a temporary folder: adding one entry and having
// it written (Record then Flush, one transaction each), searching 100,000 entries (the first
// page of matches, as the page asks; it counts a search from the rows it has read), and
// opening the page over 100,000 entries (model, view and the count on the status line, shown
// offscreen).
//
// The 100,000 entries are texts of 20 to 80 characters, a third Chinese, a third web
// addresses, drawn from a seeded generator (the seed is printed).

#include "pages/history/history_model.h"
#include "pages/history/history_page.h"
#include "pages/history/history_store.h"
#include "platform/app_dir.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int kLargeHistory = 100'000;
constexpr std::uint32_t kSeed = 20251216;
constexpr std::int64_t kT0 = 1'760'000'000'000;

QByteArray RandomText(std::mt19937& random, int index)
{
    static const QString kHanzi = QStringLiteral("二维码扫描仓库货架北京上海发票序列号产品批次");
    std::uniform_int_distribution<int> length(20, 80);
    QString text;
    switch (index % 3) {
    case 0:
        while (text.size() < length(random) / 2)
            text += kHanzi[std::uniform_int_distribution<int>(0, int(kHanzi.size()) - 1)(random)];
        break;
    case 1:
        text = QStringLiteral("https://example.org/item/%1?ref=").arg(index);
        break;
    default:
        text = QStringLiteral("SN-%1-").arg(index);
        break;
    }
    const int target = length(random);
    while (text.size() < target)
        text += QChar(u'a' + std::uniform_int_distribution<int>(0, 25)(random));
    return text.toUtf8();
}

// One history of 100,000 entries for the whole run.
struct LargeHistory {
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;

    LargeHistory()
    {
        std::printf("history of %d entries, seed %u\n", kLargeHistory, kSeed);
        store = std::make_unique<HistoryStore>(dir.filePath("history.sqlite3"));
        std::mt19937 random(kSeed);
        for (int i = 0; i < kLargeHistory; ++i) {
            HistoryEntry entry;
            entry.source = HistorySource(1 + i % 5);
            entry.bytes = RandomText(random, i);
            entry.version = 1 + i % 10;
            entry.timeMs = kT0 + std::int64_t(i) * 60'000;
            store->Record(std::move(entry));
            if (i % 5'000 == 0)
                store->Flush(); // keeps the queue under its cap
        }
        store->Flush();
    }
};

LargeHistory& Large()
{
    static LargeHistory history;
    return history;
}

void BM_AddEntry(benchmark::State& state)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath("history.sqlite3"));
    store.Flush();
    std::mt19937 random(kSeed);
    int i = 0;
    for (auto _ : state) {
        HistoryEntry entry;
        entry.source = HistorySource::Camera;
        entry.bytes = RandomText(random, i);
        entry.timeMs = kT0 + std::int64_t(i++) * 60'000;
        store.Record(std::move(entry));
        store.Flush();
    }
}
BENCHMARK(BM_AddEntry)->Unit(benchmark::kMicrosecond);

// Hand-over alone: what the camera's capture thread pays.
void BM_RecordHandOver(benchmark::State& state)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath("history.sqlite3"));
    store.Flush();
    const QByteArray bytes = "https://example.org/item/42";
    int i = 0;
    for (auto _ : state) {
        HistoryEntry entry;
        entry.bytes = bytes;
        entry.timeMs = kT0 + std::int64_t(i++) * 60'000;
        store.Record(std::move(entry));
        if (i % 1'000 == 0) {
            state.PauseTiming();
            store.Flush();
            state.ResumeTiming();
        }
    }
    store.Flush();
}
BENCHMARK(BM_RecordHandOver)->Unit(benchmark::kMicrosecond);

// Needles: a rare one (one match), a common one (a third of the entries), and one found
// nowhere, which reads every entry.
void BM_Search(benchmark::State& state)
{
    HistoryStore& store = *Large().store;
    const QString needles[] = {QStringLiteral("sn-99998-"), QStringLiteral("EXAMPLE.ORG"),
                               QStringLiteral("不存在的内容")};
    const QString needle = needles[state.range(0)];
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::vector<HistoryRow> rows = store.Fetch(needle, 0, HistoryModel::kPageRows);
        shown = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["shown"] = double(shown);
    state.counters["matches"] = double(store.Count(needle));
}
BENCHMARK(BM_Search)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_OpenPage(benchmark::State& state)
{
    HistoryStore& store = *Large().store;
    for (auto _ : state) {
        HistoryPage page(&store);
        page.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.model()->rowCount());
    }
}
BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir appDir; // the page's remembered switch goes here, not beside the binary
    SetAppDir(appDir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
