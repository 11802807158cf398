// SPDX-License-Identifier: GPL-3.0-or-later
// What the editor tests on a real X server share: the program's platform bound to the editors' hooks as the
// program binds them, openbox for the cases that run under a window manager, and xdotool steps. Tests
// call setUp() from initTestCase (it names why the server will not do, for QSKIP) and tearDown() from
// cleanupTestCase. Waits end on what the server shows; the patience only runs out on a failure or a very
// busy machine.
#pragma once

#include "app/shell/ProcessHooks.h"
#include "dialogs/MacroDlg.h"
#include "engine/screen/WindowUtils.h"
#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <memory>

/// In a test function: openbox runs when `managed` (the case is skipped where it is not installed, and fails
/// when it does not take the screen in time), else no window manager runs.
#define QV_USE_WINDOW_MANAGER(fixture, managed)                                                               \
    do {                                                                                                       \
        if (!(managed)) {                                                                                      \
            (fixture).manager.stop();                                                                          \
            break;                                                                                             \
        }                                                                                                      \
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())                               \
            QSKIP("openbox is not installed");                                                                 \
        QVERIFY((fixture).manager.start(qv::test::kPatience));                                                 \
    } while (false)

namespace qv::test {

constexpr int kPatience = 20000;

inline QString num(int v)
{
    return QString::number(v);
}

inline bool moveTo(const QPoint& p)
{
    return xdotool({QStringLiteral("mousemove"), num(p.x()), num(p.y())});
}

/// The first window id xdotool finds for a process.
inline QString windowOfProcess(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), num(int(pid))});
    if (!search.waitForFinished(5000))
        return {};
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
}

class X11EditorFixture
{
public:
    std::unique_ptr<platform::PlatformServices> platform;
    WindowManager manager;

    /// Makes the platform and binds the hooks; the reason to skip when xdotool or a usable server is missing.
    [[nodiscard]] QString setUp()
    {
        if (!xdotool({QStringLiteral("version")}))
            return QStringLiteral("xdotool is not installed");
        platform = platform::createPlatform();
        if (platform->backendName != u"x11")
            return QStringLiteral("no X server with XTEST and XInput2");
        BindProcessHooks(*platform);
        return {};
    }

    void tearDown()
    {
        manager.stop();
        if (platform && platform->backendName == u"x11")
            UnbindProcessHooks();
        platform.reset();
    }

    /// The "managed" column of the cases that run bare and under openbox.
    static void addManagerRows()
    {
        QTest::addColumn<bool>("managed");
        QTest::newRow("bare") << false;
        QTest::newRow("openbox") << true;
    }

    /// The editor at the top left, out of qv-testapp's way: true once the server shows it there, as the
    /// window list reports it at its own centre.
    [[nodiscard]] bool placeEditor(TMacroDlg& editor) const
    {
        // The frame's top-left corner goes to 0,0. Qt places a frame it knows; a window manager that frames the
        // window after the move (openbox does so while it manages a newly mapped window) leaves the client at 0,0
        // and the frame above and left of it: the editor is placed again once its frame is known.
        const auto frameOf = [&editor] {
            const QRect frame = editor.frameGeometry(), client = editor.geometry();
            return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                            frame.bottom() - client.bottom());
        };
        QMargins placedWith = frameOf();
        editor.move(0, 0);
        if (!QTest::qWaitForWindowExposed(&editor, kPatience)) {
            qWarning("placeEditor: the editor was never exposed");
            return false;
        }
        const bool placed = QTest::qWaitFor(
            [&] {
                if (const QMargins frame = frameOf(); frame != placedWith) {
                    placedWith = frame;
                    editor.move(0, 0);
                    return false;
                }
                const QPoint centre = editor.frameGeometry().center();
                return editor.frameGeometry().topLeft() == QPoint(0, 0)
                    && IsOwnWindowAtPoint(*platform->windows, centre);
            },
            kPatience);
        if (!placed) {
            const QRect frame = editor.frameGeometry();
            const TOSXWindowInfo atCentre = WindowAtPoint(*platform->windows, frame.center());
            qWarning("placeEditor: frame at %d,%d %dx%d; at its centre window %lld of process %lld (ours %lld)",
                     frame.x(), frame.y(), frame.width(), frame.height(), static_cast<long long>(atCentre.WID),
                     static_cast<long long>(atCentre.PID), static_cast<long long>(platform->windows->currentPid()));
        }
        return placed;
    }
};

/// A left-button drag from `from` to `to` over the screen, with the pauses a user's hand leaves between the
/// steps, so that the input hook sees the press where the pointer is.
inline bool dragFromTo(const QPoint& from, const QPoint& to)
{
    QTest::qWait(400);
    if (!moveTo(from))
        return false;
    QTest::qWait(150);
    if (!xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    QTest::qWait(100);
    if (!moveTo(to))
        return false;
    QTest::qWait(150);
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

} // namespace qv::test
