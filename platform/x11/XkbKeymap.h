// SPDX-License-Identifier: GPL-3.0-or-later
// A copy of the server's keyboard map (the core keyboard's key types and symbols, with their modifiers) and
// the two questions asked of it: which symbol a key gives in a keyboard state, and which key and modifiers
// give a character. The server changes its map while programs run (another layout chosen, a key code mapped
// by a typing tool): whoever keeps a copy watches for the change (watchChanges, isChange) and loads it again.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

struct _XDisplay;
union _XEvent;
struct _XkbDesc;

namespace qv::platform::x11 {

class XkbKeymap
{
public:
    XkbKeymap() = default;
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    /// Asks the server to report changes of its map to this connection as XKB events (a new keyboard, changed
    /// keys) and, withState, every change of the modifiers and groups. False when the server lacks XKB. The
    /// connection's events must then be read, or they pile up.
    bool watchChanges(_XDisplay* display, bool withState);
    /// Whether the event reports a changed map or a new keyboard (watchChanges first).
    [[nodiscard]] bool isMapChange(const _XEvent& event) const;
    /// The X event type of XKB events on the watched connection; -1 before watchChanges or without XKB.
    [[nodiscard]] int eventType() const { return m_eventBase; }
    /// The state (lookup modifiers and group, as a core state) an XKB state event reports; none for others.
    [[nodiscard]] std::optional<unsigned> stateOf(const _XEvent& event) const;
    /// The core keyboard's present state: lookup modifiers and effective group, as a core state.
    [[nodiscard]] static unsigned presentState(_XDisplay* display);

    /// Fetches the map anew; false (and an empty map) when the server does not answer.
    bool load(_XDisplay* display);
    [[nodiscard]] bool loaded() const { return m_desc != nullptr; }
    [[nodiscard]] int minKeyCode() const { return m_min; }
    [[nodiscard]] int maxKeyCode() const { return m_max; }

    /// The symbol the key gives in the core state (modifiers and group), 0 when none.
    [[nodiscard]] uint32_t keysymAt(int keyCode, unsigned coreState) const;
    /// Whether the key selects a level or group of the other keys (AltGr, ISO Level 3 or 5, Mode switch, a group
    /// switch) rather than being a modifier of its own.
    [[nodiscard]] bool isLevelKey(int keyCode) const;
    /// Whether the key gives no symbol at all.
    [[nodiscard]] bool isEmpty(int keyCode) const;

    struct Typing {
        int keyCode = 0;
        unsigned mods = 0;                ///< the X modifiers the key needs (only Shift and level modifiers)
        std::vector<int> levelKeys;       ///< keys to hold for the level modifiers among mods, in press order
    };
    /// The key and modifiers that type keysym (or, for a printable character, any symbol of that character) in
    /// the group of core state; keys in skip are passed over, and so are keypad keys. The fewest modifiers win.
    [[nodiscard]] std::optional<Typing> typingOf(uint32_t keysym, char32_t cp, unsigned coreState,
                                                 const std::set<int>& skip) const;

private:
    [[nodiscard]] int groupOfKey(int keyCode, unsigned coreState) const;
    void free();

    _XkbDesc* m_desc = nullptr;
    int m_eventBase = -1;
    int m_min = 0;
    int m_max = -1;
    /// The keys that hold a level modifier, with the modifiers they give.
    struct LevelKey {
        int keyCode;
        unsigned mods;
    };
    std::vector<LevelKey> m_levelKeys;
};

} // namespace qv::platform::x11
