// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's scheduled runs: the schedule, delete-schedule, command-line and shortcut commands of the
// file menu and the schedule state of the current macro.
#include "app/MainWindow.h"

#include "app/document/FileCommands.h"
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
    ~TScheduleRemoval() override { running.waitForFinished(); }
    QFuture<void> running;
};

} // namespace

QString TqvMainFMX::ScheduledProgram() const
{
    return m_services.ProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_services.ProgramPath;
}

void TqvMainFMX::WaitForScheduleRemoval()
{
    // The scheduler takes one call at a time: a removal on the worker ends before the next look or change.
    if (auto* removal = findChild<TScheduleRemoval*>(u"ScheduleRemoval"_s, Qt::FindDirectChildrenOnly))
        removal->running.waitForFinished();
}

void TqvMainFMX::CreateScheduleCommands()
{
    struct Row {
        const char* name;
        int textId;
        void (TqvMainFMX::*run)();
    };
    const Row rows[] = {{"ScheduleAct", 560, &TqvMainFMX::ScheduleActExecute},
                        {"DelScheduleAct", 1799, &TqvMainFMX::DelScheduleActExecute},
                        {"GenCmdLineAct", 561, &TqvMainFMX::GenCmdLineActExecute},
                        {"GenShortcutAct", 564, &TqvMainFMX::GenShortcutActExecute}};
    QMenu* menu = m_files->FilePopup();
    // After the CSV export: in front of the entry that follows it.
    QAction* before = nullptr;
    if (menu != nullptr) {
        const QList<QAction*> items = menu->actions();
        const qsizetype at = items.indexOf(m_files->ExportCSVAct());
        if (at >= 0 && at + 1 < items.size())
            before = items[at + 1];
    }
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    separator->setObjectName(u"FileSepMenuItem1"_s);
    addAction(separator);
    if (menu != nullptr)
        menu->insertAction(before, separator);
    for (const Row& row : rows) {
        auto* action = new QAction(UiText(row.textId), this);
        action->setObjectName(QLatin1String(row.name));
        action->setProperty("tag", row.textId);
        connect(action, &QAction::triggered, this, [this, run = row.run] { RunCommand([this, run] { (this->*run)(); }); });
        addAction(action);
        if (menu != nullptr)
            menu->insertAction(before, action);
    }
    findChild<QAction*>(u"DelScheduleAct"_s)->setVisible(false);
    findChild<QAction*>(u"GenShortcutAct"_s)->setVisible(false);
    new TScheduleRemoval(this);
    UpdateScheduleMenu = [this](bool Async) { UpdateDelScheduleAct(Async); };
    UpdateDelScheduleAct(false);
}

void TqvMainFMX::UpdateDelScheduleAct(bool)
{
    WaitForScheduleRemoval();
    const QString name = CurrentFileName();
    const bool exists = !name.isEmpty() && ScheduleExists(*platformServices().scheduler, GetScheduleName(name));
    auto* del = findChild<QAction*>(u"DelScheduleAct"_s);
    auto* schedule = findChild<QAction*>(u"ScheduleAct"_s);
    if (del == nullptr || schedule == nullptr)
        return;
    del->setVisible(exists);
    const int textId = exists ? 562 : 560;
    schedule->setProperty("tag", textId);
    schedule->setText(UiText(textId));
}

void TqvMainFMX::ScheduleActExecute()
{
    if (!SaveActExecute() || CurrentFileName().isEmpty())
        return;
    WaitForScheduleRemoval();
    TScheduleForm form(*platformServices().scheduler, ScheduledProgram(), this);
    form.MacroFileName = CurrentFileName();
    connect(&form, &TScheduleForm::helpRequested, this, [this] { HelpActExecute(); });
    bool accepted = false;
    {
        const TBusyScope busy = DialogScope();
        accepted = form.exec() == QDialog::Accepted;
    }
    if (accepted) {
        if (!form.Installed())
            ShowErrorMessage(FormatUiText(UiText(kScheduleFailedText), {form.FailureReason()}));
        else if (ScheduleExists(*platformServices().scheduler, GetScheduleName(form.MacroFileName)))
            ShowHintPanel(UiText(1798), QString(), 4);
    }
    UpdateDelScheduleAct(false);
}

void TqvMainFMX::DelScheduleActExecute()
{
    const QString name = GetScheduleName(CurrentFileName());
    if (CurrentFileName().isEmpty())
        return;
    auto* removal = findChild<TScheduleRemoval*>(u"ScheduleRemoval"_s, Qt::FindDirectChildrenOnly);
    if (removal == nullptr || removal->running.isRunning())
        return;
    platform::IScheduler* scheduler = platformServices().scheduler.get();
    // The reason of a failure; none when the schedule is gone.
    QFuture<std::optional<QString>> removed = QtConcurrent::run([scheduler, name]() -> std::optional<QString> {
        QString reason;
        if (DeleteSchedule(*scheduler, name, &reason))
            return std::nullopt;
        return reason;
    });
    removal->running = QFuture<void>(removed);
    // The check and every change to the window on the main thread; dropped when the window is gone.
    removed.then(this, [this, scheduler, name](const std::optional<QString>& failure) {
        if (failure)
            ShowErrorMessage(FormatUiText(UiText(kDeleteScheduleFailedText), {*failure}));
        else if (!ScheduleExists(*scheduler, name))
            ShowHintPanel(UiText(1797), QString(), 4);
        UpdateDelScheduleAct(false);
    });
}

void TqvMainFMX::GenCmdLineActExecute()
{
    if (!SaveActExecute() || CurrentFileName().isEmpty())
        return;
    TShowTextDlg dialog(platformServices().clipboard.get(), this);
    dialog.SetCmdLineText(CommandLineText(ScheduledProgram(), CurrentFileName()));
    const TBusyScope busy = DialogScope();
    dialog.exec();
}

void TqvMainFMX::GenShortcutActExecute()
{
    SaveActExecute();
}

} // namespace qv
