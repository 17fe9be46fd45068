#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the commands share: exit statuses, output and option reading.

inline constexpr int kExitDone = 0;
inline constexpr int kExitNothingRead = 1;
inline constexpr int kExitError = 2;

// Writes text as UTF-8 to standard output or, for messages, to standard error.
void PrintOut(const QString& text);
void PrintError(const QString& text);

// "qrtool <version>" and a line end, what --version prints.
QString VersionLine();

// The bilingual usage text, under the version line.
QString HelpText();

// One option a command accepts: "--name", and "-x" for its short letter.
struct CommandOption {
    QString name;
    char shortName;
    bool takesValue;
};

// The reason for an errno value, from the C library ("No such file or directory").
QString ErrnoText(int error);

// Options and positional arguments of one command. Options take the forms "--name value",
// "--name=value" and "-x value"; "--" ends the options; "--help" and "-h" ask for the help.
// Arguments arrive as the bytes the shell passed: option values are read as UTF-8, while
// positional arguments are also kept as bytes, so a file name that is not valid UTF-8 still
// opens.
class CommandArguments {
public:
    CommandArguments(const QByteArrayList& arguments, const std::vector<CommandOption>& options);

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    bool helpAsked() const { return help_; }

    bool has(const QString& name) const { return values_.contains(name); }
    std::optional<QString> value(const QString& name) const;
    const QStringList& positional() const { return positional_; }
    const QByteArrayList& positionalBytes() const { return positionalBytes_; }

private:
    QString error_;
    bool help_ = false;
    QHash<QString, QString> values_;
    QStringList positional_;
    QByteArrayList positionalBytes_;
};
