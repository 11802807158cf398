// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon pictures: the action-list icons "TREE_ICON_0".."39" (by action kind), the command
// icons "RIBBON_ICON_0".."39", the status-bar icons "TRAY_ICON_0".."4" (idle, recording, playing, paused,
// elevated) and the state pictures "WARN_ICON" and "OK_ICON", each light ("<NAME>_<px>.png") and dark
// ("<NAME>_DARK_<px>.png"), at one and two times their size. Run by hand after changing a glyph:
//   cmake --build --preset ci --target qv_generate_icons && build/ci/resources/qv_generate_icons resources/icons
// With "--app" it draws the program's own icon instead: the about box's picture "quorvel.png" and the desktop's
// icon theme folders (an SVG and the PNG sizes from one description of its shapes):
//   build/ci/resources/qv_generate_icons --app resources/icons resources/linux/icons/hicolor
// The pictures are committed; the build does not run this program.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <vector>

namespace {

/// A glyph: a pictogram drawn with the painter, or a short text when `shape` is Text.
enum class Shape { Text, Plus, Minus, Play, Pause, Stop, Record, Gear, Camera, Folder, Frame, Shield, Ring, Eye };

struct Icon {
    const char* name;
    Shape shape;
    const char* text; ///< for Shape::Text
    QRgb colour;      ///< category colour of the light picture
};

constexpr QRgb kMouse = 0xFF2F6FB5, kKeys = 0xFF7A4FB0, kWait = 0xFFB5742F, kFlow = 0xFF3C8C4A,
               kImage = 0xFFB53F5E, kData = 0xFF2F8E96, kAI = 0xFF8A5A00, kPlain = 0xFF5E6670;

// Indices follow the action list's icon table: the kind an index stands for is named beside it.
const std::vector<Icon> kTree = {
    {"TREE_ICON_0", Shape::Text, "Wn", kFlow},   // window change
    {"TREE_ICON_1", Shape::Text, "Zz", kWait},   // wait, wait until time
    {"TREE_ICON_2", Shape::Text, "K", kKeys},    // key, key press
    {"TREE_ICON_3", Shape::Text, "\u2197", kMouse}, // mouse move
    {"TREE_ICON_4", Shape::Text, "L", kMouse},   // left button
    {"TREE_ICON_5", Shape::Text, "M", kMouse},   // middle button
    {"TREE_ICON_6", Shape::Text, "R", kMouse},   // right button
    {"TREE_ICON_7", Shape::Text, "X", kMouse},   // extra buttons
    {"TREE_ICON_8", Shape::Text, "\u2195", kMouse}, // wheel
    {"TREE_ICON_9", Shape::Text, ">_", kFlow},   // run program
    {"TREE_ICON_10", Shape::Text, "Ab", kKeys},  // characters
    {"TREE_ICON_11", Shape::Eye, "", kWait},     // wait for pixel, for screen change
    {"TREE_ICON_12", Shape::Text, "\u21BA", kFlow}, // repeat from label
    {"TREE_ICON_13", Shape::Text, "Hk", kWait},  // wait for hot key
    {"TREE_ICON_14", Shape::Text, "In", kWait},  // wait for text input
    {"TREE_ICON_15", Shape::Frame, "", kImage},  // search image
    {"TREE_ICON_16", Shape::Text, "SC", kImage}, // smart click
    {"TREE_ICON_17", Shape::Folder, "", kWait},  // wait for file change
    {"TREE_ICON_18", Shape::Text, "T", kImage},  // OCR
    {"TREE_ICON_19", Shape::Text, "?", kData},   // randomize
    {"TREE_ICON_20", Shape::Text, "+1", kData},  // increment
    {"TREE_ICON_21", Shape::Text, "\u2192", kFlow}, // go to label
    {"TREE_ICON_22", Shape::Text, "Tx", kKeys},  // text output
    {"TREE_ICON_23", Shape::Minus, "", kPlain},  // disabled action
    {"TREE_ICON_24", Shape::Camera, "", kImage}, // get image
    {"TREE_ICON_25", Shape::Text, "Gt", kImage}, // get text
    {"TREE_ICON_26", Shape::Plus, "", kPlain},   // collapsed group
    {"TREE_ICON_27", Shape::Minus, "", kFlow},   // expanded group
    {"TREE_ICON_28", Shape::Text, "If", kFlow},  // condition
    {"TREE_ICON_29", Shape::Text, "!", kPlain},  // notification
    {"TREE_ICON_30", Shape::Text, "Bx", kPlain}, // message box, save variable, web extract
    {"TREE_ICON_31", Shape::Text, "QR", kImage}, // barcode
    {"TREE_ICON_32", Shape::Text, "AI", kAI},    // AI actions
    {"TREE_ICON_33", Shape::Text, "{}", kFlow},  // embedded macro
    {"TREE_ICON_34", Shape::Text, "=", kData},   // set variable
    {"TREE_ICON_35", Shape::Text, "$", kData},   // value from variable
    {"TREE_ICON_36", Shape::Text, "\u2261", kData}, // value from list
    {"TREE_ICON_37", Shape::Text, "\u266A", kPlain}, // beep
    {"TREE_ICON_38", Shape::Text, "\u03A3", kData}, // calculation
    {"TREE_ICON_39", Shape::Text, "\u201C", kKeys}, // phrase
};

const std::vector<Icon> kRibbon = {
    {"RIBBON_ICON_0", Shape::Record, "", kImage},  {"RIBBON_ICON_1", Shape::Play, "", kFlow},
    {"RIBBON_ICON_2", Shape::Stop, "", kPlain},    {"RIBBON_ICON_3", Shape::Pause, "", kWait},
    {"RIBBON_ICON_4", Shape::Text, "N", kPlain},   {"RIBBON_ICON_5", Shape::Folder, "", kPlain},
    {"RIBBON_ICON_6", Shape::Text, "S", kPlain},   {"RIBBON_ICON_7", Shape::Text, "\u2702", kPlain},
    {"RIBBON_ICON_8", Shape::Text, "C", kPlain},   {"RIBBON_ICON_9", Shape::Text, "P", kPlain},
    {"RIBBON_ICON_10", Shape::Text, "=", kData},   {"RIBBON_ICON_11", Shape::Text, "\u21B6", kPlain},
    {"RIBBON_ICON_12", Shape::Text, "\u21B7", kPlain}, {"RIBBON_ICON_13", Shape::Text, "\u2191", kMouse},
    {"RIBBON_ICON_14", Shape::Text, "\u2193", kMouse}, {"RIBBON_ICON_15", Shape::Text, "Fx", kData},
    {"RIBBON_ICON_16", Shape::Text, "?", kMouse},  {"RIBBON_ICON_17", Shape::Text, "i", kMouse},
    {"RIBBON_ICON_18", Shape::Text, "\u2699", kPlain}, {"RIBBON_ICON_19", Shape::Text, "\u2315", kData},
    {"RIBBON_ICON_20", Shape::Text, "\u25F7", kWait}, {"RIBBON_ICON_21", Shape::Text, "\u25B6|", kFlow},
    {"RIBBON_ICON_22", Shape::Camera, "", kImage}, {"RIBBON_ICON_23", Shape::Folder, "", kPlain},
    {"RIBBON_ICON_24", Shape::Text, "\u25A3", kImage}, {"RIBBON_ICON_25", Shape::Text, "\u2713", kFlow},
    {"RIBBON_ICON_26", Shape::Frame, "", kPlain},  {"RIBBON_ICON_27", Shape::Plus, "", kFlow},
    {"RIBBON_ICON_28", Shape::Minus, "", kImage},  {"RIBBON_ICON_29", Shape::Text, "\u2022", kPlain},
    {"RIBBON_ICON_30", Shape::Text, "\u2261", kPlain}, {"RIBBON_ICON_31", Shape::Eye, "", kImage},
    {"RIBBON_ICON_32", Shape::Text, "#", kPlain},  {"RIBBON_ICON_33", Shape::Text, "{x}", kData},
    {"RIBBON_ICON_34", Shape::Gear, "", kPlain},   {"RIBBON_ICON_35", Shape::Text, "AI", kAI},
    {"RIBBON_ICON_36", Shape::Shield, "", kWait},  {"RIBBON_ICON_37", Shape::Text, "\u2197", kMouse},
    {"RIBBON_ICON_38", Shape::Text, "\u25BE", kPlain}, {"RIBBON_ICON_39", Shape::Text, "\u2026", kPlain},
};

// State pictures of the preferences: a warning and a good state.
const std::vector<Icon> kState = {
    {"WARN_ICON", Shape::Text, "!", 0xFFC77700},
    {"OK_ICON", Shape::Text, "\u2713", 0xFF3C8C4A},
};

const std::vector<Icon> kTray = {
    {"TRAY_ICON_0", Shape::Ring, "", kPlain},  {"TRAY_ICON_1", Shape::Record, "", kImage},
    {"TRAY_ICON_2", Shape::Play, "", kFlow},   {"TRAY_ICON_3", Shape::Pause, "", kWait},
    {"TRAY_ICON_4", Shape::Shield, "", kWait},
};

QColor lighter(QRgb c)
{
    return QColor(c).lighter(165);
}

/// Draws the glyph into a square of `px` pixels. Light pictures: the category colour with a white glyph; dark
/// ones: a light tone of it with a near-black glyph, so both read on their backgrounds.
QImage draw(const Icon& icon, int px, bool dark, bool tray)
{
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = px / 16.0;
    const QColor fill = dark ? lighter(icon.colour) : QColor(icon.colour);
    const QColor ink = dark ? QColor(0x14, 0x14, 0x14) : QColor(Qt::white);
    if (tray) {
        // Status-bar pictures are drawn without a plate, in the text colour of the bar.
        const QColor bar = dark ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x20, 0x20, 0x20);
        p.setPen(Qt::NoPen);
        p.setBrush(icon.shape == Shape::Record ? (dark ? QColor(0xFF, 0x5A, 0x4A) : QColor(0xD0, 0x20, 0x20)) : bar);
        switch (icon.shape) {
        case Shape::Ring:
            p.setPen(QPen(bar, 2 * s));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2.5 * s, 2.5 * s, 11 * s, 11 * s));
            p.setBrush(bar);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(6 * s, 6 * s, 4 * s, 4 * s));
            break;
        case Shape::Record: p.drawEllipse(QRectF(3 * s, 3 * s, 10 * s, 10 * s)); break;
        case Shape::Play: p.drawPolygon(QPolygonF({QPointF(4 * s, 2.5 * s), QPointF(13.5 * s, 8 * s), QPointF(4 * s, 13.5 * s)})); break;
        case Shape::Pause:
            p.drawRect(QRectF(3.5 * s, 3 * s, 3 * s, 10 * s));
            p.drawRect(QRectF(9.5 * s, 3 * s, 3 * s, 10 * s));
            break;
        default: {
            QPainterPath shield;
            shield.moveTo(8 * s, 1.5 * s);
            shield.lineTo(14 * s, 3.5 * s);
            shield.cubicTo(14 * s, 9 * s, 11 * s, 13 * s, 8 * s, 14.5 * s);
            shield.cubicTo(5 * s, 13 * s, 2 * s, 9 * s, 2 * s, 3.5 * s);
            shield.closeSubpath();
            p.drawPath(shield);
        }
        }
        return img;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5 * s, 0.5 * s, 15 * s, 15 * s), 3 * s, 3 * s);
    p.setBrush(ink);
    const QPen line(ink, 1.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (icon.shape) {
    case Shape::Text: {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        const QString t = QString::fromUtf8(icon.text);
        f.setPixelSize(int((t.size() >= 3 ? 6.5 : t.size() == 2 ? 8 : 11) * s));
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, px, px), Qt::AlignCenter, t);
        break;
    }
    case Shape::Plus:
        p.setPen(QPen(ink, 2 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4 * s, 8 * s), QPointF(12 * s, 8 * s));
        p.drawLine(QPointF(8 * s, 4 * s), QPointF(8 * s, 12 * s));
        break;
    case Shape::Minus:
        p.setPen(QPen(ink, 2 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4 * s, 8 * s), QPointF(12 * s, 8 * s));
        break;
    case Shape::Play: p.drawPolygon(QPolygonF({QPointF(5 * s, 3.5 * s), QPointF(12.5 * s, 8 * s), QPointF(5 * s, 12.5 * s)})); break;
    case Shape::Pause:
        p.drawRect(QRectF(4.5 * s, 4 * s, 2.5 * s, 8 * s));
        p.drawRect(QRectF(9 * s, 4 * s, 2.5 * s, 8 * s));
        break;
    case Shape::Stop: p.drawRect(QRectF(4.5 * s, 4.5 * s, 7 * s, 7 * s)); break;
    case Shape::Record: p.drawEllipse(QRectF(4 * s, 4 * s, 8 * s, 8 * s)); break;
    case Shape::Ring:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4 * s, 4 * s, 8 * s, 8 * s));
        break;
    case Shape::Gear: {
        p.setPen(QPen(ink, 2 * s, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8 * s, 8 * s);
            p.rotate(i * 45.0);
            p.drawLine(QPointF(0, 3.5 * s), QPointF(0, 5.5 * s));
            p.restore();
        }
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5 * s, 5 * s, 6 * s, 6 * s));
        break;
    }
    case Shape::Camera:
        p.drawRoundedRect(QRectF(3 * s, 5.5 * s, 10 * s, 7 * s), 1.2 * s, 1.2 * s);
        p.drawRect(QRectF(6 * s, 4 * s, 4 * s, 2 * s));
        p.setBrush(fill);
        p.drawEllipse(QRectF(6 * s, 7 * s, 4 * s, 4 * s));
        break;
    case Shape::Folder: {
        QPainterPath f;
        f.moveTo(3 * s, 5 * s);
        f.lineTo(6.5 * s, 5 * s);
        f.lineTo(7.5 * s, 6 * s);
        f.lineTo(13 * s, 6 * s);
        f.lineTo(13 * s, 12 * s);
        f.lineTo(3 * s, 12 * s);
        f.closeSubpath();
        p.drawPath(f);
        break;
    }
    case Shape::Frame:
        p.setPen(QPen(ink, 1.4 * s, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5 * s, 3.5 * s, 9 * s, 9 * s));
        break;
    case Shape::Eye: {
        QPainterPath eye;
        eye.moveTo(2.5 * s, 8 * s);
        eye.quadTo(8 * s, 2 * s, 13.5 * s, 8 * s);
        eye.quadTo(8 * s, 14 * s, 2.5 * s, 8 * s);
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRectF(6.3 * s, 6.3 * s, 3.4 * s, 3.4 * s));
        break;
    }
    case Shape::Shield: {
        QPainterPath shield;
        shield.moveTo(8 * s, 3 * s);
        shield.lineTo(12.5 * s, 4.5 * s);
        shield.cubicTo(12.5 * s, 9 * s, 10 * s, 12 * s, 8 * s, 13 * s);
        shield.cubicTo(6 * s, 12 * s, 3.5 * s, 9 * s, 3.5 * s, 4.5 * s);
        shield.closeSubpath();
        p.drawPath(shield);
        break;
    }
    }
    return img;
}

bool writeSet(const QDir& out, const std::vector<Icon>& icons, const std::vector<int>& sizes, bool tray)
{
    for (const Icon& icon : icons)
        for (int px : sizes)
            for (bool dark : {false, true}) {
                const QString name = QString::fromLatin1(icon.name) + (dark ? QStringLiteral("_DARK_") : QStringLiteral("_"))
                                     + QString::number(px) + QStringLiteral(".png");
                if (!draw(icon, px, dark, tray).save(out.filePath(name))) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
                    return false;
                }
            }
    return true;
}

// The program's icon on a 256-unit square: a blue plate, a white play triangle and a red record dot.
constexpr const char* kAppIconId = "app.quorvel.Quorvel";
constexpr qreal kAppUnits = 256;
const QRectF kAppPlate(16, 16, 224, 224);
constexpr qreal kAppPlateRadius = 48;
const QPolygonF kAppPlay({QPointF(92, 72), QPointF(92, 184), QPointF(188, 128)});
const QPointF kAppDot(184, 72);
constexpr qreal kAppDotRadius = 30;
constexpr qreal kAppDotRing = 10;
constexpr QRgb kAppPlateColour = 0xFF2F6FB5, kAppDotColour = 0xFFE0413A;

QImage drawAppIcon(int px)
{
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / kAppUnits, px / kAppUnits);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kAppPlateColour));
    p.drawRoundedRect(kAppPlate, kAppPlateRadius, kAppPlateRadius);
    p.setBrush(Qt::white);
    p.drawPolygon(kAppPlay);
    p.drawEllipse(kAppDot, kAppDotRadius + kAppDotRing, kAppDotRadius + kAppDotRing);
    p.setBrush(QColor(kAppDotColour));
    p.drawEllipse(kAppDot, kAppDotRadius, kAppDotRadius);
    return img;
}

QByteArray appIconSvg()
{
    auto n = [](qreal v) { return QByteArray::number(v, 'g', 6); };
    auto colour = [](QRgb c) { return QColor(c).name().toLatin1(); };
    QByteArray points;
    for (const QPointF& point : kAppPlay)
        points += (points.isEmpty() ? "" : " ") + n(point.x()) + ',' + n(point.y());
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(kAppUnits) + "\" height=\"" + n(kAppUnits)
           + "\" viewBox=\"0 0 " + n(kAppUnits) + ' ' + n(kAppUnits) + "\">\n"
           + "  <rect x=\"" + n(kAppPlate.x()) + "\" y=\"" + n(kAppPlate.y()) + "\" width=\"" + n(kAppPlate.width())
           + "\" height=\"" + n(kAppPlate.height()) + "\" rx=\"" + n(kAppPlateRadius) + "\" fill=\""
           + colour(kAppPlateColour) + "\"/>\n"
           + "  <polygon points=\"" + points + "\" fill=\"#ffffff\"/>\n"
           + "  <circle cx=\"" + n(kAppDot.x()) + "\" cy=\"" + n(kAppDot.y()) + "\" r=\""
           + n(kAppDotRadius + kAppDotRing) + "\" fill=\"#ffffff\"/>\n"
           + "  <circle cx=\"" + n(kAppDot.x()) + "\" cy=\"" + n(kAppDot.y()) + "\" r=\"" + n(kAppDotRadius)
           + "\" fill=\"" + colour(kAppDotColour) + "\"/>\n</svg>\n";
}

/// The about box's picture into `icons`, the icon theme's SVG and PNG sizes below `hicolor`.
bool writeAppIcon(const QDir& icons, const QDir& hicolor)
{
    const QString id = QString::fromLatin1(kAppIconId);
    if (!drawAppIcon(128).save(icons.filePath(QStringLiteral("quorvel.png")))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(icons.filePath(QStringLiteral("quorvel.png"))));
        return false;
    }
    for (int px : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(px);
        const QString file = hicolor.filePath(folder + u'/' + id + QStringLiteral(".png"));
        if (!hicolor.mkpath(folder) || !drawAppIcon(px).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    QFile svg(hicolor.filePath(QStringLiteral("scalable/apps/") + id + QStringLiteral(".svg")));
    if (!hicolor.mkpath(QStringLiteral("scalable/apps")) || !svg.open(QIODevice::WriteOnly)
        || svg.write(appIconSvg()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--app")
        return writeAppIcon(QDir(QString::fromLocal8Bit(argv[2])), QDir(QString::fromLocal8Bit(argv[3]))) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <icon folder>\n       %s --app <icon folder> <hicolor folder>\n", argv[0],
                     argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool ok = writeSet(out, kTree, {16, 32}, false) && writeSet(out, kRibbon, {16, 32, 64}, false)
                    && writeSet(out, kTray, {16, 32}, true) && writeSet(out, kState, {16, 32}, false);
    return ok ? 0 : 1;
}
