// Which decoded texts are offered for opening as web addresses, and how Wi-Fi payloads read.
#include "pages/decode/record_payload.h"

#include <gtest/gtest.h>

namespace {

// One decoded text, written as UTF-8, and whether WebAddressOf should return a value for it. Only
// the presence of a result is compared, not the address itself.
struct AddressCase {
    const char* text;
    bool offered;
};

const AddressCase kAddressCases[] = {
    {"https://example.com", true},
    {"http://example.com/a/b?c=d&e=%20f#top", true},
    {"  https://example.com/padded  \r\n", true},
    {"HTTPS://EXAMPLE.COM/", true},
    {"https://例子.测试/路径", true},
    {"ftp://example.com/file", false},
    {"javascript:alert(1)", false},
    {"file:///etc/passwd", false},
    {"mailto:someone@example.com", false},
    {"example.com", false},
    {"https://", false},
    {"https://example.com and more words", false},
    {"see https://example.com", false},
    {"https://exa mple.com", false},
    {"", false},
};

TEST(WebAddressOf, OffersOnlyWholeHttpAddresses)
{
    for (const AddressCase& c : kAddressCases)
        EXPECT_EQ(WebAddressOf(QString::fromUtf8(c.text)).has_value(), c.offered) << c.text;
}

// What a Wi-Fi payload should read as. Where network is false the later fields are only
// placeholders, since the loop moves on before comparing them.
struct WifiCase {
    const char* text;
    bool network;
    const char* name;
    const char* security;
    const char* password;
    bool hidden;
    const char* label;
};

// Field order, letter case and the number of closing semicolons vary between rows, and a payload
// without S gives no network. Security keeps the payload's own spelling, so lower-case wpa stays
// wpa while its label is WPA/WPA2. A backslash makes the next character literal: the payload text
// a\;b\:c\\d reads as a;b:c\d.
const WifiCase kWifiCases[] = {
    {"WIFI:T:WPA;S:Home;P:secret;;", true, "Home", "WPA", "secret", false, "WPA/WPA2"},
    {"WIFI:S:Cafe;T:nopass;P:;;", true, "Cafe", "nopass", "", false, "无密码"},
    {"WIFI:S:Office;T:SAE;P:p4ss;H:true;;", true, "Office", "SAE", "p4ss", true, "WPA3"},
    {"WIFI:T:WEP;S:Old;P:12345;", true, "Old", "WEP", "12345", false, "WEP"},
    {"wifi:s:lower;t:wpa;p:x;;", true, "lower", "wpa", "x", false, "WPA/WPA2"},
    {"WIFI:S:a\\;b\\:c\\\\d;T:WPA;P:pa\\;ss\\\"w;;", true, "a;b:c\\d", "WPA", "pa;ss\"w", false,
     "WPA/WPA2"},
    {"WIFI:S:家里的网络;T:WPA;P:密码123;;", true, "家里的网络", "WPA", "密码123", false,
     "WPA/WPA2"},
    {"WIFI:S:NoType;;", true, "NoType", "", "", false, "无密码"},
    {"WIFI:T:WPA;P:nameless;;", false, "", "", "", false, ""},
    {"WIFI:garbage", false, "", "", "", false, ""},
    {"https://example.com", false, "", "", "", false, ""},
};

TEST(WifiNetworkOf, ReadsTheFieldsWithTheirEscapes)
{
    for (const WifiCase& c : kWifiCases) {
        const auto network = WifiNetworkOf(QString::fromUtf8(c.text));
        ASSERT_EQ(network.has_value(), c.network) << c.text;
        // The assertion above ends the whole test on a mismatch, so a missing result here was
        // expected, and the reads below never touch an empty optional.
        if (!network)
            continue;
        EXPECT_EQ(network->name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(network->security, QString::fromUtf8(c.security)) << c.text;
        EXPECT_EQ(network->password, QString::fromUtf8(c.password)) << c.text;
        EXPECT_EQ(network->hidden, c.hidden) << c.text;
        EXPECT_EQ(SecurityLabel(*network), QString::fromUtf8(c.label)) << c.text;
    }
}

} // namespace
