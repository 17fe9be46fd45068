// Draws the capture overlay's pictures: the tip panel (bitmap 150) and the cursors 139 and
// 144 to 148. Run once after a change and commit the PNG files it writes:
//   draw_capture_images <output folder>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QTransform>

#include <cstdio>

namespace {

constexpr int CursorSide = 32;

// A double arrow along x centred on the origin: shaft half-length 6, heads 6 long, 11 wide.
QPolygonF DoubleArrow()
{
    return QPolygonF({{-12, 0},
                      {-6, -5.5},
                      {-6, -1.5},
                      {6, -1.5},
                      {6, -5.5},
                      {12, 0},
                      {6, 5.5},
                      {6, 1.5},
                      {-6, 1.5},
                      {-6, 5.5}});
}

QImage NewCursor()
{
    // A new QImage has undefined pixels, so the fill is what makes the ground transparent.
    QImage image(CursorSide, CursorSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Black shape with a white rim, drawn without smoothing so it reads like a two-colour cursor.
void DrawMono(QImage& image, const QPainterPath& path)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 1.0));
    p.setBrush(Qt::black);
    p.drawPath(path);
}

QImage DoubleArrowCursor(QPointF hotSpot, qreal degrees)
{
    QTransform t;
    // The half pixel puts the arrow's centre in the middle of the hot spot's pixel: (16, 16)
    // becomes (16.5, 16.5). Points are rotated first and moved afterwards, so the arrow turns
    // about its own centre. Unrotated, its tips lie at x 4.5 and 28.5, inside the 32-pixel side.
    t.translate(hotSpot.x() + 0.5, hotSpot.y() + 0.5);
    t.rotate(degrees);
    QPainterPath path;
    path.addPolygon(t.map(DoubleArrow()));
    path.closeSubpath();
    QImage image = NewCursor();
    DrawMono(image, path);
    return image;
}

QImage MoveCursor(QPointF hotSpot)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (qreal degrees : {0.0, 90.0}) {
        QTransform t;
        t.translate(hotSpot.x() + 0.5, hotSpot.y() + 0.5);
        t.rotate(degrees);
        QPainterPath arm;
        arm.addPolygon(t.map(DoubleArrow()));
        arm.closeSubpath();
        // Uniting the arms leaves a single outline. Drawn as two shapes, the white rim of one
        // would cut across the other at the centre.
        path = path.united(arm);
    }
    QImage image = NewCursor();
    DrawMono(image, path);
    return image;
}

// A coloured pointer whose tip is the hot spot (2, 4).
QImage ArrowCursor()
{
    const QPolygonF shape({{2, 4}, {2, 24}, {7, 19}, {11, 28}, {15, 26}, {11, 17.5}, {18, 17.5}});
    QImage image = NewCursor();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient fill(2, 4, 16, 26);
    fill.setColorAt(0, QColor(120, 200, 255));
    fill.setColorAt(1, QColor(20, 90, 190));
    p.setPen(QPen(QColor(10, 30, 70), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPolygon(shape);
    p.setPen(QPen(QColor(255, 200, 40), 1.4));
    p.drawLine(QPointF(4, 9), QPointF(4, 19));
    return image;
}

// A small decorative QR-like symbol: the three finder patterns and seeded noise.
void DrawSymbol(QPainter& p, QPoint origin, int moduleSize)
{
    constexpr int modules = 21;
    p.fillRect(
        QRect(origin - QPoint(2, 2), QSize(modules * moduleSize + 4, modules * moduleSize + 4)),
        Qt::white);
    // The fixed seed gives the same noise on every run, so redrawing does not change the picture.
    QRandomGenerator random(150);
    auto inFinder = [](int x, int y) {
        // Eight cells from start: the seven of a finder and its light separator. At the far side
        // start is 13, so the separator is 13 and the finder 14 to 20.
        auto near = [](int v, int start) { return v >= start && v < start + 8; };
        return (near(x, 0) && near(y, 0)) || (near(x, modules - 8) && near(y, 0)) ||
               (near(x, 0) && near(y, modules - 8));
    };
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            bool dark = false;
            if (inFinder(x, y)) {
                // Coordinates inside the finder, 0 to 6. A separator cell falls outside that
                // range, x = 7 giving 7 and x = 13 giving -1, and stays light.
                const int fx = x < 8 ? x : x - (modules - 7);
                const int fy = y < 8 ? y : y - (modules - 7);
                if (fx >= 0 && fx < 7 && fy >= 0 && fy < 7) {
                    // Distance to the nearest finder edge: 0 is the dark frame, 1 the light ring,
                    // 2 and 3 the dark 3 x 3 core. Cell (1, 3) gives 1 and stays light.
                    const int ring = std::min(std::min(fx, fy), std::min(6 - fx, 6 - fy));
                    dark = ring != 1;
                }
            } else {
                dark = random.bounded(2) == 1;
            }
            if (dark)
                p.fillRect(origin.x() + x * moduleSize, origin.y() + y * moduleSize, moduleSize,
                           moduleSize, Qt::black);
        }
    }
}

QImage TipPanel()
{
    QImage image(175, 146, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QLinearGradient body(0, 0, 0, 146);
    body.setColorAt(0, QColor(44, 112, 200));
    body.setColorAt(1, QColor(22, 70, 150));
    p.fillRect(image.rect(), body);
    p.setPen(QColor(150, 200, 255));
    // With smoothing on, a one-pixel line is sharp only when it runs through pixel centres, hence
    // the halves. No brush is set yet, so the gradient inside the frame survives.
    p.drawRect(QRectF(0.5, 0.5, 174, 145));

    // Title strip: an icon, the word and the product name.
    p.fillRect(QRect(1, 1, 173, 22), QColor(16, 52, 118));
    p.setBrush(QColor(255, 210, 60));
    p.setPen(QPen(QColor(255, 240, 200), 1));
    p.drawRoundedRect(QRectF(6, 5, 14, 14), 2, 2);
    p.setPen(QPen(QColor(16, 52, 118), 1.5));
    p.drawLine(QPointF(9, 12), QPointF(17, 12));
    p.drawLine(QPointF(13, 8), QPointF(13, 16));

    QFont title(QStringLiteral("WenQuanYi Micro Hei"));
    title.setPixelSize(13);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(25, 1, 60, 22), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("截图"));
    QFont name = title;
    name.setBold(false);
    name.setPixelSize(12);
    p.setFont(name);
    p.setPen(QColor(190, 220, 255));
    p.drawText(QRect(100, 1, 68, 22), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("岚穹"));

    QFont body12(QStringLiteral("WenQuanYi Micro Hei"));
    body12.setPixelSize(12);
    p.setFont(body12);
    p.setPen(Qt::white);
    const QString lines[] = {QStringLiteral("● 按住左键选择截图范围"),
                             QStringLiteral("● 按ESC键或右键退出"),
                             QStringLiteral("● 双击左键完成截图")};
    // The three lines start at 30, 50 and 70 and end by 88, above the symbol's white border, which
    // begins at 94.
    int y = 30;
    for (const QString& line : lines) {
        p.drawText(QRect(7, y, 166, 18), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += 20;
    }
    // The origin works out as (125, 96). The symbol is 42 pixels wide with 2 pixels of white
    // around it, which leaves 6 pixels to the panel's right and bottom edges.
    DrawSymbol(p, QPoint(175 - 2 * 21 - 8, 146 - 2 * 21 - 8), 2);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before TipPanel draws text, since Qt's fonts need the application object.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_capture_images <output folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    struct Output {
        const char* name;
        QImage image;
    };
    // All pictures are drawn before the first is saved. The PNG files do not record the hot spots
    // given here, so code that loads a cursor must supply the same point.
    const Output outputs[] = {
        {"tip_150.png", TipPanel()},
        {"cursor_139.png", ArrowCursor()},
        {"cursor_144.png", DoubleArrowCursor({16, 16}, 45)},  // nwse
        {"cursor_145.png", DoubleArrowCursor({16, 15}, -45)}, // nesw
        {"cursor_146.png", MoveCursor({15, 16})},
        {"cursor_147.png", DoubleArrowCursor({16, 16}, 0)},  // we
        {"cursor_148.png", DoubleArrowCursor({15, 16}, 90)}, // ns
    };
    for (const Output& out : outputs) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(out.name);
        // The format follows from the .png ending. The first failure ends the run, and files
        // already written stay.
        if (!out.image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
