// SPDX-License-Identifier: GPL-3.0-or-later
// The OCR component against the real Tesseract library and its English language data.
#include "engine/ocr/OcrEngine.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>

using namespace qv;

namespace {

// Black text in DejaVu Sans at the given pixel size on a white picture, drawn at (x, y) from the top left.
QImage renderText(const QString& text, int pixelSize, QSize size, QPoint at)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(at, size), Qt::AlignLeft | Qt::AlignTop, text);
    return picture;
}

} // namespace

class TestOcr : public QObject
{
    Q_OBJECT

private slots:
    void recognisesSaveAs();
    void coloursRead_data();
    void coloursRead();
    void singleCharacterMode();
    void emptyAndTinyPictures();
    void bandsReadAsOnePass_data();
    void bandsReadAsOnePass();
    void piecesReadOnTheirOwn();
    void unchangedBandsReused();
    void smallWindowEnlargedMapsBack();
    void threadsFollowTheCores();
    void smallTextEnlarged_data();
    void smallTextEnlarged();
    void smallCapturesReadRight_data();
    void smallCapturesReadRight();
    void smallBitmapLinesRead();
    void boxesFitTheInk_data();
    void labelsBesideFieldsRead();
    void boxesFitTheInk();
    void darkGroundReadsAsLight();
    void languagesOnly();
    void missingLibrary();
    void missingLanguageData();
    void dataFolderBesideExecutableFirst();
    void languageTable_data();
    void languageTable();
};

void TestOcr::recognisesSaveAs()
{
    TFOcr ocr;
    ocr.SetLanguage(TOcrLanguage::lgEnglish);
    ocr.SetPageSegmentation(TOcrPageSegmentation::psAuto);
    ocr.SetActive(true);
    ocr.SetPicture(renderText(QStringLiteral("Save As"), 16, QSize(200, 50), QPoint(40, 15)));
    ocr.Recognize();

    QCOMPARE(ocr.Text().trimmed(), u"Save As"_qs);
    QVERIFY(ocr.RegionDetailCount() >= 1);
    QVERIFY(ocr.GetRegionDetails(0).Text.contains(u"Save As"_qs));
    // Symbols carry no spaces: the six letters, left to right, inside the drawn line.
    QString letters;
    int lastLeft = -1;
    for (int i = 0; i < ocr.SymbolCount(); ++i) {
        const TOcrSymbol s = ocr.GetSymbols(i);
        letters += s.Text;
        QVERIFY(s.Location.left() > lastLeft);
        lastLeft = s.Location.left();
        QVERIFY2(QRect(35, 10, 120, 30).contains(s.Location), qPrintable(s.Text));
    }
    QCOMPARE(letters, u"SaveAs"_qs);

    // Re-activating for the same language keeps the engine; results are per recognition.
    ocr.SetActive(false);
    ocr.SetActive(true);
    ocr.SetPicture(renderText(QStringLiteral("Open File"), 16, QSize(200, 50), QPoint(10, 10)));
    QCOMPARE(ocr.SymbolCount(), 0);
    ocr.Recognize();
    QCOMPARE(ocr.Text().trimmed(), u"Open File"_qs);
}

// A picture of grey pixels only goes to the engine as one channel, any other in its three: text whose colour
// one channel alone does not tell from the ground (red on white, below rows of white only) reads as black on
// white does.
void TestOcr::coloursRead_data()
{
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("ground");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("grey on light grey") << QColor(60, 60, 60) << QColor(230, 230, 230);
    QTest::newRow("red on white") << QColor(255, 0, 0) << QColor(Qt::white);
}

void TestOcr::coloursRead()
{
    QFETCH(QColor, ink);
    QFETCH(QColor, ground);
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(ground);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(40, 15, 160, 35), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Save As"));
    painter.end();
    TFOcr ocr;
    ocr.SetActive(true);
    ocr.SetPicture(picture);
    ocr.Recognize();
    QCOMPARE(ocr.Text().trimmed(), u"Save As"_qs);
}

void TestOcr::singleCharacterMode()
{
    TFOcr ocr;
    ocr.SetActive(true);
    ocr.SetPageSegmentation(TOcrPageSegmentation::psSingleChar);
    ocr.SetPicture(renderText(QStringLiteral("A"), 20, QSize(40, 40), QPoint(10, 8)));
    ocr.Recognize();
    QCOMPARE(ocr.Text().trimmed(), u"A"_qs);
    QCOMPARE(ocr.SymbolCount(), 1);
}

void TestOcr::emptyAndTinyPictures()
{
    TFOcr ocr;
    ocr.SetActive(true);
    for (const QSize size : {QSize(0, 0), QSize(2, 2), QSize(1, 300), QSize(120, 40)}) {
        QImage blank;
        if (!size.isEmpty()) {
            blank = QImage(size, QImage::Format_ARGB32);
            blank.fill(Qt::white);
        }
        ocr.SetPicture(blank);
        ocr.Recognize();
        QVERIFY(ocr.Text().trimmed().isEmpty());
        QCOMPARE(ocr.SymbolCount(), 0);
    }
}

// Pages read in bands give the words, boxes, order, text and regions of one pass: lines of words with gaps
// between them (the cuts lie in the gaps), and capitals whose only repeating rows lie inside the letters
// (between the bars of F, E, H and L; the rows between the lines alternate), where a cut through the text
// is found and dropped. A rule drawn across the page gives no word.
void TestOcr::bandsReadAsOnePass_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<int>("words");
    // A white page of `height` rows with `lines` numbered lines of five words each from its top; `extra`
    // draws on it afterwards.
    const auto numberedLines = [](int height, int lines, const std::function<void(QPainter&)>& extra) {
        QImage page(760, height, QImage::Format_ARGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QStringList words = {u"window"_qs, u"button"_qs, u"status"_qs, u"value"_qs, u"macro"_qs, u"record"_qs};
        for (int line = 0; line < lines; ++line) {
            QString text = QString::number(100 + line);
            for (int w = 0; w < 5; ++w)
                text += u' ' + words[(line * 5 + w) % words.size()];
            painter.drawText(QPoint(20, 28 + line * 29), text);
        }
        extra(painter);
        painter.end();
        return page;
    };
    QTest::newRow("gaps between the lines")
        << numberedLines(600, 20, [](QPainter& p) { p.drawLine(20, 305, 700, 305); }) << 20 * 6;
    // The bands share out the lines in the top part, not the empty rows below them; the block cursor under the
    // last line is a flat box, no gap to cut in.
    QTest::newRow("text in the top part, a cursor below")
        << numberedLines(900, 12, [](QPainter& p) { p.fillRect(20, 28 + 12 * 29 - 14, 9, 17, Qt::black); }) << 12 * 6;
    {
        QImage page(700, 600, QImage::Format_ARGB32);
        QPainter painter(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        for (int y = 0; y < page.height(); ++y)
            painter.fillRect(0, y, page.width(), 1, y % 2 ? QColor(248, 248, 248) : QColor(240, 240, 240));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int cap = QFontMetrics(font).capHeight();
        for (int line = 0; line < 10; ++line) {
            const int base = 20 + cap + line * 56;
            painter.fillRect(0, base - cap - 2, page.width(), cap + 4, Qt::white);
            painter.drawText(QPoint(20, base), u"FILE HELL TILL LIFT"_qs);
        }
        QTest::newRow("repeating rows only inside letters") << page << 10 * 4;
    }
}

void TestOcr::bandsReadAsOnePass()
{
    QFETCH(QImage, page);
    QFETCH(int, words);
    TFOcr one;
    one.SetThreadCount(1);
    one.SetActive(true);
    one.SetPicture(page);
    one.Recognize();
    TFOcr banded;
    banded.SetThreadCount(8);
    banded.SetActive(true);
    banded.SetPicture(page);
    banded.Recognize();

    QCOMPARE(one.BandCount(), 1);
    QVERIFY2(banded.BandCount() > 1, "read in bands");
    QCOMPARE(one.Words().size(), words);
    QCOMPARE(banded.Words().size(), one.Words().size());
    for (qsizetype i = 0; i < one.Words().size(); ++i) {
        QVERIFY(!one.Words()[i].Text.trimmed().isEmpty());
        QCOMPARE(banded.Words()[i].Text, one.Words()[i].Text);
        QCOMPARE(banded.Words()[i].Location, one.Words()[i].Location);
    }
    QCOMPARE(banded.SymbolCount(), one.SymbolCount());
    QCOMPARE(banded.Text(), one.Text());
    QCOMPARE(banded.RegionDetailCount(), one.RegionDetailCount());
    QCOMPARE(banded.GetRegionDetails(0).Text, one.GetRegionDetails(0).Text);

    // The page as a piece of a screen, beside another: read in bands too, every place moved to the screen's.
    const QPoint at(130, 70);
    TFOcr pieces;
    pieces.SetThreadCount(8);
    pieces.SetActive(true);
    pieces.SetPieces({{page, at}, {renderText(u"Save As"_qs, 16, QSize(200, 50), QPoint(40, 15)), QPoint(900, 700)}});
    pieces.Recognize();
    QVERIFY(pieces.BandCount() > 2);
    QCOMPARE(pieces.Words().size(), one.Words().size() + 2);
    for (qsizetype i = 0; i < one.Words().size(); ++i) {
        QCOMPARE(pieces.Words()[i].Text, one.Words()[i].Text);
        QCOMPARE(pieces.Words()[i].Location, one.Words()[i].Location.translated(at));
    }
    QCOMPARE(pieces.Words().back().Text, u"As"_qs);
}

// Each piece reads as it reads alone, moved to its place; the pieces' results follow one another in order,
// whatever the number of pieces beside it (more pieces than threads, an empty one, one too small to read).
void TestOcr::piecesReadOnTheirOwn()
{
    const QList<TOcrPiece> pieces = {
        {renderText(u"Keyboard shortcuts"_qs, 16, QSize(300, 60), QPoint(20, 15)), QPoint(500, 40)},
        {renderText(u"Customer details"_qs, 12, QSize(260, 40), QPoint(10, 10)), QPoint(30, 400)},
        {QImage(), QPoint(0, 0)},
        {renderText(u"x"_qs, 12, QSize(2, 2), QPoint(0, 0)), QPoint(9, 9)},
        {renderText(u"Save As"_qs, 16, QSize(200, 150), QPoint(40, 60)), QPoint(700, 500)},
    };
    QList<TOcrWord> expected;
    QString text;
    TFOcr alone;
    alone.SetActive(true);
    for (const TOcrPiece& piece : pieces) {
        alone.SetPicture(piece.image);
        alone.Recognize();
        for (TOcrWord word : alone.Words())
            expected.append({word.Location.translated(piece.offset), word.Text});
    }
    QCOMPARE(expected.size(), 6);
    for (int repeat = 0; repeat < 3; ++repeat) {
        QList<TOcrPiece> many;
        for (int i = 0; i <= repeat * 8; ++i)
            many += pieces;
        TFOcr ocr;
        ocr.SetActive(true);
        ocr.SetPieces(many);
        ocr.Recognize();
        QCOMPARE(ocr.Words().size(), expected.size() * (repeat * 8 + 1));
        for (qsizetype i = 0; i < ocr.Words().size(); ++i) {
            QCOMPARE(ocr.Words()[i].Text, expected[i % expected.size()].Text);
            QCOMPARE(ocr.Words()[i].Location, expected[i % expected.size()].Location);
        }
        QVERIFY(ocr.Text().simplified().startsWith(u"Keyboard shortcuts Customer details Save As"_qs));
        QCOMPARE(ocr.GetSymbols(0).Text, u"K"_qs);
        QVERIFY(ocr.GetSymbols(0).Location.intersects(ocr.Words()[0].Location));
    }
}

// A second reading of the same pixels gives the same results; where a band changed, the change is read (and
// the rest as before): the results equal a reading of the new picture by an engine that read nothing before.
void TestOcr::unchangedBandsReused()
{
    QImage page(760, 600, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    {
        QPainter painter(&page);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int line = 0; line < 20; ++line)
            painter.drawText(QPoint(20, 28 + line * 29), QStringLiteral("%1 window button status").arg(100 + line));
    }
    TFOcr ocr;
    ocr.SetThreadCount(4);
    ocr.SetActive(true);
    ocr.SetPicture(page);
    ocr.Recognize();
    const QList<TOcrWord> first = ocr.Words();
    const QString firstText = ocr.Text();
    QCOMPARE(first.size(), 20 * 4);
    ocr.SetPicture(page);
    ocr.Recognize();
    QCOMPARE(ocr.Text(), firstText);
    QCOMPARE(ocr.Words().size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        QCOMPARE(ocr.Words()[i].Location, first[i].Location);

    QImage changed = page.copy();
    {
        QPainter painter(&changed);
        painter.fillRect(QRect(0, 28 + 15 * 29 - 20, 760, 26), Qt::white);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 28 + 15 * 29), u"115 quorvel found"_qs);
    }
    ocr.SetPicture(changed);
    ocr.Recognize();
    TFOcr fresh;
    fresh.SetThreadCount(4);
    fresh.SetActive(true);
    fresh.SetPicture(changed);
    fresh.Recognize();
    QCOMPARE(ocr.Words().size(), first.size() - 1);
    QCOMPARE(ocr.Text(), fresh.Text());
    for (qsizetype i = 0; i < fresh.Words().size(); ++i) {
        QCOMPARE(ocr.Words()[i].Text, fresh.Words()[i].Text);
        QCOMPARE(ocr.Words()[i].Location, fresh.Words()[i].Location);
    }
    QVERIFY(ocr.Text().contains(u"115 quorvel found"_qs));
}

// A small window (a calculator's, a dialog's) is read enlarged as well: under Xvfb, xcalc's window with its
// small bitmap-font key captions, which as they are give a few words only. The places are given in the
// pixels of the screen that the window is a piece of.
void TestOcr::smallWindowEnlargedMapsBack()
{
    const QImage window(QStringLiteral(QV_TEST_DATA_DIR "/ocr/calculator-window.png"));
    QVERIFY(!window.isNull());
    const QStringList keys{u"EE"_qs, u"log"_qs, u"ln"_qs, u"not"_qs, u"and"_qs, u"or"_qs, u"xor"_qs, u"trunc"_qs,
                           u"base"_qs, u"shl"_qs, u"shr"_qs, u"mod"_qs, u"RCL"_qs, u"SUM"_qs, u"EXC"_qs};
    const QPoint at(698, 298);
    for (const bool enlarge : {false, true}) {
        TFOcr ocr;
        ocr.SetEnlargeSmallText(enlarge);
        ocr.SetActive(true);
        ocr.SetPieces({{window, at}});
        ocr.Recognize();
        int found = 0;
        for (const TOcrWord& word : ocr.Words()) {
            found += keys.contains(word.Text) ? 1 : 0;
            QVERIFY2(QRect(at, window.size()).contains(word.Location), qPrintable(word.Text));
            QVERIFY2(word.Location.height() <= 16, qPrintable(word.Text)); // a caption's height on the screen
        }
        if (enlarge)
            QVERIFY2(found >= 12, qPrintable(QString::number(found)));
        else
            QVERIFY2(found <= 4, qPrintable(QString::number(found)));
    }
}

// Without a count set the engine uses every core the process may run on.
void TestOcr::threadsFollowTheCores()
{
    TFOcr ocr;
    QCOMPARE(ocr.ThreadCount(), std::clamp(QThread::idealThreadCount(), 1, TFOcr::kMaxOcrThreads));
    ocr.SetThreadCount(0);
    QCOMPARE(ocr.ThreadCount(), 1);
}

// An area a line high is read enlarged, and its places are given in the pixels of the capture.
void TestOcr::smallTextEnlarged_data()
{
    QTest::addColumn<bool>("enlarge");
    QTest::newRow("enlarged") << true;
    QTest::newRow("as it is") << false;
}

void TestOcr::smallTextEnlarged()
{
    QFETCH(bool, enlarge);
    TFOcr ocr;
    ocr.SetEnlargeSmallText(enlarge);
    ocr.SetActive(true);
    ocr.SetPicture(renderText(QStringLiteral("Save As"), 16, QSize(200, 50), QPoint(40, 15)));
    ocr.Recognize();
    QCOMPARE(ocr.Text().trimmed(), u"Save As"_qs);
    QCOMPARE(ocr.Words().size(), 2);
    QVERIFY(QRect(38, 13, 60, 22).contains(ocr.Words()[0].Location));
    QVERIFY(ocr.Words()[0].Location.width() >= 30);
}

// Captures of small screen text (under Xvfb: xcalc's display showing 42, a status bar and a button caption
// in DejaVu Sans 11) read right with either segmentation: the display's small letters only enlarged, the
// status bar's words and the caption only as they are.
void TestOcr::smallCapturesReadRight_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("shortText");
    QTest::addColumn<QStringList>("words");
    const QStringList display{u"42"_qs, u"DEG"_qs, u"DEC"_qs};
    const QStringList status{u"Ready"_qs, u"Line"_qs, u"12,"_qs, u"Column"_qs, u"4"_qs, u"Saved"_qs, u"3"_qs,
                             u"minutes"_qs, u"ago"_qs};
    QTest::newRow("calculator display") << u"calculator-display.png"_qs << false << display;
    QTest::newRow("calculator display, short text") << u"calculator-display.png"_qs << true << display;
    QTest::newRow("status bar") << u"status-bar.png"_qs << false << status;
    QTest::newRow("status bar, short text") << u"status-bar.png"_qs << true << status;
    QTest::newRow("button caption") << u"button.png"_qs << false << QStringList{u"Apply"_qs};
}

void TestOcr::smallCapturesReadRight()
{
    QFETCH(QString, file);
    QFETCH(bool, shortText);
    QFETCH(QStringList, words);
    const QImage capture(QStringLiteral(QV_TEST_DATA_DIR "/ocr/") + file);
    QVERIFY(!capture.isNull());
    TFOcr ocr;
    ocr.SetPageSegmentation(shortText ? TOcrPageSegmentation::psSingleChar : TOcrPageSegmentation::psAuto);
    ocr.SetActive(true);
    ocr.SetPicture(capture);
    ocr.Recognize();
    QStringList read;
    for (const TOcrWord& word : ocr.Words()) {
        read << word.Text;
        QVERIFY(QRect(QPoint(0, 0), capture.size()).contains(word.Location));
    }
    read.sort();
    words.sort();
    QCOMPARE(read, words);
}

// A capture of a terminal (xterm's "fixed" font, 13 pixels a line, under Xvfb) whose 13 lines each show a
// number and 24 words. Its small letters are read enlarged: nearly every word right (as it is, the engine
// reads m for n and the like in one word of eight), and every word's box the box of its ink in the capture's
// pixels, though the engine placed it in the enlarged picture's.
void TestOcr::smallBitmapLinesRead()
{
    const QImage capture(QStringLiteral(QV_TEST_DATA_DIR "/ocr/terminal-lines.png"));
    QVERIFY(!capture.isNull());
    const QStringList vocabulary =
        u"alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec "
        u"romeo sierra tango uniform victor whiskey xray yankee zulu window button status value number macro "
        u"action record replay screen search capture result option setting"_qs.split(u' ');
    QStringList shown;
    for (int line = 0; line < 13; ++line) {
        shown << QStringLiteral("%1").arg(line, 3, 10, QChar(u'0'));
        for (int word = 0; word < 24; ++word)
            shown << vocabulary[(line * 7 + word * 3) % vocabulary.size()];
    }
    TFOcr ocr;
    ocr.SetActive(true);
    ocr.SetPicture(capture);
    ocr.Recognize();
    QStringList missed = shown;
    for (const TOcrWord& word : ocr.Words()) {
        missed.removeOne(word.Text);
        // The ink about the box, a little wider (the next word lies a letter's width away) and a row higher
        // and lower, is the box.
        const QRect about = word.Location.adjusted(-2, -1, 2, 1).intersected(capture.rect());
        QRect ink;
        for (int y = about.top(); y <= about.bottom(); ++y)
            for (int x = about.left(); x <= about.right(); ++x)
                if (qGray(capture.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY2(ink == word.Location, qPrintable(word.Text));
    }
    QVERIFY2(missed.size() <= shown.size() / 50, qPrintable(missed.join(u' ')));
}

// The engine places the letters of a lone line of small text (the status bar, read as it is) off their
// pixels: a digit's box three lines high, "Saved" reaching over "3 minutes ago". Every word's box is its ink:
// a line high, clear of its neighbours, and holding its letters.
void TestOcr::boxesFitTheInk_data()
{
    QTest::addColumn<bool>("shortText");
    QTest::newRow("automatic") << false;
    QTest::newRow("short text") << true;
}

void TestOcr::boxesFitTheInk()
{
    QFETCH(bool, shortText);
    const QImage capture(QStringLiteral(QV_TEST_DATA_DIR "/ocr/status-bar.png"));
    QVERIFY(!capture.isNull());
    TFOcr ocr;
    ocr.SetEnlargeSmallText(false);
    ocr.SetPageSegmentation(shortText ? TOcrPageSegmentation::psSingleChar : TOcrPageSegmentation::psAuto);
    ocr.SetActive(true);
    ocr.SetPicture(capture);
    ocr.Recognize();
    const QList<TOcrWord>& words = ocr.Words();
    QCOMPARE(words.size(), 9);
    int symbol = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QRect box = words[i].Location;
        QVERIFY2(box.height() <= 11, qPrintable(words[i].Text));
        if (i > 0)
            QVERIFY2(box.left() > words[i - 1].Location.right(), qPrintable(words[i].Text));
        for (qsizetype k = 0; k < words[i].Text.size(); ++k)
            QVERIFY2(box.contains(ocr.GetSymbols(symbol++).Location), qPrintable(words[i].Text));
    }
}

// A form under Xvfb (DejaVu Sans 11): labels beside the frames of empty fields. Cut into bands, the band of
// the labels and the fields alone reads as nothing; it is read again with the band below, as a part of the
// form, which gives its labels.
void TestOcr::labelsBesideFieldsRead()
{
    const QImage form(QStringLiteral(QV_TEST_DATA_DIR "/ocr/form-window.png"));
    QVERIFY(!form.isNull());
    TFOcr ocr;
    ocr.SetThreadCount(8);
    ocr.SetActive(true);
    ocr.SetPicture(form);
    ocr.Recognize();
    QVERIFY(ocr.BandCount() > 1);
    QStringList read;
    for (const TOcrWord& word : ocr.Words())
        read << word.Text;
    for (const QString& label : {u"Name:"_qs, u"Street:"_qs, u"City:"_qs, u"Quantity:"_qs, u"7"_qs, u"Customer"_qs})
        QVERIFY2(read.contains(label), qPrintable(label + u" not in " + read.join(u' ')));
}

// Orientation data and equation data are no languages a user can read a text in.
void TestOcr::darkGroundReadsAsLight()
{
    // Light text on a dark ground (a dark terminal) reads as its light twin: the same words in the same places.
    const QString text = u"status macro replay\nnumber 020 lima\nwindow value 030"_qs;
    const QImage light = renderText(text, 16, QSize(360, 110), QPoint(12, 10));
    QImage dark = light.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < dark.height(); ++y) {
        uchar* p = dark.scanLine(y);
        for (int x = 0; x < dark.width() * 3; x += 3) {
            // White becomes #1e1e1e, black #d4d4d4, and the grey of the letters' edges in between.
            const int ink = 255 - p[x];
            p[x] = p[x + 1] = p[x + 2] = uchar(0x1e + ink * (0xd4 - 0x1e) / 255);
        }
    }
    TFOcr ocr;
    ocr.SetActive(true);
    ocr.SetPicture(light);
    ocr.Recognize();
    const QList<TOcrWord> lightWords = ocr.Words();
    QCOMPARE(ocr.Text().simplified(), text.simplified());
    ocr.SetPicture(dark);
    ocr.Recognize();
    QCOMPARE(ocr.Text().simplified(), text.simplified());
    QCOMPARE(ocr.Words().size(), lightWords.size());
    for (qsizetype i = 0; i < lightWords.size(); ++i)
        QVERIFY2(qAbs(ocr.Words()[i].Location.left() - lightWords[i].Location.left()) <= 1 &&
                     qAbs(ocr.Words()[i].Location.top() - lightWords[i].Location.top()) <= 1 &&
                     qAbs(ocr.Words()[i].Location.right() - lightWords[i].Location.right()) <= 1 &&
                     qAbs(ocr.Words()[i].Location.bottom() - lightWords[i].Location.bottom()) <= 1,
                 qPrintable(lightWords[i].Text));
}

void TestOcr::languagesOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString system = TFOcr().EffectiveDataPath();
    for (const QString& name : {u"eng"_qs, u"osd"_qs, u"equ"_qs, u"deu"_qs})
        QVERIFY(QFile::link(QDir(system).filePath(u"eng.traineddata"_qs), dir.filePath(name + u".traineddata")));
    TFOcr ocr;
    ocr.SetDataPath(dir.path());
    QCOMPARE(ocr.AvailableLanguages(), (QStringList{u"deu"_qs, u"eng"_qs}));
}

void TestOcr::missingLibrary()
{
    TFOcr ocr;
    ocr.SetLibraryName(QStringLiteral("libtesseract-missing.so.5"));
    try {
        ocr.SetActive(true);
        QFAIL("activated without a library");
    } catch (const EOcrError& e) {
        QCOMPARE(e.message(), u"libtesseract-missing.so.5: cannot open shared object file: No such file or "
                              u"directory: libtesseract-missing.so.5"_qs);
    }
    QVERIFY(!ocr.Active());
    QVERIFY_THROWS_EXCEPTION(EOcrError, ocr.Recognize());
}

void TestOcr::missingLanguageData()
{
    TFOcr ocr;
    ocr.SetLanguage(TOcrLanguage::lgMath);
    QVERIFY_THROWS_EXCEPTION(EOcrError, ocr.SetActive(true));
    QVERIFY(!ocr.Active());
    try {
        ocr.SetActive(true);
    } catch (const EOcrError& e) {
        QCOMPARE(e.message(), u"No language data for math in "_qs + ocr.EffectiveDataPath());
    }
    // Another language still works with the same object.
    ocr.SetLanguage(TOcrLanguage::lgEnglish);
    ocr.SetActive(true);
    QVERIFY(ocr.Active());
}

void TestOcr::dataFolderBesideExecutableFirst()
{
    TFOcr system;
    const QString systemFolder = system.EffectiveDataPath();
    QVERIFY2(!systemFolder.isEmpty(), "tesseract-ocr-eng is installed");
    QVERIFY(system.AvailableLanguages().contains(u"eng"_qs));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TFOcr local;
    // A folder without language data is passed over.
    local.SetDataPath(dir.path());
    QCOMPARE(local.EffectiveDataPath(), systemFolder);
    QVERIFY(QFile::link(QDir(systemFolder).filePath(u"eng.traineddata"_qs), dir.filePath(u"eng.traineddata"_qs)));
    QCOMPARE(local.EffectiveDataPath(), dir.path());
    QCOMPARE(local.AvailableLanguages(), QStringList{u"eng"_qs});
    local.SetActive(true);
    local.SetPicture(renderText(QStringLiteral("Save As"), 16, QSize(200, 50), QPoint(40, 15)));
    local.Recognize();
    QCOMPARE(local.Text().trimmed(), u"Save As"_qs);

    QCOMPARE(OcrEngine().DataPath(), QDir(QCoreApplication::applicationDirPath()).filePath(u"tessdata"_qs));
}

void TestOcr::languageTable_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("back");
    QTest::newRow("eng") << "eng" << 29 << "eng";
    QTest::newRow("capitals") << "DEU" << int(TOcrLanguage::lgGerman) << "deu";
    QTest::newRow("mixed case, underscore") << "Chi_Sim" << int(TOcrLanguage::lgChineseSimplified) << "chi_sim";
    QTest::newRow("last entry") << "ltz" << int(TOcrLanguage::lgLuxembourgish) << "ltz";
    QTest::newRow("unknown") << "xyz" << 29 << "eng";
    QTest::newRow("empty") << "" << 29 << "eng";
    // Only ASCII letters are lowered: a dotted capital I stays what it is.
    QTest::newRow("non-ASCII capital") << u"\u0130ND"_qs << 29 << "eng";
}

void TestOcr::languageTable()
{
    QFETCH(QString, code);
    QFETCH(int, language);
    QFETCH(QString, back);
    QCOMPARE(int(LanguageCodeToOcrLanguage(code)), language);
    QCOMPARE(OcrLanguageToCode(TOcrLanguage(language)), back);
    QCOMPARE(OcrLanguageToCode(TOcrLanguage(5)), u"eng"_qs);
    QCOMPARE(OcrLanguageToCode(TOcrLanguage(29 + 79)), u"eng"_qs);
    QCOMPARE(OcrLanguageCodes.size(), size_t(79));
}

QTEST_MAIN(TestOcr)
#include "TestOcr.moc"
