// SPDX-License-Identifier: GPL-3.0-or-later
// The Variable Explorer over the real variable store, offscreen.
#include "app/variables/VarsViewDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/FakeDialogService.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace Qt::StringLiterals;

namespace {

// Exercises the Variable Explorer dialog against the process-wide variable store, with a fake
// clipboard, fake displays and scripted dialogs. Apart from the check of the header arrow, the
// cases build an Explorer, change the store or call the dialog's handlers, and read the result
// from the list model, the preview or the fakes. Changes in the store reach the list by
// notification, with no refresh call. The dialog also loads what the store holds when it is built,
// so the store is reset around each case.
QByteArray pngBytes(QColor colour = Qt::red, QSize size = QSize(8, 4))
{
    QImage image(size, QImage::Format_ARGB32);
    // The pixels of a new QImage are uninitialised, so it is the fill that makes the bytes the
    // same on each call.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// The rows as "name=cell text", separated by blanks.
QString rows(const TVarsViewDlg& dlg)
{
    // A picture has no cell text and appears as "p=", just like an empty text; a list without rows
    // gives an empty string.
    QStringList out;
    for (int r = 0; r < dlg.VarModel->rowCount(); ++r)
        out.append(dlg.VarModel->Cell(0, r) + u'=' + dlg.VarModel->Cell(1, r));
    return out.join(u' ');
}

/// Whether the value cell's in-place editor is open.
bool editing(const TVarsViewDlg& dlg)
{
    // An item view creates its editors as children of the viewport, and a closed one can linger
    // there until its deferred deletion, so being found isn't enough: it must be visible too.
    const auto* editor = dlg.VarList->viewport()->findChild<QLineEdit*>();
    return editor != nullptr && editor->isVisible();
}

// The dialog gets plain pointers to the fakes, so they are declared before it: members are built
// in this order and destroyed in reverse. The store isn't a member but the global one, so
// variables set before an Explorer exists show up in it as well.
struct Explorer {
    std::unique_ptr<platform::FakePlatform> fake = platform::createFakePlatform();
    test::FakeDialogService dialogs;
    TVarsViewDlg dlg{VariableStore(), TVarsViewServices{fake->clipboard.get(), fake->displays.get(), &dialogs}};
    [[nodiscard]] TVariableStore& store() const { return VariableStore(); }
    // Compares the displayed name with exact case and gives -1 when no row has it. Sorting and
    // removals shift the rows, so a result holds only until the next such change.
    [[nodiscard]] int rowOf(const QString& name) const
    {
        for (int r = 0; r < dlg.VarModel->rowCount(); ++r)
            if (dlg.VarModel->Cell(0, r) == name)
                return r;
        return -1;
    }
    // An unknown name passes row -1 on to the model, so the variable has to be set before it is
    // selected.
    void select(int col, const QString& name) const
    {
        dlg.VarList->setCurrentIndex(dlg.VarModel->index(rowOf(name), col));
    }
};

} // namespace

class TestVarsViewDlg : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetVariableStore(); }
    void cleanup() { ResetVariableStore(); }

    void placement_data()
    {
        // -1 keeps the order in which the variables were added, 0 sorts by the name column and 1
        // by the value column.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("script"); // n=v sets a text, n# a picture, -n is the maps' removal of n
        QTest::addColumn<QString>("expected");
        QTest::newRow("unsorted add") << -1 << true << "b=2 a=1 c=3" << "b=2 a=1 c=3";
        QTest::newRow("unsorted update in place") << -1 << true << "b=2 a=1 b=9" << "b=9 a=1";
        QTest::newRow("unsorted remove") << -1 << true << "b=2 a=1 c=3 -a" << "b=2 c=3";
        // A text update keeps its row, but a change from text to picture gives the variable a new
        // row at the end: p starts before q and finishes after it.
        QTest::newRow("unsorted picture replaces text") << -1 << true << "p=1 q=2 p#" << "q=2 p=";
        QTest::newRow("name asc add") << 0 << true << "b=2 A=1 c=3" << "A=1 b=2 c=3";
        QTest::newRow("name asc update in place") << 0 << true << "a=1 b=2 a=9" << "a=9 b=2";
        QTest::newRow("name asc remove") << 0 << true << "a=1 b=2 c=3 -b" << "a=1 c=3";
        QTest::newRow("name desc add") << 0 << false << "b=2 a=1 c=3" << "c=3 b=2 a=1";
        QTest::newRow("name desc update in place") << 0 << false << "b=2 a=1 a=7" << "b=2 a=7";
        QTest::newRow("value asc add") << 1 << true << "x=3 y=1 z=2" << "y=1 z=2 x=3";
        // Sorted by value, an update has to move the row: y is first with 1, and with 9 it belongs
        // behind z=2 and x=3. Sorted by name, an update leaves the place alone.
        QTest::newRow("value asc update moves") << 1 << true << "x=3 y=1 z=2 y=9" << "z=2 x=3 y=9";
        QTest::newRow("value asc remove") << 1 << true << "x=3 y=1 z=2 -z" << "y=1 x=3";
        QTest::newRow("value desc add") << 1 << false << "x=3 y=1 z=2" << "x=3 z=2 y=1";
        QTest::newRow("value desc update moves") << 1 << false << "x=3 y=1 z=2 x=0" << "z=2 y=1 x=0";
        // Names that differ only in case share one row, which stays in its place and takes over
        // the latest spelling and value.
        QTest::newRow("case variants share a row") << -1 << true << "Name=1 k=5 NAME=2" << "NAME=2 k=5";
        // The row belongs to the latest spelling, so the removal of "Name" must not touch the row
        // that now reads "NAME"; the next case removes it with the exact spelling.
        QTest::newRow("removing the other spelling keeps it") << -1 << true << "Name=1 NAME=2 -Name" << "NAME=2";
        QTest::newRow("removing the exact spelling") << -1 << true << "Name=1 NAME=2 -NAME" << "";
        QTest::newRow("case variants by name") << 0 << true << "abc=1 b=0 ABC=2" << "ABC=2 b=0";
    }

    void placement()
    {
        QFETCH(int, mode);
        QFETCH(bool, ascending);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        Explorer e;
        // Sorting is set while the list is still empty, so the steps below test the placing of
        // single rows and not the sorting of a filled list.
        e.dlg.SetSortMode(mode);
        e.dlg.SetSortDir(ascending);
        for (const QString& step : script.split(u' ')) {
            if (step.startsWith(u'-'))
                e.store().OnValueRemoved(step.mid(1), false);
            else if (step.endsWith(u'#'))
                e.store().SetVariableBytes(step.chopped(1), pngBytes());
            else
                e.store().SetVariable(step.section(u'=', 0, 0), step.section(u'=', 1));
        }
        QCOMPARE(rows(e.dlg), expected);
    }

    void loadsAndClears()
    {
        VariableStore().SetVariable(u"t"_s, u"1"_s);
        VariableStore().SetVariableBytes(u"p"_s, pngBytes());
        // Built after the variables are set, so this covers the loading of a filled store;
        // elsewhere the rows come from notifications.
        Explorer e;
        QCOMPARE(rows(e.dlg), u"t=1 p="_s);
        // A cleared store within one update: no row is removed on its own, and the list ends empty.
        e.dlg.BeginVarUpdate();
        e.dlg.Clear();
        VariableStore().Clear();
        e.dlg.EndVarUpdate();
        QCOMPARE(rows(e.dlg), QString());
        // With no variable selected, the label takes the place of the text and picture previews.
        QVERIFY(!e.dlg.PreviewLbl->isHidden());
        // The hooks are back after the update.
        VariableStore().SetVariable(u"n"_s, u"2"_s);
        QCOMPARE(rows(e.dlg), u"n=2"_s);
    }

    void resetAllKeepsRowsEmpty()
    {
        TMacroFile doc;
        // The document takes ownership and hands back a plain pointer, so it must live as long as
        // the action is used as a setter.
        TMacroAction* setter = doc.ActionList().Add(std::make_unique<TMacroAction>(&doc));
        Explorer e;
        e.dlg.SetSortMode(1);
        // The handler does nothing, as the case asks only whether the jump is offered.
        e.dlg.fOnJumpToAction = [](TMacroAction*) {};
        e.store().SetVariable(u"t"_s, u"text"_s, setter);
        e.store().SetVariableBytes(u"p"_s, pngBytes(), setter);
        e.select(0, u"t"_s);
        e.dlg.VarsPopupPopup();
        QVERIFY(e.dlg.GoToDefAct->isEnabled());

        e.dlg.ResetAllActExecute();
        // Reset all keeps both names. The text becomes empty, and p leaves the map of binary
        // values for the map of texts, with an empty value. The setters are forgotten too, so the
        // next popup disables the jump.
        QCOMPARE(e.dlg.VarModel->rowCount(), 2);
        QVERIFY(e.store().VarBinValues().empty());
        QCOMPARE(e.store().GetVariable(u"t"_s), QString());
        QCOMPARE(e.store().VarValues().count(u"p"_s), std::size_t(1));
        QVERIFY(e.store().VarSetters().empty());
        e.dlg.VarsPopupPopup();
        QVERIFY(!e.dlg.GoToDefAct->isEnabled());
        QVERIFY(e.dlg.ResetAllAct->isEnabled());

        // Reset of one picture: the row stays with an empty value.
        e.store().SetVariableBytes(u"p"_s, pngBytes());
        e.select(1, u"p"_s);
        // The handler works on the selected variable, so the selection above has to come first.
        e.dlg.ResetActExecute();
        QVERIFY(!e.store().HasBinaryValue(u"p"_s));
        QVERIFY(e.rowOf(u"p"_s) >= 0);
        QCOMPARE(e.dlg.VarModel->rowCount(), 2);
    }

    void pausedEditChangesOnlyTheValue()
    {
        TMacroFile doc;
        TMacroAction* setter = doc.ActionList().Add(std::make_unique<TMacroAction>(&doc));
        Explorer e;
        // With sorting by value on, the change from "1" to "zz" would move the row if an edit were
        // placed like any other new value.
        e.dlg.SetSortMode(1);
        e.store().SetVariable(u"a"_s, u"1"_s, setter);
        e.store().SetVariable(u"b"_s, u"2"_s);
        e.store().SetVariableBytes(u"p"_s, pngBytes());
        // Taken before the edit, since an edit by hand must leave both the change time and the
        // setter as they were.
        const QDateTime stamped = e.store().VarChangeTimes().at(u"a"_s);
        e.dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));

        // Not paused: a double click opens no editor.
        const int rowA = e.rowOf(u"a"_s);
        // The handler takes the column first and the row second, the reverse of the model's
        // index().
        e.dlg.VarListCellDblClick(1, rowA);
        QVERIFY(!editing(e.dlg));

        e.dlg.SetCanEditVars(true);
        // A picture cell never opens an editor.
        e.dlg.VarListCellDblClick(1, e.rowOf(u"p"_s));
        QVERIFY(!editing(e.dlg));

        e.select(1, u"a"_s);
        e.dlg.VarListCellDblClick(1, rowA);
        QVERIFY(editing(e.dlg));
        auto* editor = e.dlg.VarList->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->setText(u"zz"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor's commit may reach the store only once the event loop runs, so the comparison
        // is retried instead of made once.
        QTRY_COMPARE(e.store().GetVariable(u"a"_s), u"zz"_s);
        QCOMPARE(e.store().VarChangeTimes().at(u"a"_s), stamped);
        QCOMPARE(e.store().Setter(u"a"_s), setter);
        QCOMPARE(e.rowOf(u"a"_s), rowA); // not re-sorted, though "zz" sorts last
        QCOMPARE(e.dlg.VarModel->Cell(1, rowA), u"zz"_s);
    }

    void copy_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text"); // "#": a picture
        QTest::addColumn<QString>("copiedText");
        QTest::addColumn<bool>("copiedPicture");
        // The column decides what is copied: column 0 gives the variable's name, column 1 its
        // value.
        QTest::newRow("name column") << 0 << "hello" << "v" << false;
        QTest::newRow("value column") << 1 << "hello" << "hello" << false;
        QTest::newRow("picture") << 1 << "#" << "" << true;
        QTest::newRow("empty text") << 1 << "" << "" << false;
    }

    void copy()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, copiedText);
        QFETCH(bool, copiedPicture);
        Explorer e;
        if (text == u"#")
            e.store().SetVariableBytes(u"v"_s, pngBytes(Qt::blue));
        else
            e.store().SetVariable(u"v"_s, text);
        e.dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));
        e.dlg.VarList->setFocus();
        e.select(column, u"v"_s);
        e.dlg.EditCopySelActExecute();
        // value_or() makes a clipboard without text equal to one with an empty text; the picture
        // row and the empty row both expect "".
        QCOMPARE(e.fake->fakeClipboard().text().value_or(QString()), copiedText);
        QCOMPARE(!e.fake->fakeClipboard().image().isNull(), copiedPicture);
        if (copiedPicture)
            QCOMPARE(e.fake->fakeClipboard().image().pixelColor(0, 0), QColor(Qt::blue));
    }

    void selectionSurvivesResort()
    {
        Explorer e;
        // The order c, a, b is sorted in neither direction. Row 0 holds a when ascending and row 2
        // when descending, so a selection kept by row number would end on another name.
        for (const char* n : {"c", "a", "b"})
            e.store().SetVariable(QString::fromLatin1(n), QString::fromLatin1(n));
        e.select(0, u"a"_s);
        // Header clicks: a new column sorts ascending, the same column again flips the direction.
        e.dlg.VarListHeaderClick(0);
        QCOMPARE(e.dlg.SortMode(), 0);
        QVERIFY(e.dlg.SortDir());
        QCOMPARE(rows(e.dlg), u"a=a b=b c=c"_s);
        QCOMPARE(e.dlg.VarModel->Cell(0, e.dlg.VarList->currentIndex().row()), u"a"_s);
        e.dlg.VarListHeaderClick(0);
        QVERIFY(!e.dlg.SortDir());
        QCOMPARE(rows(e.dlg), u"c=c b=b a=a"_s);
        QCOMPARE(e.dlg.VarModel->Cell(0, e.dlg.VarList->currentIndex().row()), u"a"_s);
        e.dlg.VarListHeaderClick(1);
        QCOMPARE(e.dlg.SortMode(), 1);
        QCOMPARE(e.dlg.LastSelectedVar(), u"a"_s);
    }

    void preview()
    {
        Explorer e;
        // The value contains a variable label, which the preview must give back as written and not
        // replace with the value of "other".
        e.store().SetVariable(u"t"_s, u"Hi {#get other}"_s);
        e.store().SetVariableBytes(u"p"_s, pngBytes());
        QVERIFY(!e.dlg.PreviewLbl->isHidden());
        e.select(0, u"t"_s);
        QVERIFY(!e.dlg.PreviewMemo->isHidden());
        QVERIFY(e.dlg.PreviewImg->isHidden());
        QCOMPARE(e.dlg.PreviewMemo->GetText(), u"Hi {#get other}"_s);
        e.select(1, u"p"_s);
        QVERIFY(!e.dlg.PreviewImg->isHidden());
        // 8 by 4 is the default size of pngBytes(), so the preview holds the picture unscaled.
        QCOMPARE(e.dlg.PreviewImg->Picture().size(), QSize(8, 4));
        // With "preview last" a change selects and shows the changed variable.
        e.dlg.SetPreviewLast(true);
        // The picture p is selected at this point, so the change to t has to move the selection as
        // well as the preview.
        e.store().SetVariable(u"t"_s, u"new"_s);
        QCOMPARE(e.dlg.LastSelectedVar(), u"t"_s);
        QCOMPARE(e.dlg.PreviewMemo->GetText(), u"new"_s);
    }

    void saveToFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("proposed");
        // Characters that don't suit a file name are replaced, the slash by an underscore and the
        // colon by a hyphen. The suffix follows the kind of value, txt or png.
        QTest::newRow("text") << "a/b:c" << false << "a_b-c.txt";
        QTest::newRow("picture") << "shot" << true << "shot.png";
    }

    void saveToFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QFETCH(QString, proposed);
        Explorer e;
        // The literal is split after \x9F because the e that follows would be read as one more hex
        // digit. The two-byte letters and the CR LF show that saving changes neither the encoding
        // nor the line ends.
        const QByteArray bytes = picture ? pngBytes() : QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\nzwei");
        if (picture)
            e.store().SetVariableBytes(name, bytes);
        else
            e.store().SetVariable(name, QString::fromUtf8(bytes));
        e.select(0, name);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out"_s);
        // The answers are used up one per save dialog: the first save gets a path that can be
        // written, the second a path in a folder that doesn't exist.
        e.dialogs.answerSaveDlg({target, dir.filePath(u"missing/out"_s)});
        e.dlg.SaveFileActExecute();
        QCOMPARE(e.dialogs.saveDialogs().back().FileName, proposed);
        QCOMPARE(e.dialogs.saveDialogs().back().DefaultSuffix, proposed.section(u'.', -1));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes); // unchanged bytes; text as UTF-8 without a byte-order mark
        // A file that cannot be written: a clear error, nothing written.
        e.dlg.SaveFileActExecute();
        // One message after two saves also proves that the successful save raised none.
        QCOMPARE(e.dialogs.buttonsDialogs().size(), std::size_t(1));
        QVERIFY(e.dialogs.buttonsDialogs().back().Text.contains(u"missing"_s));
        QVERIFY(!QFile::exists(dir.filePath(u"missing/out"_s)));
    }

    void updatePosition_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<int>("left");
        // The window ends at 100 + 800 = 900, and the Explorer starts exactly there.
        QTest::newRow("room beside") << QRect(100, 50, 800, 600) << 900;
        // The window ends at 1200 + 600 = 1800, which leaves 120 of the display's 1920. The
        // Explorer doesn't fit there, so it starts at 1500 and covers the window's right part.
        QTest::newRow("no room: over the right edge") << QRect(1200, 50, 600, 600) << 1500;
    }

    void updatePosition()
    {
        QFETCH(QRect, main);
        QFETCH(int, left);
        Explorer e;
        platform::DisplayInfo d;
        // Points and pixels are equal, so no scaling enters the expected positions.
        d.boundsPt = d.boundsPx = QRect(0, 0, 1920, 1080);
        d.workAreaPt = d.workAreaPx = QRect(0, 0, 1920, 1040);
        e.fake->fakeDisplays().setDisplays({d});
        e.dlg.UpdatePosition(main);
        QCOMPARE(e.dlg.frameGeometry().x(), left);
        QCOMPARE(e.dlg.frameGeometry().y(), main.y());
        QCOMPARE(e.dlg.frameGeometry().height(), main.height());
    }

    void hintFromTheSecondMoveInARow()
    {
        Explorer e;
        e.store().SetVariable(u"a"_s, u"first"_s);
        e.store().SetVariable(u"b"_s, u"second"_s);
        e.dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));
        const auto at = [&e](int row) { return e.dlg.VarList->visualRect(e.dlg.VarModel->index(row, 1)).center(); };
        const auto hint = [&e](int row) { return e.dlg.VarModel->index(row, 1).data(Qt::ToolTipRole).toString(); };
        // The first move over a row merely records the row; the second one there fills the
        // tooltip. That is why two identical calls give different results.
        e.dlg.VarListMouseMove(at(0));
        QCOMPARE(hint(0), QString());
        e.dlg.VarListMouseMove(at(0));
        QCOMPARE(hint(0), u"first"_s);
        e.dlg.VarListMouseMove(at(1)); // another row: nothing until the next move there
        QCOMPARE(hint(1), QString());
        e.dlg.VarListMouseMove(at(1));
        QCOMPARE(hint(1), u"second"_s);
        e.dlg.VarListMouseMove(QPoint(5, e.dlg.VarList->viewport()->height() - 2)); // below the rows
        // -1 stands for no hinted row, so a later return to a row starts again without a hint.
        QCOMPARE(e.dlg.VarModel->HintRow(), -1);
    }

    void sortArrowPointsBySortDirection()
    {
        const QRect section(0, 0, 100, 24);
        const QPolygonF up = TVarListHeader::ArrowPolygon(section, true);
        const QPolygonF down = TVarListHeader::ArrowPolygon(section, false);
        // The arrow is 8 by 8, centred in the height, (24 - 8) / 2 = 8, and ends at 89 + 8 = 97, 3
        // short of the section's right edge.
        QCOMPARE(up.boundingRect(), QRectF(89, 8, 8, 8));
        QCOMPARE(up.first().y(), 8.0);   // apex on the top edge
        QCOMPARE(down.first().y(), 16.0); // apex on the bottom edge
    }
};

QTEST_MAIN(TestVarsViewDlg)
#include "TestVarsViewDlg.moc"
