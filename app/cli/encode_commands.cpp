#include "app/cli/encode_commands.h"

#include "app/cli/cli_support.h"
#include "pages/generate/batch_run.h"
#include "pages/generate/symbol_options.h"
#include "platform/gbk.h"
#include "qrencode/qr_symbol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <memory>

namespace {

// The batch page's limit on lines.
constexpr int kMaxBatchLines = 100;
constexpr int kLargestModule = 20;
constexpr int kLargestVersion = 40;

std::vector<CommandOption> SymbolOptions()
{
    return {{QStringLiteral("version"), 'v', true},
            {QStringLiteral("level"), 'l', true},
            {QStringLiteral("module"), 'm', true},
            {QStringLiteral("hanzi"), 'z', false}};
}

// The list choices the options stand for; an error text when an option is out of range.
QString ReadChoice(const CommandArguments& args, SymbolChoice& choice)
{
    choice.chineseIndex =
        args.has(QStringLiteral("hanzi")) ? kDefaultChineseIndex : kChineseOffIndex;
    if (const auto version = args.value(QStringLiteral("version"))) {
        bool number = false;
        const int value = version->toInt(&number);
        if (!number || value < 1 || value > kLargestVersion)
            return QStringLiteral("版本须为 1 到 40 (version must be 1 to 40): %1").arg(*version);
        choice.versionIndex = value;
    }
    if (const auto level = args.value(QStringLiteral("level"))) {
        const qsizetype index = QStringLiteral("LMQH").indexOf(level->toUpper());
        if (level->size() != 1 || index < 0)
            return QStringLiteral("纠错等级须为 L、M、Q 或 H (level must be L, M, Q or H): %1")
                .arg(*level);
        choice.levelIndex = int(index) + QrLevelL;
    }
    if (const auto module = args.value(QStringLiteral("module"))) {
        bool number = false;
        const int value = module->toInt(&number);
        if (!number || value < 1 || value > kLargestModule)
            return QStringLiteral("模块大小须为 1 到 20 (module must be 1 to 20): %1").arg(*module);
        choice.moduleSizeIndex = value - 1;
    }
    return {};
}

// Why a text cannot be encoded as the pages would, or empty.
QString RefuseText(const QString& text, int limit)
{
    if (text.isEmpty())
        return QStringLiteral("请输入二维码内容！ (the text is empty)");
    const QByteArray gbk = ToGbk(text);
    // The pages store GBK bytes; a character GBK lacks would silently become '?'.
    if (FromGbk(gbk) != text)
        return QStringLiteral("内容含有 GBK 无法表示的字符 (the text has characters GBK cannot "
                              "hold): %1")
            .arg(text);
    if (gbk.size() > limit)
        return QStringLiteral("内容过长，请输入 %1 个字符以内的内容 (longer than %1 bytes): %2")
            .arg(limit)
            .arg(text);
    return {};
}

std::optional<QString> ReadUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

int Fail(const char* command, const QString& text)
{
    PrintError(QStringLiteral("qrtool %1: %2\n").arg(QLatin1String(command), text));
    return kExitError;
}

// The arguments of encode or batch: the symbol options and the command's own one (extra).
struct GenerateArguments {
    CommandArguments args;
    SymbolChoice choice;
    std::optional<int> exitNow; // the command ends here: help shown, or the arguments are wrong
};

GenerateArguments ReadGenerateArguments(const char* command, const QStringList& arguments,
                                        const CommandOption& extra)
{
    std::vector<CommandOption> options = SymbolOptions();
    options.push_back(extra);
    GenerateArguments read{CommandArguments(arguments, options), {}, std::nullopt};
    if (read.args.helpAsked()) {
        PrintOut(HelpText());
        read.exitNow = kExitDone;
    } else if (!read.args.ok()) {
        read.exitNow = Fail(command, read.args.error());
    } else if (const QString wrong = ReadChoice(read.args, read.choice); !wrong.isEmpty()) {
        read.exitNow = Fail(command, wrong);
    }
    return read;
}

} // namespace

int RunEncodeCommand(const QStringList& arguments)
{
    const GenerateArguments given =
        ReadGenerateArguments("encode", arguments, {QStringLiteral("output"), 'o', true});
    if (given.exitNow)
        return *given.exitNow;
    const CommandArguments& args = given.args;
    const SymbolChoice& choice = given.choice;
    const auto fail = [](const QString& text) { return Fail("encode", text); };
    const auto output = args.value(QStringLiteral("output"));
    if (!output || output->isEmpty())
        return fail(QStringLiteral("请用 -o 给出输出文件 (give the output file with -o)"));
    if (args.positional().size() > 1)
        return fail(QStringLiteral("文本只能有一个参数，含空格时请加引号 (give the text as one "
                                   "argument; quote it when it has spaces)"));

    QString text;
    if (args.positional().size() == 1) {
        text = args.positional().front();
    } else {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return fail(QStringLiteral("无法读取标准输入 (cannot read standard input)"));
        const auto read = ReadUtf8(input.readAll());
        if (!read)
            return fail(QStringLiteral("标准输入不是 UTF-8 文本 (standard input is not UTF-8)"));
        text = *read;
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    }
    const int limit = TextByteLimit(choice.versionIndex, choice.levelIndex);
    if (const QString refused = RefuseText(text, limit); !refused.isEmpty())
        return fail(refused);

    const QrSymbolOwner symbol = NewQrSymbol();
    if (!symbol)
        return fail(QStringLiteral("创建二维码失败！ (out of memory)"));
    ApplyChoice(symbol.get(), choice);
    const QByteArray bytes = ToGbk(text);
    if (EncodeQrSymbol(symbol.get(), bytes.constData(), int(bytes.size())) != QrStatusOk)
        return fail(QStringLiteral("二维码生成失败：%1")
                        .arg(QString::fromLatin1(ErrorTextOf(symbol.get()))));
    if (WriteUserSymbolJpeg(symbol.get(), ModuleSizePixels(choice.moduleSizeIndex),
                            QFile::encodeName(*output).constData()) != 1)
        return fail(QStringLiteral("二维码图片写入失败 (cannot write the file)：%1").arg(*output));
    return kExitDone;
}

namespace {

// Reads the batch's lines (UTF-8, one symbol per line) into `lines`. Gives the refusal, or
// an empty text when the file can be used.
QString ReadBatchLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文本文件 (cannot read the lines file)：%1").arg(path);
    const auto read = ReadUtf8(file.readAll());
    if (!read)
        return QStringLiteral("文本文件不是 UTF-8 (the lines file is not UTF-8)：%1").arg(path);
    QString text = *read;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A final line break ends the last line rather than starting an empty one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return QStringLiteral("请输入编码内容！ (the lines file is empty)");
    lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (lines.size() > kMaxBatchLines)
        return QStringLiteral("您最多可输入100行编码内容 (at most 100 lines): %1 行 (lines)")
            .arg(lines.size());
    return {};
}

// The refusal for a target folder that is missing or cannot be written; empty when usable.
QString RefuseBatchFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("文件保存路径无效 (no such folder)：%1").arg(folder);
    if (!info.isWritable())
        return QStringLiteral("文件夹不可写入 (the folder cannot be written)：%1").arg(folder);
    return {};
}

// Writes the batch, printing each failure on standard error and the count written on standard
// output. No one to ask here: a file that cannot be written is reported and the run goes on.
int WriteBatch(const QStringList& lines, const SymbolChoice& choice, const QString& folder,
               const QString& prefix)
{
    const auto printError = [](const QString& message) {
        QString plain = message;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        PrintError(QStringLiteral("qrtool batch: %1\n").arg(plain.trimmed()));
    };
    BatchReports reports;
    reports.reportError = printError;
    reports.askToGoOn = [&](const QString& question) {
        printError(question.section(QStringLiteral("\r\n\r\n"), 0, 0));
        return true;
    };
    const BatchOutcome outcome = RunBatch(lines, choice, QDir::cleanPath(folder), prefix, reports);
    if (outcome.folderError != 0)
        printError(QStringLiteral("无法写入文件夹 %1：%2")
                       .arg(outcome.failedFolder, FileErrorReason(outcome.folderError)));
    if (outcome.outOfMemory)
        return kExitError;
    PrintOut(QStringLiteral("二维码批量生成成功，共生成: %1 个有效二维码文件 (%1 files written)\n")
                 .arg(outcome.filesWritten));
    return outcome.linesFailed > 0 ? kExitError : kExitDone;
}

} // namespace

int RunBatchCommand(const QStringList& arguments)
{
    const GenerateArguments given =
        ReadGenerateArguments("batch", arguments, {QStringLiteral("prefix"), 'p', true});
    if (given.exitNow)
        return *given.exitNow;
    const CommandArguments& args = given.args;
    const SymbolChoice& choice = given.choice;
    const auto fail = [](const QString& text) { return Fail("batch", text); };
    if (args.positional().size() != 2)
        return fail(QStringLiteral("请给出文本文件和文件夹 (give the lines file and the folder)"));
    const QString folder = args.positional()[1];
    const QString prefix = args.value(QStringLiteral("prefix")).value_or(QStringLiteral("batqr"));
    if (prefix.isEmpty())
        return fail(QStringLiteral("请输入文件前缀！ (the prefix is empty)"));

    QStringList lines;
    if (const QString refused = ReadBatchLines(args.positional()[0], lines); !refused.isEmpty())
        return fail(refused);
    if (const QString refused = RefuseBatchFolder(folder); !refused.isEmpty())
        return fail(refused);
    const int limit = TextByteLimit(choice.versionIndex, choice.levelIndex);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (lines[index].isEmpty())
            continue;
        if (const QString refused = RefuseText(lines[index], limit); !refused.isEmpty())
            return fail(QStringLiteral("第 %1 行 (line %1): %2").arg(index + 1).arg(refused));
    }
    return WriteBatch(lines, choice, folder, prefix);
}
