// SPDX-License-Identifier: GPL-3.0-or-later
// The system clipboard's text and picture, and bytes under a named private format (the actions copied in the
// list travel that way between processes). Main thread only; the change handler runs on the main thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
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

    /// Whether this backend carries bytes under named formats; without it setData does nothing and
    /// hasData is always false.
    [[nodiscard]] virtual bool offersFormats() const = 0;
    /// Replaces the clipboard's content by `bytes` under `format` (on X11 a selection target of that name).
    virtual void setData(const QString& format, const QByteArray& bytes) = 0;
    /// The bytes under `format`; none when the clipboard holds no such data.
    [[nodiscard]] virtual std::optional<QByteArray> data(const QString& format) = 0;
    [[nodiscard]] virtual bool hasData(const QString& format) = 0;
    /// Called after every change of the clipboard's content, by this process or by another one. Empty
    /// detaches.
    virtual void setChangedHandler(std::function<void()> handler) = 0;
};

} // namespace qv::platform
