// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/KeyCapture.h"

#include "dialogs/EditorContext.h"
#include "dialogs/MacroDlg.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

namespace qv {

namespace {

// Turns focus changes and hook events into a key capture. The watcher filters a widget's events
// and calls one function on focus in and another on focus out; the key editors use them to switch
// recording and key blocking together. Hook events go to THotkeyCapture, which remembers the
// modifiers and the last ordinary key and packs them into a shortcut word on request.
class FocusWatcher final : public QObject
{
public:
    FocusWatcher(QWidget* widget, std::function<void()> onEnter, std::function<void()> onExit)
        : QObject(widget), m_onEnter(std::move(onEnter)), m_onExit(std::move(onExit))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && m_onEnter)
            m_onEnter();
        else if (event->type() == QEvent::FocusOut && m_onExit)
            m_onExit();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
    std::function<void()> m_onExit;
};

} // namespace

void OnFocusChange(QWidget* widget, std::function<void()> onEnter, std::function<void()> onExit)
{
    // The widget is the watcher's QObject parent and deletes it, so no pointer is kept.
    new FocusWatcher(widget, std::move(onEnter), std::move(onExit));
}

void SetKeyCapture(TMacroDlg& dialog, bool on)
{
    if (on) {
        dialog.SetRecording(true);
        dialog.SetHookBlockKeys(true);
    } else {
        dialog.SetHookBlockKeys(false);
        dialog.SetRecording(false);
    }
}

void THotkeyCapture::Start()
{
    LastShift = 0;
    LastKey = -1;
    RecordAction = true;
}

bool THotkeyCapture::Handle(THookActionType Action, intptr_t Param1, intptr_t Param4)
{
    if (Action == THookActionType::Key) {
        if (Param4 != 0) {
            RecordAction = true;
            // Pressing a modifier key also drops an ordinary key noted before it.
            LastKey = IsModifierKeyCode(std::uint8_t(Param1)) ? -1 : int(Param1);
            return true;
        }
        // Freezes the shortcut once a key goes up: after Shift+A, releasing A and then Shift
        // leaves Shift+A in place. Releasing Shift first, with A still held, does change it to A
        // alone.
        RecordAction = false;
        LastKey = -1;
        return false;
    }
    if (Action == THookActionType::ModifierChange) {
        // Noted even while the shortcut is frozen, so the next key press is combined with the
        // modifiers held at that time.
        LastShift = HookModifiersToShiftState(THookModifiers(Param1));
        return RecordAction;
    }
    return false;
}

TExShortcut THotkeyCapture::Shortcut(std::uint8_t ModifierOnlyByte) const
{
    return MakeShortcut(LastKey < 0 ? ModifierOnlyByte : std::uint8_t(LastKey), LastShift);
}

std::int64_t EditorTickCount()
{
    if (const auto& tick = EditorContext().TickCount)
        return tick();
    static QElapsedTimer clock;
    // The clock starts at the first call, so only differences between two results have a meaning.
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace qv
