/*
 * Pairs each cursor picture, loaded from the application's resources by id, with the hot spot a
 * fixed table holds for that id.
 */
#include "capture/screen/capture_cursors.h"

#include <QPixmap>
#include <QString>

#include <array>

namespace {

struct CursorEntry {
    int id;
    QPoint hotSpot;
};

constexpr std::array<CursorEntry, 6> cursorTable{{
    {CursorArrow, {2, 4}},
    {CursorSizeNwse, {16, 16}},
    {CursorSizeNesw, {16, 15}},
    {CursorMove, {15, 16}},
    {CursorSizeWe, {16, 16}},
    {CursorSizeNs, {15, 16}},
}};

} // namespace

QPoint CaptureCursorHotSpot(int id)
{
    for (const CursorEntry& entry : cursorTable) {
        if (entry.id == id)
            return entry.hotSpot;
    }
    return {};
}

QCursor LoadCaptureCursor(int id)
{
    // The id is part of the resource name, so CursorArrow loads cursor_139.png; renumbering a
    // constant means renaming its picture too.
    const QPixmap picture(QStringLiteral(":/capture/cursor_%1.png").arg(id));
    if (picture.isNull())
        return QCursor(Qt::ArrowCursor);
    const QPoint hotSpot = CaptureCursorHotSpot(id);
    return QCursor(picture, hotSpot.x(), hotSpot.y());
}
