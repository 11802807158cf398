// SPDX-License-Identifier: GPL-3.0-or-later
// The window's caption and menu captions, the separators of menus, the status bar's fitting, the ribbon
// tabs, the file menu, the window's Delete key, the web and update commands and the about box, on the fake
// platform.
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
#include "app/list/PlaybackPanel.h"
#include "app/shell/AboutBox.h"
#include "app/settings/BuildInfo.h"
#include "app/document/FileCommands.h"
#include "app/update/UpdateCommands.h"
#include "app/settings/WebLinks.h"
#include "app/settings/WindowOptions.h"
#include "app/update/Updates.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QSignalSpy>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the update unit and notes what the shell does around a check. `updateAct` must be
// set before the first check, since it is read without a null test. `enabledAtCheck` starts true,
// so finding it false later proves that a check ran and that the action was already disabled by
// then.
struct FakeUpdates final : IUpdateCommands {
    int checks = 0;
    bool enabledAtCheck = true;
    QAction* updateAct = nullptr;
    QString address;
    void StartUpdateCheck() override
    {
        ++checks;
        enabledAtCheck = updateAct->isEnabled();
    }
    QString DownloadAddress() const override { return address; }
};

} // namespace

// The separator and status bar arithmetic is tested through static functions of ShellLayout
// without a window. The other tests each build their own WindowFixture, so a window changed by one
// test is not met by the next.
class TestShellLayout : public QObject
{
    Q_OBJECT

private slots:
    void caption_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("updateFound");
        // What must follow the base caption: first the portable mark, then the update notice, then
        // the file name without directory and extension. The star for unsaved changes comes last
        // and, with no file name, follows directly without a dash.
        QTest::addColumn<QString>("tail");
        QTest::newRow("unnamed, clean") << QString() << false << false << false << QString();
        QTest::newRow("unnamed, modified") << QString() << true << false << false << u"*"_s;
        QTest::newRow("named, modified") << u"/tmp/x/a.qvf"_s << true << false << false << u" - a*"_s;
        QTest::newRow("portable") << u"b.qvf"_s << false << true << false << u" - Portable - b"_s;
        QTest::newRow("update found") << QString() << false << false << true << u" - "_s + UiText(207);
        QTest::newRow("all") << u"c.qvf"_s << true << true << true << u" - Portable - "_s + UiText(207) + u" - c*"_s;
    }
    void caption()
    {
        QFETCH(QString, file);
        QFETCH(bool, modified);
        QFETCH(bool, portable);
        QFETCH(bool, updateFound);
        QFETCH(QString, tail);
        // Portable mode comes from the command line, so it has to be chosen when the fixture is
        // built; the other states are set on the finished window.
        WindowFixture f(portable ? QStringList{u"-hidden"_s, u"-portable"_s} : QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        QSignalSpy titles(&w, &QWidget::windowTitleChanged);
        // Setting the remembered old version equal to the running one is what makes the caption
        // report a found update.
        if (updateFound)
            w.updates().updateOldVer = w.Version;
        if (!file.isEmpty())
            w.SetCurrentFileName(file);
        // Adding an action is what marks the document as modified. It comes after the file name is
        // set, so naming the file cannot clear the mark again.
        if (modified)
            f.add(ak::Wait);
        w.UpdateUI();
        QCOMPARE(w.windowTitle(), w.shell().GetBaseCaption() + tail);
        QVERIFY(w.shell().GetBaseCaption().startsWith(u"Quorvel "_s + w.VersionStr));
        // One title change per real change; refreshing again changes nothing.
        const qsizetype changes = titles.size();
        w.UpdateUI();
        w.UpdateUI();
        QCOMPARE(titles.size(), changes);
    }

    void menuCaptions()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        QAction* about = w.findChild<QAction*>(u"AboutAct"_s);
        QCOMPARE(about->text(), UiText(418) + u' ' + w.shell().GetBaseCaption());
        QAction* play = w.findChild<QAction*>(u"PlayItem"_s);
        w.run().SetHotkey(RunControl::THotkeyKind::Play,
                    TExShortcut(ExShortcut::Shift | ExShortcut::Control | 35)); // P
        QCOMPARE(play->text(), UiText(444) + u" [Shift-Ctrl-P]"_s);
        // Zero means no hot key: the brackets must go too, leaving the bare caption.
        w.run().SetHotkey(RunControl::THotkeyKind::Play, 0);
        QCOMPARE(play->text(), UiText(444));

        // The tray menu is built again only when the About text changed.
        const auto trayEntry = [&f](const QString& prefix) -> QString {
            // Gives the first entry that starts with the prefix, or a null string when there is
            // none, so the isEmpty() checks below mean that no such entry exists.
            for (QAction* entry : f.tray.menu->actions())
                if (entry->text().startsWith(prefix))
                    return entry->text();
            return {};
        };
        // An item changed without telling the menu shows the old text until the menu is built again.
        QAction* open = w.Command(TCommand::OpenMainWnd);
        const QString openText = open->text();
        {
            // With signals blocked the action cannot announce its new text, so the mirrored tray
            // entry keeps the old one. That stale text is the marker that tells a menu left alone
            // from one built again.
            const QSignalBlocker quiet(open);
            open->setText(u"Open it"_s);
        }
        // The version is still the same, so the About text is too, and the stale entry must
        // survive this call.
        w.shell().UpdateMenuCaptions(true);
        QVERIFY(!trayEntry(openText).isEmpty());
        // The version is part of the base caption and so of the About text. The next call must
        // therefore rebuild the menu, which also brings in the text "Open it".
        w.VersionStr = u"9.9.9"_s;
        w.shell().UpdateMenuCaptions(true);
        QVERIFY(trayEntry(UiText(418)).contains(u"9.9.9"_s));
        QVERIFY(trayEntry(openText).isEmpty());
        QVERIFY(!trayEntry(u"Open it"_s).isEmpty());
        {
            const QSignalBlocker quiet(open);
            open->setText(openText);
        }
        // With false the menu is rebuilt even though the About text has not changed since the last
        // call: the quietly restored text shows up in the tray.
        w.shell().UpdateMenuCaptions(false);
        QVERIFY(!trayEntry(openText).isEmpty());
    }

    void separators_data()
    {
        // In the result "1" is a shown separator and "0" a hidden one. A separator shows only with
        // a visible item before it and another after it, and between two visible items only the
        // first separator shows. Hidden items count as absent, so "x-h-x" is treated like "x--x"
        // and gives "x1h0x".
        QTest::addColumn<QString>("items"); // "-" separator, "x" visible item, "h" hidden item
        QTest::addColumn<QString>("visible");
        QTest::newRow("leading") << u"-xx"_s << u"0xx"_s;
        QTest::newRow("double") << u"x--x"_s << u"x10x"_s;
        QTest::newRow("trailing") << u"xx-"_s << u"xx0"_s;
        QTest::newRow("only hidden between") << u"x-h-x"_s << u"x1h0x"_s;
        QTest::newRow("hidden after the last") << u"x-h"_s << u"x0h"_s;
        QTest::newRow("kept") << u"x-x"_s << u"x1x"_s;
        QTest::newRow("two at the end") << u"x--"_s << u"x00"_s;
        QTest::newRow("only hidden after two") << u"x-h-h"_s << u"x0h0h"_s;
    }
    void separators()
    {
        QFETCH(QString, items);
        // Starting once with all separators shown and once with all hidden proves that the walk
        // sets both states itself and does not rely on an earlier pass.
        QFETCH(QString, visible);
        // The walk decides whatever state the separators start in.
        for (const bool startVisible : {true, false}) {
            QMenu menu;
            for (const QChar c : items) {
                if (c == u'-')
                    menu.addSeparator()->setVisible(startVisible);
                else
                    menu.addAction(u"item"_s)->setVisible(c == u'x');
            }
            ShellLayout::UpdatePopupSeparators(&menu);
            QString seen;
            for (QAction* a : menu.actions())
                seen += a->isSeparator() ? (a->isVisible() ? u'1' : u'0') : (a->isVisible() ? u'x' : u'h');
            QCOMPARE(seen, visible);
        }
    }

    void statusBarLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("playTime");
        // Count label ends at 100, the time label is 60 wide, the play-time label 50.
        QTest::newRow("wide") << 300 << true << true;
        // The count's end and the two label widths add up to 100 + 60 + 50 = 210, and the play
        // time needs 25 more: 235 keeps it, 234 drops it.
        QTest::newRow("play time just fits") << 235 << true << true;
        QTest::newRow("play time goes first") << 234 << true << false;
        // Once the play time is gone, 100 + 60 = 160 is left and the time needs 17 more: 177 keeps
        // it, 176 drops it.
        QTest::newRow("time just fits") << 177 << true << false;
        QTest::newRow("both gone") << 176 << false << false;
    }
    void statusBarLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, time);
        QFETCH(bool, playTime);
        const ShellLayout::TStatusLayout fit = ShellLayout::StatusBarLayout(width, 100, 60, 50);
        QCOMPARE(fit.TimeVisible, time);
        QCOMPARE(fit.PlayTimeVisible, playTime);
    }

    void theStatusBarFitsFromTheStart()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        // No resize came after the start-up, yet the status label already has its share of the bar.
        QVERIFY(f.window->statusLabel(StatusLabel::State)->maximumWidth() < QWIDGETSIZE_MAX);
    }

    void exportHintPointsAtTheShowingTabsButton_data()
    {
        QTest::addColumn<int>("tab"); // 0 record, 1 edit, 2 view
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("target"); // empty: no bubble
        QTest::addColumn<int>("tabAfter");
        QTest::newRow("record tab") << 0 << 1200 << u"ExportLxbBtn"_s << 0;
        QTest::newRow("edit tab") << 1 << 1200 << u"ExportLxbBtn2"_s << 1;
        // The view tab has no target of its own here, so the hint must switch to the record tab
        // before it points at a button; `tabAfter` checks that switch.
        QTest::newRow("view tab: the record tab comes first") << 2 << 1200 << u"ExportLxbBtn"_s << 0;
        QTest::newRow("button beyond the window's width") << 0 << 200 << QString() << 0;
    }
    void exportHintPointsAtTheShowingTabsButton()
    {
        QFETCH(int, tab);
        QFETCH(int, width);
        QFETCH(QString, target);
        QFETCH(int, tabAfter);
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        // Both buttons carry the same action, so the action cannot tell which one the bubble
        // points at; the object name compared further down does.
        for (const QString& name : {u"ExportLxbBtn"_s, u"ExportLxbBtn2"_s}) {
            const auto* button = w.findChild<QToolButton*>(name);
            QVERIFY2(button != nullptr, qPrintable(name));
            QCOMPARE(button->defaultAction(), w.findChild<QAction*>(u"ExportLxbAct"_s));
            QCOMPARE(button->width(), 120);
        }
        // The window's own minimum size could otherwise keep it from shrinking to the 200 points
        // of the last row.
        w.setMinimumSize(0, 0);
        w.resize(width, 500);
        w.show();
        // The button's place in the window and the visibility of the panels mean something only
        // once the window is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.shell().EditTabBtnMouseDown(w.shell().TabButtons()[std::size_t(tab)]);
        f.window->realExportHint = true;
        f.window->ShowExportHint();
        QVERIFY(w.shell().TabPanels()[std::size_t(tabAfter)]->isVisible());
        if (target.isEmpty()) {
            QVERIFY(!f.dialogs.bubble().has_value());
        } else {
            QVERIFY(f.dialogs.bubble().has_value());
            QCOMPARE(f.dialogs.bubble()->text, UiText(1081));
            QCOMPARE(f.dialogs.bubble()->target->objectName(), target);
            QCOMPARE(f.dialogs.bubble()->placement, TPlacement::BottomCenter);
        }
        w.hide();
    }

    void narrowingHidesThePlayTimeFirst()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        w.show();
        QLabel* status = w.statusLabel(StatusLabel::State);
        QLabel* time = w.statusLabel(StatusLabel::Time);
        QLabel* playTime = w.statusLabel(StatusLabel::PlayTime);
        // The texts are set before anything is measured, because the size hints used below depend
        // on them.
        w.run().SetStatusText(StatusLabel::State, u"Playing…"_s);
        w.run().SetStatusText(StatusLabel::PlayTime, u"00:00:07"_s);
        w.resize(900, 500);
        // Called directly, so the fitting is done at this point whether or not the resize event
        // has been delivered.
        w.shell().FormResize();
        QVERIFY(time->isVisibleTo(&w) && playTime->isVisibleTo(&w));
        // The count's right end, where the bar places it (not only the width of its text).
        QLabel* countLabel = w.statusLabel(StatusLabel::Count);
        const int count = countLabel->mapTo(&w, QPoint(0, 0)).x() + countLabel->sizeHint().width();
        // Leaves 20 points beyond the count and the time. That is more than the 17 the time needs,
        // but too little for the play time, which needs 25 and its own width.
        const int narrow = count + time->sizeHint().width() + 16 + 4;
        w.setMinimumSize(0, 0);
        w.resize(narrow, 500);
        // Makes sure the window took the narrow width; a wider one would test nothing.
        QCOMPARE(w.width(), narrow);
        w.shell().FormResize();
        QVERIFY(time->isVisibleTo(&w));
        QVERIFY(!playTime->isVisibleTo(&w));
        // The status label ends 8 points before the time label (the count's end where the narrow bar put it).
        const int countNow = countLabel->mapTo(&w, QPoint(0, 0)).x() + countLabel->sizeHint().width();
        // If the count has not moved, this comes to 4, as the width was set to count + time + 20
        // and 16 go to the gaps. The lower bound of 0 covers a count that ends further right,
        // where the difference would be negative.
        QCOMPARE(status->maximumWidth(), std::max(0, w.width() - time->sizeHint().width() - 8 - 8 - countNow));
        w.hide();
    }

    void tabsShowOnlyTheirPanel()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        w.show();
        for (std::size_t pressed = 0; pressed < 4; ++pressed) {
            QTest::mousePress(w.shell().TabButtons()[pressed], Qt::LeftButton);
            QTest::mouseRelease(w.shell().TabButtons()[pressed], Qt::LeftButton);
            for (std::size_t i = 0; i < 4; ++i) {
                QCOMPARE(w.shell().TabPanels()[i]->isVisible(), i == pressed);
                QCOMPARE(w.shell().TabButtons()[i]->isChecked(), i == pressed);
                // The open tab lets mouse events through to what lies beneath it, so a second
                // click cannot switch it off; the other tabs must still receive theirs.
                QCOMPARE(w.shell().TabButtons()[i]->testAttribute(Qt::WA_TransparentForMouseEvents), i == pressed);
            }
        }
        w.hide();
    }

    void fileMenuOpensAfterThePress()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        w.show();
        int scheduleRefreshes = 0;
        // Replaces the window's hook to count the refreshes. A failed check leaves the lambda
        // before the count goes up, so the count of 1 below also proves that the refresh was asked
        // for with `async` false.
        w.shell().UpdateScheduleMenu = [&scheduleRefreshes](bool async) {
            QVERIFY(!async);
            ++scheduleRefreshes;
        };
        auto* button = w.findChild<QToolButton*>(u"FileTabBtn"_s);
        QMenu* menu = w.files().FilePopup();
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(!menu->isVisible()); // not inside the press
        // The menu opens from the event loop, which this macro keeps running while it waits.
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(scheduleRefreshes, 1);
        // The button stays pressed for as long as its menu is open and comes up when the menu
        // hides. The menu's top left corner sits on the button's bottom left corner.
        QVERIFY(button->isDown());
        QCOMPARE(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));
        menu->hide();
        QVERIFY(!button->isDown());
        w.hide();
    }

    /// The window without a mouse: F10 (or Alt alone) to the tab that shows, Left and Right from tab to tab,
    /// Down into a tab's buttons, Right to Play, Return presses it, Escape back to the list; F6 from part to
    /// part; Tab leaves the list; Alt with a tab's letter opens it.
    void keyboardPaths()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        f.add(ak::Wait); // something to play
        w.UpdateUI();
        w.show();
        // Without an active window QApplication::focusWidget() is null, and each step below sends
        // its key to that widget.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const auto& tabs = w.shell().TabButtons();
        QWidget* list = &w.actionList().ListView();
        auto* fileTab = w.findChild<QToolButton*>(u"FileTabBtn"_s);
        auto* playBtn = w.findChild<QToolButton*>(u"PlayBtn"_s);
        // The key goes to whatever has the focus at that moment, so each step starts where the one
        // before it ended and the order of the steps matters.
        const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        };
        list->setFocus();
        press(Qt::Key_F10);
        QCOMPARE(QApplication::focusWidget(), tabs[0]);
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), tabs[1]);
        QVERIFY(w.shell().TabPanels()[1]->isVisible());
        // Two steps from the edit tab: the first reaches the record tab, the second the File tab
        // to its left.
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), fileTab);
        QVERIFY(w.shell().TabPanels()[0]->isVisible()); // the File tab shows no panel of its own
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"RecBtn"_s);
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), playBtn);
        // Counts triggers of the command itself, so key and mouse are measured at the same place
        // whichever widget they came through.
        QSignalSpy plays(w.Command(TCommand::Play), &QAction::triggered);
        press(Qt::Key_Return);
        QTRY_COMPARE(plays.size(), 1);
        // A click of the mouse plays once.
        QTRY_VERIFY(playBtn->isEnabled() && !w.run().Playing());
        QTest::mouseClick(playBtn, Qt::LeftButton);
        QTRY_COMPARE(plays.size(), 2);
        // Gives a delayed second trigger time to arrive; the count is already 2 here, and a click
        // handled twice would raise it.
        QTest::qWait(50);
        QCOMPARE(plays.size(), 2);
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), tabs[0]);
        press(Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), list);

        // F6 goes round the parts (the hint panel is hidden): list, ribbon, playback panel, list.
        press(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), tabs[0]);
        press(Qt::Key_F6);
        QVERIFY(w.shell().playbackPanel()->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), list);
        // Shift turns the round about: from the list it leads straight to the playback panel, the
        // last part before the list.
        press(Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(w.shell().playbackPanel()->isAncestorOf(QApplication::focusWidget()));

        // Tab is not kept by the list's cells.
        list->setFocus();
        press(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != list);

        // Alt alone; Alt with the View tab's letter.
        list->setFocus();
        // Press and release are sent one by one with no key between them, which is what makes it
        // Alt alone.
        QTest::keyPress(list, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(list, Qt::Key_Alt);
        QCOMPARE(QApplication::focusWidget(), tabs[0]);
        QVERIFY(tabs[2]->text().contains(u"&"_s));
        // The letter after the ampersand is the tab's mnemonic. Reading it from the caption keeps
        // the test independent of the wording.
        const QChar letter = tabs[2]->text().at(tabs[2]->text().indexOf(u'&') + 1);
        list->setFocus();
        QTest::keyClick(list, letter.toLower().toLatin1(), Qt::AltModifier);
        QTRY_VERIFY(w.shell().TabPanels()[2]->isVisible());
        QCOMPARE(QApplication::focusWidget(), tabs[2]);
        w.hide();
    }

    void deleteKey()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        QAction* del = w.listCommands().EditCommand(u"DelAct"_s);
        QSignalSpy runs(del, &QAction::triggered);
        w.UpdateUI();
        QVERIFY(!del->isEnabled());
        QVERIFY(w.shell().FormKeyDown(Qt::Key_Delete)); // consumed, nothing runs
        QCOMPARE(runs.size(), 0);
        // Keys that the window does not handle must be reported as not consumed, so they can go on
        // to other receivers.
        QVERIFY(!w.shell().FormKeyDown(Qt::Key_Backspace));
        // Enabled by hand, because nothing is there to delete and the refresh above switched the
        // command off.
        del->setEnabled(true);
        // The answer is queued before the key is sent, so a confirmation asked on the way does not
        // leave the test waiting.
        f.dialogs.answerButtons({mrYes});
        QVERIFY(w.shell().FormKeyDown(Qt::Key_Delete));
        QCOMPARE(runs.size(), 1);
    }

    void webCommands()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        // A reference to the fake's own list, so it shows the addresses opened later; clearing it
        // drops anything recorded during start-up.
        QList<QUrl>& opened = f.fake->fakeWorkspace().openedUrls;
        opened.clear();
        w.shell().HelpActExecute();
        w.shell().FacebookActExecute();
        w.shell().TwitterActExecute();
        w.shell().FeedbackLblClick();
        // The lists are compared in order, so this must follow the sequence of the four calls
        // above.
        const QList<QUrl> expected = {QUrl(DocsPageURL(9, {})), QUrl(QString(kFacebookPage)),
                                      QUrl(QString(kTwitterPage)), QUrl(QString(kFeedbackAddress))};
        QCOMPARE(opened, expected);
        // The feedback constant has to carry its scheme, as it is opened like any other URL.
        QCOMPARE(opened.last().scheme(), u"mailto"_s);
        QCOMPARE(w.shell().FeedbackLbl()->isVisibleTo(&w), IsBetaBuild);
    }

    void updateCommands()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        FakeUpdates updates;
        updates.updateAct = w.shell().UpdateAct();
        // Without the update unit the command only disables itself.
        w.shell().UpdateAct()->trigger();
        QVERIFY(!w.shell().UpdateAct()->isEnabled());
        // The trigger above left the action disabled, and Qt ignores trigger() on a disabled
        // action.
        w.shell().UpdateAct()->setEnabled(true);
        w.shell().SetUpdateCommands(&updates);
        w.shell().UpdateAct()->trigger();
        QCOMPARE(updates.checks, 1);
        // The action must be disabled before the check starts, not after it, so that a second
        // press cannot start another one.
        QVERIFY(!updates.enabledAtCheck);
        w.shell().UpdateAct()->trigger(); // disabled: a second press starts nothing
        QCOMPARE(updates.checks, 1);

        // Install: the waiting file first, else the reported address, https only.
        QList<QUrl>& opened = f.fake->fakeWorkspace().openedUrls;
        opened.clear();
        // A plain http address must open nothing, while the same address with https is opened
        // once.
        updates.address = u"http://example.com/get"_s;
        w.shell().InstallUpdateActExecute();
        QVERIFY(opened.isEmpty());
        updates.address = u"https://example.com/get"_s;
        w.shell().InstallUpdateActExecute();
        QCOMPARE(opened, QList<QUrl>{QUrl(updates.address)});
        // No file is waiting to be installed here, so the address is used and the install route
        // stays untouched.
        QCOMPARE(f.window->installs, 0);
        // Detaches the fake, which is a local declared after the fixture and so destroyed before
        // the window.
        w.shell().SetUpdateCommands(nullptr);
    }

    void aboutBoxStaysOnScreen()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        bool shown = false;
        // The about box blocks its caller, so the checks are scheduled beforehand and run from the
        // box's own event loop.
        QTimer::singleShot(0, &w, [&] {
            TAbout* about = w.shell().AboutBox();
            QVERIFY(about != nullptr && about->isVisible());
            QCOMPARE(about->NameLabel->text(), u"Quorvel"_s + w.options().GetAppVersionStr(true));
            QCOMPARE(about->CheckBtn->text(), w.shell().UpdateAct()->text());
            QVERIFY(about->HyperLabel->text().contains(QString(kProductSite)));
            // Moved past the bottom-right corner of the screen: the box comes back inside.
            about->move(area.right() - 10, area.bottom() - 10);
            about->KeepInsideWorkArea();
            // frameGeometry() includes the title bar and borders, so the whole frame must be
            // inside, not just the contents.
            QVERIFY(area.contains(about->frameGeometry()));
            shown = true;
            // Closes the box, which lets AboutActExecute() return to the test.
            about->accept();
        });
        w.shell().AboutActExecute();
        QVERIFY(shown);
        TAbout* first = w.shell().AboutBox();
        // The second call blocks as well, so its closing is scheduled first; the box is looked up
        // when the timer fires, not now.
        QTimer::singleShot(0, &w, [&] { w.shell().AboutBox()->accept(); });
        w.shell().AboutActExecute();
        QCOMPARE(w.shell().AboutBox(), first); // kept for later calls
    }
};

QTEST_MAIN(TestShellLayout)
#include "TestShellLayout.moc"
