// SPDX-License-Identifier: GPL-3.0-or-later
// qvmainwindow: the main window on the real platform, as a user sees it, over a sample document of about
// 30 actions (two groups, one collapsed, colours, a breakpoint, a disabled row, line numbers).
//
//   qvmainwindow OUTDIR   saves maximized-light.png, maximized-dark.png, empty-tip.png, small-480x360.png
//                         and minimum.png into OUTDIR and quits (run it under a window manager)
//   qvmainwindow          stays open with the sample until closed; with QVMW_SNAP_DIR set, a file "snap"
//                         written there (holding a name) makes it save the window as that name there
//                         (screenshots between the steps of an outside user such as xdotool), and the
//                         whole screen as "screen-" and that name
#include "ai/AIRegistrations.h"
#include "app/list/ActionListController.h"
#include "app/list/MainActionList.h"
#include "app/MainWindow.h"
#include "app/shell/ProcessHooks.h"
#include "app/shell/QtDialogService.h"
#include "app/settings/Theme.h"
#include "app/settings/WindowOptions.h"
#include "engine/play/ActionKindIds.h"
#include "engine/record/Recorder.h"
#include "engine/ui/RecStatusForm.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QImage>
#include <QScreen>

#include <cstdio>

using namespace qv;

namespace {

// Appends one action and returns a pointer that the document's list owns, for further settings by
// the caller. The type is set first because setting it may apply defaults of the kind, which would
// overwrite the parameters. Both parameters are always set, to 0 when not given.
TMacroAction* add(TMacroFile& doc, int kind, int p1 = 0, int p2 = 0)
{
    auto a = std::make_unique<TMacroAction>(&doc);
    a->SetActionType(TActionType(kind));
    a->SetParam1(p1);
    a->SetParam2(p2);
    return doc.ActionList().Add(std::move(a));
}

// Appends 30 actions in the order of the rows. main selects a row by number, so an action put in
// near the top changes which one is selected.
void fillSample(TMacroFile& doc)
{
    TMacroAction* window = add(doc, ak::WindowChange);
    window->SetText(QStringLiteral("Calculator"));
    window->SetParam5(1);
    add(doc, ak::MouseMove, 100, 200);
    add(doc, ak::MouseClick, 140, 210);
    // The first action of a group carries its name and colour. The members point to it through
    // SetGroupAction, and the last one is marked as the end. This group has five actions, from
    // here to the pixel wait.
    TMacroAction* leader = add(doc, ak::MouseClick, 300, 400);
    leader->SetGroup(QStringLiteral("Log in"));
    leader->SetGroupColor(0xFFFFF8A3);
    leader->SetComment(QStringLiteral("a coloured group"));
    TMacroAction* typed = add(doc, ak::TextOutput);
    typed->SetText(QStringLiteral("Hello {#get user}, welcome"));
    typed->SetGroupAction(leader);
    // The RepeatFromLabel action further down names this label in its text, so the two strings
    // must stay equal.
    typed->SetLabelName(QStringLiteral("greet"));
    TMacroAction* tab = add(doc, ak::Key, 48);
    tab->SetGroupAction(leader);
    TMacroAction* pass = add(doc, ak::TextOutput);
    pass->SetText(QStringLiteral("secret"));
    pass->SetGroupAction(leader);
    TMacroAction* pixel = add(doc, ak::WaitPixel, 320, 240);
    pixel->SetParam3(0xE05020);
    pixel->SetGroupAction(leader);
    pixel->SetEndOfGroup(true);
    add(doc, ak::Wait, 1500);
    TMacroAction* stop = add(doc, ak::Wait, 500);
    stop->SetIsBreakpoint(true);
    stop->SetComment(QStringLiteral("breakpoint"));
    for (int i = 0; i < 5; ++i)
        add(doc, ak::MouseClick, 400 + 20 * i, 300 + 10 * i);
    // The collapsed group: this leader, three equal keys and the closing key, five actions in all.
    TMacroAction* closed = add(doc, ak::Key, 36);
    closed->SetGroup(QStringLiteral("Closing"));
    closed->SetExpanded(false);
    closed->SetGroupColor(0xFFE9FFC1);
    for (int i = 0; i < 3; ++i)
        add(doc, ak::Key, 36)->SetGroupAction(closed);
    TMacroAction* last = add(doc, ak::Key, 53);
    last->SetGroupAction(closed);
    last->SetEndOfGroup(true);
    TMacroAction* off = add(doc, ak::Beep);
    off->SetEnabled(false);
    off->SetComment(QStringLiteral("disabled"));
    add(doc, ak::Run)->SetText(QStringLiteral("/usr/bin/gnome-calculator"));
    add(doc, ak::Notification)->SetText(QStringLiteral("Done for today"));
    TMacroAction* coloured = add(doc, ak::WindowChange);
    coloured->SetText(QStringLiteral("Text Editor"));
    coloured->SetParam5(3);
    add(doc, ak::MouseWheel, 0, -3);
    add(doc, ak::Characters)->SetText(QStringLiteral("Dear team,"));
    add(doc, ak::RepeatFromLabel)->SetText(QStringLiteral("greet"));
    add(doc, ak::SetVariable)->SetText(QStringLiteral("user"));
    add(doc, ak::Wait, 250);
    add(doc, ak::Beep);
}

// Runs the event loop for the full time, not just until the queue is empty: layouts, repaints and
// answers of the window manager may arrive late. processEvents returns early when nothing is
// waiting, so the loop keeps polling until the time is up.
void settle(int ms = 400)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits first, so that a resize or theme change made just before the call is in the picture. The
// printed size is in device pixels: on a display scaled by 2, a 480x360 window gives 960x720.
bool save(QWidget& window, const QString& file)
{
    settle();
    const QPixmap shot = window.grab();
    if (!shot.save(file)) {
        std::fprintf(stderr, "qvmainwindow: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(file), shot.width(), shot.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The end comes from the closed signal of the main window, connected below; closing some other
    // last window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const ScopedBuiltInEngines aiEngines;
    const auto platform = platform::createPlatform();
    // Undone by UnbindProcessHooks at the end, while the platform still exists.
    BindProcessHooks(*platform);
    TTheme theme;
    theme.Bind(*platform->appearance, true);
    theme.LoadResources();
    theme.LoadTrayIcons();
    QtDialogService dialogs;
    int status = 0;
    {
        // The inner block destroys the window before the hooks are released below. The services
        // are passed as plain pointers to objects declared outside the block, which therefore
        // outlive the window.
        TMainWindowServices services;
        services.Platform = platform.get();
        services.Dialogs = &dialogs;
        services.Theme = &theme;
        services.Arguments = {QStringLiteral("-hidden")};
        TqvMainFMX window(std::move(services));
        QObject::connect(&window, &TqvMainFMX::closed, &app, &QCoreApplication::quit);
        settle(700);
        // Has to come before fillSample, as this picture shows the window with an empty document.
        if (!outDir.isEmpty()) {
            QDir().mkpath(outDir);
            window.showNormal();
            window.resize(760, 520);
            if (!save(window, outDir + QStringLiteral("/empty-tip.png")))
                return 1;
        }
        // The actions go straight into the document, so the list has to load its rows afterwards,
        // and only then is there a row to select.
        fillSample(window.Document());
        ActionListController& list = window.actionList().Controller();
        list.LoadRows();
        window.options().SetShowLineNumbers(true);
        list.SelectRow(4, true);
        window.UpdateUI();
        if (outDir.isEmpty()) {
            const QString snapDir = qEnvironmentVariable("QVMW_SNAP_DIR");
            QTimer snaps;
            QObject::connect(&snaps, &QTimer::timeout, &window, [&window, snapDir] {
                QFile request(snapDir + QStringLiteral("/snap"));
                // Without a directory the path would be "/snap" in the root, so nothing is looked
                // for. No request file is the normal case on most ticks.
                if (snapDir.isEmpty() || !request.open(QIODevice::ReadOnly))
                    return;
                // The name needs its suffix, such as "step1.png", because the image format is
                // chosen from it. Trimming removes the line end that a shell's echo adds.
                const QString name = QString::fromUtf8(request.readAll()).trimmed();
                // Removed before the pictures are saved, so each request is served once. That the
                // file is gone means the request was taken, not that the pictures are complete.
                request.remove();
                window.grab().save(snapDir + u'/' + name);
                // The whole screen as well: dialogs and open lists over the window.
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(snapDir + QStringLiteral("/screen-") + name);
                // The recording badge too, with where it stands and its status.
                if (TRecStatusForm* badge = window.run().SmartStatusForm(); badge != nullptr && badge->isVisible()) {
                    badge->grab().save(snapDir + QStringLiteral("/badge-") + name);
                    // The suffix is added to the whole name: "step1.png" gives
                    // "badge-step1.png.txt".
                    QFile where(snapDir + QStringLiteral("/badge-") + name + QStringLiteral(".txt"));
                    if (where.open(QIODevice::WriteOnly))
                        where.write(QStringLiteral("%1,%2 status %3 pointer %4,%5\n")
                                        .arg(badge->x()).arg(badge->y()).arg(int(badge->Status()))
                                        .arg(QCursor::pos().x()).arg(QCursor::pos().y()).toUtf8());
                }
            });
            // QVMW_SMART=1: a smart recording runs from the start.
            if (qEnvironmentVariableIntValue("QVMW_SMART") == 1) {
                // The mode is set before the recording starts.
                window.recorder().SmartRecording = true;
                window.run().SetRecording(true);
            }
            snaps.start(200);
            return QApplication::exec();
        }
        window.showMaximized();
        if (!save(window, outDir + QStringLiteral("/maximized-light.png")))
            return 1;
        // The window stays maximized, so the two pictures differ in the theme alone.
        theme.SetAppsLight(false);
        window.UpdateUI();
        if (!save(window, outDir + QStringLiteral("/maximized-dark.png")))
            return 1;
        theme.SetAppsLight(true);
        window.showNormal();
        // Leaving the maximized state is up to the window manager and takes time; a resize sent
        // too early could be overridden by the restored size.
        settle();
        window.resize(480, 360);
        if (!save(window, outDir + QStringLiteral("/small-480x360.png")))
            return 1;
        window.resize(window.minimumSize());
        if (!save(window, outDir + QStringLiteral("/minimum.png")))
            return 1;
        window.SetModified(false);
        status = 0;
    }
    // The theme was declared after the platform and is destroyed before it, so the handler is
    // taken off while both still exist.
    platform->appearance->setChangedHandler({});
    UnbindProcessHooks();
    return status;
}
