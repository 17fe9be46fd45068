/*
 * Converts between QString and GBK bytes, falling back to the locale's encoding when Qt offers no
 * GBK codec, and normalises line breaks.
 */
#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray ToGbk(const QString& text)
{
    // Stateless makes each call stand alone: half a surrogate pair at the end is not held over for
    // the next call.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return text.toLocal8Bit();
    return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return QString::fromLocal8Bit(bytes);
    return decoder.decode(bytes);
}

QString CharactersOutsideGbk(const QString& text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    // Without a GBK codec nothing can be tested, so no character is reported.
    if (!encoder.isValid())
        return QString();
    QString outside;
    for (qsizetype at = 0; at < text.size();) {
        // One character: a surrogate pair stays together.
        const qsizetype units =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                                : 1;
        const QStringView character = QStringView(text).mid(at, units);
        at += units;
        // Lost characters come out as '?' or, for a broken surrogate, as nothing.
        const QByteArray bytes = encoder.encode(character);
        // A real "?" also encodes to "?", so it is excluded by name.
        if (character != u"?" && (bytes.isEmpty() || bytes == "?") && !outside.contains(character))
            outside += character;
    }
    return outside;
}

qsizetype GbkLength(const QString& text)
{
    return ToGbk(text).size();
}

QString WithCrLf(const QString& text)
{
    QString lf = text;
    // Pairs must shrink first, or the CR pass would turn each CR LF into two breaks: "a\r\nb\rc"
    // becomes "a\nb\nc", then "a\r\nb\r\nc".
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return lf;
}
