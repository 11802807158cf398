// SPDX-License-Identifier: GPL-3.0-or-later
// Find and replace over a listed document: where a search starts and which way it runs, the field choice
// ("All" is 1-13 for finding and 1-15 for replacing), the "*" patterns and letter case, wrapping back to
// the current action, actions without a row, the last point of a recorded path, counting replaced fields,
// and the dialog's Replace without a current row and its smallest size.
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListController.h"
#include "app/list/FindRepDlg.h"
#include "app/list/FindReplace.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

struct FindFixture {
    TMacroFile doc;
    ActionListController list{&doc};
    TFindReplace finder{list};
    int modified = 0;

    FindFixture()
    {
        // Rows: 0 text "Hello World", 1 wait with the comment "hello", 2 text "hello", 3 window "Editor",
        // 4 text "{#get name}", 5 click at x 100, 6 key press counted 7 times.
        add(10, [](TMacroAction& a) { a.SetText(QStringLiteral("Hello World")); });
        add(7, [](TMacroAction& a) { a.SetComment(QStringLiteral("hello")); });
        add(10, [](TMacroAction& a) { a.SetText(QStringLiteral("hello")); });
        add(8, [](TMacroAction& a) { a.SetFieldValueText(Field::WindowTitle, QStringLiteral("Editor")); });
        add(10, [](TMacroAction& a) { a.SetText(QStringLiteral("{#get name}")); });
        add(3, [](TMacroAction& a) { a.SetParam3(100); });
        add(5, [](TMacroAction& a) { a.SetCount(7); });
        list.LoadRows();
        finder.MarkModified = [this] { ++modified; };
    }
    void add(int kind, const std::function<void(TMacroAction&)>& setup)
    {
        auto a = std::make_unique<TMacroAction>(&doc);
        a->SetActionType(TActionType(kind));
        setup(*a);
        doc.ActionList().Add(std::move(a));
    }
    void current(int row)
    {
        if (row < 0)
            list.SelectRow(-1, false);
        else
            list.SelectAndShowRow(row);
    }
};

} // namespace

class TestFindReplace : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<int>("start"); // the current row, -1 none
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found"); // the selected row, -1 nothing found

        QTest::newRow("equal, any field, from the start") << -1 << true << 0 << "hello" << 1;
        QTest::newRow("equal, any case") << -1 << true << 8 << "HELLO" << 1;
        QTest::newRow("equal text only") << -1 << true << 1 << "hello" << 2;
        QTest::newRow("contains") << -1 << true << 0 << "*world*" << 0;
        QTest::newRow("starts with, next") << 0 << true << 0 << "hello*" << 1;
        QTest::newRow("starts with, wraps forwards") << 2 << true << 0 << "hello*" << 0;
        QTest::newRow("previous") << 2 << false << 0 << "hello*" << 1;
        QTest::newRow("wraps backwards") << 0 << false << 0 << "hello*" << 2;
        QTest::newRow("backwards without a row starts at the end") << -1 << false << 0 << "hello" << 2;
        QTest::newRow("ends with") << -1 << true << 2 << "*tor" << 3;
        QTest::newRow("only match is the current action") << 0 << true << 0 << "*world*" << 0;
        QTest::newRow("the stored placeholder") << -1 << true << 0 << "{#get name}" << 4;
        QTest::newRow("x among all fields") << -1 << true << 0 << "100" << 5;
        QTest::newRow("x alone") << -1 << true << 10 << "100" << 5;
        QTest::newRow("count is no finding field") << -1 << true << 0 << "7" << -1;
        QTest::newRow("count alone") << -1 << true << 15 << "7" << 6;
        QTest::newRow("trimmed search text") << -1 << true << 2 << "  editor\n" << 3;
        QTest::newRow("no match") << 3 << true << 0 << "zzz" << -1;
    }

    void find()
    {
        QFETCH(int, start);
        QFETCH(bool, forward);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, found);
        FindFixture f;
        f.current(start);
        QCOMPARE(f.finder.FindText(text, field, forward), found >= 0);
        if (found >= 0) {
            QCOMPARE(f.list.GridRow(), found);
            QCOMPARE(f.list.SelectedRows(), (std::vector<int>{found}));
        } else {
            QCOMPARE(f.list.GridRow(), start);
        }
    }

    void emptyDocumentFindsNothing()
    {
        TMacroFile doc;
        ActionListController list(&doc);
        TFindReplace finder(list);
        QVERIFY(!finder.FindText(QStringLiteral("*"), 0, true));
        QVERIFY(!finder.FindText(QStringLiteral("*"), 0, false));
    }

    void actionsWithoutRowsAreSkipped()
    {
        // A collapsed group's member and a point of a recorded path have no row; the path's last point
        // selects the listed move.
        TMacroFile doc;
        buildDocument(doc, QStringLiteral("Gt t*$ m m m t"));
        doc.ActionList()[1]->SetText(QStringLiteral("inner"));
        doc.ActionList()[4]->SetParam1(555);
        doc.ActionList()[5]->SetText(QStringLiteral("after"));
        ActionListController list(&doc);
        list.LoadRows();
        QCOMPARE(list.RowOfAction(doc.ActionList()[1]), -1);
        TFindReplace finder(list);
        QVERIFY(!finder.FindText(QStringLiteral("inner"), 1, true));
        QVERIFY(finder.FindText(QStringLiteral("555"), 10, true));
        QCOMPARE(list.CurrentAction(), doc.ActionList()[2]);
        // A filtered kind does not count either.
        doc.SetShowMouseMoves(false);
        list.DoViewFilterChanged();
        list.SelectRow(-1, false);
        QVERIFY(!finder.FindText(QStringLiteral("555"), 10, true));
        QVERIFY(finder.FindText(QStringLiteral("after"), 0, true));
    }

    void replaceCountsFields()
    {
        FindFixture f;
        f.doc.ActionList()[2]->SetComment(QStringLiteral("hello"));
        // Text and comment of row 2, the comment of row 1.
        QCOMPARE(f.finder.ReplaceAll(QStringLiteral("hello"), QStringLiteral("bye"), 0), 3);
        QCOMPARE(f.doc.ActionList()[2]->Text(), QStringLiteral("bye"));
        QCOMPARE(f.doc.ActionList()[2]->Comment(), QStringLiteral("bye"));
        QCOMPARE(f.doc.ActionList()[1]->Comment(), QStringLiteral("bye"));
        QCOMPARE(f.modified, 2);
        // The key press count is a replacing field of "All" (the duration is not).
        QCOMPARE(f.finder.ReplaceAll(QStringLiteral("7"), QStringLiteral("8"), 0), 1);
        QCOMPARE(f.doc.ActionList()[6]->Count(), 8);
        QCOMPARE(f.finder.ReplaceAll(QStringLiteral("*o w*"), QStringLiteral("-"), 1), 1);
        QCOMPARE(f.doc.ActionList()[0]->Text(), QStringLiteral("Hell-orld"));
        QCOMPARE(f.finder.ReplaceAll(QStringLiteral("zzz"), QStringLiteral("-"), 0), 0);
    }

    void replaceAllLeavesPathPoints()
    {
        TMacroFile doc;
        buildDocument(doc, QStringLiteral("m m"));
        doc.ActionList()[0]->SetParam1(555);
        doc.ActionList()[1]->SetParam1(555);
        ActionListController list(&doc);
        list.LoadRows();
        QVERIFY(!doc.ActionList()[1]->Visible());
        TFindReplace finder(list);
        QCOMPARE(finder.ReplaceAll(QStringLiteral("555"), QStringLiteral("556"), 10), 1);
        QCOMPARE(doc.ActionList()[0]->Param1(), 556);
        QCOMPARE(doc.ActionList()[1]->Param1(), 555);
    }

    void dialogReplaceWithoutCurrentRow()
    {
        FindFixture f;
        TFindRepDlg dlg(f.finder);
        QCOMPARE(dlg.FieldCombo->currentIndex(), 0);
        QCOMPARE(dlg.FieldCombo->count(), 17);
        dlg.FindMemo->setPlainText(QStringLiteral("hello"));
        dlg.RepMemo->setPlainText(QStringLiteral("bye"));
        dlg.RepBtnClick();
        QCOMPARE(f.modified, 0);
        QCOMPARE(f.list.GridRow(), 1);
        // Now on row 1: its comment is replaced, then the next match is found.
        dlg.RepBtnClick();
        QCOMPARE(f.doc.ActionList()[1]->Comment(), QStringLiteral("bye"));
        QCOMPARE(f.list.GridRow(), 2);
        QString message;
        dlg.ShowMessage = [&message](const QString& text) { message = text; };
        dlg.RepAllBtnClick();
        QCOMPARE(message, QStringLiteral("Replaced 1 occurences."));
    }

    /// The find field tells how a text matches (whole fields unless "*" stands for the rest): while it is
    /// empty and as its tip once a text is typed.
    void dialogShowsTheMatchRule()
    {
        FindFixture f;
        TFindRepDlg dlg(f.finder);
        const QString rule = dlg.FindMemo->placeholderText();
        QVERIFY2(rule.contains(u"whole fields"_qs) && rule.contains(u"*text*"_qs), qPrintable(rule));
        QCOMPARE(dlg.FindMemo->toolTip(), rule);
    }

    void dialogSizeClamps()
    {
        FindFixture f;
        TFindRepDlg dlg(f.finder);
        dlg.show();
        dlg.resize(200, 100);
        QTRY_COMPARE(dlg.size(), QSize(TFindRepDlg::kMinWidth, TFindRepDlg::kMinHeight));
        dlg.resize(600, 400);
        QTRY_COMPARE(dlg.size(), QSize(600, 400));
        // The two edits share the height above the field caption.
        QCOMPARE(dlg.FindMemo->height(), dlg.RepMemo->height());
        QVERIFY(dlg.RepMemo->geometry().bottom() < dlg.FieldCombo->geometry().top());
    }
};

QTEST_MAIN(TestFindReplace)
#include "TestFindReplace.moc"
