// SPDX-License-Identifier: GPL-3.0-or-later
// The permission dialog over the fake platform's permissions and screen capture.
#include "app/shell/AccExDlg.h"

#include "app/settings/Theme.h"
#include "model/Translate.h"
#include "platform/fake/FakePlatform.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qv;

class TestAccExDlg : public QObject
{
    Q_OBJECT

private slots:
    // OK is enabled when each requested permission outside the low-priority set is granted. Disk
    // access is low priority here, so missing it does not block, and with no permissions requested
    // nothing can block, even with all three sources off.
    void okButton_data()
    {
        QTest::addColumn<int>("perms");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("captureWorks");
        QTest::addColumn<bool>("diskAccess");
        QTest::addColumn<bool>("ok");
        const int all = AccPerm(apAccessibility) | AccPerm(apScreenRecording) | AccPerm(apFullDiskAccess);
        QTest::newRow("everything granted") << all << true << true << true << true;
        QTest::newRow("disk access missing: low priority") << all << true << true << false << true;
        QTest::newRow("not trusted") << all << false << true << true << false;
        QTest::newRow("no capture") << all << true << false << true << false;
        QTest::newRow("input monitoring is never granted") << int(AccPerm(apInputMonitoring)) << true << true << true
                                                           << false;
        QTest::newRow("no rows") << 0 << false << false << false << true;
    }
    void okButton()
    {
        QFETCH(int, perms);
        QFETCH(bool, trusted);
        QFETCH(bool, captureWorks);
        QFETCH(bool, diskAccess);
        QFETCH(bool, ok);
        auto fake = platform::createFakePlatform();
        fake->fakePermissions().setTrusted(trusted);
        fake->fakeCapture().setFailing(!captureWorks);
        // The dialog works on plain pointers into the fake platform, so the fake is declared first
        // and outlives it.
        TAccExDlg dialog({fake->permissions.get(), fake->screenCapture.get(), [diskAccess] { return diskAccess; }});
        dialog.ShowPermissions(TAccPermissions(perms), AccPerm(apFullDiskAccess), 1502, 1498, 1499);
        QCOMPARE(dialog.OkEnabled(), ok);
        QCOMPARE(dialog.OKBtn->isEnabled(), ok);
        // 1498 is the caption of a granted row's button and 1499 that of a missing one; each row
        // must show the one matching its own state.
        for (int row = 0; row < dialog.RowCount(); ++row)
            QCOMPARE(dialog.RowButton(row)->text(), UiText(dialog.RowGranted(row) ? 1498 : 1499));
    }

    void grantedMeanwhile()
    {
        auto fake = platform::createFakePlatform();
        fake->fakePermissions().setTrusted(false);
        bool diskAccess = false;
        // Disk access is captured by reference, so changing the variable later changes what the
        // dialog finds on its next look.
        TAccExDlg dialog({fake->permissions.get(), fake->screenCapture.get(), [&diskAccess] { return diskAccess; }});
        dialog.ShowPermissions(AccPerm(apAccessibility) | AccPerm(apScreenRecording) | AccPerm(apFullDiskAccess),
                               AccPerm(apFullDiskAccess), 1502, 1498, 1499);
        QCOMPARE(dialog.RowCount(), 3);
        QCOMPARE(dialog.RowKind(0), apAccessibility);
        QVERIFY(!dialog.RowGranted(0));
        QVERIFY(!dialog.OkEnabled());
        // The user grants it in the system settings; the next tick of the timer sees it.
        fake->fakePermissions().setTrusted(true);
        // The slot is called directly, which spares the test the timer's wait of 1000 ms.
        dialog.CheckTimerTimer();
        QVERIFY(dialog.RowGranted(0));
        // Enough for OK although row 2, disk access, is still missing, because that row is low
        // priority.
        QVERIFY(dialog.OkEnabled());
        QVERIFY(!dialog.RowGranted(2));
        // The disk-access button opens the settings while access is missing, and only then.
        dialog.RowButtonClick(2);
        QCOMPARE(fake->fakePermissions().openedPanes().size(), std::size_t(1));
        diskAccess = true;
        dialog.RowButtonClick(2);
        // No timer tick came in between, so the click itself must have looked again; having found
        // access, it leaves the count of opened panes at 1.
        QVERIFY(dialog.RowGranted(2));
        QCOMPARE(fake->fakePermissions().openedPanes().size(), std::size_t(1));
        // The timer runs while the dialog shows.
        dialog.show();
        QVERIFY(dialog.CheckTimer->isActive());
        QCOMPARE(dialog.CheckTimer->interval(), 1000);
        dialog.accept();
        QVERIFY(!dialog.CheckTimer->isActive());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    /// The light look colours a missing permission's button as an alert and a granted one as good, and the
    /// colour follows the grant.
    void buttonsShowTheirStateInTheLook()
    {
        TTheme theme;
        // Applies the style sheet that gives the buttons their colours. The theme is bound to no
        // appearance and stays light.
        theme.LoadResources();
        auto fake = platform::createFakePlatform();
        fake->fakePermissions().setTrusted(false);
        TAccExDlg dialog({fake->permissions.get(), fake->screenCapture.get(), [] { return true; }});
        dialog.ShowPermissions(AccPerm(apAccessibility), 0, 1502, 1498, 1499);
        QPushButton* button = dialog.RowButton(0);
        // The dialog is never shown here, so the button has to be polished by hand before its
        // palette carries the style's colour.
        button->ensurePolished();
        QCOMPARE(button->palette().color(QPalette::ButtonText), QColor::fromRgba(ThemePalette(ThemeAlertColor)));
        fake->fakePermissions().setTrusted(true);
        dialog.CheckTimerTimer();
        // From 0xFFFF0000 to 0xFF008000. The test does not polish again, so the dialog must
        // refresh the button's style itself on the tick.
        QCOMPARE(button->palette().color(QPalette::ButtonText), QColor::fromRgba(ThemePalette(ThemeGoodColor)));
    }
};

QTEST_MAIN(TestAccExDlg)
#include "TestAccExDlg.moc"
