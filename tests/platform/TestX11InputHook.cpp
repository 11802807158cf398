// SPDX-License-Identifier: GPL-3.0-or-later
// The input hook on a real X server: xdotool plays the user, the program's own synthesis must come back marked.
#include "platform/Platform.h"
#include "platform/x11/X11Platform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using namespace qv;
using platform::RawEventType;
using platform::RawInputEvent;

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace

class TestX11InputHook : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::x11::X11PlatformServices> m_platform;
    QList<RawInputEvent> m_events;

    /// Waits for an event of the type; returns its index or -1.
    qsizetype waitFor(RawEventType type, qsizetype from = 0)
    {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            for (qsizetype i = from; i < m_events.size(); ++i)
                if (m_events[i].type == type)
                    return i;
            QTest::qWait(10);
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {u"version"_qs}) != 0)
            QSKIP("xdotool is not installed");
        m_platform = platform::x11::createX11Platform();
        QVERIFY(m_platform->inputHook->install([this](const RawInputEvent& e) { m_events.append(e); }));
        QVERIFY(m_platform->inputHook->installed());
    }

    void otherClientsCountAsTheUser()
    {
        m_events.clear();
        QVERIFY(xdotool({u"key"_qs, u"a"_qs}));
        const qsizetype down = waitFor(RawEventType::KeyDown);
        QVERIFY(down >= 0);
        QCOMPARE(m_events[down].keyCode, uint16_t(0)); // the A key
        QCOMPARE(m_events[down].character, u'a');
        QVERIFY(!m_events[down].injected);
        const qsizetype up = waitFor(RawEventType::KeyUp, down);
        QVERIFY(up > down);
        QVERIFY(!m_events[up].injected);

        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        const qsizetype press = waitFor(RawEventType::LeftDown);
        QVERIFY(press >= 0);
        QVERIFY(!m_events[press].injected);
        QVERIFY(waitFor(RawEventType::LeftUp, press) > press);
    }

    void ownSynthesisIsMarked()
    {
        m_events.clear();
        m_platform->inputSynth->postKey(0, true, 0, 0);
        m_platform->inputSynth->postKey(0, false, 0, 0);
        m_platform->inputSynth->postWheel(1, 0);
        const qsizetype down = waitFor(RawEventType::KeyDown);
        QVERIFY(down >= 0);
        QVERIFY(m_events[down].injected);
        const qsizetype wheel = waitFor(RawEventType::ScrollWheel);
        QVERIFY(wheel >= 0);
        QVERIFY(m_events[wheel].injected);
        QCOMPARE(m_events[wheel].wheelVertical, 1);
    }

    void replacingAndRemovingStopDelivery()
    {
        // A replaced sink gets no more events; later ones go to the new sink.
        m_events.clear();
        QVERIFY(xdotool({u"key"_qs, u"b"_qs}));
        QTest::qWait(0);
        QList<RawInputEvent> second;
        QVERIFY(m_platform->inputHook->install([&second](const RawInputEvent& e) { second.append(e); }));
        QVERIFY(xdotool({u"key"_qs, u"c"_qs}));
        QTRY_VERIFY(!second.isEmpty());
        const qsizetype first = m_events.size();
        QVERIFY(xdotool({u"key"_qs, u"e"_qs}));
        QTRY_VERIFY(second.size() >= 4);
        QCOMPARE(m_events.size(), first);

        QElapsedTimer timer;
        timer.start();
        m_platform->inputHook->remove();
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!m_platform->inputHook->installed());
        const qsizetype before = second.size();
        QVERIFY(xdotool({u"key"_qs, u"d"_qs}));
        QTest::qWait(200);
        QCOMPARE(second.size(), before);
    }
};

QTEST_MAIN(TestX11InputHook)
#include "TestX11InputHook.moc"
