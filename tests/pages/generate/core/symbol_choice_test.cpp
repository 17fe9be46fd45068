#include "pages/generate/core/symbol_choice.h"
#include "qrencode/qr_symbol.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

TEST(TextByteLimit, HalfTheDataCodewordsLessTwo)
{
    // Data codewords from the standard's capacity table, not from our own tables.
    const struct {
        int version;
        LevelChoice level;
        int limit;
    } cases[] = {
        {1, LevelChoice::L, 19 / 2 - 2},
        {1, LevelChoice::H, 9 / 2 - 2},
        {2, LevelChoice::M, 28 / 2 - 2},
        {10, LevelChoice::Q, 154 / 2 - 2},
        {40, LevelChoice::L, 2956 / 2 - 2},
        {40, LevelChoice::H, 1276 / 2 - 2},
        // An automatic level counts as L, where the encoder starts.
        {10, LevelChoice::Automatic, 274 / 2 - 2},
        // An automatic version has its own limit, whatever the level.
        {kAutomaticVersion, LevelChoice::H, kAutomaticVersionLimit},
        {kAutomaticVersion, LevelChoice::Automatic, kAutomaticVersionLimit},
        // A version the encoder does not know falls back to the automatic limit.
        {41, LevelChoice::L, kAutomaticVersionLimit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextByteLimit(c.version, c.level), c.limit)
            << "version " << c.version << " level " << int(c.level);
}

TEST(ApplyChoice, TheEncoderMakesWhatWasChosen)
{
    // The encoder raises the level where the version leaves room, so each text fills its
    // version at the level asked (byte capacities from the standard: version 1 holds 17, 14,
    // 11 and 7 bytes at L, M, Q and H, version 3 holds 53, 42, 32 and 24).
    const struct {
        SymbolChoice choice;
        QByteArray text;
        int version; // made, 1..40
        int level;   // made, QrLevelL..QrLevelH
    } cases[] = {
        {{1, LevelChoice::L, 1, false}, "abcdefghijklmno", 1, QrLevelL},
        {{1, LevelChoice::M, 5, false}, "abcdefghijkl", 1, QrLevelM},
        {{3, LevelChoice::Q, 5, false}, QByteArray(30, 'x'), 3, QrLevelQ},
        {{40, LevelChoice::H, 20, true}, "HELLO", 40, QrLevelH},
        // Automatic version: the smallest that holds the text at the level asked.
        {{kAutomaticVersion, LevelChoice::Automatic, 5, false}, "abcdefghijklmno", 1, QrLevelL},
        {{kAutomaticVersion, LevelChoice::H, 5, false}, "abcdefghijklmno", 3, QrLevelH},
    };
    for (const auto& c : cases) {
        const QrSymbolOwner symbol = NewQrSymbol();
        ASSERT_NE(symbol, nullptr);
        ApplyChoice(symbol.get(), c.choice);
        EXPECT_EQ(symbol->inputMode, c.choice.hanzi ? QrInputGb2312 : QrInputBytes);
        ASSERT_EQ(EncodeQrSymbol(symbol.get(), c.text.constData(), int(c.text.size())), QrStatusOk)
            << ErrorTextOf(symbol.get()).toStdString();
        EXPECT_EQ(symbol->versionOption, c.version)
            << c.text.toStdString() << ", asked version " << c.choice.version;
        EXPECT_EQ(symbol->levelOption, c.level)
            << c.text.toStdString() << ", asked level " << int(c.choice.level);
    }
}

TEST(MarkUtf8, OnlyTextBeyondAsciiGetsTheDesignator)
{
    const struct {
        QByteArray bytes;
        int mode;
    } cases[] = {
        {"plain ascii", QrInputBytes},
        {"", QrInputBytes},
        {"caf\xc3\xa9", QrInputUtf8},
        {"\xe4\xb8\xad", QrInputUtf8},
    };
    for (const auto& c : cases) {
        const QrSymbolOwner symbol = NewQrSymbol();
        ASSERT_NE(symbol, nullptr);
        ApplyChoice(symbol.get(), {kAutomaticVersion, LevelChoice::Automatic, 5, false});
        MarkUtf8(symbol.get(), c.bytes);
        EXPECT_EQ(symbol->inputMode, c.mode) << c.bytes.toStdString();
    }
}

} // namespace
