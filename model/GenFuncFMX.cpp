// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/GenFuncFMX.h"

#include "platform/Workspace.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace qv {

// ---- System state ----

void GetSystemLightMode(platform::IAppearance* Appearance, bool& AppsLight, bool& OSLight)
{
    const bool light = Appearance == nullptr || Appearance->isLight();
    AppsLight = light;
    OSLight = light;
}

// ---- Resources and pictures ----

namespace {

const QLatin1String kPngTextPrefix("<PNG>");

/// Encodes with Qt's PNG writer. The program asks its image writer for "quality 100", that is the best
/// picture; PNG is lossless at every setting, and Qt maps its quality value onto the zlib level, where 100
/// would mean no compression at all and make stored pictures several times larger. The writer's default
/// level keeps the pixels identical and the file small.
QByteArray encodePng(const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(-1);
    if (!writer.write(bitmap))
        return {};
    return bytes;
}

} // namespace

QString BitmapToPngText(const QImage& bitmap, bool withPrefix)
{
    const QByteArray bytes = encodePng(bitmap);
    if (bytes.isEmpty())
        return {};
    const QString text = BytesToBase64(bytes);
    return withPrefix ? kPngTextPrefix + text : text;
}

QImage PngTextToBitmap(const QString& text)
{
    QStringView view(text);
    if (view.startsWith(kPngTextPrefix))
        view = view.mid(kPngTextPrefix.size());
    // Line breaks or blanks inside the text (hand-edited or wrapped data) are not part of the Base64 alphabet.
    QByteArray ascii;
    ascii.reserve(view.size());
    for (QChar c : view) {
        if (c.unicode() > 0x7F)
            return {};
        if (!c.isSpace())
            ascii.append(char(c.unicode()));
    }
    if (ascii.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(decoded.decoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QByteArray BitmapToPngBytes(const QImage& bitmap)
{
    return encodePng(bitmap);
}

QString BytesToBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace qv
