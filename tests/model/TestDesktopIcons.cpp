// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DesktopUtils.h"
#include "model/Log.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTest>

using namespace qv;

// Checks which picture is chosen for a name, a size and a dark flag, both for multi-size icons and
// for single bitmaps. Colours tell the variants apart: a black first pixel means the dark fixture,
// a white one the light.
class TestDesktopIcons : public QObject
{
    Q_OBJECT

private slots:
    void darkVariantPerScale();
    void bitmapsAndSeries();
};

void TestDesktopIcons::darkVariantPerScale()
{
    // Fixtures: a dark picture at 16 pixels only, light ones at 16, 24 and 32, and an undecodable one.
    const QIcon icon = ResourceIcon(u"probe"_qs, 16, true);
    // Dark is asked for but exists at 16 only, so 24 and 32 are filled from the light set instead
    // of being dropped.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(24, 24), QSize(32, 32)}));
    QCOMPARE(icon.pixmap(QSize(16, 16)).toImage().pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(icon.pixmap(QSize(24, 24)).toImage().pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(ResourceIcon(u"probe"_qs, 16, false).pixmap(QSize(16, 16)).toImage().pixelColor(0, 0),
             QColor(Qt::white));

    QStringList logged;
    const TLogSink previous = SetLogSink([&](const QString& line) { logged.append(line); });
    QVERIFY(ResourceIcon(u"broken"_qs, 16, false).availableSizes().isEmpty());
    SetLogSink(previous);
    QCOMPARE(logged.size(), 1);
    // The name is looked up with a capital first letter: broken at size 16 becomes Broken_16.png.
    QVERIFY(logged.first().endsWith(u": :/icons/Broken_16.png"_qs));
}

void TestDesktopIcons::bitmapsAndSeries()
{
    QCOMPARE(LoadResourceBitmap(u"PROBE"_qs, 16, true).pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(LoadResourceBitmap(u"probe"_qs, 24, true).size(), QSize(24, 24));
    QVERIFY(LoadResourceBitmap(u"probe"_qs, 48, false).isNull());
    QVERIFY(LoadResourceBitmap(u"broken"_qs, 16, false).isNull());

    // Starts with a null icon, so an empty list afterwards proves that old entries are removed
    // too.
    QList<QIcon> list{QIcon()};
    LoadIconSeries(list, u"probe"_qs, 0, false, false);
    QVERIFY(list.isEmpty());
    AddIcon(list, u"probe"_qs, true, false);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().availableSizes(), QList<QSize>{QSize(32, 32)});
    AddResourceIcon(list, u"probe"_qs, 24, false);
    QCOMPARE(list.last().availableSizes(), QList<QSize>{QSize(24, 24)});

    // Begins as a valid icon, so isNull shows that a failed load discards the old picture.
    QIcon replaced = list.first();
    LoadResourceMultiResBitmap(replaced, u"missing"_qs, 16, false);
    QVERIFY(replaced.isNull());
}

QTEST_MAIN(TestDesktopIcons)
#include "TestDesktopIcons.moc"
