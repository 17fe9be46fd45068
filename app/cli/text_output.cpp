#include "app/cli/text_output.h"

#include "platform/gbk.h"

#include <QStringDecoder>

namespace {

// The text when the bytes are valid in the character set, else nothing.
std::optional<QString> DecodeStrictly(const QByteArray& bytes, const char* encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.isValid() || decoder.hasError())
        return std::nullopt;
    return text;
}

bool HoldsKana(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3040 && c.unicode() <= 0x30FF)
            return true;
    return false;
}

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

// Character sets by ECI designator value, as readers and generators assign them. 0 and 2 are
// the older designators of code page 437, 1 the older one of ISO-8859-1.
struct EciEntry {
    int eci;
    const char* name;
};
constexpr EciEntry kEciCharacterSets[] = {
    {0, "ibm437"},        {1, "iso-8859-1"},    {2, "ibm437"},        {3, "iso-8859-1"},
    {4, "iso-8859-2"},    {5, "iso-8859-3"},    {6, "iso-8859-4"},    {7, "iso-8859-5"},
    {8, "iso-8859-6"},    {9, "iso-8859-7"},    {10, "iso-8859-8"},   {11, "iso-8859-9"},
    {12, "iso-8859-10"},  {13, "iso-8859-11"},  {15, "iso-8859-13"},  {16, "iso-8859-14"},
    {17, "iso-8859-15"},  {18, "iso-8859-16"},  {20, "shift_jis"},    {21, "windows-1250"},
    {22, "windows-1251"}, {23, "windows-1252"}, {24, "windows-1256"}, {25, "utf-16be"},
    {26, "utf-8"},        {27, "us-ascii"},     {28, "big5"},         {29, "gb18030"},
    {30, "euc-kr"},       {31, "gb18030"},      {32, "gb18030"},      {33, "utf-16le"},
    {34, "utf-32be"},     {35, "utf-32le"},     {170, "us-ascii"},
};

} // namespace

const char* EciCharacterSet(int eci)
{
    for (const EciEntry& entry : kEciCharacterSets)
        if (entry.eci == eci)
            return entry.name;
    return nullptr;
}

std::optional<Interpretation> InterpretationNamed(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("auto"))
        return Interpretation::Auto;
    if (lower == QLatin1String("utf-8") || lower == QLatin1String("utf8"))
        return Interpretation::Utf8;
    if (lower == QLatin1String("gbk") || lower == QLatin1String("gb18030") ||
        lower == QLatin1String("gb2312"))
        return Interpretation::Gbk;
    if (lower == QLatin1String("sjis") || lower == QLatin1String("shift_jis") ||
        lower == QLatin1String("shift-jis"))
        return Interpretation::ShiftJis;
    if (lower == QLatin1String("latin1") || lower == QLatin1String("latin-1") ||
        lower == QLatin1String("iso-8859-1"))
        return Interpretation::Latin1;
    if (lower == QLatin1String("hex"))
        return Interpretation::Hex;
    return std::nullopt;
}

InterpretedText InterpretBytes(const QByteArray& bytes, Interpretation interpretation, int eci)
{
    switch (interpretation) {
    case Interpretation::Utf8:
        return {QString::fromUtf8(bytes), "utf-8"};
    case Interpretation::Gbk:
        return {FromGbk(bytes), "gbk"};
    case Interpretation::ShiftJis:
        return {QStringDecoder("Shift_JIS", QStringConverter::Flag::Stateless).decode(bytes),
                "shift_jis"};
    case Interpretation::Latin1:
        return {QString::fromLatin1(bytes), "iso-8859-1"};
    case Interpretation::Hex:
        return {QString::fromLatin1(bytes.toHex()), "hex"};
    case Interpretation::Auto:
        break;
    }
    // GB 2312 (29) and GBK (31) are read as GB 18030, which holds both. A designator whose
    // character set this system cannot read, or bytes not valid in it (a code made wrongly),
    // leave the choice to the guesses below.
    if (const char* named = EciCharacterSet(eci))
        if (auto text = DecodeStrictly(bytes, named))
            return {*text, named};
    if (auto text = DecodeStrictly(bytes, "UTF-8"))
        return {*text, "utf-8"};
    const std::optional<QString> shiftJis = DecodeStrictly(bytes, "Shift_JIS");
    if (shiftJis && HoldsKana(*shiftJis))
        return {*shiftJis, "shift_jis"};
    if (auto text = DecodeStrictly(bytes, "GB18030"))
        return {*text, "gb18030"};
    if (shiftJis)
        return {*shiftJis, "shift_jis"};
    return {QString::fromLatin1(bytes), "iso-8859-1"};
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
