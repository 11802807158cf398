// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/EncDec.h"
#include "model/settings/AtomicSave.h"
#include "model/settings/XMLConfigFile.h"

#include "tests/support/FailDevice.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace qv;

namespace {

// Takes settings through typed writes, a saved XML file and typed reads, and checks what comes
// back when markup, a file, a name or scrambled text is malformed. The tests open TXMLConfigFile
// in two ways: with a path plus a template that stands in for a missing or unreadable file, or
// with the document text itself. File tests share one temporary folder, so they use distinct file
// names and remove leftovers where a fresh start matters. Saved files are judged by xmllint as
// well as by reading them back, so a writer and reader that agree on the same mistake do not pass.
const QString kTemplate = QString::fromUtf16(kSettingsTemplate);

// A file that cannot be opened reads as a null array, which compares equal to an empty one;
// brokenOrMissingFile() relies on this for its row without a file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check in here marks the running test as failed but returns from this helper alone, so
// the caller carries on. The file is closed on return, which makes the bytes visible to whoever
// opens the path next.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

/// xmllint's verdict on a file (an independent XML parser).
bool xmllintAccepts(const QString& path)
{
    QProcess p;
    p.start(u"xmllint"_qs, {u"--noout"_qs, path});
    // If xmllint cannot be started, waitForFinished() returns false and the file counts as
    // rejected. That is why initTestCase() looks for the tool first.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The markup goes in unescaped, so a row can supply child elements, CDATA or entities. With "Key"
// and "42" the innermost part becomes <Main><Key>42</Key></Main>.
QString settingsWith(const QString& key, const QString& valueMarkup)
{
    return u"<xml><qvconfig><Main><"_qs + key + u'>' + valueMarkup + u"</"_qs + key + u"></Main></qvconfig></xml>"_qs;
}

} // namespace

class TestXMLConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripOfEveryValueForm();
    void readers_data();
    void readers();
    void names_data();
    void names();
    void brokenOrMissingFile_data();
    void brokenOrMissingFile();
    void interruptedSaveKeepsTheOldFile();
    void emptyDocuments();
    void paths();
    void binaryStreams();
    void keyedScramble_data();
    void keyedScramble();
    void malformedScrambleTails_data();
    void malformedScrambleTails();

private:
    QTemporaryDir m_dir;
};

void TestXMLConfigFile::initTestCase()
{
    // Qt Test runs this slot first and skips the test functions if it fails, so a missing folder
    // or tool shows up once instead of as a series of odd failures.
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(u"xmllint"_qs).isEmpty(), "xmllint (libxml2-utils) is needed");
}

void TestXMLConfigFile::roundTripOfEveryValueForm()
{
    const QString path = m_dir.filePath(u"config.xml"_qs);
    QFile::remove(path);
    const QByteArray blob = QByteArray::fromHex("00ff107f80");
    // Covers characters that markup must escape, multi-byte letters, a character outside the
    // 16-bit range, and line ends. An XML parser turns a literal CR LF into LF, so the writer has
    // to protect the CR for this text to return unchanged.
    const QString text = u"<&> \"quoted\" 'single' äß€ 😀\ttab\nline\r\nwindows line"_qs;
    {
        TXMLConfigFile cfg(path, kTemplate, u"utf-8"_qs);
        QVERIFY(!cfg.FailedToLoad());
        // Spaces are dropped from section and key names, so this lands in MainWindow/TitleText.
        // The second half reads it under both spellings.
        QVERIFY(cfg.WriteString(u"Main Window"_qs, u"Title Text"_qs, text));
        QVERIFY(cfg.WriteString(u"Main Window"_qs, u"Empty"_qs, QString()));
        QVERIFY(cfg.WriteInteger(u"MainWindow"_qs, u"Left"_qs, -1234));
        QVERIFY(cfg.WriteBool(u"UI"_qs, u"On"_qs, true));
        QVERIFY(cfg.WriteBool(u"UI"_qs, u"Off"_qs, false));
        QVERIFY(cfg.WriteFloat(u"UI"_qs, u"Half"_qs, 0.5));
        QVERIFY(cfg.WriteFloat(u"UI"_qs, u"Big"_qs, 45678.5));
        QVERIFY(cfg.WriteDateTime(u"Updates"_qs, u"Last"_qs, 46000.25));
        QBuffer in;
        in.setData(blob);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QVERIFY(cfg.WriteBinaryStream(u"Data"_qs, u"Blob"_qs, in));
        QVERIFY(cfg.WriteXML(u"Data"_qs, u"Frag"_qs, u"<list a=\"1\"><item>x</item><item/></list>"_qs));
        // AddString() appends another element of the same name where WriteString() would address a
        // single one, so Recent ends up in the file twice.
        QVERIFY(cfg.AddString(u"File"_qs, u"Recent"_qs, u"/a.qvf"_qs));
        QVERIFY(cfg.AddString(u"File"_qs, u"Recent"_qs, u"/b.qvf"_qs));
        QVERIFY(cfg.WriteString(u"Proxy"_qs, u"Password"_qs, EncodeSecretSetting(u"s3cr€t"_qs, u"user-key"_qs)));
        QVERIFY(cfg.UpdateFile(false));
    }
    QVERIFY(xmllintAccepts(path));
    // Qt reports the current user's rights in addition to the owner's. They are masked out so that
    // the comparison sees just the mode bits that the save has set.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), kPrivateFileMode);
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xml>\n  <qvconfig>\n    <MainWindow>\n"));
    // Numbers are stored with a decimal comma: 0.5 becomes 0,5, and the date value 46000.25 takes
    // the same form. Booleans are 1 and 0, and the blob is upper-case hexadecimal, two digits per
    // byte.
    for (const char* stored : {"<Left>-1234</Left>", "<On>1</On>", "<Off>0</Off>", "<Half>0,5</Half>",
                               "<Big>45678,5</Big>", "<Last>46000,25</Last>", "<Blob>00FF107F80</Blob>"})
        QVERIFY2(bytes.contains(stored), stored);

    // A second object loads the saved file, so the values below come from disk and not from the
    // memory of the object that wrote them.
    TXMLConfigFile cfg(path, kTemplate, u"utf-8"_qs);
    QVERIFY(!cfg.FailedToLoad());
    QCOMPARE(cfg.ReadString(u"MainWindow"_qs, u"TitleText"_qs, u"default"_qs), text);
    // An empty element is a stored value for the string reader, which returns it instead of the
    // default. The integer reader finds no number in it and falls back to 7.
    QCOMPARE(cfg.ReadString(u"Main Window"_qs, u"Empty"_qs, u"default"_qs), QString());
    QCOMPARE(cfg.ReadInteger(u"Main Window"_qs, u"Empty"_qs, 7), 7);
    QCOMPARE(cfg.ReadInteger(u"Main Window"_qs, u"Left"_qs, 0), -1234);
    QCOMPARE(cfg.ReadBool(u"UI"_qs, u"On"_qs, false), true);
    QCOMPARE(cfg.ReadBool(u"UI"_qs, u"Off"_qs, true), false);
    QCOMPARE(cfg.ReadFloat(u"UI"_qs, u"Half"_qs, 0), 0.5);
    QCOMPARE(cfg.ReadFloat(u"UI"_qs, u"Big"_qs, 0), 45678.5);
    QCOMPARE(cfg.ReadDateTime(u"Updates"_qs, u"Last"_qs, 0), 46000.25);
    QBuffer out;
    QVERIFY(out.open(QIODevice::ReadWrite));
    QCOMPARE(cfg.ReadBinaryStream(u"Data"_qs, u"Blob"_qs, out), int(blob.size()));
    QCOMPARE(out.data(), blob);
    // The fragment comes back wrapped in its key element, so the result is not the same string
    // that was handed to WriteXML().
    QCOMPARE(cfg.ReadXML(u"Data"_qs, u"Frag"_qs, QString()),
             u"<Frag><list a=\"1\"><item>x</item><item/></list></Frag>"_qs);
    // With two Recent elements, the plain reader returns the first in document order;
    // IterateSection() is the way to see both.
    QCOMPARE(cfg.ReadString(u"File"_qs, u"Recent"_qs, QString()), u"/a.qvf"_qs);
    int recent = 0;
    // The callback returns false and is still called for the second entry, so false means carry
    // on. The sum grows by one when the tag matches and the context string has been passed
    // through.
    cfg.IterateSection(u"File"_qs, u"ctx"_qs, [&](const QDomNode& node, const QString& data) {
        recent += node.toElement().tagName() == u"Recent" && data == u"ctx";
        return false;
    });
    QCOMPARE(recent, 2);
    QCOMPARE(DecodeSecretSetting(cfg.ReadString(u"Proxy"_qs, u"Password"_qs, QString()), u"user-key"_qs), u"s3cr€t"_qs);
    QVERIFY(cfg.SectionExists(u"MainWindow"_qs));
    QVERIFY(!cfg.SectionExists(u"Main Window"_qs)); // section operations take names exactly
    QVERIFY(cfg.ValueExists(u"Main Window"_qs, u"Left"_qs));
    cfg.DeleteValue(u"MainWindow"_qs, u"Left"_qs);
    QVERIFY(!cfg.ValueExists(u"MainWindow"_qs, u"Left"_qs));
    // On was stored as 1, so reading false afterwards shows that the default applies once the
    // section is gone.
    cfg.DeleteSection(u"UI"_qs);
    QCOMPARE(cfg.ReadBool(u"UI"_qs, u"On"_qs, false), false);
}

void TestXMLConfigFile::readers_data()
{
    QTest::addColumn<QString>("markup"); // content of the key element; a null string: no key at all
    QTest::addColumn<QString>("string");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<double>("number");

    // Defaults: "def", 99, false, -1.
    QTest::newRow("missing key") << QString() << "def" << 99 << false << -1.0;
    // The literal "" converts to an empty but non-null string, which readers() tells apart from
    // the null string of the row above. The string reader returns the empty text, the numeric
    // readers their defaults.
    QTest::newRow("empty element") << "" << "" << 99 << false << -1.0;
    QTest::newRow("decimal") << "42" << "42" << 42 << true << 42.0;
    // A leading $ marks hexadecimal for the integer reader: 1F is 1 * 16 + 15 = 31. The float
    // reader does not know the form and returns its default.
    QTest::newRow("hexadecimal") << "$1F" << "$1F" << 31 << true << -1.0;
    // FFFFFFFF is 4294967295, whose 32 bits read as a signed number are -1. The decimal row below
    // is treated differently: out of range gives the default, not a wrapped value.
    QTest::newRow("hex wraps to 32 bits") << "$FFFFFFFF" << "$FFFFFFFF" << -1 << true << -1.0;
    QTest::newRow("too big") << "99999999999" << "99999999999" << 99 << true << 99999999999.0;
    QTest::newRow("zero is false") << "0" << "0" << 0 << false << 0.0;
    QTest::newRow("true reads as true") << "true" << "true" << 99 << true << -1.0;
    // The boolean reader does not interpret words. Non-empty text other than 0 is true in these
    // rows, and that includes "no".
    QTest::newRow("no reads as true") << "no" << "no" << 99 << true << -1.0;
    // Both separators are accepted on reading although the comma is what gets written. The integer
    // reader does not truncate: 0,5 yields the default 99, not 0.
    QTest::newRow("comma decimal") << "0,5" << "0,5" << 99 << true << 0.5;
    QTest::newRow("point decimal") << "0.5" << "0.5" << 99 << true << 0.5;
    QTest::newRow("letters") << "abc" << "abc" << 99 << true << -1.0;
    // An element that holds elements instead of text counts as having no value, so the string
    // reader gives "def" here, unlike for an empty element.
    QTest::newRow("child elements") << "<a>1</a>" << "def" << 99 << false << -1.0;
    QTest::newRow("cdata") << "<![CDATA[<7>]]>" << "<7>" << 99 << true << -1.0;
    QTest::newRow("entities") << "&lt;&amp;&gt;" << "<&>" << 99 << true << -1.0;
}

void TestXMLConfigFile::readers()
{
    QFETCH(QString, markup);
    QFETCH(QString, string);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    QFETCH(double, number);
    // A null markup selects the template, in which Main/Key does not exist, so the defaults must
    // come back.
    const TXMLConfigFile cfg(markup.isNull() ? kTemplate : settingsWith(u"Key"_qs, markup));
    QVERIFY(!cfg.FailedToLoad());
    QCOMPARE(cfg.ReadString(u"Main"_qs, u"Key"_qs, u"def"_qs), string);
    QCOMPARE(cfg.ReadInteger(u"Main"_qs, u"Key"_qs, 99), integer);
    QCOMPARE(cfg.ReadBool(u"Main"_qs, u"Key"_qs, false), boolean);
    QCOMPARE(cfg.ReadFloat(u"Main"_qs, u"Key"_qs, -1.0), number);
}

void TestXMLConfigFile::names_data()
{
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<QString>("valid");
    QTest::newRow("engine name") << "Open AI-2" << "OpenAI2";
    // A text that starts with a digit yields no name at all; the digit is not skipped to rescue
    // "Open".
    QTest::newRow("digit first") << "2Open" << "";
    QTest::newRow("markup") << "a<b>&c" << "abc";
    QTest::newRow("non-ASCII letter first") << "Ärger" << "";
    // Characters outside ASCII are dropped from the inside, leaving "Gre", while the row above
    // shows that such a letter in first place empties the whole result.
    QTest::newRow("non-ASCII inside") << "Grüße" << "Gre";
    QTest::newRow("empty") << "" << "";
}

void TestXMLConfigFile::names()
{
    QFETCH(QString, freeText);
    QFETCH(QString, valid);
    QCOMPARE(MakeValidXMLName(freeText), valid);

    // Free text used as a key name as it is: refused, and the file stays well-formed.
    const QString path = m_dir.filePath(u"names.xml"_qs);
    // The rows share names.xml without removing it, so each later row loads what the earlier ones
    // saved and the file has to stay well-formed as it grows.
    TXMLConfigFile cfg(path, kTemplate, u"utf-8"_qs);
    const bool accepted = cfg.WriteString(u"AI"_qs, freeText, u"key"_qs);
    // Writing removes spaces from a key but repairs nothing else, so acceptance must match the
    // validity of the text without its spaces.
    QCOMPARE(accepted, IsValidXMLName(QString(freeText).remove(u' ')));
    // With nothing left of the free text, the key would shrink to the bare suffix APIKey, so such
    // rows skip this write.
    if (!valid.isEmpty())
        QVERIFY(cfg.WriteString(u"AI"_qs, MakeValidXMLName(freeText) + u"APIKey"_qs, u"key"_qs));
    QVERIFY(!cfg.WriteString(u"AI"_qs, u"Control"_qs, u"a\u0001b"_qs)); // XML cannot carry it
    QVERIFY(cfg.UpdateFile());
    QVERIFY(xmllintAccepts(path));
}

void TestXMLConfigFile::brokenOrMissingFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("failed");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("truncated in an element") << QByteArray("<?xml version=\"1.0\"?>\n<xml>\n  <qvconfig>\n    <UI>\n"
                                                           "      <On>1</O") << true;
    // An empty, non-null array makes the test create a file of zero bytes. That is a failed load,
    // whereas a missing file is a normal first start.
    QTest::newRow("empty file") << QByteArray("") << true;
    // The length is given because the data begins with a zero byte, at which the plain constructor
    // would stop.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe<\x01", 5) << true;
    QTest::newRow("two roots") << QByteArray("<a/><b/>") << true;
}

void TestXMLConfigFile::brokenOrMissingFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, failed);
    // The row's name becomes the file name, for example two_roots.xml, so rows do not see one
    // another's files.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u".xml");
    QFile::remove(path);
    if (!content.isNull())
        writeFile(path, content);
    {
        TXMLConfigFile cfg(path, kTemplate, u"utf-8"_qs);
        // After a failed load the object works on the template: defaults are returned, the
        // settings element exists, and a later save replaces the damaged file.
        QCOMPARE(cfg.FailedToLoad(), failed);
        QCOMPARE(cfg.ReadBool(u"UI"_qs, u"On"_qs, false), false);
        QCOMPARE(cfg.RootNode().tagName(), u"qvconfig"_qs);
        QCOMPARE(readAll(path), content); // reading never touches the file
        QVERIFY(cfg.WriteBool(u"UI"_qs, u"On"_qs, true));
        QVERIFY(cfg.UpdateFile());
    }
    QVERIFY(xmllintAccepts(path));
    const TXMLConfigFile again(path, kTemplate, u"utf-8"_qs);
    QVERIFY(!again.FailedToLoad());
    QCOMPARE(again.ReadBool(u"UI"_qs, u"On"_qs, false), true);
}

void TestXMLConfigFile::interruptedSaveKeepsTheOldFile()
{
    // A folder of its own, so that the listing below can demand exactly one entry.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.xml"_qs);
    const QByteArray old = "<xml><qvconfig><UI><On>1</On></UI></qvconfig></xml>";
    writeFile(path, old);
    QByteArray replacement(200000, 'x');
    test::FailDevice source(100000, replacement);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QString error;
    QVERIFY(!SaveDeviceAtomically(source, path, kPrivateFileMode, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), old);
    // Hidden files are listed too, because a temporary file left by the aborted save could have a
    // name with a leading dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"config.xml"_qs});

    // A folder that does not exist: reported, nothing written.
    TXMLConfigFile cfg(dir.filePath(u"missing/config.xml"_qs), kTemplate, u"utf-8"_qs);
    QVERIFY(!cfg.UpdateFile());
    QVERIFY(!cfg.LastError().isEmpty());
}

void TestXMLConfigFile::emptyDocuments()
{
    const QString path = m_dir.filePath(u"fresh.xml"_qs);
    QFile::remove(path);
    {
        TXMLConfigFile cfg(path, kTemplate, u"utf-8"_qs);
        QVERIFY(cfg.UpdateFile(true)); // the settings element is a child: written, not deleted
    }
    QCOMPARE(readAll(path), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xml>\n  <qvconfig/>\n</xml>\n"));
    QVERIFY(xmllintAccepts(path));
    {
        // The file saved above still exists, so it is loaded and the template is not used.
        TXMLConfigFile cfg(path, u"<xml/>"_qs, u"utf-8"_qs);
        QDomElement root = cfg.RootNode();
        // QDom handles share their node, so removing it here changes the document inside cfg. With
        // no settings element left, UpdateFile(true) deletes the file instead of writing it.
        root.parentNode().removeChild(root);
        QVERIFY(cfg.UpdateFile(true));
    }
    QVERIFY(!QFile::exists(path));

    // Text without a template behind it: after a failed parse, reads must still give their
    // defaults and XPath queries an empty string.
    const TXMLConfigFile broken(u"<xml><unclosed>"_qs);
    QVERIFY(broken.FailedToLoad());
    QCOMPARE(broken.ReadString(u"a"_qs, u"b"_qs, u"def"_qs), u"def"_qs);
    QCOMPARE(broken.SelectXPath(u"qvconfig"_qs), QString());
}

void TestXMLConfigFile::paths()
{
    TXMLConfigFile cfg(u"<xml>\r<qvconfig>\r<A><B>one</B><B>two</B></A>\r</qvconfig>\r</xml>"_qs);
    QCOMPARE(cfg.RootNode().tagName(), u"qvconfig"_qs); // whitespace between elements is no node
    // The empty path stands for the document element, and relative paths start there; that is why
    // they begin with qvconfig and not with xml.
    QCOMPARE(cfg.FindNode(QString()).toElement().tagName(), u"xml"_qs);
    QVERIFY(cfg.PathExists(u"qvconfig/A/B[2]"_qs));
    QVERIFY(!cfg.PathExists(u"qvconfig/A/B[3]"_qs));
    QCOMPARE(cfg.SelectXPath(u"/xml/qvconfig/A/B[2]/text()"_qs), u"two"_qs);
    // When several nodes match, the first in document order supplies the result.
    QCOMPARE(cfg.SelectXPath(u"qvconfig/*/B"_qs), u"one"_qs);
    // A malformed expression gives the same empty string as a query without a match.
    QCOMPARE(cfg.SelectXPath(u"qvconfig/A/B[x"_qs), QString());
    QVERIFY(cfg.WriteValue(u"qvconfig/A"_qs, u"New Key"_qs, u"v"_qs));
    QCOMPARE(cfg.ReadString(u"A"_qs, u"NewKey"_qs, QString()), u"v"_qs);
    // Deletes the first B and leaves its sibling, so the query below now finds "two".
    cfg.DeleteNode(u"qvconfig/A"_qs, u"B"_qs);
    QCOMPARE(cfg.SelectXPath(u"qvconfig/A/B"_qs), u"two"_qs);
    // Creates the missing C and D on the way and returns the last one. The leading slash makes no
    // difference: C still ends up as a section below qvconfig.
    const QDomElement forced = cfg.ForceNodes(u"/qvconfig/C/D"_qs);
    QCOMPARE(forced.tagName(), u"D"_qs);
    QVERIFY(cfg.SectionExists(u"C"_qs));
    // A name that XML does not allow yields a null element, which callers have to check for.
    QVERIFY(cfg.ForceNodes(u"qvconfig/1bad"_qs).isNull());
}

void TestXMLConfigFile::binaryStreams()
{
    // Pairs are decoded in either letter case until one is not hexadecimal: 0A, 0b and 0C give
    // three bytes, ZZ ends the reading, and the 11 after it is ignored.
    TXMLConfigFile cfg(settingsWith(u"Blob"_qs, u"0A0b0CZZ11"_qs));
    QBuffer buffer;
    buffer.setData("head");
    QVERIFY(buffer.open(QIODevice::ReadWrite));
    // Three bytes added to the four of "head" make seven; counted from position 2, that leaves the
    // 5 expected below.
    QVERIFY(buffer.seek(2));
    // Appended after the content; the position stays; the result counts from the position.
    QCOMPARE(cfg.ReadBinaryStream(u"Main"_qs, u"Blob"_qs, buffer), 5);
    QCOMPARE(buffer.data(), QByteArray("head\x0a\x0b\x0c"));
    QCOMPARE(buffer.pos(), 2);
    // A missing key gives 0, even though the buffer still holds five bytes after its position.
    QCOMPARE(cfg.ReadBinaryStream(u"Main"_qs, u"Missing"_qs, buffer), 0);

    QBuffer source;
    source.setData("skip\x01\xfe");
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Writing starts at the current position, so "skip" is left out and the two bytes after it
    // become 01FE.
    QVERIFY(source.seek(4));
    QVERIFY(cfg.WriteBinaryStream(u"Main"_qs, u"Tail"_qs, source));
    QCOMPARE(cfg.ReadString(u"Main"_qs, u"Tail"_qs, QString()), u"01FE"_qs);
}

void TestXMLConfigFile::keyedScramble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("scrambled"); // empty: only the round trip is checked

    // The body is followed by its text length in decimal and by one character whose code is the
    // number of those digits: here 4, then code 1. The literal is split because \x5B would
    // otherwise take the 4 in as another hexadecimal digit.
    QTest::newRow("key shorter") << "abc" << "k1" << QString::fromUtf16(u"\x32\x66\x21\x5B" u"4\x01");
    // A six-character key stretches the body to six characters, while the tail still gives 4, so
    // decoding can cut off the excess.
    QTest::newRow("key longer") << "abc" << "k1k2k3" << QString::fromUtf16(u"\x32\x66\x21\x58\x32\x6A" u"4\x01");
    QTest::newRow("line breaks in the Base64") << QString(100, u'é') << "user" << QString();
    QTest::newRow("long key") << "pw" << QString(300, u'q') << QString();
    QTest::newRow("empty text") << "" << "k" << "";
}

void TestXMLConfigFile::keyedScramble()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, scrambled);
    const QString encoded = EncodeKeyedText(text, key);
    // An empty expectation normally means that the scrambled form is not checked. The empty text
    // is the exception, since empty is its real result.
    if (!scrambled.isEmpty() || text.isEmpty())
        QCOMPARE(encoded, scrambled);
    QCOMPARE(DecodeKeyedText(encoded, key), text);
    QCOMPARE(DecodeSecretSetting(EncodeSecretSetting(text, key), key), text);
}

void TestXMLConfigFile::malformedScrambleTails_data()
{
    QTest::addColumn<QString>("data");
    // The explicit length keeps the final zero character, which would otherwise end the string. A
    // digit count of 0 leaves no length to read.
    QTest::newRow("digit count 0") << QString::fromUtf16(u"abc\x00", 4);
    // Claims five digits where one character precedes the count; accepting it would mean reading
    // before the start of the text.
    QTest::newRow("digit count beyond the text") << QString::fromUtf16(u"4\x05");
    QTest::newRow("not digits") << QString::fromUtf16(u"abcdx\x01");
    // The two digits say 99, but just the two characters "ab" stand before them.
    QTest::newRow("length beyond the data") << QString::fromUtf16(u"ab99\x02");
    // The count is 65535, the largest value that one UTF-16 unit can hold.
    QTest::newRow("huge digit count") << QString::fromUtf16(u"ab\xFFFF");
    QTest::newRow("only the tail") << QString::fromUtf16(u"\x01");
}

void TestXMLConfigFile::malformedScrambleTails()
{
    QFETCH(QString, data);
    QCOMPARE(DecodeKeyedText(data, u"key"_qs), QString());
    // This tail is consistent, with four characters and the length 4, so the empty result comes
    // from the missing key.
    QCOMPARE(DecodeKeyedText(u"YWJj4\x01"_qs, QString()), QString());
}

QTEST_GUILESS_MAIN(TestXMLConfigFile)
#include "TestXMLConfigFile.moc"
