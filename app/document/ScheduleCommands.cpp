// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/ScheduleCommands.h"

#include "app/document/Schedule.h"
#include "app/document/ScheduleForm.h"
#include "app/document/ShowTextDlg.h"
#include "model/ActionListTexts.h"
#include "model/Translate.h"
#include "platform/Platform.h"

#include <QAction>
#include <QCoreApplication>
#include <QFuture>
#include <QMenu>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

/// Texts of our own: a schedule that could not be installed or removed, and the scheduler's reason.
constexpr int kScheduleFailedText = 2106;
constexpr int kDeleteScheduleFailedText = 2107;

/// Holds the running removal of a schedule; destroyed with the window, it waits for the worker, which uses
/// the platform's scheduler.
class TScheduleRemoval final : public QObject
{
public:
    explicit TScheduleRemoval(QObject* parent) : QObject(parent) { setObjectName(u"ScheduleRemoval"_s); }
    // A future that was never started counts as finished, so this returns at once when no removal
    // ever ran. The window deletes its children in its own destructor, so the wait falls there.
    ~TScheduleRemoval() override { running.waitForFinished(); }
    QFuture<void> running;
};

} // namespace

ScheduleCommands::ScheduleCommands(TScheduleHost host) : m_host(std::move(host))
{
    Q_ASSERT(m_host.Platform != nullptr && m_host.Window != nullptr);
    // The text id serves three times: it gives the caption, is kept in the "tag" property, and for
    // ScheduleAct is later switched by UpdateDelScheduleAct. The rows stand in menu order.
    struct Row {
        const char* name;
        int textId;
        void (ScheduleCommands::*run)();
    };
    const Row rows[] = {{"ScheduleAct", 560, &ScheduleCommands::ScheduleActExecute},
                        {"DelScheduleAct", 1799, &ScheduleCommands::DelScheduleActExecute},
                        {"GenCmdLineAct", 561, &ScheduleCommands::GenCmdLineActExecute},
                        {"GenShortcutAct", 564, &ScheduleCommands::GenShortcutActExecute}};
    QWidget* window = m_host.Window;
    QMenu* menu = m_host.FileMenu;
    // After the CSV export: in front of the entry that follows it.
    QAction* before = nullptr;
    if (menu != nullptr) {
        // With the items Save, CSV export, Exit, the export is at 1 and the new entries go in
        // front of Exit. If the export is last or not in this menu, before stays null and
        // insertAction appends at the end.
        const QList<QAction*> items = menu->actions();
        const qsizetype at = items.indexOf(m_host.ExportCSV);
        if (at >= 0 && at + 1 < items.size())
            before = items[at + 1];
    }
    auto* separator = new QAction(window);
    separator->setSeparator(true);
    separator->setObjectName(u"FileSepMenuItem1"_s);
    window->addAction(separator);
    if (menu != nullptr)
        menu->insertAction(before, separator);
    // Inserting each action in front of the same entry keeps the order of the rows. The window is
    // the parent of the actions, which is how the later findChild calls reach them by object name.
    for (const Row& row : rows) {
        auto* action = new QAction(UiText(row.textId), window);
        action->setObjectName(QLatin1String(row.name));
        action->setProperty("tag", row.textId);
        // The member pointer is captured by value because rows ends with the constructor. Going
        // through RunCommand keeps a command from starting while the window is busy.
        QObject::connect(action, &QAction::triggered, window,
                         [this, run = row.run] { m_host.RunCommand([this, run] { (this->*run)(); }); });
        window->addAction(action);
        if (menu != nullptr)
            menu->insertAction(before, action);
    }
    window->findChild<QAction*>(u"DelScheduleAct"_s)->setVisible(false);
    window->findChild<QAction*>(u"GenShortcutAct"_s)->setVisible(false);
    // DelScheduleActExecute does nothing without this object, so it is made together with the
    // actions. The window owns it.
    new TScheduleRemoval(window);
    UpdateDelScheduleAct(false);
}

QString ScheduleCommands::ScheduledProgram() const
{
    return m_host.ProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_host.ProgramPath;
}

void ScheduleCommands::WaitForScheduleRemoval()
{
    // The scheduler takes one call at a time: a removal on the worker ends before the next look or change.
    if (auto* removal = m_host.Window->findChild<TScheduleRemoval*>(u"ScheduleRemoval"_s, Qt::FindDirectChildrenOnly))
        removal->running.waitForFinished();
}

void ScheduleCommands::UpdateDelScheduleAct(bool)
{
    // Without this wait, the look below could run beside a removal that is still using the
    // scheduler.
    WaitForScheduleRemoval();
    const QString name = m_host.CurrentFileName();
    // A document without a file name counts as having no schedule, and the scheduler is not asked.
    const bool exists = !name.isEmpty() && ScheduleExists(*m_host.Platform->scheduler, GetScheduleName(name));
    auto* del = m_host.Window->findChild<QAction*>(u"DelScheduleAct"_s);
    auto* schedule = m_host.Window->findChild<QAction*>(u"ScheduleAct"_s);
    if (del == nullptr || schedule == nullptr)
        return;
    del->setVisible(exists);
    const int textId = exists ? 562 : 560;
    schedule->setProperty("tag", textId);
    schedule->setText(UiText(textId));
}

void ScheduleCommands::ScheduleActExecute()
{
    // A scheduled run loads the macro from its file, so the document is saved first. If nothing
    // was written or there is still no name, the dialog does not open.
    if (!m_host.Save() || m_host.CurrentFileName().isEmpty())
        return;
    WaitForScheduleRemoval();
    TScheduleForm form(*m_host.Platform->scheduler, ScheduledProgram(), m_host.Window);
    form.MacroFileName = m_host.CurrentFileName();
    QObject::connect(&form, &TScheduleForm::helpRequested, m_host.Window, [this] { m_host.ShowHelp(); });
    const bool accepted = m_host.RunModal([&form] { return form.exec() == QDialog::Accepted; });
    // Acceptance only means that OK was pressed: the form closes with the same result when the
    // installation failed. Installed() decides between the error and the hint, and the hint also
    // needs the scheduler to confirm the schedule.
    if (accepted) {
        if (!form.Installed())
            m_host.ShowError(FormatUiText(UiText(kScheduleFailedText), {form.FailureReason()}));
        else if (ScheduleExists(*m_host.Platform->scheduler, GetScheduleName(form.MacroFileName)))
            m_host.ShowHint(UiText(1798), 4);
    }
    // Runs after a cancel or a failure too. A failed replacement leaves nothing of the earlier
    // schedule, so the menu may have to change even then.
    UpdateDelScheduleAct(false);
}

void ScheduleCommands::DelScheduleActExecute()
{
    const QString name = GetScheduleName(m_host.CurrentFileName());
    if (m_host.CurrentFileName().isEmpty())
        return;
    auto* removal = m_host.Window->findChild<TScheduleRemoval*>(u"ScheduleRemoval"_s, Qt::FindDirectChildrenOnly);
    // A second delete command is dropped while the first is still on the worker, which keeps to
    // one scheduler call at a time.
    if (removal == nullptr || removal->running.isRunning())
        return;
    // The worker gets only this pointer and a copy of the name, and never touches the host or the
    // window. Another macro may be opened meanwhile without changing which schedule is removed.
    platform::IScheduler* scheduler = m_host.Platform->scheduler.get();
    // The reason of a failure; none when the schedule is gone.
    QFuture<std::optional<QString>> removed = QtConcurrent::run([scheduler, name]() -> std::optional<QString> {
        QString reason;
        if (DeleteSchedule(*scheduler, name, &reason))
            return std::nullopt;
        return reason;
    });
    // Both futures share one state, so a wait on running ends with the worker's task and not with
    // the continuation below. That lets the continuation call UpdateDelScheduleAct, which waits on
    // the same future, without blocking itself.
    removal->running = QFuture<void>(removed);
    // The check and every change to the window on the main thread; dropped when the window is gone.
    removed.then(m_host.Window, [this, scheduler, name](const std::optional<QString>& failure) {
        // The messages concern the removed name, while UpdateDelScheduleAct looks at the file that
        // is current by then.
        if (failure)
            m_host.ShowError(FormatUiText(UiText(kDeleteScheduleFailedText), {*failure}));
        else if (!ScheduleExists(*scheduler, name))
            m_host.ShowHint(UiText(1797), 4);
        UpdateDelScheduleAct(false);
    });
}

void ScheduleCommands::GenCmdLineActExecute()
{
    if (!m_host.Save() || m_host.CurrentFileName().isEmpty())
        return;
    TShowTextDlg dialog(m_host.Platform->clipboard.get(), m_host.Window);
    // The text is built after the save, so it holds the name that the save panel may just have
    // given.
    dialog.SetCmdLineText(CommandLineText(ScheduledProgram(), m_host.CurrentFileName()));
    m_host.RunModal([&dialog] { return dialog.exec() == QDialog::Accepted; });
}

void ScheduleCommands::GenShortcutActExecute()
{
    m_host.Save();
}

} // namespace qv
