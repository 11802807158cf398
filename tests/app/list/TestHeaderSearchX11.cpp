// SPDX-License-Identifier: GPL-3.0-or-later
// The header's search boxes as a user meets them, on an X server with real keyboard focus: clicking the
// headers, typing, F3 round the matches, Escape twice, leaving an empty box, and the line-number box. With
// QV_SCREENSHOT_DIR set, pictures of the list with each box open are written there.
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"
#include "app/list/ListHeaderSearch.h"
#include "model/MacroActions.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qv;
using namespace qv::test;

namespace {

using C = ActionListController;

// Members are destroyed in reverse order, so the view, a child of top, goes with top while the
// list and the document it shows are still alive. The search object is declared last because it
// refers to both the list and the view.
struct Window {
    TMacroFile doc;
    ActionListController list{&doc};
    QWidget top;
    ActionListView* view = nullptr;
    std::unique_ptr<TListHeaderSearch> search;

    explicit Window(const QStringList& labels)
    {
        SetCurrentMacro(&doc);
        for (const QString& label : labels) {
            auto a = makeAction(doc, 7, 100);
            a->SetLabelName(label);
            // Only labelled actions get a comment, so in every test the rows with a label are also
            // the rows the comment box can find.
            a->SetComment(label.isEmpty() ? QString() : QStringLiteral("about ") + label);
            doc.ActionList().Add(std::move(a));
        }
        list.LoadRows();
        auto* layout = new QVBoxLayout(&top);
        view = new ActionListView(list, &top);
        layout->addWidget(view);
        top.resize(900, 320);
        search = std::make_unique<TListHeaderSearch>(list, *view);
        search->ReindexDocument();
        search->CreateControls();
        top.show();
        // The tests ask hasFocus(), which needs an active window. The focus is therefore set on
        // the list only after the window has become active.
        top.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&top));
        view->setFocus();
    }
    ~Window()
    {
        // The search goes first, while the view, the list and the current macro still exist. The
        // current macro is cleared before doc is destroyed, so no pointer to a dead document stays
        // behind.
        search.reset();
        SetCurrentMacro(nullptr);
    }
    void clickHeader(int column)
    {
        QHeaderView* h = view->horizontalHeader();
        // Aims at the middle of the section, in viewport coordinates because the viewport gets the
        // click: a section at 100 that is 80 wide is clicked at x = 140, away from the resize
        // handles at its edges.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    void shot(const char* name)
    {
        // Without the variable the call does nothing. The result of save() is not looked at, so
        // pictures never decide whether a test passes.
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            top.grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }
};

} // namespace

// Every test builds its own Window, so no selection, search text or open box carries over from one
// to the next.
class TestHeaderSearchX11 : public QObject
{
    Q_OBJECT

private slots:
    void labelHeaderWithoutLabelsOpensNothing()
    {
        Window w({QString(), QString()});
        w.clickHeader(C::LabelCol);
        // A polling check would pass at once here, as the box starts out hidden. The fixed wait
        // gives a box that opens late the time to show up.
        QTest::qWait(50);
        QVERIFY(w.search->LabelDropDown->isHidden());
        w.clickHeader(C::ComCol);
        QTest::qWait(50);
        QVERIFY(w.search->CommentEdit->isHidden());
    }

    void labelBoxKeysAndFocus()
    {
        // Rows 0 and 2 match "St". Row 3 differs only in case and must not match, which shows when
        // F3 goes from row 2 straight back to row 0.
        Window w({QStringLiteral("Start"), QString(), QStringLiteral("Stop"), QStringLiteral("start")});
        w.clickHeader(C::LabelCol);
        QComboBox* box = w.search->LabelDropDown;
        QTRY_VERIFY(box->hasFocus());
        // While the box is open the model gives an empty header text for the column; the end of
        // the test checks that it returns.
        QCOMPARE(w.view->Model()->headerData(C::LabelCol, Qt::Horizontal).toString(), QString());
        // Typing jumps to the first match from the current action on.
        QTest::keyClicks(box, QStringLiteral("St"));
        QCOMPARE(w.list.GridRow(), 0);
        w.shot("label-box-typed");
        // F3 steps on and wraps round; Shift+F3 steps back.
        QTest::keyClick(box, Qt::Key_F3);
        QCOMPARE(w.list.GridRow(), 2);
        QTest::keyClick(box, Qt::Key_F3);
        QCOMPARE(w.list.GridRow(), 0);
        QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w.list.GridRow(), 2);
        // Return steps forward like F3: from row 2 it wraps round to row 0.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.list.GridRow(), 0);
        // Escape clears and keeps the box; a second Escape gives the focus back to the list, and the empty box
        // closes with the header's text back.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(box->currentText(), QString());
        QVERIFY(!box->isHidden());
        QVERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(w.view->hasFocus());
        QTRY_VERIFY(box->isHidden());
        QCOMPARE(w.view->Model()->headerData(C::LabelCol, Qt::Horizontal).toString(), QStringLiteral("Label"));
        w.shot("label-box-closed");
    }

    void onlyMatchDisablesF3()
    {
        Window w({QString(), QStringLiteral("Solo"), QString()});
        // The current row is already the only match, so typing stays on it, both step buttons are
        // disabled and F3 must leave the row alone.
        w.list.SelectAndShowRow(1);
        w.clickHeader(C::LabelCol);
        QComboBox* box = w.search->LabelDropDown;
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, QStringLiteral("So"));
        QCOMPARE(w.list.GridRow(), 1);
        QVERIFY(!w.search->LblSearchNextBtn->isEnabled());
        QVERIFY(!w.search->LblSearchPrevBtn->isEnabled());
        QTest::keyClick(box, Qt::Key_F3);
        QCOMPARE(w.list.GridRow(), 1);
        w.shot("label-box-only-match");
    }

    void commentBoxKeysAndFocus()
    {
        Window w({QStringLiteral("A"), QString(), QStringLiteral("B")});
        w.clickHeader(C::ComCol);
        QLineEdit* box = w.search->CommentEdit;
        QTRY_VERIFY(box->hasFocus());
        // The comments are "about A", none and "about B", so the matches are rows 0 and 2 and F3
        // has to skip row 1.
        QTest::keyClicks(box, QStringLiteral("about"));
        QCOMPARE(w.list.GridRow(), 0);
        QTest::keyClick(box, Qt::Key_F3);
        QCOMPARE(w.list.GridRow(), 2);
        w.shot("comment-box");
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(box->text(), QString());
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(box->isHidden());
        QCOMPARE(w.view->Model()->headerData(C::ComCol, Qt::Horizontal).toString(), QStringLiteral("Comment"));
    }

    void lineNumberBox()
    {
        Window w({QString(), QString(), QString()});
        w.view->SetShowLineNumbers(true);
        // The line-number column has only just been shown, so the controls are laid out again
        // before its header is clicked.
        w.search->LayoutControls();
        w.clickHeader(C::LNCol);
        QLineEdit* box = w.search->NumEdit;
        QTRY_VERIFY(box->hasFocus());
        const auto typed = [&](const QString& text) {
            box->clear();
            // Dropping the current row before each input makes -1 mean that nothing was found;
            // otherwise a row left from the input before could pass as a result.
            w.list.SelectRow(-1, false);
            QTest::keyClicks(box, text);
            return w.list.GridRow();
        };
        QCOMPARE(typed(QStringLiteral("abc")), -1);
        QCOMPARE(typed(QStringLiteral("0")), -1);
        QCOMPARE(typed(QStringLiteral("9")), -1);
        // Typed numbers count from 1 and rows from 0, so "3" gives row 2, the last one. "0" and
        // "9" lie outside the three rows and select nothing, like text that is no number.
        QCOMPARE(typed(QStringLiteral("3")), 2);
        w.shot("line-number-box");
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(box->text(), QString());
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(box->isHidden());
        QVERIFY(w.view->hasFocus());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestHeaderSearchX11)
#include "TestHeaderSearchX11.moc"
