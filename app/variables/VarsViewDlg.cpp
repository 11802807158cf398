// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/variables/VarsViewDlg.h"

#include "app/document/FileCommands.h"
#include "app/settings/Theme.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "platform/Clipboard.h"
#include "platform/Displays.h"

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
    return QColor::fromRgba(c);
}

/// Draws the cells: the value column from the store (the picture fitted into the cell's top-left, or the
/// current text), the background in the selected-cell colour for the current cell.
class TVarCellDelegate final : public QStyledItemDelegate
{
public:
    TVarCellDelegate(TVariableStore& store, QTableView* view) : QStyledItemDelegate(view), m_store(store), m_view(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool current = index == m_view->currentIndex();
        const bool marked = current || option.state.testAnyFlags(QStyle::State_Selected | QStyle::State_HasFocus);
        p->fillRect(option.rect, rgba(ThemePalette(marked ? ThemeSelectionColor : ThemeBackColor)));
        const auto* model = static_cast<const TVarListModel*>(index.model());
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
        const QString shown = option.fontMetrics.elidedText(text.section(u'\n', 0, 0).remove(u'\r'), Qt::ElideRight, box.width());
        p->drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    }

private:
    /// The decoded picture of a binary value, kept while the bytes stay the same.
    const QImage* pictureOf(const QString& name) const
    {
        const auto& bin = m_store.VarBinValues();
        const auto it = bin.find(name);
        if (it == bin.end())
            return nullptr;
        if (m_cache.size() > kCachedPictures && !m_cache.contains(name))
            m_cache.clear();
        Cached& c = m_cache[name];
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
    mutable QHash<QString, Cached> m_cache;
};

} // namespace

int CompareTextAscii(const QString& A, const QString& B)
{
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = fold(A[i].unicode());
        const char16_t b = fold(B[i].unicode());
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// ==== The grid's cells ==================================================================================

int TVarListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TVarListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TVarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::ToolTipRole)
        return index.row() == m_hintRow ? QVariant(Cell(index.column(), index.row())) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return Cell(index.column(), index.row());
}

QVariant TVarListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
        return {};
    return m_header[std::size_t(section)];
}

Qt::ItemFlags TVarListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editing && index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TVarListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != 1)
        return false;
    SetCell(1, index.row(), value.toString());
    if (EditingDone)
        EditingDone(index.row(), value.toString());
    return true;
}

void TVarListModel::SetCell(int Col, int Row, const QString& Text)
{
    m_rows[std::size_t(Row)][std::size_t(Col)] = Text;
    emit dataChanged(index(Row, Col), index(Row, Col));
}

void TVarListModel::SetRowCount(int Count)
{
    const int old = int(m_rows.size());
    if (Count > old) {
        beginInsertRows({}, old, Count - 1);
        m_rows.resize(std::size_t(Count));
        endInsertRows();
    } else if (Count < old) {
        beginRemoveRows({}, Count, old - 1);
        m_rows.resize(std::size_t(Count));
        endRemoveRows();
    }
}

void TVarListModel::ShiftRowsDown(int Row)
{
    const int last = int(m_rows.size()) - 1;
    if (Row < 0 || Row >= last)
        return;
    std::move_backward(m_rows.begin() + Row, m_rows.begin() + last, m_rows.begin() + last + 1);
    m_rows[std::size_t(Row)] = {};
    emit dataChanged(index(Row, 0), index(last, 1));
}

void TVarListModel::RemoveRow(int Row)
{
    const int last = int(m_rows.size()) - 1;
    if (Row < 0 || Row > last)
        return;
    std::move(m_rows.begin() + Row + 1, m_rows.end(), m_rows.begin() + Row);
    if (Row < last)
        emit dataChanged(index(Row, 0), index(last - 1, 1));
    SetRowCount(last);
}

void TVarListModel::SetHeaderTexts(const QString& Name, const QString& Value)
{
    m_header = {Name, Value};
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

// ==== The header ========================================================================================

TVarListHeader::TVarListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
}

void TVarListHeader::SetSortArrow(int Column, bool Ascending)
{
    m_column = Column;
    m_ascending = Ascending;
    viewport()->update();
}

QPolygonF TVarListHeader::ArrowPolygon(const QRect& Section, bool Ascending)
{
    QRectF box = QRectF(Section).adjusted(3, 8, -3, -8);
    box.setLeft(box.right() - 8);
    const qreal mid = box.center().x();
    if (Ascending)
        return QPolygonF({QPointF(mid, box.top()), box.bottomRight(), box.bottomLeft()});
    return QPolygonF({QPointF(mid, box.bottom()), box.topLeft(), box.topRight()});
}

void TVarListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != m_column)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(rgba(ThemePalette(ThemeTextColor)));
    painter->drawPolygon(ArrowPolygon(rect, m_ascending));
    painter->restore();
}

// ==== The picture preview ===============================================================================

TVarPictureView::TVarPictureView(QWidget* parent) : QWidget(parent) {}

void TVarPictureView::SetPicture(const QImage& Picture)
{
    m_picture = Picture;
    update();
}

void TVarPictureView::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    const QRectF area(rect());
    QRectF target = FitRectProportional(QRectF(m_picture.rect()), area, true);
    if (target.width() > m_picture.width()) {
        target = QRectF(QPointF(0, 0), QSizeF(m_picture.size()));
        target.moveCenter(area.center());
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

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
    VarList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VarList->setTabKeyNavigation(true);
    VarList->setWordWrap(false);
    VarList->setFrameShape(QFrame::NoFrame);
    VarList->setColumnWidth(0, kNameColWidth);
    VarList->setColumnWidth(1, 160);
    VarList->viewport()->setMouseTracking(true);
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
    for (QWidget* w : {static_cast<QWidget*>(PreviewImg), static_cast<QWidget*>(PreviewMemo),
                       static_cast<QWidget*>(PreviewLbl)})
        previewLayout->addWidget(w);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(kSplitterHeight);
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(VarList);
    Splitter->addWidget(PreviewPanel);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({kDesignHeight - kPreviewHeight - kSplitterHeight, kPreviewHeight});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);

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
    connect(PreviewLastAct, &QAction::triggered, this, [this] { SetPreviewLast(!fPreviewLast); });
    PinAct = action("PinAct", nullptr);
    PinAct->setCheckable(true);
    connect(PinAct, &QAction::triggered, this, [this] { SetAlwaysOnTop(!AlwaysOnTop()); });

    VarsPopup = new QMenu(this);
    VarsPopup->setObjectName(QStringLiteral("VarsPopup"));
    VarsPopup->addActions({EditCopySelAct, SaveFileAct, GoToDefAct, ResetAct, ResetAllAct});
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
    connect(PreviewMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PreviewMemo->setFocus();
        EditPopup->exec(PreviewMemo->mapToGlobal(pos));
        m_editTarget = nullptr;
    });
    connect(PreviewImg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { VarsPopup->exec(PreviewImg->mapToGlobal(pos)); });

    connect(VarHeader, &QHeaderView::sectionClicked, this, &TVarsViewDlg::VarListHeaderClick);
    connect(VarHeader, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0)
            VarListResized();
    });
    connect(VarList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_placing && current.isValid())
                    VarListSelectCell(current.column(), current.row());
            });
    connect(VarList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { VarListCellDblClick(index.column(), index.row()); });
    VarModel->EditingDone = [this](int Row, const QString& Text) {
        // Straight into the map: no change event, no time stamp, the setter kept, no re-sort.
        m_store.WriteValueDirect(VarModel->Cell(0, Row), Text);
        if (Row == currentRow())
            ShowPreview(Row);
    };

    // FormCreate.
    Translate();
    LoadVariables();
    attachKeyNotify(true);
    m_store.OnVariableChanged = [this](const QString& Name, TCollectionNotification N) { VariableChanged(Name, N); };
    EditCopySelAct->setEnabled(false);
    ShowPreview(-1);
}

TVarsViewDlg::~TVarsViewDlg()
{
    attachKeyNotify(false);
    m_store.OnVariableChanged = nullptr;
    m_placing = true;
    VarModel->SetRowCount(0);
    if (fOnNeedSaveSettings)
        fOnNeedSaveSettings(this);
}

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

// ---- Store hooks ----

void TVarsViewDlg::attachKeyNotify(bool Attach)
{
    if (Attach)
        m_store.OnValueRemoved = [this](const QString& Name, bool) { VarKeyNotify(Name); };
    else
        m_store.OnValueRemoved = nullptr;
}

void TVarsViewDlg::VariableChanged(const QString& Name, TCollectionNotification N)
{
    if (N == TCollectionNotification::cnAdded)
        UpdateVarRow(Name, QString());
    else if (N == TCollectionNotification::cnRemoved)
        RemoveVarRow(Name);
}

void TVarsViewDlg::VarKeyNotify(const QString& Key)
{
    if (!SkipVarChanges)
        RemoveVarRow(Key);
}

void TVarsViewDlg::BeginVarUpdate()
{
    if (m_updateDepth++ == 0) {
        VarList->setUpdatesEnabled(false);
        attachKeyNotify(false);
    }
}

void TVarsViewDlg::EndVarUpdate()
{
    if (m_updateDepth == 0 || --m_updateDepth != 0)
        return;
    attachKeyNotify(true);
    VarList->setUpdatesEnabled(true);
}

// ---- Rows ----

int TVarsViewDlg::currentRow() const
{
    const QModelIndex i = VarList->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TVarsViewDlg::currentCol() const
{
    const QModelIndex i = VarList->currentIndex();
    return i.isValid() ? i.column() : -1;
}

QString TVarsViewDlg::currentName() const
{
    const int row = currentRow();
    return row < 0 ? QString() : VarModel->Cell(0, row);
}

void TVarsViewDlg::selectCell(int Col, int Row)
{
    const QModelIndex target = VarModel->index(Row, Col);
    if (VarList->currentIndex() == target)
        VarListSelectCell(Col, Row);
    else
        VarList->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void TVarsViewDlg::moveCurrentRow(int Row)
{
    const int col = std::max(currentCol(), 0);
    VarList->selectionModel()->setCurrentIndex(VarModel->index(Row, col), QItemSelectionModel::ClearAndSelect);
}

void TVarsViewDlg::LoadVariables()
{
    BeginVarUpdate();
    m_placing = true;
    VarModel->SetRowCount(0);
    m_placing = false;
    for (const auto& [name, value] : m_store.VarValues())
        UpdateVarRow(name, value);
    for (const auto& entry : m_store.VarBinValues())
        UpdateVarRow(entry.first, QString());
    EndVarUpdate();
}

void TVarsViewDlg::Clear()
{
    m_placing = true;
    VarModel->SetRowCount(0);
    m_placing = false;
    LastHintRow = -1;
    ShowPreview(-1);
}

void TVarsViewDlg::UpdateVarRow(const QString& Name, const QString& Value)
{
    if (Name.isEmpty())
        return;
    bool existing = false;
    const int row = PlaceVarRow(Name, Value, existing);
    const int current = currentRow();
    const bool lastSelected = CompareTextAscii(LastSelVar, Name) == 0;
    // The selected variable keeps its selection when it moves (a value-sorted update, a reload).
    if (current < 0 ? lastSelected || fPreviewLast : row != current && (fPreviewLast || lastSelected))
        selectCell(0, row);
    if (existing)
        ShowPreview(-1);
}

int TVarsViewDlg::PlaceVarRow(const QString& Name, QString Value, bool& Existing)
{
    if (Value.isEmpty())
        Value = m_store.GetVariable(Name);
    const int row = FindVarRow(Name, Value, Existing);
    if (!Existing) {
        const int current = currentRow();
        m_placing = true;
        VarModel->SetRowCount(VarModel->rowCount() + 1);
        VarModel->ShiftRowsDown(row);
        // The current cell stays with its variable as the rows below the new one move down.
        if (current >= row)
            moveCurrentRow(current + 1);
        m_placing = false;
    }
    VarModel->SetCell(0, row, Name);
    VarModel->SetCell(1, row, Value);
    if (row == currentRow())
        ShowPreview(row);
    return row;
}

int TVarsViewDlg::FindVarRow(const QString& Name, const QString& Value, bool& Existing)
{
    Existing = false;
    const int count = VarModel->rowCount();
    switch (fSortMode) {
    case -1:
        for (int row = 0; row < count; ++row)
            if (CompareTextAscii(VarModel->Cell(0, row), Name) == 0) {
                Existing = true;
                return row;
            }
        return count;
    case 1: {
        RemoveVarRow(Name);
        bool found = false;
        return SearchVarRow(0, VarModel->rowCount(), Value, found);
    }
    case 0:
        return SearchVarRow(0, count, Name, Existing);
    default:
        return count;
    }
}

int TVarsViewDlg::SearchVarRow(int Lo, int Hi, const QString& Key, bool& Existing) const
{
    const int count = VarModel->rowCount();
    int result = Lo >= 0 && Lo <= count ? Lo : 0;
    if (Lo <= Hi && Lo >= 0) {
        const int mid = (Lo + Hi) / 2;
        if (mid < count) {
            int c = CompareTextAscii(VarModel->Cell(fSortMode, mid), Key);
            if (!fSortDir)
                c = -c;
            if (c == 0) {
                Existing = true;
                result = mid;
            } else if (c > 0) {
                result = SearchVarRow(Lo, mid - 1, Key, Existing);
            } else {
                result = SearchVarRow(mid + 1, Hi, Key, Existing);
            }
        }
    }
    return result;
}

void TVarsViewDlg::RemoveVarRow(const QString& Name)
{
    if (Name.isEmpty())
        return;
    const int count = VarModel->rowCount();
    for (int row = 0; row < count; ++row) {
        if (VarModel->Cell(0, row) != Name)
            continue;
        const int current = currentRow();
        const bool wasCurrent = row == current;
        m_placing = true;
        VarModel->RemoveRow(row);
        if (current > row)
            moveCurrentRow(current - 1);
        m_placing = false;
        if (wasCurrent)
            ShowPreview(-1);
        return;
    }
}

// ---- Preview ----

void TVarsViewDlg::ShowPreview(int Row)
{
    PreviewImg->hide();
    PreviewMemo->hide();
    PreviewLbl->hide();
    if (Row < 0)
        Row = currentRow();
    if (Row < 0 || Row >= VarModel->rowCount()) {
        PreviewLbl->show();
        return;
    }
    const QString& name = VarModel->Cell(0, Row);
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
    if (Column == fSortMode)
        SetSortDir(!fSortDir);
    else
        SetSortMode(Column);
}

void TVarsViewDlg::VarListSelectCell(int Col, int Row)
{
    if (Row < 0 || Row >= VarModel->rowCount())
        return;
    LastSelVar = VarModel->Cell(0, Row);
    VarModel->SetEditing(Col == 1 && fCanEditVars && !m_store.HasBinaryValue(LastSelVar));
    ShowPreview(Row);
}

void TVarsViewDlg::VarListCellDblClick(int Col, int Row)
{
    if (Col != 1 || Row < 0 || Row >= VarModel->rowCount())
        return;
    const QString name = VarModel->Cell(0, Row);
    if (fCanEditVars && !m_store.HasBinaryValue(name)) {
        VarModel->SetCell(1, Row, m_store.GetVariable(name));
        VarModel->SetEditing(true);
        VarList->edit(VarModel->index(Row, 1));
    } else {
        VarModel->SetEditing(false);
    }
}

void TVarsViewDlg::VarListResized()
{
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
                if (index.isValid())
                    VarList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                VarList->viewport()->update();
                VarsPopup->popup(e->globalPosition().toPoint());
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
    if (!VarList->hasFocus()) {
        if (QTextEdit* edit = focusedEdit())
            edit->copy();
        return;
    }
    const int row = currentRow();
    if (row < 0 || m_services.Clipboard == nullptr)
        return;
    const QString name = VarModel->Cell(0, row);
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
    panel.FileName = QStringLiteral("%1.%2").arg(SanitizeFileName(name), panel.DefaultSuffix);
    QByteArray bytes;
    if (binary)
        bytes = m_store.GetVariableBytes(name);
    else if (m_store.VarValues().count(name) != 0)
        bytes = m_store.GetVariable(name).toUtf8();
    else
        return;
    constexpr QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    (void)SaveBytesWithPanel(*m_services.Dialogs, panel, bytes, mode);
}

void TVarsViewDlg::GoToDefActExecute()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    if (TMacroAction* setter = m_store.Setter(name); setter != nullptr && fOnJumpToAction)
        fOnJumpToAction(setter);
}

void TVarsViewDlg::ResetActExecute()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    SkipVarChanges = true;
    m_store.SetVariable(name, QString(), nullptr);
    SkipVarChanges = false;
}

void TVarsViewDlg::ResetAllActExecute()
{
    SkipVarChanges = true;
    m_store.ResetAllValues();
    SkipVarChanges = false;
    VarList->viewport()->update();
    ShowPreview(-1);
}

void TVarsViewDlg::VarsPopupPopup()
{
    const int row = currentRow();
    const bool hasRow = row >= 0;
    EditCopySelAct->setEnabled(hasRow);
    SaveFileAct->setEnabled(hasRow);
    ResetAct->setEnabled(hasRow);
    SepMenuItem->setVisible(hasRow);
    GoToDefAct->setEnabled(hasRow && fOnJumpToAction && m_store.VarSetters().count(VarModel->Cell(0, row)) != 0);
    ResetAllAct->setEnabled(VarModel->rowCount() > 0);
}

QTextEdit* TVarsViewDlg::focusedEdit() const
{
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
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TVarsViewDlg::SetAlwaysOnTop(bool Value)
{
    PinAct->setChecked(Value);
    if (AlwaysOnTop() == Value)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, Value);
    if (shown)
        show();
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
    const int right = R.x() + R.width();
    const QPoint centre = R.center();
    std::optional<QRect> work;
    if (m_services.Displays != nullptr) {
        const auto displays = m_services.Displays->displays();
        for (const platform::DisplayInfo& d : displays)
            if (d.boundsPt.contains(centre)) {
                work = d.workAreaPt;
                break;
            }
        if (!work && !displays.empty())
            work = displays.front().workAreaPt;
    }
    const int w = frameGeometry().width();
    const bool room = !work || work->x() + work->width() >= right + w;
    const int frameExtra = frameGeometry().height() - height();
    resize(width(), std::max(1, R.height() - frameExtra));
    move(room ? right : right - w, R.y());
}

void TVarsViewDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            VarListResized();
        EditCopySelAct->setEnabled(isActiveWindow());
    }
    QWidget::changeEvent(event);
}

void TVarsViewDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (OnClose)
        OnClose(this);
}

void TVarsViewDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    VarListResized();
}

} // namespace qv
