#pragma once

#include "capture/screen/track_rect.h"

#include <QFont>
#include <QPoint>
#include <QRect>

class QPainter;

// The panel beside the cursor that shows a selection's corner, its size and the cursor position
// while the left button is held.

// The panel's font and row metrics.
QFont InfoPanelFont();
int InfoPanelLineHeight();
int InfoPanelTextWidth();

// Where the panel goes for the cursor: right of it and above it, or left of it when it would
// reach the right screen edge, below it when it would reach the top.
TrackRect InfoPanelRect(QPoint cursor, int textWidth, int lineHeight, int screenWidth);

// Draws the panel for the tracker's outer rectangle at the cursor.
void DrawInfoPanel(QPainter& painter, const TrackRect& outer, QPoint cursor, int screenWidth);
