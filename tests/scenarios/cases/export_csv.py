# SPDX-License-Identifier: GPL-3.0-or-later
"""Export to CSV: a macro whose texts hold quotation marks, semicolons and characters outside ASCII is exported
from the File menu; Python's csv module (delimiter ";") reads the file row for row as the list shows it (each
row's description and value, then the empty field after the closing semicolon), and every line ends with CR LF."""
import csv
import os
import time

from _steps import action_rows, pick_in_menu
from qvscen import User, action, check, header, wait_for

TIME_LIMIT = 180
# "Export to CSV" in the File menu: third from its end (Quit, Schedule macro, Export to CSV).
FILE_MENU_EXPORT_CSV = -3
ROWS = [
    action(10, text='Say "hi"; then go'),
    action(7, params=[300, 0, 0, 0, 0, 0], delay=300),
    action(30, text="Grüße; à bientôt"),
    action(7, params=[2, 5, 0, 0, 1, 0], delay=2),
    action(16, text="/usr/bin/xedit|notes.txt"),
]


def run(d):
    user = User(d)
    macro = d.macro(d.file("listing.qvf"), ROWS, **header())
    target = d.file("listing.csv")
    app = d.start_quorvel(f"-open={macro}")
    wait_for(lambda: len(action_rows(app)) == len(ROWS), 15, "the macro's rows in the list")
    shown = [tuple(cells) for cells in action_rows(app)]

    app.find("check", "File").click(user)
    pick_in_menu(user, FILE_MENU_EXPORT_CSV)
    app.window("Export to CSV")  # the save dialog: its name box has the focus
    user.type(target)
    user.key("Return")
    wait_for(lambda: os.path.exists(target), 15, "the exported file")
    time.sleep(0.5)

    with open(target, "rb") as f:
        data = f.read()
    check(data.startswith(b"\xef\xbb\xbf"), "the CSV file has no UTF-8 byte-order mark")
    lines = data[3:].split(b"\r\n")
    check(lines[-1] == b"", f"the file does not end with CR LF: {data[-20:]!r}")
    check(all(b"\r" not in l and b"\n" not in l for l in lines), f"a line does not end with CR LF: {data!r}")
    with open(target, newline="", encoding="utf-8-sig") as f:
        read = list(csv.reader(f, delimiter=";", strict=True))
    check(len(read) == len(shown), f"the csv module read {len(read)} rows, the list shows {len(shown)}:\n{read}")
    for number, (fields, cells) in enumerate(zip(read, shown), 1):
        check(len(fields) == 3 and fields[2] == "", f"row {number} reads {fields}, not a description, a value and "
              "the empty field after the last semicolon")
        description, value = fields[:2]
        check(description in cells and value in cells and cells.index(value) > cells.index(description),
              f"row {number} reads {fields[:2]}, the list shows {list(cells)}")
