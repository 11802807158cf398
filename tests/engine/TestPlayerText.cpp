// SPDX-License-Identifier: GPL-3.0-or-later
// The OCR text search (kind 20), text capture (kind 27) and barcode capture (kind 29) on the fake desktop,
// with the real Tesseract engine and the real barcode library reading what the test paints.
#include "engine/barcode/BarcodeDecoder.h"
#include "engine/ocr/OcrEngine.h"
#include "tests/engine/BarcodePictures.h"
#include "tests/engine/PlayerFixture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

using namespace qv;
using qv::platform::FakeWindow;
using qv::test::PlayerFixture;

namespace {

// Paints text and barcodes into windows of a fake desktop and checks what the player reads from
// them, where it clicks and which action it goes to next. A test shows a window, adds a reading
// action through addReader, and calls the player's Execute method with an index that the call may
// change. Results come back as a return code, that index, the Calls callbacks, the last found
// place and text, or a stored variable. The OCR engine, the variable store and the barcode
// library's name are reached through global functions and not through the fixture, so tests must
// set what they rely on.
constexpr int64_t kOtherPid = 77;
// Given to a window, this makes it the program's own, but just in tests that also pass it to
// setCurrentPid.
constexpr int64_t kOwnPid = 4242;
// In screen points. Together with the text's place in the window, the text begins at (100 + 60, 80
// + 40) = (160, 120) on the screen; the rectangles used with area 3 are chosen around that point.
const QRect kWindow(100, 80, 300, 120);
// "Save As" is drawn at this place of the window (DejaVu Sans 16 px).
const QPoint kTextAt(60, 40);

// An empty text gives a plain white picture, which serves as a window with nothing to read. A line
// feed in the text starts a new line. The pixel size keeps the letters equally large whatever the
// screen's resolution.
QImage textPicture(const QString& text, QSize size = kWindow.size(), QPoint at = kTextAt)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(at, size), Qt::AlignLeft | Qt::AlignTop, text);
    return picture;
}

// Shows a window and returns its id, which removeWindow needs later. The display is replaced just
// when it is not yet 900 points wide, so showing a second window leaves the desktop as it is.
// Tests that show a window over an earlier one with the same bounds expect the new one to be read.
int64_t showWindow(PlayerFixture& f, const QImage& content, int64_t pid = kOtherPid, QRect bounds = kWindow)
{
    // A small desktop keeps the recognitions of the whole desktop short.
    if (f.fake->fakeDisplays().displays().front().boundsPt.width() != 900)
        f.fake->fakeDisplays().setDisplays({platform::FakeDisplays::makeDisplay(QRect(0, 0, 900, 600))});
    FakeWindow w;
    w.entry.pid = pid;
    w.entry.owner = QStringLiteral("Editor");
    w.entry.title = QStringLiteral("Document");
    w.entry.bounds = bounds;
    w.content = content;
    return f.fake->desktop.addWindow(w);
}

/// An action of kind reading `area` (rectangle for areas 2 and 3), language English, with field 1 text.
TMacroAction* addReader(PlayerFixture& f, int kind, int area, const QString& text, QRect rect = {})
{
    // The low word of the extra data is the area: 0 the window, 1 the desktop, 2 a rectangle
    // counted from the window's corner, 3 a rectangle in screen points. The high word is the
    // language. A search keeps the text to find in Text, while the capturing kinds take the name
    // of the variable to store into from the target label.
    return f.add(kind, [&](TMacroAction& a) {
        a.SetExtraData(MakeLong(uint16_t(area), uint16_t(TOcrLanguage::lgEnglish)));
        a.SetParam1(rect.x());
        a.SetParam2(rect.y());
        a.SetParam3(rect.width());
        a.SetParam4(rect.height());
        if (kind == ak::OcrSearch)
            a.SetText(text);
        else
            a.SetTargetLabel(text);
    });
}

// Collects what the player reports through its result callbacks. The callbacks hold a pointer to
// this object, so it must stay in place and outlive the call that uses them. The lists grow over
// several calls, which is why tests with more than one search look at the last entry.
struct Calls {
    QList<QPair<bool, QRect>> rects;
    QList<QPair<bool, QString>> texts;
    TSearchResultProc rect()
    {
        return [this](bool found, const QRect& r) { rects.append({found, r}); };
    }
    TSearchTextResultProc text()
    {
        return [this](bool found, const QString& t) { texts.append({found, t}); };
    }
};

// The area of the window where the text was drawn, in screen points, with some slack.
QRect textArea()
{
    // Gives the rectangle from (156, 116), 80 wide and 26 high: 4 points of slack before the
    // text's start, since the recognised box need not match the drawing place exactly.
    return QRect(kWindow.topLeft() + kTextAt - QPoint(4, 4), QSize(80, 26));
}

} // namespace

class TestPlayerText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findTextClicksInsideIt();
    void findTextAfterAWindowMovedClicksOnIt();
    void findTextPointChoices_data();
    void findTextPointChoices();
    void regexSearchMatchesRegions();
    void findTextNoWaitMiss();
    void findTextWaitsForTheText();
    void findTextTimeoutChoices_data();
    void findTextTimeoutChoices();
    void ownWindow();
    void ownWindowsOnTheDesktopAreSkipped();
    void getTextStoresTheText();
    void desktopOverADarkBackgroundReadsEachWindow();
    void getTextNoWaitEmpty();
    void pageSegmentationAndLanguageEveryUse_data();
    void pageSegmentationAndLanguageEveryUse();
    void missingLanguageData();
    void barcodesInOrder();
    void barcodeWaitsAndTimesOut();
    void barcodeLibraryErrorsEndPlayback();
};

void TestPlayerText::initTestCase()
{
    // Runs once before the tests. The library has to be named before the first barcode is decoded;
    // the build supplies the name.
    SetZXingLibraryName(QStringLiteral(QV_ZXING_LIBRARY));
}

void TestPlayerText::findTextClicksInsideIt()
{
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Save As")));
    TMacroAction* act = addReader(f, ak::OcrSearch, 0, QStringLiteral("Save As"));
    act->SetCount(MakeLong(1, 0x0001)); // centre; high word: button 0 (left) in its high byte, one click
    // A second action to go on to: without a success target the index must move from 0 to 1.
    f.add(ak::Wait);
    f.player.SetPlaying(true);
    int n = 0;
    QCOMPARE(f.player.ExecuteFindText(act, n, false, {}), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 1); // the empty success target: the next action
    QCOMPARE(f.player.LastOCRText, u"Save As"_qs);
    QVERIFY2(textArea().contains(f.player.LastFoundPos), qPrintable(QStringLiteral("%1,%2")
                                                                        .arg(f.player.LastFoundPos.x())
                                                                        .arg(f.player.LastFoundPos.y())));
    // The pointer goes to the found point, then one press and release there.
    const QPoint at = f.player.LastFoundPos;
    const QStringList events = f.synthesised();
    const QString pos = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    QVERIFY2(events.contains(u"move "_qs + pos), qPrintable(events.join(u", ")));
    // Comparing the filtered list as a whole checks the place and the number of presses together:
    // a second press or one elsewhere both fail.
    QCOMPARE(events.filter(u"down0"_qs), QStringList{u"down0 "_qs + pos});
    QCOMPARE(events.filter(u"up0"_qs), QStringList{u"up0 "_qs + pos});
}

// A window action found its window 100 points right of and 60 below where it was recorded: the text found is
// clicked where it is, not shifted by that offset once more.
void TestPlayerText::findTextAfterAWindowMovedClicksOnIt()
{
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Save As")));
    // The window is recorded at (0, 20) but stands at (100, 80), which makes the offset (100, 60)
    // checked below. Added to a text found near (160, 120), it would put the click near (260,
    // 180), outside the text's area.
    TMacroAction* window = f.addWindowAction(u"Editor|Document|"_qs, kWindow.translated(-100, -60));
    TMacroAction* act = addReader(f, ak::OcrSearch, 0, QStringLiteral("Save As"));
    act->SetCount(MakeLong(1, 0x0001));
    f.player.SetPlaying(true);
    int n = 0;
    QCOMPARE(f.player.ExecuteWindowAction(window, n, false, false), TWaitCheckResult::wcrOK);
    QCOMPARE(f.player.MousePosWndOffset, QPoint(100, 60));
    QCOMPARE(f.player.ExecuteFindText(act, n, false, {}), TWaitCheckResult::wcrOK);
    const QPoint at = f.player.LastFoundPos;
    QVERIFY(textArea().contains(at));
    QCOMPARE(f.synthesised().filter(u"down0"_qs), QStringList{u"down0 %1,%2"_qs.arg(at.x()).arg(at.y())});
}

// dx and dy are indexes into the three x and y places computed in the test, not distances. Choice
// 0 reports the same point as choice 2 but must leave the mouse alone.
void TestPlayerText::findTextPointChoices_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("dx"); // 0 left, 1 centre, 2 right
    QTest::addColumn<int>("dy");
    QTest::newRow("0 top-left, no move") << 0 << 0 << 0;
    QTest::newRow("1 centre") << 1 << 1 << 1;
    QTest::newRow("2 top-left") << 2 << 0 << 0;
    QTest::newRow("3 top-right") << 3 << 2 << 0;
    QTest::newRow("4 bottom-left") << 4 << 0 << 2;
    QTest::newRow("5 bottom-right") << 5 << 2 << 2;
}

void TestPlayerText::findTextPointChoices()
{
    QFETCH(int, choice);
    QFETCH(int, dx);
    QFETCH(int, dy);
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Save As")));
    // The rectangle the editors' Test button receives is the one the point is taken from.
    TMacroAction* act = addReader(f, ak::OcrSearch, 2, QStringLiteral("Save As"), QRect(20, 20, 200, 60));
    Calls calls;
    int n = 0;
    // First a run in test mode, with true as the third argument: it reports the rectangle through
    // the callback and leaves the index at 0. The real run below is then measured against this
    // rectangle, so the test needs no fixed letter positions.
    QCOMPARE(f.player.ExecuteFindText(act, n, true, calls.rect()), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 0);
    QCOMPARE(calls.rects.size(), 1);
    const QRect r = calls.rects[0].second;
    QVERIFY(calls.rects[0].first);
    QVERIFY(textArea().contains(r.topLeft()) && textArea().contains(r.bottomRight()));

    act->SetCount(MakeLong(uint16_t(choice), 0x0002)); // two clicks of the left button
    f.player.SetPlaying(true);
    n = 0;
    QCOMPARE(f.player.ExecuteFindText(act, n, false, {}), TWaitCheckResult::wcrOK);
    // The far edge is left + width, one more than QRect::right() gives. For a left of 160 and a
    // width of 60 the three places are 160, 190 and 220, whereas right() would be 219.
    const int xs[] = {r.left(), r.left() + r.width() / 2, r.left() + r.width()};
    const int ys[] = {r.top(), r.top() + r.height() / 2, r.top() + r.height()};
    QCOMPARE(f.player.LastFoundPos, QPoint(xs[dx], ys[dy]));
    // Two clicks are set for every choice, so the zero for choice 0 shows that the choice
    // overrides the click count.
    QCOMPARE(f.synthesised().filter(u"down0"_qs).size(), choice == 0 ? 0 : 2);
}

void TestPlayerText::regexSearchMatchesRegions()
{
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Open File\nSave As")));
    Calls calls;
    // The pattern matches one word: only its letters are found, and the matched text is kept.
    TMacroAction* word = addReader(f, ak::OcrSearch, 0, QStringLiteral("S\\w+"));
    // The value 1 turns the text into a regular expression; without it the pattern would be
    // searched for letter by letter.
    word->SetParam5(1);
    int n = 0;
    QCOMPARE(f.player.ExecuteFindText(word, n, true, calls.rect()), TWaitCheckResult::wcrOK);
    QCOMPARE(f.player.LastOCRText, u"Save"_qs);
    QVERIFY(calls.rects[0].first);
    const QRect saveWord = calls.rects[0].second;

    // A pattern across the two lines matches the whole text but no single region.
    TMacroAction* across = addReader(f, ak::OcrSearch, 0, QStringLiteral("File\\nSave"));
    across->SetParam5(1);
    n = 0;
    // The line break lies between two recognised regions. With no rectangle to report, the search
    // counts as a miss even though the text as a whole matches.
    QCOMPARE(f.player.ExecuteFindText(across, n, true, calls.rect()), TWaitCheckResult::wcrTimeout);
    QCOMPARE(calls.rects.last().first, false);

    // Plain mode takes the text as it is: "Save As" is longer than the word.
    TMacroAction* plain = addReader(f, ak::OcrSearch, 0, QStringLiteral("Save As"));
    n = 0;
    QCOMPARE(f.player.ExecuteFindText(plain, n, true, calls.rect()), TWaitCheckResult::wcrOK);
    // Both finds begin at the same "S", so the left edges agree, and the longer text has to reach
    // further right than the single word.
    QCOMPARE(calls.rects.last().second.left(), saveWord.left());
    QVERIFY(calls.rects.last().second.right() > saveWord.right());
}

// On a black desktop background the engine's threshold for the whole desktop loses the thin strokes of
// small grey-window text and clips words at the windows' edges; each window is read on its own, and the
// words come back in screen places, the upper window's first.
void TestPlayerText::desktopOverADarkBackgroundReadsEachWindow()
{
    PlayerFixture f;
    f.fake->desktop.setBackground(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    // A grey window just large enough for its line: its words reach the window's edges.
    const auto window = [&](const QString& text, QPoint at) {
        // Leaves 3 pixels beside the text and 4 above and below it, matching the drawing position
        // used further down.
        const QFontMetrics metrics(font);
        const QRect bounds(at, QSize(metrics.horizontalAdvance(text) + 6, metrics.height() + 8));
        QImage content(bounds.size(), QImage::Format_ARGB32);
        content.fill(QColor(239, 239, 239));
        QPainter painter(&content);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(3, 4 + metrics.ascent()), text);
        // Ends the painting before the picture is handed over to the window.
        painter.end();
        showWindow(f, content, kOtherPid, bounds);
        return bounds;
    };
    // The lower window is shown first, yet its words are expected last, so the order in which the
    // windows were added cannot explain the result.
    const QRect lower = window(QStringLiteral("Customer details"), QPoint(40, 300));
    const QRect upper = window(QStringLiteral("Keyboard shortcuts"), QPoint(520, 60));

    TMacroAction* capture = addReader(f, ak::GetText, 1, QStringLiteral("text"));
    int n = 0;
    Calls calls;
    QCOMPARE(f.player.ExecuteGetText(capture, n, true, calls.text()), TWaitCheckResult::wcrOK);
    QCOMPARE(calls.texts.size(), 1);
    // simplified() turns line breaks and runs of blanks into single spaces, so the order of the
    // words is tested and not how the windows' texts are separated.
    QCOMPARE(calls.texts[0].second.simplified(), u"Keyboard shortcuts Customer details"_qs);

    for (const auto& [word, bounds] : {std::pair(u"details"_qs, lower), std::pair(u"Keyboard"_qs, upper)}) {
        TMacroAction* find = addReader(f, ak::OcrSearch, 1, word);
        n = 0;
        QCOMPARE(f.player.ExecuteFindText(find, n, true, calls.rect()), TWaitCheckResult::wcrOK);
        QVERIFY(calls.rects.last().first);
        // A place found in one window's picture has to be moved by that window's corner. Without
        // this "Keyboard" would be reported near the desktop's origin instead of near (520, 60).
        QVERIFY2(bounds.contains(calls.rects.last().second), qPrintable(word));
    }
}

void TestPlayerText::findTextNoWaitMiss()
{
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Save As")));
    TMacroAction* act = addReader(f, ak::OcrSearch, 0, QStringLiteral("Cancel"));
    Calls calls;
    int n = 3;
    QCOMPARE(f.player.ExecuteFindText(act, n, true, calls.rect()), TWaitCheckResult::wcrTimeout);
    // A miss without a time-out target sets the index to -1, whatever it was before; 3 is used so
    // that the change is visible.
    QCOMPARE(n, -1);
    QCOMPARE(calls.rects, (QList<QPair<bool, QRect>>{{false, QRect()}}));
}

void TestPlayerText::findTextWaitsForTheText()
{
    PlayerFixture f;
    f.player.SetWaitStepFloor(250); // each round recognises the screen; keep the rounds few
    const int64_t wid = showWindow(f, textPicture(QString()));
    TMacroAction* act = addReader(f, ak::OcrSearch, 0, QStringLiteral("Save As"));
    // The low word is the time limit in seconds, the high word says what happens when it runs out.
    act->SetDelay(MakeLong(10, uint16_t(TimeoutChoice::Stop)));
    act->SetTargetLabel(QStringLiteral("done"));
    f.add(ak::Wait);
    f.addLabelled(ak::Wait, QStringLiteral("done"));
    // Swaps the blank window for one with the text after 1500 ms of the fake clock, while the
    // search is waiting. The lambda uses local variables by reference, which works because the
    // search below runs before this function returns.
    f.fake->fakeClock().callAfter(1500, [&] {
        f.fake->desktop.removeWindow(wid);
        showWindow(f, textPicture(QStringLiteral("Save As")));
    });
    f.player.SetPlaying(true);
    const int64_t start = f.now();
    int n = 0;
    QCOMPARE(f.player.ExecuteFindText(act, n, false, {}), TWaitCheckResult::wcrOK);
    QVERIFY(f.now() - start >= 1500 && f.now() - start < 10000);
    // The actions are the search (0), a plain wait (1) and the wait labelled "done" (2). An index
    // of 1 would mean that the success target was ignored.
    QCOMPARE(n, 2); // the success target
}

// Stop and the time-out label return the same code; the index tells them apart, -1 for stopping
// and 2 for the action labelled "late". An unknown choice is an error and leaves the index at 0.
void TestPlayerText::findTextTimeoutChoices_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("index");
    QTest::newRow("next") << 1 << int(TWaitCheckResult::wcrOK) << 1;
    QTest::newRow("restart") << 2 << int(TWaitCheckResult::wcrRestart) << 0;
    QTest::newRow("stop") << 3 << int(TWaitCheckResult::wcrTimeout) << -1;
    QTest::newRow("time-out label") << 4 << int(TWaitCheckResult::wcrTimeout) << 2;
    QTest::newRow("unknown") << 9 << int(TWaitCheckResult::wcrWndError) << 0;
}

void TestPlayerText::findTextTimeoutChoices()
{
    QFETCH(int, choice);
    QFETCH(int, result);
    QFETCH(int, index);
    PlayerFixture f;
    f.player.SetWaitStepFloor(1000); // one more search after the first, then the time-out
    showWindow(f, textPicture(QStringLiteral("Save As")));
    // The rectangle covers the drawn text, so the engine does read something on each round; it is
    // the wrong text, and the search has to run into its limit of 1 s.
    TMacroAction* act = addReader(f, ak::OcrSearch, 3, QStringLiteral("Cancel"), QRect(150, 110, 150, 50));
    act->SetDelay(MakeLong(1, uint16_t(choice)));
    act->SetTimeoutLabel(QStringLiteral("late"));
    f.add(ak::Wait);
    f.addLabelled(ak::Wait, QStringLiteral("late"));
    f.player.SetPlaying(true);
    const int64_t start = f.now();
    int n = 0;
    QCOMPARE(int(f.player.ExecuteFindText(act, n, false, {})), result);
    QCOMPARE(n, index);
    QVERIFY(f.now() - start >= 1000);
}

void TestPlayerText::ownWindow()
{
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Save As")), kOwnPid);
    // Makes the window shown above the program's own, since it carries the same process id.
    f.fake->fakeWindows().setCurrentPid(kOwnPid);
    Calls calls;
    for (const int area : {0, 2}) {
        TMacroAction* find = addReader(f, ak::OcrSearch, area, QStringLiteral("Save As"), QRect(0, 0, 300, 120));
        int n = 5;
        // The refusal leaves the index alone. The value 5 is arbitrary: it just has to differ from
        // anything the player would set.
        QCOMPARE(f.player.ExecuteFindText(find, n, false, {}), TWaitCheckResult::wcrOwnWindow);
        QCOMPARE(n, 5);
        // The editors' Test button may search this program's own window.
        QCOMPARE(f.player.ExecuteFindText(find, n, true, calls.rect()), TWaitCheckResult::wcrOK);

        // Text capture refuses always, and moves on.
        TMacroAction* get = addReader(f, ak::GetText, area, QStringLiteral("v"), QRect(0, 0, 300, 120));
        n = 5;
        QCOMPARE(f.player.ExecuteGetText(get, n, true, calls.text()), TWaitCheckResult::wcrOwnWindow);
        // The capture goes from 5 to 6 even though it read nothing, unlike the search, and it
        // reports the failure through the callback.
        QCOMPARE(n, 6);
        QCOMPARE(calls.texts.last(), qMakePair(false, QString()));
    }
}

void TestPlayerText::ownWindowsOnTheDesktopAreSkipped()
{
    PlayerFixture f;
    f.fake->fakeWindows().setCurrentPid(kOwnPid);
    showWindow(f, textPicture(QStringLiteral("Save As")), kOwnPid);
    TMacroAction* act = addReader(f, ak::OcrSearch, 1, QStringLiteral("Save As"));
    Calls calls;
    int n = 0;
    // The text is on the screen, but in a window of this program. On the desktop such a window is
    // passed over and the search ends as an ordinary miss, not with wcrOwnWindow.
    QCOMPARE(f.player.ExecuteFindText(act, n, true, calls.rect()), TWaitCheckResult::wcrTimeout);
    // The same text on another program's window is found.
    showWindow(f, textPicture(QStringLiteral("Save As")), kOtherPid, QRect(500, 400, 300, 120));
    n = 0;
    QCOMPARE(f.player.ExecuteFindText(act, n, true, calls.rect()), TWaitCheckResult::wcrOK);
    QVERIFY(QRect(500, 400, 300, 120).contains(calls.rects.last().second));
    // With the main window hidden nothing is skipped: the first match (higher up) wins.
    f.host.SetMainWindowVisible(false);
    n = 0;
    QCOMPARE(f.player.ExecuteFindText(act, n, true, calls.rect()), TWaitCheckResult::wcrOK);
    // Both windows now count and hold the same text. The one at y = 80 is reported before the one
    // at y = 400, although it was shown earlier.
    QVERIFY(kWindow.contains(calls.rects.last().second));
}

void TestPlayerText::getTextStoresTheText()
{
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Save As")));
    TMacroAction* act = addReader(f, ak::GetText, 3, QStringLiteral("caption"), QRect(140, 100, 200, 60));
    act->SetParam5(MakeLong(0, 8)); // grey and sharpen first
    Calls calls;
    int n = 4;
    QCOMPARE(f.player.ExecuteGetText(act, n, true, calls.text()), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 5);
    // The variable is stored in test mode too, not just during playback.
    QCOMPARE(VariableStore().GetVariable(u"caption"_qs), u"Save As"_qs);
    QCOMPARE(f.player.LastOCRText, u"Save As"_qs);
    QCOMPARE(calls.texts, (QList<QPair<bool, QString>>{{true, u"Save As"_qs}}));
}

void TestPlayerText::getTextNoWaitEmpty()
{
    PlayerFixture f;
    showWindow(f, textPicture(QString()));
    TMacroAction* act = addReader(f, ak::GetText, 0, QStringLiteral("caption"));
    Calls calls;
    int n = 0;
    // Without waiting, an empty reading is no time-out: the action succeeds and moves on, and the
    // callback's false is what reports that nothing was read.
    QCOMPARE(f.player.ExecuteGetText(act, n, true, calls.text()), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 1);
    QCOMPARE(calls.texts, (QList<QPair<bool, QString>>{{false, QString()}}));
    // The variable must exist, not merely read as empty, so the store's entries are checked as
    // well as the value.
    QVERIFY(VariableStore().VarValues().count(u"caption"_qs) == 1);
    QCOMPARE(VariableStore().GetVariable(u"caption"_qs), QString());

    // Waiting: the text shows up after a while and is stored then.
    f.player.SetWaitStepFloor(250);
    act->SetDelay(MakeLong(10, uint16_t(TimeoutChoice::Stop)));
    f.fake->fakeClock().callAfter(1000, [&] { showWindow(f, textPicture(QStringLiteral("Ready"))); });
    f.player.SetPlaying(true);
    n = 0;
    QCOMPARE(f.player.ExecuteGetText(act, n, false, {}), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 1);
    QCOMPARE(VariableStore().GetVariable(u"caption"_qs), u"Ready"_qs);
}

// The single-character mode depends on the upper byte of the low word being 1: 256 and 511
// (0x01FF) have it, 512 (0x0200) does not. The regular expression flag in bit 0 and the sharpening
// in the high word must not disturb it.
void TestPlayerText::pageSegmentationAndLanguageEveryUse_data()
{
    QTest::addColumn<int>("param5");
    QTest::addColumn<bool>("singleChar");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("regex only") << 1 << false;
    QTest::newRow("256") << 256 << true;
    QTest::newRow("511") << 511 << true;
    QTest::newRow("512") << 512 << false;
    QTest::newRow("with sharpening") << MakeLong(256, 8) << true;
}

void TestPlayerText::pageSegmentationAndLanguageEveryUse()
{
    QFETCH(int, param5);
    QFETCH(bool, singleChar);
    // The engine is set to the opposite mode before each action, so an action that forgot to set
    // its own would fail the comparison.
    const auto expected = singleChar ? TOcrPageSegmentation::psSingleChar : TOcrPageSegmentation::psAuto;
    PlayerFixture f;
    for (const int kind : {ak::OcrSearch, ak::GetText}) {
        // Whatever the engine was set to before, each action sets its own.
        OcrEngine().SetPageSegmentation(singleChar ? TOcrPageSegmentation::psAuto
                                                   : TOcrPageSegmentation::psSingleChar);
        // No window is shown, so there is nothing to find in this small square. The outcome does
        // not matter and is discarded; the test looks at the engine's settings afterwards.
        TMacroAction* act = addReader(f, kind, 3, QStringLiteral("x"), QRect(0, 0, 40, 40));
        act->SetParam5(param5);
        int n = 0;
        if (kind == ak::OcrSearch)
            (void)f.player.ExecuteFindText(act, n, true, {});
        else
            (void)f.player.ExecuteGetText(act, n, true, {});
        QCOMPARE(OcrEngine().PageSegmentation(), expected);
        QCOMPARE(OcrEngine().Language(), TOcrLanguage::lgEnglish);
    }
}

void TestPlayerText::missingLanguageData()
{
    PlayerFixture f;
    showWindow(f, textPicture(QStringLiteral("Save As")));
    TMacroAction* find = addReader(f, ak::OcrSearch, 0, QStringLiteral("Save As"));
    // Replaces the whole value set by addReader, so the area, 0, is given again along with the
    // language.
    find->SetExtraData(MakeLong(0, uint16_t(TOcrLanguage::lgMath)));
    TMacroAction* get = addReader(f, ak::GetText, 0, QStringLiteral("caption"));
    get->SetExtraData(MakeLong(0, uint16_t(TOcrLanguage::lgMath)));
    f.player.SetPlaying(true);
    const QString message = u"error No language data for math in "_qs + OcrEngine().EffectiveDataPath();

    int n = 0;
    QCOMPARE(f.player.ExecuteFindText(find, n, false, {}), TWaitCheckResult::wcrWndError);
    QCOMPARE(f.linesStarting(u"error"_qs), QStringList{message});
    n = 0;
    // Both kinds show the same message but end differently: the search returns a window error, the
    // capture an internal error with the index at -1. The recorded lines add up, hence two
    // messages in the last check.
    QCOMPARE(f.player.ExecuteGetText(get, n, false, {}), TWaitCheckResult::wcrInternalError);
    QCOMPARE(n, -1);
    QCOMPARE(f.linesStarting(u"error"_qs), (QStringList{message, message}));
}

void TestPlayerText::barcodesInOrder()
{
    QString error;
    const QImage a = test::makeQrCode(QStringLiteral("code A"), 3, &error);
    const QImage b = test::makeZintCode(test::kZintCode128, QStringLiteral("CODE-B-128"), &error);
    QVERIFY2(!a.isNull() && !b.isNull(), qPrintable(error));
    const QImage content = test::composeOnWhite(760, 320, {{QPoint(20, 20), a}, {QPoint(130, 40), b}});
    PlayerFixture f;
    showWindow(f, content, kOtherPid, QRect(50, 50, 760, 320));
    TMacroAction* act = addReader(f, ak::GetBarcode, 0, QStringLiteral("codes"));
    Calls calls;
    int n = 0;
    QCOMPARE(f.player.ExecuteGetBarcode(act, n, true, calls.text()), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 1);
    // The texts come last result first, separated by carriage returns.
    TBarcodeDecoder decoder;
    // Decodes the same picture directly to learn the order the library delivers, so the expected
    // text does not assume which code is found first.
    const TDecodeResults direct = decoder.Decode(content);
    // Must hold before the two results are accessed by index.
    QCOMPARE(direct.size(), 2);
    const QString expected = direct[1].Text + u'\r' + direct[0].Text;
    QCOMPARE(VariableStore().GetVariable(u"codes"_qs), expected);
    QCOMPARE(calls.texts, (QList<QPair<bool, QString>>{{true, expected}}));
    QStringList sorted = expected.split(u'\r');
    sorted.sort();
    // The expected text came from the decoder itself, so the contents are also checked against the
    // encoded strings. Sorting removes the order; capitals come before small letters.
    QCOMPARE(sorted, (QStringList{u"CODE-B-128"_qs, u"code A"_qs}));
}

void TestPlayerText::barcodeWaitsAndTimesOut()
{
    PlayerFixture f;
    f.player.SetWaitStepFloor(250);
    showWindow(f, textPicture(u"no code here"_qs));
    TMacroAction* act = addReader(f, ak::GetBarcode, 0, QStringLiteral("codes"));
    Calls calls;
    int n = 0;
    QCOMPARE(f.player.ExecuteGetBarcode(act, n, true, calls.text()), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 1);
    QCOMPARE(calls.texts, (QList<QPair<bool, QString>>{{false, QString()}}));

    // The same action now has a limit of 1 s with Stop as its choice. The same empty picture that
    // counted as success without waiting becomes a time-out with the index at -1.
    act->SetDelay(MakeLong(1, uint16_t(TimeoutChoice::Stop)));
    f.player.SetPlaying(true);
    n = 0;
    QCOMPARE(f.player.ExecuteGetBarcode(act, n, false, {}), TWaitCheckResult::wcrTimeout);
    QCOMPARE(n, -1);

    QString error;
    // Twelve digits are given and thirteen come back: the last digit of an EAN-13 code is a check
    // digit. Here the weighted sum is 89, so 1 is needed to reach 90.
    const QImage code = test::makeZintCode(test::kZintEan13, QStringLiteral("400638133393"), &error);
    QVERIFY2(!code.isNull(), qPrintable(error));
    act->SetDelay(MakeLong(5, uint16_t(TimeoutChoice::Stop)));
    f.fake->fakeClock().callAfter(1000, [&] {
        // Leaves a white margin of 20 pixels on every side of the code, and makes the window
        // exactly as large as the picture.
        showWindow(f, test::composeOnWhite(code.width() + 40, code.height() + 40, {{QPoint(20, 20), code}}),
                   kOtherPid, QRect(QPoint(60, 60), code.size() + QSize(40, 40)));
    });
    n = 0;
    QCOMPARE(f.player.ExecuteGetBarcode(act, n, false, {}), TWaitCheckResult::wcrOK);
    QCOMPARE(n, 1);
    QCOMPARE(VariableStore().GetVariable(u"codes"_qs), u"4006381333931"_qs);
}

void TestPlayerText::barcodeLibraryErrorsEndPlayback()
{
    PlayerFixture f;
    showWindow(f, textPicture(QString()));
    TMacroAction* act = addReader(f, ak::GetBarcode, 0, QStringLiteral("codes"));
    // Earlier tests may have left the right library loaded. It is unloaded before the other name
    // is set, so that the capture has to load the library again and meets the wrong version.
    UnloadZXingLibrary();
    SetZXingLibraryName(QStringLiteral(QV_ZXING_WRONG_VERSION_LIBRARY));
    f.player.SetPlaying(true);
    int n = 0;
    QCOMPARE(f.player.ExecuteGetBarcode(act, n, false, {}), TWaitCheckResult::wcrInternalError);
    QCOMPARE(n, -1);
    QCOMPARE(f.linesStarting(u"error"_qs),
             QStringList{u"error Incorrect version of "_qs + QStringLiteral(QV_ZXING_WRONG_VERSION_LIBRARY) +
                         u" library"});
    // Played in a macro, the playback ends there and the loop goes on living.
    f.add(ak::Wait);
    // The same failure inside a running macro: play() has to return, and the player must no longer
    // be playing afterwards.
    f.play();
    QVERIFY(!f.player.Playing());
    // Puts the library back in the order used above, unload and then name, because the name is
    // shared by the whole test program.
    UnloadZXingLibrary();
    SetZXingLibraryName(QStringLiteral(QV_ZXING_LIBRARY));
}

// Creates the GUI application object that painting text with QFont needs; the guiless variant
// would not do here.
QTEST_MAIN(TestPlayerText)
#include "TestPlayerText.moc"
