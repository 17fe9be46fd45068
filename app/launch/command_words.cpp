/*
 * Sorts the program's first argument into help, version, command or window, and builds the texts
 * for help and version. The word tests compare whole strings, and IsCommandLine runs them before
 * it falls back on a file-system check. Nothing here keeps state or prints; callers get a bool or
 * a string. The word tests pass their argument straight to strcmp, so callers must check argc
 * first.
 */
#include "app/launch/command_words.h"

#include <qrtool_version.h>

#include <cstring>

#include <sys/stat.h>

namespace {

// Adjacent literals join into one string, so a row ends only where a piece carries \n; many rows
// span several pieces. A command described here must also stand in IsCommandWord's list, or an
// existing file of the same name would start the window instead.
constexpr char kUsage[] =
    "用法 / Usage:\n"
    "  qrtool                         启动窗口 / start the window\n"
    "  qrtool 图片...                  在窗口中打开并识别图片 / open the pictures in the "
    "window "
    "and read them\n"
    "  qrtool decode [选项] 文件...    识别图片中的二维码 / read the QR codes in pictures\n"
    "  qrtool encode [选项] (-o 输出文件 | -t utf8) [文本]\n"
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
    "  -e, --encoding auto|utf-8|gbk|sjis|latin1|hex\n"
    "                                 数据的解释方式，默认 auto / how the bytes are read "
    "(default auto)\n"
    "                                 auto：每段按其 ECI 指示符，没有时依次尝试有效 "
    "UTF-8，含假名的 Shift JIS，GB 18030，Shift JIS，ISO-8859-1\n"
    "                                 / auto reads each part by its ECI designator, else "
    "tries valid UTF-8, Shift JIS with kana, GB 18030, Shift JIS, then ISO-8859-1\n"
    "  -d, --details                  加上版本和纠错等级 / add version and level\n"
    "      --raw                      每个二维码输出原始字节加换行 / each code's bytes and a "
    "line break\n"
    "      --json                     每个二维码一行 JSON (file, index, version, level, "
    "eci, encoding, text, hex) / one JSON object per code\n"
    "  -j, --jobs N                   同时识别的文件数，最多为处理器核数（内存不足时更少） "
    "/ files decoded at once, at most the cores (fewer when memory is short)\n"
    "  文件名为 - 时从标准输入逐行读取文件名 / a FILE of - reads file names from standard "
    "input, one per line.\n"
    "  每个二维码输出一行：[文件<TAB>][版本<TAB>等级<TAB>]内容；文件名只在多个文件时输出；"
    "换行、制表符、反斜杠和控制字符按 C 语言转义。\n"
    "  One line per code: [FILE<TAB>][VERSION<TAB>LEVEL<TAB>]TEXT; FILE only with several "
    "files; line breaks, tabs, backslashes and control characters are escaped as in C.\n"
    "  没有二维码的文件在标准错误输出中列出 / files without a code are named on standard "
    "error.\n"
    "\n"
    "encode 与 batch 选项 / encode and batch options:\n"
    "  -e, --encoding utf-8|gbk       存入的字节，默认 utf-8；gbk 与生成页面相同 / the bytes "
    "stored (default utf-8; gbk as the generation pages)\n"
    "  -z, --hanzi                    汉字按 GB 2312 汉字模式编码，须与 -e gbk 同用 / Chinese "
    "text in Hanzi mode, with -e gbk only\n"
    "  -v, --version N                版本 1-40，默认自动 / version 1-40 (default automatic)\n"
    "  -l, --level L|M|Q|H            纠错等级，默认自动 / error-correction level (default "
    "automatic)\n"
    "  -m, --module N                 每个模块的像素数 1-20，默认 5 / pixels per module 1-20 "
    "(default 5)\n"
    "  -o, --output 文件              encode 的输出文件，类型由扩展名决定：.jpg .jpeg .png "
    ".svg\n"
    "                                 / the file encode writes, its type from the extension\n"
    "  -t, --type jpg|png|svg|utf8    指定类型；utf8 以半格字符画在终端 / the type; utf8 draws "
    "the code in the terminal\n"
    "      --margin N                 空白边模块数，默认 .jpg 为宽度的十分之一，其他为 4 / "
    "quiet zone in modules (default: a tenth of the width for .jpg, 4 otherwise)\n"
    "  -p, --prefix 前缀              batch 的文件前缀，默认 batqr，不能含 / / batch file "
    "prefix (default batqr), without /\n"
    "  文本文件为 UTF-8，最多 100 行。 / The lines file is UTF-8, at most 100 lines.\n"
    "\n"
    "退出状态 / Exit status: 0 成功（decode：识别到内容）/ done (decode: something read); "
    "1 未识别到内容 / nothing read; 2 出错 / errors.\n";

} // namespace

bool IsVersionWord(const char* argument)
{
    return std::strcmp(argument, "--version") == 0;
}

bool IsHelpWord(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
           std::strcmp(argument, "help") == 0;
}

// The match is exact and case-sensitive: "decode" passes, "Decode" and "decoder" do not. A word
// that fails here can still count as a command in IsCommandLine when no such file exists.
bool IsCommandWord(const char* argument)
{
    for (const char* command : {"decode", "encode", "batch"})
        if (std::strcmp(argument, command) == 0)
            return true;
    return false;
}

bool IsCommandLine(int argc, char** argv)
{
    // Guards argv[1], which is null when the program is started without arguments.
    if (argc < 2)
        return false;
    const char* first = argv[1];
    // The known words win before the disk is consulted, so a file named decode in the current
    // folder cannot turn the command into a window start; ./decode still opens that file.
    if (IsHelpWord(first) || IsVersionWord(first) || IsCommandWord(first))
        return true;
    struct stat info {};
    // With a leading dash, as in -style, stat is not even called and the window starts. An
    // existing photo.png gives 0 and also means the window, as does a folder. A mistyped name or
    // an empty argument makes stat fail and counts as a command.
    return first[0] != '-' && ::stat(first, &info) != 0;
}

std::string VersionLineUtf8()
{
    return std::string("qrtool ") + kQrToolVersion + "\n";
}

std::string HelpTextUtf8()
{
    // The version line already ends its row, so the extra line break leaves one blank row before
    // the usage.
    return "岚穹二维码工具 " + VersionLineUtf8() + "\n" + kUsage;
}
