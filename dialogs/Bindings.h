// SPDX-License-Identifier: GPL-3.0-or-later
// The binding layer of the action editors: a Binding moves one piece of the working action into its controls
// (load) and back (save), and says when the user changed it. A leaf binding ties one control to one Slot (a
// member of the action, or a 16-bit half or a byte of one) through a Codec (how the stored number and the
// control's number map onto each other). What no table expresses stays plain code in the editor.
//
// Main thread only. Bindings are owned by their dialog (TMacroDlg::addBinding).
#pragma once

#include "model/MacroActions.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace qv {

class VarRichEdit;

/// A number inside an integer member of TMacroAction: the whole member, a 16-bit half or a byte. A part reads
/// as unsigned unless Signed (the signed 16-bit halves of packed coordinates); writing a part keeps the rest
/// of the member.
struct Slot {
    std::int32_t TMacroAction::*member = nullptr;
    int shift = 0;
    int bits = 32;
    bool isSigned = false;

    [[nodiscard]] std::int32_t read(const TMacroAction& a) const;
    void write(TMacroAction& a, std::int32_t value) const;

    static Slot Whole(std::int32_t TMacroAction::*m) { return {m, 0, 32, true}; }
    static Slot Lo16(std::int32_t TMacroAction::*m, bool isSigned = false) { return {m, 0, 16, isSigned}; }
    static Slot Hi16(std::int32_t TMacroAction::*m, bool isSigned = false) { return {m, 16, 16, isSigned}; }
    /// Byte `index` (0 lowest) of the member.
    static Slot Byte(std::int32_t TMacroAction::*m, int index) { return {m, 8 * index, 8, false}; }
};

/// How a stored number maps to a control's number and back.
struct Codec {
    std::function<int(std::int32_t stored)> toWidget;
    std::function<std::int32_t(int widget)> toField;

    /// Same number both ways.
    static Codec Identity();
    /// The control shows stored + delta (an item index stored one higher: Offset(-1)).
    static Codec Offset(int delta);
    /// Item i of a list stores values[i]; a stored value not in the list shows item `fallback` (-1: none);
    /// no item saves `noneValue`.
    static Codec IndexMap(std::vector<std::int32_t> values, int fallback = 0, std::int32_t noneValue = 0);
    /// A check: stored `on` is checked (1), anything else unchecked (0); saving writes `on` or `off`.
    static Codec Flag(std::int32_t on = 1, std::int32_t off = 0);
};

/// One piece of an editor: load from the working action into the controls, save back, and changed() when
/// the user (or code) changed the controls.
class Binding : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void load(const TMacroAction& action) = 0;
    virtual void save(TMacroAction& action) = 0;

signals:
    void changed();
};

/// A spin box, a check box, a combo (its item index) or a radio group (the index of the ticked button) over
/// a Slot.
class NumberBinding final : public Binding
{
public:
    NumberBinding(QSpinBox* spin, Slot slot, Codec codec = Codec::Identity());
    NumberBinding(QCheckBox* check, Slot slot, Codec codec = Codec::Flag());
    NumberBinding(QComboBox* combo, Slot slot, Codec codec = Codec::Identity());
    NumberBinding(std::vector<QRadioButton*> radios, Slot slot, Codec codec = Codec::Identity());
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

private:
    [[nodiscard]] int widgetValue() const;
    void setWidgetValue(int value);

    QSpinBox* m_spin = nullptr;
    QCheckBox* m_check = nullptr;
    QComboBox* m_combo = nullptr;
    std::vector<QRadioButton*> m_radios;
    Slot m_slot;
    Codec m_codec;
};

/// Reads and writes the text of a line edit, a combo (its edit text), a multi-line field or a rich-text field
/// (its text with variable labels written as placeholders: loaded with SetTextWithVariables, read with
/// GetText).
class TextAccess
{
public:
    TextAccess(QLineEdit* edit) : m_edit(edit) {}         // NOLINT(google-explicit-constructor)
    TextAccess(QComboBox* combo) : m_combo(combo) {}      // NOLINT(google-explicit-constructor)
    TextAccess(QPlainTextEdit* memo) : m_memo(memo) {}    // NOLINT(google-explicit-constructor)
    TextAccess(VarRichEdit* rich) : m_rich(rich) {}       // NOLINT(google-explicit-constructor)
    [[nodiscard]] QString text() const;
    void setText(const QString& text) const;
    /// Calls `fn` whenever the user or code changes the text.
    void onChange(QObject* context, const std::function<void()>& fn) const;

private:
    QLineEdit* m_edit = nullptr;
    QComboBox* m_combo = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    VarRichEdit* m_rich = nullptr;
};

/// A text member of the action in one text control.
class TextBinding final : public Binding
{
public:
    TextBinding(TextAccess control, QString TMacroAction::*member);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

private:
    TextAccess m_control;
    QString TMacroAction::*m_member;
};

/// A text member made of parts joined by a separator, each part escaped (EscapeSeparator) and a marker
/// ("????" unless given) standing for an empty part, one text control per part. Loading splits into as many
/// parts as there are controls (extra parts join the last one); saving joins every part, an empty one written
/// as the marker unless it is the last. Kinds whose readers know no marker pass an empty one: an empty part
/// is then written as nothing (safe for the first of two parts only).
class EscapedParts final : public Binding
{
public:
    EscapedParts(QString TMacroAction::*member, QChar separator, std::vector<TextAccess> parts,
                 QString emptyMarker = EmptyMarker);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

    /// The marker of an empty part.
    static const QString EmptyMarker;

    /// Whether the parts as they stand would read back as written: a part after the first that begins with
    /// the separator cannot (its first separator joins the run that ends the part before it).
    [[nodiscard]] bool RoundTrips() const;

private:
    QString TMacroAction::*m_member;
    QChar m_separator;
    std::vector<TextAccess> m_parts;
    QString m_emptyMarker;
};

class TMacroDlg;

/// A field of the action bound to a variable through a field variable combo (a kind-25 binding sub-action):
/// registers the combo with the dialog, which shows the binding at load and stores it on OK.
class FieldVar final : public Binding
{
public:
    FieldVar(TMacroDlg& dialog, TActionField field, QComboBox* combo);
    void load(const TMacroAction&) override {}
    void save(TMacroAction&) override {}
};

/// A result of the action stored in a variable through a result combo (a kind-24 result sub-action).
class ResultVar final : public Binding
{
public:
    ResultVar(TMacroDlg& dialog, TVariableSource source, QComboBox* combo);
    void load(const TMacroAction&) override {}
    void save(TMacroAction&) override {}
};

} // namespace qv
