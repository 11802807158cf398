// SPDX-License-Identifier: GPL-3.0-or-later
// The AI plug-in configuration wizard: checks that the application an engine needs is there (and opens its
// download page when it is not), shows the engine's option page built from the description it gives, hands the
// answer back and runs the engine's configuration work with its progress.
//
// Pages: 1 the missing application, 2 the options, 3 finished (no panel). The wizard moves forward only.
//
// Threads: the wizard and its widgets live on the main thread. It runs at most one background task at a time
// (the wait for the application, or the engine's ConfigurePython) on the global thread pool; a task touches the
// form only through calls queued to the main thread. The engine's progress callback runs on the task and blocks
// it until the main thread has shown the progress; it answers false at once, without calling the main thread,
// once the task was cancelled. The main thread never blocks on a task: closing only cancels it, and only the
// destructor waits for a running task, processing events meanwhile so a task blocked in the callback is
// answered.
#pragma once

#include "ai/AIEngine.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;
class QXmlStreamReader;

namespace qv {

class IDialogService;
class TServerAddressEdit;
namespace platform {
class IWorkspace;
}

class TPluginConfWiz : public QDialog
{
    Q_OBJECT

public:
    /// Addresses open through `workspace`; the error message shows through `dialogs`. Both outlive the form.
    TPluginConfWiz(platform::IWorkspace& workspace, IDialogService& dialogs, QWidget* parent = nullptr);
    /// Cancels a running task and waits for it to end.
    ~TPluginConfWiz() override;

    /// Takes the engine to configure and gives it the wizard's progress callback.
    void PrepareDialog(std::shared_ptr<TAIEngine> AEngine);
    /// Shows progress on the option page; `AMax` below 1 shows the title alone.
    void DoProgress(int APos, int AMax, const QString& ATitle);
    /// The callback given to engines. Any thread.
    [[nodiscard]] TExternalProgressCallback ExternalProgressCallback();

    [[nodiscard]] int CurPage() const { return m_curPage; }
    /// Whether a background task runs (for tests and the quit path).
    [[nodiscard]] bool TaskRunning() const { return m_liveTasks.load() > 0; }

    /// The height of a check-list of `items` items placed at `top` in a scroll box of client height
    /// `clientHeight`, with `bottomOffset` reserved below it.
    [[nodiscard]] static int CheckListHeight(int items, int clientHeight, int top, int bottomOffset);

    /// Client size of the form.
    static constexpr int kClientWidth = 580;
    static constexpr int kClientHeight = 446;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Task;
    struct Element;

    void FormShow();
    void ShowPage(int APage);
    [[nodiscard]] bool AppInstalled();
    void LayoutPage(int APage);
    void BuildOptionsPage();
    void BuildOptionControls(const Element& element);
    void PlaceControl(QWidget* control, const Element& element);
    void LinkLabelClick(int index);
    [[nodiscard]] QString ControlValue(QWidget* control) const;
    void CollectOptions();
    void WaitForApp();
    void WaitForConfig();
    void FormClose();

    void NextBtnClick();
    /// Places OptsBox below the tip and above the progress title.
    void layoutOptsBox();
    [[nodiscard]] int optsClientHeight() const;
    [[nodiscard]] int optsClientWidth() const;
    /// Cancels the running task (it ends by itself) and forgets it.
    void cancelTask();
    [[nodiscard]] std::shared_ptr<Task> runningTask() const;
    /// Starts `work` as the new running task.
    template <class Work>
    void startTask(Work work);

    platform::IWorkspace& m_workspace;
    IDialogService& m_dialogs;

    QWidget* m_bottomPanel = nullptr;
    QPushButton* m_nextBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    QWidget* m_appPanel = nullptr;
    QLabel* m_appTipLbl = nullptr;
    /// Under the missing application's tip: where the engine looks for its server (a local model server).
    QLabel* m_serverLbl = nullptr;
    TServerAddressEdit* m_serverEdit = nullptr;
    QWidget* m_configPanel = nullptr;
    QLabel* m_configTipLbl = nullptr;
    QLabel* m_progressTitleLbl = nullptr;
    QLabel* m_progressLbl = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QScrollArea* m_optsBox = nullptr;
    QWidget* m_opts = nullptr; // the scroll box's content: the option controls
    int m_y = 0;               // running top of the next option control

    int m_curPage = 0;
    std::shared_ptr<TAIEngine> m_defEngine;
    QString m_instURI;
    QString m_msgText;
    QStringList m_optsCtrlData;
    QWidget* m_wizPanels[4] = {};

    mutable std::mutex m_taskMutex;
    std::shared_ptr<Task> m_runningTask; // guarded by m_taskMutex
    std::atomic<int> m_liveTasks{0};
};

} // namespace qv
