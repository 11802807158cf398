// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"

#include <QTest>

using namespace qv;

class TestActionListTexts : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
};

void TestActionListTexts::texts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("members"); // fParam1, fParam2, fParam3, fParam5, fCount, fDelay
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("longDescription");
    QTest::addColumn<QString>("wait");

    const QList<int> none{0, 0, 0, 0, 1, 0};
    QTest::newRow("move") << 0 << none << "" << "Mouse move" << "Mouse move" << "%ds";
    QTest::newRow("right button down") << 1 << QList<int>{1, 1, 0, 0, 1, 0} << "" << "Right mouse button Down"
                                       << "Right mouse button Down" << "%ds";
    QTest::newRow("horizontal wheel left") << 2 << QList<int>{4096, -120, 0, 0, 1, 0} << ""
                                           << "Mouse horizontal wheel Left" << "Mouse horizontal wheel Left" << "%ds";
    QTest::newRow("wheel up") << 2 << QList<int>{2048, 120, 0, 0, 1, 0} << "" << "Mouse wheel up" << "Mouse wheel up"
                              << "%ds";
    QTest::newRow("left double click") << 3 << QList<int>{0, 0, 0, 0, 2, 0} << "" << "Mouse left double click"
                                       << "Mouse left double click" << "%ds";
    QTest::newRow("right click") << 3 << QList<int>{1, 0, 0, 0, 1, 0} << "" << "Mouse right click"
                                 << "Mouse right click" << "%ds";
    QTest::newRow("key up") << 4 << QList<int>{0, 0, 0, 0, 1, 0} << "" << "Key Up" << "Key Up" << "%ds";
    QTest::newRow("wait") << 7 << none << "" << "Wait" << "Wait" << "Wait %d seconds";
    QTest::newRow("repeat times") << 12 << QList<int>{1, 0, 0, 0, 1, 5} << "" << "Repeat from label for 5 times"
                                  << "Repeat from label for 5 times" << "Repeat from label for %d times";
    QTest::newRow("repeat until time") << 12 << QList<int>{3, 0, 0, 0, 1, 3661} << ""
                                       << "Repeat from label until 01:01:01" << "Repeat from label until 01:01:01"
                                       << "Repeat from label for %d seconds";
    QTest::newRow("hot-key press") << 13 << none << "" << "" << "" << "%ds";
    QTest::newRow("text input") << 15 << none << "hello" << "Wait for text input" << "Wait for text input"
                                << "Wait for \"hello\"  (%ds left)";
    QTest::newRow("double SmartClick") << 18 << QList<int>{1, 2, 0, 0, 1, 0} << "" << "Mouse right double click"
                                       << "Mouse right double click" << "Searching for image (%ds left)";
    QTest::newRow("middle SmartClick") << 18 << QList<int>{2, 0, 0, 0, 1, 0} << "" << "Middle SmartClick"
                                       << "Mouse middle click" << "Searching for image (%ds left)";
    QTest::newRow("file wait") << 19 << none << "/tmp/folder/report.txt" << "Wait for file change"
                               << "Wait for file change" << "Waiting for file \"report.txt\" (%ds left)";
    QTest::newRow("randomize delay") << 21 << QList<int>{0, 0, 0, 5, 1, 0} << "" << "Randomize parameter (Delay / Timeout)"
                                     << "Randomize parameter Delay / Timeout" << "%ds";
    QTest::newRow("increment") << 22 << QList<int>{3, 0, 0, 10, 1, 0} << "" << "Increment parameter"
                               << "Increment parameter X with 3" << "%ds";
    QTest::newRow("manual variable") << 24 << QList<int>{-1, 0, 0, 0, 1, 0} << "Name|Value" << "Set variable"
                                     << "Save Manual input in variable Name" << "%ds";
    QTest::newRow("barcode") << 29 << none << "" << "Get barcode QR Code" << "Get barcode QR Code"
                             << "Waiting %ds for QR or Barcode...";
    QTest::newRow("wait until time") << 45 << none << "" << "Wait until time" << "Wait until time"
                                     << "Wait %d seconds";
    QTest::newRow("no such kind") << 100 << none << "" << "" << "" << "%ds";
}

void TestActionListTexts::texts()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, members);
    QFETCH(QString, text);
    QFETCH(QString, description);
    QFETCH(QString, longDescription);
    QFETCH(QString, wait);
    TMacroAction a(nullptr);
    a.SetActionType(TActionType(kind <= kMaxActionType ? kind : kActionTypeNone));
    a.SetParam1(members[0]);
    a.SetParam2(members[1]);
    a.SetParam3(members[2]);
    a.SetParam5(members[3]);
    a.SetCount(members[4]);
    a.SetDelay(members[5]);
    a.SetText(text);
    QCOMPARE(ActionDescription(a), description);
    QCOMPARE(ActionLongDescription(a), longDescription);
    QCOMPARE(ActionWaitDescription(a), wait);
}

QTEST_GUILESS_MAIN(TestActionListTexts)
#include "TestActionListTexts.moc"
