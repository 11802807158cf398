// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/DesktopServices.h"
#include "platform/null/NullPlatform.h"
#include "tests/support/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace qv::platform;

namespace {

/// The desktop's settings portal with a colour scheme that the test sets.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakeSettingsPortal(uint scheme) : m_scheme(scheme) {}

public slots:
    /// As older portals answer: the value in a variant of its own.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        // Other settings are answered with an empty string and not with a D-Bus error, so a client
        // has to check the type of what it gets.
        if (group != u"org.freedesktop.appearance" || key != u"color-scheme")
            return QDBusVariant(QVariant(QString()));
        // The return type already wraps its content in one variant, and the QDBusVariant inside
        // adds the second, so a client has to unwrap twice to reach the number.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(m_scheme))));
    }

private:
    // The tests use 1 for dark and 2 for light. The value stays fixed: a switch is played by
    // sending the signal, while Read keeps giving the starting value.
    uint m_scheme;
};

} // namespace

class TestDesktopServices : public QObject
{
    Q_OBJECT

private slots:
    void paletteChangesReportTheAppearance();
    void desktopPreferenceShowsThroughTheProgramsPalette();
    void desktopSwitchIsFollowed_data();
    void desktopSwitchIsFollowed();
    void programsGetTheirArgumentsWithoutAShell();
    void programsThatDoNotStartSayWhy_data();
    void programsThatDoNotStartSayWhy();
    void runningApplicationsIncludeThisProgram();
    void nullBackendOpensNothing();
};

void TestDesktopServices::paletteChangesReportTheAppearance()
{
    const QPalette original = QGuiApplication::palette();
    PaletteAppearance appearance;
    QList<bool> calls;
    // The handler gets true for light and false for dark, and the list records the order of the
    // calls as well as their number.
    appearance.setChangedHandler([&](bool light) { calls.append(light); });

    QPalette dark = original;
    // The window colour decides: 30 per channel must count as dark, 240 further down as light.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    QTRY_COMPARE(calls, QList<bool>{false});
    QVERIFY(!appearance.isLight());

    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    // The parentheses keep the preprocessor from taking the comma inside the braces as a separator
    // between macro arguments.
    QTRY_COMPARE(calls, (QList<bool>{false, true}));
    QVERIFY(appearance.isLight());
    QGuiApplication::setPalette(original);
}

/// The desktop prefers dark: the program's own palette (a light one) does not hide it.
void TestDesktopServices::desktopPreferenceShowsThroughTheProgramsPalette()
{
    // A bus of the test's own keeps the portal of the session that runs the tests out of the
    // result.
    PrivateBus bus;
    QVERIFY(!bus.address().isEmpty());
    const auto fake = std::make_unique<FakeSettingsPortal>(1); // outlives the thread that serves it
    ServiceThread portal(bus, QStringLiteral("org.freedesktop.portal.Desktop"));
    // The object is registered before the thread starts, so it is in place when the client's first
    // question arrives.
    QVERIFY(portal.add(QStringLiteral("/org/freedesktop/portal/desktop"), fake.get()));
    portal.start();
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    // With a light palette in force, a dark result can only come from the portal's answer.
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    PaletteAppearance appearance(bus.connect(QStringLiteral("client")));
    // The start does not wait for the portal: its answer comes as a change.
    QList<bool> calls;
    appearance.setChangedHandler([&](bool isLight) { calls.append(isLight); });
    QTRY_COMPARE(calls, QList<bool>{false});
    QVERIFY(!appearance.isLight());
    QGuiApplication::setPalette(original);
}

void TestDesktopServices::desktopSwitchIsFollowed_data()
{
    QTest::addColumn<bool>("nested"); // the value in a variant of its own, as older portals send it
    QTest::newRow("plain value") << false;
    QTest::newRow("value in a second variant") << true;
}

/// The desktop switches between light and dark while the program runs: the portal's signal is followed,
/// and only the appearance's own group and key count.
void TestDesktopServices::desktopSwitchIsFollowed()
{
    QFETCH(bool, nested);
    PrivateBus bus;
    QVERIFY(!bus.address().isEmpty());
    const auto fake = std::make_unique<FakeSettingsPortal>(2);
    ServiceThread portal(bus, QStringLiteral("org.freedesktop.portal.Desktop"));
    QVERIFY(portal.add(QStringLiteral("/org/freedesktop/portal/desktop"), fake.get()));
    portal.start();
    PaletteAppearance appearance(bus.connect(QStringLiteral("client")));
    // The handler is installed after the light state is confirmed, so the list below holds
    // switches and not the start.
    QTRY_VERIFY(appearance.isLight());
    QList<bool> calls;
    appearance.setChangedHandler([&](bool light) { calls.append(light); });

    // Sends the change as the portal does: group, key, and the value in a variant. In the nested
    // row the number gets a variant of its own inside that one, which gives the same double
    // wrapping as Read.
    const auto emitChange = [&](const QString& group, const QString& key, uint scheme) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        const QVariant value = nested ? QVariant::fromValue(QDBusVariant(QVariant(scheme))) : QVariant(scheme);
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(portal.connection().send(signal));
    };
    emitChange(u"org.freedesktop.appearance"_qs, u"contrast"_qs, 1);
    emitChange(u"org.gnome.desktop.interface"_qs, u"color-scheme"_qs, 1);
    emitChange(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, 1);
    QTRY_COMPARE(calls, QList<bool>{false});
    QVERIFY(!appearance.isLight());
    emitChange(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, 2);
    QTRY_COMPARE(calls, (QList<bool>{false, true}));
    QVERIFY(appearance.isLight());
}

void TestDesktopServices::programsGetTheirArgumentsWithoutAShell()
{
    QTemporaryDir dir;
    // A shell would split this name at the spaces and the semicolon and run what is in the
    // parentheses. It has to arrive as one argument, so a file with exactly this name must appear.
    const QString odd = dir.filePath(u"a b;touch x $(id)"_qs);
    DesktopWorkspace workspace;
    QVERIFY(workspace.startProgram(u"touch"_qs, {odd}));
    // startProgram() returns without waiting for touch to finish, so the file may turn up a little
    // later.
    QTRY_VERIFY(QFileInfo::exists(odd));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"x"_qs)));
    QVERIFY(!workspace.startProgram(u"/nonexistent/program"_qs, {}));
    QVERIFY(!workspace.openUrl(QUrl(u"--help"_qs))); // a relative address never reaches the opener
}

void TestDesktopServices::programsThatDoNotStartSayWhy_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing named") << QString() << u"no program is named"_qs;
    QTest::newRow("a bare name on no folder of PATH") << u"qv-no-such-program"_qs
                                                      << u"no folder of PATH holds a program of that name"_qs;
    // DIR is a placeholder: the temporary folder does not exist yet when the rows are built, so
    // the test puts its path in later.
    QTest::newRow("a path to nothing") << u"DIR/missing"_qs << u"there is no such file"_qs;
    QTest::newRow("a folder") << u"DIR"_qs << u"it is not a program that this user may run"_qs;
    QTest::newRow("a file without the run permission") << u"DIR/notes"_qs
                                                       << u"it is not a program that this user may run"_qs;
    // Found and permitted, but the system cannot run it: the start's own reason.
    QTest::newRow("a file that is no program") << u"DIR/garbage"_qs << QString();
}

void TestDesktopServices::programsThatDoNotStartSayWhy()
{
    QFETCH(QString, program);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QFile notes(dir.filePath(u"notes"_qs));
    // Created without the run permission, which is what the "DIR/notes" row needs.
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("text\n") > 0);
    notes.close();
    QFile garbage(dir.filePath(u"garbage"_qs));
    // These bytes are neither a script line nor the header of an executable format, so with the
    // permission set below, the lookup passes and it is the start itself that fails.
    QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write(QByteArray(64, '\x7f')) > 0);
    // Closing writes the bytes out and ends the write access; Linux refuses to run a file that is
    // still open for writing.
    garbage.close();
    QVERIFY(garbage.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    program.replace(u"DIR"_qs, dir.path());

    DesktopWorkspace workspace;
    QString error;
    QVERIFY(!workspace.startProgram(program, {u"-v"_qs}, &error));
    // The system words its own reason, so the test asks just for some text instead of an exact
    // sentence.
    if (reason.isEmpty())
        QVERIFY2(!error.trimmed().isEmpty(), qPrintable(error));
    else
        QCOMPARE(error, reason);
}

void TestDesktopServices::runningApplicationsIncludeThisProgram()
{
    DesktopWorkspace workspace;
    // Linux keeps at most 15 characters of a process name. A program file called
    // TestDesktopServices is therefore listed as TestDesktopServ.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
    QVERIFY(workspace.runningApplications().contains(self));
}

void TestDesktopServices::nullBackendOpensNothing()
{
    // The null backend still supplies these service objects, so callers need no null checks:
    // actions report failure, and the appearance answers light.
    const auto services = createNullPlatform();
    QVERIFY(!services->workspace->openUrl(QUrl(u"https://example.invalid/"_qs)));
    QVERIFY(!services->workspace->startProgram(u"true"_qs, {}));
    QVERIFY(!services->siblingLink->openUrlWithApp(u"id"_qs, u"exitsignal"_qs));
    QVERIFY(services->appearance->isLight());
    QVERIFY(!services->startupEvents->listen([](const QString&, const qv::platform::StartupReply&) {}));
}

// This main function creates a GUI application, which the palette tests need.
QTEST_MAIN(TestDesktopServices)
#include "TestDesktopServices.moc"
