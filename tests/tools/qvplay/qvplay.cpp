// SPDX-License-Identifier: GPL-3.0-or-later
// qvplay: plays a macro file (developer tool).
//   qvplay [--repeat n] [--fake] <file.qvf>
// Loads the file, plays it the way the Play command does and prints one line per call the player makes of
// its host ("select 3", "status state Playing…", "row 2 Wait 5 seconds", "playing 0", ...). With --fake the
// macro plays on the fake desktop on virtual time (nothing touches the real desktop) and the synthesised
// events are printed at the end as "synth <kind> <x>,<y>" lines. Exit 0 after the playback, 1 when the file
// cannot be read.
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

using namespace qv;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("macro file to play"));
    const QCommandLineOption repeat(QStringLiteral("repeat"), QStringLiteral("number of passes"), QStringLiteral("n"),
                                    QStringLiteral("0"));
    const QCommandLineOption fake(QStringLiteral("fake"), QStringLiteral("play on the fake desktop"));
    parser.addOption(repeat);
    parser.addOption(fake);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fputs("usage: qvplay [--repeat n] [--fake] <file.qvf>\n", stderr);
        return 1;
    }

    TMacroFile doc;
    SetCurrentMacro(&doc);
    doc.LoadFromFile(parser.positionalArguments().constFirst());
    if (!doc.Loaded()) {
        std::fprintf(stderr, "qvplay: cannot read %s\n", qPrintable(parser.positionalArguments().constFirst()));
        SetCurrentMacro(nullptr);
        return 1;
    }
    MarkPathPoints(doc);

    std::unique_ptr<platform::PlatformServices> services;
    platform::FakePlatform* fakeDesktop = nullptr;
    if (parser.isSet(fake)) {
        auto created = platform::createFakePlatform();
        fakeDesktop = created.get();
        services = std::move(created);
    } else {
        services = platform::createPlatform();
    }

    ConsoleHost host;
    {
        Player player(*services, host);
        const int passes = parser.value(repeat).toInt();
        player.fCurrentFileName = doc.FileName();
        player.SetRepeatEnabled(passes != 0);
        player.SetPlaying(true);
        player.PlayMacro(0, doc.ActionList().Count() - 1, passes > 0 ? passes : doc.DocRepeatCount(), &doc, false,
                         false, true);
    }
    if (fakeDesktop != nullptr) {
        for (const platform::SynthEvent& e : fakeDesktop->fakeSynth().log())
            std::printf("synth %d %g,%g\n", int(e.kind), e.pos.x(), e.pos.y());
    }
    SetCurrentMacro(nullptr);
    return 0;
}
