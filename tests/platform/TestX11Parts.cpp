// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the X11 backend that need no server: the key positions and the injection ledger.
#include "platform/x11/InjectionLedger.h"
#include "platform/x11/KeyTable.h"

#include <QTest>

using namespace qv::platform::x11;
using Kind = InjectionLedger::Kind;
using Reader = InjectionLedger::Reader;

class TestX11Parts : public QObject
{
    Q_OBJECT

private slots:
    void keyPositions()
    {
        // macOS key, X key code on an evdev server (Linux code + 8)
        const int pairs[][2] = {{0, 38} /* A */, {9, 55} /* V */, {36, 36} /* Return */, {56, 50} /* Shift_L */,
                                {59, 37} /* Control_L */, {58, 64} /* Alt_L */, {55, 133} /* Super_L */,
                                {96, 71} /* F5 */, {122, 67} /* F1 */, {126, 111} /* Up */, {10, 94} /* ISO section */};
        for (const auto& [mac, x] : pairs) {
            QCOMPARE(evdevXKeyCode(uint16_t(mac)), x);
            QCOMPARE(macKeyOfEvdevXKeyCode(x), mac);
        }
        QCOMPARE(evdevXKeyCode(52), -1);
        QCOMPARE(evdevXKeyCode(200), -1);
        QCOMPARE(macKeyOfEvdevXKeyCode(8), -1);
        QCOMPARE(fallbackKeysym(0), uint32_t('a'));
        QCOMPARE(fallbackKeysym(29), uint32_t('0'));
        QCOMPARE(fallbackKeysym(52), uint32_t(0));
    }

    void ledgerMatchesOwnEventsInOrder_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("verdicts");
        // "+k38" notes a press of key 38, "-k38" a release; "b1" a button press; "m10,20" a motion.
        // "=..." is an event that reaches the hook, "#..." one that reaches the input blocker (which takes only
        // once "#on" has started it). Verdicts: o own, u user, per arrival.
        QTest::newRow("own press and release") << u"+k38 -k38 =+k38 =-k38"_qs << u"oo"_qs;
        QTest::newRow("another client's key in between") << u"+k38 =+k40 =+k38"_qs << u"uo"_qs;
        QTest::newRow("same key twice from the user") << u"+k38 =+k38 =+k38"_qs << u"ou"_qs;
        QTest::newRow("a motion that made no event is skipped") << u"m5,5 +b1 =+b1 =m5,5"_qs << u"ou"_qs;
        QTest::newRow("a motion read where the pointer went on passes no click")
            << u"m5,5 +b1 -b1 m9,9 =m9,9 =+b1 =-b1"_qs << u"ooo"_qs;
        QTest::newRow("motion to the noted place") << u"m10,20 =m10,21 =m10,20"_qs << u"uo"_qs;
        QTest::newRow("an entry whose event never came is spent by a later own one")
            << u"-k38 +k40 =+k40 =-k38"_qs << u"ou"_qs;
        QTest::newRow("another client's events between ours, however many")
            << u"+k38 -k38 =+k40 =-k40 =+k41 =-k41 =+k38 =-k38"_qs << u"uuuuoo"_qs;
        QTest::newRow("press is not release") << u"+k38 =-k38 =+k38"_qs << u"uo"_qs;
        QTest::newRow("hook and blocker each see it once") << u"#on +k38 =+k38 #+k38 #+k38 =+k38"_qs << u"oouu"_qs;
        QTest::newRow("blocker first") << u"#on +b1 -b1 #+b1 =+b1 =-b1 #-b1"_qs << u"oooo"_qs;
        QTest::newRow("blocker skips what it never sees") << u"#on m5,5 +k38 +b1 #+b1 =m5,5 =+k38 =+b1"_qs
                                                          << u"oooo"_qs;
        QTest::newRow("a button overtakes a queued key") << u"#on +k38 +b1 #+b1 #+k38 =+k38 =+b1"_qs << u"oooo"_qs;
        QTest::newRow("blocker off: the hook alone spends entries") << u"+k38 =+k38 #+k38"_qs << u"ou"_qs;
    }
    void ledgerMatchesOwnEventsInOrder()
    {
        QFETCH(QString, script);
        QFETCH(QString, verdicts);
        InjectionLedger ledger;
        QString seen;
        for (const QString& step : script.split(u' ')) {
            if (step == u"#on") {
                ledger.setReading(Reader::Blocker, true);
                continue;
            }
            const bool arrival = step.startsWith(u'=') || step.startsWith(u'#');
            const Reader reader = step.startsWith(u'#') ? Reader::Blocker : Reader::Hook;
            QString s = arrival ? step.mid(1) : step;
            bool press = true;
            if (s.startsWith(u'+') || s.startsWith(u'-')) {
                press = s.startsWith(u'+');
                s = s.mid(1);
            }
            const Kind kind = s[0] == u'k' ? Kind::Key : s[0] == u'b' ? Kind::Button : Kind::Motion;
            int detail = 0;
            std::optional<QPoint> pos;
            if (kind == Kind::Motion) {
                const QStringList xy = s.mid(1).split(u',');
                pos = QPoint(xy[0].toInt(), xy[1].toInt());
                press = false;
            } else {
                detail = s.mid(1).toInt();
            }
            if (arrival)
                seen += ledger.take(reader, kind, detail, press, pos) ? u'o' : u'u';
            else
                ledger.append(kind, detail, press, pos);
        }
        QCOMPARE(seen, verdicts);
    }

    void ledgerKeepsAtMostItsLimit()
    {
        // A reader that never reads (no hook while synthesis runs) leaves entries behind: the oldest go.
        InjectionLedger ledger;
        for (size_t i = 0; i < InjectionLedger::MaxEntries + 10; ++i)
            ledger.append(Kind::Key, int(i % 200) + 8, true, std::nullopt);
        QCOMPARE(ledger.size(), InjectionLedger::MaxEntries);
    }
};

QTEST_GUILESS_MAIN(TestX11Parts)
#include "TestX11Parts.moc"
