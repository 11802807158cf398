// SPDX-License-Identifier: GPL-3.0-or-later
// The editors' icons, decoded once per process. Every icon an editor shows comes through here: the icons of
// the application's resources (ResourceIcon, in the light or the dark variant) and the style's standard
// icons. The first look-up of an icon decodes its pictures; later look-ups, in this editor or the next one,
// share that icon. The cache is emptied when the application object goes away.
//
// A standard icon is kept per style object: a style that replaces the application's style (a change of
// the look) gets icons of its own. The editors' style sheets set no icons, so a style's standard icon does
// not depend on the widget that asks for it.
//
// Main thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStyle>

class QWidget;

namespace qv {

/// Whether the editors show the dark variants of their icons: the application's window colour is dark.
[[nodiscard]] bool EditorDarkLook();

/// The resource icon Name at Size points (ResourceIcon), in the variant of the current look.
[[nodiscard]] QIcon EditorResourceIcon(const QString& Name, int Size);

/// The standard icon `which` of the style of `widget`.
[[nodiscard]] QIcon EditorStandardIcon(const QWidget* widget, QStyle::StandardPixmap which);

/// The standard icon `which` as a pixmap at the style's small icon size (a result icon of a test).
[[nodiscard]] QPixmap EditorStandardPixmap(const QWidget* widget, QStyle::StandardPixmap which);

} // namespace qv
