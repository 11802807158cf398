# SPDX-License-Identifier: GPL-3.0-or-later
"""Quorvel's widgets as a screen reader sees them: found over AT-SPI by accessible name and role.

Import only after the desktop has set DISPLAY and DBUS_SESSION_BUS_ADDRESS: pyatspi joins the accessibility
bus of the session it finds at import.
"""
import time

import pyatspi

from qvscen import ScenarioFailure, wait_for

# Roles a scenario asks for, by the names AT-SPI gives them.
ROLES = {
    "button": {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON},
    "toggle": {pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX},
    "check": {pyatspi.ROLE_CHECK_BOX},
    "menu": {pyatspi.ROLE_MENU},
    "menuitem": {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM},
    "text": {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT},
    "combo": {pyatspi.ROLE_COMBO_BOX},
    "spin": {pyatspi.ROLE_SPIN_BUTTON},
    "table": {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE},
    "dialog": {pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW},
    "frame": {pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG},
    "label": {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATUS_BAR},
    "tab": {pyatspi.ROLE_PAGE_TAB},
    "list": {pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX},
    "listitem": {pyatspi.ROLE_LIST_ITEM},
    "panel": {pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER},
    "radio": {pyatspi.ROLE_RADIO_BUTTON},
}

# Containers whose children are rows of data: searched only when the role asked for lives there.
_DATA_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE}


def _matches(acc, role, name, contains):
    if role is not None and acc.getRole() not in ROLES[role]:
        return False
    if name is None:
        return True
    n = (acc.name or "").replace("&", "")
    return name.lower() in n.lower() if contains else n == name


def _showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


class Widget:
    """One accessible object: where it is, what it says, and a user's ways to use it."""

    def __init__(self, acc, app):
        self.acc = acc
        self.app = app

    @property
    def name(self):
        return (self.acc.name or "").replace("&", "")

    @property
    def role(self):
        return self.acc.getRoleName()

    def __repr__(self):
        return f"<{self.role} {self.name!r}>"

    def centre(self):
        x, y, w, h = self.extents()
        if w <= 0 or h <= 0:
            raise ScenarioFailure(f"{self} has no place on the screen")
        return x + w // 2, y + h // 2

    def extents(self):
        """The widget's place on the screen in screen pixels. Qt's bridge reports its own (scaled) coordinates,
        so a program running at a scale other than 1 has them multiplied back."""
        e = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        s = self.app.scale
        if s == 1:
            return e.x, e.y, e.width, e.height
        x0, y0, x1, y1 = round(e.x * s), round(e.y * s), round((e.x + e.width) * s), round((e.y + e.height) * s)
        return x0, y0, x1 - x0, y1 - y0

    def enabled(self):
        s = self.acc.getState()
        return s.contains(pyatspi.STATE_ENABLED) and s.contains(pyatspi.STATE_SENSITIVE)

    def checked(self):
        s = self.acc.getState()
        return s.contains(pyatspi.STATE_CHECKED) or s.contains(pyatspi.STATE_PRESSED)

    def click(self, user, **kw):
        """Clicks the widget's centre with the pointer, as a user does."""
        x, y = self.centre()
        user.click(x, y, **kw)

    def text(self):
        try:
            t = self.acc.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return self.name

    def value(self):
        return self.acc.queryValue().currentValue

    def find(self, role=None, name=None, contains=False, timeout=10, showing=True):
        return self.app.find(role, name, contains, timeout, showing, root=self.acc)

    def children(self):
        return [Widget(self.acc.getChildAtIndex(i), self.app) for i in range(self.acc.childCount)]


class App:
    """The accessible application of one process."""

    def __init__(self, acc, scale=1):
        self.acc = acc
        self.scale = scale  # the Qt scale the program runs at: its accessible coordinates are divided by it

    @staticmethod
    def of_process(pid, timeout=30, scale=1):
        def look():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                try:
                    if a is not None and a.get_process_id() == pid:
                        return a
                except Exception:
                    continue
            return None

        return App(wait_for(look, timeout, f"the accessible application of process {pid}", interval=0.3), scale)

    def _search(self, root, role, name, contains, showing, limit=20000):
        """Breadth-first search under root; tables' rows are searched only for their own roles."""
        queue = [root]
        seen = 0
        while queue and seen < limit:
            acc = queue.pop(0)
            seen += 1
            # An object can go away between being listed and being read (a dialog closing): it is passed over.
            try:
                count = acc.childCount
                if acc is not root and _matches(acc, role, name, contains) and (not showing or _showing(acc)):
                    return acc
                if acc is not root and showing and not _showing(acc) and acc.getRole() != pyatspi.ROLE_APPLICATION:
                    continue
                if acc.getRole() in _DATA_ROLES and role not in ("listitem", None) and name is not None:
                    continue
            except Exception:
                continue
            for i in range(min(count, 2000)):
                try:
                    c = acc.getChildAtIndex(i)
                except Exception:
                    continue
                if c is not None:
                    queue.append(c)
        return None

    def find(self, role=None, name=None, contains=False, timeout=10, showing=True, root=None):
        """The first widget (breadth first) with that role and accessible name, waiting up to `timeout` s."""
        root = root or self.acc
        acc = wait_for(lambda: self._search(root, role, name, contains, showing), timeout,
                       f"a {role or 'widget'} named {name!r}", interval=0.25)
        return Widget(acc, self)

    def exists(self, role=None, name=None, contains=False, root=None):
        return self._search(root or self.acc, role, name, contains, True) is not None

    def windows(self):
        return [Widget(self.acc.getChildAtIndex(i), self) for i in range(self.acc.childCount)]

    def window(self, name=None, contains=True, timeout=10):
        """A top-level window (main window, dialog, message box) whose title holds `name`."""
        def look():
            for w in self.windows():
                try:
                    if _showing(w.acc) and (name is None or _matches(w.acc, None, name, contains)):
                        return w
                except Exception:
                    continue
            return None

        return wait_for(look, timeout, f"a window named {name!r}", interval=0.25)

    def dump(self, root=None, depth=0, max_depth=12, out=None):
        """The tree as indented lines (role, name, showing), for a failure's log."""
        out = [] if out is None else out
        root = root or self.acc
        try:
            out.append("  " * depth + f"{root.getRoleName()} {root.name!r}" + ("" if _showing(root) else " (hidden)"))
            if depth < max_depth and root.getRole() not in _DATA_ROLES:
                for i in range(min(root.childCount, 200)):
                    self.dump(root.getChildAtIndex(i), depth + 1, max_depth, out)
        except Exception as e:
            out.append("  " * depth + f"<gone: {e}>")
        return out


def table_cells(table, columns=None, max_rows=500):
    """The rows of a table as lists of cell texts (through the table interface)."""
    t = table.acc.queryTable()
    rows = []
    ncols = t.nColumns if columns is None else min(columns, t.nColumns)
    for r in range(min(t.nRows, max_rows)):
        row = []
        for c in range(ncols):
            cell = t.getAccessibleAt(r, c)
            row.append((cell.name or "") if cell is not None else "")
        rows.append(row)
    return rows


def settle(seconds=0.3):
    time.sleep(seconds)
