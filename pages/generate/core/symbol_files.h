#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct QrSymbol;

// An encoded symbol in the file types people pass around: the JPEG the pages have always made,
// a 1-bit PNG (lossless and far smaller) and an SVG (vector, one path), and as text for a
// terminal. Each takes the quiet zone in modules; moduleSize is pixels per module.

enum class SymbolFileType { Jpeg, Png, Svg };

// The type a file name's extension asks for (.jpg, .jpeg, .png, .svg, in any case); nothing for
// any other name.
std::optional<SymbolFileType> SymbolFileTypeOf(const QString& fileName);

// The quiet zone the pages give a JPEG (a tenth of the width), and the 4 modules the standard
// asks for, used for the other types.
int DefaultMarginModules(SymbolFileType type, int width);
inline constexpr int kStandardMarginModules = 4;

// The file's bytes; empty when the record holds no symbol or the picture would be too large.
QByteArray SymbolFileBytes(const QrSymbol& symbol, SymbolFileType type, int moduleSize, int margin);

// The symbol in lines of half-block characters, two module rows per line, for a terminal with
// light text on a dark ground: light modules (the quiet zone too) are inked, dark ones blank.
QString SymbolHalfBlocks(const QrSymbol& symbol, int margin);
