// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/engine/SearchPictures.h"

#include <QPainter>
#include <QVector>

#include <algorithm>

namespace qv::test {

namespace {

// Keeps a moved channel inside a byte: 250 + 9 becomes 255 and 4 - 9 becomes 0, so noise near the
// ends of the range never wraps round to the opposite end.
int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

} // namespace

// Draws the palette first, then one palette index per pixel, all from `rng`, so the same generator
// state and arguments give the same picture. `colours` must be at least 1, since each pixel
// indexes the palette. Two palette entries may come out equal, so `colours` is an upper bound.
QImage randomPicture(QRandomGenerator& rng, int width, int height, int colours, int jitter)
{
    QVector<QRgb> palette;
    for (int i = 0; i < colours; ++i)
        palette.append(0xFF000000u | (rng.generate() & 0xFFFFFFu));
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = palette[int(rng.bounded(quint32(colours)))];
    }
    return jitter > 0 ? addNoise(picture, rng, jitter) : picture;
}

QImage addNoise(const QImage& picture, QRandomGenerator& rng, int amount)
{
    // The conversion guarantees four bytes per pixel, which the QRgb row pointers below rely on;
    // the caller's picture stays unchanged.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // The count of possible steps, zero included: amount 3 gives span 7, bounded() yields 0..6,
    // and taking 3 off leaves -3..3.
    const quint32 span = quint32(2 * amount + 1);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            const auto move = [&](int c) { return clampByte(c + int(rng.bounded(span)) - amount); };
            row[x] = qRgba(move(qRed(p)), move(qGreen(p)), move(qBlue(p)), qAlpha(p));
        }
    }
    return out;
}

QImage renderUiPicture(int width, int height, QPoint shift)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    // Filled before the painter is shifted, so the strips that `shift` uncovers show this grey.
    picture.fill(QColor(236, 236, 236));
    QPainter p(&picture);
    p.translate(shift);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);

    // title bar and menu
    p.fillRect(0, 0, width, 28, QColor(52, 101, 164));
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, 400, 28), Qt::AlignVCenter, QStringLiteral("Report - Editor"));
    p.fillRect(0, 28, width, 22, QColor(250, 250, 250));
    p.setPen(QColor(30, 30, 30));
    const QStringList menus{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                            QStringLiteral("Tools"), QStringLiteral("Help")};
    for (int i = 0; i < menus.size(); ++i)
        p.drawText(QRect(10 + i * 60, 28, 60, 22), Qt::AlignVCenter, menus[i]);

    // a grid of buttons with captions, a list and icons, repeated to fill the picture
    int n = 0;
    for (int y = 64; y + 40 < height; y += 90) {
        for (int x = 16; x + 150 < width; x += 170, ++n) {
            p.setPen(QColor(120, 120, 120));
            // `n` runs on across rows, so neighbouring cells differ in caption and shade: button 6
            // gets red 225 - 42 % 40 = 223.
            p.setBrush(QColor(225 - (n * 7) % 40, 228, 232));
            p.drawRect(x, y, 140, 30);
            p.setPen(QColor(20, 20, 20));
            p.drawText(QRect(x, y, 140, 30), Qt::AlignCenter, QStringLiteral("Button %1").arg(n));
            // 47 shares no factor with 360, so a hue comes back only after 360 buttons.
            p.setBrush(QColor::fromHsv((n * 47) % 360, 200, 220));
            p.setPen(Qt::NoPen);
            p.drawEllipse(x + 4, y + 40, 18, 18);
            p.fillRect(x + 30, y + 44, 12, 12, QColor::fromHsv((n * 89) % 360, 255, 180));
            p.setPen(QColor(60, 60, 60));
            p.drawText(QRect(x + 48, y + 38, 100, 22), Qt::AlignVCenter, QStringLiteral("item %1").arg(n * 3));
        }
    }
    return picture;
}

} // namespace qv::test
