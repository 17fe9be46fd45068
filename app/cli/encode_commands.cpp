/*
 * Makes QR symbols from text: encode writes one symbol to a file or the terminal, batch works
 * through the lines of a text file and writes into a folder. Both start with
 * ReadGenerateArguments, which reads the shared options and may already decide the exit status.
 * ReadChoice, ReadOutputChoice, ReadStandardInput and ReadBatchLines return a refusal text, empty
 * on success, and put their result into a reference parameter. The commands pass a refusal to
 * Fail, which prints it and gives the error status.
 */
#include "app/cli/encode_commands.h"

#include "app/cli/cli_support.h"
#include "pages/generate/core/batch_run.h"
#include "pages/generate/core/batch_text.h"
#include "pages/generate/core/symbol_choice.h"
#include "pages/generate/core/symbol_files.h"
#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/gbk.h"
#include "qrencode/qr_symbol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int kLargestMargin = 100;
// More than any symbol holds (7,089 digits at version 40-L) with a line break: text or a line
// longer than this is refused before it is read any further.
constexpr qint64 kMostTextBytes = 8192;

// The bytes a symbol stores for its text. This does not change how input is read: arguments,
// standard input and the lines file are UTF-8 in both cases, and the conversion comes later.
enum class TextBytes { Utf8, Gbk };

// The options encode and batch have in common, to which each adds its own. Batch refuses margin
// and type, but because they are listed it can answer with its own message instead of "unknown
// option".
std::vector<CommandOption> SymbolOptions()
{
    return {{QStringLiteral("version"), 'v', true},  {QStringLiteral("level"), 'l', true},
            {QStringLiteral("module"), 'm', true},   {QStringLiteral("hanzi"), 'z', false},
            {QStringLiteral("encoding"), 'e', true}, {QStringLiteral("margin"), '\0', true},
            {QStringLiteral("type"), 't', true}};
}

// The choice the options stand for; an error text when an option is out of range.
QString ReadChoice(const CommandArguments& args, SymbolChoice& choice, TextBytes& textBytes)
{
    textBytes = TextBytes::Utf8;
    if (const auto encoding = args.value(QStringLiteral("encoding"))) {
        const QString name = encoding->toLower();
        if (name == QLatin1String("gbk"))
            textBytes = TextBytes::Gbk;
        else if (name != QLatin1String("utf-8") && name != QLatin1String("utf8"))
            return QStringLiteral("编码须为 utf-8 或 gbk (encoding must be utf-8 or gbk): %1")
                .arg(*encoding);
    }
    choice.hanzi = args.has(QStringLiteral("hanzi"));
    // Hanzi mode stores GB 2312 codes; in a UTF-8 code they would be read as garbage.
    if (choice.hanzi && textBytes != TextBytes::Gbk)
        return QStringLiteral("汉字模式只能与 -e gbk 一起使用 (Hanzi mode needs -e gbk)");
    if (const auto version = args.value(QStringLiteral("version"))) {
        bool number = false;
        // Text such as "7x" clears the flag. An absent option leaves choice.version at the default
        // of SymbolChoice; the same goes for level and module below.
        const int value = version->toInt(&number);
        if (!number || value < 1 || value > kLargestVersion)
            return QStringLiteral("版本须为 1 到 40 (version must be 1 to 40): %1").arg(*version);
        choice.version = value;
    }
    if (const auto level = args.value(QStringLiteral("level"))) {
        static constexpr LevelChoice kLevels[] = {LevelChoice::L, LevelChoice::M, LevelChoice::Q,
                                                  LevelChoice::H};
        // kLevels has the order of these letters, so "q" becomes "Q", index 2 and LevelChoice::Q.
        // The length has to be tested too: an empty string and "LM" are both found at 0 and would
        // pass as L.
        const qsizetype index = QStringLiteral("LMQH").indexOf(level->toUpper());
        if (level->size() != 1 || index < 0)
            return QStringLiteral("纠错等级须为 L、M、Q 或 H (level must be L, M, Q or H): %1")
                .arg(*level);
        choice.level = kLevels[index];
    }
    if (const auto module = args.value(QStringLiteral("module"))) {
        bool number = false;
        const int value = module->toInt(&number);
        if (!number || value < 1 || value > kLargestModulePixels)
            return QStringLiteral("模块大小须为 1 到 20 (module must be 1 to 20): %1").arg(*module);
        choice.modulePixels = value;
    }
    return {};
}

QByteArray BytesOf(const QString& text, TextBytes textBytes)
{
    return textBytes == TextBytes::Gbk ? ToGbk(text) : text.toUtf8();
}

// Why a text cannot be encoded, or empty. Only emptiness and characters GBK lacks are refused
// here; whether the bytes fit is the encoder's answer.
QString RefuseText(const QString& text, TextBytes textBytes)
{
    if (text.isEmpty())
        return QStringLiteral("请输入二维码内容！ (the text is empty)");
    // A character GBK lacks would silently become '?'.
    if (textBytes != TextBytes::Gbk)
        return {};
    if (const QString outside = CharactersOutsideGbk(text); !outside.isEmpty())
        return QStringLiteral("内容含有 GBK 无法表示的字符 (the text has characters GBK cannot "
                              "hold): %1")
            .arg(outside);
    return {};
}

// Gives nullopt when the decoder meets invalid bytes, where QString::fromUtf8 would put
// replacement characters into the text and so into the symbol.
std::optional<QString> ReadUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    // decode() returns an object that converts only when it becomes a QString, so the type must be
    // written out: with auto, hasError() would be asked before any byte was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Returns the error status, so a caller can print and leave in one statement. Both texts go into a
// single arg() call: a "%2" inside quoted user input is then not substituted again.
int Fail(const char* command, const QString& text)
{
    PrintError(QStringLiteral("qrtool %1: %2\n").arg(QLatin1String(command), text));
    return kExitError;
}

// The arguments of encode or batch: the symbol options and the command's own one (extra).
struct GenerateArguments {
    CommandArguments args;
    SymbolChoice choice;
    TextBytes textBytes = TextBytes::Utf8;
    std::optional<int> exitNow; // the command ends here: help shown, or the arguments are wrong
};

// Help comes before errors: "--help --bad" shows the help and exits 0, although parsing also
// failed. In "--bad --help" the parser stops at the first argument, so that is an error. When
// exitNow is set the caller must return it and not use choice or textBytes, which may be only
// partly filled.
GenerateArguments ReadGenerateArguments(const char* command, const QByteArrayList& arguments,
                                        const CommandOption& extra)
{
    std::vector<CommandOption> options = SymbolOptions();
    options.push_back(extra);
    GenerateArguments read{CommandArguments(arguments, options), {}, {}, std::nullopt};
    if (read.args.helpAsked()) {
        PrintOut(HelpText());
        read.exitNow = kExitDone;
    } else if (!read.args.ok()) {
        read.exitNow = Fail(command, read.args.error());
    } else if (const QString wrong = ReadChoice(read.args, read.choice, read.textBytes);
               !wrong.isEmpty()) {
        read.exitNow = Fail(command, wrong);
    }
    return read;
}

// Standard input up to kMostTextBytes; an error text when it is longer, unreadable or not
// UTF-8. One final line break is dropped.
QString ReadStandardInput(QString& text)
{
    // One byte more than allowed is asked for: 8192 bytes pass, and a count of 8193 proves the
    // input too long without reading the rest. A final line break counts towards the limit.
    QByteArray bytes(kMostTextBytes + 1, Qt::Uninitialized);
    const std::size_t got = std::fread(bytes.data(), 1, std::size_t(bytes.size()), stdin);
    // fread returns a short count both at the end of input and on failure. Without this test a
    // partly read text would be encoded as if it were whole.
    if (std::ferror(stdin))
        return QStringLiteral("无法读取标准输入 (cannot read standard input): %1")
            .arg(ErrnoText(errno));
    if (qint64(got) > kMostTextBytes)
        return QStringLiteral("输入超过 %1 字节，二维码无法容纳 (more than %1 bytes, more than a "
                              "QR code holds)")
            .arg(kMostTextBytes);
    bytes.truncate(qsizetype(got));
    const auto read = ReadUtf8(bytes);
    if (!read)
        return QStringLiteral("标准输入不是 UTF-8 文本 (standard input is not UTF-8)");
    text = *read;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    return {};
}

// What encode writes: a file type, or the terminal.
struct OutputChoice {
    bool terminal = false;
    SymbolFileType type = SymbolFileType::Jpeg;
};

// -t decides before the file name does: "-t png -o a.dat" writes PNG into a.dat, and without -t
// the ending of the -o name is used. When this returns empty and terminal is false, -o holds a
// non-empty name, which RunEncodeCommand relies on when it takes the path.
QString ReadOutputChoice(const CommandArguments& args, OutputChoice& choice)
{
    const auto output = args.value(QStringLiteral("output"));
    if (const auto type = args.value(QStringLiteral("type"))) {
        const QString name = type->toLower();
        if (name == QLatin1String("utf8") || name == QLatin1String("utf-8")) {
            if (output)
                return QStringLiteral("-t utf8 输出到终端，不能与 -o 同用 (-t utf8 writes to the "
                                      "terminal, not to a file given with -o)");
            choice.terminal = true;
            return {};
        }
        // The type is made into a file name, "png" into "x.png", so one function decides about
        // both -t and file endings.
        const auto named = SymbolFileTypeOf(QStringLiteral("x.") + name);
        if (!named)
            return QStringLiteral("类型须为 jpg、png、svg 或 utf8 (type must be jpg, png, svg or "
                                  "utf8): %1")
                .arg(*type);
        choice.type = *named;
        if (!output || output->isEmpty())
            return QStringLiteral("请用 -o 给出输出文件 (give the output file with -o)");
        return {};
    }
    if (!output || output->isEmpty())
        return QStringLiteral("请用 -o 给出输出文件，或用 -t utf8 输出到终端 (give the output "
                              "file with -o, or -t utf8 for the terminal)");
    const auto named = SymbolFileTypeOf(*output);
    if (!named)
        return QStringLiteral("无法从文件名判断图片类型，请用 .jpg、.png 或 .svg，或用 -t 指定 "
                              "(unknown file type: name it .jpg, .png or .svg, or give -t): %1")
            .arg(*output);
    choice.type = *named;
    return {};
}

} // namespace

// Checks the options and the number of arguments before it touches standard input, so a wrong
// option is reported without waiting for text.
int RunEncodeCommand(const QByteArrayList& arguments)
{
    const GenerateArguments given =
        ReadGenerateArguments("encode", arguments, {QStringLiteral("output"), 'o', true});
    if (given.exitNow)
        return *given.exitNow;
    const CommandArguments& args = given.args;
    const SymbolChoice& choice = given.choice;
    const auto fail = [](const QString& text) { return Fail("encode", text); };
    OutputChoice output;
    if (const QString wrong = ReadOutputChoice(args, output); !wrong.isEmpty())
        return fail(wrong);
    // Stays empty without --margin, because the default depends on the output: a fixed one for the
    // terminal, one worked out from file type and symbol width for a file. The width is known only
    // after encoding.
    std::optional<int> margin;
    if (const auto given = args.value(QStringLiteral("margin"))) {
        bool number = false;
        margin = given->toInt(&number);
        if (!number || *margin < 0 || *margin > kLargestMargin)
            return fail(
                QStringLiteral("空白边须为 0 到 100 个模块 (margin must be 0 to 100 modules): %1")
                    .arg(*given));
    }
    if (args.positional().size() > 1)
        return fail(QStringLiteral("文本只能有一个参数，含空格时请加引号 (give the text as one "
                                   "argument; quote it when it has spaces)"));

    QString text;
    // Standard input is read only when no argument is given. An empty argument counts as given and
    // is refused below, and "-" is the text "-", not a request to read the input.
    if (args.positional().size() == 1) {
        // Takes the bytes as passed, since positional() has already replaced invalid ones and
        // would hide the error.
        const auto read = ReadUtf8(args.positionalBytes().front());
        if (!read)
            return fail(QStringLiteral("文本不是 UTF-8 (the text is not UTF-8)"));
        text = *read;
    } else if (const QString refused = ReadStandardInput(text); !refused.isEmpty()) {
        return fail(refused);
    }
    if (const QString refused = RefuseText(text, given.textBytes); !refused.isEmpty())
        return fail(refused);

    const QrSymbolOwner symbol = NewQrSymbol();
    if (!symbol)
        return fail(QStringLiteral("创建二维码失败！ (out of memory)"));
    ApplyChoice(symbol.get(), choice);
    const QByteArray bytes = BytesOf(text, given.textBytes);
    if (given.textBytes == TextBytes::Utf8)
        MarkUtf8(symbol.get(), bytes);
    // The length is in bytes, not characters: "中" is 3 bytes in UTF-8 and 2 in GBK, so a text can
    // fit one way and not the other. The message therefore gives the byte count.
    if (EncodeQrSymbol(symbol.get(), bytes.constData(), int(bytes.size())) != QrStatusOk)
        return fail(QStringLiteral("二维码生成失败：%1 (%2 bytes)")
                        .arg(QString::fromLatin1(ErrorTextOf(symbol.get())),
                             QString::number(bytes.size())));
    if (output.terminal) {
        PrintOut(SymbolHalfBlocks(*symbol, margin.value_or(kStandardMarginModules)));
        return kExitDone;
    }
    const QString path = *args.value(QStringLiteral("output"));
    // The whole file is built in memory first, so a picture that is too large is refused before
    // the target is touched.
    const QByteArray file =
        SymbolFileBytes(*symbol, output.type, choice.modulePixels,
                        margin.value_or(DefaultMarginModules(output.type, symbol->width)));
    if (file.isEmpty())
        return fail(QStringLiteral("图片太大，无法生成 (the picture would be too large)"));
    const int error =
        WriteFileAtomically(QFile::encodeName(path).toStdString(),
                            {{file.constData(), std::size_t(file.size())}}, FileRole::UserFile);
    if (error != 0)
        return fail(QStringLiteral("二维码图片写入失败 (cannot write the file)：%1: %2")
                        .arg(path, ErrnoText(error)));
    return kExitDone;
}

namespace {

// Reads the batch's lines (UTF-8, one symbol per line) into `lines`, never more than the
// 100 lines allowed of at most kMostTextBytes each, so an endless input is refused early.
// Gives the refusal, or an empty text when the file can be used.
QString ReadBatchLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文本文件 (cannot read the lines file)：%1: %2")
            .arg(path, file.errorString());
    QByteArray bytes;
    int lineCount = 0;
    // Read until a read gives nothing: a device such as /dev/zero claims to be at its end
    // before the first read.
    while (true) {
        // The two extra bytes are for the line break: 8192 bytes of text with CR LF make 8194 and
        // come back as one piece ending in '\n'. A line that does not fit comes back cut, without
        // '\n', and is refused below; a last line without a break passes up to 8192 bytes.
        const QByteArray line = file.readLine(kMostTextBytes + 2);
        // An empty result means either failure or the end, so the error is looked at first.
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return QStringLiteral("无法读取文本文件 (cannot read the lines file)：%1: %2")
                .arg(path, file.errorString());
        if (line.isEmpty())
            break;
        ++lineCount;
        if (!line.endsWith('\n') && line.size() > kMostTextBytes)
            return QStringLiteral("第 %1 行超过 %2 字节，二维码无法容纳 (line %1 is longer than "
                                  "%2 bytes, more than a QR code holds)：%3")
                .arg(lineCount)
                .arg(kMostTextBytes)
                .arg(path);
        if (lineCount > kMaxBatchLines)
            return QStringLiteral("您最多可输入100行编码内容 (at most 100 lines): %1").arg(path);
        bytes += line;
    }
    const auto read = ReadUtf8(bytes);
    if (!read)
        return QStringLiteral("文本文件不是 UTF-8 (the lines file is not UTF-8)：%1").arg(path);
    QString text = *read;
    // A byte order mark still in the text would become part of the first line's symbol.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A final line break ends the last line rather than starting an empty one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return QStringLiteral("请输入编码内容！ (the lines file is empty)");
    lines = SplitLines(text);
    return {};
}

// The refusal for a target folder that is missing or cannot be written; empty when usable.
QString RefuseBatchFolder(const QString& folder)
{
    // Tested early so that a wrong folder is named before any symbol is made. Writing can still
    // fail later, which WriteBatch reports.
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("文件保存路径无效 (no such folder)：%1").arg(folder);
    if (!info.isWritable())
        return QStringLiteral("文件夹不可写入 (the folder cannot be written)：%1").arg(folder);
    return {};
}

// Writes the batch, printing each failure on standard error and, as the batch page says it, the
// outcome: the success line only when every line was written, else the counts. No one to ask
// here: a file that cannot be written is reported and the run goes on.
int WriteBatch(const QStringList& lines, const SymbolChoice& choice, const QString& folder,
               const QString& prefix, TextBytes textBytes)
{
    // Messages may hold CR LF line breaks; here each message becomes a single line, "a\r\nb"
    // printed as "a b".
    const auto printError = [](const QString& message) {
        QString plain = message;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        PrintError(QStringLiteral("qrtool batch: %1\n").arg(plain.trimmed()));
    };
    BatchReports reports;
    reports.reportError = printError;
    reports.askToGoOn = [&](const QString& question) {
        // Keeps what stands before the first blank line: "X\r\n\r\nY" gives "X". Returning true
        // then answers the question with yes.
        printError(question.section(QStringLiteral("\r\n\r\n"), 0, 0));
        return true;
    };
    // cleanPath removes doubled and trailing slashes, so "out//" is passed as "out".
    const BatchOutcome outcome =
        RunBatch(lines, choice, QDir::cleanPath(folder), prefix, reports,
                 textBytes == TextBytes::Gbk ? TextStorage::Gbk : TextStorage::Utf8);
    if (outcome.folderError != 0)
        printError(QStringLiteral("无法写入文件夹 %1：%2，批量生成已停止 (stopped)")
                       .arg(outcome.failedFolder, FileErrorReason(outcome.folderError)));
    if (outcome.outOfMemory)
        return kExitError;
    if (outcome.linesFailed == 0) {
        PrintOut(QStringLiteral("二维码批量生成成功，共生成: %1 个有效二维码文件 (%1 files "
                                "written)\n")
                     .arg(outcome.filesWritten));
        return kExitDone;
    }
    PrintError(QStringLiteral("qrtool batch: 二维码批量生成结束，共生成: %1 个有效二维码文件，%2 "
                              "个失败 (%1 files written, %2 failed)\n")
                   .arg(outcome.filesWritten)
                   .arg(outcome.linesFailed));
    // One failed line is enough for the error status, even when other files were written.
    return kExitError;
}

} // namespace

// Takes the lines file first and the folder second. Options, lines, folder and, for GBK, the
// characters are checked before WriteBatch starts, so a batch refused here writes no file at all.
int RunBatchCommand(const QByteArrayList& arguments)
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
    if (args.has(QStringLiteral("margin")) || args.has(QStringLiteral("type")))
        return fail(QStringLiteral("batch 只写 JPEG，不接受 --margin 和 -t (batch writes the "
                                   "batch page's JPEG files; --margin and -t are for encode)"));
    const QString folder = args.positional()[1];
    // The default applies only when --prefix is absent; "--prefix=" gives an empty string, which
    // is refused.
    const QString prefix = args.value(QStringLiteral("prefix")).value_or(QStringLiteral("batqr"));
    if (prefix.isEmpty())
        return fail(QStringLiteral("请输入文件前缀！ (the prefix is empty)"));
    // The files go into the folder given and nowhere else.
    if (prefix.contains(QLatin1Char('/')))
        return fail(
            QStringLiteral("文件前缀不能含有 / (the prefix cannot hold /): %1").arg(prefix));

    QStringList lines;
    if (const QString refused = ReadBatchLines(args.positional()[0], lines); !refused.isEmpty())
        return fail(refused);
    if (const QString refused = RefuseBatchFolder(folder); !refused.isEmpty())
        return fail(refused);
    if (given.textBytes == TextBytes::Gbk) {
        // The line numbers count from 1, hence the -1 for the index. Only the first bad line is
        // reported, and RefuseText is asked about it because its message names the characters.
        if (const QList<int> outside = LinesOutsideGbk(lines); !outside.isEmpty())
            return fail(QStringLiteral("第 %1 行 (line %1): %2")
                            .arg(outside.front())
                            .arg(RefuseText(lines[outside.front() - 1], given.textBytes)));
    }
    return WriteBatch(lines, choice, folder, prefix, given.textBytes);
}
