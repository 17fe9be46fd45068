#pragma once

#include "pages/generate/core/symbol_choice.h"

class QComboBox;

// The four option lists both generation pages share. Entries sit at fixed positions; ChoiceOf
// is the one place a position becomes what it stands for.

void FillVersionList(QComboBox* list);    // "自动", then versions 1..40
void FillLevelList(QComboBox* list);      // "自动选择", then L, M, Q, H
void FillModuleSizeList(QComboBox* list); // 1..20 pixels, 5 chosen
void FillChineseEncodingList(QComboBox* list);

// The lists a page generates from.
struct SymbolLists {
    const QComboBox* version;
    const QComboBox* level;
    const QComboBox* moduleSize;
    const QComboBox* chinese;
};

// What the lists' current entries stand for.
SymbolChoice ChoiceOf(const SymbolLists& lists);
