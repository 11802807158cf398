// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DesktopUtils.h"

#include <QImage>
#include <QTest>

using namespace qv;

namespace {

// Checks that pictures survive being stored as PNG text: BitmapToPngText writes one,
// PngTextToBitmap reads it back, and the pixels must be equal, with or without the "<PNG>" prefix.
// The gradient built here supplies pictures whose colour changes from pixel to pixel, so that a
// shifted or swapped row would show, and it varies the alpha channel for ARGB32 only. Further
// tests give damaged text, which must read as a null picture, and check the compression and the
// plain Base64 helper.
QImage gradient(int w, int h, QImage::Format format)
{
    QImage img(w, h, format);
    // In an ARGB32 picture column 0 has alpha 0 but still has green and blue values, so the round
    // trip must keep the colour of fully transparent pixels too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(x * 7 % 256, y * 13 % 256, (x + y) % 256, format == QImage::Format_ARGB32 ? (x * 31) % 256 : 255));
    return img;
}

} // namespace

class TestPictureText : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void badText_data();
    void badText();
    void nullPicture();
    void pngIsCompressed();
    void bytesToBase64();
};

void TestPictureText::roundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("withPrefix");
    // Odd sizes and a real alpha channel: the stored picture must come back pixel for pixel.
    QTest::newRow("1x1 opaque, prefix") << gradient(1, 1, QImage::Format_RGB32) << true;
    QTest::newRow("37x19 opaque, no prefix") << gradient(37, 19, QImage::Format_RGB32) << false;
    QTest::newRow("64x33 alpha, prefix") << gradient(64, 33, QImage::Format_ARGB32) << true;
    QTest::newRow("64x33 alpha, no prefix") << gradient(64, 33, QImage::Format_ARGB32) << false;
}

void TestPictureText::roundTrip()
{
    QFETCH(QImage, image);
    QFETCH(bool, withPrefix);
    const QString text = BitmapToPngText(image, withPrefix);
    QCOMPARE(text.startsWith(u"<PNG>"_qs), withPrefix);
    QVERIFY(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')));
    const QImage back = PngTextToBitmap(text);
    QVERIFY(!back.isNull());
    // Both sides are brought to one format first, since pictures of different formats do not
    // compare equal and the reader may choose another format than the source had.
    QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
    // The other form reads as well.
    const QString other = withPrefix ? text.mid(5) : u"<PNG>"_qs + text;
    QCOMPARE(PngTextToBitmap(other).convertToFormat(QImage::Format_ARGB32),
             image.convertToFormat(QImage::Format_ARGB32));
    // The text is the Base64 of exactly the PNG bytes.
    QCOMPARE(QByteArray::fromBase64(withPrefix ? text.mid(5).toLatin1() : text.toLatin1()), BitmapToPngBytes(image));
}

void TestPictureText::badText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("prefix only") << u"<PNG>"_qs;
    QTest::newRow("not base64") << u"<PNG>this is not *** base64!"_qs;
    QTest::newRow("base64 of text") << QString::fromLatin1(QByteArray("hello world").toBase64());
    // The 40 characters are the 5 of the prefix and 35 of Base64, about 26 bytes. That covers the
    // 8-byte signature but ends inside the header chunk.
    QTest::newRow("truncated png")
        << BitmapToPngText(gradient(20, 20, QImage::Format_RGB32), true).left(40);
    QTest::newRow("non-latin") << u"<PNG>iVBO\u00e9\u4e2d"_qs;
}

void TestPictureText::badText()
{
    QFETCH(QString, text);
    QVERIFY(PngTextToBitmap(text).isNull());
}

void TestPictureText::nullPicture()
{
    // A null picture gives empty text even when the prefix is asked for, not a lone "<PNG>".
    QVERIFY(BitmapToPngText(QImage(), true).isEmpty());
    QVERIFY(BitmapToPngText(QImage(), false).isEmpty());
    QVERIFY(BitmapToPngBytes(QImage()).isEmpty());
}

void TestPictureText::pngIsCompressed()
{
    // A plain 200x200 picture: an uncompressed PNG (what "quality 100" gives Qt's writer) holds 160,000 bytes
    // of pixels; a compressed one a few hundred.
    QImage plain(200, 200, QImage::Format_RGB32);
    plain.fill(Qt::darkCyan);
    const QByteArray bytes = BitmapToPngBytes(plain);
    QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    QVERIFY2(bytes.size() < 5000, QByteArray::number(bytes.size()).constData());
}

void TestPictureText::bytesToBase64()
{
    QCOMPARE(BytesToBase64(QByteArray("Man")), u"TWFu"_qs);
    QCOMPARE(BytesToBase64(QByteArray("Ma")), u"TWE="_qs);
    QCOMPARE(BytesToBase64(QByteArray()), QString());
    // Base64 turns 3 bytes into 4 characters, so 300 bytes give exactly 400. A line break put in
    // for wrapping would change the size.
    const QString longText = BytesToBase64(QByteArray(300, 'x'));
    QCOMPARE(longText.size(), 400);
    QVERIFY(!longText.contains(QLatin1Char('\n')));
}

QTEST_MAIN(TestPictureText)
#include "TestPictureText.moc"
