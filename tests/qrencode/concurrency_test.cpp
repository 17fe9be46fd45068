// Encodes and JPEG writes on several threads at once give what one thread gives: the encoder's
// tables are constant and its per-version layouts are built once. Built also under TSan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"

namespace {

// Input of one encode; level and version go unchanged into the symbol's options.
struct Job {
    std::string text;
    int level;
    int version;
};

// Texts grow by 37 letters a job while level and version cycle: job 4 is 153 letters 'e' plus the
// digit 4, at level 1 and version 40. Every third job passes version 0 instead of 36 to 40.
std::vector<Job> Jobs()
{
    std::vector<Job> jobs;
    for (int i = 0; i < 24; ++i)
        jobs.push_back(
            {std::string(std::size_t(5 + 37 * i), char('a' + i % 26)) + std::to_string(i),
             1 + i % 4, i % 3 == 0 ? 0 : 36 + i % 5});
    return jobs;
}

struct Outcome {
    int status = -1;
    QrSymbol symbol{};
    std::vector<std::uint8_t> jpeg;
};

Outcome EncodeJob(const Job& job)
{
    Outcome out;
    const QrSymbolOwner symbolOwner = NewQrSymbol();
    QrSymbol* symbol = symbolOwner.get();
    symbol->symbology = QrSymbologyQrCode;
    symbol->levelOption = job.level;
    symbol->versionOption = job.version;
    out.status = EncodeQrSymbol(symbol, job.text.c_str(), 0);
    // A raw byte copy, because the test later compares whole symbols with memcmp, padding
    // included.
    std::memcpy(&out.symbol, symbol, sizeof out.symbol);
    if (out.status == 0)
        WriteSymbolJpegToMemory(symbol, 2, out.jpeg);
    return out;
}

TEST(EncoderConcurrency, ThreadsGiveTheSameSymbolsAsOneThread)
{
    const std::vector<Job> jobs = Jobs();
    std::vector<std::vector<Outcome>> perThread(4, std::vector<Outcome>(jobs.size()));
    std::vector<std::thread> threads;
    // The threads start at jobs 0, 7, 14 and 21 and wrap around. Each writes only its own
    // preallocated row of perThread, so no lock is needed.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                // Each thread walks the jobs from a different place, so first uses overlap.
                const std::size_t j = (i + std::size_t(t) * 7) % jobs.size();
                perThread[t][j] = EncodeJob(jobs[j]);
            }
        });
    for (auto& thread : threads)
        thread.join();

    // The single-thread run comes last; run first, it would have built the layouts before the
    // threads could compete for them.
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const Outcome alone = EncodeJob(jobs[j]);
        // Without this stop, jobs that fail alike everywhere would pass as equal.
        ASSERT_EQ(alone.status, 0) << alone.symbol.errorText;
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(perThread[t][j].status, alone.status);
            EXPECT_EQ(std::memcmp(&perThread[t][j].symbol, &alone.symbol, sizeof alone.symbol), 0)
                << "job " << j << " thread " << t;
            EXPECT_EQ(perThread[t][j].jpeg, alone.jpeg) << "job " << j << " thread " << t;
        }
    }
}

} // namespace
