// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the editors that keep one in their action (picture search, image edit): the box that shows
// it, its context menu and variable menu, and the picture source behind them. A picture comes from a screen
// capture (the editor's own), an image file, the clipboard, or at run time from a variable bound to the
// picture field (field 17). A picture and a variable exclude each other: setting a picture removes the
// field's binding from the working action at once, choosing a variable creates it at once and leaves the
// picture text the action held. The picture is written back (as Base64 PNG text through ImageData) only when
// it was replaced since loading and one is present.
//
// Also the small icons the capturing editors draw themselves (status, recording, placeholder).
//
// Main thread only. Widgets and the source belong to the dialog.
#pragma once

#include "dialogs/Bindings.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QToolButton;

namespace qv {

class TMacroDlg;
class TRegionSelector;

/// The icons the capturing editors draw: painted by the program, light or dark look from the palette.
enum class TEditorIcon {
    Info,
    Position,
    Window,
    Recording,
    Recording2, ///< the second frame of the blinking recording icon
    Warning,
    Success,
    Failure,
    NoImage, ///< the placeholder of an empty picture box
    Capture,
    OpenFile,
    Variable,
};
[[nodiscard]] QPixmap EditorIcon(TEditorIcon icon, int size);
/// A flat tool button with the icon and the text of hintId as its hint.
[[nodiscard]] QToolButton* EditorIconButton(TEditorIcon icon, int hintId);

/// Draws Picture proportionally into Box (centred, opaque); nothing for a null picture.
void PaintPictureFitted(QPainter& painter, const QRect& box, const QImage& picture);

/// The picture box: a framed rectangle its editor paints; a left click is clicked(), a right click opens the
/// context menu given to it.
class TImageBtn : public QFrame
{
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter& Canvas, const QRect& Box)>;
    explicit TImageBtn(QWidget* parent = nullptr);
    void SetPainter(Painter painter) { m_painter = std::move(painter); }
    void SetPopup(QMenu* menu) { m_popup = menu; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Painter m_painter;
    QMenu* m_popup = nullptr;
};

/// The picture and its source. The variable menus list the known names, then "New variable"; the context
/// menu adds "Capture image", "Select bitmap file" and "Paste" (enabled only while the clipboard holds a
/// picture).
class TPictureSource final : public Binding
{
    Q_OBJECT

public:
    /// Box: the picture box this source paints and whose menu it fills; VarBtn drops the variable menu down
    /// below itself.
    TPictureSource(TMacroDlg& dialog, TImageBtn* box, QToolButton* varBtn);

    /// The picture box's context menu (ImagePopup) and the variable button's menu (VarPopup).
    [[nodiscard]] QMenu* ImagePopup() const { return m_imagePopup; }
    [[nodiscard]] QMenu* VarPopup() const { return m_varPopup; }
    /// Rebuilds the variable items of both menus from the known names.
    void BuildVarMenus();

    [[nodiscard]] const QImage& SelectedImage() const { return fSelectedImage; }
    [[nodiscard]] bool HasImage() const { return m_hasImage; }
    [[nodiscard]] bool ImageChanged() const { return m_imageChanged; }
    /// The bound variable's name; empty without a binding.
    [[nodiscard]] QString VariableName() const;

    /// A picture (removing the binding) or none (a null image); then pictureSet().
    void SetPicture(const QImage& picture);
    /// Clears the picture and binds the picture field to Name (creating the binding when missing).
    void ChooseVariable(const QString& Name);
    /// Asks for a new name; an accepted one is made known, bound and listed.
    void NewVariable();
    /// Asks for an image file; a picture file becomes the picture, any other file is refused with a
    /// message and the picture stays.
    void OpenImageFileActExecute();
    /// The clipboard's picture, when it holds one.
    void PasteImageActExecute();

    /// The box as it shows: the variable's name, the picture, the placeholder or "Not defined".
    void Paint(QPainter& canvas, const QRect& box) const;

    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

signals:
    /// The picture was set or cleared (also by choosing a variable).
    void pictureSet();
    /// "Capture image" or a click on the box.
    void captureRequested();

private:
    void ImagePopupPopup();
    void fillVarItems(QMenu* menu);

    TMacroDlg& m_dialog;
    TImageBtn* m_box;
    QMenu* m_imagePopup;
    QMenu* m_varPopup;
    QMenu* m_imgVarsItem;
    QAction* m_pasteImageAct = nullptr;
    QImage fSelectedImage;
    bool m_hasImage = false;
    bool m_imageChanged = false;
};

/// Where the pointer waits while Sel is cut from the screen: 64 points right of and below Sel, or the
/// display's left (top) edge when the display ends 64 (128) points or less right of (below) Sel.
[[nodiscard]] QPoint PictureParkingPoint(const QRect& Sel, const QRect& Display);

/// The cut that ends a picture capture drag: ScreenshotDelayMs after the release (with the rectangle at
/// least 2 × 2) the pointer is parked off the rectangle, ParkWaitMs later the rectangle is captured and
/// becomes the source's picture, the window under its top-left corner becomes the editors' target window,
/// and the pointer goes back to where the drag ended. The region capture's restore of the windows waits
/// until the cut is done. Main thread only; owned by its editor.
class TPictureCut final : public QObject
{
    Q_OBJECT

public:
    static constexpr int ScreenshotDelayMs = 50;
    static constexpr int ParkWaitMs = 300;

    TPictureCut(TRegionSelector& region, TPictureSource& source, QObject* parent);

    /// Runs just before the pointer is parked (the picture search editor raises the window that was in front).
    void SetBeforePark(std::function<void()> beforePark) { m_beforePark = std::move(beforePark); }
    /// The drag ended with Sel (global points), the pointer at End.
    void DragEnded(const QRect& Sel, const QPoint& End);
    /// Makes the region selector hand its drag's release to DragEnded.
    void TakeRelease();

    [[nodiscard]] QTimer& ScreenshotTimer() { return m_screenshotTimer; }
    [[nodiscard]] const QRect& SelRect() const { return m_selRect; }

private:
    void ScreenshotTimerTimer();
    void CutPicture();

    TRegionSelector& m_region;
    TPictureSource& m_source;
    std::function<void()> m_beforePark;
    QTimer m_screenshotTimer;
    QTimer m_parkTimer;
    QRect m_selRect;
    QPoint m_endPt;
    bool m_restoreWasRunning = false;
};

} // namespace qv
