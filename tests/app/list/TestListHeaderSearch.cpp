// SPDX-License-Identifier: GPL-3.0-or-later
// The search boxes in the list's header over a small document (offscreen): where the boxes lie with and
// without line numbers, the label and comment searches (prefix, letter case, wrapping both ways, the only
// match being the current action, a match without a row), the button rule by column width, the line-number
// box, the label index and drop-down as labels come, change and go, and the editors' label list and action
// walk. The focus sequences need a real window manager: TestHeaderSearchX11.
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"
#include "app/list/ListHeaderSearch.h"
#include "model/MacroActions.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

using C = ActionListController;

// Builds a small document with its action list, view and header search, so that a test can drive
// the search directly and read the outcome from the controller's current row and selection or from
// the controls themselves. The controller works on the document, the view on the controller, and
// the search on both, which fixes the order in which they are made and the reverse order in which
// they go. The document is the current macro for as long as the search and the view exist. The
// tests call the search's methods, click or type into its boxes, or change labels in the document
// and then look at what followed.
struct HeaderFixture {
    TMacroFile doc;
    ActionListController list{&doc};
    std::unique_ptr<ActionListView> view;
    std::unique_ptr<TListHeaderSearch> search;

    /// `labels`: one entry per action (wait actions), empty for none; `comments` likewise (may be shorter).
    explicit HeaderFixture(const QStringList& labels, const QStringList& comments = {}, const QString& spec = {})
    {
        // The document becomes the current macro before any action is made or labelled, and the
        // destructor takes it back only after the search and the view are gone.
        SetCurrentMacro(&doc);
        if (!spec.isEmpty())
            buildDocument(doc, spec);
        // The number of labels alone decides how many actions are added, so comments beyond that
        // number are ignored. With a spec, these actions come behind the ones the spec made.
        for (int i = 0; i < labels.size(); ++i) {
            auto a = makeAction(doc, 7);
            a->SetLabelName(labels[i]);
            if (i < comments.size())
                a->SetComment(comments[i]);
            doc.ActionList().Add(std::move(a));
        }
        // The actions went straight into the document, past the controller, so the rows have to be
        // built from it before the view is made.
        list.LoadRows();
        view = std::make_unique<ActionListView>(list);
        view->resize(800, 300);
        view->show();
        search = std::make_unique<TListHeaderSearch>(list, *view);
        // The labels were set before the search existed, so it has to read them from the document
        // once; later changes reach it without this call.
        search->ReindexDocument();
        search->CreateControls();
    }
    ~HeaderFixture()
    {
        // Explicit resets, although the members would go in this order anyway: both must be gone
        // before the current macro is cleared below.
        search.reset();
        view.reset();
        SetCurrentMacro(nullptr);
    }
    QHeaderView* header() const { return view->horizontalHeader(); }
    // A negative row means no current action and an empty selection; other rows are selected and
    // scrolled to.
    void current(int row)
    {
        if (row < 0)
            list.SelectRow(-1, false);
        else
            list.SelectAndShowRow(row);
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < search->LabelDropDown->count(); ++i)
            out << search->LabelDropDown->itemText(i);
        return out;
    }
    /// The number of visible header cells left of the widget (its cell's index).
    int cellOf(const QWidget* w) const
    {
        // The boxes are children of the header's viewport, so their x and the section positions
        // share one origin. The comparison is strict: a box starting exactly at its own cell's
        // left edge does not count that cell.
        int cell = 0;
        for (int c = 0; c < C::kColumnCount; ++c)
            if (!header()->isSectionHidden(c) && header()->sectionViewportPosition(c) < w->x())
                ++cell;
        return cell;
    }
};

// Rows 0 and 2 match "St", row 3 matches only "st", and rows 1 and 4 have no label. The expected
// rows in the label search table follow from this layout.
const QStringList kLabels = {QStringLiteral("Start"), QString(), QStringLiteral("Stop"), QStringLiteral("start"),
                             QString()};

} // namespace

class TestListHeaderSearch : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<bool>("lineNumbers");
        QTest::addColumn<int>("labelCell");
        QTest::addColumn<int>("commentCell");
        // A visible line-number column puts one more cell in front of both boxes, hence 4 and 5
        // instead of 3 and 4.
        QTest::newRow("with line numbers") << true << 4 << 5;
        QTest::newRow("without") << false << 3 << 4;
    }
    void placement()
    {
        QFETCH(bool, lineNumbers);
        QFETCH(int, labelCell);
        QFETCH(int, commentCell);
        // A header click opens a search box only if the document has something to find in that
        // column, so one comment is needed besides the labels.
        HeaderFixture f(kLabels, {QStringLiteral("note")});
        f.view->SetShowLineNumbers(lineNumbers);
        f.search->LayoutControls();
        f.search->HeaderClicked(C::LabelCol);
        f.search->HeaderClicked(C::ComCol);
        f.search->HeaderClicked(C::LNCol);
        // isHidden() asks for the widget's own state and does not depend on whether its parents
        // are on screen, as isVisible() would.
        QVERIFY(!f.search->LabelDropDown->isHidden());
        QVERIFY(!f.search->CommentEdit->isHidden());
        QCOMPARE(f.search->NumEdit->isHidden(), !lineNumbers);
        QCOMPARE(f.cellOf(f.search->LabelDropDown), labelCell);
        QCOMPARE(f.cellOf(f.search->CommentEdit), commentCell);
        QCOMPARE(f.search->LabelDropDown->x(), f.header()->sectionViewportPosition(C::LabelCol));
        // The box and its buttons fill the cell, the next button at its right edge.
        const QRect cell(f.header()->sectionViewportPosition(C::LabelCol), 0, f.header()->sectionSize(C::LabelCol),
                         f.header()->height());
        // QRect::right() is left + width - 1; both sides use it, so the offset cancels out.
        QCOMPARE(f.search->LblSearchNextBtn->geometry().right(), cell.right());
        QCOMPARE(f.search->LblSearchNextBtn->width(), 21);
        // The 42 is the two buttons of 21 pixels each; the drop-down gets the rest of the cell.
        QCOMPARE(f.search->LabelDropDown->width() + 42, cell.width());
        if (lineNumbers)
            QCOMPARE(f.search->NumEdit->x(), f.header()->sectionViewportPosition(C::LNCol));
        // The header texts are empty while the boxes lie over them.
        QCOMPARE(f.view->Model()->headerData(C::LabelCol, Qt::Horizontal).toString(), QString());
        // A column resized: the box follows.
        f.header()->resizeSection(C::ActCol, f.header()->sectionSize(C::ActCol) + 30);
        // No LayoutControls() call stands between the resize and this check: the search has to
        // notice the header's change by itself.
        QCOMPARE(f.search->LabelDropDown->x(), f.header()->sectionViewportPosition(C::LabelCol));
        f.search->ShowLabelSearch(false);
        QCOMPARE(f.view->Model()->headerData(C::LabelCol, Qt::Horizontal).toString(), QStringLiteral("Label"));
        // The controls are made once.
        QComboBox* box = f.search->LabelDropDown;
        f.search->CreateControls();
        QCOMPARE(f.search->LabelDropDown.data(), box);
        // Comparing the pointer alone would miss a second box created beside the first, so the
        // viewport's children are counted too.
        QCOMPARE(f.header()->viewport()->findChildren<QComboBox*>().size(), 1);
    }

    void headerClicks_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("comments");
        QTest::addColumn<bool>("labelOpens");
        QTest::addColumn<bool>("commentOpens");
        QTest::newRow("neither") << QStringList{QString(), QString()} << QStringList{} << false << false;
        QTest::newRow("labels") << QStringList{QStringLiteral("A"), QString()} << QStringList{} << true << false;
        // The comment belongs to the second action, so looking at the first action only would not
        // open the box.
        QTest::newRow("comments") << QStringList{QString(), QString()} << QStringList{QString(), QStringLiteral("c")}
                                  << false << true;
    }
    void headerClicks()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, comments);
        QFETCH(bool, labelOpens);
        QFETCH(bool, commentOpens);
        HeaderFixture f(labels, comments);
        f.search->HeaderClicked(C::LabelCol);
        f.search->HeaderClicked(C::ComCol);
        // A column without a search box must leave the other two boxes as they are.
        f.search->HeaderClicked(C::ActCol);
        QCOMPARE(!f.search->LabelDropDown->isHidden(), labelOpens);
        QCOMPARE(!f.search->CommentEdit->isHidden(), commentOpens);
        // Without line numbers the number box never opens.
        f.search->HeaderClicked(C::LNCol);
        QVERIFY(f.search->NumEdit->isHidden());
    }

    void labelSearch_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("found"); // the selected row afterwards, -1 none

        // Direction 0 searches from the current row, 1 onwards and 2 backwards. From row 2, "St"
        // onwards passes "start" in row 3 because of its case, wraps, and ends at row 0; backwards
        // from row 0 it wraps to row 2.
        QTest::newRow("St from no row") << -1 << "St" << 0 << 0;
        QTest::newRow("St from row 1") << 1 << "St" << 0 << 2;
        QTest::newRow("st finds only start") << -1 << "st" << 0 << 3;
        QTest::newRow("next wraps forwards") << 2 << "St" << 1 << 0;
        QTest::newRow("previous wraps backwards") << 0 << "St" << 2 << 2;
        QTest::newRow("previous") << 2 << "St" << 2 << 0;
        // Without a match the current row stays, so the expected row equals the start row.
        QTest::newRow("nothing matches") << 1 << "x" << 1 << 1;
        // "Label" is the column's caption and no action's label, so this must behave like any text
        // that is not found.
        QTest::newRow("the header's own text is empty") << 1 << "Label" << 1 << 1;
    }
    void labelSearch()
    {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(int, dir);
        QFETCH(int, found);
        HeaderFixture f(kLabels);
        f.current(start);
        f.search->ShowLabelSearch(true);
        f.search->LabelDropDown->setEditText(text);
        f.search->SearchLabel(dir);
        QCOMPARE(f.list.GridRow(), found);
        // The current row alone would not show rows left selected from before; the search has to
        // leave exactly one.
        if (found >= 0)
            QCOMPARE(f.list.SelectedRows(), (std::vector<int>{found}));
    }

    void commentSearch()
    {
        // "Al" matches rows 0 and 2, so the searches below go to 0, then 2, then wrap to 0.
        HeaderFixture f({QString(), QString(), QString()}, {QStringLiteral("Alpha"), QString(), QStringLiteral("Al")});
        f.search->ShowCommentSearch(true);
        f.search->CommentEdit->setText(QStringLiteral("Al"));
        f.search->SearchComment(TListHeaderSearch::FromCurrent);
        QCOMPARE(f.list.GridRow(), 0);
        f.search->SearchComment(TListHeaderSearch::Next);
        QCOMPARE(f.list.GridRow(), 2);
        f.search->SearchComment(TListHeaderSearch::Next);
        QCOMPARE(f.list.GridRow(), 0);
        QVERIFY(f.search->ComSearchNextBtn->isEnabled());
        f.search->CommentEdit->setText(QStringLiteral("Alp"));
        // The text change alone must update the buttons. "Alp" matches only row 0, which is
        // already current, so there is nowhere to go in either direction.
        QVERIFY(!f.search->ComSearchNextBtn->isEnabled());
        QVERIFY(!f.search->ComSearchPrevBtn->isEnabled());
    }

    void onlyMatchIsCurrent()
    {
        HeaderFixture f({QString(), QString(), QStringLiteral("Solo")});
        // Three rows are selected with row 2 as the current one, so that the search at the end has
        // a selection to reduce.
        f.list.SelectRange(0, 2);
        f.list.SetGridRow(2);
        f.search->ShowLabelSearch(true);
        f.search->LabelDropDown->setEditText(QStringLiteral("So"));
        f.search->UpdateLabelSearchButtons();
        QVERIFY(!f.search->LblSearchNextBtn->isEnabled());
        QVERIFY(!f.search->LblSearchPrevBtn->isEnabled());
        QVERIFY(!f.search->CanSearchLabel(TListHeaderSearch::Next));
        // The search makes the current row the only selection without moving it.
        f.search->SearchLabel(TListHeaderSearch::Next);
        QCOMPARE(f.list.SelectedRows(), (std::vector<int>{2}));
    }

    void matchWithoutRowSelectsNothing()
    {
        // The three actions give two rows: action 0 leads the collapsed group, action 1 is hidden
        // inside it, and action 2 is row 1.
        HeaderFixture f({}, {}, QStringLiteral("Gw w*$ w"));
        // The index here counts actions in the document, not rows, so the label goes to the hidden
        // member.
        f.doc.ActionList()[1]->SetLabelName(QStringLiteral("Inside"));
        // Rows: the collapsed leader and the last wait.
        f.current(1);
        f.search->ShowLabelSearch(true);
        f.search->LabelDropDown->setEditText(QStringLiteral("In"));
        f.search->SearchLabel(TListHeaderSearch::FromCurrent);
        QCOMPARE(f.list.GridRow(), 1);
        QCOMPARE(f.list.SelectedRows(), (std::vector<int>{1}));
    }

    void buttonsByWidth_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        // The pairs lie on both sides of each limit: the label column shows its buttons from 85
        // pixels, the comment column from 64.
        QTest::newRow("label 84") << int(C::LabelCol) << 84 << false;
        QTest::newRow("label 85") << int(C::LabelCol) << 85 << true;
        QTest::newRow("comment 63") << int(C::ComCol) << 63 << false;
        QTest::newRow("comment 64") << int(C::ComCol) << 64 << true;
    }
    void buttonsByWidth()
    {
        QFETCH(int, column);
        QFETCH(int, width);
        QFETCH(bool, shown);
        HeaderFixture f({QStringLiteral("A")}, {QStringLiteral("c")});
        // A stretched or content-sized section would not keep the width set next, so the column is
        // made interactive first.
        f.header()->setSectionResizeMode(column, QHeaderView::Interactive);
        f.header()->resizeSection(column, width);
        const bool label = column == C::LabelCol;
        label ? f.search->ShowLabelSearch(true) : f.search->ShowCommentSearch(true);
        QToolButton* prev = label ? f.search->LblSearchPrevBtn : f.search->ComSearchPrevBtn;
        QToolButton* next = label ? f.search->LblSearchNextBtn : f.search->ComSearchNextBtn;
        QCOMPARE(!prev->isHidden(), shown);
        QCOMPARE(!next->isHidden(), shown);
        // Hiding the box hides its buttons whatever the width.
        label ? f.search->ShowLabelSearch(false) : f.search->ShowCommentSearch(false);
        QVERIFY(prev->isHidden() && next->isHidden());
    }

    void lineNumberBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::newRow("not a number") << "abc" << -1;
        // Lines count from 1, so "2" means row 1. With three actions, 0 and 9 name no line, and
        // the list stays without a current row.
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("past the last line") << "9" << -1;
        QTest::newRow("line 2") << "2" << 1;
        QTest::newRow("blanks around") << " 3" << 2;
    }
    void lineNumberBox()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        HeaderFixture f({QString(), QString(), QString()});
        f.view->SetShowLineNumbers(true);
        f.search->HeaderClicked(C::LNCol);
        QVERIFY(!f.search->NumEdit->isHidden());
        // No Enter follows: the jump has to happen while typing.
        QTest::keyClicks(f.search->NumEdit, typed);
        QCOMPARE(f.list.GridRow(), row);
    }

    void dropDownFollowsLabels()
    {
        HeaderFixture f({QStringLiteral("B"), QString(), QStringLiteral("A")});
        // The drop-down is sorted, while the document holds B before A.
        QCOMPARE(f.items(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        TMacroAction* second = f.doc.ActionList()[1];
        second->SetLabelName(QStringLiteral("C"));
        QCOMPARE(f.items(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        // The index maps a label to its action, so a search result can be traced back to the very
        // object.
        QCOMPARE(f.search->LoadLabels().value(QStringLiteral("C")), second);
        second->SetLabelName(QStringLiteral("D"));
        QCOMPARE(f.items(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
        QVERIFY(!f.search->LoadLabels().contains(QStringLiteral("C")));
        second->SetLabelName(QString());
        QCOMPARE(f.items(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        // A freed action leaves at once.
        f.list.ClearRows();
        // Removes the action labelled B. This bypasses the controller, so the rows are cleared
        // before and loaded again after.
        f.doc.ActionList().Delete(0);
        f.list.LoadRows();
        QCOMPARE(f.items(), (QStringList{QStringLiteral("A")}));
        QVERIFY(!f.search->LoadLabels().contains(QStringLiteral("B")));
        // A copy's label does not enter the index; an action that joins the document later does.
        {
            // The copy dies at the end of this block. The check after it still expects "A", so the
            // copy's end must not take the original's label out of the index.
            TMacroAction copy(&f.doc);
            copy.Assign(f.doc.ActionList()[1]);
            // Lets updates that were put off run, so that a late entry would show up in the check.
            QCoreApplication::processEvents();
            QCOMPARE(f.items(), (QStringList{QStringLiteral("A")}));
        }
        auto fresh = makeAction(f.doc, 7);
        // The label is set while the action is still outside the document, so joining the document
        // has to bring it into the index.
        fresh->SetLabelName(QStringLiteral("E"));
        f.list.AppendAction(std::move(fresh), false, true, false);
        // The new label may arrive only through the event loop, so the comparison is repeated for
        // a while.
        QTRY_COMPARE(f.items(), (QStringList{QStringLiteral("A"), QStringLiteral("E")}));
        // A text typed into the box stays while the items change.
        f.search->LabelDropDown->setEditText(QStringLiteral("typed"));
        f.doc.ActionList()[0]->SetLabelName(QStringLiteral("F"));
        QCOMPARE(f.search->LabelDropDown->currentText(), QStringLiteral("typed"));
        // Emptying the document empties the drop-down.
        f.list.ClearRows();
        f.doc.Clear();
        QCOMPARE(f.search->LabelDropDown->count(), 0);
        QVERIFY(f.search->LoadLabels().isEmpty());
    }

    void pickingAnItemJumps()
    {
        HeaderFixture f(kLabels);
        f.current(0);
        f.search->ShowLabelSearch(true);
        // findText() is case-sensitive by default, so this finds "start" and not "Start" in row 0.
        const int index = f.search->LabelDropDown->findText(QStringLiteral("start"));
        QVERIFY(index >= 0);
        f.search->LabelDropDown->setCurrentIndex(index);
        // Qt emits activated() only when the user picks an item, not for setCurrentIndex(), so the
        // test emits it itself.
        emit f.search->LabelDropDown->activated(index);
        QCOMPARE(f.list.GridRow(), 3);
    }

    void indexingDuringLoad()
    {
        HeaderFixture f({QStringLiteral("old")});
        // Starts with an empty index: the labels known so far are dropped although their actions
        // are still in the document.
        f.search->BeginIndexing();
        QVERIFY(f.search->LoadLabels().isEmpty());
        // This action belongs to the document but is not in its list. During indexing, setting its
        // label is enough to enter it. It is declared after the fixture and so is destroyed while
        // the search still exists.
        TMacroAction loaded(&f.doc);
        loaded.SetLabelName(QStringLiteral("new"));
        QCOMPARE(f.search->LoadLabels().value(QStringLiteral("new")), &loaded);
        f.search->FillLabelDropDown();
        QCOMPARE(f.items(), QStringList{QStringLiteral("new")});
    }

    void labelNames()
    {
        HeaderFixture f({QStringLiteral("B"), QString(), QStringLiteral("A"), QStringLiteral("B")});
        QStringList names{QStringLiteral("A")};
        // Names already in the list are kept and not added twice: A is there, so only B is
        // appended.
        f.search->GetLabelNames(names);
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QStringList fresh;
        f.search->GetLabelNames(fresh);
        // New names come in document order, not sorted, and the second B is left out.
        QCOMPARE(fresh, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    }

    void iterateActions_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("stopAt"); // index at which the walk sets Stop, -1 never
        QTest::addColumn<QList<int>>("visited");
        QTest::newRow("empty") << 0 << -1 << true << -1 << QList<int>{};
        // Without a current row the walk starts at the last action in both directions, so forwards
        // it visits just that one.
        QTest::newRow("no row: from the last, forwards") << 3 << -1 << true << -1 << QList<int>{2};
        QTest::newRow("no row: from the last, backwards") << 3 << -1 << false << -1 << QList<int>{2, 1, 0};
        QTest::newRow("from the current row") << 4 << 1 << true << -1 << QList<int>{1, 2, 3};
        // The action at which Stop is set is still visited: 3, then 2, and the walk ends before 1.
        QTest::newRow("stopped") << 4 << 3 << false << 2 << QList<int>{3, 2};
    }
    void iterateActions()
    {
        QFETCH(int, actions);
        QFETCH(int, current);
        QFETCH(bool, forward);
        QFETCH(int, stopAt);
        QFETCH(QList<int>, visited);
        HeaderFixture f(QStringList(actions, QString()));
        f.current(current);
        QList<int> seen;
        f.search->IterateActions(forward, [&](TMacroAction& action, bool& stop, int index) {
            // A failed QCOMPARE here leaves only the callback, not the test; the action is then
            // missing from the list, so the comparison at the end fails too.
            QCOMPARE(f.doc.ActionList()[index], &action);
            seen << index;
            // Indexes are never negative, so a stopAt of -1 lets the walk run to its end.
            stop = index == stopAt;
        });
        QCOMPARE(seen, visited);
    }
};

// The test shows real widgets and therefore needs the application object that QTEST_MAIN creates.
QTEST_MAIN(TestListHeaderSearch)
#include "TestListHeaderSearch.moc"
