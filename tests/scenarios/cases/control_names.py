# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader reads: the main window (each ribbon tab in turn) and the editor of every action kind,
opened one after the other from a macro that holds one action of each kind, are walked over AT-SPI. Every
control that can take the keyboard has a name; a combo box is not named by the value it shows; and no two
controls of one group (the same parent) share a name, but for the pairs listed below with their reason. The
names read are left beside the results (names.txt) for a look."""
import os
import time

import pyatspi

from qvscen import User, action, check, header, wait_for

TIME_LIMIT = 240
TABS = ["Record", "Edit", "View", "Help"]
# Every kind that has an editor of its own (two kinds that share one editor are opened once).
KINDS = [0, 1, 2, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
         30, 31, 32, 33, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45]
# Names two controls of one group may share, by (window title, name): what they are for.
SHARED = {
    ("Extract from Web Site", "Help on expressions"): "both information buttons open the one page on expressions",
}
# Controls that a group's title names, by (window title, name): why that title is their own caption.
GROUP_NAMED = {
    ("Condition", "Condition:"): "the group holds the condition, and its one combo box chooses it",
}
# An option without a text of its own (a check box or option button) and the field it switches on are read by
# the one caption that stands beside both ("[x] Mouse action: [Left click]", "( ) [10] seconds"): the screen
# reader says "Mouse action:, check box" and "Mouse action:, combo box". Such a pair shares its name.
OPTIONS = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON}
FIELDS = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
          pyatspi.ROLE_SLIDER}
# Roles whose children are data (rows, items), not controls.
DATA = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST_BOX,
        pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_BAR}


def controls(root):
    """(parent, control) for every control below root that shows and can take the keyboard."""
    found = []
    queue = [(None, root)]
    while queue:
        parent, acc = queue.pop(0)
        try:
            state = acc.getState()
            if not state.contains(pyatspi.STATE_SHOWING) and acc is not root:
                continue
            role = acc.getRole()
            if acc is not root and state.contains(pyatspi.STATE_FOCUSABLE):
                found.append((parent, acc))
            if role in DATA and acc is not root:
                continue
            queue.extend((acc, acc.getChildAtIndex(i)) for i in range(min(acc.childCount, 300)))
        except Exception:
            continue
    return found


def shown_value(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""


def check_window(title, root, problems, listing):
    """Adds to `problems` what a screen reader would read wrongly in the window `title`; returns its controls."""
    by_group = {}
    found = controls(root)
    for parent, acc in found:
        name = (acc.name or "").replace("&", "").strip()
        role = acc.getRoleName()
        group = (parent.name or parent.getRoleName()) if parent is not None else "?"
        listing.append(f"{title} | {group} | {role} | {name!r}")
        if not name:
            problems.append(f"{title}: a {role} in {group!r} has no name")
            continue
        if parent is not None and parent.getRole() == pyatspi.ROLE_PANEL and name == (parent.name or "").strip() \
                and (title, name) not in GROUP_NAMED:
            problems.append(f"{title}: a {role} is named by its group {name!r}")
        if acc.getRole() == pyatspi.ROLE_COMBO_BOX and name == shown_value(acc):
            problems.append(f"{title}: the combo box in {group!r} is named by its value {name!r}")
        by_group.setdefault((id(parent), group), []).append((name, acc.getRole(), role))
    for (_, group), named in by_group.items():
        seen = {}
        names = {}
        for name, role_id, role in named:
            seen.setdefault(name, []).append(role_id)
            names.setdefault(name, []).append(role)
        for name, roles in seen.items():
            option_and_field = len(roles) == 2 and {roles[0] in OPTIONS, roles[1] in OPTIONS} == {True, False} \
                and any(r in FIELDS for r in roles)
            if len(roles) > 1 and (title, name) not in SHARED and not option_and_field:
                problems.append(f"{title}: {len(roles)} controls in {group!r} are all named {name!r} "
                                f"({names[name]})")
    return [acc for _, acc in found]


def shown_dialogs(app):
    shown = []
    for w in app.windows():
        try:
            if w.acc.getRole() != pyatspi.ROLE_FRAME and w.acc.getState().contains(pyatspi.STATE_SHOWING):
                shown.append(w)
        except Exception:
            continue  # a window that went while it was asked about
    return shown


def run(d):
    user = User(d)
    macro = d.macro(d.file("every-kind.qvf"), [action(k, text="") for k in KINDS], **header())
    app = d.start_quorvel(f"-open={macro}")
    main = app.window("Quorvel")
    problems, listing = [], []
    for tab in TABS:
        app.find("check", tab).click(user)
        time.sleep(0.4)
        started = time.monotonic()
        check_window(f"main window ({tab})", main.acc, problems, listing)
        listing.append(f"-- main window ({tab}): read in {time.monotonic() - started:.1f} s")
    table = app.find("table")
    check(table.name, "the action list has no name")
    rows = table.acc.queryTable().nRows
    check(rows >= len(KINDS) - 2, f"the list shows {rows} rows for {len(KINDS)} actions")

    x, y, w, _ = table.extents()
    user.click(x + w // 3, y + 40)  # the first row
    user.key("Home")
    try:
        for row in range(rows):
            if row:
                user.key("Down")
            user.key("Return")
            read_editor(app, user, row, problems, listing)
    finally:
        os.makedirs(d.out_dir, exist_ok=True)
        with open(os.path.join(d.out_dir, "names.txt"), "w") as f:
            f.write("\n".join(listing) + "\n")
    check(not problems, "a screen reader reads these controls wrongly:\n" + "\n".join(problems))


def read_editor(app, user, row, problems, listing):
    """Reads the windows that the Return on a row opened (an AI editor without an engine asks a question
    first), closing each with its Cancel (No, Close) button as a screen reader's user presses it."""
    seen = set()
    while True:
        try:
            dialog = wait_for(lambda: [w for w in shown_dialogs(app) if w.name not in seen] or None,
                              5 if seen else 15, f"the editor of row {row + 1}", interval=0.1)[0]
        except Exception:
            if not seen:
                raise
            return
        started = time.monotonic()
        seen.add(dialog.name)
        found = check_window(dialog.name, dialog.acc, problems, listing)
        listing.append(f"-- {dialog.name}: read in {time.monotonic() - started:.1f} s")
        buttons = {(acc.name or "").replace("&", ""): acc for acc in found
                   if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        cancel = [buttons[n] for n in ("Cancel", "No", "Close") if n in buttons]
        if cancel:
            cancel[0].queryAction().doAction(0)
        else:
            user.key("Escape")
        wait_for(lambda: dialog.name not in [w.name for w in shown_dialogs(app)], 10, f"{dialog.name!r} to close",
                 interval=0.1)
        if "OK" in buttons and "Help" in buttons:
            return  # an editor: nothing follows it
