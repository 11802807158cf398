// SPDX-License-Identifier: GPL-3.0-or-later
// The search boxes in the action list's header and the label index behind them. A click on the Label,
// Comment or line-number header opens a box over that header section: the label box (`LabelDropDown`, an
// editable drop-down of the document's labels) and the comment box (`CommentEdit`) jump to the first action
// whose label or comment starts with the typed text (case-sensitive, round the document), each with a
// previous and a next button; the line-number box (`NumEdit`) goes to a line. Escape clears a box, a second
// Escape returns to the list; an empty box closes when it loses the focus.
//
// The label index `LoadLabels` maps each label name to its action and is what the drop-down lists. It
// follows the document's label changes (DoLabelChange, the model's OnLabelChange), is filled by
// DoIndexLabel while a file loads or a paste inserts, and forgets every action that is freed.
//
// The controls are made once and laid out again whenever the header's sections move (resize, scroll, a
// change of the look, the line-number column switched). Main thread only; the list and its view must
// outlive this object.
#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

class QComboBox;
class QHeaderView;
class QLineEdit;
class QToolButton;

namespace qv {

class ActionListController;
class ActionListView;
class TMacroAction;
class TMacroFile;

class TListHeaderSearch : public QObject
{
    Q_OBJECT

public:
    /// Search directions: from the current action on, the next match, the previous match.
    enum Direction : int { FromCurrent = 0, Next = 1, Previous = 2 };

    TListHeaderSearch(ActionListController& list, ActionListView& view, QObject* parent = nullptr);
    ~TListHeaderSearch() override;

    /// Makes the controls over the header (once; later calls lay them out again) and fills the drop-down.
    /// Installs DoLabelChange as the model's label-change handler. Alias ActListApplyStyleLookup.
    void CreateControls();
    /// Places the boxes and buttons over their header sections again and shows or hides the buttons by the
    /// column widths. Call after the line-number column was switched on or off.
    void LayoutControls();
    /// The previous (image 0) and next (image 1) pictures of the buttons.
    void SetButtonImages(const QList<QIcon>& images);
    /// Withdraws DoLabelChange from the model when it is the installed handler.
    void ReleaseLabelHandler();

    // ---- The header and its boxes ----

    /// A click on the header of a column (by the column's index).
    void HeaderClicked(int Column);
    void ShowLineNumberBox(bool Show);
    void ShowLabelSearch(bool Show);
    void ShowCommentSearch(bool Show);

    // ---- Label search ----

    /// Types into the label box run direction 0; Return, F3 and the next button 1; Shift+F3 and the previous
    /// button 2. An empty text or a chosen drop-down item jumps to the chosen label instead.
    void SearchLabel(int Dir);
    /// Whether a label search in the direction would reach an action other than the current one.
    [[nodiscard]] bool CanSearchLabel(int Dir) const;
    void UpdateLabelSearchButtons();
    /// The label buttons are visible while the drop-down is and the label column is wider than 84.
    void LayoutLabelSearchButtons();
    /// The drop-down's text changed or an item was picked. Alias LabelDropDownChange.
    void LabelDropDownChange();
    /// Selects the row of the chosen item's action (when an item is chosen and the text is not empty).
    void JumpToChosenLabel();

    // ---- Comment search ----

    void SearchComment(int Dir);
    [[nodiscard]] bool CanSearchComment(int Dir) const;
    void UpdateCommentSearchButtons();
    /// The comment buttons are visible while the box is and the comment column is wider than 63.
    void LayoutCommentSearchButtons();

    // ---- The label index ----

    /// The handler of the model's label changes while editing: the drop-down and LoadLabels follow at once.
    void DoLabelChange(TMacroAction* Action, const QString& OldName, const QString& NewName);
    /// The handler while a file loads or a paste inserts: the new label enters LoadLabels (an entry of the
    /// same name is replaced); the drop-down is refilled afterwards (FillLabelDropDown).
    void DoIndexLabel(TMacroAction* Action, const QString& OldName, const QString& NewName);
    /// Empties LoadLabels and installs DoIndexLabel as the model's handler (before a file is read).
    void BeginIndexing();
    /// The drop-down's items from LoadLabels in the map's order; installs DoLabelChange again.
    void FillLabelDropDown();
    /// LoadLabels built anew from the document's labels, then FillLabelDropDown (after a label reached an
    /// action that was not yet in the document, and through ReindexWhenNeeded).
    void ReindexDocument();
    /// ReindexDocument when the index is next needed: at once while the label box shows, else when it is
    /// shown or LoadLabels is read (after Undo and Redo, which put actions back without label events; the
    /// box is hidden while the list is edited, and a long document is not read again for every step).
    void ReindexWhenNeeded();
    /// The index, brought up to date first when ReindexWhenNeeded left it behind.
    [[nodiscard]] const QMap<QString, TMacroAction*>& LoadLabels();

    // ---- The editors' services ----

    /// Appends every non-empty label of the document once, in document order.
    void GetLabelNames(QStringList& Names) const;
    /// Calls Visit(action, Stop, index) from the current row's action (the last action without one) forwards
    /// or backwards until Visit sets Stop or the document ends.
    void IterateActions(bool Forward, const std::function<void(TMacroAction& Action, bool& Stop, int Index)>& Visit) const;

    // ---- Controls (null before CreateControls) ----

    QPointer<QComboBox> LabelDropDown;
    QPointer<QToolButton> LblSearchPrevBtn;
    QPointer<QToolButton> LblSearchNextBtn;
    QPointer<QLineEdit> CommentEdit;
    QPointer<QToolButton> ComSearchPrevBtn;
    QPointer<QToolButton> ComSearchNextBtn;
    QPointer<QLineEdit> NumEdit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] TMacroFile* document() const;
    [[nodiscard]] QHeaderView* header() const;
    /// The box's text, empty when it equals the column's header text.
    [[nodiscard]] QString searchText(const QString& text, int headerTextId) const;
    [[nodiscard]] QString labelText() const;
    [[nodiscard]] QString commentText() const;
    /// The index a search starts from and the action found, by the rule shared by the searches.
    [[nodiscard]] int findMatch(bool label, int Dir) const;
    [[nodiscard]] bool canSearch(bool label, int Dir) const;
    void selectFound(int index);
    void placeCell(int column, QWidget* box, QToolButton* prev, QToolButton* next, bool buttonsShown);
    /// Key rules of the label and comment boxes; true when the key was taken.
    bool searchKey(bool label, int key, Qt::KeyboardModifiers modifiers);
    void goToTypedLine();
    void focusList();
    /// The action leaves the index and the drop-down.
    void forget(const TMacroAction* Action);
    void appendItem(const QString& name, TMacroAction* Action);
    void installLabelHandler();
    void scheduleReindex();
    [[nodiscard]] QToolButton* makeButton(int image, const QString& name);

    ActionListController& m_list;
    ActionListView& m_view;
    QMap<QString, TMacroAction*> m_labels;
    /// Action -> the name it is indexed under (for forgetting it without a search of the map).
    QHash<const TMacroAction*, QString> m_nameOf;
    /// The drop-down item the user picked (its index), -1 while typing.
    int m_chosen = -1;
    QList<QIcon> m_images;
    int m_destroyedHandler = -1;
    bool m_reindexPending = false;
    /// ReindexWhenNeeded was asked for and no index was built since: labels of actions put back are missing.
    bool m_stale = false;
    bool m_handlerInstalled = false;
    /// Between BeginIndexing and FillLabelDropDown.
    bool m_indexing = false;
};

} // namespace qv
