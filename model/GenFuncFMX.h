// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop utilities shared by the whole program: small, stateless routines that run on the main thread unless
// a caller says otherwise. Grouped by topic; each group is a section of this header and of GenFuncFMX.cpp.
#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace qv::platform {
class IAppearance;
}

namespace qv {

// ---- System state ----

/// Both flags true unless the appearance service reports a dark appearance, then both false; true when
/// there is no service (nullptr).
void GetSystemLightMode(platform::IAppearance* Appearance, bool& AppsLight, bool& OSLight);

// ---- Resources and pictures ----
//
// A picture kept in a text field of an action is "<PNG>" followed by the Base64 text (no line breaks) of a PNG
// file; readers accept the text without the prefix as well. A null QImage stands for "no picture".

/// The picture as PNG bytes in Base64, preceded by "<PNG>" when `withPrefix`. Empty for a null image.
[[nodiscard]] QString BitmapToPngText(const QImage& bitmap, bool withPrefix);

/// Reads the text written by BitmapToPngText (with or without "<PNG>"). A null image for empty text, text that
/// is not Base64, or bytes that are not a picture; never throws.
[[nodiscard]] QImage PngTextToBitmap(const QString& text);

/// The bytes of the PNG file of the picture (exactly the file). Lossless: reading them back gives the same
/// pixels. Empty for a null image or when encoding fails.
[[nodiscard]] QByteArray BitmapToPngBytes(const QImage& bitmap);

/// Base64 text of the bytes, without line breaks.
[[nodiscard]] QString BytesToBase64(const QByteArray& bytes);

} // namespace qv
