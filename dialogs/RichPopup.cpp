// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/RichPopup.h"

#include "dialogs/EditorChecks.h"
#include "dialogs/EditorContext.h"
#include "model/DialogService.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/VariableTokens.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"

#include <QMimeData>
#include <QTextCursor>

namespace qv {

namespace {

/// Text numbers of the menu.
constexpr int kTextVariables = 1399;
constexpr int kTextNewVariable = 1793;
constexpr int kTextCut = 425;
constexpr int kTextCopy = 426;
constexpr int kTextPaste = 427;
constexpr int kTextDelete = 403;
constexpr int kTextSelectAll = 428;

/// The editor the menu belongs to (its window), whose title a refusal carries.
const QWidget& editorOf(const QMenu& menu)
{
    // A menu is a top-level window of its own, so menu.window() would give back the menu; the way
    // to the editor goes through the parent. A menu without a parent stands in for its own editor.
    if (const QWidget* owner = menu.parentWidget())
        return *owner->window();
    return menu;
}

// Looked up anew for each command instead of being kept. Null when there are no platform services
// or when they hold no clipboard, so each caller tests the result.
platform::IClipboard* clipboard()
{
    platform::PlatformServices* services = EditorContext().Platform;
    return services ? services->clipboard.get() : nullptr;
}

QAction* addTextItem(QMenu* menu, const char* name, int textId)
{
    QAction* action = menu->addAction(UiText(textId));
    action->setObjectName(QLatin1String(name));
    SetTag(action, textId);
    return action;
}

QAction* addSeparatorItem(QMenu* menu, const char* name)
{
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TRichPopup::TRichPopup(QWidget* parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("RichPopup"));
    m_varsMenu = new QMenu(UiText(kTextVariables), this);
    m_varsMenu->setObjectName(QStringLiteral("VarsMenu"));
    // addMenu returns the action that stands for the submenu; enabling or hiding the submenu is
    // done on that action.
    VarsItem = addMenu(m_varsMenu);
    VarsItem->setObjectName(QStringLiteral("VarsItem"));
    SetTag(VarsItem, kTextVariables);
    // This separator also marks where the variable entries end: RebuildVariablesMenu deletes what
    // stands before it and inserts the new entries there, so it has to stay ahead of VarsNewItem.
    SubVarsSepItem = addSeparatorItem(m_varsMenu, "SubVarsSepItem");
    VarsNewItem = addTextItem(m_varsMenu, "VarsNewItem", kTextNewVariable);
    VarSepItem = addSeparatorItem(this, "VarSepItem");
    CutItem = addTextItem(this, "CutItem", kTextCut);
    CopyItem = addTextItem(this, "CopyItem", kTextCopy);
    PasteItem = addTextItem(this, "PasteItem", kTextPaste);
    DelItem = addTextItem(this, "DelItem", kTextDelete);
    EditSepItem = addSeparatorItem(this, "EditSepItem");
    SelAllItem = addTextItem(this, "SelAllItem", kTextSelectAll);

    connect(VarsNewItem, &QAction::triggered, this, &TRichPopup::VarsNewItemClick);
    // The copy must come first, since removing the text also removes the selection it reads.
    // textCursor() returns a copy of the cursor, but removal through it edits the shared document,
    // so nothing has to be set back on the field.
    connect(CutItem, &QAction::triggered, this, [this] {
        CopyItemClick();
        if (m_target)
            m_target->textCursor().removeSelectedText();
    });
    connect(CopyItem, &QAction::triggered, this, &TRichPopup::CopyItemClick);
    connect(PasteItem, &QAction::triggered, this, &TRichPopup::PasteItemClick);
    connect(DelItem, &QAction::triggered, this, [this] {
        if (m_target)
            m_target->textCursor().removeSelectedText();
    });
    connect(SelAllItem, &QAction::triggered, this, [this] {
        if (m_target)
            m_target->selectAll();
    });
}

// A null Field turns off every edit command and the submenu. A read-only field with a selection
// still offers Copy, while Cut, Paste, Delete and the variables are disabled because each of them
// would change the text.
void TRichPopup::RichPopupPopup(VarRichEdit* Field)
{
    m_target = Field;
    const bool editable = Field && !Field->isReadOnly();
    const bool selection = Field && Field->textCursor().hasSelection();
    platform::IClipboard* board = clipboard();
    CutItem->setEnabled(editable && selection);
    CopyItem->setEnabled(selection);
    DelItem->setEnabled(editable && selection);
    SelAllItem->setEnabled(Field && !Field->document()->isEmpty());
    // Tests that the clipboard holds a text at all, not that the text has characters: an empty
    // string still enables Paste.
    PasteItem->setEnabled(editable && board && board->text().has_value());
    RebuildVariablesMenu();
    VarsItem->setEnabled(editable);
}

void TRichPopup::PopupFor(VarRichEdit* Field, const QPoint& Pos)
{
    RichPopupPopup(Field);
    popup(Pos);
}

void TRichPopup::RebuildVariablesMenu()
{
    // Everything before the separator and "New variable" is an entry of the last opening.
    const QList<QAction*> items = m_varsMenu->actions();
    // The walk runs over a copy of the action list, so removing entries does not disturb it. On
    // the first opening the separator is the first item and the loop ends at once.
    for (QAction* item : items) {
        if (item == SubVarsSepItem)
            break;
        m_varsMenu->removeAction(item);
        // removeAction only detaches the entry. Without the delete, each opening would leave
        // another set of entries owned by the submenu.
        delete item;
    }
    int entries = 0;
    for (const QString& name : VariableStore().VarNames()) {
        // The name is the entry's data; its text doubles "&" so that no accelerator is made of it.
        auto* entry = new QAction(QString(name).replace(u'&', QStringLiteral("&&")), m_varsMenu);
        entry->setData(name);
        // The name is captured by value because the loop's reference does not outlive the loop,
        // while the click comes later.
        connect(entry, &QAction::triggered, this, [this, name] { VarsMenuItemClick(name); });
        m_varsMenu->insertAction(SubVarsSepItem, entry);
        ++entries;
    }
    VarsItem->setVisible(!m_varsMenu->actions().isEmpty());
    VarSepItem->setVisible(VarsItem->isVisible());
    // With no variables the separator is hidden and "New variable" stands alone. A hidden
    // separator is still in actions(), so the next rebuild finds it as its stop mark.
    SubVarsSepItem->setVisible(entries > 0);
}

void TRichPopup::VarsMenuItemClick(const QString& Name)
{
    if (!m_target)
        return;
    m_target->InsertVariable(MakeVariableToken(Name));
    m_target->setFocus(Qt::PopupFocusReason);
}

void TRichPopup::VarsNewItemClick()
{
    // The target is tested after the question, as the field may be gone by the time the answer
    // arrives. An empty answer inserts nothing.
    const std::optional<QString> answer = AskNewVariableName(editorOf(*this));
    if (answer && m_target) {
        m_target->InsertVariable(MakeVariableToken(*answer));
        m_target->setFocus(Qt::PopupFocusReason);
    }
}

// Shared by Copy and Cut. Without a clipboard service the field's own copy() does the work; with
// one, the selected range is converted to text by the field and handed to the service.
void TRichPopup::CopyItemClick()
{
    if (!m_target)
        return;
    platform::IClipboard* board = clipboard();
    if (!board) {
        m_target->copy();
        return;
    }
    // selectionStart is the lower position whichever way the user dragged: a selection made from 9
    // back to 4 still gives 4 and 9. With no selection the clipboard keeps its content.
    const QTextCursor c = m_target->textCursor();
    if (c.hasSelection())
        board->setText(m_target->HelperSaveItemToFile(c.selectionStart(), c.selectionEnd()));
}

// Reads the clipboard again, since its content may have changed after the menu set the state of
// Paste. The text is wrapped as mime data so that it enters through the field's own paste
// handling; that object lives only for the duration of the call.
void TRichPopup::PasteItemClick()
{
    platform::IClipboard* board = clipboard();
    if (!m_target || !board)
        return;
    const std::optional<QString> text = board->text();
    if (!text)
        return;
    QMimeData source;
    source.setText(*text);
    m_target->HelperOnPaste(&source);
}

} // namespace qv
