#include "app/cli/decode_command.h"

#include "app/cli/cli_support.h"
#include "decode/picture_decode.h"
#include "platform/gbk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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
    Interpretation interpretation = Interpretation::Utf8;
    if (const auto encoding = args.value(QStringLiteral("encoding"))) {
        const QString name = encoding->toLower();
        if (name == QLatin1String("gbk"))
            interpretation = Interpretation::Gbk;
        else if (name == QLatin1String("hex"))
            interpretation = Interpretation::Hex;
        else if (name != QLatin1String("utf-8") && name != QLatin1String("utf8")) {
            PrintError(QStringLiteral("qrtool decode: 编码须为 utf-8、gbk 或 hex "
                                      "(encoding must be utf-8, gbk or hex): %1\n")
                           .arg(*encoding));
            return kExitError;
        }
    }
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    if (const auto given = args.value(QStringLiteral("jobs"))) {
        bool number = false;
        jobs = given->toInt(&number);
        if (!number || jobs < 1) {
            PrintError(QStringLiteral("qrtool decode: --jobs 须为正整数 (must be a positive "
                                      "number): %1\n")
                           .arg(*given));
            return kExitError;
        }
    }
    const QStringList& files = args.positional();
    if (files.isEmpty()) {
        PrintError(QStringLiteral("qrtool decode: 请给出图片文件 (no picture files given)\n"));
        return kExitError;
    }
    const bool details = args.has(QStringLiteral("details"));
    const bool nameFiles = files.size() > 1;

    // Workers take files in turn; the results are printed in the files' order as soon as each
    // is ready.
    std::vector<FileOutcome> outcomes(std::size_t(files.size()));
    std::vector<char> ready(std::size_t(files.size()), 0);
    std::mutex lock;
    std::condition_variable readyChanged;
    std::atomic<qsizetype> next{0};
    std::vector<std::thread> workers;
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

    bool anyRead = false;
    bool anyError = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        FileOutcome outcome;
        {
            std::unique_lock guard(lock);
            readyChanged.wait(guard, [&] { return ready[std::size_t(i)] != 0; });
            outcome = std::move(outcomes[std::size_t(i)]);
        }
        if (!outcome.error.isEmpty()) {
            anyError = true;
            PrintError(QStringLiteral("qrtool decode: %1\n").arg(outcome.error));
            continue;
        }
        QString lines;
        for (const DecodeResult& record : outcome.records) {
            anyRead = true;
            if (nameFiles)
                lines += files[i] + QLatin1Char('\t');
            if (details)
                lines += QString::number(record.qrVersion) + QLatin1Char('\t') +
                         LevelLetter(record) + QLatin1Char('\t');
            lines += RecordText(record, interpretation) + QLatin1Char('\n');
        }
        PrintOut(lines);
    }
    for (std::thread& worker : workers)
        worker.join();
    if (anyError)
        return kExitError;
    return anyRead ? kExitDone : kExitNothingRead;
}
