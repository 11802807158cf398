// SPDX-License-Identifier: GPL-3.0-or-later
// The text cipher, the CRC-32 and the 80-bit numbers (the keyed scramble is tested with the settings file). AES results are compared with the openssl command line, an implementation that
// shares no code with ours beyond the library.
#include "model/EncDec.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

QByteArray zeroPad(QByteArray b, int block)
{
    if (b.isEmpty())
        b.fill('\0', block);
    else if (b.size() % block)
        b.append(block - int(b.size() % block), '\0');
    return b;
}

/// The Base64 cipher of `text` computed by `openssl enc`, with key and IV prepared as the exchange
/// format prescribes (zero padding, key size by the key's length in characters).
QString opensslCipher(const QString& text, const QString& key, const QString& iv)
{
    const int bits = key.size() <= 16 ? 128 : key.size() <= 24 ? 192 : 256;
    const QByteArray keyHex = zeroPad(key.toUtf8(), 32).left(bits / 8).toHex();
    const QByteArray ivHex = zeroPad(iv.toUtf8(), 16).left(16).toHex();
    QProcess p;
    p.start(u"openssl"_qs, {u"enc"_qs, u"-aes-%1-cbc"_qs.arg(bits), u"-nopad"_qs, u"-K"_qs,
                            QString::fromLatin1(keyHex), u"-iv"_qs, QString::fromLatin1(ivHex)});
    if (!p.waitForStarted())
        return u"<openssl missing>"_qs;
    p.write(zeroPad(text.toUtf8(), 16));
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput().toBase64());
}

QByteArray extBytes(const TExtended80& e) { return QByteArray(reinterpret_cast<const char*>(e.data()), 10); }

} // namespace

class TestEncDec : public QObject
{
    Q_OBJECT

private slots:
    void aesMatchesOpenssl_data();
    void aesMatchesOpenssl();
    void aesEdges();
    void crc32();
    void extended80_data();
    void extended80();
    void extended80ReadsAnyBytes();
};

void TestEncDec::aesMatchesOpenssl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("iv");
    QTest::addColumn<QString>("golden"); // known cipher, where one is on record
    QTest::addColumn<int>("length");     // length of the Base64 text

    const QString exchange = u"pyrw-Tgol#s583!"_qs;
    QTest::newRow("exchange key, short") << u"hello"_qs << exchange << QString() << u"wHmcqzOheJMuTJJoYpeuwg=="_qs << 24;
    QTest::newRow("exactly one block") << u"0123456789abcdef"_qs << exchange << QString()
                                       << u"jzVW+LwnztkYI6pl3XFNBg=="_qs << 24;
    QTest::newRow("one byte over a block") << u"0123456789abcdefg"_qs << exchange << QString()
                                           << u"jzVW+LwnztkYI6pl3XFNBuZl0kCMdNBJeDKZFO7+Drw="_qs << 44;
    QTest::newRow("128-bit, 16 characters") << u"Grüße, €uro"_qs << u"sixteen-chars-ok"_qs << QString() << QString() << 24;
    QTest::newRow("192-bit") << u"some longer text for two blocks"_qs << u"a-key-of-twenty-ch"_qs << QString()
                             << QString() << 44;
    QTest::newRow("256-bit") << u"x"_qs << u"0123456789abcdef0123456789abcdef"_qs << QString() << QString() << 24;
    QTest::newRow("256-bit, key over 32 bytes") << u"y"_qs << u"0123456789abcdef0123456789abcdef-and-more"_qs
                                                << QString() << QString() << 24;
    QTest::newRow("with an IV") << u"iv matters"_qs << exchange << u"vector"_qs << QString() << 24;
}

void TestEncDec::aesMatchesOpenssl()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, iv);
    QFETCH(QString, golden);
    QFETCH(int, length);

    const QString cipher = AesEncryptText(text, key, iv);
    QCOMPARE(cipher, opensslCipher(text, key, iv));
    if (!golden.isEmpty())
        QCOMPARE(cipher, golden);
    QCOMPARE(cipher.size(), length);
    QCOMPARE(AesDecryptText(cipher, key, iv), text);
}

void TestEncDec::aesEdges()
{
    const QString key = u"k"_qs;
    QCOMPARE(AesEncryptText(QString(), key, {}), QString());
    QCOMPARE(AesDecryptText(QString(), key, {}), QString());
    // Trailing NUL characters do not survive: the padding is zeros too.
    QCOMPARE(AesDecryptText(AesEncryptText(u"ab\0\0"_qs, key, {}), key, {}), u"ab"_qs);
    // A buffer of zeros only is kept as it is.
    QCOMPARE(AesDecryptText(AesEncryptText(QString(4, QChar(0)), key, {}), key, {}).size(), 16);
    // An empty key works as 32 zero bytes (no read past the key).
    QCOMPARE(AesDecryptText(AesEncryptText(u"no key"_qs, {}, {}), {}, {}), u"no key"_qs);
    // Broken input gives some text, never a crash: not Base64, a partial block, a single byte.
    for (const QString& junk : {u"%%%%"_qs, u"AAAAAAAAAAAAAAAAAAAAAAA"_qs, u"QQ=="_qs, u"\u00ff\u1234"_qs})
        (void)AesDecryptText(junk, key, {});
}

void TestEncDec::crc32()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f"_qs);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("123456789");
    f.close();
    QCOMPARE(FileCRC32(path), 0xCBF43926u);
    QCOMPARE(FileCRC32(dir.filePath(u"missing"_qs)), 0u);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    QCOMPARE(FileCRC32(path), 0u);
}

void TestEncDec::extended80_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes"); // x87 layout, where known

    QTest::newRow("a date") << 45678.5 << QByteArray::fromHex("00000000 00806EB2 0E40");
    QTest::newRow("one") << 1.0 << QByteArray::fromHex("00000000 00000080 FF3F");
    QTest::newRow("zero") << 0.0 << QByteArray(10, '\0');
    QTest::newRow("negative") << -2.5 << QByteArray::fromHex("00000000 000000A0 00C0");
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << QByteArray();
    QTest::newRow("largest") << std::numeric_limits<double>::max() << QByteArray();
    QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << QByteArray();
}

void TestEncDec::extended80()
{
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);

    const TExtended80 e = DoubleToExtended80(value);
    if (!bytes.isEmpty())
        QCOMPARE(extBytes(e).toHex(), bytes.toHex());
    QCOMPARE(Extended80ToDouble(e), value);
    const TExtended80 masked = ScrambleFloat(0x5A, e);
    QCOMPARE(masked[0], std::uint8_t(e[0] ^ 0x5A));
    QCOMPARE(extBytes(ScrambleFloat(0x5A, masked)), extBytes(e));
}

void TestEncDec::extended80ReadsAnyBytes()
{
    // Values out of the double range saturate, NaN stays NaN, unnormals read by their mantissa.
    QCOMPARE(Extended80ToDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F}), std::numeric_limits<double>::infinity());
    QCOMPARE(Extended80ToDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}), 0.0);
    QVERIFY(std::isnan(Extended80ToDouble({1, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F})));
    QCOMPARE(Extended80ToDouble({0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}), 0.5);
}

QTEST_GUILESS_MAIN(TestEncDec)
#include "TestEncDec.moc"
