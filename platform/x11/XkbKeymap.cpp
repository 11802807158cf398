// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/XkbKeymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <bit>

namespace qv::platform::x11 {

namespace {

// Keeps a client-side copy of the core keyboard's XKB map and answers lookups from it, in both
// directions between keys and symbols. Call load first: it replaces the copy and collects the keys
// that hold level 3 or 5, which typingOf later combines with Shift. Until then, or after a failed
// load, the lookups give 0, false or no result. Watching is separate: watchChanges records the
// event type that isMapChange and stateOf test against, and a reload leaves it alone. Keyboard
// states travel as one core state value, with the modifiers in the low eight bits and the group
// above them.
constexpr unsigned kCoreModifiers = 0xff;

// Mode_switch needs its own test because its value lies outside the ISO range.
bool selectsLevelOrGroup(KeySym sym)
{
    // ISO_Level2_Latch .. ISO_Level5_Lock: level shifts, latches and locks and the group switches between them.
    return (sym >= XK_ISO_Level2_Latch && sym <= XK_ISO_Level5_Lock) || sym == XK_Mode_switch;
}

bool isKeypadSym(KeySym sym)
{
    return sym >= XK_KP_Space && sym <= XK_KP_Equal;
}

} // namespace

XkbKeymap::~XkbKeymap()
{
    free();
}

// Also the reset to the unloaded state: the range 0..-1 makes loops over key codes run zero times,
// and the level keys go because their codes belong to the old map.
void XkbKeymap::free()
{
    if (m_desc != nullptr)
        XkbFreeKeyboard(m_desc, 0, True);
    m_desc = nullptr;
    m_min = 0;
    m_max = -1;
    m_levelKeys.clear();
}

bool XkbKeymap::watchChanges(_XDisplay* display, bool withState)
{
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (display == nullptr || !XkbQueryExtension(display, &opcode, &m_eventBase, &error, &major, &minor)) {
        m_eventBase = -1;
        return false;
    }
    const unsigned events = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, events, events);
    // The first mask names the state details to change, the second those to switch on, so only
    // effective modifier and group changes are reported.
    if (withState)
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                              XkbModifierStateMask | XkbGroupStateMask);
    return true;
}

bool XkbKeymap::isMapChange(const _XEvent& event) const
{
    // XKB events share a single X event type, so this test must come before the cast; the kind is
    // then in xkb_type.
    if (m_eventBase < 0 || event.type != m_eventBase)
        return false;
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    return xkb.any.xkb_type == XkbNewKeyboardNotify || xkb.any.xkb_type == XkbMapNotify;
}

std::optional<unsigned> XkbKeymap::stateOf(const _XEvent& event) const
{
    if (m_eventBase < 0 || event.type != m_eventBase)
        return std::nullopt;
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    if (xkb.any.xkb_type != XkbStateNotify)
        return std::nullopt;
    // Packs the group into bits 13 and 14: Shift in the second group gives 0x2001, the form
    // keysymAt and typingOf take.
    return unsigned(XkbBuildCoreState(xkb.state.lookup_mods, xkb.state.group));
}

unsigned XkbKeymap::presentState(_XDisplay* display)
{
    XkbStateRec state{};
    // A failed query gives 0, the same value as no modifiers in the first group.
    if (display == nullptr || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return 0;
    return unsigned(XkbStateFieldFromRec(&state));
}

bool XkbKeymap::load(_XDisplay* display)
{
    free();
    if (display == nullptr)
        return false;
    m_desc = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    if (m_desc == nullptr || m_desc->map == nullptr) {
        free();
        return false;
    }
    m_min = m_desc->min_key_code;
    m_max = m_desc->max_key_code;
    for (int code = m_min; code <= m_max; ++code) {
        const unsigned mods = m_desc->map->modmap != nullptr ? m_desc->map->modmap[code] : 0;
        // A key without groups has no symbols of its own to read, so it must be passed over before
        // the symbol lookup below.
        if (mods == 0 || XkbKeyNumGroups(m_desc, code) == 0)
            continue;
        const KeySym sym = XkbKeySymEntry(m_desc, code, 0, 0);
        if (sym == XK_ISO_Level3_Shift || sym == XK_ISO_Level5_Shift)
            m_levelKeys.push_back({code, mods});
    }
    return true;
}

int XkbKeymap::groupOfKey(int keyCode, unsigned coreState) const
{
    const int groups = XkbKeyNumGroups(m_desc, keyCode);
    if (groups == 0)
        return -1;
    const int group = int(XkbGroupForCoreState(coreState));
    if (group < groups)
        return group;
    // The key has fewer groups than the state asks for, and its own rule decides. With two groups
    // and state group 2, clamping gives 1 and wrapping gives 0; a redirect to a group the key
    // lacks falls back to 0.
    const unsigned info = XkbKeyGroupInfo(m_desc, keyCode);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
        return groups - 1;
    case XkbRedirectIntoRange: {
        const int target = int(XkbOutOfRangeGroupNumber(info));
        return target < groups ? target : 0;
    }
    default:
        return group % groups;
    }
}

uint32_t XkbKeymap::keysymAt(int keyCode, unsigned coreState) const
{
    if (m_desc == nullptr || keyCode < m_min || keyCode > m_max)
        return 0;
    unsigned consumed = 0;
    KeySym sym = NoSymbol;
    if (!XkbTranslateKeyCode(m_desc, KeyCode(keyCode), coreState, &consumed, &sym))
        return 0;
    return uint32_t(sym);
}

bool XkbKeymap::isLevelKey(int keyCode) const
{
    // Out-of-range codes count as not empty in isEmpty too, so a false there does not prove that
    // the key has a symbol.
    if (m_desc == nullptr || keyCode < m_min || keyCode > m_max)
        return false;
    for (int group = 0; group < XkbKeyNumGroups(m_desc, keyCode); ++group)
        if (selectsLevelOrGroup(XkbKeySymEntry(m_desc, keyCode, 0, group)))
            return true;
    return false;
}

bool XkbKeymap::isEmpty(int keyCode) const
{
    if (m_desc == nullptr || keyCode < m_min || keyCode > m_max)
        return false;
    const int count = XkbKeyNumSyms(m_desc, keyCode);
    const KeySym* syms = XkbKeySymsPtr(m_desc, keyCode);
    for (int i = 0; i < count; ++i)
        if (syms[i] != NoSymbol)
            return false;
    return true;
}

std::optional<XkbKeymap::Typing> XkbKeymap::typingOf(uint32_t keysym, char32_t cp, unsigned coreState,
                                                     const std::set<int>& skip) const
{
    if (m_desc == nullptr)
        return std::nullopt;
    // Shift and what the level keys give can be pressed; a level that needs any other modifier (Control, Lock,
    // Num Lock, Alt) is not one to type with.
    unsigned pressable = ShiftMask;
    for (const LevelKey& k : m_levelKeys)
        pressable |= k.mods;
    // Control characters and 0 match by keysym only. Symbols without a character convert to 0, so
    // a cp of 0 would otherwise match them all.
    const bool printable = cp >= 0x20 && cp != 0x7F;
    std::optional<Typing> best;
    for (int code = m_min; code <= m_max; ++code) {
        if (skip.count(code) != 0)
            continue;
        const int group = groupOfKey(code, coreState);
        if (group < 0)
            continue;
        const XkbKeyTypePtr type = XkbKeyKeyType(m_desc, code, group);
        for (int level = 0; level < type->num_levels; ++level) {
            const KeySym sym = XkbKeySymEntry(m_desc, code, level, group);
            if (sym == NoSymbol || isKeypadSym(sym))
                continue;
            if (sym != keysym && !(printable && xkb_keysym_to_utf32(uint32_t(sym)) == uint32_t(cp)))
                continue;
            // The modifiers that select this level; none for the first level.
            std::optional<unsigned> mods;
            if (level == 0)
                mods = 0;
            for (int i = 0; i < type->map_count && level > 0; ++i) {
                const XkbKTMapEntryRec& entry = type->map[i];
                const unsigned mask = entry.mods.mask & kCoreModifiers;
                // Inactive entries are bound to virtual modifiers that no real modifier carries at
                // present, so they cannot select the level.
                if (!entry.active || entry.level != level || (mask & ~pressable) != 0)
                    continue;
                if (!mods || std::popcount(mask) < std::popcount(*mods))
                    mods = mask;
            }
            // Only strictly fewer modifiers replace the best, so on a tie the lowest key code,
            // then the lowest level, stays.
            if (!mods || (best && std::popcount(*mods) >= std::popcount(best->mods)))
                continue;
            Typing typing{code, *mods, {}};
            unsigned covered = 0;
            for (const LevelKey& k : m_levelKeys) {
                // Takes a key only if it adds a needed modifier not yet covered. For mods 0x81
                // (Shift and Mod5) and two level keys that both give 0x80, the first is listed and
                // the second skipped. Shift is left out of levelKeys and appears in mods alone.
                if ((k.mods & *mods & ~ShiftMask & ~covered) == 0)
                    continue;
                typing.levelKeys.push_back(k.keyCode);
                covered |= k.mods;
            }
            best = std::move(typing);
        }
        // Nothing beats a key that needs no modifiers, so the search can end.
        if (best && best->mods == 0)
            break;
    }
    return best;
}

} // namespace qv::platform::x11
