// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, cut and paste of actions on an in-memory clipboard: what the stream carries, the cut semantics, the
// group rules at the paste position, refused streams that change nothing, and the drag file.
#include "tests/app/EditFixture.h"

#include "model/ClipboardStream.h"
#include "model/MacroFileFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

/// A stream of three actions: a labelled wait, a text action with two sub-actions, a click.
QByteArray sampleStream()
{
    TMacroFile src;
    buildDocument(src, QStringLiteral("w t c"));
    src.ActionList()[0]->SetLabelName(QStringLiteral("Pasted"));
    src.ActionList()[1]->SetText(QStringLiteral("hello"));
    for (int i = 0; i < 2; ++i) {
        auto sub = std::make_unique<TMacroAction>(&src);
        sub->SetActionType(TActionType(25));
        src.ActionList()[1]->TrueSubActions().Add(std::move(sub));
    }
    std::vector<const TMacroAction*> records;
    for (const auto& a : src.ActionList())
        records.push_back(a.get());
    const QByteArray bytes = WriteClipboardStream(FileHeaderSettingsOf(src), records, 3);
    src.ActionList()[0]->Reset();
    return bytes;
}

void putInt(QByteArray& b, qsizetype at, std::int32_t v)
{
    LeWriter w;
    w.writeInt(v);
    b.replace(at, 4, w.data());
}

/// An action record whose first sub-action list nests `depth` levels deep.
QByteArray deepStream(int depth)
{
    TMacroAction plain(nullptr);
    plain.SetActionType(TActionType(7));
    LeWriter one;
    plain.SaveToStream(one);
    const QByteArray fields = one.data().left(one.data().size() - 8); // without the two sub-action counts
    LeWriter w;
    w.writeInt(kMacroFormatVersion);
    w.writeInt(kMacroFormatVersion);
    w.writeZeros(20);
    TFileHeader h;
    h.Count = 1;
    WriteFileHeader(w, h);
    for (int i = 0; i < depth; ++i) {
        w.writeBytes(fields.constData(), fields.size());
        w.writeInt(std::int32_t(1));
    }
    w.writeBytes(fields.constData(), fields.size());
    w.writeInt(std::int32_t(0));
    w.writeInt(std::int32_t(0));
    for (int i = 0; i < depth; ++i)
        w.writeInt(std::int32_t(0));
    return w.data();
}

constexpr qsizetype kHeaderEnd = 8 + 20 + 48; // no displays in the tests

} // namespace

class TestActionClipboard : public QObject
{
    Q_OBJECT

private slots:
    void streamCarriesPathsAndMembers();
    void sequences_data();
    void sequences();
    void groupContext_data();
    void groupContext();
    void targetIsCut();
    void brokenStream_data();
    void brokenStream();
    void withoutPrivateFormats();
    void dragFile_data();
    void dragFile();
};

void TestActionClipboard::streamCarriesPathsAndMembers()
{
    // A listed move with 50 hidden points, and a collapsed group of three.
    QString spec = QStringLiteral("w m");
    for (int i = 0; i < 50; ++i)
        spec += QStringLiteral(" m");
    spec += QStringLiteral(" c Gw k* p*$ t");
    EditFixture f(spec);
    QCOMPARE(f.list.RowCount(), 5);
    f.select({1});
    QByteArray s = f.clip->WriteSelectionToStream();
    LeReader r(s, 8 + 20);
    QCOMPARE(r.take<std::int32_t>(), 51); // the one row carries 51 records
    TMacroFile back;
    back.LoadFromData(s);
    QVERIFY(back.Loaded());
    QCOMPARE(back.ActionList().Count(), 51);
    for (int i = 0; i < 51; ++i)
        QVERIFY(back.ActionList()[i]->IsEqual(f.at(1 + i)));

    f.select({3});
    s = f.clip->WriteSelectionToStream();
    QCOMPARE(LeReader(s, 28).take<std::int32_t>(), 3);
    TMacroFile group;
    group.LoadFromData(s);
    QCOMPARE(group.ActionList().Count(), 3);
    QCOMPARE(group.ActionList()[0]->Group(), f.at(53)->Group());
    QVERIFY(group.ActionList()[2]->EndOfGroup());
    back.ActionList().Clear();
    group.ActionList().Clear();
}

void TestActionClipboard::sequences_data()
{
    // Commands: C copy, X cut, V paste, Z undo, E foreign clear, s<row> select the row alone, n no current
    // row. Expected: the document order afterwards, and whether a cut still waits.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("cutting");
    QTest::newRow("copy and paste") << "w c k" << "s0 C s2 V" << "7:100 3:101 4:102 7:100" << false;
    QTest::newRow("cut and paste moves") << "w c k" << "s0 X s2 V" << "3:101 4:102 7:100" << false;
    QTest::newRow("cut and paste, one undo") << "w c k" << "s0 X s2 V Z" << "7:100 3:101 4:102" << false;
    QTest::newRow("copy after cut clears the mark") << "w c k" << "s0 X C s2 V" << "7:100 3:101 4:102 7:100"
                                                    << false;
    QTest::newRow("second paste deletes nothing") << "w c k" << "s0 X s2 V V" << "3:101 4:102 7:100 7:100"
                                                  << false;
    QTest::newRow("foreign clear forgets the cut") << "w c k" << "s0 X E s2 V" << "7:100 3:101 4:102" << false;
    QTest::newRow("cut waits") << "w c k" << "s1 X" << "7:100 3:101 4:102" << true;
    QTest::newRow("no current row: the start") << "w c k" << "s2 C n V" << "4:102 7:100 3:101 4:102" << false;
}

void TestActionClipboard::sequences()
{
    QFETCH(QString, spec);
    QFETCH(QString, commands);
    QFETCH(QString, order);
    QFETCH(bool, cutting);
    EditFixture f(spec);
    for (const QString& c : commands.split(QLatin1Char(' '))) {
        if (c == QLatin1String("C"))
            f.clip->EditCopyActExecute();
        else if (c == QLatin1String("X"))
            f.clip->EditCutActExecute();
        else if (c == QLatin1String("V"))
            f.clip->EditPasteActExecute();
        else if (c == QLatin1String("Z"))
            QVERIFY(f.replay.UndoActExecute());
        else if (c == QLatin1String("E"))
            f.board.clear();
        else if (c == QLatin1String("n"))
            f.list.SelectRow(-1, false);
        else
            f.select({c.mid(1).toInt()});
    }
    QCOMPARE(orderText(f.doc), order);
    QCOMPARE(f.clip->IsCutting(), cutting);
    QVERIFY(f.errors.isEmpty());
    CHECK_ROWS(f.list);
}

void TestActionClipboard::groupContext_data()
{
    // The source document copies row `copyRow`; the paste goes behind row `pasteRow`.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("copyRow");
    QTest::addColumn<int>("pasteRow");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("groups"); // distinct group ids afterwards
    // A collapsed group pasted outside any group: a new, independent group.
    QTest::newRow("group outside") << "w Gc k*$ p" << 1 << 2 << "7:100 (3:101- 4:102) 5:103 (3:101- 4:102)" << 2;
    // Into the middle of a group: the pasted leader joins it, the target group's end stays.
    QTest::newRow("group into a group") << "gw c* k*$ Gp t*$" << 3 << 1
                                        << "(7:100 3:101 5:103- 10:104 4:102) (5:103- 10:104)" << 2;
    // Behind the last member: the pasted actions start with no group.
    QTest::newRow("behind the end") << "gw c*$ k" << 2 << 1 << "(7:100 3:101) 4:102 4:102" << 1;
    // On a collapsed leader's row: the actions land behind its group and the pasted group stays a group.
    QTest::newRow("group on a collapsed leader") << "w Gc k*$ p" << 1 << 1
                                                 << "7:100 (3:101- 4:102) (3:101- 4:102) 5:103" << 2;
    QTest::newRow("action on a collapsed leader") << "w Gc k*$ p" << 2 << 1 << "7:100 (3:101- 4:102) 5:103 5:103"
                                                  << 1;
    // Into a disabled group: the pasted action is disabled with it.
    QTest::newRow("into a disabled group") << "gwd cd* kd*$ p" << 3 << 1 << "(7:100d 3:101d 5:103d 4:102d) 5:103" << 1;
}

void TestActionClipboard::groupContext()
{
    QFETCH(QString, spec);
    QFETCH(int, copyRow);
    QFETCH(int, pasteRow);
    QFETCH(QString, order);
    QFETCH(int, groups);
    EditFixture f(spec);
    const QByteArray before = actionBytes(f.doc);
    f.select({copyRow});
    f.clip->EditCopyActExecute();
    f.select({pasteRow});
    QVERIFY(f.clip->EditPasteActExecute());
    QCOMPARE(orderText(f.doc), order);
    QSet<QString> ids;
    for (const auto& a : f.doc.ActionList())
        if (!a->Group().isEmpty())
            ids.insert(a->Group());
    QCOMPARE(ids.size(), groups);
    // Members point at a leader of the document.
    for (const auto& a : f.doc.ActionList())
        if (a->ChildOfGroup())
            QVERIFY(f.doc.ActionList().IndexOf(a->ChildOfGroup()) >= 0);
    CHECK_ROWS(f.list);
    // One Undo gives the document back, Redo the pasted one.
    const QByteArray pasted = actionBytes(f.doc);
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(actionBytes(f.doc), before);
    QVERIFY(f.replay.RedoActExecute());
    QCOMPARE(actionBytes(f.doc), pasted);
    QCOMPARE(orderText(f.doc), order);
    CHECK_ROWS(f.list);
}

void TestActionClipboard::targetIsCut()
{
    // The current row is itself cut: the paste anchors on the nearest action before it that stays.
    EditFixture f(QStringLiteral("w c k p"));
    f.select({1, 2});
    f.clip->EditCutActExecute();
    f.list.SetGridRow(2);
    QVERIFY(f.clip->EditPasteActExecute());
    QCOMPARE(orderText(f.doc), QStringLiteral("7:100 3:101 4:102 5:103"));
    // Every cut action from the start: the start of the document.
    EditFixture g(QStringLiteral("w c k"));
    g.select({0, 1});
    g.clip->EditCutActExecute();
    g.list.SetGridRow(1);
    QVERIFY(g.clip->EditPasteActExecute());
    QCOMPARE(orderText(g.doc), QStringLiteral("7:100 3:101 4:102"));
    QVERIFY(g.replay.UndoActExecute());
    QCOMPARE(orderText(g.doc), QStringLiteral("7:100 3:101 4:102"));
    CHECK_ROWS(g.list);
}

void TestActionClipboard::brokenStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    const QByteArray good = sampleStream();
    for (const qsizetype cut : {qsizetype(0), qsizetype(4), qsizetype(8), qsizetype(20), qsizetype(28),
                                qsizetype(40), kHeaderEnd - 1, kHeaderEnd, kHeaderEnd + 5, kHeaderEnd + 70,
                                good.size() - 1})
        QTest::addRow("cut at %d", int(cut)) << good.left(cut);
    QByteArray b = good;
    putInt(b, 28, 1000000000);
    QTest::newRow("Count 10^9") << b;
    b = good;
    putInt(b, 28, -1);
    QTest::newRow("Count -1") << b;
    b = good;
    putInt(b, 8, -1);
    QTest::newRow("MonitorCount -1") << b;
    b = good;
    putInt(b, 8, 1000000000);
    QTest::newRow("MonitorCount 10^9") << b;
    b = good;
    putInt(b, 4, 4999999);
    QTest::newRow("MinVersion 4999999") << b;
    b = good;
    // The first record's text: kind 4, delay 4, params 24, count 4, extra 4, bools and colour 8.
    putInt(b, kHeaderEnd + 48, 0x7FFFFFF0);
    QTest::newRow("a text past the end") << b;
    QTest::newRow("10,000-deep sub-actions") << deepStream(10000);
    QTest::newRow("garbage") << QByteArray(300, '\xA5');
}

void TestActionClipboard::brokenStream()
{
    QFETCH(QByteArray, stream);
    EditFixture f(QStringLiteral("w c Gk p*$ t"));
    f.select({0});
    f.clip->EditCopyActExecute();
    f.select({2});
    f.clip->EditPasteActExecute(); // one step in the history
    f.select({0, 1});
    f.clip->EditCutActExecute();
    // Another program puts its own data under the format; the cut waits on.
    f.board.setData(kClipboardFormat, stream);
    QVERIFY(f.clip->IsCutting());
    const QByteArray before = actionBytes(f.doc);
    const int steps = f.undo.Count();
    const int position = f.undo.Position();
    int labelEvents = 0;
    OnLabelChange = [&](TMacroAction*, const QString&, const QString&) { ++labelEvents; };
    f.select({3});
    QVERIFY(!f.clip->EditPasteActExecute());
    OnLabelChange = nullptr;
    QCOMPARE(f.errors, QStringList{PasteErrorText()});
    QCOMPARE(actionBytes(f.doc), before);
    QCOMPARE(f.undo.Count(), steps);
    QCOMPARE(f.undo.Position(), position);
    QVERIFY(f.clip->IsCutting());
    QCOMPARE(f.clip->ClbList().size(), std::size_t(2));
    QCOMPARE(labelEvents, 0);
    CHECK_ROWS(f.list);
}

void TestActionClipboard::withoutPrivateFormats()
{
    EditFixture f(QStringLiteral("w c"));
    f.board.setOffersFormats(false);
    f.select({0});
    f.clip->EditCopyActExecute();
    QCOMPARE(f.board.dataWrites(), 0);
    QVERIFY(!f.clip->ClipboardHasActions());
    QVERIFY(!f.clip->EditPasteActExecute());
    QCOMPARE(f.doc.ActionList().Count(), 2);
}

void TestActionClipboard::dragFile_data()
{
    QTest::addColumn<QString>("taken"); // what stands at the first name beforehand: "", "file", "link"
    QTest::addColumn<bool>("folderMissing");
    QTest::newRow("name free") << "" << false;
    QTest::newRow("name taken") << "file" << false;
    QTest::newRow("a link at the name") << "link" << false;
    QTest::newRow("create fails") << "" << true;
}

void TestActionClipboard::dragFile()
{
    QFETCH(QString, taken);
    QFETCH(bool, folderMissing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = folderMissing ? dir.filePath(QStringLiteral("gone")) : dir.path();
    const QString first = folder + QStringLiteral("/Untitled1.qvf");
    const QString elsewhere = dir.filePath(QStringLiteral("victim"));
    if (taken == QLatin1String("file")) {
        QFile old(first);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    } else if (taken == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, first));
    }
    EditFixture f(QStringLiteral("w c"));
    f.select({1});
    const QString path = f.clip->WriteDragFile(folder, QStringLiteral("Untitled"), 1);
    if (folderMissing) {
        QVERIFY(path.isEmpty());
        return;
    }
    QVERIFY(!path.isEmpty());
    QCOMPARE(path == first, taken.isEmpty());
    TMacroFile back;
    back.LoadFromFile(path);
    QVERIFY(back.Loaded());
    QCOMPARE(back.ActionList().Count(), 1);
    if (taken == QLatin1String("file")) {
        QFile old(first);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
    QVERIFY(!QFile::exists(elsewhere));
}

QTEST_GUILESS_MAIN(TestActionClipboard)
#include "TestActionClipboard.moc"
