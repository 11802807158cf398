// SPDX-License-Identifier: GPL-3.0-or-later
// The barcode binding against the real C interface over zxing-cpp, with codes drawn by qrencode and zint.
#include "engine/barcode/BarcodeDecoder.h"
#include "tests/engine/BarcodePictures.h"

#include <QTest>

using namespace qv;

// Each test decodes pictures through the real library. The loaded library and its name are shared
// by the whole process, so every test begins from the same state that init() sets up.
class TestBarcode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void readsOutsideCodes_data();
    void readsOutsideCodes();
    void twoCodesJoinLastFirst();
    void rectangleIsClampedAndCornersStayInPicture();
    void nothingToRead_data();
    void nothingToRead();
    void invertedCodeIsRead();
    void refusedLibraries_data();
    void refusedLibraries();
    void defaults();
};

// Runs before each test and each data row. Unloading drops whatever the previous one left loaded,
// and naming the library again undoes the names refusedLibraries() sets.
void TestBarcode::init()
{
    UnloadZXingLibrary();
    SetZXingLibraryName(QStringLiteral(QV_ZXING_LIBRARY));
}

void TestBarcode::cleanupTestCase()
{
    UnloadZXingLibrary();
}

// The EAN-13 check digit follows from the input: the digits in odd places add up to 20, those in
// even places to 23, and 20 + 3 * 23 = 89 needs 1 more to reach a multiple of ten.
void TestBarcode::readsOutsideCodes_data()
{
    QTest::addColumn<QString>("generator");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("format");

    QTest::newRow("QR") << "qrencode" << "Hello, Quorvel!" << "Hello, Quorvel!" << int(TFormat::foQrCode);
    QTest::newRow("QR UTF-8") << "qrencode" << u"Grüße aus Zürich – 東京"_qs << u"Grüße aus Zürich – 東京"_qs
                              << int(TFormat::foQrCode);
    QTest::newRow("Code 128") << "zint128" << "QV-2026/code 128" << "QV-2026/code 128" << int(TFormat::foCode128);
    // zint appends the check digit to the twelve digits given.
    QTest::newRow("EAN-13") << "zintean" << "400638133393" << "4006381333931" << int(TFormat::foEan13);
}

void TestBarcode::readsOutsideCodes()
{
    QFETCH(QString, generator);
    QFETCH(QString, input);
    QFETCH(QString, payload);
    QFETCH(int, format);

    QString error;
    // Any generator name other than the first two falls through to EAN-13, so a new kind of row
    // needs its own branch here.
    const QImage code = generator == u"qrencode" ? test::makeQrCode(input, 4, &error)
                        : generator == u"zint128" ? test::makeZintCode(test::kZintCode128, input, &error)
                                                  : test::makeZintCode(test::kZintEan13, input, &error);
    QVERIFY2(!code.isNull(), qPrintable(error));
    // On a screen the code sits somewhere inside a larger picture.
    const QImage screen = test::composeOnWhite(code.width() + 300, code.height() + 200, {{QPoint(170, 90), code}});

    TBarcodeDecoder decoder;
    const TDecodeResults results = decoder.Decode(screen);
    QCOMPARE(results.size(), 1);
    const TDecodeResult& r = results.first();
    QCOMPARE(r.Text, payload);
    // The raw bytes are checked beside the decoded string; the row with umlauts and Japanese would
    // show a wrong character set.
    QCOMPARE(r.TextUtf8, payload.toUtf8());
    QCOMPARE(int(r.Format), format);
    QCOMPARE(r.FormatName, BarcodeFormatName(TFormat(format)));
    QCOMPARE(r.ErrorType, TErrorType::etNone);
    QVERIFY(!r.Inverted);
    // The code was pasted at (170, 90), so corners counted from the code's own picture would
    // usually fall below these values.
    QVERIFY2(r.TopLeft.x() >= 170 && r.TopLeft.y() >= 90, "corners are in pixels of the whole picture");
}

void TestBarcode::twoCodesJoinLastFirst()
{
    QString error;
    const QImage a = test::makeQrCode(QStringLiteral("first code A"), 4, &error);
    QVERIFY2(!a.isNull(), qPrintable(error));
    const QImage b = test::makeQrCode(QStringLiteral("second code B"), 4, &error);
    QVERIFY2(!b.isNull(), qPrintable(error));
    const QImage screen = test::composeOnWhite(600, 300, {{QPoint(20, 40), a}, {QPoint(360, 40), b}});

    TBarcodeDecoder decoder;
    const TDecodeResults results = decoder.Decode(screen);
    QCOMPARE(results.size(), 2);
    QStringList texts;
    for (const TDecodeResult& r : results)
        texts << r.Text;
    // The order in which the two codes are found is left open; the join is therefore compared with
    // whatever order the results have.
    QVERIFY(texts.contains(u"first code A"_qs) && texts.contains(u"second code B"_qs));
    // The texts come out from the last result to the first, separated by carriage returns.
    QCOMPARE(JoinBarcodeTexts(results), results[1].Text + u'\r' + results[0].Text);

    // Blanks at either end of a text must survive the join. The appended "C " is last in the list
    // and so comes out first, and the two spaces put before the first result's text end up after
    // the final separator.
    TDecodeResults padded = results;
    padded[0].Text = u"  "_qs + padded[0].Text;
    padded.append(TDecodeResult{});
    padded.last().Text = QStringLiteral("C ");
    QCOMPARE(JoinBarcodeTexts(padded), u"C \r"_qs + results[1].Text + u"\r  " + results[0].Text);
}

void TestBarcode::rectangleIsClampedAndCornersStayInPicture()
{
    QString error;
    const QImage code = test::makeQrCode(QStringLiteral("clamped"), 4, &error);
    QVERIFY2(!code.isNull(), qPrintable(error));
    const QImage screen = test::composeOnWhite(400, 300, {{QPoint(200, 150), code}});

    TBarcodeDecoder decoder;
    const TDecodeResults whole = decoder.Decode(screen);
    QCOMPARE(whole.size(), 1);
    // The rectangle runs far past the 400 x 300 picture, leaving 250 x 200 pixels from (150, 100)
    // to read. Equal corners below show that the rectangle's offset is added back to the results.
    const TDecodeResults part = decoder.Decode(screen, QRect(150, 100, 100000, 100000));
    QCOMPARE(part.size(), 1);
    QCOMPARE(part[0].Text, u"clamped"_qs);
    QCOMPARE(part[0].TopLeft, whole[0].TopLeft);
    QCOMPARE(part[0].BottomRight, whole[0].BottomRight);
    // Starts left of and above the picture and ends beyond it, so clamping yields the whole
    // picture; a negative start must not shift the corners.
    const TDecodeResults negative = decoder.Decode(screen, QRect(-500, -500, 2000, 2000));
    QCOMPARE(negative.size(), 1);
    QCOMPARE(negative[0].TopLeft, whole[0].TopLeft);
}

// Each row must end in an empty result and not in an exception. The code is pasted at (200, 150),
// so the "beside the code" rectangle, which covers x from 0 to 149, misses it entirely.
void TestBarcode::nothingToRead_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("noFormats");
    QTest::addColumn<bool>("nullPicture");
    QTest::newRow("outside the picture") << QRect(1000, 1000, 50, 50) << false << false;
    QTest::newRow("empty rectangle") << QRect(10, 10, 0, 0) << false << false;
    QTest::newRow("beside the code") << QRect(0, 0, 150, 300) << false << false;
    QTest::newRow("no formats") << QRect(0, 0, 400, 300) << true << false;
    QTest::newRow("null picture") << QRect(0, 0, 400, 300) << false << true;
}

void TestBarcode::nothingToRead()
{
    QFETCH(QRect, rect);
    QFETCH(bool, noFormats);
    QFETCH(bool, nullPicture);
    QString error;
    const QImage code = test::makeQrCode(QStringLiteral("not seen"), 4, &error);
    QVERIFY2(!code.isNull(), qPrintable(error));
    const QImage screen =
        nullPicture ? QImage() : test::composeOnWhite(400, 300, {{QPoint(200, 150), code}});
    TBarcodeDecoder decoder;
    // Clearing every format bit means "look for nothing"; it is not taken as "any format".
    if (noFormats)
        decoder.FFormats.reset();
    QVERIFY(decoder.Decode(screen, rect).isEmpty());
}

void TestBarcode::invertedCodeIsRead()
{
    QString error;
    QImage code = test::makeQrCode(QStringLiteral("light on dark"), 4, &error);
    QVERIFY2(!code.isNull(), qPrintable(error));
    // Swaps dark and light over the whole code picture, margin included.
    code.invertPixels();
    TBarcodeDecoder decoder;
    const TDecodeResults results = decoder.Decode(code);
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].Text, u"light on dark"_qs);
    QVERIFY(results[0].Inverted);

    // The same picture is no longer read with this switched off, which shows that the first result
    // came from the inverted attempt.
    decoder.FTryInvert = false;
    QVERIFY(decoder.Decode(code).isEmpty());
}

void TestBarcode::refusedLibraries_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("message");
    const QString wrong = QStringLiteral(QV_ZXING_WRONG_VERSION_LIBRARY);
    QTest::newRow("wrong version") << wrong << u"Incorrect version of "_qs + wrong + u" library";
    const QString missing = QStringLiteral("/nonexistent/libzxingcpp.so");
    QTest::newRow("missing") << missing
                             << missing + u": cannot open shared object file: No such file or directory: " + missing;
    // A shared library without the functions: the first lookup fails with the function's name.
    const QString other = QStringLiteral(QV_NO_ZXING_LIBRARY);
    // This row gives no full message, so refusedLibraries() checks just the ending.
    QTest::newRow("no functions") << other << QString();
}

void TestBarcode::refusedLibraries()
{
    QFETCH(QString, library);
    QFETCH(QString, message);
    // Replaces the good name set by init(), where nothing is loaded yet, so the first Decode() has
    // to try this library.
    SetZXingLibraryName(library);
    const QImage picture = test::composeOnWhite(100, 100, {});
    TBarcodeDecoder decoder;
    // Every attempt fails the same way: a refused library is not kept.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Loading happens inside Decode(), so that is where the refusal is thrown. Getting past
        // the call means the library was accepted, and the test fails.
        try {
            (void)decoder.Decode(picture);
            QFAIL("the library was accepted");
        } catch (const EBarcodeError& e) {
            if (message.isEmpty())
                QVERIFY2(e.message().endsWith(u": GetVersion"_qs), qPrintable(e.message()));
            else
                QCOMPARE(e.message(), message);
        }
    }
    // The right library is taken once it is named.
    SetZXingLibraryName(QStringLiteral(QV_ZXING_LIBRARY));
    // The picture is blank, so an empty result without an exception is the sign of success. It
    // also shows that earlier refusals do not block a later load.
    QVERIFY(decoder.Decode(picture).isEmpty());
}

void TestBarcode::defaults()
{
    const TBarcodeDecoder d;
    QCOMPARE(d.FBinarizer, TBinarizer::biLocalAverage);
    QCOMPARE(d.FCharacterSet, TCharacterSet::csUnknown);
    QCOMPARE(d.FEanAddOn, TEanAddOn::eqIgnore);
    // Every format is on except foUnknown, hence one fewer than the count.
    QCOMPARE(d.FFormats.count(), size_t(kFormatCount - 1));
    QVERIFY(!d.FFormats.test(size_t(TFormat::foUnknown)));
    QCOMPARE(int(d.FMaxBarcodeCount), 255);
    QCOMPARE(d.FMinLineCount, 2);
    QCOMPARE(d.FTextMode, TTextMode::tmHumanReadable);
    QVERIFY(d.FReturnErrors && d.FTryHarder && d.FTryRotate && d.FTryInvert);
    QVERIFY(!d.FPureBarcode && !d.FReturnCodabarStartEnd && !d.FTryCode39ExtendedMode && !d.FTryDownscale &&
            !d.FValidateCode39 && !d.FValidateITF);
    // The argument is a value with a single bit set, not the bit's number. 3 has two bits set and
    // names no single format, so it gives foUnknown.
    QCOMPARE(FormatFromBit(1 << 13), TFormat::foQrCode);
    QCOMPARE(FormatFromBit(1 << 18), TFormat::foDxFilmEdge);
    QCOMPARE(FormatFromBit(3), TFormat::foUnknown);
    QCOMPARE(BarcodeFormatName(TFormat::foRMicroQrCode), u"Rectangular Micro QR Code"_qs);
}

QTEST_GUILESS_MAIN(TestBarcode)
#include "TestBarcode.moc"
