#include "app/cli/cli_support.h"

#include <qrtool_version.h>

#include <cstdio>

namespace {

void Write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

} // namespace

void PrintOut(const QString& text)
{
    Write(stdout, text);
}

void PrintError(const QString& text)
{
    Write(stderr, text);
}

QString VersionLine()
{
    return QStringLiteral("qrtool %1\n").arg(QLatin1String(kQrToolVersion));
}

QString HelpText()
{
    const QString usage = QStringLiteral(
        "用法 / Usage:\n"
        "  qrtool                         启动窗口 / start the window\n"
        "  qrtool decode [选项] 文件...    识别图片中的二维码 / read the QR codes in pictures\n"
        "  qrtool encode [选项] -o 输出.jpg [文本]\n"
        "                                 生成一个二维码；无文本时读取标准输入\n"
        "                                 / make one code; without TEXT it is read from "
        "standard input\n"
        "  qrtool batch [选项] 文本文件 文件夹\n"
        "                                 每行生成一个二维码，存为 文件夹/前缀N.jpg\n"
        "                                 / one code per line, written as FOLDER/PREFIXn.jpg\n"
        "  qrtool --help                  显示本说明 / show this help\n"
        "  qrtool --version               显示版本 / show the version\n"
        "\n"
        "decode 选项 / options:\n"
        "  -e, --encoding utf-8|gbk|hex   数据的解释方式，默认 utf-8 / how the bytes are shown "
        "(default utf-8)\n"
        "  -d, --details                  加上版本和纠错等级 / add version and level\n"
        "  -j, --jobs N                   同时识别的文件数，默认为处理器核数 / files decoded at "
        "once (default: all cores)\n"
        "  每个二维码输出一行：[文件<TAB>][版本<TAB>等级<TAB>]内容；文件名只在多个文件时输出。\n"
        "  One line per code: [FILE<TAB>][VERSION<TAB>LEVEL<TAB>]TEXT; FILE only with several "
        "files.\n"
        "\n"
        "encode 与 batch 选项 / encode and batch options:\n"
        "  -v, --version N                版本 1-40，默认自动 / version 1-40 (default automatic)\n"
        "  -l, --level L|M|Q|H            纠错等级，默认自动 / error-correction level (default "
        "automatic)\n"
        "  -m, --module N                 每个模块的像素数 1-20，默认 5 / pixels per module 1-20 "
        "(default 5)\n"
        "  -z, --hanzi                    汉字按 GB 2312 汉字模式编码 / Chinese text in Hanzi "
        "mode\n"
        "  -o, --output 文件              encode 的输出文件 / the file encode writes\n"
        "  -p, --prefix 前缀              batch 的文件前缀，默认 batqr / batch file prefix "
        "(default batqr)\n"
        "  文本按 GBK 编码存入二维码，与生成页面相同；用 decode -e gbk 读回。文本文件为 UTF-8，"
        "最多 100 行。\n"
        "  Text is stored as GBK bytes, as the generation pages do (read it back with decode -e "
        "gbk). The lines file is UTF-8, at most 100 lines.\n"
        "\n"
        "退出状态 / Exit status: 0 成功（decode：识别到内容）/ done (decode: something read); "
        "1 未识别到内容 / nothing read; 2 出错 / errors.\n");
    return QStringLiteral("岚穹二维码工具 ") + VersionLine() + QLatin1Char('\n') + usage;
}

CommandArguments::CommandArguments(const QStringList& arguments,
                                   const std::vector<CommandOption>& options)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            positional_.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help_ = true;
            continue;
        }
        const CommandOption* matched = nullptr;
        std::optional<QString> inlineValue;
        if (argument.startsWith(QLatin1String("--"))) {
            QString name = argument.mid(2);
            const qsizetype equals = name.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                inlineValue = name.mid(equals + 1);
                name.truncate(equals);
            }
            for (const CommandOption& option : options)
                if (option.name == name)
                    matched = &option;
        } else if (argument.size() == 2) {
            for (const CommandOption& option : options)
                if (QLatin1Char(option.shortName) == argument[1])
                    matched = &option;
        }
        if (matched == nullptr || (!matched->takesValue && inlineValue)) {
            error_ = QStringLiteral("未知选项 %1 (unknown option)").arg(argument);
            return;
        }
        if (!matched->takesValue) {
            values_.insert(matched->name, QString());
        } else if (inlineValue) {
            values_.insert(matched->name, *inlineValue);
        } else if (i + 1 < arguments.size()) {
            values_.insert(matched->name, arguments[++i]);
        } else {
            error_ = QStringLiteral("选项 %1 缺少取值 (option %1 needs a value)").arg(argument);
            return;
        }
    }
}

std::optional<QString> CommandArguments::value(const QString& name) const
{
    const auto found = values_.constFind(name);
    if (found == values_.constEnd())
        return std::nullopt;
    return *found;
}
