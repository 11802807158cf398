// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/Bindings.h"

#include "dialogs/MacroDlg.h"
#include "model/StrParse.h"
#include "model/ui/VarRichEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace qv {

// ---- Slot ----

std::int32_t Slot::read(const TMacroAction& a) const
{
    // Taken as unsigned, so that the shift below brings in zeros and not copies of the sign bit.
    const auto raw = std::uint32_t(a.*member);
    // A full-width slot ignores the shift. It is handled apart because shifting a 32-bit value by
    // 32 is undefined.
    if (bits >= 32)
        return std::int32_t(raw);
    const std::uint32_t mask = (1u << bits) - 1u;
    const std::uint32_t part = (raw >> shift) & mask;
    // Extends the sign by hand: a signed 16-bit part of 0xFFFF has its top bit set and gives 65535
    // - 65536 = -1. Unsigned, the same part reads as 65535.
    if (isSigned && (part & (1u << (bits - 1))))
        return std::int32_t(part) - std::int32_t(1u << bits);
    return std::int32_t(part);
}

void Slot::write(TMacroAction& a, std::int32_t value) const
{
    if (bits >= 32) {
        a.*member = value;
        return;
    }
    // Only the slot's own bits change, so two slots can share one field. Writing 4 with shift 16
    // and 16 bits sets the high half to 4 and keeps the low half. Bits of the value that do not
    // fit are cut off.
    const std::uint32_t mask = ((1u << bits) - 1u) << shift;
    const auto raw = std::uint32_t(a.*member);
    a.*member = std::int32_t((raw & ~mask) | ((std::uint32_t(value) << shift) & mask));
}

// ---- Codec ----

Codec Codec::Identity()
{
    return {[](std::int32_t v) { return int(v); }, [](int v) { return std::int32_t(v); }};
}

// The delta is added on loading and taken off on saving. With a delta of 1, a stored 0 shows as 1
// and is saved as 0 again.
Codec Codec::Offset(int delta)
{
    return {[delta](std::int32_t v) { return int(v) + delta; }, [delta](int v) { return std::int32_t(v - delta); }};
}

// Translates between stored values and positions. With values {2, 5}, a stored 5 selects index 1
// and index 1 saves 5. A stored 7 shows the fallback index, and a later save writes that entry's
// value, not 7. If a value occurs twice, the first position is used.
Codec Codec::IndexMap(std::vector<std::int32_t> values, int fallback, std::int32_t noneValue)
{
    return {[values, fallback](std::int32_t v) {
                for (std::size_t i = 0; i < values.size(); ++i)
                    if (values[i] == v)
                        return int(i);
                return fallback;
            },
            [values, noneValue](int index) {
                // An index of -1, which widgetValue gives when nothing is selected, is saved as
                // noneValue.
                return index >= 0 && std::size_t(index) < values.size() ? values[std::size_t(index)] : noneValue;
            }};
}

// Everything other than the on value loads as unchecked. With on 1 and off 2, a stored 0 shows
// unchecked and is saved as 2.
Codec Codec::Flag(std::int32_t on, std::int32_t off)
{
    return {[on](std::int32_t v) { return v == on ? 1 : 0; }, [on, off](int v) { return v ? on : off; }};
}

// ---- NumberBinding ----

NumberBinding::NumberBinding(QSpinBox* spin, Slot slot, Codec codec)
    : m_spin(spin), m_slot(slot), m_codec(std::move(codec))
{
    connect(spin, &QSpinBox::valueChanged, this, &Binding::changed);
}

NumberBinding::NumberBinding(QCheckBox* check, Slot slot, Codec codec)
    : m_check(check), m_slot(slot), m_codec(std::move(codec))
{
    connect(check, &QCheckBox::toggled, this, &Binding::changed);
}

NumberBinding::NumberBinding(QComboBox* combo, Slot slot, Codec codec)
    : m_combo(combo), m_slot(slot), m_codec(std::move(codec))
{
    connect(combo, &QComboBox::currentIndexChanged, this, &Binding::changed);
}

NumberBinding::NumberBinding(std::vector<QRadioButton*> radios, Slot slot, Codec codec)
    : m_radios(std::move(radios)), m_slot(slot), m_codec(std::move(codec))
{
    for (QRadioButton* radio : m_radios)
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // Choosing a radio button toggles two of them, the old one off and the new one on.
            // Reacting only to the second reports one change per choice.
            if (on)
                emit changed();
        });
}

// The one widget set by the constructor answers. For radio buttons the value is the position in
// the vector, so the order given there is part of the stored meaning.
int NumberBinding::widgetValue() const
{
    if (m_spin)
        return m_spin->value();
    if (m_check)
        return m_check->isChecked() ? 1 : 0;
    if (m_combo)
        return m_combo->currentIndex();
    for (std::size_t i = 0; i < m_radios.size(); ++i)
        if (m_radios[i]->isChecked())
            return int(i);
    return -1;
}

// A spin box limits the value to its range, and a combo box shows no selection for an index it
// lacks. Radio buttons ignore a position outside the vector, so the earlier choice stays checked.
void NumberBinding::setWidgetValue(int value)
{
    if (m_spin)
        m_spin->setValue(value);
    else if (m_check)
        m_check->setChecked(value != 0);
    else if (m_combo)
        m_combo->setCurrentIndex(value >= 0 && value < m_combo->count() ? value : -1);
    else if (value >= 0 && std::size_t(value) < m_radios.size())
        m_radios[std::size_t(value)]->setChecked(true);
}

// Runs through the widget's own signals, so changed is also emitted when loading alters what is
// shown.
void NumberBinding::load(const TMacroAction& action)
{
    setWidgetValue(m_codec.toWidget(m_slot.read(action)));
}

void NumberBinding::save(TMacroAction& action)
{
    m_slot.write(action, m_codec.toField(widgetValue()));
}

// ---- text ----

QString TextAccess::text() const
{
    if (m_edit)
        return m_edit->text();
    if (m_combo)
        return m_combo->currentText();
    if (m_rich)
        return m_rich->GetText();
    return m_memo ? m_memo->toPlainText() : QString();
}

// setEditText works on editable combo boxes only; on others it has no effect.
void TextAccess::setText(const QString& text) const
{
    if (m_edit)
        m_edit->setText(text);
    else if (m_combo)
        m_combo->setEditText(text);
    else if (m_memo)
        m_memo->setPlainText(text);
    else if (m_rich)
        m_rich->SetTextWithVariables(text);
}

// The connection belongs to context and ends when that object is destroyed, so fn may safely
// capture it.
void TextAccess::onChange(QObject* context, const std::function<void()>& fn) const
{
    if (m_edit)
        QObject::connect(m_edit, &QLineEdit::textChanged, context, fn);
    else if (m_combo)
        QObject::connect(m_combo, &QComboBox::currentTextChanged, context, fn);
    else if (m_memo)
        QObject::connect(m_memo, &QPlainTextEdit::textChanged, context, fn);
    else if (m_rich)
        QObject::connect(m_rich, &QTextEdit::textChanged, context, fn);
}

TextBinding::TextBinding(TextAccess control, QString TMacroAction::*member)
    : m_control(control), m_member(member)
{
    m_control.onChange(this, [this] { emit changed(); });
}

void TextBinding::load(const TMacroAction& action)
{
    m_control.setText(action.*m_member);
}

void TextBinding::save(TMacroAction& action)
{
    action.*m_member = m_control.text();
}

const QString EscapedParts::EmptyMarker = QStringLiteral("????");

EscapedParts::EscapedParts(QString TMacroAction::*member, QChar separator, std::vector<TextAccess> parts,
                           QString emptyMarker)
    : m_member(member), m_separator(separator), m_parts(std::move(parts)), m_emptyMarker(std::move(emptyMarker))
{
    for (const TextAccess& part : m_parts)
        part.onChange(this, [this] { emit changed(); });
}

// Fields the stored text does not supply are emptied, so no text from an action loaded earlier
// stays behind.
void EscapedParts::load(const TMacroAction& action)
{
    TSplitResult parts;
    const int count = int(m_parts.size());
    SplitEscaped(action.*m_member, parts, m_separator, m_emptyMarker, count, count);
    for (int i = 0; i < count; ++i)
        m_parts[std::size_t(i)].setText(i < parts.size() ? parts.at(i) : QString());
}

// Parts "a", "" and "b" are joined as a, separator, marker, separator, b. An empty last part adds
// nothing, so "a" and "" end with the separator.
void EscapedParts::save(TMacroAction& action)
{
    QString joined;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const QString part = m_parts[i].text();
        const bool last = i + 1 == m_parts.size();
        if (i > 0)
            joined += m_separator;
        // An empty part before another would read back as an escaped separator: it is written as the marker.
        joined += part.isEmpty() && !last ? m_emptyMarker : EscapeSeparator(part, m_separator);
    }
    action.*m_member = joined;
}

// A later part that begins with the separator would stand right behind the joining one, and the
// boundary could no longer be told from an escaped separator. The first part has nothing in front
// of it and is not tested.
bool EscapedParts::RoundTrips() const
{
    for (std::size_t i = 1; i < m_parts.size(); ++i)
        if (m_parts[i].text().startsWith(m_separator))
            return false;
    return true;
}

// ---- variables ----

FieldVar::FieldVar(TMacroDlg& dialog, TActionField field, QComboBox* combo)
{
    // The dialog gets the combo box under its field; the binding itself only passes on edits.
    // editTextChanged comes from editable combo boxes only.
    dialog.RegisterFieldControl(field, combo);
    connect(combo, &QComboBox::editTextChanged, this, &Binding::changed);
}

// Works like FieldVar, but registers the box as the place where a result variable is named, under
// the source whose value it receives.
ResultVar::ResultVar(TMacroDlg& dialog, TVariableSource source, QComboBox* combo)
{
    dialog.RegisterSetVarControl(source, combo);
    connect(combo, &QComboBox::editTextChanged, this, &Binding::changed);
}

} // namespace qv
