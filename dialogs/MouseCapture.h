// SPDX-License-Identifier: GPL-3.0-or-later
// What the mouse editors share in capturing: the capture hint with the capture hot key, the test whether a
// key press is that hot key, the number in a coordinate field, and the short flash of fields just filled.
//
// Main thread only.
#pragma once

#include "model/ExShortcuts.h"

#include <QObject>
#include <QTimer>

#include <vector>

class QComboBox;
class QLabel;
class QString;

namespace qv {

/// The capture hint: `withHotkeyTextId` (its "%s" the capture hot key's text) while a capture hot key is set,
/// else `plainTextId`.
void ShowCaptureHint(QLabel* label, int withHotkeyTextId, int plainTextId);
/// Whether the key Code pressed with Shift is the capture hot key (never while none is set).
[[nodiscard]] bool IsCaptureHotkey(intptr_t Code, TLxbShiftState Shift);
/// The trimmed text of a coordinate field as a number; 0 when it is none (a variable name, empty).
[[nodiscard]] int FieldNumber(const QComboBox* combo);

class TMacroDlg;

/// While its editor captures (Recording) with a capture hot key set, that key belongs to the capture alone:
/// its key events never reach the editor's buttons and fields, so Space as the hot key does not also press
/// the focused OK button, over another program's window or over ours. Made once per editor, whose child it is.
class TCaptureKeyGuard final : public QObject
{
public:
    explicit TCaptureKeyGuard(TMacroDlg& editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMacroDlg& m_editor;
};

/// AnimTimer (500 ms): on each tick the fields' texts turn to the highlight colour and bold (odd ticks) or
/// back to the text colour and regular (even ticks); from the second tick on the timer stops, regular.
class TFieldFlash final : public QObject
{
public:
    static constexpr int IntervalMs = 500;
    TFieldFlash(QObject* parent, std::vector<QComboBox*> fields);
    void Start();
    [[nodiscard]] QTimer& AnimTimer() { return m_timer; }
    [[nodiscard]] int AnimCount() const { return m_count; }

private:
    void Tick();
    void Paint(bool highlighted);

    std::vector<QComboBox*> m_fields;
    QTimer m_timer;
    int m_count = 0;
};

} // namespace qv
