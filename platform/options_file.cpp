/*
 * Keeps the program's options in a small INI-style text file. Loading reads and parses the whole
 * file and looks up one key; saving reads it, changes or appends one entry, and writes everything
 * back through an atomic replace. ParseOptions and FormatOptions must mirror each other, as must
 * Unquoted and Quoted, because every save passes all the other keys through both directions.
 * Nothing is cached between calls.
 */
#include "platform/options_file.h"

#include "platform/app_dir.h"
#include "platform/atomic_file.h"

#include <QFile>

#include <cerrno>

namespace {

// Far beyond the few keys the program keeps; a longer file is not ours to rewrite.
constexpr std::size_t kMaxOptionsBytes = 64 * 1024;

// QSettings' name for keys outside any group, so that files it wrote read the same.
const QString kNoGroup = QStringLiteral("General");

// Splits at the first slash only, as NameOf does: "a/b/c" is name "b/c" in group "a", and
// ParseOptions joins them back to the same key.
QString GroupOf(const QString& key)
{
    const qsizetype slash = key.indexOf(u'/');
    return slash < 0 ? kNoGroup : key.left(slash);
}

QString NameOf(const QString& key)
{
    const qsizetype slash = key.indexOf(u'/');
    return slash < 0 ? key : key.mid(slash + 1);
}

QString Unquoted(const QString& quoted)
{
    QString value;
    // The bounds leave out the surrounding quotes.
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        QChar c = quoted[i];
        // A backslash directly before the closing quote has nothing to escape and is kept as a
        // character.
        if (c == u'\\' && i + 2 < quoted.size()) {
            const QChar next = quoted[++i];
            if (next == u'n')
                c = u'\n';
            else if (next == u'r')
                c = u'\r';
            else if (next == u't')
                c = u'\t';
            else if (next == u'x' && i + 4 < quoted.size()) {
                // Exactly four hex digits are taken, matching what Quoted writes: \x0007 gives the
                // single character 7. If they are not hex, the "x" stands for itself.
                bool ok = false;
                const ushort code = quoted.mid(i + 1, 4).toUShort(&ok, 16);
                c = ok ? QChar(code) : next;
                if (ok)
                    i += 4;
            } else
                c = next;
        }
        value += c;
    }
    return value;
}

bool NeedsQuotes(const QString& value)
{
    if (value.isEmpty())
        return false;
    // ParseOptions trims unquoted values, so blanks at either end would be lost. QSettings gives a
    // leading "@" a special meaning.
    if (value.front().isSpace() || value.back().isSpace() || value.front() == u'@')
        return true;
    // A bare line break would split the entry over two lines; the punctuation has a meaning of its
    // own to QSettings.
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c == u'"' || c == u'\\' || c == u';' || c == u',' || c == u'=')
            return true;
    }
    return false;
}

QString Quoted(const QString& value)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\', quoted += c;
        else if (c == u'\n')
            quoted += QStringLiteral("\\n");
        else if (c == u'\r')
            quoted += QStringLiteral("\\r");
        else if (c == u'\t')
            quoted += QStringLiteral("\\t");
        else if (c.unicode() < 0x20)
            quoted += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            quoted += c;
    }
    return quoted + u'"';
}

QString OptionsPath()
{
    return AppFile(kOptionsFile);
}

// The stored entries: 0 and entries filled (none when there is no file), or the errno value.
int ReadOptions(QList<OptionEntry>& entries)
{
    entries.clear();
    std::string bytes;
    const int error =
        ReadWorkingFile(QFile::encodeName(OptionsPath()).toStdString(), kMaxOptionsBytes, bytes);
    // A missing file counts as empty, so the first SaveOption can create it.
    if (error == ENOENT)
        return 0;
    if (error != 0)
        return error;
    // Refused whole, which also makes SaveOption stop before it overwrites the file.
    if (bytes.size() > kMaxOptionsBytes)
        return EFBIG;
    entries = ParseOptions(QByteArray::fromStdString(bytes));
    return 0;
}

} // namespace

QList<OptionEntry> ParseOptions(const QByteArray& text)
{
    QList<OptionEntry> entries;
    QString group = kNoGroup;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also removes the CR that CR LF files leave after the split at LF.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // The first "=" separates, so a value may contain more of them. Lines without one, or with
        // nothing before it, are skipped.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString name = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = Unquoted(value);
        // Keys in the default group lose its name, so callers ask for "name" and not
        // "General/name".
        const QString key = group == kNoGroup ? name : group + u'/' + name;
        bool replaced = false;
        for (OptionEntry& entry : entries) {
            if (entry.key == key) {
                entry.value = value; // the last one wins, as in QSettings
                replaced = true;
            }
        }
        if (!replaced)
            entries.append({key, value});
    }
    return entries;
}

QByteArray FormatOptions(const QList<OptionEntry>& entries)
{
    // Grouped in the order each group first appears.
    QStringList groups;
    // Entries of one group need not be adjacent: a/x, b/y, a/z come out as [a] with x and z, then
    // [b] with y.
    for (const OptionEntry& entry : entries) {
        if (!groups.contains(GroupOf(entry.key)))
            groups.append(GroupOf(entry.key));
    }
    QString text;
    for (const QString& group : groups) {
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + group + QStringLiteral("]\n");
        for (const OptionEntry& entry : entries) {
            if (GroupOf(entry.key) != group)
                continue;
            const QString value = NeedsQuotes(entry.value) ? Quoted(entry.value) : entry.value;
            text += NameOf(entry.key) + u'=' + value + u'\n';
        }
    }
    return text.toUtf8();
}

QVariant LoadOption(const QString& key, const QVariant& fallback, int* error)
{
    QList<OptionEntry> entries;
    // After a read error the list is empty, so the caller gets fallback and can tell the cases
    // apart only through error.
    const int readError = ReadOptions(entries);
    if (error)
        *error = readError;
    for (const OptionEntry& entry : entries) {
        if (entry.key == key)
            return entry.value;
    }
    return fallback;
}

int SaveOption(const QString& key, const QVariant& value)
{
    QList<OptionEntry> entries;
    // Going on after a failed read would write a file holding this one key and lose the rest.
    if (const int error = ReadOptions(entries))
        return error;
    const QString text = value.toString();
    bool found = false;
    for (OptionEntry& entry : entries) {
        if (entry.key == key) {
            entry.value = text;
            found = true;
        }
    }
    if (!found)
        entries.append({key, text});
    // The file is rebuilt from the entries alone, so comment lines and skipped lines do not
    // survive a save.
    return WriteFileAtomically(OptionsPath(), FormatOptions(entries), FileRole::WorkingFile);
}
