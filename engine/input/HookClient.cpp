// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/input/HookClient.h"

#include "engine/input/Hotkey.h"
#include "model/ExShortcuts.h"
#include "model/MacroTypes.h"
#include "platform/Platform.h"

#include <memory>

namespace qv {

namespace ModifierFlag = platform::ModifierFlag;
using platform::RawEventType;
using platform::RawInputEvent;

namespace {

/// The installed client, and a number that changes with every install and removal: an event being handed out
/// stops as soon as the client it was meant for is no longer the installed one. A plain pointer, so that a
/// client still installed at exit is not destroyed after the services it uses.
THookClient* installedClient = nullptr;
// Used only for equality: handle() notes it before the first callback and stops once it differs.
// Comparing pointers would not do, since a new client can be allocated at the address of the old
// one.
uint64_t installSerial = 0;

/// The modifiers whose changes give key events of their own, in the order they are reported.
struct ModifierKeyFlag {
    uint64_t flag;
    uint8_t keyCode;
    TLxbShiftState shift;
};
// Changes that arrive together in one event are reported in this order, so Shift comes before
// Control whichever was pressed first.
constexpr ModifierKeyFlag modifierOrder[] = {
    {ModifierFlag::Shift, ModifierKey::Shift, LxbShift::Shift},
    {ModifierFlag::Command, ModifierKey::Command, LxbShift::Command},
    {ModifierFlag::Control, ModifierKey::Control, LxbShift::Control},
    {ModifierFlag::Option, ModifierKey::Option, LxbShift::Option},
};

THookModifiers hookModifiersOf(uint64_t flags)
{
    // Goes by way of LxbShift because the platform flags and the hook mask use different bits; the
    // shared conversion then makes the last step.
    TLxbShiftState shift = 0;
    for (const ModifierKeyFlag& m : modifierOrder)
        if ((flags & m.flag) != 0)
            shift |= m.shift;
    return ShiftStateToHookModifiers(shift);
}

} // namespace

THookClient::THookClient(platform::PlatformServices& services, THookCallback Callback)
    : m_services(services)
    , fCallback(std::make_shared<const THookCallback>(std::move(Callback)))
{
    // Modifiers already down at install become the baseline. Starting from 0 would make the first
    // flags event report a Shift held since before the install as a new press.
    if (m_services.inputSynth)
        m_lastFlags = m_services.inputSynth->systemModifierFlags() & ModifierFlag::All;
    if (!m_services.inputHook)
        return;
    // Sent before the install so that the hook starts with this client's settings, which are all
    // off at this point, and not with ones left from earlier.
    applyBlocking();
    // The lambda looks the client up at each event instead of capturing this, so it holds no
    // pointer to a destroyed client. While this constructor runs, installedClient is still null
    // and an event arriving then is dropped.
    m_observing = m_services.inputHook->install([](const RawInputEvent& event) {
        if (installedClient != nullptr)
            installedClient->handle(event);
    });
}

THookClient::~THookClient()
{
    if (!m_services.inputHook)
        return;
    // Blocking is lifted first, so the platform hook is not left with settings that swallow input
    // after its client is gone.
    m_services.inputHook->setBlocking({});
    m_services.inputHook->remove();
}

void THookClient::SetBlockKeys(bool Value)
{
    // The field is stored before applyBlocking runs, because that method sends what the fields
    // hold; the other setters follow the same order.
    fBlockKeys = Value;
    applyBlocking();
}

void THookClient::SetBlockMouseKeys(bool Value)
{
    fBlockMouseKeys = Value;
    applyBlocking();
}

void THookClient::SetCaptureMouseKeys(bool Value)
{
    fCaptureMouseKeys = Value;
    applyBlocking();
}

std::vector<platform::PressCapture> THookClient::TakePressCaptures()
{
    return m_services.inputHook ? m_services.inputHook->takePressCaptures() : std::vector<platform::PressCapture>{};
}

void THookClient::SetBlockMouseWheel(bool Value)
{
    fBlockMouseWheel = Value;
    applyBlocking();
}

void THookClient::SetBlockMouseMove(bool Value)
{
    fBlockMouseMove = Value;
    applyBlocking();
}

void THookClient::SetTakenKeys(std::vector<TExShortcut> Keys)
{
    // A zero word would otherwise reach the platform as key code 0 without modifiers, although it
    // stands for no shortcut.
    std::erase(Keys, TExShortcut(0));
    fTakenKeys = std::move(Keys);
    applyBlocking();
}

void THookClient::applyBlocking()
{
    if (!m_services.inputHook)
        return;
    // The platform takes all settings in one value, so each change of a single flag rebuilds and
    // resends the whole set, taken keys included.
    std::vector<platform::KeyCombination> taken;
    for (TExShortcut key : fTakenKeys)
        taken.push_back(KeyCombinationOf(key));
    // The values are matched by position; the capture flag comes last, after the taken keys, and
    // not beside the mouse flags.
    m_services.inputHook->setBlocking(
        {fBlockKeys, fBlockMouseKeys, fBlockMouseWheel, fBlockMouseMove, std::move(taken), fCaptureMouseKeys});
}

void THookClient::handle(const RawInputEvent& event)
{
    // The callback may remove or replace the hook, destroying this client: after each call only locals are used.
    const uint64_t serial = installSerial;
    // A callback that removes the hook destroys fCallback along with the client. This copy keeps
    // the function object alive until handle() returns.
    const std::shared_ptr<const THookCallback> callback = fCallback;
    const auto report = [&](THookActionType action, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4) {
        (*callback)(action, p1, p2, p3, p4, event.injected);
        // False means the client was removed or replaced during the call, so this may be gone and
        // the caller must return without touching a member.
        return installSerial == serial;
    };

    const auto x = intptr_t(roundHalfEven(event.pos.x())), y = intptr_t(roundHalfEven(event.pos.y()));
    switch (event.type) {
    case RawEventType::MouseMoved:
    case RawEventType::LeftDragged:
    case RawEventType::RightDragged:
    // Drags are reported as plain moves; the receiver learns which button is held from the button
    // events.
    case RawEventType::OtherDragged:
        report(THookActionType::MouseMove, x, y, 0, 0);
        return;
    case RawEventType::LeftDown:
    case RawEventType::LeftUp:
        report(THookActionType::MouseButton, 0, x, y, event.type == RawEventType::LeftDown ? 1 : 0);
        return;
    case RawEventType::RightDown:
    case RawEventType::RightUp:
        report(THookActionType::MouseButton, 1, x, y, event.type == RawEventType::RightDown ? 1 : 0);
        return;
    case RawEventType::OtherDown:
    case RawEventType::OtherUp:
        // Every button besides left and right shares the number 2, so the receiver cannot tell
        // them apart.
        report(THookActionType::MouseButton, 2, x, y, event.type == RawEventType::OtherDown ? 1 : 0);
        return;
    case RawEventType::ScrollWheel:
        // One event gives one report. When both axes moved, the vertical amount is the one passed
        // on; when neither did, the callback still gets a wheel event with zeros.
        if (event.wheelVertical != 0)
            report(THookActionType::MouseWheel, HookWheelAxis::Vertical, event.wheelVertical, 0, 0);
        else if (event.wheelHorizontal != 0)
            report(THookActionType::MouseWheel, HookWheelAxis::Horizontal, event.wheelHorizontal, 0, 0);
        else
            report(THookActionType::MouseWheel, 0, 0, 0, 0);
        return;
    case RawEventType::KeyDown:
    case RawEventType::KeyUp:
        report(THookActionType::Key, event.keyCode, 0, event.character, event.type == RawEventType::KeyDown ? 1 : 0);
        return;
    case RawEventType::FlagsChanged: {
        // Each modifier that changed first reports its key, then the mask now held.
        const uint64_t now = event.flags & ModifierFlag::All;
        // The exclusive or leaves just the bits that differ. With Shift held and Control newly
        // pressed, it holds Control alone: one key report with 1 follows, then the mask of both.
        const uint64_t changed = now ^ m_lastFlags;
        // Stored before the first callback, since after it this client may no longer exist.
        m_lastFlags = now;
        for (const ModifierKeyFlag& m : modifierOrder)
            if ((changed & m.flag) != 0 && !report(THookActionType::Key, m.keyCode, 0, 0, (now & m.flag) != 0 ? 1 : 0))
                return;
        report(THookActionType::ModifierChange, hookModifiersOf(now), 0, 0, 0);
        return;
    }
    }
}

bool InstallInputHook(platform::PlatformServices& services, THookCallback Callback)
{
    // The old client must be gone before the new one is built: its destructor clears the blocking
    // and removes the hook on its service, which would undo the new install if it ran later.
    RemoveInputHook();
    ++installSerial;
    installedClient = new THookClient(services, std::move(Callback));
    // The client stays installed even when this is false, so its settings can still be read and
    // changed.
    return installedClient->Observing();
}

void RemoveInputHook()
{
    if (!installedClient)
        return;
    // Raised before the client is destroyed, so that a handle() call further up the stack, whose
    // callback led here, sees the change and stops.
    ++installSerial;
    // Forget the client before it stops the platform hook, so that nothing reaches it while it goes.
    const std::unique_ptr<THookClient> client(installedClient);
    installedClient = nullptr;
}

THookClient* InstalledHookClient()
{
    return installedClient;
}

void SetHookBlockKeys(bool Value)
{
    // Without a client the value is not remembered; a client installed later starts with blocking
    // off. The same holds for the other SetHook functions.
    if (installedClient != nullptr)
        installedClient->SetBlockKeys(Value);
}

void SetHookBlockMouseKeys(bool Value)
{
    if (installedClient != nullptr)
        installedClient->SetBlockMouseKeys(Value);
}

void SetHookBlockMouseWheel(bool Value)
{
    if (installedClient != nullptr)
        installedClient->SetBlockMouseWheel(Value);
}

void SetHookCaptureMouseKeys(bool Value)
{
    if (installedClient != nullptr)
        installedClient->SetCaptureMouseKeys(Value);
}

std::vector<platform::PressCapture> TakeHookPressCaptures()
{
    return installedClient != nullptr ? installedClient->TakePressCaptures() : std::vector<platform::PressCapture>{};
}

void SetHookTakenKeys(std::vector<TExShortcut> Keys)
{
    if (installedClient != nullptr)
        installedClient->SetTakenKeys(std::move(Keys));
}

uint64_t THookClient::SwallowedPresses(int button) const
{
    return m_services.inputHook ? m_services.inputHook->swallowedPresses(button) : 0;
}

uint64_t HookSwallowedPresses(int button)
{
    return installedClient != nullptr ? installedClient->SwallowedPresses(button) : 0;
}

} // namespace qv
