// SPDX-License-Identifier: GPL-3.0-or-later
// qvrecord: records the user's input on the current desktop into a macro file (developer tool).
//   qvrecord [--seconds n] [--smart] <file.qvf>
// Records for n seconds (default 10), or until standard input closes, then tidies the recording and saves it.
// Prints one line per recorded action ("<kind> <text> <param 1> <param 3>,<param 4>") and
// "injected <n>" (hook events our own synthesis caused; a plain recording has none), "saved <count>"
// (exit 0), or an error (exit 1). With --smart, clicks become SmartClick actions.
#include "engine/input/IO.h"
#include "engine/record/DocumentRecorderHost.h"
#include "engine/record/Recorder.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace qv;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("macro file to write"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("recording time"),
                                     QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption smart(QStringLiteral("smart"), QStringLiteral("smart recording"));
    parser.addOption(seconds);
    parser.addOption(smart);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fputs("usage: qvrecord [--seconds n] [--smart] <file.qvf>\n", stderr);
        return 1;
    }
    const QString file = parser.positionalArguments().constFirst();

    auto services = platform::createPlatform();
    if (!services->inputHook || services->backendName != u"x11") {
        std::fputs("qvrecord: no desktop to record (needs X11)\n", stderr);
        return 1;
    }
    TMacroFile doc;
    SetCurrentMacro(&doc);
    TInputUtilities input(*services);
    DocumentRecorderHost host(doc);
    Recorder recorder(*services, input, host);
    recorder.SmartRecording = parser.isSet(smart);
    host.SetOnStop([&app] { app.quit(); });

    QSocketNotifier stdinClosed(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QTimer::singleShot(int(parser.value(seconds).toDouble() * 1000), &app, &QCoreApplication::quit);
    // The recorder's hook callback, counting the events that our own synthesis caused.
    int injected = 0;
    const THookCallback record = recorder.HookCallback();
    recorder.doNoHook = true;
    QTimer::singleShot(0, &app, [&] {
        InstallInputHook(*services, [&](THookActionType a, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4,
                                        bool isInjected) {
            injected += isInjected ? 1 : 0;
            record(a, p1, p2, p3, p4, isInjected);
        });
        recorder.StartRecording();
        std::fputs("recording\n", stdout);
        std::fflush(stdout);
    });
    app.exec();
    recorder.StopRecording();
    RemoveInputHook();

    for (const auto& a : doc.ActionList())
        std::printf("%d %s %d %d,%d\n", int(a->ActionType()), qPrintable(a->Text()), a->Param1(), a->Param3(),
                    a->Param4());
    std::printf("injected %d\n", injected);
    const bool saved = doc.SaveToFile(file);
    SetCurrentMacro(nullptr);
    if (!saved) {
        std::fprintf(stderr, "qvrecord: cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("saved %d\n", doc.ActionList().Count());
    std::fflush(stdout);
    return 0;
}
