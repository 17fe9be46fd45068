/*
 * Fills the option lists and applies the chosen indexes to an encoder record, along with the text
 * limit those choices imply. Version and level indexes equal the numbers the record takes, so they
 * are stored without translation, and reordering the entries would change what gets encoded.
 */
#include "pages/generate/symbol_options.h"

#include "qrencode/qr_symbol.h"

#include <QComboBox>
#include <QString>

#include <cstring>

namespace {

constexpr int kLastVersion = 40;
constexpr int kModuleSizes = 20;

} // namespace

void FillVersionList(QComboBox* list)
{
    list->clear();
    list->insertItem(kVersionAutomaticIndex, QStringLiteral("自动"));
    for (int version = 1; version <= kLastVersion; ++version)
        list->insertItem(version, QString::number(version));
    list->setCurrentIndex(kVersionAutomaticIndex);
}

void FillLevelList(QComboBox* list)
{
    list->clear();
    list->insertItem(0, QStringLiteral("自动选择"));
    list->insertItem(1, QStringLiteral("低(7%)"));
    list->insertItem(2, QStringLiteral("中(15%)"));
    list->insertItem(3, QStringLiteral("强(25%)"));
    list->insertItem(4, QStringLiteral("高(30%)"));
    list->setCurrentIndex(kLevelAutomaticIndex);
}

void FillModuleSizeList(QComboBox* list)
{
    list->clear();
    for (int index = 0; index < kModuleSizes; ++index)
        list->insertItem(index, QString::number(ModuleSizePixels(index)));
    list->setCurrentIndex(kDefaultModuleSizeIndex);
}

void FillChineseEncodingList(QComboBox* list)
{
    list->clear();
    list->insertItem(kChineseOffIndex, QStringLiteral("禁止"));
    list->insertItem(1, QStringLiteral("启用 "));
    list->setCurrentIndex(kDefaultChineseIndex);
}

// Integer division drops the odd codeword: 19 codewords give 19 / 2 - 2 = 7 bytes. A version whose
// capacity cannot be queried gets the automatic limit.
int TextByteLimit(int versionIndex, int levelIndex)
{
    if (versionIndex == kVersionAutomaticIndex)
        return kAutomaticVersionLimit;
    QrCapacity capacity{};
    if (QueryQrCapacity(versionIndex, &capacity) != 0)
        return kAutomaticVersionLimit;
    // Automatic level counts as L, the level the encoder starts from.
    const int level = (levelIndex >= QrLevelL && levelIndex <= QrLevelH) ? levelIndex : QrLevelL;
    return capacity.codewords[level - QrLevelL] / 2 - 2;
}

void ApplyChoice(QrSymbol* symbol, const SymbolChoice& choice)
{
    symbol->symbology = QrSymbologyQrCode;
    symbol->inputMode = choice.chineseIndex != kChineseOffIndex ? QrInputGb2312 : QrInputBytes;
    symbol->levelOption = choice.levelIndex;
    symbol->versionOption = choice.versionIndex;
}

// Call this after ApplyChoice(), which sets inputMode and would undo the mark. One byte of 0x80 or
// more decides it; the cast matters because char may be signed, and 0xE4 would then compare as
// -28.
void MarkUtf8(QrSymbol* symbol, const QByteArray& bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            symbol->inputMode = QrInputUtf8;
            return;
        }
    }
}

// The length is bounded by the buffer size, so text that fills it without a terminator is not read
// past its end. The result is a copy and outlives the record.
QByteArray ErrorTextOf(const QrSymbol* symbol)
{
    return QByteArray(symbol->errorText, int(strnlen(symbol->errorText, QrErrorTextBytes)));
}
