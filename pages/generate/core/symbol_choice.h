#pragma once

#include <QByteArray>

struct QrSymbol;

// What a user chooses for a symbol, as plain values: the generation pages read it from their
// lists, the command line from its options.

// The error-correction level asked for; Automatic lets the encoder choose, starting from L.
enum class LevelChoice { Automatic, L, M, Q, H };

inline constexpr int kAutomaticVersion = 0;
inline constexpr int kLargestVersion = 40;
inline constexpr int kLargestModulePixels = 20;
inline constexpr int kDefaultModulePixels = 5;

// The byte limit when the version is chosen automatically.
inline constexpr int kAutomaticVersionLimit = 300;

struct SymbolChoice {
    int version = kAutomaticVersion; // 1..40, or kAutomaticVersion
    LevelChoice level = LevelChoice::Automatic;
    int modulePixels = kDefaultModulePixels; // 1..kLargestModulePixels
    bool hanzi = true;                       // GB 2312 text in Hanzi mode
};

// The most text bytes the version and level allow: kAutomaticVersionLimit for an automatic
// version, otherwise half the data codewords of the version at the level (L when automatic),
// less 2.
int TextByteLimit(int version, LevelChoice level);

// Sets the record's options for QR Code from the choice.
void ApplyChoice(QrSymbol* symbol, const SymbolChoice& choice);

// Marks text bytes as UTF-8 (ECI 26) when they are not plain ASCII; ASCII reads the same in
// every interpretation and is left without a designator.
void MarkUtf8(QrSymbol* symbol, const QByteArray& bytes);

// The record's error text as the pages show it.
QByteArray ErrorTextOf(const QrSymbol* symbol);
