// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of the action list: the icon of every kind and button, the row styles, the layout of value texts
// with variable chips, and an offscreen render of a list that uses every column's special drawing.
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"
#include "app/settings/Theme.h"
#include "engine/screen/ScreenUtils.h"
#include "model/ActionFields.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {
using C = ActionListController;
using Parts = std::vector<TValuePart>;
} // namespace
// Checks the drawing rules first as plain functions and then as pixels. Icon index, row style and
// value layout are compared with tables, without painting anything; the last two tests show a real
// view over a small document, grab its viewport and read colours out of the cells. The theme
// palette and the current macro are global, so cleanup restores the first and the tests that set
// the second clear it themselves. Registering the two types at global scope lets the data tables
// carry them as columns.
Q_DECLARE_METATYPE(TRowStyleInput)
Q_DECLARE_METATYPE(Parts)

class TestActionListDrawing : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, so a row that switched to
    // the dark palette, or failed half way, cannot affect the next one.
    void cleanup() { SetThemePalette(false); }
    void imageOfEveryKind_data();
    void imageOfEveryKind();
    void imageOfGroupsAndDisabledActions();
    void rowStyle_data();
    void rowStyle();
    void valueParts_data();
    void valueParts();
    void rendersEveryColumn();
    void missingMacroFileColour();
};

// An image of -1 means no icon, as for kinds -1 and 13. Several kinds share an image: 32, 37, 38,
// 40 and 44 are not all alike, but 33, 37, 38, 40 and 44 all give 32.
void TestActionListDrawing::imageOfEveryKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("image");
    // kind -> image; kinds 1 and 3 by button below.
    const int table[][2] = {
        {-1, -1}, {0, 3},   {2, 8},   {4, 2},   {5, 2},   {6, 10},  {7, 1},   {8, 0},   {9, 11},  {10, 22},
        {11, 21}, {12, 12}, {13, -1}, {14, 13}, {15, 14}, {16, 9},  {17, 15}, {18, 16}, {19, 17}, {20, 18},
        {21, 19}, {22, 20}, {23, 36}, {24, 34}, {25, 35}, {26, 28}, {27, 25}, {28, 24}, {29, 31}, {30, 29},
        {31, 30}, {32, 33}, {33, 32}, {34, 37}, {35, 38}, {36, 39}, {37, 32}, {38, 32}, {39, 30}, {40, 32},
        {41, 11}, {42, 30}, {43, 36}, {44, 32}, {45, 1},
    };
    for (const auto& row : table)
        QTest::addRow("kind %d", row[0]) << row[0] << 0 << row[1];
    // For kinds 1 and 3 the icon depends on the button alone: buttons 3 and 4 share image 7, and
    // button 5 has none.
    const int buttons[][2] = {{0, 4}, {1, 6}, {2, 5}, {3, 7}, {4, 7}, {5, -1}};
    for (int kind : {1, 3})
        for (const auto& b : buttons)
            QTest::addRow("kind %d button %d", kind, b[0]) << kind << b[0] << b[1];
}

void TestActionListDrawing::imageOfEveryKind()
{
    QFETCH(int, kind);
    QFETCH(int, button);
    QFETCH(int, image);
    TMacroFile doc;
    auto a = makeAction(doc, kind, button);
    // A plain action that is neither disabled nor in a group gives the same icon whichever column
    // asks. The next test covers the cases where the columns differ.
    for (int column : {int(C::IconCol), int(C::ActCol), -1})
        QCOMPARE(ActionImageIndex(a.get(), column, false), image);
}

void TestActionListDrawing::imageOfGroupsAndDisabledActions()
{
    TMacroFile doc;
    // Index 0 leads an expanded group with the members 1, which is disabled, and 2; index 3 leads
    // a collapsed group with the member 4.
    buildDocument(doc, QStringLiteral("gc c*d c*$ Gk k*$"));
    ActionListController list(&doc);
    list.LoadRows();
    const auto at = [&](int i) { return doc.ActionList()[i]; };
    // In the icon column a leader shows its group state, 27 expanded and 26 collapsed. The action
    // column still shows the leader's own kind, here image 4 for a click.
    QCOMPARE(ActionImageIndex(at(0), C::IconCol), 27);
    QCOMPARE(ActionImageIndex(at(3), C::IconCol), 26);
    QCOMPARE(ActionImageIndex(at(0), C::ActCol), 4);
    // A member has no icon in the icon column, its kind's icon in the action column.
    QCOMPARE(ActionImageIndex(at(2), C::IconCol), -1);
    QCOMPARE(ActionImageIndex(at(2), C::ActCol), 4);
    // Disabled: 23 in any column, the kind's icon when the check is skipped.
    QCOMPARE(ActionImageIndex(at(1), C::ActCol), 23);
    QCOMPARE(ActionImageIndex(at(1), -1), 4);
    // The list's own leader test agrees with the model's, and so does the one by row that the cells use.
    for (int i = 0; i < doc.ActionList().Count(); ++i)
        QCOMPARE(list.GroupHasMembers(at(i)), at(i)->IsGroupActionWithChildren());
    for (int row = 0; row < list.RowCount(); ++row)
        QCOMPARE(list.RowHasGroupMembers(row), list.ActionOfRow(row)->IsGroupActionWithChildren());
    // The row count is one past the last row; asking about it must give false instead of reading
    // outside the rows.
    QVERIFY(!list.RowHasGroupMembers(list.RowCount()));
    CHECK_ROWS(list);
}

// The cases fix an order of precedence: an edited cell of a selected row, then the selection, the
// group colour, the window colour, and last the plain background. A group colour of 0 and a
// palette index of -1 stand for none.
void TestActionListDrawing::rowStyle_data()
{
    QTest::addColumn<TRowStyleInput>("in");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("text");
    const QRgb group = 0xFFE9FFC1;
    const QRgb black = 0xFF000000;
    // Names the fields in the order in which the aggregate is initialised, since a row of bare
    // booleans is easy to mix up.
    auto in = [](bool selected, bool edited, bool showFocus, QRgb groupColor, int palette, bool dark) {
        return TRowStyleInput{selected, edited, showFocus, groupColor, palette, dark};
    };
    QTest::newRow("plain") << in(false, false, true, 0, -1, false) << false << QRgb(0xFFFFFFFF) << black;
    QTest::newRow("selection beats the group colour")
        << in(true, false, true, group, 2, false) << true << QRgb(0xFF95CBFF) << black;
    QTest::newRow("an edited cell of a selected row")
        << in(true, true, true, group, -1, false) << true << QRgb(0xFF6AB6FF) << black;
    QTest::newRow("group colour") << in(false, false, true, group, -1, false) << true << group << black;
    QTest::newRow("group colour beats the window colour")
        << in(false, false, true, group, 3, false) << true << group << black;
    QTest::newRow("window colour") << in(false, false, true, 0, 2, false) << true << QRgb(0xFFFFE1D6) << black;
    // With the third flag off both the group and the window colour are ignored, so the result
    // equals the plain row even though both are given.
    QTest::newRow("window changes not listed: plain")
        << in(false, false, false, group, 2, false) << false << QRgb(0xFFFFFFFF) << black;
    // Worked out with the theme passed explicitly, so it does not depend on the palette in force
    // while the table is built.
    const QRgb darkGroup = AdjustColorForTheme(group, true);
    QTest::newRow("dark group colour") << in(false, false, true, group, -1, true) << true << darkGroup
                                       << ContrastTextColor(darkGroup);
    QTest::newRow("dark selection") << in(true, false, true, 0, -1, true) << true << QRgb(0xFF626262)
                                    << QRgb(0xFFFFFFFF);
}

void TestActionListDrawing::rowStyle()
{
    QFETCH(TRowStyleInput, in);
    QFETCH(bool, fill);
    QFETCH(QRgb, background);
    QFETCH(QRgb, text);
    // The palette is switched to match the input before the style is asked for, so that both
    // describe the same theme.
    SetThemePalette(in.Dark);
    const TRowStyle style = RowStyle(in);
    QCOMPARE(style.Fill, fill);
    QCOMPARE(style.Background, background);
    QCOMPARE(style.Text, text);
}

// Each part gives text, whether it is a chip, X and width. A chip is 4 wider than its text, so
// "name" takes 44 and the following text starts at X 44.
void TestActionListDrawing::valueParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<Parts>("parts");
    const QString e = QStringLiteral("\u2026");
    // Widths are 10 per character.
    QTest::newRow("chip then text") << QStringLiteral("{#get name} left") << 200
                                    << Parts{{QStringLiteral("name"), true, 0, 44},
                                             {QStringLiteral(" left"), false, 44, 50}};
    // Four characters and the ellipsis would take 50, the whole limit; the expected result keeps
    // three and takes 40.
    QTest::newRow("plain text cut at the edge")
        << QStringLiteral("abcdefghij") << 50 << Parts{{QStringLiteral("abc") + e, false, 0, 40}};
    // The chip takes 14 of 60 and leaves 46. Three characters with the ellipsis need 40 and four
    // would need 50, so three stay and the second chip is dropped.
    QTest::newRow("cut behind a chip, nothing after")
        << QStringLiteral("{#get v}xxxxxxxxxx{#get w}") << 60
        << Parts{{QStringLiteral("v"), true, 0, 14}, {QStringLiteral("xxx") + e, false, 14, 40}};
    QTest::newRow("first line only (CR)") << QStringLiteral("ab\r\ncd {#get v}") << 200
                                         << Parts{{QStringLiteral("ab"), false, 0, 20}};
    QTest::newRow("first line only (LF)") << QStringLiteral("{#get v}\nmore") << 200
                                         << Parts{{QStringLiteral("v"), true, 0, 14}};
    // A chip is never shortened: "long" keeps its 44 although the limit is 40, and the layout ends
    // there without the tail.
    QTest::newRow("a chip reaching the edge stops") << QStringLiteral("{#get long}tail") << 40
                                                    << Parts{{QStringLiteral("long"), true, 0, 44}};
}

void TestActionListDrawing::valueParts()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(Parts, parts);
    // The width function is passed in, so the expected numbers do not depend on an installed font.
    // The ellipsis counts as one character.
    const Parts got = LayoutValueParts(text, limit, [](const QString& s) { return 10 * int(s.size()); });
    // A failed comparison leaves the function, so the loop below cannot index past the end of a
    // shorter result.
    QCOMPARE(got.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        QCOMPARE(got[i].Text, parts[i].Text);
        QCOMPARE(got[i].IsVariable, parts[i].IsVariable);
        QCOMPARE(got[i].X, parts[i].X);
        QCOMPARE(got[i].Width, parts[i].Width);
    }
}

void TestActionListDrawing::rendersEveryColumn()
{
    TMacroFile doc;
    SetCurrentMacro(&doc);
    // The group is expanded and no action folds into another, so rows equal indexes. The pixel
    // checks further down rely on that when they use rows 2 and 4.
    buildDocument(doc, QStringLiteral("gcB c* x*$ t i e k"));
    const auto at = [&](int i) { return doc.ActionList()[i]; };
    at(0)->SetGroupColor(0xFFE9FFC1);
    at(2)->SetParam3(0x00FF00);
    at(3)->SetText(QStringLiteral("{#get name} after"));
    QImage picture(24, 12, QImage::Format_ARGB32);
    // One solid colour, so that a scaled picture can still be recognised from a single pixel.
    picture.fill(Qt::blue);
    at(4)->SetImageData(picture);
    at(5)->SetText(QStringLiteral("/nonexistent/missing.qvf"));
    at(6)->SetLabelName(QStringLiteral("label"));
    at(6)->SetComment(QStringLiteral("comment"));
    ActionListController list(&doc);
    list.LoadRows();
    ActionListView view(list);
    view.SetShowLineNumbers(true);
    view.resize(800, 260);
    view.show();
    // The last row is selected, which keeps the selection colour away from rows 2 and 4, where
    // single pixels are read.
    list.SelectRow(6, true);
    // Pending show, layout and selection events are handled before the picture is taken and cell
    // positions are read.
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    // Each column draws something besides its background on some row.
    for (int column = C::LNCol; column <= C::ComCol; ++column) {
        // Collected over all rows, because a column such as the label or the comment has content
        // in one row only.
        QSet<QRgb> colours;
        for (int row = 0; row < list.RowCount(); ++row) {
            // Shrunk by a pixel on each side so that lines at the cell's edge are not taken for
            // content.
            const QRect r = view.visualRect(view.Model()->index(row, column)).adjusted(1, 1, -1, -1);
            for (int y = r.top(); y <= r.bottom(); y += 1)
                for (int x = r.left(); x <= r.right(); x += 1)
                    colours.insert(shot.pixel(x, y));
        }
        QVERIFY2(colours.size() > 2, qPrintable(QStringLiteral("column %1 draws nothing").arg(column)));
    }
    // The swatch of the pixel-colour row and the picture of the image row are there.
    const QRect swatch = view.visualRect(view.Model()->index(2, C::ValCol));
    // Read 3 pixels inside the right edge at half height, where the swatch lies. Going through
    // QColor drops the alpha of the grabbed pixel.
    QCOMPARE(QColor(shot.pixel(swatch.right() - 3, swatch.center().y())), QColor(0, 255, 0));
    const QRect thumb = view.visualRect(view.Model()->index(4, C::ValCol));
    QCOMPARE(QColor(shot.pixel(thumb.center())), QColor(Qt::blue));
    SetCurrentMacro(nullptr);
    CHECK_ROWS(list);
}

void TestActionListDrawing::missingMacroFileColour()
{
    // The error colour follows the file: it goes once the file is made, at the next paint, and comes back
    // once it is removed.
    QTemporaryDir dir;
    // The temporary directory is new and empty, so the path names a file that does not exist yet.
    const QString path = dir.filePath(QStringLiteral("embedded.qvf"));
    TMacroFile doc;
    SetCurrentMacro(&doc);
    buildDocument(doc, QStringLiteral("e"));
    doc.ActionList()[0]->SetText(path);
    ActionListController list(&doc);
    list.LoadRows();
    ActionListView view(list);
    view.resize(600, 80);
    view.show();
    // Looks for one strongly red pixel in the value cell. White fails on its green of 255 and
    // black on its red of 0, so neither the plain background nor ordinary text counts as the error
    // colour.
    const auto errorShown = [&] {
        QApplication::processEvents();
        const QImage shot = view.viewport()->grab().toImage();
        const QRect cell = view.visualRect(view.Model()->index(0, C::ValCol));
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (QColor(shot.pixel(x, y)).red() > 150 && QColor(shot.pixel(x, y)).green() < 110)
                    return true;
        return false;
    };
    QVERIFY(errorShown());
    QFile file(path);
    // Opening for writing creates the file. It stays empty, so its existence alone must decide the
    // colour.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Nothing in the document changed, so a repaint is requested by hand; the lambda then
    // processes it and grabs the result.
    view.viewport()->update();
    QVERIFY(!errorShown());
    QVERIFY(QFile::remove(path));
    view.viewport()->update();
    QVERIFY(errorShown());
    // Cleared while the document still exists, so the global pointer never refers to a destroyed
    // local.
    SetCurrentMacro(nullptr);
}

// Views are widgets and need a full QApplication, unlike the controller tests.
QTEST_MAIN(TestActionListDrawing)
#include "TestActionListDrawing.moc"
