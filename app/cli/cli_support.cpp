/*
 * Turns the bytes of one command's arguments into options, positional arguments and an error text,
 * and writes Qt strings to the standard streams as UTF-8. The constructor of CommandArguments does
 * all the parsing in one pass; afterwards the object is only read. Parsing stops at the first
 * error and keeps what was read until then, so a caller has to look at ok() before it relies on
 * the values.
 */
#include "app/cli/cli_support.h"

#include "app/launch/command_words.h"

#include <cstdio>
#include <cstring>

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
    return QString::fromStdString(VersionLineUtf8());
}

QString HelpText()
{
    return QString::fromStdString(HelpTextUtf8());
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

CommandArguments::CommandArguments(const QByteArrayList& arguments,
                                   const std::vector<CommandOption>& options)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString argument = QString::fromUtf8(arguments[i]);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            positional_.append(argument);
            positionalBytes_.append(arguments[i]);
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
            // An option without a short form has '\0' here, which an argument from argv cannot
            // hold. A value cannot be joined to the letter: "-v5" has three characters and ends up
            // unknown.
            for (const CommandOption& option : options)
                if (QLatin1Char(option.shortName) == argument[1])
                    matched = &option;
        }
        if (matched == nullptr || (!matched->takesValue && inlineValue)) {
            error_ = QStringLiteral("未知选项 %1 (unknown option)").arg(argument);
            return;
        }
        if (!matched->takesValue) {
            // A flag is stored with a null string, so has() finds it and value() gives an empty
            // string rather than nullopt.
            values_.insert(matched->name, QString());
        } else if (inlineValue) {
            values_.insert(matched->name, *inlineValue);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like: in "-o --help" the value is
            // "--help" and no help is asked for.
            values_.insert(matched->name, QString::fromUtf8(arguments[++i]));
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
