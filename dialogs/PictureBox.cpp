// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PictureBox.h"

#include "dialogs/EditorChecks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/PathFields.h"
#include "dialogs/RegionSelect.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace qv {

namespace {

constexpr int kTextVariables = 1399;
constexpr int kTextNewVariable = 1793;
constexpr int kTextNewVariableShort = 1795;
constexpr int kTextCaptureImage = 888;
constexpr int kTextSelectFile = 889;
constexpr int kTextNotDefined = 1538;
constexpr int kTextImageFilter = 1105;

const QColor kErrorColor(0xC6, 0x28, 0x28);


// Null when the context has no platform services or these have no clipboard, so callers test the
// result before use.
platform::IClipboard* clipboard()
{
    platform::PlatformServices* services = EditorContext().Platform;
    return services ? services->clipboard.get() : nullptr;
}

// A textId of 0 makes an item with neither text nor tag; the caller then sets the text itself.
QAction* textItem(QMenu* menu, const char* name, int textId)
{
    QAction* action = menu->addAction(textId ? UiText(textId) : QString());
    action->setObjectName(QLatin1String(name));
    if (textId)
        SetTag(action, textId);
    return action;
}

} // namespace

// ---- icons ----

QPixmap EditorIcon(TEditorIcon icon, int size)
{
    // This icon is loaded from the resources instead of being drawn, so its pixmap can be null.
    // TPictureSource::Paint tests for that.
    if (icon == TEditorIcon::NoImage)
        return EditorResourceIcon(QStringLiteral("RIBBON_ICON_26"), size).pixmap(size, size);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given as fractions of the size, so one drawing serves each size: at 32
    // the disc starts at 1.92 and is 28.16 wide.
    const double s = size;
    const QColor ink = EditorDarkLook() ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x30, 0x30, 0x30);
    const QRectF disc(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    const auto filledDisc = [&](const QColor& colour) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(disc);
    };
    // The lower bound keeps marks visible on small icons: at size 9 the pen is 1.5 wide instead of
    // 1, at size 36 it is 4.
    QPen pen(Qt::white, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (icon) {
    case TEditorIcon::Info:
        filledDisc(QColor(0x1E, 0x6F, 0xD0));
        p.setPen(pen);
        p.drawLine(QPointF(s / 2, s * 0.45), QPointF(s / 2, s * 0.74));
        // A point drawn with a round-capped pen is a dot as wide as the pen.
        p.drawPoint(QPointF(s / 2, s * 0.28));
        break;
    case TEditorIcon::Position: // a cross hair
        p.setPen(QPen(QColor(0xD0, 0x40, 0x20), std::max(1.5, s / 10)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56));
        p.drawLine(QPointF(s / 2, s * 0.04), QPointF(s / 2, s * 0.96));
        p.drawLine(QPointF(s * 0.04, s / 2), QPointF(s * 0.96, s / 2));
        break;
    case TEditorIcon::Window:
        p.setPen(QPen(ink, std::max(1.0, s / 14)));
        p.setBrush(EditorDarkLook() ? QColor(0x50, 0x50, 0x58) : QColor(0xF4, 0xF4, 0xF8));
        p.drawRoundedRect(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.68), s / 12, s / 12);
        // The bar is painted after the rounded frame because it covers the frame's upper part.
        p.fillRect(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.16), QColor(0x1E, 0x6F, 0xD0));
        break;
    case TEditorIcon::Recording:
    case TEditorIcon::Recording2:
        p.setPen(QPen(QColor(0xC6, 0x28, 0x28), std::max(1.0, s / 14)));
        // The two recording icons differ only in this fill, a strong red and a pale one.
        p.setBrush(icon == TEditorIcon::Recording ? QColor(0xE5, 0x39, 0x35) : QColor(0xFF, 0xCD, 0xD2));
        p.drawEllipse(disc.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
        break;
    case TEditorIcon::Warning: {
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.06);
        triangle.lineTo(s * 0.96, s * 0.92);
        triangle.lineTo(s * 0.04, s * 0.92);
        triangle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xA9, 0x00));
        p.drawPath(triangle);
        // The shared pen is white for the coloured discs; the mark on the amber triangle is black.
        pen.setColor(Qt::black);
        p.setPen(pen);
        p.drawLine(QPointF(s / 2, s * 0.36), QPointF(s / 2, s * 0.62));
        p.drawPoint(QPointF(s / 2, s * 0.78));
        break;
    }
    case TEditorIcon::Success:
        filledDisc(QColor(0x2E, 0x9D, 0x46));
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.68), QPointF(s * 0.72, s * 0.34)}));
        break;
    case TEditorIcon::Failure:
        filledDisc(QColor(0xC6, 0x28, 0x28));
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
        p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
        break;
    case TEditorIcon::Capture: // a frame with corner marks and a lens
        p.setPen(QPen(ink, std::max(1.0, s / 12)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.25, s * 0.8, s * 0.6), s / 10, s / 10);
        p.drawEllipse(QRectF(s * 0.35, s * 0.38, s * 0.3, s * 0.3));
        p.fillRect(QRectF(s * 0.3, s * 0.14, s * 0.22, s * 0.11), ink);
        break;
    case TEditorIcon::OpenFile:
        p.setPen(QPen(ink, std::max(1.0, s / 14)));
        p.setBrush(QColor(0xF2, 0xC1, 0x4E));
        p.drawPolygon(QPolygonF({QPointF(s * 0.08, s * 0.2), QPointF(s * 0.4, s * 0.2), QPointF(s * 0.48, s * 0.3),
                                 QPointF(s * 0.92, s * 0.3), QPointF(s * 0.92, s * 0.84), QPointF(s * 0.08, s * 0.84)}));
        break;
    case TEditorIcon::Variable: {
        QFont font = QApplication::font();
        // The size is cut to whole pixels: 32 gives 22.
        font.setPixelSize(int(s * 0.7));
        font.setBold(true);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("{x}"));
        break;
    }
    // This value already returned at the top of the function.
    case TEditorIcon::NoImage:
        break;
    }
    return pixmap;
}

// Draws nothing for a null picture and otherwise restores the painter's state, so a caller's
// opacity and hints survive the call.
void PaintPictureFitted(QPainter& painter, const QRect& box, const QImage& picture)
{
    if (picture.isNull())
        return;
    const QRectF target = FitRectProportional(QRectF(picture.rect()), QRectF(box), true);
    painter.save();
    painter.setOpacity(1.0);
    // Smoothing is used only when the picture is shrunk. An enlarged picture keeps its hard pixel
    // edges, so single pixels stay recognisable.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < picture.width());
    painter.drawImage(target, picture);
    painter.restore();
}

// ---- the box ----

TImageBtn::TImageBtn(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TImageBtn::paintEvent(QPaintEvent* event)
{
    // The base class paints the frame first, and the callback then draws on top of it, inside the
    // frame.
    QFrame::paintEvent(event);
    if (!m_painter)
        return;
    QPainter canvas(this);
    // One more pixel is left free on each side: a contents area of 100 by 80 hands the callback 98
    // by 78.
    m_painter(canvas, contentsRect().adjusted(1, 1, -1, -1));
}

void TImageBtn::mouseReleaseEvent(QMouseEvent* event)
{
    // The button must be released inside the box, so moving off it before letting go gives no
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void TImageBtn::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once, and the chosen item reports through its own triggered signal.
    if (m_popup)
        m_popup->popup(event->globalPos());
}

// ---- the source ----

TPictureSource::TPictureSource(TMacroDlg& dialog, TImageBtn* box, QToolButton* varBtn)
    : m_dialog(dialog), m_box(box), m_imagePopup(new QMenu(&dialog)), m_varPopup(new QMenu(&dialog)),
      m_imgVarsItem(new QMenu(UiText(kTextVariables), m_imagePopup))
{
    m_imagePopup->setObjectName(QStringLiteral("ImagePopup"));
    m_varPopup->setObjectName(QStringLiteral("VarPopup"));
    m_imgVarsItem->setObjectName(QStringLiteral("ImgVarsItem"));
    SetTag(m_imgVarsItem->menuAction(), kTextVariables);
    m_imagePopup->addMenu(m_imgVarsItem);
    // The separator and "New variable" must stay the last two items of this menu: fillVarItems
    // keeps exactly these and deletes what stands before them.
    m_imgVarsItem->addSeparator();
    connect(textItem(m_imgVarsItem, "ImgNewVarItem", kTextNewVariable), &QAction::triggered, this,
            &TPictureSource::NewVariable);
    m_imagePopup->addSeparator();
    connect(textItem(m_imagePopup, "CaptureAct", kTextCaptureImage), &QAction::triggered, this,
            &TPictureSource::captureRequested);
    connect(textItem(m_imagePopup, "OpenImageFileAct", kTextSelectFile), &QAction::triggered, this,
            &TPictureSource::OpenImageFileActExecute);
    // Paste has no text number, so it gets no tag and its text is set directly.
    m_pasteImageAct = textItem(m_imagePopup, "PasteImageAct", 0);
    m_pasteImageAct->setText(QStringLiteral("Paste"));
    connect(m_pasteImageAct, &QAction::triggered, this, &TPictureSource::PasteImageActExecute);
    // The clipboard can change at any time, so Paste is enabled or disabled on each opening.
    connect(m_imagePopup, &QMenu::aboutToShow, this, &TPictureSource::ImagePopupPopup);

    // The same two closing items as in the submenu above, since fillVarItems also fills this menu.
    m_varPopup->addSeparator();
    connect(textItem(m_varPopup, "VarNewItem", kTextNewVariableShort), &QAction::triggered, this,
            &TPictureSource::NewVariable);

    box->SetPopup(m_imagePopup);
    // The box now calls back into this object on each repaint, so the source must exist as long as
    // the box can paint.
    box->SetPainter([this](QPainter& canvas, const QRect& r) { Paint(canvas, r); });
    connect(box, &TImageBtn::clicked, this, &TPictureSource::captureRequested);
    if (varBtn) {
        varBtn->setMenu(m_varPopup);
        varBtn->setPopupMode(QToolButton::InstantPopup);
    }
    // This must follow the fixed items, which fillVarItems expects to find.
    BuildVarMenus();
}

void TPictureSource::fillVarItems(QMenu* menu)
{
    // Everything before the last two items (the separator and "New variable") is a variable item.
    QList<QAction*> items = menu->actions();
    // With items a, b, separator and "New variable" the size is 4, so entries 0 and 1 are deleted.
    // On the first call only the two fixed items exist and nothing is deleted.
    for (qsizetype i = 0; i + 2 < items.size(); ++i)
        delete items[i];
    // The earlier list still holds pointers to the deleted actions, so it is read again. The first
    // item left is the separator.
    items = menu->actions();
    QAction* separator = items.value(0);
    const std::set<QString>& names = VariableStore().VarNames();
    // The set is ordered, and each item goes in just before the separator, so the menu lists the
    // names in the set's order.
    for (const QString& name : names) {
        QAction* item = new QAction(name, menu);
        // The name is captured by value because the item outlives this loop and possibly the
        // name's entry in the store.
        connect(item, &QAction::triggered, this, [this, name] { ChooseVariable(name); });
        menu->insertAction(separator, item);
    }
    // Without names the separator would stand alone above "New variable".
    if (separator)
        separator->setVisible(!names.empty());
}

// Deletes and recreates the variable items, so it must not run from the handler of one of them.
// ChooseVariable therefore leaves the menus alone; NewVariable may call this because its own item
// is kept.
void TPictureSource::BuildVarMenus()
{
    fillVarItems(m_varPopup);
    fillVarItems(m_imgVarsItem);
}

void TPictureSource::ImagePopupPopup()
{
    platform::IClipboard* board = clipboard();
    m_pasteImageAct->setEnabled(board && !board->image().isNull());
}

QString TPictureSource::VariableName() const
{
    TMacroAction* action = m_dialog.MacroAction();
    // A look-up only: false keeps a missing variable binding from being created by a mere repaint.
    TMacroAction* binding = action ? action->VarSubActionForField(Field::Image, false) : nullptr;
    return binding ? binding->Text() : QString();
}

// A null picture empties the box. The capture, the file panel and the clipboard all end here with
// a picture that is not null.
void TPictureSource::SetPicture(const QImage& picture)
{
    if (!picture.isNull()) {
        // A variable binding takes precedence in Paint and load, so it has to go before the new
        // picture can show. The action changes right here, not only on save.
        if (TMacroAction* action = m_dialog.MacroAction())
            action->RemoveSubActionsForField(Field::Image);
        fSelectedImage = picture;
        m_hasImage = true;
    } else {
        fSelectedImage = QImage();
        m_hasImage = false;
    }
    m_imageChanged = true;
    m_box->update();
    // The signals come last, so a handler that reads this object sees the new state.
    emit pictureSet();
    emit changed();
}

// The counterpart of SetPicture: the picture is dropped and the name is written to the action's
// binding at once, which is created if missing. Since no picture is held, save then leaves the
// image data alone.
void TPictureSource::ChooseVariable(const QString& Name)
{
    fSelectedImage = QImage();
    m_hasImage = false;
    m_imageChanged = true;
    if (TMacroAction* action = m_dialog.MacroAction())
        if (TMacroAction* binding = action->VarSubActionForField(Field::Image, true))
            binding->SetText(Name);
    m_box->update();
    emit pictureSet();
    emit changed();
}

void TPictureSource::NewVariable()
{
    // A cancelled question returns no name and leaves picture and menus as they were.
    if (const std::optional<QString> name = AskNewVariableName(m_dialog)) {
        ChooseVariable(*name);
        BuildVarMenus();
    }
}

void TPictureSource::OpenImageFileActExecute()
{
    const std::optional<QString> file =
        PickFileToOpen(EditorContext().DocumentsPath, FileFilterFromText(UiText(kTextImageFilter)));
    if (!file)
        return;
    QImageReader reader(*file);
    const QImage picture = reader.read();
    // A file that cannot be read leaves the former picture in place and shows the reader's own
    // reason.
    if (picture.isNull()) {
        ShowEditorMessage(m_dialog, QStringLiteral("\"%1\" cannot be loaded as a picture: %2.")
                                        .arg(QFileInfo(*file).fileName(), reader.errorString()));
        return;
    }
    SetPicture(picture);
}

void TPictureSource::PasteImageActExecute()
{
    platform::IClipboard* board = clipboard();
    if (!board)
        return;
    const QImage picture = board->image();
    // Checked again although the menu disables the item, since the clipboard may have changed
    // after the menu opened.
    if (!picture.isNull())
        SetPicture(picture);
}

void TPictureSource::Paint(QPainter& canvas, const QRect& box) const
{
    // Four states in order of precedence: the variable's name as a chip, the picture, the
    // placeholder icon and, if that icon is missing, a text.
    if (const QString name = VariableName(); !name.isEmpty()) {
        const QFontMetrics metrics(canvas.font());
        // boundingRect is measured from the text's baseline, so only its size is useful here. It
        // grows by 4 on each side and is then moved to the centre.
        QRect chip = metrics.boundingRect(name).adjusted(-4, -4, 4, 4);
        chip.moveCenter(box.center());
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(m_box->palette().color(QPalette::Highlight));
        canvas.drawRoundedRect(chip, 4, 4);
        canvas.setPen(m_box->palette().color(QPalette::HighlightedText));
        canvas.drawText(chip, Qt::AlignCenter, name);
        canvas.restore();
        return;
    }
    if (m_hasImage) {
        PaintPictureFitted(canvas, box, fSelectedImage);
        return;
    }
    // The icon is made in device pixels but drawn into 16 by 16 logical ones: at a pixel ratio of
    // 2 a 32-pixel icon keeps its detail.
    const int size = 16 * int(std::max(1.0, m_box->devicePixelRatioF()));
    if (const QPixmap placeholder = EditorIcon(TEditorIcon::NoImage, size); !placeholder.isNull()) {
        QRect r(0, 0, 16, 16);
        r.moveCenter(box.center());
        canvas.save();
        canvas.setOpacity(0.5);
        canvas.drawPixmap(r, placeholder);
        canvas.restore();
        return;
    }
    canvas.save();
    canvas.setPen(kErrorColor);
    canvas.drawText(box, Qt::AlignCenter, UiText(kTextNotDefined));
    canvas.restore();
}

void TPictureSource::load(const TMacroAction& action)
{
    // Looking the binding up never changes the action (canCreate false).
    if (const_cast<TMacroAction&>(action).VarSubActionForField(Field::Image, false)) {
        fSelectedImage = QImage();
        m_hasImage = false;
    } else {
        fSelectedImage = action.ImageData();
        m_hasImage = !fSelectedImage.isNull();
    }
    // Loading is not a user's change, so the flag is cleared and, unlike in SetPicture, no signal
    // is sent.
    m_imageChanged = false;
    m_box->update();
}

void TPictureSource::save(TMacroAction& action)
{
    // Only a picture set since the last load is written, so confirming an untouched editor does
    // not store the image again. A chosen variable is already in the action by now.
    if (m_imageChanged && m_hasImage)
        action.SetImageData(fSelectedImage);
}

QToolButton* EditorIconButton(TEditorIcon icon, int hintId)
{
    // The button has no parent yet; the caller must place it in a layout or give it one, or it
    // leaks.
    auto* button = new QToolButton;
    // Drawn at 32 and shown at 20, which leaves spare pixels for displays with a higher pixel
    // ratio.
    button->setIcon(EditorIcon(icon, 32));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(UiText(hintId));
    button->setAutoRaise(true);
    return button;
}

// ---- the cut after a capture drag ----

QPoint PictureParkingPoint(const QRect& Sel, const QRect& Display)
{
    // Right and bottom as exclusive edges: the display's right edge is left + width.
    const int selRight = Sel.x() + Sel.width();
    // QRect::bottom() would be one less, as it names the last row inside the rectangle.
    const int selBottom = Sel.y() + Sel.height();
    const int displayRight = Display.x() + Display.width();
    const int displayBottom = Display.y() + Display.height();
    // On a 1920 by 1080 display at the origin, a selection at (100, 100) of 200 by 150 ends at x
    // 300, and the pointer goes to 364. One ending at 1900 leaves only 20 pixels, so the pointer
    // goes to the display's left edge.
    const int x = displayRight - selRight <= 64 ? Display.x() : selRight + 64;
    // The same rule downwards with a wider limit: the selection above ends at y 250 and gives 314.
    // With 128 pixels or fewer below the selection, the display's top edge is used.
    const int y = displayBottom - selBottom <= 128 ? Display.y() : selBottom + 64;
    return {x, y};
}

// The cut runs in steps on the event loop: DragEnded starts the first timer, ScreenshotTimerTimer
// parks the pointer and starts the second, and CutPicture takes the picture. The waits give the
// screen time to change between the steps.
TPictureCut::TPictureCut(TRegionSelector& region, TPictureSource& source, QObject* parent)
    : QObject(parent), m_region(region), m_source(source)
{
    m_screenshotTimer.setSingleShot(true);
    m_screenshotTimer.setInterval(ScreenshotDelayMs);
    connect(&m_screenshotTimer, &QTimer::timeout, this, &TPictureCut::ScreenshotTimerTimer);
    m_parkTimer.setSingleShot(true);
    m_parkTimer.setInterval(ParkWaitMs);
    connect(&m_parkTimer, &QTimer::timeout, this, &TPictureCut::CutPicture);
}

void TPictureCut::TakeRelease()
{
    // The handler captures this object, so it must not be called after the cut is destroyed.
    m_region.SetReleaseHandler([this](const QRect& sel) {
        const auto& pos = EditorContext().GetMousePos;
        // Without a pointer query the selection's last pixel stands for the place where the drag
        // ended.
        DragEnded(sel, pos ? pos() : sel.bottomRight());
    });
}

void TPictureCut::DragEnded(const QRect& Sel, const QPoint& End)
{
    m_selRect = Sel;
    m_endPt = End;
    // Starting a running timer restarts it, so a second release within the delay replaces the
    // first selection.
    m_screenshotTimer.start();
}

void TPictureCut::ScreenshotTimerTimer()
{
    // The windows stay minimized while the picture is cut.
    QTimer& restore = m_region.RestoreTimer();
    // Remembered across both timers, because each way out has to restart the restore timer if it
    // was running, or the windows would stay minimized.
    m_restoreWasRunning = restore.isActive();
    restore.stop();
    // A selection under 2 pixels in either direction counts as no drag: the picture stays and the
    // windows come back.
    if (m_selRect.width() < 2 || m_selRect.height() < 2) {
        if (m_restoreWasRunning)
            restore.start();
        return;
    }
    if (m_beforePark)
        m_beforePark();
    TEditorContext& context = EditorContext();
    // The context's callbacks are optional. Without this one the pointer stays where it is and the
    // cut goes on.
    if (context.SimulateMouseMove) {
        const QRect display = context.DisplayBoundsAt ? context.DisplayBoundsAt(m_selRect.topLeft()) : QRect();
        // Without valid display bounds the selection stands in for the display. Both distances are
        // then 0 and the parking point is the selection's own top-left corner.
        const QPoint park = PictureParkingPoint(m_selRect, display.isValid() ? display : m_selRect);
        context.SimulateMouseMove(park.x(), park.y());
    }
    // Handles events already queued, such as repaints, before the wait begins.
    QCoreApplication::processEvents();
    m_parkTimer.start();
}

void TPictureCut::CutPicture()
{
    TEditorContext& context = EditorContext();
    if (context.CaptureScreenRect) {
        const QImage picture = context.CaptureScreenRect(m_selRect);
        // A failed capture keeps the former picture, and the steps below still run.
        if (!picture.isNull())
            m_source.SetPicture(picture);
    }
    // The target window is looked up at the selection's top-left corner, not at the parked
    // pointer.
    if (context.WindowAtPoint)
        context.TargetWindow = context.WindowAtPoint(m_selRect.topLeft());
    // Puts the pointer back where the user let go, undoing the parking.
    if (context.SimulateMouseMove)
        context.SimulateMouseMove(m_endPt.x(), m_endPt.y());
    // This comes last so that the minimized windows cannot return before the picture is taken.
    if (m_restoreWasRunning)
        m_region.RestoreTimer().start();
}

} // namespace qv
