// SPDX-License-Identifier: GPL-3.0-or-later
// Typing and observing keys while the keyboard layout changes under a running program, on an X server of its
// own (the layout is the server's): qv-testapp shows what arrives, xdotool plays the user, setxkbmap switches.
#include "engine/input/IO.h"
#include "platform/InputHook.h"
#include "platform/Platform.h"
#include "platform/x11/X11Parts.h"
#include "tests/platform/X11TestApp.h"

#include <QGuiApplication>
#include <QTest>

using namespace qv;
using platform::RawEventType;
using platform::RawInputEvent;
using qv::test::TestApp;
using qv::test::xdotool;

namespace {

constexpr int kPatience = 20000;

bool setLayout(const QString& layout)
{
    return QProcess::execute(u"setxkbmap"_qs, {layout}) == 0;
}

/// Whether some key code of the server's map carries the keysym (by name, as xmodmap prints it).
bool mapHolds(const QString& keysymName)
{
    QProcess xmodmap;
    xmodmap.start(u"xmodmap"_qs, {u"-pke"_qs});
    if (!xmodmap.waitForFinished(5000))
        return false;
    const QString out = QString::fromLatin1(xmodmap.readAllStandardOutput());
    return out.contains(u' ' + keysymName + u' ') || out.contains(u' ' + keysymName + u'\n');
}

} // namespace

class TestX11Layouts : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::PlatformServices> m_platform;
    std::unique_ptr<TInputUtilities> m_io;
    QList<RawInputEvent> m_events;

    void typeInto(TestApp& app, const QString& text)
    {
        const QPoint at = app.widgetPos(u"line"_qs) + QPoint(5, 5);
        m_io->SimulateMouseMove(at.x(), at.y(), false);
        m_io->SimulateMouseButton(0, true, true);
        m_io->SimulateMouseButton(0, false, true);
        QVERIFY(!app.waitFor(u"release"_qs).isEmpty());
        m_io->TypeText(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setLayout(u"us"_qs));
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, QStringLiteral("x11"));
        m_io = std::make_unique<TInputUtilities>(*m_platform);
    }

    void cleanupTestCase()
    {
        m_platform->inputHook->remove();
        setLayout(u"us"_qs);
    }

    // One synthesis types the same text through layout after layout: what each has on a level of a key (AltGr
    // included) is typed there, the rest on a spare key code, and a change of layout is followed at once.
    void typedTextFollowsTheLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("de") << u"de"_qs;
        QTest::newRow("us") << u"us"_qs;
        QTest::newRow("de again") << u"de"_qs;
        QTest::newRow("fr") << u"fr"_qs;
    }

    void typedTextFollowsTheLayout()
    {
        QFETCH(QString, layout);
        QVERIFY(setLayout(layout));
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--edit"_qs, u"line,20,20,400,40"_qs});
        const QString text = u"Grüße @ 3€ {x} [y] |z| ½ – é ~^`"_qs;
        typeInto(app, text);
        QV_WAIT_FOR_APP(app, app.lastText() == text, kPatience);
        QCOMPARE(m_platform->inputSynth->systemModifierFlags(), uint64_t(0));
    }

    // A key code mapped to a character the layout lacks is put back once the receivers have had their time.
    void spareKeyIsPutBack()
    {
        QVERIFY(setLayout(u"us"_qs));
        QVERIFY(!mapHolds(u"scircumflex"_qs));
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--edit"_qs, u"line,20,20,400,40"_qs});
        auto synth = platform::x11::makeX11InputSynth(std::make_shared<platform::x11::InjectionLedger>(),
                                                      std::chrono::milliseconds(300));
        const QPoint at = app.widgetPos(u"line"_qs) + QPoint(5, 5);
        m_io->SimulateMouseMove(at.x(), at.y(), false);
        m_io->SimulateMouseButton(0, true, true);
        m_io->SimulateMouseButton(0, false, true);
        QVERIFY(!app.waitFor(u"release"_qs).isEmpty());
        synth->postUnicodeChar(u'x');
        synth->postUnicodeChar(u'\u015D');
        QVERIFY(mapHolds(u"scircumflex"_qs));
        QV_WAIT_FOR_APP(app, app.lastText() == u"x\u015D"_qs, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!mapHolds(u"scircumflex"_qs), kPatience);
        // Mapped again when needed once more, and put back again.
        synth->postUnicodeChar(u'\u015D');
        QV_WAIT_FOR_APP(app, app.lastText() == u"x\u015D\u015D"_qs, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!mapHolds(u"scircumflex"_qs), kPatience);
    }

    // The hook reports the character each key typed with everything held and in force: Shift, AltGr and the
    // other level keys (which are no modifier of their own), dead keys before it, whatever layout the server
    // has just been given.
    void hookReportsWhatKeysType_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("xdotoolArgs");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QString>("character");
        QTest::addColumn<quint64>("flags");
        using platform::ModifierFlag::Shift;
        QTest::newRow("de AltGr q") << u"de"_qs << QStringList{u"key"_qs, u"ISO_Level3_Shift+q"_qs} << 12 << u"@"_qs
                                    << quint64(0);
        QTest::newRow("us shift 2") << u"us"_qs << QStringList{u"key"_qs, u"shift+2"_qs} << 19 << u"@"_qs
                                    << quint64(Shift);
        QTest::newRow("de shift 2") << u"de"_qs << QStringList{u"key"_qs, u"shift+2"_qs} << 19 << u"\""_qs
                                    << quint64(Shift);
        QTest::newRow("de AltGr e") << u"de"_qs << QStringList{u"key"_qs, u"ISO_Level3_Shift+e"_qs} << 14
                                    << u"€"_qs << quint64(0);
        QTest::newRow("de z") << u"de"_qs << QStringList{u"key"_qs, u"z"_qs} << 16 << u"z"_qs << quint64(0);
        QTest::newRow("de dead key") << u"de"_qs << QStringList{u"key"_qs, u"dead_acute"_qs, u"e"_qs} << 14
                                     << u"é"_qs << quint64(0);
        QTest::newRow("us spare") << u"us"_qs << QStringList{u"type"_qs, u"½"_qs} << -1 << u"½"_qs << quint64(0);
    }

    void hookReportsWhatKeysType()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, xdotoolArgs);
        QFETCH(int, keyCode);
        QFETCH(QString, character);
        QFETCH(quint64, flags);
        QVERIFY(setLayout(layout));
        m_events.clear();
        QVERIFY(m_platform->inputHook->install([this](const RawInputEvent& e) { m_events.append(e); }));
        QVERIFY(xdotool(xdotoolArgs));
        const auto keyDown = [this]() -> const RawInputEvent* {
            for (const RawInputEvent& e : m_events)
                if (e.type == RawEventType::KeyDown)
                    return &e;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(keyDown() != nullptr, kPatience);
        const RawInputEvent& down = *keyDown();
        QCOMPARE(QString(QChar(down.character)), character);
        if (keyCode >= 0)
            QCOMPARE(int(down.keyCode), keyCode);
        QCOMPARE(down.flags & platform::ModifierFlag::All, flags);
        for (const RawInputEvent& e : m_events)
            QVERIFY2(e.type != RawEventType::FlagsChanged || (e.flags & platform::ModifierFlag::Option) == 0,
                     "a level key is no Option");
        m_platform->inputHook->remove();
    }
};

QTEST_MAIN(TestX11Layouts)
#include "TestX11Layouts.moc"
