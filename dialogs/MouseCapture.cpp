// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/MouseCapture.h"

#include "dialogs/EditorContext.h"
#include "model/Translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace qv {

void ShowCaptureHint(QLabel* label, int withHotkeyTextId, int plainTextId)
{
    const TExShortcut hotkey = EditorContext().CaptureHotkey;
    label->setText(hotkey != 0 ? UiText(withHotkeyTextId).replace(QLatin1String("%s"), ShortcutToText(hotkey))
                               : UiText(plainTextId));
}

bool IsCaptureHotkey(intptr_t Code, TLxbShiftState Shift)
{
    const TExShortcut hotkey = EditorContext().CaptureHotkey;
    return hotkey != 0 && Code >= 0 && Code <= 0xFF && hotkey == MakeShortcut(std::uint8_t(Code), Shift);
}

int FieldNumber(const QComboBox* combo)
{
    bool ok = false;
    const int value = combo->currentText().trimmed().toInt(&ok);
    return ok ? value : 0;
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
        const QPalette& app = field->palette();
        palette.setColor(QPalette::Text, app.color(highlighted ? QPalette::Highlight : QPalette::Text));
        edit->setPalette(palette);
        QFont font = edit->font();
        font.setBold(highlighted);
        edit->setFont(font);
    }
}

} // namespace qv
