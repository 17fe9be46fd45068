#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What a decoded record holds beyond plain text: a web address or a Wi-Fi network.

// The web address the text is, when the whole text (surrounding spaces aside) is one http or
// https address with a host; otherwise nullopt. Nothing else is ever offered for opening.
std::optional<QUrl> WebAddressOf(const QString& text);

// A Wi-Fi network in the common "WIFI:T:WPA;S:name;P:secret;;" form; fields in any order,
// "\" escaping ";", ",", ":", "\" and '"' in values.
struct WifiNetwork {
    QString name;        // S
    QString security;    // T as given: WPA, WEP, SAE, nopass, or empty
    QString password;    // P
    bool hidden = false; // H:true
};

std::optional<WifiNetwork> WifiNetworkOf(const QString& text);

// The security type as shown: "WPA/WPA2", "WPA3", "WEP", "无密码" (none) or the given text.
QString SecurityLabel(const WifiNetwork& network);
