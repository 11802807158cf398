// SPDX-License-Identifier: GPL-3.0-or-later
// The Variable Explorer: a tool window beside the main window that lists the macro variables of the variable
// store with their values, follows the store live, previews the selected variable's text or picture, and
// copies, saves, resets, edits (while paused) and jumps to the action that last set a variable.
//
// The list behaves like a grid of cells: a changed variable is placed by rewriting cells and shifting the
// rows below it. The current cell follows its variable as rows shift, and the variable selected last is
// selected again wherever it is placed (a value-sorted update, a change of sort order). Placing and
// finding rows compares names and values with ASCII-only case folding, so names that differ only in case
// share one row; removing a row compares names exactly, so removing the other spelling leaves that row.
// The value column is drawn from the store, not from its cell, so a bulk reset shows at once.
//
// One instance for the whole run; it installs itself as the store's OnVariableChanged and OnValueRemoved
// handlers and removes both when destroyed. Main thread only, like the store.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTextEdit;

namespace qv {

class IDialogService;
class TMacroAction;
class TVariableStore;
class VarRichEdit;
enum class TCollectionNotification;

namespace platform {
class IClipboard;
class IDisplays;
} // namespace platform

/// -1: unsorted (new variables are appended); otherwise the index of the sort column: 0 by name, 1 by value.
using TVarSortMode = int;
/// Called with the action that last set the selected variable.
using TSelectActionEvent = std::function<void(TMacroAction* Action)>;

/// ASCII-only case-insensitive comparison: a–z folded to upper case code by code, a prefix sorts first.
/// Negative, zero or positive.
[[nodiscard]] int CompareTextAscii(const QString& A, const QString& B);

/// The services the Explorer reaches; any may be null (that command then does nothing). Not owned.
struct TVarsViewServices {
    platform::IClipboard* Clipboard = nullptr;
    platform::IDisplays* Displays = nullptr;
    IDialogService* Dialogs = nullptr;
};

/// The grid's cells: a name and the value text as it was last placed, per row.
class TVarListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// An edit of a value cell: the cell takes the text, then EditingDone(row, text).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    [[nodiscard]] const QString& Cell(int Col, int Row) const { return m_rows[std::size_t(Row)][std::size_t(Col)]; }
    void SetCell(int Col, int Row, const QString& Text);
    /// Grows or shrinks at the end; new rows are empty.
    void SetRowCount(int Count);
    /// After a row was added at the end: rows Row .. last but one move down by one (both cells).
    void ShiftRowsDown(int Row);
    /// Rows after Row move up by one and the last row goes.
    void RemoveRow(int Row);
    /// Whether the value cells accept edits (the grid's editing option).
    void SetEditing(bool Value) { m_editing = Value; }
    void SetHeaderTexts(const QString& Name, const QString& Value);
    /// The row whose cells give their text as hint; -1: none.
    void SetHintRow(int Row) { m_hintRow = Row; }
    [[nodiscard]] int HintRow() const { return m_hintRow; }

    std::function<void(int Row, const QString& Text)> EditingDone;

private:
    std::vector<std::array<QString, 2>> m_rows;
    std::array<QString, 2> m_header;
    bool m_editing = false;
    int m_hintRow = -1;
};

/// The grid's header: draws the sort arrow on the column the list is sorted by.
class TVarListHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TVarListHeader(QWidget* parent);
    void SetSortArrow(int Column, bool Ascending);
    /// The arrow's triangle in a section of `Section`'s bounds: apex up when ascending.
    [[nodiscard]] static QPolygonF ArrowPolygon(const QRect& Section, bool Ascending);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_column = -1;
    bool m_ascending = true;
};

/// The preview of a picture value: scaled down to fit, centred, never enlarged.
class TVarPictureView : public QWidget
{
    Q_OBJECT

public:
    explicit TVarPictureView(QWidget* parent);
    void SetPicture(const QImage& Picture);
    [[nodiscard]] const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

class TVarsViewDlg : public QWidget
{
    Q_OBJECT

public:
    /// Design size of the client area.
    static constexpr int kDesignWidth = 300;
    static constexpr int kDesignHeight = 480;

    /// Loads the store's variables and installs the store hooks. `Store` must outlive the Explorer.
    TVarsViewDlg(TVariableStore& Store, const TVarsViewServices& Services, QWidget* parent = nullptr);
    /// Detaches the store hooks, removes the rows, then calls fOnNeedSaveSettings.
    ~TVarsViewDlg() override;

    /// Rebuilds the list from the store: text values in the map's order, then the binary values.
    void LoadVariables();
    /// No rows; the preview shows the label.
    void Clear();
    /// Bracket bulk changes of the store: drawing suspended and the removal notifications detached.
    void BeginVarUpdate();
    void EndVarUpdate();
    /// Places the window beside R (the main window's bounds), or over R's right part when the display's work
    /// area ends less than one window width right of R.
    void UpdatePosition(const QRect& R);
    /// The texts of the current language.
    void Translate();

    [[nodiscard]] bool CanEditVars() const { return fCanEditVars; }
    void SetCanEditVars(bool Value) { fCanEditVars = Value; }
    [[nodiscard]] TVarSortMode SortMode() const { return fSortMode; }
    void SetSortMode(TVarSortMode Value);
    [[nodiscard]] bool SortDir() const { return fSortDir; }
    void SetSortDir(bool Value);
    [[nodiscard]] bool AlwaysOnTop() const;
    /// Shows the window again when it was visible (a change of the flag hides it).
    void SetAlwaysOnTop(bool Value);
    [[nodiscard]] bool PreviewWordWrap() const;
    void SetPreviewWordWrap(bool Value);
    [[nodiscard]] bool PreviewLast() const { return fPreviewLast; }
    void SetPreviewLast(bool Value);
    [[nodiscard]] const QString& LastSelectedVar() const { return LastSelVar; }

    TSelectActionEvent fOnJumpToAction;
    std::function<void(TVarsViewDlg* Sender)> fOnNeedSaveSettings;
    /// The close box was used (the window hides).
    std::function<void(TVarsViewDlg* Sender)> OnClose;

    // Commands of the two menus.
    void EditCopySelActExecute();
    void SaveFileActExecute();
    void GoToDefActExecute();
    void ResetActExecute();
    void ResetAllActExecute();
    /// Sets the enabled states of VarsPopup's items (as before opening it).
    void VarsPopupPopup();
    void EditPopupPopup();

    // The grid's handlers.
    void VarListHeaderClick(int Column);
    void VarListSelectCell(int Col, int Row);
    void VarListCellDblClick(int Col, int Row);
    void VarListResized();
    /// A pointer move over the grid at Pos (viewport coordinates): the hint shows from the second move in a row.
    void VarListMouseMove(const QPoint& Pos);

    // Controls, named as the form names them.
    QTableView* VarList = nullptr;
    TVarListModel* VarModel = nullptr;
    TVarListHeader* VarHeader = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* PreviewPanel = nullptr;
    TVarPictureView* PreviewImg = nullptr;
    VarRichEdit* PreviewMemo = nullptr;
    QLabel* PreviewLbl = nullptr;
    QMenu* VarsPopup = nullptr;
    QMenu* EditPopup = nullptr;
    QAction* EditCopySelAct = nullptr;
    QAction* SaveFileAct = nullptr;
    QAction* GoToDefAct = nullptr;
    QAction* ResetAct = nullptr;
    QAction* ResetAllAct = nullptr;
    QAction* SepMenuItem = nullptr;
    QAction* PreviewLastAct = nullptr;
    QAction* PinAct = nullptr;
    QAction* EditCopyAct = nullptr;
    QAction* EditSelectAllAct = nullptr;
    QAction* EditSaveFileAct = nullptr;
    QAction* ViewWrapAct = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void VariableChanged(const QString& Name, TCollectionNotification N);
    void VarKeyNotify(const QString& Key);
    void UpdateVarRow(const QString& Name, const QString& Value);
    int PlaceVarRow(const QString& Name, QString Value, bool& Existing);
    int FindVarRow(const QString& Name, const QString& Value, bool& Existing);
    int SearchVarRow(int Lo, int Hi, const QString& Key, bool& Existing) const;
    void RemoveVarRow(const QString& Name);
    void ShowPreview(int Row);
    void attachKeyNotify(bool Attach);
    [[nodiscard]] int currentRow() const;
    [[nodiscard]] int currentCol() const;
    [[nodiscard]] QString currentName() const;
    /// Makes (Col, Row) the current cell; the selection handler runs as for a click.
    void selectCell(int Col, int Row);
    /// Moves the current cell to Row in its column without running the selection handler.
    void moveCurrentRow(int Row);
    /// The text control the focused-control commands act on: the one the edit menu opened over, else focus.
    [[nodiscard]] QTextEdit* focusedEdit() const;

    TVariableStore& m_store;
    TVarsViewServices m_services;
    int LastHintRow = -1;
    bool fCanEditVars = false;
    bool fPreviewLast = false;
    bool SkipVarChanges = false;
    TVarSortMode fSortMode = -1;
    bool fSortDir = true;
    QString LastSelVar;
    int m_updateDepth = 0;
    /// Set while rows change under the current cell: the view's own moves of the current cell are no click.
    bool m_placing = false;
    QPointer<QTextEdit> m_editTarget;
};

} // namespace qv
