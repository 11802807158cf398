// SPDX-License-Identifier: GPL-3.0-or-later
// The block-cut row sequence against a plain vector: the same inserts and removals, anywhere and in runs
// long enough to split and empty blocks, give the same rows and the same row of every action, whether the
// row of an action is asked for after every change or only now and then (the index from action to row is
// then built late, over the changes made without it), and after the rows were assigned anew midway. The
// pointer map under them against a std::map, for keys laid out as objects of a heap lie and as they never do.
#include "app/list/ActionRows.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

using namespace qv;

class TestActionRows : public QObject
{
    Q_OBJECT

private slots:
    void followsAPlainVector_data();
    void followsAPlainVector();
    void rowSetFollowsAStdSet();
    void pointerMapFollowsAStdMap_data();
    void pointerMapFollowsAStdMap();
};

void TestActionRows::followsAPlainVector_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("maxRun");
    QTest::addColumn<int>("lookupEvery"); // steps between the lookups of actions' rows
    QTest::newRow("empty, single rows") << 0 << 1 << 1;
    QTest::newRow("a few blocks, short runs") << 1500 << 8 << 1;
    QTest::newRow("runs longer than a block") << 3000 << 1500 << 1;
    QTest::newRow("short runs, rare lookups") << 1500 << 8 << 37;
    QTest::newRow("long runs, rare lookups") << 3000 << 1500 << 23;
}

void TestActionRows::followsAPlainVector()
{
    QFETCH(int, initial);
    QFETCH(int, maxRun);
    QFETCH(int, lookupEvery);
    // Distinct fake addresses; the sequence never dereferences them.
    std::vector<char> storage(100000);
    auto action = [&](int i) { return reinterpret_cast<TMacroAction*>(storage.data() + i); };
    int next = 0;
    std::vector<TMacroAction*> reference;
    for (; next < initial; ++next)
        reference.push_back(action(next));
    ActionRows rows;
    rows.assign(reference);
    QRandomGenerator random(42);
    for (int step = 0; step < 300; ++step) {
        const int size = int(reference.size());
        if (random.bounded(2) == 0 || size == 0) {
            const int run = 1 + int(random.bounded(maxRun));
            const int at = int(random.bounded(size + 1));
            std::vector<TMacroAction*> added;
            for (int i = 0; i < run && next < int(storage.size()); ++i)
                added.push_back(action(next++));
            reference.insert(reference.begin() + at, added.begin(), added.end());
            rows.insert(at, added.data(), int(added.size()));
        } else {
            const int at = int(random.bounded(size));
            const int run = std::min(1 + int(random.bounded(maxRun)), size - at);
            reference.erase(reference.begin() + at, reference.begin() + at + run);
            rows.erase(at, run);
        }
        if (step == 150)
            rows.assign(rows.toVector());
        QCOMPARE(rows.size(), int(reference.size()));
        // Spot checks every step, a full comparison now and then.
        for (int probe = 0; probe < 5 && !reference.empty(); ++probe) {
            const int r = int(random.bounded(int(reference.size())));
            QCOMPARE(rows.at(r), reference[std::size_t(r)]);
            if (step % lookupEvery == 0) {
                QCOMPARE(rows.rowOf(reference[std::size_t(r)]), r);
                QVERIFY(rows.contains(reference[std::size_t(r)]));
            }
        }
        if (step % 50 == 0)
            QCOMPARE(rows.toVector(), reference);
    }
    QCOMPARE(rows.toVector(), reference);
    for (int r = 0; r < int(reference.size()); ++r)
        QCOMPARE(rows.rowOf(reference[std::size_t(r)]), r);
    QCOMPARE(rows.rowOf(action(int(storage.size()) - 1)), -1);
}

void TestActionRows::rowSetFollowsAStdSet()
{
    // Random inserts and erases across word boundaries and growth, clears in between, negative rows.
    RowSet set;
    std::set<int> reference;
    QRandomGenerator random(7);
    for (int step = 0; step < 3000; ++step) {
        const int row = int(random.bounded(700)) - 20;
        switch (random.bounded(step % 500 == 499 ? 1 : 3)) {
        case 0:
            if (step % 500 == 499) {
                set.clear();
                reference.clear();
            } else {
                QCOMPARE(set.insert(row), row >= 0 && reference.insert(row).second);
            }
            break;
        case 1:
            QCOMPARE(set.erase(row), reference.erase(row) == 1);
            break;
        default:
            QCOMPARE(set.contains(row), reference.count(row) == 1);
        }
    }
    for (int row = -70; row < 770; ++row)
        QCOMPARE(set.contains(row), reference.count(row) == 1);
}

void TestActionRows::pointerMapFollowsAStdMap_data()
{
    // Keys are fake addresses, never dereferenced: in each of `megabytes` megabytes, `count` keys `stride`
    // bytes apart from the same offset.
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stride");
    QTest::newRow("objects side by side") << 1 << 2500 << 384;
    QTest::newRow("one granule apart") << 1 << 3000 << 16;
    QTest::newRow("every byte, many to a slot") << 1 << 2000 << 1;
    QTest::newRow("neighbours at one offset of many megabytes") << 64 << 40 << 48;
    QTest::newRow("one key a megabyte") << 3000 << 1 << 16;
}

void TestActionRows::pointerMapFollowsAStdMap()
{
    QFETCH(int, megabytes);
    QFETCH(int, count);
    QFETCH(int, stride);
    const std::uint64_t base = 0x7f0000000000ull;
    std::vector<const void*> keys;
    for (int mb = 0; mb < megabytes; ++mb)
        for (int i = 0; i < count; ++i)
            keys.push_back(reinterpret_cast<const void*>(base + (std::uint64_t(mb) << 20) + std::uint64_t(i * stride)));
    PointerMap<int> map;
    std::map<const void*, int> reference;
    QRandomGenerator random(11);
    for (int step = 0; step < 20000; ++step) {
        const void* key = keys[random.bounded(int(keys.size()))];
        switch (random.bounded(step % 4000 == 3999 ? 1 : 4)) {
        case 0:
            if (step % 4000 == 3999) {
                map.clear();
                reference.clear();
            } else {
                map.set(key, step);
                reference[key] = step;
            }
            break;
        case 1:
            map.erase(key);
            reference.erase(key);
            break;
        default: {
            const int* found = map.find(key);
            const auto it = reference.find(key);
            QCOMPARE(found != nullptr, it != reference.end());
            if (found)
                QCOMPARE(*found, it->second);
        }
        }
        QCOMPARE(map.size(), reference.size());
    }
    for (const void* key : keys)
        QCOMPARE(map.contains(key), reference.count(key) == 1);
}

QTEST_APPLESS_MAIN(TestActionRows)
#include "TestActionRows.moc"
