// SPDX-License-Identifier: GPL-3.0-or-later
// What the editors that name a file share: files dropped from the desktop, the typing delay of a path field,
// the rule that picks a file panel's first folder, the panels themselves (through the editor context's dialog
// service), and a variable-name combo that lists the known names whenever it drops down.
//
// Main thread only. Helpers made with a parent QObject belong to it.
#pragma once

#include <QComboBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QLineEdit;
class QMimeData;
class QToolButton;
class QWidget;

namespace qv {

// ---- dropped files ----

/// The local files a drag carries, in the drag's order; empty when it carries none (text, web addresses).
[[nodiscard]] QStringList DraggedFiles(const QMimeData* data);

/// Takes drags that carry files over the widgets it watches, before the widgets' own drop handling: while such
/// a drag moves over them it is offered with the operation Offer returns for its files (Qt::IgnoreAction: the
/// "none" cursor), and a drop with an operation hands the files to Drop. Drags without files are left to the
/// widgets and to Qt. Owned by its parent.
class FileDropFilter : public QObject
{
public:
    using Offer = std::function<Qt::DropAction(const QStringList& files)>;
    using Drop = std::function<void(const QStringList& files)>;

    FileDropFilter(QObject* parent, Offer offer, Drop drop);
    /// Watches `widget` (which then accepts drops); with `withChildren` every widget below it as well, as it
    /// stands now (call after the controls are built).
    void watch(QWidget* widget, bool withChildren);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Offer m_offer;
    Drop m_drop;
};

// ---- typing delay ----

/// The path fields' typing delay: every keystroke in the field restarts a 400 ms single-shot timer (object
/// name "Timer"), and its time-out runs Check; a change that does not come from the user (code setting the
/// text) and the end of editing run Check at once. Owned by the field.
class TypingDelay : public QObject
{
public:
    static constexpr int kDelayMs = 400;

    TypingDelay(QLineEdit* field, std::function<void()> check);
    /// Runs a pending check now (before the field's state is read on OK).
    void flush();
    [[nodiscard]] bool pending() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_check;
};

// ---- file panels ----

/// The folder part of a path: the text before its last "/" ("/" for a file in the root); empty when there is
/// none.
[[nodiscard]] QString FolderPart(const QString& path);

/// The first folder of a file panel: the folder part of the field's path when it has one, else the folder
/// remembered from an earlier panel when set, else `fallback` (the documents folder).
[[nodiscard]] QString PickerStartFolder(const QString& fieldPath, const QString& remembered,
                                        const QString& fallback);

/// The open panel (an existing file) and the save panel through the editor context's dialog service; none
/// when cancelled or when no service is bound.
[[nodiscard]] std::optional<QString> PickFileToOpen(const QString& startFolder, const QString& filter = {});
[[nodiscard]] std::optional<QString> PickFileToSave(const QString& startFolder);

/// The browse button of a path field: a folder icon, named `name`; a screen reader reads it as
/// BrowseButtonName().
[[nodiscard]] QToolButton* MakeBrowseButton(QWidget* parent, const char* name);
[[nodiscard]] QString BrowseButtonName();

} // namespace qv
