#pragma once

#include <QByteArray>

class QComboBox;
struct QrSymbol;

// The four option lists both generation pages share. Entries sit at fixed indexes and are read
// back by index; the functions below turn an index into its meaning.

inline constexpr int kVersionAutomaticIndex = 0;  // 1..40 are versions 1..40
inline constexpr int kLevelAutomaticIndex = 0;    // 1..4 are L, M, Q, H
inline constexpr int kDefaultModuleSizeIndex = 4; // "5" pixels
inline constexpr int kChineseOffIndex = 0;
inline constexpr int kDefaultChineseIndex = 1;

// The byte limit when the version is chosen automatically.
inline constexpr int kAutomaticVersionLimit = 300;

void FillVersionList(QComboBox* list);
void FillLevelList(QComboBox* list);
void FillModuleSizeList(QComboBox* list);
void FillChineseEncodingList(QComboBox* list);

// The most text bytes the chosen version and level allow: 300 for an automatic version,
// otherwise half the data codewords of the version at the chosen level (L when automatic),
// less 2.
int TextByteLimit(int versionIndex, int levelIndex);

// Pixels per module for a module-size list index.
inline int ModuleSizePixels(int moduleSizeIndex)
{
    return moduleSizeIndex + 1;
}

// The options a page reads from its lists when it generates.
struct SymbolChoice {
    int versionIndex = kVersionAutomaticIndex;
    int levelIndex = kLevelAutomaticIndex;
    int moduleSizeIndex = kDefaultModuleSizeIndex;
    int chineseIndex = kDefaultChineseIndex;
};

// Sets the record's options for QR Code from the chosen list indexes.
void ApplyChoice(QrSymbol* symbol, const SymbolChoice& choice);

// Marks text bytes as UTF-8 (ECI 26) when they are not plain ASCII; ASCII reads the same in
// every interpretation and is left without a designator.
void MarkUtf8(QrSymbol* symbol, const QByteArray& bytes);

// The record's error text as the pages show it.
QByteArray ErrorTextOf(const QrSymbol* symbol);
