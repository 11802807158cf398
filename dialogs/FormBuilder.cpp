// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FormBuilder.h"

#include "dialogs/CachedFrameGroupBox.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qv {

// Creates an editor's controls one after another and wires them to its dialog. The build methods
// make a widget on m_parent and pass it through place(), which names and tags it, lays it out and
// links it to the label before it; input controls other than the time picker then connect their
// change signal to RefreshRules. group() and row() return handles on a nested layout of the same
// dialog, so the order of calls decides both the layout and which label captions which field. This
// constructor starts at the dialog's body.
FormBuilder::FormBuilder(TMacroDlg& dialog)
    : FormBuilder(dialog, dialog.Body(), &dialog)
{
}

FormBuilder::FormBuilder(TMacroDlg& dialog, QBoxLayout* layout, QWidget* parent)
    : m_dialog(dialog), m_layout(layout), m_parent(parent)
{
}

namespace {

bool takesInput(const QObject* widget)
{
    // Spin boxes and time pickers both derive from QAbstractSpinBox, so one cast covers them.
    // QPlainTextEdit and QTextEdit are unrelated text classes and need a test each.
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
           || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget);
}

/// Makes the caption just before a field its buddy: the caption's mnemonic focuses the field, and screen
/// readers (Qt names a field after its buddy label) read the field by it. The caption is the last label
/// made on the same parent before the field with nothing that takes input or is clicked in between.
void pairWithCaption(QWidget* field)
{
    if (!takesInput(field) || field->parentWidget() == nullptr)
        return;
    // Qt keeps children in the order they were added, so walking backwards from the field meets
    // the control placed just before it first. A field at index 0 starts the loop at -1 and finds
    // nothing.
    const QObjectList& siblings = field->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(field) - 1; i >= 0; --i) {
        QObject* sibling = siblings.at(i);
        // The parent's layout is among its children too, and must not end the search.
        if (!sibling->isWidgetType())
            continue;
        if (auto* caption = qobject_cast<QLabel*>(sibling)) {
            // The nearest label ends the search even when it cannot serve: one that already has a
            // buddy, shows an icon or has no text is left as it is. Text has to be set before the
            // field is placed, or the pair is not made.
            if (caption->buddy() == nullptr && !caption->text().isEmpty() && caption->pixmap().isNull())
                caption->setBuddy(field);
            return;
        }
        // With the order label, spin A, spin B, the search from B stops at A, so B does not take
        // over A's caption.
        if (takesInput(sibling) || qobject_cast<QAbstractButton*>(sibling))
            return;
    }
}

} // namespace

// Shared last step of the build methods. The widget must already have its final parent, because
// the caption is looked up among its siblings. The template returns the widget's own type, so
// callers connect signals without a cast.
template <typename W>
W* FormBuilder::place(W* widget, const char* name, int textId)
{
    widget->setObjectName(QLatin1String(name));
    if (textId > 0)
        SetTag(widget, textId);
    m_layout->addWidget(widget);
    pairWithCaption(widget);
    return widget;
}

QWidget* FormBuilder::add(QWidget* widget, const char* name, int textId)
{
    // Reparenting moves the widget to the end of the parent's children. Its caption is therefore
    // the label made before this call, however early the widget itself was created.
    widget->setParent(m_parent);
    return place(widget, name, textId);
}

QLabel* FormBuilder::label(const char* name, int textId)
{
    return place(new QLabel(textId > 0 ? UiText(textId) : QString(), m_parent), name, textId);
}

QCheckBox* FormBuilder::check(const char* name, int textId)
{
    auto* box = place(new QCheckBox(UiText(textId), m_parent), name, textId);
    QObject::connect(box, &QCheckBox::toggled, &m_dialog, &TMacroDlg::RefreshRules);
    return box;
}

QRadioButton* FormBuilder::radio(const char* name, int textId)
{
    auto* button = place(new QRadioButton(UiText(textId), m_parent), name, textId);
    // Choosing another button of a set emits toggled twice, once for the button switched off and
    // once for the one switched on, so the rules run for both.
    QObject::connect(button, &QRadioButton::toggled, &m_dialog, &TMacroDlg::RefreshRules);
    return button;
}

QSpinBox* FormBuilder::spin(const char* name, int minimum, int maximum)
{
    auto* box = place(new QSpinBox(m_parent), name, 0);
    // The range is set before the signal is connected: a minimum of 5 moves the initial 0 to 5,
    // and that change must not run the rules of a half-built dialog.
    box->setRange(minimum, maximum);
    QObject::connect(box, &QSpinBox::valueChanged, &m_dialog, &TMacroDlg::RefreshRules);
    return box;
}

namespace {

/// Selects the time picker's current section after a focus change or a click, so that digits replace it: a
/// digit typed into a section with the caret only would make it too long, and the picker refuses it.
class SectionSelector final : public QObject
{
public:
    // The selector is a child of the picker and is deleted with it, so m_edit stays valid as long
    // as the filter exists.
    explicit SectionSelector(QTimeEdit* edit)
        : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        // Clicks go to the text field inside the picker.
        if (QLineEdit* text = edit->findChild<QLineEdit*>())
            text->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)
            // After the picker has placed the caret for the event.
            QMetaObject::invokeMethod(this, [edit = m_edit] { edit->setSelectedSection(edit->currentSection()); },
                                      Qt::QueuedConnection);
        // The event is only observed; passing it on lets the picker handle it as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QTimeEdit* m_edit;
};

} // namespace

void WarningRow::SetShown(bool shown) const
{
    Img->setVisible(shown);
    Lbl->setVisible(shown);
}

WarningRow FormBuilder::warning(const char* imgName, const char* lblName, int textId, const QString& Text)
{
    FormBuilder warnRow = row();
    WarningRow out;
    out.Img = warnRow.label(imgName, 0);
    const int iconSize = m_parent->style()->pixelMetric(QStyle::PM_SmallIconSize);
    out.Img->setPixmap(EditorStandardIcon(m_parent, QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    out.Lbl = warnRow.label(lblName, textId);
    if (textId == 0) {
        out.Lbl->setText(Text);
        SetTag(out.Lbl, -1); // keeps its own text: no number of the language table words it
    }
    out.Lbl->setWordWrap(true);
    warnRow.m_layout->setStretchFactor(out.Lbl, 1); // the text wraps at the row's width, not at its own hint
    // Hiding both labels explicitly keeps them hidden when the dialog is shown later.
    out.SetShown(false);
    return out;
}

QTimeEdit* FormBuilder::time(const char* name)
{
    auto* edit = place(new QTimeEdit(m_parent), name, 0);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    new SectionSelector(edit);
    return edit;
}

void MakeEditable(QComboBox& combo)
{
    // Setting a line edit again would delete the present one along with its typed text.
    if (combo.isEditable())
        return;
    auto* line = new QLineEdit(&combo);
    line->setPalette(combo.palette());
    combo.setLineEdit(line);
}

void SetComboItems(QComboBox& combo, const QStringList& items)
{
    bool same = combo.count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = combo.itemText(i) == items.at(i);
    if (same)
        return;
    // Read before clear(), which empties the edit field as well. A combo that is not editable does
    // not get its choice back and ends on the first new item.
    const QString shown = combo.currentText();
    // One insertion for the whole list: the model, the completer and the size hint follow once.
    combo.clear();
    combo.addItems(items);
    if (combo.isEditable())
        combo.setEditText(shown);
}

QComboBox* FormBuilder::combo(const char* name, int itemTextId, int itemCount, bool editable)
{
    auto* box = place(new QComboBox(m_parent), name, itemCount > 0 ? itemTextId : 0);
    if (editable) {
        MakeEditable(*box);
        // Typed text is not added to the list on Enter, so item i keeps matching text number
        // itemTextId + i.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    for (int i = 0; i < itemCount; ++i)
        box->addItem(UiText(itemTextId + i));
    // Connected after filling, because the first item added becomes current and would already run
    // the rules.
    QObject::connect(box, &QComboBox::currentTextChanged, &m_dialog, &TMacroDlg::RefreshRules);
    return box;
}

JumpTargetCombo* FormBuilder::target(const char* name, const QString& emptyDefault)
{
    auto* box = place(new JumpTargetCombo(emptyDefault, m_parent), name, 0);
    QObject::connect(box, &QComboBox::currentTextChanged, &m_dialog, &TMacroDlg::RefreshRules);
    return box;
}

QLineEdit* FormBuilder::edit(const char* name)
{
    auto* line = place(new QLineEdit(m_parent), name, 0);
    QObject::connect(line, &QLineEdit::textChanged, &m_dialog, &TMacroDlg::RefreshRules);
    return line;
}

QPlainTextEdit* FormBuilder::memo(const char* name)
{
    auto* text = place(new QPlainTextEdit(m_parent), name, 0);
    QObject::connect(text, &QPlainTextEdit::textChanged, &m_dialog, &TMacroDlg::RefreshRules);
    return text;
}

VarRichEdit* FormBuilder::rich(const char* name, bool singleLine)
{
    auto* field = place(new VarRichEdit(m_parent), name, 0);
    field->SetSingleLine(singleLine);
    if (singleLine) {
        field->setTabChangesFocus(true);
        field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // As high as a line edit of the same font.
        field->setFixedHeight(QLineEdit(m_parent).sizeHint().height());
    }
    QObject::connect(field, &VarRichEdit::textChanged, &m_dialog, &TMacroDlg::RefreshRules);
    return field;
}

VarNameCombo* FormBuilder::variableCombo(const char* name)
{
    auto* box = place(new VarNameCombo(m_parent), name, 0);
    QObject::connect(box, &QComboBox::currentTextChanged, &m_dialog, &TMacroDlg::RefreshRules);
    return box;
}

VarNameCombo::VarNameCombo(QWidget* parent)
    : QComboBox(parent)
{
    // The line edit has to exist before FillNames(), since setEditText() has no effect on a combo
    // that is not editable.
    MakeEditable(*this);
    setInsertPolicy(QComboBox::NoInsert);
    FillNames();
}

void VarNameCombo::FillNames()
{
    // clear() drops the typed text and the first name added becomes current, so the text is kept
    // aside and written back last. On the call from the constructor it is empty, and the field
    // starts empty.
    const QString typed = currentText();
    clear();
    for (const QString& name : VariableStore().VarNames())
        addItem(name);
    setEditText(typed);
}

void VarNameCombo::showPopup()
{
    // Refilled before the base class opens the list, so that the list is laid out with the new
    // names.
    FillNames();
    QComboBox::showPopup();
}

FormBuilder FormBuilder::group(const char* name, int textId)
{
    // The box becomes the parent of what the returned handle builds, so caption pairing and the
    // exclusivity of radio buttons stay within the group.
    auto* box = place(new CachedFrameGroupBox(UiText(textId), m_parent), name, textId);
    auto* layout = new QVBoxLayout(box);
    return FormBuilder(m_dialog, layout, box);
}

FormBuilder FormBuilder::row()
{
    // A row has a layout but no widget of its own. Its controls share the parent of the
    // surrounding ones, so radio buttons in different rows still exclude each other.
    auto* layout = new QHBoxLayout;
    m_layout->addLayout(layout);
    return FormBuilder(m_dialog, layout, m_parent);
}

void FormBuilder::stretch()
{
    m_layout->addStretch(1);
}

} // namespace qv
