// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace qv {
namespace platform {
class IWindows;
}

/// Keeps the toolkit's idea of where each of the program's top-level windows stands true to the system's.
///
/// Qt does not trust the position a window's first configure notice carries and asks the X server instead,
/// when it handles the notice. A window manager that frames the window meanwhile (openbox) can at that moment
/// still hold the new frame at 0,0 before it moves it into place, and then sends no notice of a move, since
/// the window stands where it asked to be. Qt believes the window at 0,0 for as long as it stays shown: what a
/// screen reader reports of its controls, and where its menus and pop-ups open, are off by the window's place.
///
/// At the first exposure after each show, a window's place is checked against the system's, and where they
/// differ Qt is given the system's place (a request to stand where the window already stands, which the window
/// manager answers with a notice). Pop-ups and tool tips, which no window manager frames, are left alone.
/// Installs itself on the application; main thread only; `windows` must outlive it.
class WindowPositionSync final : public QObject
{
public:
    explicit WindowPositionSync(platform::IWindows& windows);
    ~WindowPositionSync() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::IWindows& m_windows;
};

} // namespace qv
