// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PathFields.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "model/DialogService.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

namespace qv {

// ---- dropped files ----

QStringList DraggedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // Web addresses in the same drag are skipped, so the result may be shorter than the list of
    // URLs.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    return files;
}

FileDropFilter::FileDropFilter(QObject* parent, Offer offer, Drop drop)
    : QObject(parent), m_offer(std::move(offer)), m_drop(std::move(drop))
{
}

void FileDropFilter::watch(QWidget* widget, bool withChildren)
{
    // Qt sends drag events only to widgets that accept drops, so the filter would see nothing
    // without this.
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    // A drag is delivered to the child under the pointer, which would apply its own drop handling
    // if it were not filtered too.
    if (withChildren)
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            child->setAcceptDrops(true);
            child->installEventFilter(this);
        }
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // The enter and move events derive from QDropEvent, so one cast serves the three types let
    // through above.
    auto* drag = static_cast<QDropEvent*>(event);
    const QStringList files = DraggedFiles(drag->mimeData());
    if (files.isEmpty())
        return QObject::eventFilter(watched, event);
    // Offer is asked again on each of these events, so its answer may change while the drag moves.
    // The answer for the drop event itself decides whether Drop runs.
    const Qt::DropAction action = m_offer(files);
    if (action == Qt::IgnoreAction) {
        drag->setDropAction(Qt::IgnoreAction);
        drag->ignore();
        return true; // the widget below must not offer its own drop of the same files
    }
    drag->setDropAction(action);
    // acceptProposedAction() would put the source's proposed operation back in place of the one
    // just set.
    drag->accept();
    if (type == QEvent::Drop)
        m_drop(files);
    return true;
}

// ---- typing delay ----

TypingDelay::TypingDelay(QLineEdit* field, std::function<void()> check)
    : QObject(field), m_check(std::move(check))
{
    m_timer.setObjectName(QStringLiteral("Timer"));
    // The timer is a member as well as a child: members are destroyed before the QObject base
    // deletes its children, and the timer leaves the child list then, so it is not deleted twice.
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_check(); });
    // A keystroke reports textEdited before textChanged: a change while the timer runs came from typing.
    connect(field, &QLineEdit::textEdited, this, [this] { m_timer.start(); });
    // Typing has already started the timer, so the check waits. Text set by code finds it idle and
    // is checked at once.
    connect(field, &QLineEdit::textChanged, this, [this] {
        if (!m_timer.isActive())
            m_check();
    });
    connect(field, &QLineEdit::editingFinished, this, &TypingDelay::flush);
}

// With no keystroke waiting this does nothing, so leaving an unchanged field does not repeat the
// check.
void TypingDelay::flush()
{
    if (!m_timer.isActive())
        return;
    // Stopping first keeps the time-out from running the same check again.
    m_timer.stop();
    m_check();
}

// ---- file panels ----

QString FolderPart(const QString& path)
{
    // "/a/b.txt" gives "/a", "/b.txt" gives "/" and "b.txt" gives an empty string. The file system
    // is not consulted, so the folder need not exist.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString PickerStartFolder(const QString& fieldPath, const QString& remembered, const QString& fallback)
{
    if (const QString folder = FolderPart(fieldPath); !folder.isEmpty())
        return folder;
    return remembered.isEmpty() ? fallback : remembered;
}

namespace {
// An unbound dialog service looks like a cancelled panel to the caller, who needs to handle only
// one empty result.
std::optional<QString> runPanel(bool save, const QString& startFolder, const QString& filter)
{
    IDialogService* service = EditorContext().DialogService;
    if (!service)
        return std::nullopt;
    FileDlgRequest request;
    request.Filter = filter;
    request.StartFolder = startFolder;
    return save ? service->ShowSaveDlg(request) : service->ShowOpenDlg(request);
}
} // namespace

std::optional<QString> PickFileToOpen(const QString& startFolder, const QString& filter)
{
    return runPanel(false, startFolder, filter);
}

std::optional<QString> PickFileToSave(const QString& startFolder)
{
    return runPanel(true, startFolder, QString());
}

QToolButton* MakeBrowseButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(EditorStandardIcon(button, QStyle::SP_DirOpenIcon));
    // A click may then take the focus from the path field, which makes a QLineEdit report
    // editingFinished and so flushes a pending TypingDelay check.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(BrowseButtonName());
    return button;
}

QString BrowseButtonName()
{
    return QStringLiteral("Choose a file");
}

// ---- variable names ----

} // namespace qv
