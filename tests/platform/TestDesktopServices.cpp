// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/DesktopServices.h"
#include "platform/null/NullPlatform.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

using namespace qv::platform;

class TestDesktopServices : public QObject
{
    Q_OBJECT

private slots:
    void paletteChangesReportTheAppearance();
    void programsGetTheirArgumentsWithoutAShell();
    void runningApplicationsIncludeThisProgram();
    void nullBackendOpensNothing();
};

void TestDesktopServices::paletteChangesReportTheAppearance()
{
    const QPalette original = QGuiApplication::palette();
    PaletteAppearance appearance;
    QList<bool> calls;
    appearance.setChangedHandler([&](bool light) { calls.append(light); });

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    QTRY_COMPARE(calls, QList<bool>{false});
    QVERIFY(!appearance.isLight());

    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    QTRY_COMPARE(calls, (QList<bool>{false, true}));
    QVERIFY(appearance.isLight());
    QGuiApplication::setPalette(original);
}

void TestDesktopServices::programsGetTheirArgumentsWithoutAShell()
{
    QTemporaryDir dir;
    const QString odd = dir.filePath(u"a b;touch x $(id)"_qs);
    DesktopWorkspace workspace;
    QVERIFY(workspace.startProgram(u"touch"_qs, {odd}));
    QTRY_VERIFY(QFileInfo::exists(odd));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"x"_qs)));
    QVERIFY(!workspace.startProgram(u"/nonexistent/program"_qs, {}));
    QVERIFY(!workspace.openUrl(QUrl(u"--help"_qs))); // a relative address never reaches the opener
}

void TestDesktopServices::runningApplicationsIncludeThisProgram()
{
    DesktopWorkspace workspace;
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
    QVERIFY(workspace.runningApplications().contains(self));
}

void TestDesktopServices::nullBackendOpensNothing()
{
    const auto services = createNullPlatform();
    QVERIFY(!services->workspace->openUrl(QUrl(u"https://example.invalid/"_qs)));
    QVERIFY(!services->workspace->startProgram(u"true"_qs, {}));
    QVERIFY(!services->siblingLink->openUrlWithApp(u"id"_qs, u"exitsignal"_qs));
    QVERIFY(services->appearance->isLight());
    QVERIFY(!services->startupEvents->listen([](const QString&, const qv::platform::StartupReply&) {}));
}

QTEST_MAIN(TestDesktopServices)
#include "TestDesktopServices.moc"
