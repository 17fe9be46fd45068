#include "app/cli/decode_command.h"

#include "app/cli/cli_support.h"
#include "app/cli/picture_file.h"
#include "app/cli/text_output.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <climits>
#include <unistd.h>

namespace {

// Pictures held in memory by one decode: the loader's limit for one picture, its gray copy and
// the engine's scaled copies.
constexpr qint64 kMemoryPerJob = 512LL * 1024 * 1024;
// Decodes allowed to run ahead of the file whose output is next, so a slow picture does not let
// the outcomes of thousands of later ones pile up.
constexpr int kAheadPerJob = 4;
// The longest file name line read from standard input: the system's limit for a path.
constexpr qsizetype kMostNameBytes = PATH_MAX;

enum class OutputForm { Lines, Raw, Json };

struct PrintOptions {
    Interpretation interpretation = Interpretation::Auto;
    OutputForm form = OutputForm::Lines;
    bool details = false;   // version and level before each text
    bool nameFiles = false; // the file's name before each text (several files or a list)
};

// The JSON value of "file": the name as it is when it is UTF-8; otherwise escaped as the line
// output writes it, followed by a member "file_hex" with the name's exact bytes.
QString JsonFileMembers(const QByteArray& file)
{
    const QString text = QString::fromUtf8(file);
    if (text.toUtf8() == file)
        return JsonString(text);
    return JsonString(EscapedName(file)) +
           QStringLiteral(",\"file_hex\":\"%1\"").arg(QString::fromLatin1(file.toHex()));
}

QString LevelLetter(const DecodeResult& record)
{
    // A joined structured-append group has neither version nor level.
    if (record.qrVersion == 0)
        return QStringLiteral("-");
    static const char letters[] = "LMQH";
    return QString(QLatin1Char(letters[std::clamp(record.qrEccLevel, 0, 3)]));
}

// The cores, fewer when the memory available would not hold that many pictures at once.
int MostJobs()
{
    int most = int(std::max(1u, std::thread::hardware_concurrency()));
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        most = int(std::clamp<qint64>(qint64(pages) * pageSize / kMemoryPerJob, 1, most));
    return most;
}

// The number of parallel decodes from --jobs, at most MostJobs(); that many when none is given.
std::optional<int> ParseJobs(const CommandArguments& args)
{
    const int most = MostJobs();
    const auto given = args.value(QStringLiteral("jobs"));
    if (!given)
        return most;
    bool number = false;
    const int jobs = given->toInt(&number);
    if (number && jobs >= 1)
        return std::min(jobs, most);
    PrintError(QStringLiteral("qrtool decode: --jobs 须为正整数 (must be a positive number): %1\n")
                   .arg(*given));
    return std::nullopt;
}

// Where the names of the files come from: the arguments, where "-" stands for the names read
// from standard input, one per line.
class FileNames {
public:
    explicit FileNames(const QByteArrayList& arguments) : arguments_(arguments) {}

    std::optional<QByteArray> next()
    {
        while (true) {
            if (readingInput_) {
                if (auto line = readInputLine())
                    return line;
                readingInput_ = false;
            }
            if (argument_ >= arguments_.size())
                return std::nullopt;
            const QByteArray& argument = arguments_[argument_++];
            if (argument != "-")
                return argument;
            readingInput_ = true;
        }
    }

    // Whether standard input gave a line too long to be a file name: the names after it are not
    // read.
    bool overlongName() const { return overlongName_; }

private:
    std::optional<QByteArray> readInputLine()
    {
        if (overlongName_)
            return std::nullopt;
        QByteArray line;
        int c = 0;
        while ((c = std::getc(stdin)) != EOF && c != '\n') {
            if (line.size() == kMostNameBytes) {
                overlongName_ = true;
                return std::nullopt;
            }
            line.append(char(c));
        }
        if (c == EOF && line.isEmpty())
            return std::nullopt;
        if (line.isEmpty()) // an empty line names no file
            return readInputLine();
        return line;
    }

    const QByteArrayList& arguments_;
    qsizetype argument_ = 0;
    bool readingInput_ = false;
    bool overlongName_ = false;
};

// Decodes the files on up to `jobs` threads and hands each outcome to `take` in the files'
// order, as soon as it and all before it are ready, so output starts before the last file is
// read. Names are taken from the source only as workers get to them.
void DecodeInOrder(FileNames& names, int jobs,
                   const std::function<void(const QByteArray&, const PictureFileOutcome&)>& take)
{
    struct Done {
        QByteArray name;
        PictureFileOutcome outcome;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::map<qint64, Done> ready;
    qint64 taken = 0;   // names handed to workers
    qint64 printed = 0; // outcomes handed to take
    bool namesEnded = false;
    const qint64 ahead = qint64(jobs) * kAheadPerJob;

    std::vector<std::jthread> workers;
    for (int w = 0; w < jobs; ++w) {
        workers.emplace_back([&] {
            while (true) {
                QByteArray name;
                qint64 index = 0;
                {
                    std::unique_lock guard(lock);
                    changed.wait(guard, [&] { return namesEnded || taken < printed + ahead; });
                    if (namesEnded)
                        return;
                    const std::optional<QByteArray> next = names.next();
                    if (!next) {
                        namesEnded = true;
                        changed.notify_all();
                        return;
                    }
                    name = *next;
                    index = taken++;
                }
                PictureFileOutcome outcome = DecodePictureFile(name);
                std::lock_guard guard(lock);
                ready.emplace(index, Done{name, std::move(outcome)});
                changed.notify_all();
            }
        });
    }
    while (true) {
        Done done;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] {
                return ready.count(printed) != 0 || (namesEnded && printed == taken);
            });
            const auto found = ready.find(printed);
            if (found == ready.end())
                return;
            done = std::move(found->second);
            ready.erase(found);
        }
        take(done.name, done.outcome);
        std::lock_guard guard(lock);
        ++printed;
        changed.notify_all();
    }
}

QByteArray RecordBytes(const DecodeResult& record)
{
    return QByteArray(record.data, record.dataLength);
}

// One line per record: [file TAB] [version TAB level TAB] text, escaped so that it stays one
// line; raw bytes and a line break; or one JSON object.
QByteArray RecordOutput(const QByteArray& file, const PictureFileOutcome& outcome,
                        const PrintOptions& options)
{
    QByteArray out;
    for (std::size_t index = 0; index < outcome.records.size(); ++index) {
        const DecodeResult& record = outcome.records[index];
        const int eci = outcome.ecis[index];
        if (options.form == OutputForm::Raw) {
            out += RecordBytes(record) + '\n';
            continue;
        }
        const InterpretedText text =
            InterpretBytes(RecordBytes(record), options.interpretation, eci);
        QString line;
        if (options.form == OutputForm::Json) {
            // One arg() call: a name or text holding "%2" must not be substituted again.
            line = QStringLiteral("{\"file\":%1,\"index\":%2,\"version\":%3,\"level\":\"%4\","
                                  "\"eci\":%5,\"encoding\":\"%6\",\"text\":%7,\"hex\":\"%8\"}")
                       .arg(JsonFileMembers(file), QString::number(index),
                            QString::number(record.qrVersion), LevelLetter(record),
                            eci < 0 ? QStringLiteral("null") : QString::number(eci),
                            QLatin1String(text.encoding), JsonString(text.text),
                            QString::fromLatin1(RecordBytes(record).toHex()));
        } else {
            if (options.nameFiles)
                line += EscapedName(file) + QLatin1Char('\t');
            if (options.details)
                line += QString::number(record.qrVersion) + QLatin1Char('\t') +
                        LevelLetter(record) + QLatin1Char('\t');
            line += EscapedLine(text.text);
        }
        out += line.toUtf8() + '\n';
    }
    return out;
}

std::optional<OutputForm> ParseForm(const CommandArguments& args)
{
    const bool raw = args.has(QStringLiteral("raw"));
    const bool json = args.has(QStringLiteral("json"));
    if (raw && json) {
        PrintError(QStringLiteral("qrtool decode: --raw 与 --json 只能选一个 "
                                  "(choose one of --raw and --json)\n"));
        return std::nullopt;
    }
    return raw ? OutputForm::Raw : json ? OutputForm::Json : OutputForm::Lines;
}

} // namespace

int RunDecodeCommand(const QByteArrayList& arguments)
{
    const CommandArguments args(arguments, {{QStringLiteral("encoding"), 'e', true},
                                            {QStringLiteral("details"), 'd', false},
                                            {QStringLiteral("jobs"), 'j', true},
                                            {QStringLiteral("raw"), '\0', false},
                                            {QStringLiteral("json"), '\0', false}});
    if (args.helpAsked()) {
        PrintOut(HelpText());
        return kExitDone;
    }
    if (!args.ok()) {
        PrintError(QStringLiteral("qrtool decode: %1\n").arg(args.error()));
        return kExitError;
    }
    std::optional<Interpretation> interpretation = Interpretation::Auto;
    if (const auto name = args.value(QStringLiteral("encoding"))) {
        interpretation = InterpretationNamed(*name);
        if (!interpretation)
            PrintError(
                QStringLiteral("qrtool decode: 编码须为 auto、utf-8、gbk、sjis、latin1 或 hex "
                               "(encoding must be auto, utf-8, gbk, sjis, latin1 or hex): "
                               "%1\n")
                    .arg(*name));
    }
    const std::optional<int> jobs = ParseJobs(args);
    const std::optional<OutputForm> form = ParseForm(args);
    if (!interpretation || !jobs || !form)
        return kExitError;
    const QByteArrayList& files = args.positionalBytes();
    if (files.isEmpty()) {
        PrintError(QStringLiteral("qrtool decode: 请给出图片文件 (no picture files given)\n"));
        return kExitError;
    }
    const PrintOptions options{*interpretation, *form, args.has(QStringLiteral("details")),
                               files.size() > 1 || files.contains("-")};

    bool anyRead = false;
    bool anyError = false;
    FileNames names(files);
    DecodeInOrder(names, *jobs, [&](const QByteArray& file, const PictureFileOutcome& outcome) {
        if (!outcome.error.isEmpty()) {
            PrintError(QStringLiteral("qrtool decode: %1\n").arg(outcome.error));
            if (outcome.records.empty()) {
                anyError = true;
                return;
            }
        }
        if (outcome.records.empty()) {
            PrintError(QStringLiteral("%1: 无二维码 / no code\n").arg(EscapedName(file)));
            return;
        }
        anyRead = true;
        const QByteArray out = RecordOutput(file, outcome, options);
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
        std::fflush(stdout);
    });
    if (names.overlongName()) {
        PrintError(
            QStringLiteral("qrtool decode: 标准输入中有一行超过 %1 字节，不是文件名，其后未读 "
                           "(a line on standard input is longer than %1 bytes, no file "
                           "name; the rest was not read)\n")
                .arg(kMostNameBytes));
        anyError = true;
    }
    if (anyError)
        return kExitError;
    return anyRead ? kExitDone : kExitNothingRead;
}
