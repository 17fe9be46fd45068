/*
 * Tells whether decoded text is a web address or a Wi-Fi network and pulls out its parts. Both
 * parsers keep no state and answer nullopt for text that does not fit, so ordinary text passes
 * through them without an error. SecurityLabel works on the network a successful parse returns.
 */
#include "pages/decode/record_payload.h"

#include <QRegularExpression>

std::optional<QUrl> WebAddressOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Whitespace inside the text is refused before parsing, because TolerantMode would encode a
    // space instead of rejecting it.
    if (trimmed.isEmpty() || trimmed.contains(QRegularExpression(QStringLiteral("\\s"))))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<WifiNetwork> WifiNetworkOf(const QString& text)
{
    const QString prefix = QStringLiteral("WIFI:");
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    WifiNetwork network;
    bool named = false;
    // Fields "K:value;" up to the closing ";" (or the end); a backslash takes the next
    // character as it is.
    qsizetype at = prefix.size();
    // For "WIFI:T:WPA;S:a\;b;;" the first pass stores WPA and leaves at on the S, the second
    // stores "a;b", and the ";" after it ends the loop. Unknown keys are skipped, and a repeated
    // key keeps its last value.
    while (at < text.size() && text[at] != QLatin1Char(';')) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'), at);
        if (colon < 0)
            return std::nullopt;
        const QString key = text.mid(at, colon - at).toUpper();
        QString value;
        at = colon + 1;
        for (; at < text.size() && text[at] != QLatin1Char(';'); ++at) {
            if (text[at] == QLatin1Char('\\') && at + 1 < text.size())
                ++at;
            value += text[at];
        }
        ++at; // past the ";"
        if (key == QLatin1String("S")) {
            network.name = value;
            // An S field with an empty value still counts as named.
            named = true;
        } else if (key == QLatin1String("T")) {
            network.security = value;
        } else if (key == QLatin1String("P")) {
            network.password = value;
        } else if (key == QLatin1String("H")) {
            network.hidden = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
    }
    if (!named)
        return std::nullopt;
    return network;
}

QString SecurityLabel(const WifiNetwork& network)
{
    const QString type = network.security.toUpper();
    if (type.isEmpty() || type == QLatin1String("NOPASS"))
        return QStringLiteral("无密码");
    if (type == QLatin1String("WPA") || type == QLatin1String("WPA2"))
        return QStringLiteral("WPA/WPA2");
    if (type == QLatin1String("SAE") || type == QLatin1String("WPA3"))
        return QStringLiteral("WPA3");
    return network.security;
}
