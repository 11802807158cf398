// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void titleAndCleanQuit()
    {
        QApplication::setQuitOnLastWindowClosed(true);
        QPointer<qv::TqvMainFMX> window = new qv::TqvMainFMX;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
        QVERIFY(!window->windowIcon().isNull());

        // Closing the last window ends the event loop with status 0, as it does for the program.
        QTimer::singleShot(0, window.data(), [&window] { window->close(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QTRY_VERIFY(window.isNull());
    }
};

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
