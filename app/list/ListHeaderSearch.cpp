// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ListHeaderSearch.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"
#include "model/MacroActions.h"
#include "model/Translate.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {

using C = ActionListController;
// Each button takes this many pixels from the right of the cell, so placeCell leaves a 100 pixel
// wide column a box of 100 - 2 * 21 = 58.
constexpr int kButtonWidth = 21;
/// A column must be wider than this for its two buttons to show beside the box.
constexpr int kLabelButtonsMinWidth = 84;
// At 64, the first width that shows the comment buttons, the box still keeps 64 - 42 = 22 pixels.
constexpr int kCommentButtonsMinWidth = 63;
// Text ids for UiText. searchText compares a box's content with these header texts and treats a
// match as no input.
constexpr int kLabelHeaderText = 393;
constexpr int kCommentHeaderText = 394;

// The pointer is stored as a plain integer so that findData in forget can compare items by value.
// itemAction must read back the same type.
QVariant actionData(const TMacroAction* action)
{
    return QVariant::fromValue(quintptr(action));
}

TMacroAction* itemAction(const QComboBox& box, int index)
{
    // An index outside the box yields an invalid variant, whose value is 0, so the result is then
    // a null pointer.
    return reinterpret_cast<TMacroAction*>(box.itemData(index).value<quintptr>());
}

} // namespace

TListHeaderSearch::TListHeaderSearch(ActionListController& list, ActionListView& view, QObject* parent)
    : QObject(parent), m_list(list), m_view(view)
{
    // The index and the drop-down items hold plain pointers that own nothing, so each action must
    // be dropped from them when it is destroyed.
    m_destroyedHandler = AddActionDestroyedHandler([this](const TMacroAction* action) { forget(action); });
}

TListHeaderSearch::~TListHeaderSearch()
{
    // Both handlers capture this object, so they have to be withdrawn before it is gone.
    RemoveActionDestroyedHandler(m_destroyedHandler);
    ReleaseLabelHandler();
}

TMacroFile* TListHeaderSearch::document() const
{
    return m_list.Document();
}

QHeaderView* TListHeaderSearch::header() const
{
    return m_view.horizontalHeader();
}

QToolButton* TListHeaderSearch::makeButton(int image, const QString& name)
{
    // The viewport is the parent, so the button uses the same coordinates as
    // sectionViewportPosition and is deleted together with the header.
    auto* button = new QToolButton(header()->viewport());
    button->setObjectName(name);
    button->setAutoRaise(true);
    // A click must leave the focus in the search box; otherwise the box would get a FocusOut, and
    // eventFilter closes an empty box on that.
    button->setFocusPolicy(Qt::NoFocus);
    if (image < m_images.size())
        button->setIcon(m_images[image]);
    else
        button->setText(image == 0 ? QStringLiteral("<") : QStringLiteral(">"));
    button->hide();
    return button;
}

void TListHeaderSearch::SetButtonImages(const QList<QIcon>& images)
{
    // The list is kept because makeButton reads it too: images set before CreateControls are used
    // when the buttons are made.
    m_images = images;
    const auto apply = [this](QToolButton* button, int image) {
        // A list shorter than two leaves the buttons beyond its end with the arrow text or icon
        // they have.
        if (button != nullptr && image < m_images.size()) {
            button->setIcon(m_images[image]);
            button->setText(QString());
        }
    };
    apply(LblSearchPrevBtn, 0);
    apply(LblSearchNextBtn, 1);
    apply(ComSearchPrevBtn, 0);
    apply(ComSearchNextBtn, 1);
}

void TListHeaderSearch::CreateControls()
{
    // A second call must not build the controls again, as that would also connect the header's
    // signals twice. FillLabelDropDown still runs, so this path ends an indexing phase as well.
    if (LabelDropDown != nullptr) {
        LayoutControls();
        FillLabelDropDown();
        return;
    }
    QWidget* host = header()->viewport();
    LblSearchPrevBtn = makeButton(0, QStringLiteral("LblSearchPrevBtn"));
    LblSearchNextBtn = makeButton(1, QStringLiteral("LblSearchNextBtn"));
    connect(LblSearchPrevBtn, &QToolButton::clicked, this, [this] { SearchLabel(Previous); });
    connect(LblSearchNextBtn, &QToolButton::clicked, this, [this] { SearchLabel(Next); });
    LabelDropDown = new QComboBox(host);
    LabelDropDown->setObjectName(QStringLiteral("LabelDropDown"));
    LabelDropDown->setEditable(true);
    // Return in an editable combo box would otherwise add the typed text as an item that has no
    // action behind it.
    LabelDropDown->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would extend the typed text by itself, and the search would then look
    // for more than the user typed.
    LabelDropDown->setCompleter(nullptr);
    LabelDropDown->hide();
    // textEdited reports typing only, not setEditText, so code that restores the text starts no
    // search. The chosen item is dropped first because SearchLabel would jump to it instead of
    // searching.
    connect(LabelDropDown->lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_chosen = -1;
        SearchLabel(FromCurrent);
    });
    // activated is also sent when the user picks the item that is already current, so picking a
    // label again jumps to it again.
    connect(LabelDropDown, &QComboBox::activated, this, [this](int index) {
        m_chosen = index;
        LabelDropDownChange();
    });
    LabelDropDown->installEventFilter(this);

    ComSearchPrevBtn = makeButton(0, QStringLiteral("ComSearchPrevBtn"));
    ComSearchNextBtn = makeButton(1, QStringLiteral("ComSearchNextBtn"));
    connect(ComSearchPrevBtn, &QToolButton::clicked, this, [this] { SearchComment(Previous); });
    connect(ComSearchNextBtn, &QToolButton::clicked, this, [this] { SearchComment(Next); });
    CommentEdit = new QLineEdit(host);
    CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    CommentEdit->hide();
    connect(CommentEdit, &QLineEdit::textEdited, this, [this] { SearchComment(FromCurrent); });
    // Unlike textEdited, textChanged also reports clear and setText, so the buttons follow changes
    // made by code without a search being run.
    connect(CommentEdit, &QLineEdit::textChanged, this, [this] { UpdateCommentSearchButtons(); });
    CommentEdit->installEventFilter(this);

    NumEdit = new QLineEdit(host);
    NumEdit->setObjectName(QStringLiteral("NumEdit"));
    NumEdit->hide();
    connect(NumEdit, &QLineEdit::textEdited, this, [this] { goToTypedLine(); });
    NumEdit->installEventFilter(this);

    QHeaderView* head = header();
    connect(head, &QHeaderView::sectionResized, this, [this] { LayoutControls(); });
    connect(head, &QHeaderView::geometriesChanged, this, [this] { LayoutControls(); });
    connect(head, &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
    // Scrolling moves the sections within the viewport without resizing them, so the boxes would
    // stay behind without this.
    connect(m_view.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { LayoutControls(); });
    LayoutControls();
    FillLabelDropDown();
}

// ---- Layout -------------------------------------------------------------------------------------------

void TListHeaderSearch::placeCell(int column, QWidget* box, QToolButton* prev, QToolButton* next, bool buttonsShown)
{
    QHeaderView* head = header();
    // The position takes the scroll offset into account and can be negative when the column is
    // partly scrolled out on the left.
    const int x = head->sectionViewportPosition(column);
    const int w = head->sectionSize(column);
    const int h = std::max(head->height() - 1, 1);
    int boxWidth = w;
    if (buttonsShown) {
        // With x = 50 and w = 100 the box is 58 wide, the previous button starts at 108 and the
        // next one at 129. A column narrower than both buttons gives a box of width 0, not a
        // negative one.
        boxWidth = std::max(w - 2 * kButtonWidth, 0);
        prev->setGeometry(x + boxWidth, 0, kButtonWidth, h);
        next->setGeometry(x + boxWidth + kButtonWidth, 0, kButtonWidth, h);
    }
    prev->setVisible(buttonsShown);
    next->setVisible(buttonsShown);
    box->setGeometry(x, 0, boxWidth, h);
    if (!box->isHidden())
        box->raise();
}

void TListHeaderSearch::LayoutControls()
{
    // The label box stands for all the controls here: CreateControls makes every one of them
    // before it connects the header's signals or calls this method.
    if (LabelDropDown == nullptr)
        return;
    LayoutLabelSearchButtons();
    LayoutCommentSearchButtons();
    if (!m_view.ShowLineNumbers()) {
        // Without line numbers the box has no cell.
        NumEdit->hide();
    } else {
        QHeaderView* head = header();
        // The geometry is set even while the box is hidden, so it already fits when
        // ShowLineNumberBox opens it.
        NumEdit->setGeometry(head->sectionViewportPosition(C::LNCol), 0, head->sectionSize(C::LNCol),
                             std::max(head->height() - 1, 1));
    }
}

void TListHeaderSearch::LayoutLabelSearchButtons()
{
    if (LabelDropDown == nullptr)
        return;
    // isHidden tells whether the box itself was hidden, whatever the state of its parents, so the
    // layout is also right before the window is shown. At a width of exactly 84 the buttons stay
    // away and the box fills the cell.
    const bool shown = !LabelDropDown->isHidden() && header()->sectionSize(C::LabelCol) > kLabelButtonsMinWidth;
    placeCell(C::LabelCol, LabelDropDown, LblSearchPrevBtn, LblSearchNextBtn, shown);
}

void TListHeaderSearch::LayoutCommentSearchButtons()
{
    if (CommentEdit == nullptr)
        return;
    const bool shown = !CommentEdit->isHidden() && header()->sectionSize(C::ComCol) > kCommentButtonsMinWidth;
    placeCell(C::ComCol, CommentEdit, ComSearchPrevBtn, ComSearchNextBtn, shown);
}

// ---- Header clicks, showing and hiding ---------------------------------------------------------------

void TListHeaderSearch::HeaderClicked(int Column)
{
    switch (Column) {
    case C::LNCol:
        if (m_view.ShowLineNumbers())
            ShowLineNumberBox(true);
        break;
    case C::LabelCol:
        if (LabelDropDown != nullptr && LabelDropDown->count() > 0)
            ShowLabelSearch(true);
        break;
    case C::ComCol:
        // The box opens only if this lookup, made with an empty text from index 0, returns an
        // index.
        if (document() != nullptr && document()->FindActionWithComment(QString(), 0) >= 0)
            ShowCommentSearch(true);
        break;
    default:
        break;
    }
}

void TListHeaderSearch::ShowLineNumberBox(bool Show)
{
    // Closing is possible at any time; opening needs the line-number column, since the box lies
    // over its header.
    if (NumEdit == nullptr || (Show && !m_view.ShowLineNumbers()))
        return;
    NumEdit->setVisible(Show);
    LayoutControls();
    if (Show) {
        NumEdit->raise();
        NumEdit->setFocus(Qt::MouseFocusReason);
    }
}

void TListHeaderSearch::ShowLabelSearch(bool Show)
{
    if (LabelDropDown == nullptr)
        return;
    // Labels of actions put back by Undo or Redo may be missing from the index, so it is rebuilt
    // before the user sees the list.
    if (Show && m_stale)
        ReindexDocument();
    // The visibility has to change before the layout, because LayoutLabelSearchButtons derives the
    // buttons' state from it.
    LabelDropDown->setVisible(Show);
    LayoutLabelSearchButtons();
    if (Show)
        UpdateLabelSearchButtons();
    const bool visible = !LabelDropDown->isHidden();
    // The column's own header text is hidden while the box lies over it and comes back when the
    // box closes.
    m_view.Model()->SetHeaderTextHidden(C::LabelCol, visible);
    // Taking the focus leads to the FocusIn branch of eventFilter, which resets an empty box or
    // jumps to the chosen label.
    if (visible)
        LabelDropDown->setFocus(Qt::MouseFocusReason);
}

void TListHeaderSearch::ShowCommentSearch(bool Show)
{
    if (CommentEdit == nullptr)
        return;
    CommentEdit->setVisible(Show);
    LayoutCommentSearchButtons();
    const bool visible = !CommentEdit->isHidden();
    // As for labels, the header text gives way to the box and returns with its closing.
    m_view.Model()->SetHeaderTextHidden(C::ComCol, visible);
    if (visible)
        CommentEdit->setFocus(Qt::MouseFocusReason);
}

void TListHeaderSearch::focusList()
{
    m_view.setFocus(Qt::OtherFocusReason);
}

// ---- Searching ----------------------------------------------------------------------------------------

QString TListHeaderSearch::searchText(const QString& text, int headerTextId) const
{
    return text == UiText(headerTextId) ? QString() : text;
}

QString TListHeaderSearch::labelText() const
{
    return LabelDropDown != nullptr ? searchText(LabelDropDown->currentText(), kLabelHeaderText) : QString();
}

QString TListHeaderSearch::commentText() const
{
    return CommentEdit != nullptr ? searchText(CommentEdit->text(), kCommentHeaderText) : QString();
}

// Shared by the real searches and by the checks that enable the buttons, so both follow one rule.
// Returns an index into the document's action list, or -1 for no text, no document or no match.
int TListHeaderSearch::findMatch(bool label, int Dir) const
{
    const QString text = label ? labelText() : commentText();
    const TMacroFile* doc = document();
    if (text.isEmpty() || doc == nullptr)
        return -1;
    const TMacroAction* current = m_list.CurrentAction();
    // With the current action at index 5, FromCurrent starts at 5, Next at 6 and Previous at 4.
    // Starting at the current action itself lets the selection stay put while further typed
    // letters still match it. From index 0, Previous passes -1 on to the document's search.
    int start = current != nullptr ? std::max(m_list.IndexOfAction(current), 0) : 0;
    if (Dir == Next)
        ++start;
    else if (Dir == Previous)
        --start;
    if (label)
        return Dir == Previous ? doc->FindActionWithLabelPartBack(text, start, true)
                               : doc->FindActionWithLabelPart(text, start, true);
    return Dir == Previous ? doc->FindActionWithCommentPartBack(text, start, true)
                           : doc->FindActionWithCommentPart(text, start, true);
}

bool TListHeaderSearch::canSearch(bool label, int Dir) const
{
    const int found = findMatch(label, Dir);
    // A search that comes round to the current action again counts as no result, so a single match
    // that is already selected disables both buttons.
    return found >= 0 && document()->ActionList()[found] != m_list.CurrentAction();
}

bool TListHeaderSearch::CanSearchLabel(int Dir) const
{
    return canSearch(true, Dir);
}

bool TListHeaderSearch::CanSearchComment(int Dir) const
{
    return canSearch(false, Dir);
}

void TListHeaderSearch::selectFound(int index)
{
    // findMatch also returns -1 without a document, so this check has to come before document() is
    // used.
    if (index < 0)
        return;
    // An action may have no row in the list; the selection then stays where it is.
    const int row = m_list.RowOfAction(document()->ActionList()[index]);
    if (row >= 0)
        m_list.SelectAndShowRow(row);
}

void TListHeaderSearch::SearchLabel(int Dir)
{
    // While an item is chosen, the direction is ignored and the same action is selected again;
    // typing or Escape resets m_chosen and makes the direction count. With an empty text the jump
    // does nothing but refresh the buttons.
    if (labelText().isEmpty() || m_chosen >= 0) {
        JumpToChosenLabel();
        return;
    }
    selectFound(findMatch(true, Dir));
    UpdateLabelSearchButtons();
}

void TListHeaderSearch::SearchComment(int Dir)
{
    if (!commentText().isEmpty())
        selectFound(findMatch(false, Dir));
    UpdateCommentSearchButtons();
}

// Runs a trial search in each direction. searchKey reads the enabled state for F3, so this must
// follow each change of the text or the selection made here.
void TListHeaderSearch::UpdateLabelSearchButtons()
{
    if (LblSearchNextBtn != nullptr)
        LblSearchNextBtn->setEnabled(CanSearchLabel(Next));
    if (LblSearchPrevBtn != nullptr)
        LblSearchPrevBtn->setEnabled(CanSearchLabel(Previous));
}

void TListHeaderSearch::UpdateCommentSearchButtons()
{
    if (ComSearchNextBtn != nullptr)
        ComSearchNextBtn->setEnabled(CanSearchComment(Next));
    if (ComSearchPrevBtn != nullptr)
        ComSearchPrevBtn->setEnabled(CanSearchComment(Previous));
}

void TListHeaderSearch::LabelDropDownChange()
{
    JumpToChosenLabel();
}

void TListHeaderSearch::JumpToChosenLabel()
{
    // The text is checked as well as the index, since a box that is empty or shows only the header
    // text must not move the selection.
    if (LabelDropDown != nullptr && m_chosen >= 0 && m_chosen < LabelDropDown->count() && !labelText().isEmpty()) {
        const int row = m_list.RowOfAction(itemAction(*LabelDropDown, m_chosen));
        if (row >= 0)
            m_list.SelectAndShowRow(row);
    }
    UpdateLabelSearchButtons();
}

void TListHeaderSearch::goToTypedLine()
{
    const QString text = NumEdit->text();
    if (text.isEmpty())
        return;
    bool ok = false;
    // Text that is no number or does not fit an int becomes -1 and, like a negative number, moves
    // nothing.
    int line = text.trimmed().toInt(&ok);
    if (!ok)
        line = -1;
    if (line >= 0)
        m_list.GoToLine(line);
}

// ---- Keys and focus -----------------------------------------------------------------------------------

bool TListHeaderSearch::searchKey(bool label, int key, Qt::KeyboardModifiers modifiers)
{
    QToolButton* prev = label ? LblSearchPrevBtn : ComSearchPrevBtn;
    QToolButton* next = label ? LblSearchNextBtn : ComSearchNextBtn;
    const auto search = [this, label](int dir) { label ? SearchLabel(dir) : SearchComment(dir); };
    switch (key) {
    case Qt::Key_Escape:
        // This looks at the raw text, not labelText, so a box holding just the header text is
        // cleared first and only the next Escape leaves it.
        if (label ? !LabelDropDown->currentText().isEmpty() : !CommentEdit->text().isEmpty()) {
            if (label) {
                // setEditText does not send textEdited, so the choice must be reset and the
                // buttons updated by hand.
                m_chosen = -1;
                LabelDropDown->setEditText(QString());
                UpdateLabelSearchButtons();
            } else {
                CommentEdit->clear();
                UpdateCommentSearchButtons();
            }
        } else {
            focusList();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return searches whatever the state of the next button, while F3 respects it.
        search(Next);
        return true;
    case Qt::Key_F3:
        // The key counts as taken even when the button is disabled, so F3 does not travel on to
        // other widgets.
        if (modifiers & Qt::ShiftModifier) {
            if (prev != nullptr && prev->isEnabled())
                search(Previous);
        } else if (next != nullptr && next->isEnabled()) {
            search(Next);
        }
        return true;
    default:
        return false;
    }
}

bool TListHeaderSearch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut)
        return QObject::eventFilter(watched, event);
    // A drop-down list opening takes the focus for a moment: that is no leaving of the box.
    if (type == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
        return false;
    const auto* key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (watched == LabelDropDown) {
        // Keys that searchKey does not take return false and reach the box as normal typing.
        if (key != nullptr)
            return searchKey(true, key->key(), key->modifiers());
        if (type == QEvent::FocusIn) {
            if (labelText().isEmpty()) {
                m_chosen = -1;
                LabelDropDown->setEditText(QString());
                UpdateLabelSearchButtons();
            } else {
                LabelDropDownChange();
            }
        } else {
            // Only an empty box closes; one with text stays open over the header when the user
            // returns to the list.
            if (labelText().isEmpty())
                ShowLabelSearch(false);
            UpdateLabelSearchButtons();
        }
    } else if (watched == CommentEdit) {
        if (key != nullptr)
            return searchKey(false, key->key(), key->modifiers());
        if (type == QEvent::FocusIn) {
            if (commentText().isEmpty()) {
                CommentEdit->clear();
                UpdateCommentSearchButtons();
            } else {
                // The search starts at the current action, so coming back to the box keeps the
                // selection if it still matches.
                SearchComment(FromCurrent);
            }
        } else {
            if (commentText().isEmpty())
                ShowCommentSearch(false);
            UpdateCommentSearchButtons();
        }
    } else if (watched == NumEdit) {
        if (key != nullptr) {
            // Return needs no rule here, because each edit has already moved the list.
            if (key->key() != Qt::Key_Escape)
                return false;
            if (!NumEdit->text().isEmpty())
                NumEdit->clear();
            else
                focusList();
            return true;
        }
        if (type == QEvent::FocusIn)
            goToTypedLine();
        else if (NumEdit->text().isEmpty())
            ShowLineNumberBox(false);
    }
    // Focus events are only observed: the box must still receive them to show its cursor and
    // selection.
    return false;
}

// ---- The label index ----------------------------------------------------------------------------------

void TListHeaderSearch::installLabelHandler()
{
    // OnLabelChange is a single slot, so this assignment also replaces the DoIndexLabel handler
    // that BeginIndexing put there.
    OnLabelChange = [this](TMacroAction* a, const QString& oldName, const QString& newName) {
        DoLabelChange(a, oldName, newName);
    };
    m_handlerInstalled = true;
}

void TListHeaderSearch::ReleaseLabelHandler()
{
    // The flag is set for either handler, so a release in the middle of a load withdraws
    // DoIndexLabel too. If neither was installed, the slot is left alone.
    if (m_handlerInstalled)
        OnLabelChange = nullptr;
    m_handlerInstalled = false;
}

void TListHeaderSearch::BeginIndexing()
{
    // The load indexes every label it reads.
    m_stale = false;
    m_labels.clear();
    m_nameOf.clear();
    // Until FillLabelDropDown resets this flag, a reindex that is already scheduled does nothing,
    // so it cannot switch the handler back halfway through a load.
    m_indexing = true;
    OnLabelChange = [this](TMacroAction* a, const QString& oldName, const QString& newName) {
        DoIndexLabel(a, oldName, newName);
    };
    m_handlerInstalled = true;
}

void TListHeaderSearch::DoIndexLabel(TMacroAction* Action, const QString& /*OldName*/, const QString& NewName)
{
    if (Action == nullptr || NewName.isEmpty())
        return;
    // If two actions carry the same name, the one indexed last keeps the map entry.
    m_labels.insert(NewName, Action);
    m_nameOf.insert(Action, NewName);
}

void TListHeaderSearch::DoLabelChange(TMacroAction* Action, const QString& OldName, const QString& NewName)
{
    if (Action == nullptr)
        return;
    // The old entry goes first: renaming "a" to "b" removes "a" from the map and the drop-down
    // before "b" is added. If the new name is empty, that removal is the whole change.
    if (!OldName.isEmpty())
        forget(Action);
    if (NewName.isEmpty())
        return;
    if (m_list.IndexOfAction(Action) < 0) {
        // A copy, or an action that is about to enter the document (a new action, an undone deletion): the
        // index is built from the document once this turn of the event loop is over.
        scheduleReindex();
        return;
    }
    m_labels.insert(NewName, Action);
    m_nameOf.insert(Action, NewName);
    // The item goes to the end of the drop-down; the map's sorted order returns with the next
    // FillLabelDropDown.
    appendItem(NewName, Action);
}

void TListHeaderSearch::appendItem(const QString& name, TMacroAction* Action)
{
    if (LabelDropDown == nullptr)
        return;
    // Adding the first item to an empty combo box makes it current and writes its name into the
    // box, so the typed text is saved and put back. The blocker keeps the combo box's own signals
    // quiet meanwhile.
    const QString text = LabelDropDown->currentText();
    const QSignalBlocker block(LabelDropDown);
    LabelDropDown->addItem(name, actionData(Action));
    LabelDropDown->setEditText(text);
}

void TListHeaderSearch::forget(const TMacroAction* Action)
{
    // The action may be in the middle of its destruction, so it serves only as a key here and is
    // never dereferenced.
    const auto it = m_nameOf.find(Action);
    if (it == m_nameOf.end())
        return;
    // The name is copied because erasing the entry invalidates the iterator.
    const QString name = *it;
    m_nameOf.erase(it);
    // Another action may have taken over the name: if A and B are both called "loop" and the map
    // points to B, forgetting A must leave that entry in place.
    if (m_labels.value(name) == Action)
        m_labels.remove(name);
    if (LabelDropDown == nullptr)
        return;
    const QString text = LabelDropDown->currentText();
    const QSignalBlocker block(LabelDropDown);
    if (document() == nullptr || document()->ActionList().isEmpty()) {
        // The document is being emptied: everything goes at once.
        m_labels.clear();
        // With this map empty, the calls for the remaining actions return at the first lookup
        // instead of searching the drop-down one by one.
        m_nameOf.clear();
        LabelDropDown->clear();
        m_chosen = -1;
    } else {
        const int index = LabelDropDown->findData(actionData(Action));
        if (index >= 0) {
            LabelDropDown->removeItem(index);
            // m_chosen is a position, so it must shift with the items: with item 4 chosen,
            // removing item 2 makes it 3, and removing item 4 itself leaves nothing chosen.
            if (m_chosen == index)
                m_chosen = -1;
            else if (m_chosen > index)
                --m_chosen;
        }
    }
    LabelDropDown->setEditText(text);
}

void TListHeaderSearch::FillLabelDropDown()
{
    // Rebuilt from the name map, so an action whose name was taken over by a later one no longer
    // has an entry.
    m_nameOf.clear();
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it)
        m_nameOf.insert(it.value(), it.key());
    if (LabelDropDown != nullptr) {
        const QString text = LabelDropDown->currentText();
        const QSignalBlocker block(LabelDropDown);
        LabelDropDown->clear();
        for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it)
            LabelDropDown->addItem(it.key(), actionData(it.value()));
        LabelDropDown->setEditText(text);
        // The items were made anew, so an old position could now stand for a different label.
        m_chosen = -1;
    }
    // This and the handler switch happen even without a drop-down, so an indexing phase also ends
    // properly before CreateControls.
    m_indexing = false;
    installLabelHandler();
}

void TListHeaderSearch::ReindexDocument()
{
    m_stale = false;
    // The loop below goes in document order and insert replaces, so among equal names the last
    // action in the document is kept.
    m_labels.clear();
    if (const TMacroFile* doc = document())
        for (const auto& a : doc->ActionList())
            if (!a->LabelName().isEmpty())
                m_labels.insert(a->LabelName(), a.get());
    FillLabelDropDown();
}

void TListHeaderSearch::ReindexWhenNeeded()
{
    m_stale = true;
    if (LabelDropDown != nullptr && !LabelDropDown->isHidden())
        ReindexDocument();
}

const QMap<QString, TMacroAction*>& TListHeaderSearch::LoadLabels()
{
    // The rebuild is why this method is not const. The result refers to the live map, so its
    // content changes with later label edits.
    if (m_stale)
        ReindexDocument();
    return m_labels;
}

void TListHeaderSearch::scheduleReindex()
{
    // Many label changes in one turn of the event loop, such as a block of new actions, lead to a
    // single rebuild.
    if (m_reindexPending)
        return;
    m_reindexPending = true;
    // With this object as context, the call is dropped if the object is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [this] {
        m_reindexPending = false;
        // Only while editing: a load or a paste fills the index itself.
        if (m_handlerInstalled && !m_indexing)
            ReindexDocument();
    });
}

// ---- The editors' services ----------------------------------------------------------------------------

void TListHeaderSearch::GetLabelNames(QStringList& Names) const
{
    // Reads the document and not the index, because the map is sorted by name and may lag behind
    // after Undo or Redo.
    const TMacroFile* doc = document();
    if (doc == nullptr)
        return;
    // Names the caller already put in the list count as seen and are not appended again.
    QSet<QString> seen(Names.cbegin(), Names.cend());
    for (const auto& a : doc->ActionList()) {
        const QString& name = a->LabelName();
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            Names.append(name);
        }
    }
}

void TListHeaderSearch::IterateActions(bool Forward,
                                       const std::function<void(TMacroAction& Action, bool& Stop, int Index)>& Visit) const
{
    const TMacroFile* doc = document();
    if (doc == nullptr || !Visit)
        return;
    const MacroActionList& list = doc->ActionList();
    const int count = list.Count();
    if (count == 0)
        return;
    const TMacroAction* current = m_list.CurrentAction();
    // Without a current action, or with one that is not in the list, the walk starts at the end:
    // with 10 actions, backwards visits 9 down to 0, but forwards only 9.
    int i = current != nullptr ? m_list.IndexOfAction(current) : -1;
    if (i < 0)
        i = count - 1;
    bool stop = false;
    // The count is taken once before the loop, so Visit must not add or remove actions. The
    // starting action is itself the first one visited.
    for (; i >= 0 && i < count; i += Forward ? 1 : -1) {
        Visit(*list[i], stop, i);
        if (stop)
            break;
    }
}

} // namespace qv
