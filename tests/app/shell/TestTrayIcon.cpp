// SPDX-License-Identifier: GPL-3.0-or-later
// The tray entry on a fake backend: pictures by index, the menu mirrored from the window's actions, clicks.
#include "tests/app/FakeTrayBackend.h"
#include "tests/app/MainWindowFixture.h"

#include "app/shell/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace qv;
using namespace qv::test;

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void pictureByIndex()
    {
        FakeTrayBackend::State state;
        TTrayIconFMX tray(std::make_unique<FakeTrayBackend>(state));
        tray.ImageFiles() = QStringLiteral("std_%d.png|rec_%d.png|play_%d.png").split(u'|');
        const QList<QIcon> images{QIcon(), QIcon(), QIcon()};
        tray.SetImageIndex(1);
        QCOMPARE(state.iconsSet, 0); // nothing is drawn without pictures
        tray.SetImageList(&images);
        QCOMPARE(state.iconsSet, 1);
        QCOMPARE(tray.TrayIcon.IconFile(), u"rec_16.png"_qs);
        tray.SetImageIndex(1);
        QCOMPARE(state.iconsSet, 1); // the same index draws nothing again
        tray.SetImageIndex(2);
        QCOMPARE(state.iconsSet, 2);
        QCOMPARE(tray.TrayIcon.IconFile(), u"play_16.png"_qs);
        tray.SetImageIndex(7); // no such pattern: nothing
        QCOMPARE(state.iconsSet, 2);
        tray.SetHint(u"Playing…"_qs);
        QCOMPARE(state.toolTip, u"Playing…"_qs);
    }

    void menuFollowsTheActions()
    {
        FakeTrayBackend::State state;
        TTrayIconFMX tray(std::make_unique<FakeTrayBackend>(state));
        QAction play(u"&Play"_qs);
        QAction stop(u"S&top"_qs);
        QAction separator(u"-"_qs);
        QAction hidden(u"Hidden"_qs);
        hidden.setVisible(false);
        stop.setEnabled(false);
        int played = 0;
        int stopped = 0;
        QObject::connect(&play, &QAction::triggered, [&] { ++played; });
        QObject::connect(&stop, &QAction::triggered, [&] { ++stopped; });
        tray.SetPopup({&play, &separator, &stop, &hidden});
        QVERIFY(state.menu != nullptr);
        const QList<QAction*> entries = state.menu->actions();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0]->text(), u"Play"_qs);
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(entries[2]->text(), u"Stop"_qs);
        QVERIFY(!entries[2]->isEnabled());
        QVERIFY(!entries[3]->isVisible());
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries[i]->data().toInt(), i);

        // Enabled state, visibility and text follow the window's actions from then on.
        stop.setEnabled(true);
        hidden.setVisible(true);
        play.setText(u"&Resume"_qs);
        QVERIFY(entries[2]->isEnabled());
        QVERIFY(entries[3]->isVisible());
        QCOMPARE(entries[0]->text(), u"Resume"_qs);

        entries[0]->trigger();
        entries[2]->trigger();
        QCOMPARE(played, 1);
        QCOMPARE(stopped, 1);
        stop.setEnabled(false);
        tray.TrayIcon.menuClick(2); // a disabled command does not run
        tray.TrayIcon.menuClick(9); // a stale tag does nothing
        tray.TrayIcon.menuClick(-1);
        QCOMPARE(stopped, 1);
    }

    void windowTrayClicks()
    {
        WindowFixture f({u"-hidden"_qs});
        QVERIFY(f.tray.visible);
        QCOMPARE(f.tray.toolTip, f.window->shell().GetBaseCaption());
        f.window->run().RecActExecute();
        QCOMPARE(f.tray.toolTip, UiText(700));
        // Left click while something runs: Stop.
        click(f.tray, QSystemTrayIcon::Trigger);
        QVERIFY(!f.window->run().Recording());
        // The tray menu offers the window's own commands, in their current state; the stop item shows its
        // hot key (Escape by default).
        QAction* stopEntry = nullptr;
        QCOMPARE(f.window->findChild<QAction*>(u"StopItem"_qs)->text(),
                 f.window->Command(TCommand::Stop)->text() + u" ["_qs + ShortcutToText(53) + u']');
        for (QAction* entry : f.tray.menu->actions())
            if (entry->text() == f.window->findChild<QAction*>(u"StopItem"_qs)->text())
                stopEntry = entry;
        QVERIFY(stopEntry != nullptr);
        QVERIFY(!stopEntry->isEnabled());
        f.window->run().RecActExecute();
        QVERIFY(stopEntry->isEnabled());
        f.window->run().StopActExecute();
        // A hidden window comes back on a double click.
        f.window->hide();
        f.window->UpdateUI();
        click(f.tray, QSystemTrayIcon::DoubleClick);
        QVERIFY(f.window->isVisible());
    }
};

QTEST_MAIN(TestTrayIcon)
#include "TestTrayIcon.moc"
