#pragma once

#include "capture/screen/track_rect.h"

#include <QMetaType>
#include <QTest>

// Lets QCOMPARE print rectangles and QFETCH carry them.
inline char* toString(const TrackRect& r)
{
    return QTest::toString(
        QStringLiteral("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom));
}

Q_DECLARE_METATYPE(TrackRect)
