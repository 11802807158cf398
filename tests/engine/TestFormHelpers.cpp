// SPDX-License-Identifier: GPL-3.0-or-later
// Bringing one of the program's own forms to the front and asking whether it is minimized, offscreen, through
// the fake platform's window service.
#include "engine/ui/FormHelpers.h"

#include "platform/fake/FakePlatform.h"

#include <QTest>
#include <QWidget>

using namespace qv;

class TestFormHelpers : public QObject
{
    Q_OBJECT

private slots:
    // The top-level window of the form is the one brought forward; bringing it back restores it.
    void bringFormToFrontAsksForTheTopLevelWindow()
    {
        auto fake = platform::createFakePlatform();
        QWidget form;
        auto* button = new QWidget(&form);
        form.show();
        const auto wid = int64_t(form.winId());
        fake->fakeWindows().setOwnWindowMinimized(wid, true);
        BringFormToFront(fake->fakeWindows(), button);
        QCOMPARE(fake->fakeWindows().calls(), QStringList{QStringLiteral("front %1").arg(wid)});
        QVERIFY(!TFormHelper::IsWindowMinimized(fake->fakeWindows(), &form));
        BringFormToFront(fake->fakeWindows(), nullptr);
        QCOMPARE(fake->fakeWindows().calls().size(), 1);
    }

    void isWindowMinimized_data()
    {
        QTest::addColumn<bool>("shown");         // the form has a native window
        QTest::addColumn<bool>("ownState");      // the form's own state says minimized
        QTest::addColumn<bool>("systemSays");    // the window service says minimized
        QTest::addColumn<bool>("minimized");
        QTest::newRow("never shown") << false << false << false << false;
        QTest::newRow("shown, normal") << true << false << false << false;
        QTest::newRow("minimized by the form") << true << true << false << true;
        QTest::newRow("iconified by the system") << true << false << true << true;
    }
    void isWindowMinimized()
    {
        QFETCH(bool, shown);
        QFETCH(bool, ownState);
        QFETCH(bool, systemSays);
        QFETCH(bool, minimized);
        auto fake = platform::createFakePlatform();
        QWidget form;
        if (shown) {
            if (ownState)
                form.showMinimized();
            else
                form.show();
            fake->fakeWindows().setOwnWindowMinimized(int64_t(form.winId()), systemSays);
        }
        QCOMPARE(TFormHelper::IsWindowMinimized(fake->fakeWindows(), &form), minimized);
        QVERIFY(!TFormHelper::IsWindowMinimized(fake->fakeWindows(), nullptr));
    }
};

QTEST_MAIN(TestFormHelpers)
#include "TestFormHelpers.moc"
