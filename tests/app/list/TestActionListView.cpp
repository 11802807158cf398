// SPDX-License-Identifier: GPL-3.0-or-later
// The action list's view driven like a user: keys and clicks against the controller's ordered selection,
// double-click counting, cell editing of labels, the keys that leave as signals, the selection timer and
// the comment column's width.
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

using IntList = QList<int>;

// A shown view over a controller and a document, driven by synthetic mouse and key events. The
// view refers to the controller and the controller to the document, so the declaration order below
// keeps each alive longer than its user. Tests act through the view and then check the
// controller's selection, which keeps the order in which rows were picked.
struct ViewFixture {
    explicit ViewFixture(const QString& spec)
    {
        SetCurrentMacro(&doc);
        buildDocument(doc, spec);
        list.LoadRows();
        // A fixed size makes the cell rectangles used for clicking independent of the platform's
        // default window size.
        view.resize(640, 320);
        view.show();
    }
    ~ViewFixture() { SetCurrentMacro(nullptr); }
    QPoint cell(int row, int column = ActionListController::ActCol) const
    {
        // The rectangle is in viewport coordinates, which is why the mouse events below go to the
        // viewport and not to the view.
        return view.visualRect(view.Model()->index(row, column)).center();
    }
    void click(int row, Qt::KeyboardModifiers mods = {}, int column = ActionListController::ActCol)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, cell(row, column));
    }
    IntList selected() const
    {
        IntList rows(list.SelectedRows().begin(), list.SelectedRows().end());
        // Drops the picking order, so a test can name the set of rows only. Tests that care about
        // the order read SelectedRows, SelFirst or SelLast.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    TMacroFile doc;
    ActionListController list{&doc};
    ActionListView view{list};
};

// Eight actions without groups or neighbouring moves, so nothing folds and row i shows action i,
// from 0 to 7.
constexpr char kEight[] = "c k w t p m c k";

} // namespace

// Except for the empty-list case each test works on rows that are really on screen, and each ends
// with the row check, so a gesture that gives the right selection but damages the rows still
// fails.
class TestActionListView : public QObject
{
    Q_OBJECT

private slots:
    void keysMoveTheOrderedSelection_data();
    void keysMoveTheOrderedSelection();
    void pressInsideAMultiSelectionWaitsForTheRelease();
    void controlClicksToggle();
    void selectRowMinusOne_data();
    void selectRowMinusOne();
    void shiftDoubleClickOnlyResetsTheCount();
    void duplicateLabelTypedInGetsASuffix();
    void keysThatLeaveAsSignals_data();
    void keysThatLeaveAsSignals();
    void releaseStartsTheSelectionTimer();
    void commentColumnKeepsItsMinimum();
};

void TestActionListView::keysMoveTheOrderedSelection_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys"); // S+ holds Shift
    QTest::addColumn<IntList>("selected");
    QTest::addColumn<int>("selFirst");
    QTest::addColumn<int>("selLast");
    QTest::newRow("Shift+Down") << 2 << "S+Down" << IntList{2, 3} << 2 << 3;
    // The second key moves the far end back onto the anchor, and the row it leaves is deselected.
    QTest::newRow("Shift+Down then Shift+Up") << 2 << "S+Down S+Up" << IntList{2} << 2 << 2;
    // The far end goes from 2 to 1 to 0 while the anchor stays at 2. SelLast is then smaller than
    // SelFirst: the two follow the order of selecting, not the position.
    QTest::newRow("Shift+Up twice keeps the anchor") << 2 << "S+Up S+Up" << IntList{0, 1, 2} << 2 << 0;
    QTest::newRow("Shift+End") << 2 << "S+End" << IntList{2, 3, 4, 5, 6, 7} << 2 << 7;
    QTest::newRow("Down") << 2 << "Down" << IntList{3} << 3 << 3;
    // At either edge the key neither wraps around nor clears the selection.
    QTest::newRow("Up at the top stays") << 0 << "Up" << IntList{0} << 0 << 0;
    QTest::newRow("Down at the end stays") << 7 << "Down" << IntList{7} << 7 << 7;
    QTest::newRow("Home and End") << 4 << "Home End" << IntList{7} << 7 << 7;
}

void TestActionListView::keysMoveTheOrderedSelection()
{
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(IntList, selected);
    QFETCH(int, selFirst);
    QFETCH(int, selLast);
    ViewFixture f(QString::fromLatin1(kEight));
    f.list.SelectRow(start, true);
    // Each word is copied so that its "S+" prefix can be cut off.
    for (QString key : keys.split(QLatin1Char(' '))) {
        Qt::KeyboardModifiers mods;
        if (key.startsWith(QStringLiteral("S+"))) {
            mods = Qt::ShiftModifier;
            key.remove(0, 2);
        }
        // Any word other than Up, Down and Home is sent as End, so the data rows may use only
        // these four names.
        const Qt::Key code = key == QStringLiteral("Up")     ? Qt::Key_Up
                             : key == QStringLiteral("Down") ? Qt::Key_Down
                             : key == QStringLiteral("Home") ? Qt::Key_Home
                                                             : Qt::Key_End;
        QTest::keyClick(&f.view, code, mods);
    }
    QCOMPARE(f.selected(), selected);
    QCOMPARE(f.list.SelFirst(), selFirst);
    QCOMPARE(f.list.SelLast(), selLast);
    CHECK_ROWS(f.list);
}

void TestActionListView::pressInsideAMultiSelectionWaitsForTheRelease()
{
    ViewFixture f(QString::fromLatin1(kEight));
    f.list.SelectRange(1, 3);
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, f.cell(2));
    // A press on a row that is already selected leaves all three selected, so the selection is
    // still whole while the button is down.
    QCOMPARE(f.selected(), (IntList{1, 2, 3}));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, f.cell(2));
    // Only the release without a move in between reduces the selection to the clicked row.
    QCOMPARE(f.selected(), IntList{2});
    QCOMPARE(f.list.GridRow(), 2);
    CHECK_ROWS(f.list);
}

void TestActionListView::controlClicksToggle()
{
    ViewFixture f(QString::fromLatin1(kEight));
    f.click(1);
    f.click(3, Qt::ControlModifier);
    // Compared unsorted: the rows stand in the order of the clicks.
    QCOMPARE(f.list.SelectedRows(), (std::vector<int>{1, 3}));
    f.click(1, Qt::ControlModifier);
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{3});
    // The last click landed on row 1 but removed it, so the current row is 3, the one still
    // selected.
    QCOMPARE(f.list.GridRow(), 3);
    // Shift extends from the first selected row, which stays the anchor.
    f.click(5, Qt::ShiftModifier);
    QCOMPARE(f.selected(), (IntList{3, 4, 5}));
    QCOMPARE(f.list.SelFirst(), 3);
    CHECK_ROWS(f.list);
}

void TestActionListView::selectRowMinusOne_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<IntList>("selected");
    // The rows are 0 to 2, so -1 resolves to row 2.
    QTest::newRow("rows, no current row: the last") << "c k w" << IntList{2};
    QTest::newRow("no rows: nothing") << "" << IntList{};
}

void TestActionListView::selectRowMinusOne()
{
    QFETCH(QString, spec);
    QFETCH(IntList, selected);
    ViewFixture f(spec);
    // The precondition of the test: a freshly loaded list has no current row.
    QCOMPARE(f.list.GridRow(), -1);
    f.list.SelectRow(-1, true);
    QCOMPARE(f.selected(), selected);
    // Qt's own selection has to agree with the controller's, or the view would highlight other
    // rows than the commands act on.
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), selected.size());
    CHECK_ROWS(f.list);
}

void TestActionListView::shiftDoubleClickOnlyResetsTheCount()
{
    ViewFixture f(QString::fromLatin1(kEight));
    QSignalSpy doubleClicks(&f.view, &ActionListView::ActionDoubleClicked);
    f.click(1);
    f.click(4, Qt::ShiftModifier);
    // The second click on the same row would complete a double-click. With Shift held it only
    // keeps the range 1 to 4 and sets the count back.
    f.click(4, Qt::ShiftModifier);
    QCOMPARE(doubleClicks.count(), 0);
    QCOMPARE(f.selected(), (IntList{1, 2, 3, 4}));
    // The count starts again: one more click is a first click, two make a double-click.
    f.click(4);
    // If the Shift clicks had still counted, this single click would already raise the signal.
    QCOMPARE(doubleClicks.count(), 0);
    f.click(4);
    QCOMPARE(doubleClicks.count(), 1);
    // The signal carries the column first and the row second.
    QCOMPARE(doubleClicks.at(0).at(0).toInt(), int(ActionListController::ActCol));
    QCOMPARE(doubleClicks.at(0).at(1).toInt(), 4);
    CHECK_ROWS(f.list);
}

void TestActionListView::duplicateLabelTypedInGetsASuffix()
{
    ViewFixture f(QStringLiteral("cl k w"));
    int modified = 0;
    // Counts how often the list reports a modified document.
    f.list.Hooks().SetModified = [&](bool) { ++modified; };
    f.click(1, {}, ActionListController::LabelCol);
    // The first click makes the row current and the second one on the same label cell opens the
    // editor.
    f.click(1, {}, ActionListController::LabelCol);
    // Item views create their cell editors as children of the viewport, so the search starts
    // there.
    QLineEdit* editor = f.view.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Makes the typed text replace whatever the editor holds instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("L0"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits from the event loop.
    QTRY_COMPARE(f.doc.ActionList()[1]->LabelName(), QStringLiteral("L0_2"));
    QCOMPARE(f.view.Model()->index(1, ActionListController::LabelCol).data().toString(), QStringLiteral("L0_2"));
    // Typing the label and giving it a suffix count as one change.
    QCOMPARE(modified, 1);
    CHECK_ROWS(f.list);
}

void TestActionListView::keysThatLeaveAsSignals_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("command");
    const int ctrl = int(Qt::ControlModifier);
    using LC = ActionListView::ListCommand;
    QTest::newRow("select all") << int(Qt::Key_A) << ctrl << "command" << int(LC::SelectAll);
    QTest::newRow("copy") << int(Qt::Key_C) << ctrl << "command" << int(LC::Copy);
    QTest::newRow("cut") << int(Qt::Key_X) << ctrl << "command" << int(LC::Cut);
    QTest::newRow("paste") << int(Qt::Key_V) << ctrl << "command" << int(LC::Paste);
    // Deleting is Control with Backspace here.
    QTest::newRow("delete") << int(Qt::Key_Backspace) << ctrl << "command" << int(LC::Delete);
    QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << "insert" << -1;
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << "return" << -1;
    // The same key as for Copy, told apart only by the missing Control.
    QTest::newRow("a letter") << int(Qt::Key_C) << 0 << "letter" << -1;
    // The empty name matches none of the four signals, so each count is expected to be zero.
    QTest::newRow("a letter with Alt: nothing") << int(Qt::Key_C) << int(Qt::AltModifier) << "" << -1;
}

void TestActionListView::keysThatLeaveAsSignals()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, signal);
    QFETCH(int, command);
    ViewFixture f(QString::fromLatin1(kEight));
    f.list.SelectRow(2, true);
    QSignalSpy commands(&f.view, &ActionListView::CommandKey);
    QSignalSpy inserts(&f.view, &ActionListView::InsertKeyPressed);
    QSignalSpy returns(&f.view, &ActionListView::ReturnPressed);
    QSignalSpy letters(&f.view, &ActionListView::LetterTyped);
    QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(mods));
    // All four spies are checked for every key, so a key that raises its own signal and a second
    // one fails as well.
    QCOMPARE(commands.count(), signal == QStringLiteral("command") ? 1 : 0);
    QCOMPARE(inserts.count(), signal == QStringLiteral("insert") ? 1 : 0);
    QCOMPARE(returns.count(), signal == QStringLiteral("return") ? 1 : 0);
    QCOMPARE(letters.count(), signal == QStringLiteral("letter") ? 1 : 0);
    // A command of -1 means that no command signal is expected, and then there is no first entry
    // to read.
    if (command >= 0)
        QCOMPARE(int(commands.at(0).at(0).value<ActionListView::ListCommand>()), command);
    if (!letters.isEmpty())
        QCOMPARE(letters.at(0).at(0).toString(), QStringLiteral("c"));
    // The view only reports the key. Even Select All leaves row 2 selected alone, since carrying
    // out the command is up to the receiver.
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{2});
    CHECK_ROWS(f.list);
}

void TestActionListView::releaseStartsTheSelectionTimer()
{
    ViewFixture f(QString::fromLatin1(kEight));
    TMacroAction* shown = nullptr;
    int calls = 0;
    // Records the last action handed over and the number of calls, so a doubled call shows up as
    // well as a wrong action.
    f.view.SetOverlayHook([&](TMacroAction* a) {
        shown = a;
        ++calls;
    });
    f.click(5);
    // The click does not call the hook at once; it starts a timer, and the waiting comparison
    // below runs the event loop until the timer fires.
    QVERIFY(f.view.SelectionTimer().isActive());
    QTRY_COMPARE(calls, 1);
    QCOMPARE(shown, f.doc.ActionList()[5]);
    // Moving by key from row 5 to row 6 leads to the same delayed call as a click.
    QTest::keyClick(&f.view, Qt::Key_Down);
    QTRY_COMPARE(calls, 2);
    QCOMPARE(shown, f.doc.ActionList()[6]);
    CHECK_ROWS(f.list);
}

void TestActionListView::commentColumnKeepsItsMinimum()
{
    ViewFixture f(QString::fromLatin1(kEight));
    f.view.resize(900, 300);
    // Lets the resize take effect before the width is read.
    QApplication::processEvents();
    const int wide = f.view.columnWidth(ActionListController::ComCol);
    // In a wide view the column takes more than its minimum, so the shrinking below really tests
    // the limit.
    QVERIFY(wide > 100);
    f.view.resize(200, 300);
    QApplication::processEvents();
    // At 200 pixels too little room is left for the column, and it stops at 100 instead of
    // shrinking with the view.
    QCOMPARE(f.view.columnWidth(ActionListController::ComCol), 100);
    f.view.SetShowLineNumbers(true);
    // The line number column needs room of its own, which must not come out of the comment
    // column's minimum.
    QCOMPARE(f.view.columnWidth(ActionListController::ComCol), 100);
    CHECK_ROWS(f.list);
}

// The view is a widget and needs a full QApplication, unlike the controller and model tests.
QTEST_MAIN(TestActionListView)
#include "TestActionListView.moc"
