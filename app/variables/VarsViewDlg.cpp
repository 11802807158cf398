// SPDX-License-Identifier: GPL-3.0-or-later
// The Variable Explorer's window: its controls, menus and texts, the cells' drawing, the preview of the
// selected variable, the grid's handlers, the commands, the properties, and its place beside the main
// window. How variables are placed in rows as the store changes is in VarsViewRows.cpp; the grid's model,
// header and picture view are in VarsViewParts.cpp.
#include "app/variables/VarsViewDlg.h"

#include "app/settings/Theme.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/ui/StaysOnTop.h"
#include "model/ui/VarRichEdit.h"
#include "platform/Clipboard.h"
#include "platform/Displays.h"
#include "platform/ScreenPixels.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qv {

namespace {

// Lists the store's variables in a two-column grid above a preview, and lets the user copy, save,
// edit, reset or trace them. The store stays the source of truth: rows are found by the name in
// column 0, while values are read from the store when a cell is painted or previewed. Selecting a
// cell sets both the preview and whether the value may be edited, and the commands then work on
// the current row. The constructor hooks the store's change callback, and the destructor unhooks
// it before the grid is emptied.
constexpr int kCaptionText = 1900;
constexpr int kVarColText = 1901;
constexpr int kValColText = 1902;
constexpr int kWrapText = 1903;
constexpr int kPreviewLblText = 1904;
constexpr int kSaveText = 1905;
constexpr int kGoToDefText = 1906;
constexpr int kPinText = 1907;
constexpr int kCopyText = 426;
constexpr int kSelectAllText = 428;
constexpr int kPngFilterText = 1110;
constexpr int kTextFilterText = 1111;
constexpr int kNameColWidth = 116;
constexpr int kPreviewHeight = 120;
constexpr int kSplitterHeight = 4;
constexpr int kPreviewMinHeight = 36;

QColor rgba(QRgb c)
{
    // fromRgba keeps the alpha channel, which QColor's plain QRgb constructor would drop.
    return QColor::fromRgba(c);
}

/// Draws the cells: the value column from the store (the picture fitted into the cell's top-left, or the
/// current text), the background in the selected-cell colour for the current cell.
class TVarCellDelegate final : public QStyledItemDelegate
{
public:
    // The view is also the parent and deletes the delegate. The store is held by reference and
    // must outlive it.
    TVarCellDelegate(TVariableStore& store, QTableView* view) : QStyledItemDelegate(view), m_store(store), m_view(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Compared by index and not by state, so the current cell stays marked when the grid loses
        // the focus.
        const bool current = index == m_view->currentIndex();
        const bool marked = current || option.state.testAnyFlags(QStyle::State_Selected | QStyle::State_HasFocus);
        p->fillRect(option.rect, rgba(ThemePalette(marked ? ThemeSelectionColor : ThemeBackColor)));
        const auto* model = static_cast<const TVarListModel*>(index.model());
        // The name comes from column 0 even when the value column is painted, because it is the
        // key into the store.
        const QString& name = model->Cell(0, index.row());
        QString text = name;
        if (index.column() == 1) {
            if (const QImage* picture = pictureOf(name)) {
                const QRectF r = FitRectProportional(QRectF(picture->rect()), QRectF(option.rect), false);
                p->drawImage(r, *picture);
                return;
            }
            text = m_store.GetVariable(name);
        }
        p->setPen(rgba(ThemePalette(ThemeTextColor)));
        const QRect box = option.rect.adjusted(3, 0, -3, 0);
        // Only the first line is drawn, without carriage returns: "a\r\nb" shows as "a". A longer
        // line is cut with an ellipsis at the width left by the 3-pixel margins.
        const QString shown = option.fontMetrics.elidedText(text.section(u'\n', 0, 0).remove(u'\r'), Qt::ElideRight, box.width());
        p->drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    }

private:
    /// The decoded picture of a binary value, kept while the bytes stay the same.
    const QImage* pictureOf(const QString& name) const
    {
        // The returned pointer points into the cache and holds only until the next call, which may
        // clear or rehash it. paint uses it at once.
        const auto& bin = m_store.VarBinValues();
        const auto it = bin.find(name);
        if (it == bin.end())
            return nullptr;
        // Keeps the cache bounded and drops names that are no longer in use. The test is "more
        // than 256", so it can reach 257 entries; the next new name then empties it, and pictures
        // are decoded again when next painted.
        if (m_cache.size() > kCachedPictures && !m_cache.contains(name))
            m_cache.clear();
        Cached& c = m_cache[name];
        // isSharedWith is the cheap test: while both byte arrays share one buffer, nothing is
        // compared. Bytes that do not decode leave a null picture, which is kept too, so they are
        // not decoded on every paint and the cell falls back to text.
        if (!c.bytes.isSharedWith(it->second) && c.bytes != it->second) {
            c.bytes = it->second;
            c.picture = QImage::fromData(c.bytes);
        }
        return c.picture.isNull() ? nullptr : &c.picture;
    }

    static constexpr qsizetype kCachedPictures = 256;
    struct Cached {
        QByteArray bytes;
        QImage picture;
    };
    TVariableStore& m_store;
    QTableView* m_view;
    // Mutable because paint is const and still has to fill the cache.
    mutable QHash<QString, Cached> m_cache;
};

} // namespace

// ==== The Explorer ======================================================================================

TVarsViewDlg::TVarsViewDlg(TVariableStore& Store, const TVarsViewServices& Services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_store(Store), m_services(Services)
{
    setObjectName(QStringLiteral("VarsViewDlg"));
    resize(kDesignWidth, kDesignHeight);

    VarModel = new TVarListModel(this);
    VarList = new QTableView(this);
    VarList->setObjectName(QStringLiteral("VarList"));
    VarHeader = new TVarListHeader(VarList);
    VarList->setHorizontalHeader(VarHeader);
    VarList->setModel(VarModel);
    VarList->setItemDelegate(new TVarCellDelegate(m_store, VarList));
    VarList->verticalHeader()->hide();
    VarList->setSelectionMode(QAbstractItemView::SingleSelection);
    VarList->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Qt opens no editor by itself; VarListCellDblClick does it with an explicit edit() call.
    VarList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VarList->setTabKeyNavigation(true);
    VarList->setWordWrap(false);
    VarList->setFrameShape(QFrame::NoFrame);
    // Widths are set after the model is attached, since a header without sections ignores them.
    VarList->setColumnWidth(0, kNameColWidth);
    VarList->setColumnWidth(1, 160);
    // Without tracking, move events would come only while a button is held, and the row hints
    // depend on them.
    VarList->viewport()->setMouseTracking(true);
    // Two filters are needed: mouse events of a scroll area arrive at its viewport, while the
    // resize that matters is the table's own.
    VarList->viewport()->installEventFilter(this);
    VarList->installEventFilter(this);
    VarHeader->setSectionResizeMode(QHeaderView::Interactive);
    VarHeader->setStretchLastSection(false);

    PreviewPanel = new QWidget(this);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    PreviewPanel->setMinimumHeight(kPreviewMinHeight);
    auto* previewLayout = new QVBoxLayout(PreviewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    PreviewImg = new TVarPictureView(PreviewPanel);
    PreviewImg->setObjectName(QStringLiteral("PreviewImg"));
    PreviewImg->setContextMenuPolicy(Qt::CustomContextMenu);
    PreviewMemo = new VarRichEdit(PreviewPanel);
    PreviewMemo->setObjectName(QStringLiteral("PreviewMemo"));
    PreviewMemo->setReadOnly(true);
    PreviewMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    PreviewMemo->setLineWrapMode(QTextEdit::NoWrap);
    PreviewMemo->setContentsMargins(2, 1, 2, 1);
    PreviewMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    PreviewLbl = new QLabel(PreviewPanel);
    PreviewLbl->setObjectName(QStringLiteral("PreviewLbl"));
    PreviewLbl->setAlignment(Qt::AlignCenter);
    PreviewLbl->setWordWrap(true);
    PreviewLbl->setContentsMargins(12, 12, 12, 12);
    QFont big = PreviewLbl->font();
    big.setPointSize(14);
    PreviewLbl->setFont(big);
    // The three share one layout. ShowPreview leaves one of them visible, which then fills the
    // whole panel.
    for (QWidget* w : {static_cast<QWidget*>(PreviewImg), static_cast<QWidget*>(PreviewMemo),
                       static_cast<QWidget*>(PreviewLbl)})
        previewLayout->addWidget(w);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(kSplitterHeight);
    // Together with the panel's minimum height of 36 this keeps the preview from being dragged
    // shut.
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(VarList);
    Splitter->addWidget(PreviewPanel);
    // Extra height goes to the list; the preview keeps its size when the window grows.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    // The preview starts at 120 and the handle takes 4, so the list gets the design height less
    // 124.
    Splitter->setSizes({kDesignHeight - kPreviewHeight - kSplitterHeight, kPreviewHeight});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);

    // Makes an action owned by the dialog. A null run leaves it unconnected, for actions that get
    // their own handler below.
    const auto action = [this](const char* name, void (TVarsViewDlg::*run)()) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        if (run != nullptr)
            connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    EditCopySelAct = action("EditCopySelAct", &TVarsViewDlg::EditCopySelActExecute);
    EditCopySelAct->setShortcut(QKeySequence::Copy);
    EditCopySelAct->setShortcutContext(Qt::WindowShortcut);
    // Added to the window itself as well as to the popup, so the shortcut works without opening
    // the menu.
    addAction(EditCopySelAct);
    SaveFileAct = action("SaveFileAct", &TVarsViewDlg::SaveFileActExecute);
    GoToDefAct = action("GoToDefAct", &TVarsViewDlg::GoToDefActExecute);
    ResetAct = action("ResetAct", &TVarsViewDlg::ResetActExecute);
    ResetAct->setText(QStringLiteral("Reset"));
    ResetAllAct = action("ResetAllAct", &TVarsViewDlg::ResetAllActExecute);
    ResetAllAct->setText(QStringLiteral("Reset All"));
    PreviewLastAct = action("PreviewLastAct", nullptr);
    PreviewLastAct->setText(QStringLiteral("Always preview last updated variable"));
    PreviewLastAct->setCheckable(true);
    // Qt has already flipped the check mark when triggered arrives. The new value is therefore
    // taken from the field, and the setter puts the mark in line with it. setChecked emits no
    // triggered, so this does not loop.
    connect(PreviewLastAct, &QAction::triggered, this, [this] { SetPreviewLast(!fPreviewLast); });
    PinAct = action("PinAct", nullptr);
    PinAct->setCheckable(true);
    connect(PinAct, &QAction::triggered, this, [this] { SetAlwaysOnTop(!AlwaysOnTop()); });

    VarsPopup = new QMenu(this);
    VarsPopup->setObjectName(QStringLiteral("VarsPopup"));
    VarsPopup->addActions({EditCopySelAct, SaveFileAct, GoToDefAct, ResetAct, ResetAllAct});
    // Kept in a member because VarsPopupPopup hides it when no row is current.
    SepMenuItem = VarsPopup->addSeparator();
    VarsPopup->addActions({PreviewLastAct, PinAct});
    connect(VarsPopup, &QMenu::aboutToShow, this, &TVarsViewDlg::VarsPopupPopup);

    // Commands on the focused control.
    EditCopyAct = action("EditCopyAct", nullptr);
    connect(EditCopyAct, &QAction::triggered, this, [this] {
        if (QTextEdit* edit = focusedEdit())
            edit->copy();
    });
    EditSelectAllAct = action("EditSelectAllAct", nullptr);
    EditSelectAllAct->setShortcut(QKeySequence::SelectAll);
    connect(EditSelectAllAct, &QAction::triggered, this, [this] {
        if (QTextEdit* edit = focusedEdit())
            edit->selectAll();
    });
    EditSaveFileAct = action("EditSaveFileAct", &TVarsViewDlg::SaveFileActExecute);
    ViewWrapAct = action("ViewWrapAct", nullptr);
    ViewWrapAct->setCheckable(true);
    connect(ViewWrapAct, &QAction::triggered, this, [this] {
        // Changes the editor directly. PreviewWordWrap reads the mode back from the memo, so no
        // separate flag can go stale.
        if (QTextEdit* edit = focusedEdit())
            edit->setLineWrapMode(edit->lineWrapMode() == QTextEdit::NoWrap ? QTextEdit::WidgetWidth
                                                                             : QTextEdit::NoWrap);
    });
    EditPopup = new QMenu(this);
    EditPopup->setObjectName(QStringLiteral("EditPopup"));
    EditPopup->addActions({EditCopyAct, EditSelectAllAct});
    EditPopup->addSeparator();
    EditPopup->addAction(EditSaveFileAct);
    EditPopup->addSeparator();
    EditPopup->addAction(ViewWrapAct);
    connect(EditPopup, &QMenu::aboutToShow, this, &TVarsViewDlg::EditPopupPopup);
    // The memo takes the focus first, because EditPopupPopup records the focused editor as the
    // target when the menu is about to show. exec() returns after the menu has closed and its
    // command has run, so the target can be cleared then.
    connect(PreviewMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PreviewMemo->setFocus();
        EditPopup->exec(PreviewMemo->mapToGlobal(pos));
        m_editTarget = nullptr;
    });
    connect(PreviewImg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { VarsPopup->exec(PreviewImg->mapToGlobal(pos)); });

    connect(VarHeader, &QHeaderView::sectionClicked, this, &TVarsViewDlg::VarListHeaderClick);
    // Reacts to the name column only. VarListResized sets the width of column 1 itself, so
    // answering that section too would call it again from within.
    connect(VarHeader, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0)
            VarListResized();
    });
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would watch the old one.
    connect(VarList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // m_placing mutes the handler while code rather than the user moves the current
                // cell, as when the destructor empties the grid.
                if (!m_placing && current.isValid())
                    VarListSelectCell(current.column(), current.row());
            });
    connect(VarList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { VarListCellDblClick(index.column(), index.row()); });
    VarModel->EditingDone = [this](int Row, const QString& Text) {
        // Straight into the map: no change event, no time stamp, the setter kept, no re-sort.
        m_store.WriteValueDirect(VarModel->Cell(0, Row), Text);
        // The direct write raises no change event, so the preview is refreshed by hand, and only
        // when it shows the edited row.
        if (Row == currentRow())
            ShowPreview(Row);
    };

    // FormCreate.
    Translate();
    LoadVariables();
    attachKeyNotify(true);
    // The store has one such slot and the destructor clears it, so a store can serve only one
    // Explorer at a time.
    m_store.OnVariableChanged = [this](const QString& Name, TCollectionNotification N) { VariableChanged(Name, N); };
    // Stays off until changeEvent reports that the window is active.
    EditCopySelAct->setEnabled(false);
    ShowPreview(-1);
}

TVarsViewDlg::~TVarsViewDlg()
{
    // The store is unhooked first, so that it cannot call into a half-destroyed dialog. m_placing
    // then keeps the emptying of the grid from selecting and previewing rows. The settings handler
    // comes last but still finds the child widgets alive, since Qt deletes them after this body,
    // so option getters such as PreviewWordWrap still work.
    attachKeyNotify(false);
    m_store.OnVariableChanged = nullptr;
    m_placing = true;
    VarModel->SetRowCount(0);
    if (fOnNeedSaveSettings)
        fOnNeedSaveSettings(this);
}

// Sets texts only, so it can be run again at any time. The owner calls it before each showing,
// which picks up a language changed while the window was hidden.
void TVarsViewDlg::Translate()
{
    setWindowTitle(UiText(kCaptionText));
    VarModel->SetHeaderTexts(UiText(kVarColText), UiText(kValColText));
    PreviewLbl->setText(UiText(kPreviewLblText));
    EditCopySelAct->setText(UiText(kCopyText));
    SaveFileAct->setText(UiText(kSaveText));
    GoToDefAct->setText(UiText(kGoToDefText));
    PinAct->setText(UiText(kPinText));
    EditCopyAct->setText(UiText(kCopyText));
    EditSelectAllAct->setText(UiText(kSelectAllText));
    EditSaveFileAct->setText(UiText(kSaveText));
    ViewWrapAct->setText(UiText(kWrapText));
}

// ---- Preview ----

void TVarsViewDlg::ShowPreview(int Row)
{
    // All three views are hidden first, so each path below has to show exactly one.
    PreviewImg->hide();
    PreviewMemo->hide();
    PreviewLbl->hide();
    // A negative row stands for the current one: with row 3 current, ShowPreview(-1) shows row 3.
    // If there is no current row either, the label appears.
    if (Row < 0)
        Row = currentRow();
    if (Row < 0 || Row >= VarModel->rowCount()) {
        PreviewLbl->show();
        return;
    }
    const QString& name = VarModel->Cell(0, Row);
    // Binary values win over text when a name has both. An empty text still opens the memo,
    // because the test is whether the name exists; the label is left for names with neither.
    if (const auto bin = m_store.VarBinValues().find(name); bin != m_store.VarBinValues().end()) {
        PreviewImg->SetPicture(QImage::fromData(bin->second));
        PreviewImg->show();
    } else if (const auto text = m_store.VarValues().find(name); text != m_store.VarValues().end()) {
        PreviewMemo->SetText(text->second);
        PreviewMemo->show();
    } else {
        PreviewLbl->show();
    }
}

// ---- Grid handlers ----

void TVarsViewDlg::VarListHeaderClick(int Column)
{
    // A click on the sorted column turns the direction round; a click on the other one changes the
    // column and keeps the direction. With mode 0, a click on column 1 gives mode 1. Both setters
    // reload the rows.
    if (Column == fSortMode)
        SetSortDir(!fSortDir);
    else
        SetSortMode(Column);
}

void TVarsViewDlg::VarListSelectCell(int Col, int Row)
{
    if (Row < 0 || Row >= VarModel->rowCount())
        return;
    // Remembered by name and not by row, since a reload or a new sort order moves rows.
    LastSelVar = VarModel->Cell(0, Row);
    // Only the value column of a text variable can be edited, and only while edits are allowed.
    // Moving to the name column switches editing off again.
    VarModel->SetEditing(Col == 1 && fCanEditVars && !m_store.HasBinaryValue(LastSelVar));
    ShowPreview(Row);
}

void TVarsViewDlg::VarListCellDblClick(int Col, int Row)
{
    if (Col != 1 || Row < 0 || Row >= VarModel->rowCount())
        return;
    const QString name = VarModel->Cell(0, Row);
    if (fCanEditVars && !m_store.HasBinaryValue(name)) {
        // The cell is painted from the store, so the model's own text may be out of date. It is
        // refreshed here because the editor starts from the model. SetEditing comes before edit(),
        // as Qt opens an editor only on an item that the model reports as editable.
        VarModel->SetCell(1, Row, m_store.GetVariable(name));
        VarModel->SetEditing(true);
        VarList->edit(VarModel->index(Row, 1));
    } else {
        VarModel->SetEditing(false);
    }
}

void TVarsViewDlg::VarListResized()
{
    // Gives the value column what the name column leaves. With a width of 300, a name column of
    // 116 and a scroll bar of 14, it gets 300 - 116 - 5 - 14 = 165, or 179 without the bar. The
    // width never goes below 0, even when the name column is dragged wider than the grid.
    const QScrollBar* bar = VarList->verticalScrollBar();
    const int scroll = bar != nullptr && bar->isVisible() ? bar->width() : 0;
    VarList->setColumnWidth(1, std::max(0, VarList->width() - VarList->columnWidth(0) - 5 - scroll));
}

void TVarsViewDlg::VarListMouseMove(const QPoint& Pos)
{
    const QModelIndex index = VarList->indexAt(Pos);
    if (!index.isValid()) {
        VarModel->SetHintRow(-1);
        QToolTip::hideText();
        LastHintRow = -1;
        return;
    }
    // A hint needs two moves in the same row. Going from row 2 to row 3, the first move closes the
    // old tip and records row 3; the next one sets row 3 as the hint row.
    if (index.row() == LastHintRow) {
        VarModel->SetHintRow(index.row());
    } else {
        VarModel->SetHintRow(-1);
        QToolTip::hideText();
    }
    LastHintRow = index.row();
}

bool TVarsViewDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == VarList->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            VarListMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = VarList->indexAt(e->position().toPoint());
            if (e->button() == Qt::RightButton) {
                // The clicked cell becomes current before the menu opens, so VarsPopupPopup
                // enables the commands for that row. A click on empty space leaves the current row
                // as it was.
                if (index.isValid())
                    VarList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                VarList->viewport()->update();
                VarsPopup->popup(e->globalPosition().toPoint());
                // The press is consumed here, so the grid does not handle it a second time.
                return true;
            }
        }
    } else if (watched == VarList && event->type() == QEvent::Resize) {
        VarListResized();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Commands ----

void TVarsViewDlg::EditCopySelActExecute()
{
    // The shortcut belongs to the whole window. When the grid lacks the focus, it copies the
    // selection of the focused text editor, if there is one.
    if (!VarList->hasFocus()) {
        if (QTextEdit* edit = focusedEdit())
            edit->copy();
        return;
    }
    const int row = currentRow();
    if (row < 0 || m_services.Clipboard == nullptr)
        return;
    const QString name = VarModel->Cell(0, row);
    // The name column copies the name, the value column the value. An empty text falls through to
    // the variable's bytes, which are copied as a picture if they decode; otherwise the clipboard
    // keeps its content.
    const QString text = currentCol() == 0 ? name : m_store.GetVariable(name);
    if (!text.isEmpty()) {
        m_services.Clipboard->setText(text);
    } else if (const QByteArray bytes = m_store.GetVariableBytes(name); !bytes.isEmpty()) {
        const QImage picture = QImage::fromData(bytes);
        if (!picture.isNull())
            m_services.Clipboard->setImage(picture);
    }
}

void TVarsViewDlg::SaveFileActExecute()
{
    const QString name = currentName();
    if (name.isEmpty() || m_services.Dialogs == nullptr)
        return;
    const bool binary = m_store.HasBinaryValue(name);
    FileDlgRequest panel;
    panel.Title = UiText(kSaveText);
    panel.DefaultSuffix = binary ? QStringLiteral("png") : QStringLiteral("txt");
    panel.Filter = FileFilterFromText(UiText(binary ? kPngFilterText : kTextFilterText));
    // The two-argument arg() fills both places in one pass, so a "%2" inside a variable's name is
    // not replaced. A text variable named total is offered as total.txt.
    panel.FileName = QStringLiteral("%1.%2").arg(SanitizeFileName(name), panel.DefaultSuffix);
    // The value is read before the dialog opens, so a change made while it is open does not reach
    // the file. Text is written as UTF-8 and binary values byte for byte. A name with neither kind
    // of value ends the command without a dialog.
    QByteArray bytes;
    if (binary)
        bytes = m_store.GetVariableBytes(name);
    else if (m_store.VarValues().count(name) != 0)
        bytes = m_store.GetVariable(name).toUtf8();
    else
        return;
    // Owner may read and write, group and others may read (0644).
    constexpr QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    (void)SaveBytesWithPanel(*m_services.Dialogs, panel, bytes, mode);
}

void TVarsViewDlg::GoToDefActExecute()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    // Does nothing when no action is recorded as the setter or nobody listens for the jump.
    if (TMacroAction* setter = m_store.Setter(name); setter != nullptr && fOnJumpToAction)
        fOnJumpToAction(setter);
}

void TVarsViewDlg::ResetActExecute()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    // The flag covers just the store call, so changes that come from elsewhere are not skipped.
    SkipVarChanges = true;
    m_store.SetVariable(name, QString(), nullptr);
    SkipVarChanges = false;
}

void TVarsViewDlg::ResetAllActExecute()
{
    SkipVarChanges = true;
    m_store.ResetAllValues();
    SkipVarChanges = false;
    // Cells take their values from the store when painted, so a repaint is enough to show the
    // reset. The preview holds its own copy and has to be loaded again.
    VarList->viewport()->update();
    ShowPreview(-1);
}

void TVarsViewDlg::VarsPopupPopup()
{
    // Runs at each opening, so the commands fit the row that is current then.
    const int row = currentRow();
    const bool hasRow = row >= 0;
    EditCopySelAct->setEnabled(hasRow);
    SaveFileAct->setEnabled(hasRow);
    ResetAct->setEnabled(hasRow);
    SepMenuItem->setVisible(hasRow);
    // hasRow is tested first, so the model is not asked for row -1. The jump also needs a listener
    // and a recorded setter.
    GoToDefAct->setEnabled(hasRow && fOnJumpToAction && m_store.VarSetters().count(VarModel->Cell(0, row)) != 0);
    ResetAllAct->setEnabled(VarModel->rowCount() > 0);
}

QTextEdit* TVarsViewDlg::focusedEdit() const
{
    // The target recorded by the edit menu comes first, because the open menu may have taken the
    // focus. Returns null when the focus is not on a text editor, so callers must test the result.
    if (m_editTarget != nullptr)
        return m_editTarget;
    return qobject_cast<QTextEdit*>(QApplication::focusWidget());
}

void TVarsViewDlg::EditPopupPopup()
{
    m_editTarget = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    EditCopyAct->setEnabled(PreviewMemo->textCursor().hasSelection());
    ViewWrapAct->setChecked(PreviewWordWrap());
}

// ---- Properties ----

void TVarsViewDlg::SetSortMode(TVarSortMode Value)
{
    // Out-of-range values are pulled in: 5 becomes 2 and -3 becomes -1. Header clicks pass only 0
    // or 1.
    fSortMode = std::clamp(Value, -1, 2);
    VarHeader->SetSortArrow(fSortMode, fSortDir);
    LoadVariables();
}

void TVarsViewDlg::SetSortDir(bool Value)
{
    fSortDir = Value;
    VarHeader->SetSortArrow(fSortMode, fSortDir);
    LoadVariables();
}

bool TVarsViewDlg::AlwaysOnTop() const
{
    // The window flag is the only record of this option, so there is no field to keep in step.
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TVarsViewDlg::SetAlwaysOnTop(bool Value)
{
    // The check mark is set even when nothing else changes, so the menu agrees with the window.
    // The early return then avoids touching the window flags, which in Qt hides a visible window.
    PinAct->setChecked(Value);
    if (AlwaysOnTop() == Value)
        return;
    SetStaysOnTop(*this, Value);
}

bool TVarsViewDlg::PreviewWordWrap() const
{
    return PreviewMemo->lineWrapMode() != QTextEdit::NoWrap;
}

void TVarsViewDlg::SetPreviewWordWrap(bool Value)
{
    PreviewMemo->setLineWrapMode(Value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TVarsViewDlg::SetPreviewLast(bool Value)
{
    fPreviewLast = Value;
    PreviewLastAct->setChecked(Value);
}

// ---- Placement and window events ----

void TVarsViewDlg::UpdatePosition(const QRect& R)
{
    // x + width is the first column right of the window; QRect::right() would be one less.
    const int right = R.x() + R.width();
    // Displays are compared in screen pixels, so the centre is converted for the search and the
    // work area found is converted back. The display that holds the main window's centre decides;
    // if none does, the first one is used.
    const QPoint centre = platform::toScreenPixels(QPointF(R.center()));
    std::optional<QRect> work;
    if (m_services.Displays != nullptr) {
        const auto displays = m_services.Displays->displays();
        for (const platform::DisplayInfo& d : displays)
            if (d.boundsPt.contains(centre)) {
                work = platform::fromScreenPixels(d.workAreaPt);
                break;
            }
        if (!work && !displays.empty())
            work = platform::fromScreenPixels(displays.front().workAreaPt);
    }
    const int w = frameGeometry().width();
    // With the main window ending at 900, an Explorer 300 wide and a work area ending at 1920,
    // 1200 fits and it goes to x = 900. Ending at 1800 it would reach 2100, so it moves to 1500,
    // over the main window's right part. Without display data, room is assumed.
    const bool room = !work || work->x() + work->width() >= right + w;
    // resize() takes the height without the frame, while R is the main window's frame. If the
    // title bar and borders take 30, an R of 600 gives 570, so both outer heights match. The
    // result is kept at 1 or more.
    const int frameExtra = frameGeometry().height() - height();
    resize(width(), std::max(1, R.height() - frameExtra));
    move(room ? right : right - w, R.y());
}

void TVarsViewDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            VarListResized();
        // A disabled action gives up its shortcut, so the copy key stays free for other windows
        // while this one is inactive.
        EditCopySelAct->setEnabled(isActiveWindow());
    }
    QWidget::changeEvent(event);
}

void TVarsViewDlg::closeEvent(QCloseEvent* event)
{
    // Accepting the close hides the window but does not delete it; the owner keeps the object for
    // the next showing.
    event->accept();
    if (OnClose)
        OnClose(this);
}

void TVarsViewDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fitted again after the base call: a scroll bar does not count as visible until its window is
    // shown, so an earlier fit leaves out its width.
    VarListResized();
}

} // namespace qv
