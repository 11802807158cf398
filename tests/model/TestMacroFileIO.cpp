// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing macro files: fixtures of every format version made by tests/tools/make_macro_fixtures.py
// from the layout alone, golden bytes, round trips, the loader's events and a table of damaged files.
#include "ai/AIPresets.h"
#include "model/MacroActions.h"
#include "model/LeStream.h"
#include "model/MacroFileFormat.h"
#include "model/VariableStore.h"
#include "platform/Displays.h"
#include "tests/model/ReadOnlyFolder.h"
#include "tests/support/FailDevice.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace qv;

namespace {

/// The one display the fixtures describe: 1920 × 1080 points at scale 2.
class FixtureDisplays : public platform::IDisplays
{
public:
    // Public so that a test can add a display; init() puts back this single one before the next
    // test runs.
    std::vector<platform::DisplayInfo> list{{QRect(0, 0, 1920, 1080), QRect(0, 0, 3840, 2160), {}, {}, 2.0}};
    std::vector<platform::DisplayInfo> displays() override { return list; }
};

// Gives an empty array when the file can't be opened, so a missing file reads like an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Serialises into memory, so documents can be compared byte by byte without touching the disk. A
// failed save comes back as an empty array.
QByteArray saved(const TMacroFile& doc)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    if (!doc.SaveToDevice(buf))
        return {};
    return buf.data();
}

// Lowest byte first, whatever the byte order of the host. The value is shifted as unsigned, so
// negative numbers work too: 30000 (0x7530) gives 30 75 00 00 and -1 gives ff ff ff ff.
QByteArray le32(std::int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(std::uint32_t(v) >> (8 * i));
    return b;
}

/// Records every loader event as one letter: Version, Header, Action, Progress, End, error X.
struct EventLog {
    QString letters;
    int lastProgress = -1;
    std::vector<TQVXMonitorInfo> monitors;
    bool veto = false;
    // The loader's events are global handlers, and these lambdas capture this. So one log at a
    // time can listen, and it must stay where it was built while a load runs.
    EventLog()
    {
        OnLoadVersion = [this](TMacroFile*, const TVersionHeader&, bool& canLoad) {
            letters += u'V';
            canLoad = !veto;
        };
        OnLoadHeader = [this](TMacroFile*, const TFileHeader&) { letters += u'H'; };
        OnActionLoaded = [this](TMacroAction*) { letters += u'A'; };
        OnLoadProgress = [this](TMacroFile*, int pos, int) {
            letters += u'P';
            lastProgress = pos;
        };
        OnLoadEnd = [this](TMacroFile*, const TSysInfoHeader&, const std::vector<TQVXMonitorInfo>& m) {
            letters += u'E';
            // Copied because the tests read the list after the load has returned.
            monitors = m;
        };
        OnLoadError = [this](TMacroFile*, int, const QString&) { letters += u'X'; };
    }
    // The handlers outlive the log; left set, the next load would call into a destroyed object.
    ~EventLog()
    {
        OnLoadVersion = {};
        OnLoadHeader = {};
        OnActionLoaded = {};
        OnLoadProgress = {};
        OnLoadEnd = {};
        OnLoadError = {};
    }
};

// Compares one action with its JSON description and then calls itself for both sub-action lists,
// extending the path in `where` so that a failure names the nested action. A failing check returns
// from this call only; the callers carry on, with the test already marked as failed.
void compareAction(const TMacroAction* a, const QJsonObject& e, const QString& where)
{
    // Keeps the UTF-8 bytes alive, as w points into them until the function ends.
    const QByteArray whereBytes = where.toUtf8();
    const char* w = whereBytes.constData();
    QVERIFY2(a->fActionType == e[u"kind"].toInt(), w);
    QVERIFY2(a->fDelay == e[u"delay"].toInt(), w);
    const QJsonArray params = e[u"params"].toArray();
    const std::int32_t got[] = {a->fParam1, a->fParam2, a->fParam3, a->fParam4, a->fParam5, a->fParam6};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(got[i] == params[i].toInt(), qPrintable(where + u" param "_qs + QString::number(i + 1)));
    QVERIFY2(a->fCount == e[u"count"].toInt(), w);
    QVERIFY2(a->fExtraData == e[u"extra"].toInt(), w);
    QVERIFY2(a->fEnabled == e[u"enabled"].toBool(), w);
    // Read as a double because a colour above 0x7FFFFFFF does not fit toInt(), which would then
    // give 0. A double holds each 32-bit value exactly.
    QVERIFY2(a->fGroupColor == std::uint32_t(e[u"groupColor"].toDouble()), w);
    QVERIFY2(a->fEndOfGroup == e[u"endOfGroup"].toBool(), w);
    QVERIFY2(a->fExpanded == e[u"expanded"].toBool(), w);
    QVERIFY2(a->fIsBreakpoint == e[u"breakpoint"].toBool(), w);
    QCOMPARE(a->fText, e[u"text"].toString());
    QCOMPARE(a->fText2, e[u"text2"].toString());
    QCOMPARE(a->fLabelName, e[u"label"].toString());
    QCOMPARE(a->fTargetLabel, e[u"targetLabel"].toString());
    QCOMPARE(a->fTimeoutLabel, e[u"timeoutLabel"].toString());
    QCOMPARE(a->fComment, e[u"comment"].toString());
    QCOMPARE(a->fGroup, e[u"group"].toString());
    const MacroActionList* lists[] = {&a->fTrueSubActions, &a->fFalseSubActions};
    const QJsonArray subs[] = {e[u"trueSubs"].toArray(), e[u"falseSubs"].toArray()};
    // List 0 is the true branch, list 1 the false one. The counts are compared first, so the
    // indexes below are valid in both the action and the JSON.
    for (int l = 0; l < 2; ++l) {
        QCOMPARE(lists[l]->Count(), int(subs[l].size()));
        for (int i = 0; i < lists[l]->Count(); ++i)
            compareAction(lists[l]->Items(i), subs[l][i].toObject(), where + u"/sub"_qs + QString::number(i));
    }
}

/// One action record of format 5000000 without texts, opening `trueSubs` sub-actions (written after it by
/// the caller) and closing with an empty false list when `close`.
QByteArray bareRecord(std::int32_t trueSubs)
{
    // The fixed part of a record: kind, delay, six parameters, count and extra data take 10 × 4
    // bytes, then come enabled (1), group colour (4) and three more flags, 48 in all.
    QByteArray r(48, '\0');
    r[0] = 7;
    // Seven texts, each just a byte count of zero.
    r += QByteArray(7 * 4, '\0');
    // The count of the false list is not written here, because it follows the sub-actions that the
    // caller still has to append.
    r += le32(trueSubs);
    return r;
}

} // namespace

// Qt Test runs init() and cleanup() around each test, and once per row where a _data slot supplies
// rows. The loader and writer take their surroundings from globals (displays, variable names,
// event handlers), so each test starts from the state init() sets and must clear the handlers it
// installs. Most checks go through the loader or through saved(), comparing with the JSON
// descriptions, with fixed bytes or with a second save.
class TestMacroFileIO : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formatFixtures_data();
    void formatFixtures();
    void goldenBytes();
    void saveLoadSaveIsIdentical_data();
    void saveLoadSaveIsIdentical();
    void largeDocumentSavesRecordByRecord();
    void writerGoesOnAfterItsBytesWereTaken();
    void damagedFiles_data();
    void damagedFiles();
    void everyTruncationFails();
    void knownNamesOfLoadedActions();
    void oldAISettingsAreConverted_data();
    void oldAISettingsAreConverted();
    void failedSaveKeepsPreviousFile();
    void failedSaveKeepsTheName();

private:
    FixtureDisplays m_displays;
    QTemporaryDir m_dir;
};

// goldenBytes() adds a display and loads collect variable names; both are undone here, so the
// result of a test does not depend on those run before it.
void TestMacroFileIO::init()
{
    m_displays = FixtureDisplays();
    SetSysInfoDisplays(&m_displays);
    ResetVariableStore();
}

// The display source is a member of this object, so the global pointer is dropped before the
// object can go away.
void TestMacroFileIO::cleanup() { SetSysInfoDisplays(nullptr); }

void TestMacroFileIO::formatFixtures_data()
{
    QTest::addColumn<QString>("base");
    const QDir dir(qv::test::dataPath(u"macros/formats"_qs));
    const QStringList names = dir.entryList({u"*.json"_qs}, QDir::Files, QDir::Name);
    // Without a lower bound, a missing or half-filled folder would leave few rows or none, and the
    // test would check next to nothing.
    QVERIFY(names.size() >= 23);
    // Cuts the five characters of ".json", so one base path serves both the description and the
    // macro file beside it: "v5000000.json" becomes "v5000000".
    for (const QString& n : names)
        QTest::newRow(qPrintable(n)) << dir.filePath(n.chopped(5));
}

// Loads one fixture and checks header, monitors and actions against its JSON description. The log
// is there for the monitor list, which arrives with the end event.
void TestMacroFileIO::formatFixtures()
{
    QFETCH(QString, base);
    const QJsonObject expect = QJsonDocument::fromJson(readAll(base + u".json"_qs)).object();
    const QJsonObject h = expect[u"header"].toObject();

    EventLog log;
    TMacroFile doc;
    // Lower bound for the creation date of fixtures whose description has none.
    const double before = nowDateTimeNumber();
    doc.LoadFromFile(base + u".qvf"_qs);
    QVERIFY(doc.Loaded());
    // LoadFormatVersion is a global that reflects the file just loaded, so it is read before
    // another load.
    QCOMPARE(LoadFormatVersion, expect[u"formatVersion"].toInt());
    QCOMPARE(doc.ActionList().Count(), h[u"count"].toInt());
    QCOMPARE(doc.Speed(), h[u"speed"].toInt());
    QCOMPARE(doc.ShowMouseMoves(), h[u"showMouseMoves"].toBool());
    QCOMPARE(doc.ShowMouseClicks(), h[u"showMouseClicks"].toBool());
    QCOMPARE(doc.ShowKeys(), h[u"showKeys"].toBool());
    QCOMPARE(doc.ShowSleeps(), h[u"showSleeps"].toBool());
    QCOMPARE(doc.ShowFocus(), h[u"showFocus"].toBool());
    QCOMPARE(doc.ShowNotifs(), h[u"showNotifs"].toBool());
    QCOMPARE(doc.SaveMousePath(), h[u"saveMousePath"].toBool());
    QCOMPARE(int(doc.PathMode()), h[u"pathMode"].toInt());
    QCOMPARE(doc.DocRepeatCount(), h[u"repeatCount"].toInt());
    QCOMPARE(doc.RelativeMouseMove(), h[u"relativeMouseMove"].toBool());
    QCOMPARE(int(doc.CmdExtraData()), h[u"afterPlayBits"].toInt());
    // A null date in the description means the document must carry the time of loading, which can
    // only be pinned between two clock readings.
    if (h[u"createDate"].isNull())
        QVERIFY(doc.CreateDate() >= before && doc.CreateDate() <= nowDateTimeNumber());
    else
        QCOMPARE(doc.CreateDate(), h[u"createDate"].toDouble());
    const QJsonArray monitors = h[u"monitors"].toArray();
    QCOMPARE(int(log.monitors.size()), int(monitors.size()));
    for (std::size_t i = 0; i < log.monitors.size(); ++i) {
        // In the JSON, a monitor is an array with the width at index 0 and the scale at index 2.
        QCOMPARE(log.monitors[i].Width, monitors[int(i)][0].toInt());
        QCOMPARE(double(log.monitors[i].Scale), monitors[int(i)][2].toDouble());
    }

    const QJsonArray actions = expect[u"actions"].toArray();
    for (int i = 0; i < doc.ActionList().Count(); ++i) {
        const TMacroAction* act = doc.ActionList().Items(i);
        const QJsonObject e = actions[i].toObject();
        compareAction(act, e, u"action "_qs + QString::number(i));
        // A negative leader means the action belongs to no group; otherwise it is an index into
        // the top-level list, and ChildOfGroup() must return that very object.
        const int leader = e[u"groupLeader"].toInt();
        QCOMPARE(act->ChildOfGroup(), leader < 0 ? nullptr : doc.ActionList().Items(leader));
    }
}

// Pins the layout byte by byte, so a change that writer and reader make together, which a round
// trip would not notice, still fails here.
void TestMacroFileIO::goldenBytes()
{
    // Placed left of and above the first display to get negative coordinates. The desktop is the
    // union of both: from -1280,-200 to 1920,1080, since the second one ends at -200 + 1024 = 824.
    m_displays.list.push_back({QRect(-1280, -200, 1280, 1024), QRect(0, 0, 1280, 1024), {}, {}, 1.0});
    TMacroFile doc;
    doc.fCreateDate = 45678.5;
    // All bits are set, yet only bits 9 to 14 may reach the file: 0x7E00, stored as 00 7e.
    doc.SetCmdExtraData(0xFFFF);
    auto act = std::make_unique<TMacroAction>(&doc);
    act->fActionType = 8;
    act->fText = u"A"_qs;
    auto sub = std::make_unique<TMacroAction>(&doc);
    // Shows that the kind takes a single byte followed by three zeros: -1 must appear as ff 00 00
    // 00, not as four ff bytes.
    sub->fActionType = -1;
    act->fTrueSubActions.Add(std::move(sub));
    doc.ActionList().Add(std::move(act));
    const QByteArray bytes = saved(doc);

    const QByteArray header = QByteArray::fromHex(
        "404b4c00 404b4c00"                                        // version header: 5000000 twice
        "02000000 00fbffff 38ffffff 80070000 38040000"             // 2 displays, desktop -1280,-200 .. 1920,1080
        "000f0000 70080000 00000040 00050000 00040000 0000803f"    // 3840 × 2160 at 2.0, 1280 × 1024 at 1.0
        "01000000 64000000 01010101 01010100 00000000 01000000"    // count, speed, six filters, mouse path
        "0000007e 00000000 5a5a5a5a 5ada34e8 541a0000 00000000");  // relative, bits 9-14, masked date
    // Compared as spaced hex, so a failure shows readable bytes.
    QCOMPARE(bytes.left(header.size()).toHex(' '), header.toHex(' '));

    // Fields not set above show their defaults, such as delay 50 (32 hex) and count 1. A text is
    // its length in bytes followed by UTF-16 units, so "A" is 2 and then 41 00. The sub-action's
    // full record stands between the two list counts of its parent.
    const QByteArray record = QByteArray::fromHex(
        "08000000 32000000 00000000 00000000 00000000 00000000 00000000 00000000" // kind, delay, params
        "01000000 00000000 01 00000000 00 01 00"                                  // count .. breakpoint
        "02000000 4100 00000000 00000000 00000000 00000000 00000000 00000000"     // texts
        "01000000"                                                                // one true sub-action
        "ff000000 32000000 00000000 00000000 00000000 00000000 00000000 00000000"
        "01000000 00000000 01 00000000 00 01 00"
        "00000000 00000000 00000000 00000000 00000000 00000000 00000000"
        "00000000 00000000"                                                       // its two empty lists
        "00000000");                                                              // no false sub-actions
    // Takes everything after the header, so stray bytes at the end fail as well.
    QCOMPARE(bytes.mid(header.size()).toHex(' '), record.toHex(' '));
}

void TestMacroFileIO::saveLoadSaveIsIdentical_data()
{
    formatFixtures_data();
}

// Loads a fixture, saves it, loads that file and saves again; the two saves must match, whatever
// version the fixture had.
void TestMacroFileIO::saveLoadSaveIsIdentical()
{
    QFETCH(QString, base);
    const QByteArray original = readAll(base + u".qvf"_qs);
    TMacroFile first;
    first.LoadFromData(original);
    QVERIFY(first.Loaded());
    const QByteArray once = saved(first);
    // Saving produces format 5000000, so only the fixture of that version can equal its own bytes.
    if (base.endsWith(u"v5000000"_qs))
        QCOMPARE(once.toHex(), original.toHex()); // our writer agrees with the independent one

    const QString path = m_dir.filePath(u"rt.qvf"_qs);
    QVERIFY(first.SaveToFile(path, true));
    QCOMPARE(first.FileName(), QString()); // an internal save keeps the document's name
    TMacroFile second;
    second.LoadFromFile(path);
    QVERIFY(second.Loaded());
    QCOMPARE(saved(second).toHex(), once.toHex());
}

void TestMacroFileIO::largeDocumentSavesRecordByRecord()
{
    // A document of several megabytes goes out in pieces; the file must still be the header followed by each
    // record exactly as a record is written on its own, and a device failing in a later piece fails the save.
    TMacroFile doc;
    // A fixed date, shared with the empty document below, keeps the two headers comparable.
    doc.fCreateDate = 45678.25;
    QByteArray records;
    for (int i = 0; i < 30000; ++i) {
        auto act = std::make_unique<TMacroAction>(&doc);
        act->fActionType = TActionType(i % 40);
        act->fParam1 = -i;
        // Up to 96 letters and one character beyond Latin-1, so record lengths vary and records do
        // not line up with the edges of the pieces.
        act->fText = QString(i % 97, QChar(u'a' + i % 26)) + QChar(0x4E00 + i % 500);
        act->fComment = i % 7 == 0 ? u"comment "_qs + QString::number(i) : QString();
        // Every thousandth action carries a nested one, which puts 30 nested records into the
        // file.
        if (i % 1000 == 0) {
            auto sub = std::make_unique<TMacroAction>(&doc);
            sub->fText = u"nested"_qs;
            act->fFalseSubActions.Add(std::move(sub));
        }
        QBuffer one;
        one.open(QIODevice::WriteOnly);
        // Written on its own before the move below hands the action over to the document.
        QVERIFY(act->SaveToStream(one));
        records += one.data();
        doc.ActionList().Add(std::move(act));
    }
    QVERIFY2(records.size() > 5 * 1024 * 1024, "the document must span several pieces");
    TMacroFile empty;
    empty.fCreateDate = doc.fCreateDate;
    // A document without actions is just the header; with the count patched in, it becomes the
    // header expected for the large one.
    QByteArray expected = saved(empty);
    // 8 + 20 + 12 = 40. The last term holds because init() leaves exactly one display.
    constexpr int kCountAt = 8 + 20 + 12; // after the version, desktop and one display record
    expected.replace(kCountAt, 4, le32(30000));
    expected += records;

    const QString path = m_dir.filePath(u"large.qvf"_qs);
    QVERIFY(doc.SaveToFile(path, true));
    const QByteArray file = readAll(path);
    // The sizes come first, so a lost or doubled piece shows up as two numbers.
    QCOMPARE(file.size(), expected.size());
    QVERIFY(file == expected);
    TMacroFile back;
    back.LoadFromFile(path);
    QVERIFY(back.Loaded());
    QCOMPARE(back.ActionList().Count(), 30000);
    QVERIFY(saved(back) == expected);

    // 3 MiB lies well inside the more than 5 MiB of records, so the failure comes after earlier
    // pieces went through.
    qv::test::FailDevice device(3 * 1024 * 1024);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(!doc.SaveToDevice(device));
}

void TestMacroFileIO::writerGoesOnAfterItsBytesWereTaken()
{
    // The clipboard writer takes the bytes, writes on and patches them in place: a copy taken on the way
    // keeps what it held, a change made through data() stays, and a cleared writer starts again empty.
    LeWriter out;
    out.writeInt(std::int32_t(0x01020304));
    const QByteArray copy = out.data();
    out.writeText(u"ab"_qs);
    // Writes through the reference into the writer's own buffer. QByteArray shares its data until
    // one side changes, so the copy taken above keeps its 04.
    out.data()[0] = char(0x09);
    for (int i = 0; i < 1000; ++i)
        out.writeBool(true);
    QCOMPARE(copy.toHex(), QByteArray("04030201"));
    const QByteArray all = out.data();
    // Four bytes for the integer, four for the text's byte count, four for two UTF-16 units and
    // one for each bool: 1012.
    QCOMPARE(all.size(), 4 + 4 + 4 + 1000);
    QCOMPARE(all.left(12).toHex(), QByteArray("0903020104000000610062" "00"));
    QCOMPARE(out.size(), all.size());
    out.clear();
    // The argument type picks the width: a 16-bit value takes two bytes, low byte first.
    out.writeInt(std::uint16_t(0xBEEF));
    QCOMPARE(out.data().toHex(), QByteArray("efbe"));
    QCOMPARE(all.size(), 1012); // the bytes taken before stay
}

// Each row holds the bytes, whether the log refuses the version, how many actions must remain and
// the exact event string. E and X can both occur: a file that breaks among its actions still
// reports its end and then the error, while one that breaks earlier gives X without H.
void TestMacroFileIO::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("veto");
    QTest::addColumn<int>("actions");
    QTest::addColumn<QString>("events");

    const QByteArray good = readAll(qv::test::dataPath(u"macros/formats/v5000000.qvf"_qs));
    QVERIFY(good.size() > 200);
    constexpr int countAt = 8 + 20 + 12;  // the file header's action count
    // The part of the header from the count to the creation date is 48 bytes long, so the first
    // record starts at 40 + 48 = 88.
    constexpr int firstRecord = countAt + 48;
    // Skips the fixed 48 bytes of the first record and lands on the byte count of its first text,
    // at 136.
    constexpr int firstText = firstRecord + 48;
    // Overwrites four bytes in a copy, so `good` stays intact for the other rows.
    auto patched = [&](int at, std::int32_t v) { return QByteArray(good).replace(at, 4, le32(v)); };
    const QByteArray headers = good.left(firstRecord);

    QTest::newRow("complete") << good << false << 4 << u"VHAPAPAPAPE"_qs;
    // A refused version is not an error: loading stops after V, without X.
    QTest::newRow("vetoed version") << good << true << 0 << u"V"_qs;
    QTest::newRow("7 bytes") << good.left(7) << false << 0 << u"X"_qs;
    QTest::newRow("version only") << good.left(8) << false << 0 << u"VX"_qs;
    // Complete records are kept even though the file fails, so the document holds the four that
    // could be read.
    QTest::newRow("10 announced, 4 present") << patched(countAt, 10) << false << 4 << u"VHAPAPAPAPEX"_qs;
    QTest::newRow("huge count") << patched(countAt, 0x7FFFFFFF) << false << 4 << u"VHAPAPAPAPEX"_qs;
    QTest::newRow("negative count") << patched(countAt, -1) << false << 0 << u"VHEX"_qs;
    QTest::newRow("text beyond the end") << patched(firstText, 0x7FFFFFF0) << false << 0 << u"VHEX"_qs;
    QTest::newRow("negative text count") << patched(firstText, -4) << false << 0 << u"VHEX"_qs;
    // Offset 8, right after the two version numbers, holds the number of displays. Breaking it
    // fails before H, so the document must stay untouched.
    QTest::newRow("monitor count -1") << patched(8, -1) << false << 0 << u"VX"_qs;
    QTest::newRow("monitor count 10^9") << patched(8, 1000000000) << false << 0 << u"VX"_qs;
    // Patches the second version number to one above 5000000; the version check then refuses the
    // file, again without X.
    QTest::newRow("needs a newer reader") << patched(4, 5000001) << false << 0 << u"V"_qs;

    // A chain in which each record has one sub-action. The innermost record closes its own false
    // list, and the 10000 zero counts after it close those of its ancestors. The layout is
    // complete, so the depth alone must make the loader give up.
    QByteArray deep = headers;
    deep.replace(countAt, 4, le32(1));
    constexpr int depth = 10000;
    for (int i = 0; i < depth; ++i)
        deep += bareRecord(1);
    deep += bareRecord(0) + le32(0);
    for (int i = 0; i < depth; ++i)
        deep += le32(0);
    QTest::newRow("10000-deep sub-actions") << deep << false << 0 << u"VHEX"_qs;
    QTest::newRow("sub-action count beyond the data") << headers + bareRecord(1000000000) << false << 0
                                                      << u"VHEX"_qs;
}

void TestMacroFileIO::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, veto);
    QFETCH(int, actions);
    QFETCH(QString, events);

    // The checker runs in the handler the main window sets; without it the loader checks by itself.
    EventLog log;
    log.veto = veto;
    // Keeps the log's own handler so the wrapper can still record V and apply the veto. Either the
    // veto or the format check is enough to refuse the file.
    auto check = OnLoadVersion;
    OnLoadVersion = [&](TMacroFile* d, const TVersionHeader& h, bool& canLoad) {
        check(d, h, canLoad);
        canLoad = canLoad && CheckFormatVersion(h) == TFormatCheck::Readable;
    };
    TMacroFile doc;
    // A marker value: if it survives, the loader did not get as far as applying the header.
    doc.SetSpeed(77);
    const QString path = m_dir.filePath(u"damaged.qvf"_qs);
    QFile f(path);
    // All rows reuse the same path; truncating keeps the tail of a longer earlier file out of a
    // shorter one.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    doc.LoadFromFile(path);
    QCOMPARE(log.letters, events);
    QCOMPARE(doc.ActionList().Count(), actions);
    // Loaded means the end was reported and no error followed; a refused version gives neither
    // event and so counts as not loaded.
    QCOMPARE(doc.Loaded(), !events.contains(u'X') && events.contains(u'E'));
    if (!events.contains(u'H'))
        QCOMPARE(doc.Speed(), 77); // nothing of the document changed
}

// Cuts the good file at each length from 0 to one byte short of complete. The last of its four
// actions is then never whole, so fewer than 4 may remain.
void TestMacroFileIO::everyTruncationFails()
{
    const QByteArray good = readAll(qv::test::dataPath(u"macros/formats/v5000000.qvf"_qs));
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        // Built anew for each length, so the letters of one load do not mix with the next.
        EventLog log;
        TMacroFile doc;
        doc.LoadFromData(good.left(cut));
        QVERIFY2(log.letters.endsWith(u'X') && !doc.Loaded(), qPrintable(QString::number(cut)));
        QVERIFY(doc.ActionList().Count() < 4);
    }
}

// Covers three cases: kind 35 makes its target label a known name, kind 24 makes the part of its
// text before the bar one, and kind 10 adds nothing although it has a target label.
void TestMacroFileIO::knownNamesOfLoadedActions()
{
    TMacroFile doc;
    for (const auto& [kind, text, target] : {std::tuple{35, u"1+1"_qs, u"sum"_qs}, std::tuple{24, u"name|x"_qs, QString()},
                                             std::tuple{10, u"t"_qs, u"notAName"_qs}}) {
        auto act = std::make_unique<TMacroAction>(&doc);
        act->fActionType = TActionType(kind);
        act->fText = text;
        act->fTargetLabel = target;
        doc.ActionList().Add(std::move(act));
    }
    TMacroFile loaded;
    loaded.LoadFromData(saved(doc));
    QVERIFY(loaded.Loaded());
    const auto& names = VariableStore().VarNames();
    QVERIFY(names.count(u"sum"_qs));
    QVERIFY(names.count(u"name"_qs));
    QVERIFY(!names.count(u"notAName"_qs));
}

void TestMacroFileIO::oldAISettingsAreConverted_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("text");
    // The conversion applies up to format 4000002; from 4000003 on, the text must pass through
    // unchanged although the handler is set.
    QTest::newRow("4000002: converted") << u"v4000002"_qs << u"first|Desc|Instr|5|50|95|gpt|0"_qs;
    QTest::newRow("4000003: kept") << u"v4000003"_qs << u"first|Desc|Instr|100|100|100||gpt"_qs;
}

void TestMacroFileIO::oldAISettingsAreConverted()
{
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    // The conversion the AI layer hands to the loader.
    ConvertLegacyAISettings = [](const QString& old) {
        OpenAIPreset preset;
        preset.FromString(old);
        return preset.AITextPreset().ToString();
    };
    TMacroFile doc;
    doc.LoadFromFile(qv::test::dataPath(u"macros/formats/"_qs + fixture + u".qvf"_qs));
    // Cleared before the checks, because a failing check returns at once and would leave the
    // handler set for later tests.
    ConvertLegacyAISettings = {};
    QVERIFY(doc.Loaded());
    QCOMPARE(doc.ActionList().Items(3)->fText, text);
    QVERIFY(VariableStore().VarNames().count(u"answer"_qs));
}

void TestMacroFileIO::failedSaveKeepsPreviousFile()
{
    TMacroFile doc;
    doc.ActionList().Add(std::make_unique<TMacroAction>(&doc));
    // With one display the header alone is 88 bytes, so a limit of 30 makes the save fail inside
    // the header.
    qv::test::FailDevice device(30);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(!doc.SaveToDevice(device));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"keep.qvf"_qs);
    QVERIFY(doc.SaveToFile(path));
    const QByteArray before = readAll(path);
    // Makes the document differ from the file, so a save that got through would show in the
    // comparison below.
    doc.ActionList().Add(std::make_unique<TMacroAction>(&doc));
    {
        // Lives in its own block, so the guard is gone before the file is read back and the
        // temporary folder is removed.
        qv::test::ReadOnlyFolder guard(dir.path());
        if (!guard.active())
            QSKIP("no way to make a folder read-only here");
        QVERIFY(!doc.SaveToFile(path));
    }
    QCOMPARE(readAll(path), before);
}

void TestMacroFileIO::failedSaveKeepsTheName()
{
    // The document takes a name only once the file under it was written, and the system's reason comes back.
    TMacroFile doc;
    // Each record takes at least 84 bytes, so 100 of them make more than 8000, far above the limit
    // of 64 set below.
    for (int i = 0; i < 100; ++i)
        doc.ActionList().Add(std::make_unique<TMacroAction>(&doc));
    QTemporaryDir dir;
    const QString old = dir.filePath(u"old.qvf"_qs);
    QVERIFY(doc.SaveToFile(old));
    QCOMPARE(doc.FileName(), old);
    const QString target = dir.filePath(u"new.qvf"_qs);
    QString reason;
    {
        qv::test::FileSizeLimit limit(64);
        if (!limit.active())
            QSKIP("the file size limit cannot be set here");
        QVERIFY(!doc.SaveToFile(target, false, &reason));
    }
    QCOMPARE(doc.FileName(), old);
    QVERIFY(!QFileInfo::exists(target));
    // The words the system uses for a write past the size limit, compared without regard to case.
    QVERIFY2(reason.contains(u"too large"_qs, Qt::CaseInsensitive), qPrintable(reason));
    // A second kind of failure: the folder does not exist, so the file cannot even be created. The
    // document must keep its old name here too.
    QVERIFY(!doc.SaveToFile(dir.filePath(u"missing/x.qvf"_qs), false, &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(doc.FileName(), old);
}

// Runs the tests without a GUI application, so no display is needed; the displays come from
// FixtureDisplays.
QTEST_GUILESS_MAIN(TestMacroFileIO)
#include "TestMacroFileIO.moc"
