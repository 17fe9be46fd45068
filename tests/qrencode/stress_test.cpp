// Any bytes, any options, any length: the encoder answers with a status and never misbehaves.
// Built also under AddressSanitizer and UBSan.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "qrencode/core/qr_tables.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"
#include "tests/common/test_seed.h"

namespace {

// One draw in three is an arbitrary int, negative ones included; the others come from the list,
// which crowds around the ends of the level and version ranges.
int PickOption(std::mt19937& random)
{
    static const int special[] = {INT_MIN, -100, -1, 0,  1,  2,    3,      4,
                                  5,       39,   40, 41, 58, 1000, INT_MAX};
    return random() % 3 == 0 ? int(random()) : special[random() % std::size(special)];
}

std::string PickBytes(std::mt19937& random)
{
    // Lengths cluster around the capacities, where the choices turn.
    static const int lengths[] = {1,    2,    7,    17,   18,   19,   20,   100, 1000,
                                  1273, 1663, 2331, 2953, 4296, 7089, 7090, 9000};
    const int base = lengths[random() % std::size(lengths)];
    // The base moves by -4 to +4, so 7089 yields 7085 to 7093, on both sides of the digit limit.
    // The lower bound of 1 keeps the string from being empty, since a base of 1 could otherwise
    // reach -3.
    const int length = std::max(1, base + int(random() % 9) - 4);
    std::string bytes(std::size_t(length), '\0');
    // Chosen once per string and not per character, so that a long run of one kind can come close
    // to the capacity of its mode.
    const int alphabet = int(random() % 4);
    for (char& c : bytes) {
        switch (alphabet) {
        case 0:
            c = char('0' + random() % 10);
            break;
        case 1:
            c = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[random() % 45];
            break;
        case 2:
            c = char(0xA1 + random() % 0x5E);
            break; // GB 2312 lead and trail bytes
        default:
            c = char(random());
            break;
        }
    }
    return bytes;
}

TEST(EncoderStress, RandomInputsAndOptions)
{
    std::mt19937 random(TestSeed("RandomInputsAndOptions", 31337));
    for (int trial = 0; trial < 300; ++trial) {
        QrSymbolOwner symbol = NewQrSymbol();
        ASSERT_NE(symbol, nullptr);
        symbol->symbology = random() % 10 == 0 ? PickOption(random) : QrSymbologyQrCode;
        symbol->levelOption = PickOption(random);
        symbol->versionOption = PickOption(random);
        symbol->inputMode = random() % 2 ? 5 : PickOption(random);
        const std::string bytes = PickBytes(random);
        // One call in eight gets a length other than the real size. The remainder lies between
        // -size and +size, so the encoder is never told to read past the string; 0 makes it
        // measure up to the first NUL, and a negative value must be refused.
        const int length =
            random() % 8 == 0 ? PickOption(random) % int(bytes.size() + 1) : int(bytes.size());
        QrSymbol before;
        std::memcpy(&before, symbol.get(), sizeof before);

        const int status = EncodeQrSymbol(symbol.get(), bytes.c_str(), length);
        SCOPED_TRACE("trial " + std::to_string(trial) + " status " + std::to_string(status));
        if (status == 0) {
            EXPECT_TRUE(IsQrVersion(symbol->versionOption));
            EXPECT_TRUE(IsQrLevel(symbol->levelOption));
            EXPECT_EQ(symbol->rows, SymbolSize(symbol->versionOption));
            EXPECT_TRUE(QrModuleDark(*symbol, 0, 0));
            EXPECT_STREQ(symbol->errorText, "");
            // A valid requested version is binding, whereas a valid level is only a minimum that
            // the encoder may raise when the text leaves room.
            if (IsQrVersion(before.versionOption)) {
                EXPECT_EQ(symbol->versionOption, before.versionOption);
            }
            if (IsQrLevel(before.levelOption)) {
                EXPECT_GE(symbol->levelOption, before.levelOption);
            }
            std::vector<std::uint8_t> jpeg;
            EXPECT_EQ(WriteSymbolJpegToMemory(symbol.get(), 1 + int(random() % 3), jpeg), 1);
        } else {
            EXPECT_GE(status, 5);
            EXPECT_EQ(std::strncmp(symbol->errorText, "error: ", 7), 0) << symbol->errorText;
            // The new error text is copied into the snapshot first, so the comparison covers
            // everything except that one field.
            std::memcpy(before.errorText, symbol->errorText, sizeof before.errorText);
            EXPECT_EQ(std::memcmp(&before, symbol.get(), sizeof before), 0)
                << "a failure changed more than the text";
        }
    }
}

TEST(EncoderStress, LengthsAroundEveryCapacity)
{
    // For every level: digits up to the version-40 limit and one past it; bytes likewise.
    struct Limit {
        int level;
        int digits;
        int bytes;
    };
    // The digit limits fill version 40 exactly: at level 4, 3057 digits take 1019 x 10 + 18 =
    // 10208 bits, which is 8 x 1276. The byte limits leave four bits: 1273 bytes take 20 + 10184 =
    // 10204. One more character overflows in either case.
    const Limit limits[] = {{1, 7089, 2953}, {2, 5596, 2331}, {3, 3993, 1663}, {4, 3057, 1273}};
    for (const Limit& l : limits) {
        for (int extra = 0; extra <= 1; ++extra) {
            QrSymbolOwner digits = NewQrSymbol();
            digits->symbology = QrSymbologyQrCode;
            // The version stays at 0, so the encoder may go up to 40 and a failure concerns the
            // level, not a requested version.
            digits->levelOption = l.level;
            EXPECT_EQ(EncodeQrSymbol(digits.get(),
                                     std::string(std::size_t(l.digits + extra), '9').c_str(), 0),
                      extra ? QrStatusTooLong : 0)
                << "level " << l.level;
            QrSymbolOwner bytes = NewQrSymbol();
            bytes->symbology = QrSymbologyQrCode;
            bytes->levelOption = l.level;
            EXPECT_EQ(EncodeQrSymbol(bytes.get(),
                                     std::string(std::size_t(l.bytes + extra), 'x').c_str(), 0),
                      extra ? QrStatusTooLong : 0)
                << "level " << l.level;
            if (extra) {
                EXPECT_STREQ(bytes->errorText,
                             "error: Input too long for selected error correction level");
            }
        }
    }
}

} // namespace
