// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ui/ControlNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace qv {

namespace {

/// The name this module gave a control: a name that still equals it was not set by anyone else and may be
/// made again.
constexpr char kMadeNameProperty[] = "qvMadeName";
/// Set on a combo box once it answers through ComboNames.
constexpr char kNamedComboProperty[] = "qvNamedCombo";

/// A combo box as a screen reader meets it: named by its caption (Qt's own interface names it by its current
/// item here), its value as its value and as its (read-only) text, its list and its text field as children,
/// and the actions to open and close the list.
class ComboNames final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboNames(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // ---- the shown text, read-only ----
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    [[nodiscard]] int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        const QString shown = value();
        startOffset = std::clamp(startOffset, 0, int(shown.size()));
        endOffset = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, startOffset, int(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    [[nodiscard]] int characterCount() const override { return int(value().size()); }
    [[nodiscard]] QRect characterRect(int) const override { return QRect(); }
    [[nodiscard]] int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    [[nodiscard]] QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    [[nodiscard]] QComboBox* combo() const { return static_cast<QComboBox*>(object()); }

    [[nodiscard]] int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr)
            return -1;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        if (child->object() == combo()->view())
            return 0;
        return -1;
    }

    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override
    {
        QLineEdit* line = combo()->lineEdit();
        if (line != nullptr && QRect(line->mapToGlobal(QPoint(0, 0)), line->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    [[nodiscard]] QAccessibleInterface* focusChild() const override
    {
        // The text field of an editable combo box has the keyboard while the combo box is focused.
        return combo()->isEditable() ? child(1) : nullptr;
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return value();
        QString str = QAccessibleWidget::text(t);
        // A combo box without any caption still says something: its value, as Qt's own interface does.
        if (t == QAccessible::Name && str.isEmpty())
            str = value();
        return str;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction()};
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    [[nodiscard]] QString value() const
    {
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

/// Removes the access-key marks of a caption ("&&" stays one ampersand).
QString withoutMarks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                out.append(u'&');
                ++i;
            }
            continue;
        }
        out.append(text.at(i));
    }
    return out;
}

bool insideOf(const QWidget* widget, bool (*test)(const QWidget*))
{
    for (const QWidget* p = widget->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget())
        if (test(p))
            return true;
    return false;
}

bool isCombo(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) != nullptr;
}

/// A control that holds a value the user edits or picks (not the parts inside one).
bool isField(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    if (qobject_cast<const QLineEdit*>(w)) {
        const QWidget* owner = w->parentWidget();
        return !qobject_cast<const QComboBox*>(owner) && !qobject_cast<const QAbstractSpinBox*>(owner);
    }
    if (qobject_cast<const QAbstractItemView*>(w))
        return !insideOf(w, isCombo);
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w) || isCombo(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool isTextless(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return button != nullptr && withoutMarks(button->text()).trimmed().isEmpty();
}

/// A label that can stand as a caption: plain text, no picture.
bool isCaption(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    return label != nullptr && !label->text().trimmed().isEmpty() && label->pixmap().isNull() &&
           !Qt::mightBeRichText(label->text());
}

QString captionText(const QWidget* label)
{
    return withoutMarks(static_cast<const QLabel*>(label)->text()).trimmed();
}

/// The layout that holds Widget directly, below Layout.
QLayout* holderOf(QLayout* layout, const QWidget* widget)
{
    if (layout == nullptr)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = holderOf(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

/// The widgets of Widget's row (the layout that holds it), in order, and Widget's place among them.
QList<QWidget*> rowOf(QWidget* widget, qsizetype& place)
{
    QList<QWidget*> row;
    place = -1;
    QWidget* parent = widget->parentWidget();
    QLayout* holder = parent != nullptr ? holderOf(parent->layout(), widget) : nullptr;
    if (holder == nullptr)
        return row;
    for (int i = 0; i < holder->count(); ++i)
        if (QWidget* w = holder->itemAt(i)->widget(); w != nullptr && !w->isHidden()) {
            if (w == widget)
                place = row.size();
            row.append(w);
        }
    if (place < 0) // the widget itself is hidden: it keeps its place among the shown ones
        for (int i = 0; i < holder->count(); ++i)
            if (holder->itemAt(i)->widget() == widget) {
                place = 0;
                for (int j = 0; j < i; ++j)
                    if (QWidget* w = holder->itemAt(j)->widget(); w != nullptr && !w->isHidden())
                        ++place;
                row.insert(place, widget);
                break;
            }
    return row;
}

using Buddies = QHash<const QWidget*, QLabel*>;

bool namesAnother(const QWidget* label, const Buddies& buddies)
{
    for (auto it = buddies.cbegin(); it != buddies.cend(); ++it)
        if (it.value() == label)
            return true;
    return false;
}

/// The caption of a check box or option button without text: the label of what it chooses, which follows
/// it, behind the field of that choice when one comes first.
QString choiceCaption(QWidget* button)
{
    qsizetype place = 0;
    const QList<QWidget*> row = rowOf(button, place);
    bool fieldSeen = false;
    for (qsizetype i = place + 1; i < row.size(); ++i) {
        QWidget* w = row.at(i);
        if (isCaption(w))
            return captionText(w);
        if (isField(w) && !fieldSeen) {
            fieldSeen = true;
            continue;
        }
        break;
    }
    return QString();
}

bool isOptionWithText(const QWidget* w)
{
    return (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) && !isTextless(w);
}

QString optionText(const QWidget* w)
{
    return withoutMarks(static_cast<const QAbstractButton*>(w)->text()).trimmed();
}

/// The layout that holds Inner as an item, below Layout.
QLayout* outerOf(QLayout* layout, const QLayout* inner)
{
    if (layout == nullptr)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayout* sub = layout->itemAt(i)->layout();
        if (sub == inner)
            return layout;
        if (QLayout* found = outerOf(sub, inner))
            return found;
    }
    return nullptr;
}

/// The caption of a field that starts a row of its own: the option (or free caption) the row follows.
QString captionAbove(QWidget* field, const Buddies& buddies)
{
    QWidget* parent = field->parentWidget();
    QLayout* holder = parent != nullptr ? holderOf(parent->layout(), field) : nullptr;
    QLayout* outer = holder != nullptr ? outerOf(parent->layout(), holder) : nullptr;
    if (outer == nullptr)
        return QString();
    int at = outer->indexOf(holder);
    while (--at >= 0) {
        QWidget* w = outer->itemAt(at)->widget();
        if (w == nullptr)
            return QString(); // another row, or a stretch
        if (w->isHidden())
            continue;
        if (isOptionWithText(w))
            return optionText(w);
        if (isCaption(w) && !namesAnother(w, buddies))
            return captionText(w);
        return QString();
    }
    return QString();
}

/// The caption of a field without buddy: the nearest label before it in its row that names no other
/// control, or the option with text that the row starts with (icon buttons and fillers between them do not
/// count), else the label right after it, else the option or free caption its row follows.
QString fieldCaption(QWidget* field, const Buddies& buddies)
{
    qsizetype place = 0;
    const QList<QWidget*> row = rowOf(field, place);
    for (qsizetype i = place - 1; i >= 0; --i) {
        QWidget* w = row.at(i);
        if (isCaption(w)) {
            if (!namesAnother(w, buddies))
                return captionText(w);
            break;
        }
        if (isOptionWithText(w))
            return optionText(w);
        if (isField(w) || (qobject_cast<QAbstractButton*>(w) && !isTextless(w)))
            break;
    }
    if (place + 1 < row.size() && isCaption(row.at(place + 1)) && !namesAnother(row.at(place + 1), buddies))
        return captionText(row.at(place + 1));
    return place <= 0 ? captionAbove(field, buddies) : QString();
}

bool hasGivenName(const QWidget* w)
{
    const QString name = w->accessibleName();
    return !name.isEmpty() && name != w->property(kMadeNameProperty).toString();
}

void setMadeName(QWidget* w, const QString& name)
{
    if (name.isEmpty() && w->property(kMadeNameProperty).toString().isEmpty())
        return;
    w->setAccessibleName(name);
    w->setProperty(kMadeNameProperty, name);
}

/// The name Qt's own rules give a control: its accessible name, else its buddy's text, else the title of
/// the group box it sits in.
QString plainName(QWidget* w)
{
    struct Plain final : QAccessibleWidget {
        using QAccessibleWidget::QAccessibleWidget;
        ~Plain() override = default;
    };
    const Plain plain(w);
    return plain.text(QAccessible::Name);
}

void answerForCombo(QComboBox* combo)
{
    if (combo->property(kNamedComboProperty).toBool())
        return;
    combo->setProperty(kNamedComboProperty, true);
    // The interface Qt made for it (if any) gives way to ours; nobody outside can know it before the window
    // shows.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(combo))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::registerAccessibleInterface(new ComboNames(combo));
}

void nameControl(QWidget* w, const Buddies& buddies)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        answerForCombo(combo);
    if (hasGivenName(w))
        return;
    if (isTextless(w)) {
        QString name;
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
            name = choiceCaption(w);
        if (name.isEmpty())
            name = w->toolTip();
        if (name.isEmpty())
            name = fieldCaption(w, buddies);
        setMadeName(w, name);
        return;
    }
    if (!isField(w))
        return;
    const auto buddy = buddies.constFind(w);
    if (buddy != buddies.cend()) {
        // Qt reads a buddy only among the field's siblings; one further away is given as a name.
        setMadeName(w, buddy.value()->parentWidget() == w->parentWidget() ? QString() : captionText(buddy.value()));
        return;
    }
    QString name = fieldCaption(w, buddies);
    if (name.isEmpty())
        name = w->toolTip();
    setMadeName(w, name);
}

class NamingFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                NameControls(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void InstallControlNames()
{
    static QPointer<NamingFilter> installed;
    auto* app = QCoreApplication::instance();
    if (app == nullptr || installed != nullptr)
        return;
    installed = new NamingFilter(app);
    app->installEventFilter(installed);
}

void NameControls(QWidget* Root)
{
    if (Root == nullptr)
        return;
    QList<QWidget*> widgets = Root->findChildren<QWidget*>();
    widgets.prepend(Root);
    Buddies buddies;
    for (QWidget* w : widgets)
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy() != nullptr)
            buddies.insert(label->buddy(), label);
    for (QWidget* w : widgets)
        nameControl(w, buddies);
    // The text field of an editable combo box is read with the combo box's caption.
    for (QWidget* w : widgets)
        if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && combo->lineEdit() != nullptr) {
            QLineEdit* line = combo->lineEdit();
            if (!hasGivenName(line))
                setMadeName(line, plainName(combo));
        }
}

QString ControlName(QWidget* Control)
{
    if (Control == nullptr)
        return QString();
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Control))
        return iface->text(QAccessible::Name);
    return QString();
}

} // namespace qv
