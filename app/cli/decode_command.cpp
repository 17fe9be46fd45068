#include "app/cli/decode_command.h"

#include "app/cli/cli_support.h"
#include "capture/picture/picture_decode.h"
#include "platform/gbk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

enum class Interpretation { Utf8, Gbk, Hex };

struct FileOutcome {
    QString error; // empty when the picture was read
    std::vector<DecodeResult> records;
};

FileOutcome DecodeFile(const QString& path)
{
    FileOutcome outcome;
    const LoadedPicture loaded = LoadPicture(path);
    if (loaded.error != PictureError::None) {
        outcome.error = PictureErrorText(loaded.error, path);
        return outcome;
    }
    outcome.records = DecodeGrayPicture(GrayPicture(loaded.image), DECODE_MAX_SYMBOLS).records;
    return outcome;
}

QString RecordText(const DecodeResult& record, Interpretation interpretation)
{
    const QByteArray bytes(record.data, record.dataLength);
    switch (interpretation) {
    case Interpretation::Gbk:
        return FromGbk(bytes);
    case Interpretation::Hex:
        return QString::fromLatin1(bytes.toHex());
    case Interpretation::Utf8:
        break;
    }
    return QString::fromUtf8(bytes);
}

QString LevelLetter(const DecodeResult& record)
{
    // A joined structured-append group has neither version nor level.
    if (record.qrVersion == 0)
        return QStringLiteral("-");
    static const char letters[] = "LMQH";
    return QString(QLatin1Char(letters[std::clamp(record.qrEccLevel, 0, 3)]));
}

// The text interpretation asked for with --encoding; utf-8 when none is given. Prints the
// error and gives nothing for an unknown name.
std::optional<Interpretation> ParseInterpretation(const CommandArguments& args)
{
    const auto encoding = args.value(QStringLiteral("encoding"));
    if (!encoding)
        return Interpretation::Utf8;
    const QString name = encoding->toLower();
    if (name == QLatin1String("gbk"))
        return Interpretation::Gbk;
    if (name == QLatin1String("hex"))
        return Interpretation::Hex;
    if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        return Interpretation::Utf8;
    PrintError(QStringLiteral("qrtool decode: 编码须为 utf-8、gbk 或 hex "
                              "(encoding must be utf-8, gbk or hex): %1\n")
                   .arg(*encoding));
    return std::nullopt;
}

// The number of parallel decodes from --jobs; all cores when none is given.
std::optional<int> ParseJobs(const CommandArguments& args)
{
    const auto given = args.value(QStringLiteral("jobs"));
    if (!given)
        return int(std::max(1u, std::thread::hardware_concurrency()));
    bool number = false;
    const int jobs = given->toInt(&number);
    if (number && jobs >= 1)
        return jobs;
    PrintError(QStringLiteral("qrtool decode: --jobs 须为正整数 (must be a positive number): %1\n")
                   .arg(*given));
    return std::nullopt;
}

// Decodes the files on up to `jobs` threads and hands each outcome to `take` in the files'
// order, as soon as it and all before it are ready, so output starts before the last file is
// read.
void DecodeInOrder(const QStringList& files, int jobs,
                   const std::function<void(qsizetype, const FileOutcome&)>& take)
{
    std::vector<FileOutcome> outcomes(std::size_t(files.size()));
    std::vector<char> ready(std::size_t(files.size()), 0);
    std::mutex lock;
    std::condition_variable readyChanged;
    std::atomic<qsizetype> next{0};
    std::vector<std::jthread> workers;
    const int workerCount = int(std::min<qsizetype>(jobs, files.size()));
    for (int w = 0; w < workerCount; ++w) {
        workers.emplace_back([&] {
            for (qsizetype i = next++; i < files.size(); i = next++) {
                FileOutcome outcome = DecodeFile(files[i]);
                std::lock_guard guard(lock);
                outcomes[std::size_t(i)] = std::move(outcome);
                ready[std::size_t(i)] = 1;
                readyChanged.notify_all();
            }
        });
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        FileOutcome outcome;
        {
            std::unique_lock guard(lock);
            readyChanged.wait(guard, [&] { return ready[std::size_t(i)] != 0; });
            outcome = std::move(outcomes[std::size_t(i)]);
        }
        take(i, outcome);
    }
}

struct PrintOptions {
    Interpretation interpretation = Interpretation::Utf8;
    bool details = false;   // version and level before each text
    bool nameFiles = false; // the file's name before each text (more than one file)
};

// One line per record: [file TAB] [version TAB level TAB] text.
QString RecordLines(const QString& file, const std::vector<DecodeResult>& records,
                    const PrintOptions& options)
{
    QString lines;
    for (const DecodeResult& record : records) {
        if (options.nameFiles)
            lines += file + QLatin1Char('\t');
        if (options.details)
            lines += QString::number(record.qrVersion) + QLatin1Char('\t') + LevelLetter(record) +
                     QLatin1Char('\t');
        lines += RecordText(record, options.interpretation) + QLatin1Char('\n');
    }
    return lines;
}

} // namespace

int RunDecodeCommand(const QStringList& arguments)
{
    const CommandArguments args(arguments, {{QStringLiteral("encoding"), 'e', true},
                                            {QStringLiteral("details"), 'd', false},
                                            {QStringLiteral("jobs"), 'j', true}});
    if (args.helpAsked()) {
        PrintOut(HelpText());
        return kExitDone;
    }
    if (!args.ok()) {
        PrintError(QStringLiteral("qrtool decode: %1\n").arg(args.error()));
        return kExitError;
    }
    const std::optional<Interpretation> interpretation = ParseInterpretation(args);
    const std::optional<int> jobs = ParseJobs(args);
    if (!interpretation || !jobs)
        return kExitError;
    const QStringList& files = args.positional();
    if (files.isEmpty()) {
        PrintError(QStringLiteral("qrtool decode: 请给出图片文件 (no picture files given)\n"));
        return kExitError;
    }
    const PrintOptions options{*interpretation, args.has(QStringLiteral("details")),
                               files.size() > 1};

    bool anyRead = false;
    bool anyError = false;
    DecodeInOrder(files, *jobs, [&](qsizetype i, const FileOutcome& outcome) {
        if (!outcome.error.isEmpty()) {
            anyError = true;
            PrintError(QStringLiteral("qrtool decode: %1\n").arg(outcome.error));
            return;
        }
        anyRead = anyRead || !outcome.records.empty();
        PrintOut(RecordLines(files[i], outcome.records, options));
    });
    if (anyError)
        return kExitError;
    return anyRead ? kExitDone : kExitNothingRead;
}
