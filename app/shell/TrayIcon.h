// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon in the desktop's system tray: its picture tells the run state (idle, recording, playing,
// paused, blocked) and its menu offers the main window's commands. TTrayIcon owns the tray entry (through
// ITrayBackend) and mirrors a list of the window's QActions into its menu; TTrayIconFMX is what the window
// works with: it picks the picture by an index into the file-name patterns and forwards hint, popup and
// clicks. Main thread only.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace qv {

/// The desktop's side of a tray entry. The Qt backend is QSystemTrayIcon; tests use a recording fake.
class ITrayBackend
{
public:
    virtual ~ITrayBackend() = default;
    /// Whether the desktop has a tray that can show the entry now.
    [[nodiscard]] virtual bool available() = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    /// The menu shown on a click; not owned, outlives its use.
    virtual void setMenu(QMenu* menu) = 0;
    /// A visible entry stays so while no tray runs and shows in the next tray that appears.
    virtual void setVisible(bool visible) = 0;
    virtual void setActivatedHandler(std::function<void(QSystemTrayIcon::ActivationReason)> handler) = 0;
    /// Where the entry shows on the screen (global); empty when the desktop does not say.
    [[nodiscard]] virtual QRect geometry() = 0;
};

/// ITrayBackend over QSystemTrayIcon.
[[nodiscard]] std::unique_ptr<ITrayBackend> createQtTrayBackend();

using TTrayMouseEvent = std::function<void()>;

class TTrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TTrayIcon(std::unique_ptr<ITrayBackend> backend);
    ~TTrayIcon() override;

    /// Shows `icon` as the entry's picture; `fileName` names it (the pattern it came from).
    void SetIconFile(const QString& fileName, const QIcon& icon);
    [[nodiscard]] const QString& IconFile() const { return m_iconFile; }
    /// Builds the menu from the popup items: an item whose text is "-" (or a separator) becomes a separator,
    /// every other item a menu entry with its text without "&", its enabled and visible state (both follow
    /// the item from then on) and the item's index as its tag. A click on an entry triggers the item.
    void SetPopup(const QList<QAction*>& popup);
    /// Takes the texts and visibility of the popup items into the entries again (after a translation).
    void UpdatePopup();
    /// The click on the entry with `tag`: triggers the popup item at that index when it exists and is
    /// enabled; a tag outside the popup (the popup changed since the menu was built) does nothing.
    void menuClick(int tag);
    [[nodiscard]] QMenu* Menu() const { return m_menu.get(); }
    /// Marks the entry of the popup item `item` as the menu's default entry; an item outside the popup (or
    /// null) leaves the menu without one.
    void SetDefaultItem(const QAction* item);

    [[nodiscard]] const QString& Hint() const { return fHint; }
    void SetHint(const QString& hint);

    TTrayMouseEvent fOnLeftMouseClick;
    TTrayMouseEvent fOnRightMouseClick;
    TTrayMouseEvent fOnDoubleClick;

    [[nodiscard]] ITrayBackend& Backend() { return *m_backend; }

private:
    void syncEntry(int index);
    void activated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<ITrayBackend> m_backend;
    std::unique_ptr<QMenu> m_menu;
    QList<QPointer<QAction>> fPopup;
    QList<QAction*> m_entries; // owned by m_menu; one per popup item
    QString fHint;
    QString m_iconFile;
};

class TTrayIconFMX
{
public:
    explicit TTrayIconFMX(std::unique_ptr<ITrayBackend> backend);

    void SetPopup(const QList<QAction*>& popup) { TrayIcon.SetPopup(popup); }
    void UpdatePopup() { TrayIcon.UpdatePopup(); }
    void SetDefaultItem(const QAction* item) { TrayIcon.SetDefaultItem(item); }
    /// The pictures, one per pattern; drawn only while a list is set. Not owned.
    void SetImageList(const QList<QIcon>* images);
    /// Index into ImageFiles(); -1 shows nothing new. Setting the current value draws nothing again.
    void SetImageIndex(int index);
    [[nodiscard]] int ImageIndex() const { return fImageIndex; }
    /// One file-name pattern per picture, "%d" standing for the pixel size.
    [[nodiscard]] QStringList& ImageFiles() { return fImageFiles; }
    [[nodiscard]] QString Hint() const { return TrayIcon.Hint(); }
    void SetHint(const QString& hint);
    void SetOnLeftMouseClick(TTrayMouseEvent e) { TrayIcon.fOnLeftMouseClick = std::move(e); }
    void SetOnRightMouseClick(TTrayMouseEvent e) { TrayIcon.fOnRightMouseClick = std::move(e); }
    void SetOnDoubleClick(TTrayMouseEvent e) { TrayIcon.fOnDoubleClick = std::move(e); }
    /// Shows or hides the entry. A shown entry without a tray to show in waits for one: it shows when a tray
    /// appears (also one that replaces a tray that went). False when the desktop has no tray now.
    bool SetVisible(bool visible);
    [[nodiscard]] bool Available() { return TrayIcon.Backend().available(); }

    TTrayIcon TrayIcon;

private:
    void redraw();

    const QList<QIcon>* fImageList = nullptr;
    int fImageIndex = -1;
    QStringList fImageFiles;
};

} // namespace qv
