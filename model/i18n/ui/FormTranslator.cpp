// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/i18n/ui/FormTranslator.h"

#include "model/i18n/Translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVariant>

namespace qv {

namespace {

/// The top-most menu or menu bar above a menu entry (the entry itself when it has none).
const QObject* topMenu(const QObject* entry)
{
    // The walk goes on to the root instead of stopping at the first menu, so the last match is the
    // outermost one: an action in a submenu of a menu bar's menu yields the menu bar. Parents that
    // are neither are passed over.
    const QObject* top = entry;
    for (const QObject* p = entry->parent(); p; p = p->parent()) {
        if (qobject_cast<const QMenu*>(p) || qobject_cast<const QMenuBar*>(p))
            top = p;
    }
    return top;
}

// The tag goes down unchanged, so numbering restarts at every level: with tag 100, the second item
// at the top and the second child of any item both get text 101. Only column 0 is set.
void translateTreeItems(const TTranslator& tr, int tag, QTreeWidgetItem* parent)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* item = parent->child(i);
        item->setText(0, tr.GetCaption(tag + i));
        translateTreeItems(tr, tag, item);
    }
}

/// Gives one component its texts by its tag; the caller has checked that the tag is to be translated.
void translateComponent(const TTranslator& tr, QObject* obj, int tag)
{
    const QString hint = tr.GetHint(tag);
    // Null for a QAction, which is not a QWidget, so the hint step below passes actions by.
    auto* widget = qobject_cast<QWidget*>(obj);

    // Handled before the general hint step because a slider shows no text of its own and falls
    // back to the caption.
    if (auto* slider = qobject_cast<QSlider*>(obj)) {
        slider->setToolTip(hint.isEmpty() ? tr.GetCaption(tag) : hint);
        return;
    }
    if (widget && !hint.isEmpty())
        widget->setToolTip(hint);

    if (auto* action = qobject_cast<QAction*>(obj)) {
        if (!tr.IsExcluded(topMenu(action)))
            action->setText(tr.GetCaption(tag));
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(obj)) {
        if (!tr.IsExcluded(topMenu(menu)))
            menu->setTitle(tr.GetCaption(tag));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(obj)) {
        edit->setText(tr.GetCaption(tag));
    } else if (auto* label = qobject_cast<QLabel*>(obj)) {
        // QLabel::setText() would replace the picture, so a label with a pixmap keeps it.
        if (label->pixmap().isNull())
            label->setText(tr.GetCaption(tag));
        else
            label->setToolTip(tr.GetCaption(tag)); // an image: its hint
    } else if (auto* group = qobject_cast<QGroupBox*>(obj)) {
        group->setTitle(tr.GetCaption(tag));
    } else if (auto* button = qobject_cast<QAbstractButton*>(obj)) {
        button->setText(tr.GetCaption(tag));
    } else if (auto* list = qobject_cast<QListWidget*>(obj)) {
        // Items use consecutive numbers: tag 200 with three items reads 200, 201 and 202, so
        // reordering the items means reordering the table too.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(tr.GetCaption(tag + i));
    } else if (auto* combo = qobject_cast<QComboBox*>(obj)) {
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, tr.GetCaption(tag + i));
    } else if (auto* table = qobject_cast<QTableWidget*>(obj)) {
        QStringList headers;
        for (int i = 0; i < table->columnCount(); ++i)
            headers.append(tr.GetCaption(tag + i));
        table->setHorizontalHeaderLabels(headers);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(obj)) {
        translateTreeItems(tr, tag, tree->invisibleRootItem());
    } else if (auto* dialog = qobject_cast<QFileDialog*>(obj)) {
        dialog->setWindowTitle(tr.GetCaption(tag));
    }
}

bool skipped(const TTranslator& tr, const QObject* obj, int tag)
{
    // While NoTransTag() is 0, the first test also catches components without a tag, since Tag()
    // gives 0 for them.
    return tag == tr.NoTransTag() || tag < 0 || tr.IsExcluded(obj);
}

void translateChildren(const TTranslator& tr, QObject* owner)
{
    // children() is in creation order; nested widgets are walked after their parent.
    const QObjectList children = owner->children();
    // The loop runs over a copy, so a change to the owner's child list during translation does not
    // disturb the iteration.
    for (QObject* child : children) {
        const int tag = Tag(child);
        if (!skipped(tr, child, tag))
            translateComponent(tr, child, tag);
        // Runs for skipped children too: a negative tag or an exclusion covers that object alone,
        // not the objects below it.
        translateChildren(tr, child);
    }
}

} // namespace

void SetTag(QObject* component, int tag)
{
    if (component)
        component->setProperty(kTagProperty, tag);
}

int Tag(const QObject* component)
{
    // An unset property reads as an invalid QVariant, which toInt() turns into 0.
    return component ? component->property(kTagProperty).toInt() : 0;
}

void Translate(const TTranslator& translator, QObject* Target)
{
    // Without a current language every lookup gives the empty text, so going on would blank the
    // design-time texts.
    if (!Target || translator.CurrentLanguage() < 0)
        return;
    const int tag = Tag(Target);
    auto* window = qobject_cast<QWidget*>(Target);
    if (window && window->isWindow() && !skipped(translator, Target, tag))
        window->setWindowTitle(translator.GetCaption(tag));
    translateChildren(translator, Target);
}

void Translate(QObject* Target)
{
    Translate(Translator(), Target);
}

void TranslateAction(const TTranslator& translator, QAction* Action)
{
    if (!Action)
        return;
    // There is no skip test here, so the tag must be set beforehand: an untagged action looks up
    // number 0 and ends with an empty text.
    const int tag = Tag(Action);
    const QString hint = translator.GetHint(tag);
    Action->setText(translator.GetCaption(tag));
    // Tests the raw text because an empty hint is ambiguous: it means either no marker or a marker
    // whose number is unknown. Without a marker the existing tool tip stays. For example,
    // "Open{HINT}51" gives the text "Open" and text 51 as tool tip.
    if (translator.RawText(tag).contains(u"{HINT}"))
        Action->setToolTip(hint);
}

void TranslateAction(QAction* Action)
{
    TranslateAction(Translator(), Action);
}

} // namespace qv
