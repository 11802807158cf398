// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/MacroActions.h"
#include "model/VariableStore.h"

#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace qv;

// The tests work on the one store that VariableStore() hands out. QtTest calls init() before each
// test function and each data row, so no test may count on values, handlers or settings left by an
// earlier one.
class TestVariableStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void setterOrderAndEvents();
    void emptyNameChangesNothing();
    void namesAreCaseSensitive();
    void settersFollowActions();
    void resetRules();
    void isVariableName_data();
    void isVariableName();
    void resolvePath_data();
    void resolvePath();
    void nextOccurrence_data();
    void nextOccurrence();

private:
    // Change and removal events share one list, so their order relative to each other can be
    // compared.
    QStringList m_log;
    void listen(TVariableStore& store)
    {
        // Any notification other than cnAdded is logged as "other" and so fails the comparison
        // instead of passing unnoticed.
        store.OnVariableChanged = [this](const QString& name, TCollectionNotification n) {
            m_log.append((n == TCollectionNotification::cnAdded ? u"changed "_qs : u"other "_qs) + name);
        };
        store.OnValueRemoved = [this](const QString& name, bool binary) {
            m_log.append((binary ? u"removed picture "_qs : u"removed text "_qs) + name);
        };
    }
};

void TestVariableStore::init()
{
    ResetVariableStore();
    // Cleared after the reset, so that anything logged during the reset is dropped too.
    m_log.clear();
}

void TestVariableStore::setterOrderAndEvents()
{
    TVariableStore& store = VariableStore();
    // A fake clock makes the time stamps exact, so they can be compared for equality.
    platform::FakeClock clock;
    store.SetClock(&clock);
    listen(store);

    store.SetVariableBytes(u"pic"_qs, QByteArray("PNG"));
    QCOMPARE(store.GetVariable(u"pic"_qs), QString()); // a picture is no text value
    QCOMPARE(store.GetVariableBytes(u"pic"_qs), QByteArray("PNG"));
    QCOMPARE(store.VarChangeTimes().at(u"pic"_qs), clock.now());

    // Without this step the second stamp would equal the first, and a setter that forgot to update
    // it would pass.
    clock.advance(5000);
    store.SetVariable(u"pic"_qs, u"text now"_qs);
    // A name holds either a text or a picture: setting one form must remove the other, in both
    // directions.
    QVERIFY(!store.HasBinaryValue(u"pic"_qs));
    QCOMPARE(store.GetVariable(u"pic"_qs), u"text now"_qs);
    QCOMPARE(store.VarChangeTimes().at(u"pic"_qs), clock.now());

    store.SetVariableBytes(u"pic"_qs, QByteArray("PNG2"));
    QCOMPARE(store.GetVariable(u"pic"_qs), QString());
    QCOMPARE(store.VarNames(), std::set<QString>{u"pic"_qs});
    // The value form that is dropped is reported before the change event of the new value.
    QCOMPARE(m_log, (QStringList{u"changed pic"_qs, u"removed picture pic"_qs, u"changed pic"_qs,
                                 u"removed text pic"_qs, u"changed pic"_qs}));
}

void TestVariableStore::emptyNameChangesNothing()
{
    TVariableStore& store = VariableStore();
    listen(store);
    store.SetVariable(QString(), u"x"_qs);
    store.SetVariableBytes(QString(), QByteArray("x"));
    store.AddVarName(QString());
    // All three entry points must ignore an empty name: no value, no known name, no time stamp and
    // no event.
    QVERIFY(store.VarValues().empty());
    QVERIFY(store.VarBinValues().empty());
    QVERIFY(store.VarNames().empty());
    QVERIFY(store.VarChangeTimes().empty());
    QVERIFY(m_log.isEmpty());
}

void TestVariableStore::namesAreCaseSensitive()
{
    TVariableStore& store = VariableStore();
    store.SetVariable(u"Name"_qs, u"upper"_qs);
    store.SetVariable(u"name"_qs, u"lower"_qs);
    QCOMPARE(store.GetVariable(u"Name"_qs), u"upper"_qs);
    QCOMPARE(store.GetVariable(u"name"_qs), u"lower"_qs);
    // A third spelling matches neither entry and reads as empty, as any unknown name does.
    QCOMPARE(store.GetVariable(u"NAME"_qs), QString());
}

void TestVariableStore::settersFollowActions()
{
    TVariableStore& store = VariableStore();
    auto first = std::make_unique<TMacroAction>(nullptr);
    auto second = std::make_unique<TMacroAction>(nullptr);
    // The store gets a plain pointer while the unique_ptr here keeps ownership, so the test
    // decides when an action dies.
    store.SetVariable(u"a"_qs, u"1"_qs, first.get());
    store.SetVariable(u"b"_qs, u"2"_qs, first.get());
    store.SetVariableBytes(u"c"_qs, QByteArray("3"), second.get());
    QCOMPARE(store.Setter(u"a"_qs), first.get());
    QCOMPARE(store.Setter(u"c"_qs), second.get());

    store.SetVariable(u"b"_qs, u"by hand"_qs); // no source: the old setter entry goes
    QCOMPARE(store.Setter(u"b"_qs), nullptr);

    // A freed action leaves no entry behind.
    first.reset();
    QCOMPARE(store.Setter(u"a"_qs), nullptr);
    QCOMPARE(store.Setter(u"c"_qs), second.get());
    // Only "c" is left: "b" lost its entry when it was written without a source, and "a" when its
    // action was freed.
    QCOMPARE(store.VarSetters().size(), std::size_t(1));
    second.reset();
    QVERIFY(store.VarSetters().empty());
}

void TestVariableStore::resetRules()
{
    TVariableStore& store = VariableStore();
    const auto action = std::make_unique<TMacroAction>(nullptr);
    // One variable of each kind: a text with a setter, a picture without one, and a name that has
    // no value at all.
    const auto fill = [&] {
        store.SetVariable(u"t"_qs, u"text"_qs, action.get());
        store.SetVariableBytes(u"p"_qs, QByteArray("PNG"));
        store.AddVarName(u"declared"_qs);
    };
    const std::set<QString> allNames{u"t"_qs, u"p"_qs, u"declared"_qs};

    // Start of a playback: values, times and setters go, the known names stay.
    fill();
    // Attached after the filling, so the log holds only what ClearValues() reports.
    listen(store);
    store.ClearValues();
    QVERIFY(store.VarValues().empty() && store.VarBinValues().empty());
    QVERIFY(store.VarChangeTimes().empty() && store.VarSetters().empty());
    QCOMPARE(store.VarNames(), allNames);
    // Texts are reported before pictures. "declared" had no value, so no removal is reported for
    // it.
    QCOMPARE(m_log, (QStringList{u"removed text t"_qs, u"removed picture p"_qs}));

    // A cleared document: everything goes.
    fill();
    store.Clear();
    QVERIFY(store.VarNames().empty() && store.VarValues().empty() && store.VarBinValues().empty());

    // Reset All: every variable stays with an empty text value; no events.
    fill();
    // The handlers are still attached, so the events of the calls above have to be cleared before
    // the check that no events are sent.
    m_log.clear();
    store.ResetAllValues();
    // The picture "p" turns into an empty text, while "declared", which never had a value, gets no
    // entry.
    QCOMPARE(store.VarValues(), (std::map<QString, QString>{{u"t"_qs, QString()}, {u"p"_qs, QString()}}));
    QVERIFY(store.VarBinValues().empty());
    QVERIFY(store.VarChangeTimes().empty() && store.VarSetters().empty());
    QVERIFY(m_log.isEmpty());

    // An edit in the explorer: the value only.
    store.SetVariable(u"t"_qs, u"old"_qs, action.get());
    // Kept for comparison: a direct write must leave the time stamp, the setter and the event log
    // as they were.
    const QDateTime stamped = store.VarChangeTimes().at(u"t"_qs);
    m_log.clear();
    store.WriteValueDirect(u"t"_qs, u"edited"_qs);
    QCOMPARE(store.GetVariable(u"t"_qs), u"edited"_qs);
    QCOMPARE(store.VarChangeTimes().at(u"t"_qs), stamped);
    QCOMPARE(store.Setter(u"t"_qs), action.get());
    QVERIFY(m_log.isEmpty());
}

void TestVariableStore::isVariableName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<bool>("name");
    QTest::newRow("integer") << u"12"_qs << QChar(u'.') << false;
    QTest::newRow("negative integer") << u"-3"_qs << QChar(u'.') << false;
    QTest::newRow("float") << u" 1.5 "_qs << QChar(u'.') << false;
    QTest::newRow("float, comma format") << u"1,5"_qs << QChar(u',') << false;
    // With a dot as the decimal separator "1,5" is no number, so it counts as a name; the row
    // above has the same text with a comma separator and the opposite result.
    QTest::newRow("comma under a dot format") << u"1,5"_qs << QChar(u'.') << true;
    QTest::newRow("letters after digits") << u"12a"_qs << QChar(u'.') << true;
    QTest::newRow("blank") << u" \t"_qs << QChar(u'.') << false;
    QTest::newRow("prompt") << u"Value or variable\u2026"_qs << QChar(u'.') << false;
    // A variable that exists wins over the number check. isVariableName() sets "7" before it asks,
    // and "12" in the first row, which is not in the store, stays a number.
    QTest::newRow("known name that looks like a number") << u"7"_qs << QChar(u'.') << true;
    QTest::newRow("word") << u"Total"_qs << QChar(u'.') << true;
}

void TestVariableStore::isVariableName()
{
    QFETCH(QString, text);
    QFETCH(QChar, sep);
    QFETCH(bool, name);
    TVariableStore& store = VariableStore();
    // Has to come before the question, because the same text can be a number or a name depending
    // on the separator.
    store.SetDecimalSeparator(sep);
    store.SetVariable(u"7"_qs, u"seven"_qs);
    QCOMPARE(store.IsVariableName(text), name);
}

void TestVariableStore::resolvePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("resolved");
    const QString doc = u"/work/F/macro.qvf"_qs;
    QTest::newRow("relative") << u"sub/file.txt"_qs << doc << u"/work/F/sub/file.txt"_qs;
    // The path starts from the document's folder /work/F, not from the document itself: ".." leads
    // to /work, and the "." is removed from the result.
    QTest::newRow("relative upwards") << u"../other/./x.qvf"_qs << doc << u"/work/other/x.qvf"_qs;
    QTest::newRow("absolute") << u"/etc/hosts"_qs << doc << u"/etc/hosts"_qs;
    // Without a document path there is no folder to start from, so the relative path comes back
    // unchanged.
    QTest::newRow("unsaved document") << u"sub/file.txt"_qs << QString() << u"sub/file.txt"_qs;
    QTest::newRow("empty path") << QString() << doc << QString();
}

void TestVariableStore::resolvePath()
{
    QFETCH(QString, path);
    QFETCH(QString, document);
    QFETCH(QString, resolved);
    // The current folder belongs to the whole process, so resolving a path must not change it even
    // though relative paths are involved.
    const QString before = QDir::currentPath();
    QCOMPARE(ResolveDocumentPath(path, document), resolved);
    QCOMPARE(QDir::currentPath(), before);
    // An action without a document keeps the path as it is.
    const TMacroAction orphan(nullptr);
    QCOMPARE(ResolveActionPath(path, &orphan), path);
}

void TestVariableStore::nextOccurrence_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDateTime>("expected");
    // Must be the same date as `now` in nextOccurrence(), where the time is 10:00; the rows count
    // as earlier or later only against that moment.
    const QDate today(2026, 3, 10);
    QTest::newRow("earlier: tomorrow") << 9 * 3600 << 0 << QDateTime(today.addDays(1), QTime(9, 0));
    // A time equal to now counts as passed and moves to the next day.
    QTest::newRow("same time: tomorrow") << 10 * 3600 << 0 << QDateTime(today.addDays(1), QTime(10, 0));
    QTest::newRow("later: today") << 11 * 3600 << 0 << QDateTime(today, QTime(11, 0));
    QTest::newRow("negative day is a time of day") << 11 * 3600 << -5 << QDateTime(today, QTime(11, 0));
    // Day 1 is 1 January of year 1. Once a date is given it is taken as it is, and a moment in the
    // past is not moved forward.
    QTest::newRow("with a date") << 8 * 3600 << 1 << QDateTime(QDate(1, 1, 1), QTime(8, 0));
    // Days count from 1, hence the + 1 on the distance. Midnight lies before 10:00 and still stays
    // on today, unlike a time without a date.
    QTest::newRow("with a recent date") << 0 << int(QDate(1, 1, 1).daysTo(today)) + 1 << QDateTime(today, QTime(0, 0));
}

void TestVariableStore::nextOccurrence()
{
    QFETCH(int, seconds);
    QFETCH(int, day);
    QFETCH(QDateTime, expected);
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    // The time part is in milliseconds since midnight: 11:00 is 39600 seconds and is passed as
    // 39600000, which fits an int.
    QCOMPARE(NextOccurrenceOfTime(TTimeStamp{seconds * 1000, day}, now), expected);
}

QTEST_GUILESS_MAIN(TestVariableStore)
#include "TestVariableStore.moc"
