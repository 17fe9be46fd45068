/*
 * Fills the four option drop-downs and turns their current positions back into a SymbolChoice.
 * Position is the only link between an entry and its meaning, so the order of insertion and the
 * reading in ChoiceOf() must change together. The entry texts are for display and are not parsed.
 */
#include "pages/generate/symbol_lists.h"

#include <QComboBox>
#include <QString>

#include <iterator>

namespace {

constexpr int kChineseOffIndex = 0;
constexpr int kDefaultChineseIndex = 1;

// The levels in the order the level list shows them.
constexpr LevelChoice kLevelsListed[] = {LevelChoice::Automatic, LevelChoice::L, LevelChoice::M,
                                         LevelChoice::Q, LevelChoice::H};

// The module-size list holds 1..kLargestModulePixels pixels from its first position on.
int ModuleSizeIndex(int pixels)
{
    return pixels - 1;
}

// Inverse of ModuleSizeIndex(), and the two must stay so: 5 pixels sit at index 4, and index 4
// reads back as 5.
int ModulePixelsAt(int index)
{
    return index + 1;
}

} // namespace

// Versions go in ascending order after the automatic entry, because a combo box appends an item
// whose index lies past its end. That puts version 7 at index 7.
void FillVersionList(QComboBox* list)
{
    list->clear();
    list->insertItem(kAutomaticVersion, QStringLiteral("自动"));
    for (int version = 1; version <= kLargestVersion; ++version)
        list->insertItem(version, QString::number(version));
    list->setCurrentIndex(kAutomaticVersion);
}

// The entries must keep the order of kLevelsListed, which ChoiceOf() indexes by position.
void FillLevelList(QComboBox* list)
{
    list->clear();
    list->insertItem(0, QStringLiteral("自动选择"));
    list->insertItem(1, QStringLiteral("低(7%)"));
    list->insertItem(2, QStringLiteral("中(15%)"));
    list->insertItem(3, QStringLiteral("强(25%)"));
    list->insertItem(4, QStringLiteral("高(30%)"));
    list->setCurrentIndex(0);
}

void FillModuleSizeList(QComboBox* list)
{
    list->clear();
    for (int pixels = 1; pixels <= kLargestModulePixels; ++pixels)
        list->insertItem(ModuleSizeIndex(pixels), QString::number(pixels));
    list->setCurrentIndex(ModuleSizeIndex(kDefaultModulePixels));
}

void FillChineseEncodingList(QComboBox* list)
{
    list->clear();
    list->insertItem(kChineseOffIndex, QStringLiteral("禁止"));
    list->insertItem(1, QStringLiteral("启用 "));
    list->setCurrentIndex(kDefaultChineseIndex);
}

SymbolChoice ChoiceOf(const SymbolLists& lists)
{
    SymbolChoice choice;
    // The version list holds "自动" at kAutomaticVersion and each version at its number.
    choice.version = lists.version->currentIndex();
    const int level = lists.level->currentIndex();
    // A combo box without a selection reports -1, so the range is tested before the array is read
    // and automatic is used instead.
    choice.level = level >= 0 && level < int(std::size(kLevelsListed)) ? kLevelsListed[level]
                                                                       : LevelChoice::Automatic;
    choice.modulePixels = ModulePixelsAt(lists.moduleSize->currentIndex());
    choice.hanzi = lists.chinese->currentIndex() != kChineseOffIndex;
    return choice;
}
