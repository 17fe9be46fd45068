#include "app/cli/text_output.h"

namespace {

// The C1 controls (NEL U+0085 and CSI U+009B among them) and the Unicode line and paragraph
// separators, which line-splitting readers (Python's splitlines, some terminals) take as the end
// of a line or the start of a command, though they are not ASCII controls.
bool SplitsLines(QChar c)
{
    return (c.unicode() >= 0x80 && c.unicode() <= 0x9F) || c.unicode() == 0x2028 ||
           c.unicode() == 0x2029;
}

void AppendEscaped(QString& out, QChar c)
{
    switch (c.unicode()) {
    case '\\':
        out += QLatin1String("\\\\");
        return;
    case '\n':
        out += QLatin1String("\\n");
        return;
    case '\r':
        out += QLatin1String("\\r");
        return;
    case '\t':
        out += QLatin1String("\\t");
        return;
    default:
        break;
    }
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else if (SplitsLines(c))
        out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
        out += c;
}

} // namespace

std::optional<TextReading> InterpretationNamed(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("auto"))
        return TextReading::Auto;
    if (lower == QLatin1String("utf-8") || lower == QLatin1String("utf8"))
        return TextReading::Utf8;
    if (lower == QLatin1String("gbk") || lower == QLatin1String("gb18030") ||
        lower == QLatin1String("gb2312"))
        return TextReading::Gbk;
    if (lower == QLatin1String("sjis") || lower == QLatin1String("shift_jis") ||
        lower == QLatin1String("shift-jis"))
        return TextReading::ShiftJis;
    if (lower == QLatin1String("latin1") || lower == QLatin1String("latin-1") ||
        lower == QLatin1String("iso-8859-1"))
        return TextReading::Latin1;
    if (lower == QLatin1String("hex"))
        return TextReading::Hex;
    return std::nullopt;
}

QString EscapedLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        AppendEscaped(out, c);
    return out;
}

QString EscapedName(const QByteArray& name)
{
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8() == name)
        return EscapedLine(text);
    // Not valid UTF-8: ASCII as it is (escaped where needed), every other byte as \xHH.
    QString out;
    for (const char byte : name) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80)
            AppendEscaped(out, QLatin1Char(byte));
        else
            out += QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString JsonString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || SplitsLines(c))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}
