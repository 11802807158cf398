// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Log.h"
#include "model/StartupEvents.h"
#include "model/ThemeChangeWatcher.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

using namespace qv;

// Runs the program's exchanges with the desktop against scripted fakes, so no real sibling,
// start-up sender or theme change is needed. A slot builds its own fake, drives it and compares
// what the fake or a callback recorded. The log slot works differently: it swaps the shared log
// sink and has to put the previous one back.
class TestDesktopBridges : public QObject
{
    Q_OBJECT

private slots:
    void requestsToTheSiblingEncodeBlanksOnly();
    void startupTextReachesTheCallbackUnchanged();
    void themeChangesReportBothFlags();
    void logLinesAreWrittenLiterally();
};

void TestDesktopBridges::requestsToTheSiblingEncodeBlanksOnly()
{
    platform::FakeSiblingLink link;
    QVERIFY(OpenURLWithApp(link, u"com.example.sibling"_qs, u"/a b/c d%41.qvf"_qs));
    QCOMPARE(link.requests.value(0).first, u"com.example.sibling"_qs);
    // The blanks become %20 while the existing %41 passes through; encoding the percent sign as
    // well would give %2541.
    QCOMPARE(link.requests.value(0).second, u"/a%20b/c%20d%41.qvf"_qs);
    link.result = false; // the sibling is missing: the caller learns it
    QVERIFY(!OpenURLWithApp(link, u"com.example.sibling"_qs, u"exitsignal"_qs));
}

void TestDesktopBridges::startupTextReachesTheCallbackUnchanged()
{
    platform::FakeStartupEvents events;
    QStringList received;
    const TEventParamManager manager(events, [&](const QString& params, const platform::StartupReply& reply) {
        received.append(params);
        reply({platform::StartupAnswer::Kind::Accepted, 0, {}});
    });
    QVERIFY(manager.IsListening());
    events.deliver(u"-play=/x/a%20b.qvf|-exit"_qs);
    QCOMPARE(received, QStringList{u"-play=/x/a%20b.qvf|-exit"_qs});
    // The answer goes back to the sender unchanged.
    QCOMPARE(events.answers.size(), std::size_t(1));
    QCOMPARE(events.answers[0].kind, platform::StartupAnswer::Kind::Accepted);
}

void TestDesktopBridges::themeChangesReportBothFlags()
{
    platform::FakeAppearance appearance;
    QList<QPair<bool, bool>> calls;
    {
        // The inner block ends the observer's life before the last setLight call, which must
        // therefore add no fourth entry to calls.
        TDistributedNotificationHandler observer(appearance);
        appearance.setLight(false); // no handler set yet: nothing to call
        observer.SetOnThemeChanged([&](bool apps, bool os) { calls.append({apps, os}); });
        appearance.setLight(true);
        appearance.setLight(false);
        appearance.setLight(true);
    }
    appearance.setLight(false); // the observer is gone
    QCOMPARE(calls, (QList<QPair<bool, bool>>{{true, true}, {false, false}, {true, true}}));
}

void TestDesktopBridges::logLinesAreWrittenLiterally()
{
    QStringList lines;
    const TLogSink previous = SetLogSink([&](const QString& line) { lines.append(line); });
    LogMessage(u"100%d %s %n"_qs);
    LogStartupMessage(u"settings loaded"_qs);
    // Restored before the comparison, because a failing QCOMPARE returns from the slot at once and
    // would leave the sink holding a reference to the destroyed lines.
    SetLogSink(previous);
    QCOMPARE(lines, (QStringList{u"100%d %s %n"_qs, u"[DEBUG] Quorvel settings loaded"_qs}));
    LogMessage(u"quorvel test line 100%d %s %n"_qs); // the system log takes it as text, not as a format
}

QTEST_GUILESS_MAIN(TestDesktopBridges)
#include "TestDesktopBridges.moc"
