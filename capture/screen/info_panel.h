#pragma once

#include "capture/screen/track_rect.h"

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QStringList>

class QFontMetrics;
class QPainter;

// The panel beside the cursor that shows a selection's corner, its size and the cursor position
// while the left button is held.

// The panel's font.
QFont InfoPanelFont();

// The six rows: each label above its pair of numbers. The numbers are screen pixels: the
// overlay's coordinates times scale, the screen's device pixel ratio.
QStringList InfoPanelRows(const TrackRect& outer, QPoint cursor, qreal scale);

// The panel's outer size for rows in a font of these metrics: wide enough for the widest row
// and for a label with two blanks, with a margin all round so no text touches the frame.
QSize InfoPanelSize(const QFontMetrics& metrics, const QStringList& rows);

// Where a panel of that size goes for the cursor: right of it and above it, or left of it when
// it would reach the right screen edge, below it when it would reach the top.
TrackRect InfoPanelRect(QPoint cursor, QSize panel, int screenWidth);

// Draws the panel for the tracker's outer rectangle at the cursor, both in the overlay's
// coordinates.
void DrawInfoPanel(QPainter& painter, const TrackRect& outer, QPoint cursor, int screenWidth,
                   qreal scale);
