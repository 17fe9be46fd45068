#include "app/cli/cli_support.h"
#include "app/cli/command_line.h"
#include "app/launch/command_words.h"

#include <gtest/gtest.h>

#include <QHash>

#include <string>
#include <vector>

namespace {

// The options encode takes, a flag and one without a short letter among them.
std::vector<CommandOption> EncodeOptions()
{
    return {{QStringLiteral("version"), 'v', true},
            {QStringLiteral("hanzi"), 'z', false},
            {QStringLiteral("output"), 'o', true},
            {QStringLiteral("margin"), '\0', true}};
}

QByteArrayList Bytes(const std::vector<const char*>& arguments)
{
    QByteArrayList list;
    for (const char* argument : arguments)
        list.append(QByteArray(argument));
    return list;
}

std::string Shown(const QByteArrayList& arguments)
{
    return arguments.join(' ').toStdString();
}

struct ReadCase {
    std::vector<const char*> arguments;
    QHash<QString, QString> values; // the options given and their values
    QStringList positional;
    bool help = false;
};

const ReadCase kReadCases[] = {
    {{"-v", "5", "text"}, {{"version", "5"}}, {"text"}},
    {{"--version", "7"}, {{"version", "7"}}, {}},
    {{"--version=7"}, {{"version", "7"}}, {}},
    // Only the first '=' ends the name.
    {{"--output=a=b.png"}, {{"output", "a=b.png"}}, {}},
    // A value is taken whatever it looks like, a leading dash too.
    {{"-o", "-x.png"}, {{"output", "-x.png"}}, {}},
    {{"-z", "text"}, {{"hanzi", ""}}, {"text"}},
    {{"--margin", "0"}, {{"margin", "0"}}, {}},
    // The last of a repeated option counts.
    {{"-v", "1", "--version", "2"}, {{"version", "2"}}, {}},
    // Options and positional arguments mix in any order.
    {{"one", "-z", "two"}, {{"hanzi", ""}}, {"one", "two"}},
    // "-" is standard input, a positional argument.
    {{"-"}, {}, {"-"}},
    // After "--" everything is positional, "--" itself is not.
    {{"--", "-v", "5", "--"}, {}, {"-v", "5", "--"}},
    {{"-h"}, {}, {}, true},
    {{"text", "--help"}, {}, {"text"}, true},
    {{}, {}, {}},
};

TEST(CommandArgumentsRead, OptionsAndPositionalArguments)
{
    for (const ReadCase& c : kReadCases) {
        const QByteArrayList arguments = Bytes(c.arguments);
        const CommandArguments read(arguments, EncodeOptions());
        ASSERT_TRUE(read.ok()) << Shown(arguments) << ": " << read.error().toStdString();
        EXPECT_EQ(read.helpAsked(), c.help) << Shown(arguments);
        EXPECT_EQ(read.positional(), c.positional) << Shown(arguments);
        for (const QString& name : {QStringLiteral("version"), QStringLiteral("hanzi"),
                                    QStringLiteral("output"), QStringLiteral("margin")}) {
            EXPECT_EQ(read.has(name), c.values.contains(name))
                << Shown(arguments) << " --" << name.toStdString();
            if (c.values.contains(name)) {
                EXPECT_EQ(read.value(name), c.values.value(name))
                    << Shown(arguments) << " --" << name.toStdString();
            }
        }
    }
}

struct RefusedCase {
    std::vector<const char*> arguments;
    const char* error;
};

const RefusedCase kRefusedCases[] = {
    {{"-q"}, "未知选项 -q (unknown option)"},
    {{"--quiet"}, "未知选项 --quiet (unknown option)"},
    // Short letters do not combine.
    {{"-zv", "5"}, "未知选项 -zv (unknown option)"},
    // A flag takes no value.
    {{"--hanzi=1"}, "未知选项 --hanzi=1 (unknown option)"},
    // Names are whole words, not prefixes.
    {{"--vers", "5"}, "未知选项 --vers (unknown option)"},
    {{"text", "-v"}, "选项 -v 缺少取值 (option -v needs a value)"},
    {{"--output"}, "选项 --output 缺少取值 (option --output needs a value)"},
    // The first fault is the one reported.
    {{"-q", "-v"}, "未知选项 -q (unknown option)"},
};

TEST(CommandArgumentsRead, RefusesUnknownOptionsAndMissingValues)
{
    for (const RefusedCase& c : kRefusedCases) {
        const QByteArrayList arguments = Bytes(c.arguments);
        const CommandArguments read(arguments, EncodeOptions());
        EXPECT_FALSE(read.ok()) << Shown(arguments);
        EXPECT_EQ(read.error().toStdString(), c.error) << Shown(arguments);
    }
}

TEST(CommandArgumentsRead, PositionalArgumentsKeepTheirBytes)
{
    // A file name that is not UTF-8 must still open: the bytes are kept as given.
    const QByteArray name("caf\xe9.png");
    const CommandArguments read({QByteArray("-z"), name}, EncodeOptions());
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.positionalBytes().size(), 1);
    EXPECT_EQ(read.positionalBytes().front(), name);
}

TEST(CommandLineChoice, CommandWordsHelpAndUnknownWordsGoToTheCommandLine)
{
    const struct {
        std::vector<const char*> arguments;
        bool commandLine;
    } cases[] = {
        {{"qrtool"}, false},
        {{"qrtool", "--help"}, true},
        {{"qrtool", "-h"}, true},
        {{"qrtool", "help"}, true},
        {{"qrtool", "--version"}, true},
        {{"qrtool", "decode", "a.png"}, true},
        {{"qrtool", "encode"}, true},
        {{"qrtool", "batch"}, true},
        // Qt's own window options start the window.
        {{"qrtool", "-platform", "offscreen"}, false},
        // An existing file is opened in the window, even one named like a command word's
        // neighbour; a word that is neither is an unknown command, said so by the command line.
        {{"qrtool", "/"}, false},
        {{"qrtool", "/no/such/picture.png"}, true},
        {{"qrtool", "decod"}, true},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        EXPECT_EQ(IsCommandLine(int(c.arguments.size()), argv.data()), c.commandLine)
            << Shown(Bytes(c.arguments));
    }
}

} // namespace
