#pragma once

#include <QCursor>
#include <QPoint>

// Cursor resources of the capture overlay, by resource id.
inline constexpr int CursorArrow = 139;    // multicoloured arrow, the overlay's own pointer
inline constexpr int CursorSizeNwse = 144; // top-left to bottom-right double arrow
inline constexpr int CursorSizeNesw = 145; // top-right to bottom-left double arrow
inline constexpr int CursorMove = 146;     // four-way arrow
inline constexpr int CursorSizeWe = 147;   // horizontal double arrow
inline constexpr int CursorSizeNs = 148;   // vertical double arrow

// Hot spot of one of the cursors above; (0, 0) for an unknown id.
QPoint CaptureCursorHotSpot(int id);

// The cursor with its hot spot; the standard arrow when the picture is missing.
QCursor LoadCaptureCursor(int id);
