// SPDX-License-Identifier: GPL-3.0-or-later
// The x11 test harness itself: the test runs on a real X server (the private Xvfb of scripts/test, or one
// that scripts/with-xvfb starts when the test runs alone).
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

class TestX11Display : public QObject
{
    Q_OBJECT

private slots:
    void runsOnXcb()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QGuiApplication::primaryScreen() != nullptr);
        QVERIFY(QGuiApplication::primaryScreen()->geometry().width() >= 640);
    }

    void mapsAWindow()
    {
        QWindow window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

QTEST_MAIN(TestX11Display)
#include "TestX11Display.moc"
