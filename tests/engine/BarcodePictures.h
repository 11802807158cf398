// SPDX-License-Identifier: GPL-3.0-or-later
// Bar-code pictures made by outside generators (qrencode, zint) for the barcode tests and benchmarks, so the
// reader is checked against codes it did not draw itself. Main thread.
#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>

namespace qv::test {

/// zint's numbers of the symbologies used here.
inline constexpr int kZintCode128 = 20;
inline constexpr int kZintEan13 = 13;

/// The QR code of text (UTF-8) drawn by qrencode, moduleSize pixels per module with a quiet zone of
/// 4 modules, as ARGB32; a null picture with *error set when the tool is missing or fails.
[[nodiscard]] QImage makeQrCode(const QString& text, int moduleSize = 4, QString* error = nullptr);
/// The code of data in zint's symbology type, without human-readable text, as ARGB32; null with *error on
/// failure.
[[nodiscard]] QImage makeZintCode(int type, const QString& data, QString* error = nullptr);
/// A white width x height ARGB32 picture with each picture drawn at its point.
[[nodiscard]] QImage composeOnWhite(int width, int height, const QList<QPair<QPoint, QImage>>& pictures);

} // namespace qv::test
