// SPDX-License-Identifier: GPL-3.0-or-later
// The system clipboard's text and picture. Main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace qv::platform {

class IClipboard
{
public:
    virtual ~IClipboard() = default;
    virtual void setText(const QString& text) = 0;
    /// None when the clipboard holds no text.
    [[nodiscard]] virtual std::optional<QString> text() = 0;
    virtual void setImage(const QImage& image) = 0;
    /// Null when the clipboard holds no picture.
    [[nodiscard]] virtual QImage image() = 0;
};

} // namespace qv::platform
