// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/MouseCapture.h"

#include "dialogs/EditorContext.h"
#include "dialogs/MacroDlg.h"
#include "model/Translate.h"
#include "model/ui/ExHotkeyEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace qv {

// Supports the editors that capture mouse positions, with a key filter and a timed highlight for
// combo fields. The hint, the hot key test and the filter read the capture hot key from
// EditorContext anew on each call, and 0 means that none is set. The filter swallows that key
// inside its editor while recording runs. The highlight begins with Start, and the timer then
// drives Tick and Paint.
void ShowCaptureHint(QLabel* label, int withHotkeyTextId, int plainTextId)
{
    const TExShortcut hotkey = EditorContext().CaptureHotkey;
    label->setText(hotkey != 0 ? UiText(withHotkeyTextId).replace(QLatin1String("%s"), ShortcutToText(hotkey))
                               : UiText(plainTextId));
}

bool IsCaptureHotkey(intptr_t Code, TLxbShiftState Shift)
{
    // The range test guards the narrowing to one byte: without it a Code of 0x120 would be cut to
    // 0x20 and could match the hot key of another key.
    const TExShortcut hotkey = EditorContext().CaptureHotkey;
    return hotkey != 0 && Code >= 0 && Code <= 0xFF && hotkey == MakeShortcut(std::uint8_t(Code), Shift);
}

int FieldNumber(const QComboBox* combo)
{
    bool ok = false;
    const int value = combo->currentText().trimmed().toInt(&ok);
    return ok ? value : 0;
}

TCaptureKeyGuard::TCaptureKeyGuard(TMacroDlg& editor)
    : QObject(&editor), m_editor(editor)
{
    // On the application object the filter sees events before their receivers do, so eventFilter
    // has to narrow them down to widgets in its own editor's window.
    qApp->installEventFilter(this);
}

bool TCaptureKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const TExShortcut hotkey = EditorContext().CaptureHotkey;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (hotkey == 0 || !m_editor.Recording() || !widget || widget->window() != &m_editor)
        return false;
    if (TExHotkeyEditFMX::ShortcutOfEvent(*static_cast<QKeyEvent*>(event)) != hotkey)
        return false;
    event->accept(); // an accepted override: no window shortcut takes the key either
    return true;
}

TFieldFlash::TFieldFlash(QObject* parent, std::vector<QComboBox*> fields)
    : QObject(parent), m_fields(std::move(fields))
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TFieldFlash::Tick);
}

void TFieldFlash::Start()
{
    m_count = 0;
    m_timer.start();
}

void TFieldFlash::Tick()
{
    ++m_count;
    if (m_count >= 2) {
        m_timer.stop();
        Paint(false);
        return;
    }
    Paint(m_count % 2 == 1);
}

void TFieldFlash::Paint(bool highlighted)
{
    for (QComboBox* field : m_fields) {
        QLineEdit* edit = field->lineEdit();
        if (!edit)
            continue;
        QPalette palette = edit->palette();
        // The colours come from the combo box, whose palette stays untouched here; the line edit's
        // own text colour may still be the highlight of the previous tick.
        const QPalette& app = field->palette();
        palette.setColor(QPalette::Text, app.color(highlighted ? QPalette::Highlight : QPalette::Text));
        edit->setPalette(palette);
        QFont font = edit->font();
        font.setBold(highlighted);
        edit->setFont(font);
    }
}

} // namespace qv
