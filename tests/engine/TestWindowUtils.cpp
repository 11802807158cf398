// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/screen/WindowUtils.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

#include <algorithm>

#include <unistd.h>

using namespace qv;
using qv::platform::FakeWindow;

namespace {

// Checks how windows are found by point, by name and by front application, and how they are
// activated, raised and moved, all on a fake platform. Each data row or test builds its own
// desktop from one front-to-back table, so changes made by one do not reach the next. The expected
// ids follow from the table's order, layers, owners and overlapping bounds, so moving an entry can
// change many results. This process id stands for the program itself on that desktop.
constexpr int64_t kOwnPid = 4242;

struct Win {
    // Must not be -1, which the lookups return for no window.
    int64_t wid;
    int64_t pid;
    const char* owner; // nullptr: none reported
    const char* title; // nullptr: none reported
    QRect bounds;
    // Decides whether a lookup considers, passes over or stops at the window.
    int layer;
};

// Front to back.
const Win kDesktop[] = {
    {10, 7, "Menu", "", QRect(0, 0, 40, 40), 101},
    {11, 8, "Tip", "tip", QRect(100, 0, 40, 40), 25},
    {12, 9, "Panel", "Tools", QRect(200, 0, 40, 40), 3},
    {13, 20, nullptr, "ghost", QRect(300, 0, 40, 40), 0},
    {14, kOwnPid, "Quorvel", "Main", QRect(400, 0, 40, 40), 0},
    {15, 30, "Editor", "notes.txt - Editor", QRect(0, 0, 500, 100), 0},
    {16, 31, "Dock", "Dock", QRect(0, 500, 500, 20), 20},
    {18, 33, "Term", nullptr, QRect(3000, 3000, 50, 50), 0},
    {17, 32, "Finder", "Desktop", QRect(0, 0, 1000, 1000), -2147483624},
};

std::unique_ptr<platform::FakePlatform> makeDesktop()
{
    auto fake = platform::createFakePlatform();
    // Windows are added from the back of the table to the front, so the one added last is the
    // front-most.
    for (auto it = std::rbegin(kDesktop); it != std::rend(kDesktop); ++it) {
        FakeWindow w;
        w.entry.wid = it->wid;
        w.entry.pid = it->pid;
        // A missing owner or title leaves the string null, which the lookups treat as not
        // reported.
        if (it->owner != nullptr)
            w.entry.owner = QString::fromLatin1(it->owner);
        if (it->title != nullptr)
            w.entry.title = QString::fromLatin1(it->title);
        w.entry.bounds = it->bounds;
        w.entry.layer = it->layer;
        fake->desktop.addWindow(w);
    }
    // Makes window 14 the program's own; without it the own-window checks would have nothing to
    // match.
    fake->fakeWindows().setCurrentPid(kOwnPid);
    return fake;
}

} // namespace

class TestWindowUtils : public QObject
{
    Q_OBJECT

private slots:
    void windowAtPoint_data();
    void windowAtPoint();
    void findByName_data();
    void findByName();
    void frontAndOther();
    void actsOnWindows();
};

void TestWindowUtils::windowAtPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<qint64>("wid");
    QTest::addColumn<bool>("own");
    // The menu on layer 101 ends the search with no window, whereas the layers 25 and 20 in later
    // rows let it go on to what lies behind.
    QTest::newRow("pop-up menu hides the window behind") << QPoint(5, 5) << qint64(-1) << false;
    // The menu is 40 wide from x = 0, so its last column is 39 and x = 40 falls through to the
    // editor.
    QTest::newRow("right edge of the menu excluded") << QPoint(40, 5) << qint64(15) << false;
    QTest::newRow("layer 25 passed over") << QPoint(110, 5) << qint64(15) << false;
    QTest::newRow("floating panel taken") << QPoint(210, 5) << qint64(12) << false;
    // Window 13 covers the point on layer 0, but without an owner it is skipped in favour of the
    // editor behind it.
    QTest::newRow("no owner passed over") << QPoint(310, 5) << qint64(15) << false;
    QTest::newRow("own window") << QPoint(410, 5) << qint64(14) << true;
    QTest::newRow("bottom edge excluded") << QPoint(410, 40) << qint64(15) << false;
    QTest::newRow("dock above layer 19 passed over") << QPoint(10, 505) << qint64(17) << false;
    QTest::newRow("desktop gives the finder") << QPoint(900, 900) << qint64(17) << false;
    QTest::newRow("outside every window") << QPoint(2000, 5) << qint64(-1) << false;
}

void TestWindowUtils::windowAtPoint()
{
    QFETCH(QPoint, point);
    QFETCH(qint64, wid);
    QFETCH(bool, own);
    auto fake = makeDesktop();
    const TOSXWindowInfo info = WindowAtPoint(*fake->windows, point);
    QCOMPARE(info.WID, wid);
    if (wid == -1) {
        // No window at a point gives process id -1, while a failed search by name gives 0.
        QCOMPARE(info.PID, -1);
        QVERIFY(info.AppName.isEmpty() && info.WndName.isEmpty() && info.Bounds.isNull());
    }
    QCOMPARE(IsOwnWindowAtPoint(*fake->windows, point), own);
}

void TestWindowUtils::findByName_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("wid");
    QTest::newRow("exact app, title contains") << u"Editor"_qs << u"*notes*"_qs << qint64(15);
    // Finder and Dock are found despite their layers; Panel on layer 3 is not, as the row after
    // next shows.
    QTest::newRow("finder on any layer") << u"Finder"_qs << u"*"_qs << qint64(17);
    QTest::newRow("dock on layer 20") << u"Dock"_qs << u"Dock"_qs << qint64(16);
    QTest::newRow("panel not on layer 0") << u"Panel"_qs << u"Tools"_qs << qint64(-1);
    QTest::newRow("no owner reported") << u"*"_qs << u"ghost"_qs << qint64(-1);
    // Windows 10 to 12 are on other layers and 13 has no owner, so 14 is the first that fits. The
    // program's own window is not left out here.
    QTest::newRow("any app, front-most wins") << u"*"_qs << u"*"_qs << qint64(14);
    QTest::newRow("title differs") << u"Editor"_qs << u"other"_qs << qint64(-1);
    // An empty part ("????" in the file) stands for any value.
    QTest::newRow("any app, title contains") << QString() << u"*notes*"_qs << qint64(15);
    QTest::newRow("blank app, exact title") << u"  "_qs << u"Main"_qs << qint64(14);
    QTest::newRow("any app, any title: front-most") << QString() << QString() << qint64(14);
    QTest::newRow("app, any title") << u"Editor"_qs << QString() << qint64(15);
    // An empty title accepts a window that reports none, while the pattern * in the next row does
    // not.
    QTest::newRow("any title takes an untitled window") << u"Term"_qs << QString() << qint64(18);
    QTest::newRow("* wants a title") << u"Term"_qs << u"*"_qs << qint64(-1);
    QTest::newRow("any app still on layer 0 only") << QString() << u"Tools"_qs << qint64(-1);
    QTest::newRow("any app, an owner still needed") << QString() << u"ghost"_qs << qint64(-1);
    QTest::newRow("any app, no such title") << QString() << u"*qvterm*"_qs << qint64(-1);
}

void TestWindowUtils::findByName()
{
    QFETCH(QString, app);
    QFETCH(QString, title);
    QFETCH(qint64, wid);
    auto fake = makeDesktop();
    const TOSXWindowInfo info = FindWindowByName(*fake->windows, app, title);
    QCOMPARE(info.WID, wid);
    if (wid == -1)
        QCOMPARE(info.PID, 0);
    else
        QCOMPARE(info.Bounds, std::find_if(std::begin(kDesktop), std::end(kDesktop), [&](const Win& w) {
                                  // The search must hit, because its result is dereferenced: an
                                  // expected id other than -1 has to be in kDesktop.
                                  return w.wid == wid;
                              })->bounds);
}

void TestWindowUtils::frontAndOther()
{
    auto fake = makeDesktop();
    auto& w = *fake->windows;
    // Windows 10 to 13 are passed over as in the search by name, and 14 belongs to the program
    // itself, which leaves 15.
    QCOMPARE(FrontmostOtherWindow(w).WID, 15);
    fake->fakeWindows().setFrontmostPid(kOwnPid);
    QVERIFY(IsOwnAppFrontmost(w));
    QCOMPARE(FrontAppWindowInfo(w).WID, 14);
    // The application is still reported by its process id, but its panel on layer 3 does not count
    // as its window, so the window id is -1.
    fake->fakeWindows().setFrontmostPid(9); // only a floating panel
    const TOSXWindowInfo panel = FrontAppWindowInfo(w);
    QCOMPARE(panel.PID, 9);
    QCOMPARE(panel.WID, -1);
    QVERIFY(!IsOwnAppFrontmost(w));
    fake->fakeWindows().setFrontmostPid(31);
    QCOMPARE(FrontAppWindowInfo(w).WID, 16);
    QVERIFY(IsOwnProcess(w, kOwnPid));
    // GetPid asks the operating system, so it gives the real process id and not the 4242 set on
    // the fake.
    QCOMPARE(GetPid(), int64_t(::getpid()));
}

void TestWindowUtils::actsOnWindows()
{
    auto fake = makeDesktop();
    auto& w = *fake->windows;
    QCOMPARE(ActivateProcess(w, 30), 0);
    // The failed call is still recorded, which is why "activate 999" is in the expected list.
    QVERIFY(ActivateProcess(w, 999) < 0);
    TOSXWindowInfo editor = FindWindowByName(w, u"Editor"_qs, u"*"_qs);
    RaiseWindowByScript(w, editor);
    SetWindowBoundsByScript(w, editor, 5, 6, 70, 80);
    // Windows are addressed by title here. With an empty title, raising only activates the process
    // and setting bounds does nothing, so the two calls below add a single "activate 30".
    editor.WndName.clear();
    RaiseWindowByScript(w, editor);
    SetWindowBoundsByScript(w, editor, 1, 1, 1, 1);
    const QStringList expected{u"activate 30"_qs, u"activate 999"_qs, u"activate 30"_qs,
                               u"raise 30 Editor notes.txt - Editor"_qs,
                               u"bounds 30 Editor notes.txt - Editor 5,6,70,80"_qs, u"activate 30"_qs};
    QCOMPARE(fake->fakeWindows().calls(), expected);
    // The bounds from the first call remain, which shows that the later 1,1,1,1 had no effect.
    QCOMPARE(FindWindowByName(w, u"Editor"_qs, u"*"_qs).Bounds, QRect(5, 6, 70, 80));
}

QTEST_GUILESS_MAIN(TestWindowUtils)
#include "TestWindowUtils.moc"
