/*
 * Translates a user's choice into the encoder's record options and into the byte limit for a text.
 * ApplyChoice() has to run before MarkUtf8(), since both set inputMode.
 */
#include "pages/generate/core/symbol_choice.h"

#include "qrencode/qr_symbol.h"

#include <cstring>

namespace {

// The record's levelOption for a level choice: 1..4 for L..H, 0 to let the encoder choose.
std::int32_t LevelOption(LevelChoice level)
{
    switch (level) {
    case LevelChoice::L:
        return QrLevelL;
    case LevelChoice::M:
        return QrLevelM;
    case LevelChoice::Q:
        return QrLevelQ;
    case LevelChoice::H:
        return QrLevelH;
    case LevelChoice::Automatic:
        break;
    }
    return 0;
}

} // namespace

int TextByteLimit(int version, LevelChoice level)
{
    if (version == kAutomaticVersion)
        return kAutomaticVersionLimit;
    QrCapacity capacity{};
    if (QueryQrCapacity(version, &capacity) != 0)
        return kAutomaticVersionLimit;
    // Automatic level counts as L, the level the encoder starts from.
    const std::int32_t option = level == LevelChoice::Automatic ? QrLevelL : LevelOption(level);
    // The array starts at L, so the automatic level's option 0 would index -1 without the
    // replacement above. The division rounds down: 19 codewords give 9 - 2 = 7 bytes.
    return capacity.codewords[option - QrLevelL] / 2 - 2;
}

void ApplyChoice(QrSymbol* symbol, const SymbolChoice& choice)
{
    symbol->symbology = QrSymbologyQrCode;
    symbol->inputMode = choice.hanzi ? QrInputGb2312 : QrInputBytes;
    symbol->levelOption = LevelOption(choice.level);
    symbol->versionOption = choice.version;
}

void MarkUtf8(QrSymbol* symbol, const QByteArray& bytes)
{
    // One byte with its high bit set is enough, as UTF-8 uses such bytes for all characters beyond
    // ASCII.
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            symbol->inputMode = QrInputUtf8;
            return;
        }
    }
}

QByteArray ErrorTextOf(const QrSymbol* symbol)
{
    // The length is bounded in case the text fills its array without a final zero. The result is a
    // copy and stays valid after the record is gone.
    return QByteArray(symbol->errorText, int(strnlen(symbol->errorText, QrErrorTextBytes)));
}
