// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in wizard's pages, option controls, answer text, progress and task against a scripted engine.
#include "ai/ui/PluginConfWiz.h"
#include "platform/fake/FakeDesktopServices.h"
#include "tests/support/FakeAIEngine.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/LogCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

using namespace qv;

namespace {

/// An engine whose configuration slots answer from a script. The script may change while the wizard runs.
class ConfigurableEngine final : public qv::test::RecordingAIEngine
{
public:
    ConfigurableEngine() : RecordingAIEngine(u"Fake"_qs) {}

    // Atomic because a test flips it while the wizard's task is running.
    std::atomic_bool appInstalled{true};
    QString instURI = u"https://example.invalid/download"_qs;
    QString msgText = u"Install it && restart"_qs;
    bool configurable = true;
    QString optsUI;
    /// The configuration work; empty: answer `result`.
    std::function<bool(ConfigurableEngine&)> configure;
    // Cancelling just sets this flag and does not interrupt `configure`. A running script ends
    // when the progress callback answers false.
    std::atomic_bool configCancelled{false};
    // Set after the work has returned, so a true value proves that the engine's side is over and
    // not merely asked to stop.
    std::atomic_bool configEnded{false};

    bool IsNeededAppInstalled(int, QString& InstURI, QString& MsgText) override
    {
        InstURI = instURI;
        MsgText = msgText;
        return appInstalled;
    }
    bool IsConfigurable() override { return configurable; }
    QString GetOptsUI(int) override { return optsUI; }
    bool SetOptsValues(const QString& Value) override
    {
        // The recorded call is what answers() reads back later.
        record(u"SetOptsValues"_qs, {Value});
        return true;
    }
    bool SetProgressCallback(TExternalProgressCallback ACallback, int) override
    {
        // The callback is replaced by the wizard while a worker may be fetching it in progress(),
        // so both sides take this lock.
        const std::lock_guard lock(m_cbMutex);
        m_callback = std::move(ACallback);
        return true;
    }
    bool CancelConfigurationTask() override
    {
        configCancelled = true;
        return true;
    }
    bool ConfigurePython() override
    {
        // A script decides the outcome when there is one; otherwise the inherited `result` does,
        // which is how a test asks for a plain failure.
        const bool ok = configure ? configure(*this) : result;
        configEnded = true;
        return ok;
    }
    /// Calls the wizard's callback as an engine's worker does; false when none is set.
    bool progress(int pos, int max, const QString& title)
    {
        // The callback is copied under the lock and called after its release. The call can block
        // until the main thread answers, and SetProgressCallback would wait on the mutex for as
        // long if it were still held.
        TExternalProgressCallback cb;
        {
            const std::lock_guard lock(m_cbMutex);
            cb = m_callback;
        }
        // A withdrawn callback counts as a stop, so a script looping on progress() also ends once
        // the wizard has let go of the engine.
        return cb && cb(pos, max, title);
    }
    [[nodiscard]] bool hasCallback()
    {
        const std::lock_guard lock(m_cbMutex);
        return bool(m_callback);
    }
    /// The answer texts given to SetOptsValues.
    [[nodiscard]] QStringList answers() const
    {
        QStringList out;
        for (const auto& c : calls())
            if (c.op == u"SetOptsValues"_qs)
                out << c.args.value(0);
        return out;
    }

private:
    std::mutex m_cbMutex;
    TExternalProgressCallback m_callback;
};

/// Calls the callback until it answers false (the wizard's task was cancelled).
bool progressUntilStopped(ConfigurableEngine& e)
{
    // The position runs from 0 to 99 and stays below the maximum of 100. The count bounds the
    // loop: 100000 rounds of at least 2 ms are some 200 seconds, far beyond the 10 second limits
    // of the tests, yet not endless.
    for (int i = 0; i < 100000 && e.progress(i % 100, 100, u"working"_qs); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // True even after a cancel, so a cancelled run ends as a success from the engine's point of
    // view and the Rejected result must come from the wizard itself.
    return true;
}

// Holds the wizard with its fake surroundings. The wizard is declared last and so destroyed first,
// while the workspace and the dialogs it was given still exist. It sits in a pointer so that a
// test can destroy it early.
struct Fixture {
    platform::FakeWorkspace workspace;
    qv::test::FakeDialogService dialogs;
    std::shared_ptr<ConfigurableEngine> engine = std::make_shared<ConfigurableEngine>();
    std::unique_ptr<TPluginConfWiz> wiz = std::make_unique<TPluginConfWiz>(workspace, dialogs);

    void open()
    {
        // Prepared before it is shown: the engine's answers decide which page the window opens on.
        wiz->PrepareDialog(engine);
        wiz->show();
    }
    template <class W>
    W* child(const char* name) const
    {
        // Finds widgets by object name, so renaming one in the wizard makes this return null and
        // the tests that use it crash.
        return wiz->findChild<W*>(QString::fromLatin1(name));
    }
    QPushButton* next() const { return child<QPushButton>("NextBtn"); }
    QWidget* opts() const { return child<QWidget>("OptsContent"); }
    template <class W>
    QList<W*> options() const
    {
        // Direct children are the option controls themselves. A deeper search would also count the
        // inner widgets of a list, such as its viewport and scroll bars.
        return opts()->findChildren<W*>(Qt::FindDirectChildrenOnly);
    }
};

} // namespace

class TestPluginConfWiz : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void finishedPageAtOnce();
    void missingApplication();
    void checkListHeight_data();
    void checkListHeight();
    void answerText_data();
    void answerText();
    void linkLabel();
    void malformedDescription();
    void progress();
    void configurationError();
    void cancelDuringTask();
    void destroyedWhileTaskWaitsInCallback();
};

void TestPluginConfWiz::form()
{
    Fixture f;
    QCOMPARE(f.wiz->size(), QSize(580, 446));
    QCOMPARE(f.wiz->objectName(), u"PluginConfWiz"_qs);
    f.open();
    QCOMPARE(f.wiz->windowTitle(), u"Fake configuration wizard"_qs);
    QCOMPARE(f.child<QPushButton>("CancelBtn")->text(), u"&Cancel"_qs);
    QVERIFY(f.next()->isDefault());

    // Another engine: the first gives the callback back.
    QVERIFY(f.engine->hasCallback());
    auto other = std::make_shared<ConfigurableEngine>();
    f.wiz->PrepareDialog(other);
    QVERIFY(!f.engine->hasCallback());
    QVERIFY(other->hasCallback());
}

void TestPluginConfWiz::finishedPageAtOnce()
{
    Fixture f;
    // With nothing to configure, the wizard goes straight to its last page, where the button reads
    // OK and closes the window.
    f.engine->configurable = false;
    f.open();
    QCOMPARE(f.wiz->CurPage(), 3);
    QCOMPARE(f.next()->text(), u"&OK"_qs);
    QVERIFY(!f.child<QWidget>("AppPanel")->isVisible());
    QVERIFY(!f.child<QWidget>("ConfigPanel")->isVisible());
    f.next()->click();
    QCOMPARE(f.wiz->result(), int(QDialog::Accepted));
    QVERIFY(!f.wiz->isVisible());
    QVERIFY(f.engine->configCancelled); // closing ends the engine's work and withdraws the callback
    QVERIFY(!f.engine->hasCallback());
}

void TestPluginConfWiz::missingApplication()
{
    Fixture f;
    f.engine->appInstalled = false;
    f.engine->optsUI = u"<xml><edit id=\"1\">x</edit></xml>"_qs;
    f.open();
    QCOMPARE(f.wiz->CurPage(), 1);
    QVERIFY(f.child<QWidget>("AppPanel")->isVisible());
    // The doubled ampersand of the engine's message arrives as a single one in the label's text.
    QCOMPARE(f.child<QLabel>("AppTipLbl")->text(), u"Install it & restart"_qs);
    QCOMPARE(f.next()->text(), u"Next"_qs);

    f.next()->click();
    // The click opens the engine's address and starts a task that waits for the application; the
    // button stays disabled meanwhile.
    QCOMPARE(f.workspace.openedUrls, QList<QUrl>{QUrl(u"https://example.invalid/download"_qs)});
    QVERIFY(!f.next()->isEnabled());
    QVERIFY(f.wiz->TaskRunning());
    // Stands for the user finishing the installation. No second click follows: the waiting task
    // has to notice the change and turn the page by itself.
    f.engine->appInstalled = true;
    QTRY_COMPARE_WITH_TIMEOUT(f.wiz->CurPage(), 2, 10000);
    QVERIFY(f.next()->isEnabled());
    QCOMPARE(f.next()->text(), u"&OK"_qs);
    // The description holds one edit, so one control is expected, built after the application was
    // found and not when the window opened.
    QCOMPARE(f.options<QWidget>().size(), 1);
}

void TestPluginConfWiz::checkListHeight_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottomOffset");
    QTest::addColumn<int>("height");
    QTest::newRow("two items: the least height") << 2 << 300 << 0 << 0 << 67;
    // The box leaves 300 - 30 - 21 = 249 pixels, and the expected list stays 4 below that, at 245.
    // All forty items would need more, since ten already take 194.
    QTest::newRow("forty items, cut at the box") << 40 << 300 << 30 << 21 << 245;
    QTest::newRow("ten items fit") << 10 << 300 << 0 << 0 << 194;
    // Just 80 - 30 - 21 = 29 pixels are left, yet the height does not drop below 67, the same
    // least value as for two items.
    QTest::newRow("no room: still the least height") << 40 << 80 << 30 << 21 << 67;
}

void TestPluginConfWiz::checkListHeight()
{
    QFETCH(int, items);
    QFETCH(int, clientHeight);
    QFETCH(int, top);
    QFETCH(int, bottomOffset);
    QFETCH(int, height);
    QCOMPARE(TPluginConfWiz::CheckListHeight(items, clientHeight, top, bottomOffset), height);
}

void TestPluginConfWiz::answerText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("answer");
    // State indexes count from zero: 0 and 2 tick "a" and "c", 1 is explicitly off, and 9 names no
    // item and is ignored.
    QTest::newRow("first and third checked") << u"<xml><mslist id=\"1\" states=\"0=1;1=0;2=1;9=1\">a;b;c</mslist></xml>"_qs
                                             << u"1=a;c"_qs;
    // A state other than 1 does not tick the item, and a list with nothing ticked adds no pair,
    // not even "1=".
    QTest::newRow("none checked") << u"<xml><mslist id=\"1\" states=\"0=x\">a;b</mslist></xml>"_qs << QString();
    // Unlike a list, an unticked box still answers, with 0. The text "x" counts as unticked, and
    // so does the last box: its text is 1, but it has no value attribute.
    QTest::newRow("check boxes") << u"<xml><checkbox id=\"2\" name=\"On\" value=\"\">1</checkbox>"
                                    u"<checkbox id=\"3\" name=\"Off\" value=\"\">x</checkbox>"
                                    u"<checkbox id=\"4\" name=\"Unread\">1</checkbox></xml>"_qs
                                 << u"2=1|3=0|4=0"_qs;
    QTest::newRow("empty edit") << u"<xml><edit id=\"5\"></edit></xml>"_qs << QString();
    // A pipe separates pairs, so one inside a value becomes ~pipe~. A pair containing quotes is
    // wrapped in quotes with the inner ones doubled.
    QTest::newRow("pipe and quote") << u"<xml><edit id=\"5\">a|b</edit><memo id=\"6\">say \"hi\"</memo></xml>"_qs
                                    << u"5=a~pipe~b|\"6=say \"\"hi\"\"\""_qs;
    // The later value replaces the earlier one in place: id 7 keeps its position ahead of id 8.
    QTest::newRow("a later control of the same id wins")
        << u"<xml><edit id=\"7\">first</edit><edit id=\"8\">x</edit><edit id=\"7\">second</edit></xml>"_qs
        << u"7=second|8=x"_qs;
    // An empty value does more than add nothing: it also takes away the pair an earlier control of
    // that id had set.
    QTest::newRow("a later empty one removes the pair")
        << u"<xml><edit id=\"7\">first</edit><edit id=\"7\"></edit></xml>"_qs << QString();
    QTest::newRow("a drop-down starts without a choice") << u"<xml><dropdown id=\"9\">a;b</dropdown></xml>"_qs
                                                         << QString();
    // The label leaves no trace, and a control without an id answers under 0.
    QTest::newRow("labels answer nothing") << u"<xml><lbl name=\"Just text\"></lbl><edit name=\"Key\">k</edit></xml>"_qs
                                           << u"0=k"_qs;
}

void TestPluginConfWiz::answerText()
{
    QFETCH(QString, description);
    QFETCH(QString, answer);
    Fixture f;
    f.engine->optsUI = description;
    f.open();
    QCOMPARE(f.wiz->CurPage(), 2);
    f.next()->click();
    // One call is expected even when there is nothing to say: the list then holds a single empty
    // string and is not itself empty.
    QCOMPARE(f.engine->answers(), QStringList{answer});
    // The configuration runs as a task after the click, so the window closes some time later and
    // has to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!f.wiz->isVisible(), 10000);
    QCOMPARE(f.wiz->result(), int(QDialog::Accepted));
}

void TestPluginConfWiz::linkLabel()
{
    Fixture f;
    f.engine->optsUI = u"<xml><title>Choose &amp; go</title><mslist id=\"1\">a;b</mslist>"
                       u"<lbl link=\"https://example.invalid/more\" name=\"More\"></lbl></xml>"_qs;
    f.open();
    QCOMPARE(f.child<QLabel>("ConfigTipLbl")->text(), u"Choose & go"_qs);
    const QList<QListWidget*> lists = f.options<QListWidget>();
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.front()->height(), 67);
    // The title goes to the tip label above and takes no room among the options, so the first
    // control starts at the top.
    QCOMPARE(lists.front()->y(), 0);
    QLabel* link = nullptr;
    // Found by its text, so the test does not depend on how many labels the options hold.
    for (QLabel* label : f.options<QLabel>())
        if (label->text() == u"More"_qs)
            link = label;
    QVERIFY(link);
    QVERIFY(link->y() > lists.front()->geometry().bottom());
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText).rgba(), 0xFF3E78B3u);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(f.workspace.openedUrls, QList<QUrl>{QUrl(u"https://example.invalid/more"_qs)});
}

void TestPluginConfWiz::malformedDescription()
{
    // Installed before the wizard reads the description, so the parser's complaint is caught.
    qv::test::LogCapture log;
    Fixture f;
    f.engine->optsUI = u"<xml><edit id=\"1\">a</edit><mslist id=\"2\">a;b</xml>"_qs;
    f.open();
    QCOMPARE(f.wiz->CurPage(), 2);
    // The edit ahead of the broken tag is complete, but it must not appear either: a description
    // is shown whole or not at all.
    QVERIFY(f.options<QWidget>().isEmpty());
    QVERIFY(log.copy().join(u'\n').contains(u"not well formed"_qs));
}

void TestPluginConfWiz::progress()
{
    Fixture f;
    f.open();
    auto* bar = f.child<QProgressBar>("ProgressBar");
    auto* title = f.child<QLabel>("ProgressTitleLbl");
    auto* percent = f.child<QLabel>("ProgressLbl");
    const int panelHeight = f.child<QWidget>("ConfigPanel")->height();
    // A maximum of 0 means that the amount of work is unknown. Bar and percentage are hidden, and
    // the title moves down to the bar's place, 10 pixels above the panel's bottom.
    f.wiz->DoProgress(0, 0, u"Deleting…"_qs);
    QVERIFY(!bar->isVisible());
    QVERIFY(!percent->isVisible());
    QVERIFY(title->isVisible());
    QCOMPARE(title->text(), u"Deleting…"_qs);
    QCOMPARE(title->y(), panelHeight - title->height() - 10);

    // With a known maximum the bar returns at the bottom, showing 25 of 100 as 25%, and the title
    // moves up to leave 6 pixels between them.
    f.wiz->DoProgress(25, 100, u"Downloading"_qs);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 25);
    QCOMPARE(percent->text(), u"25%"_qs);
    QCOMPARE(bar->y(), panelHeight - bar->height() - 10);
    QCOMPARE(title->y(), bar->y() - title->height() - 6);
}

void TestPluginConfWiz::configurationError()
{
    Fixture f;
    // With no script set, this makes ConfigurePython report failure.
    f.engine->result = false;
    f.engine->errorText = u"disk full"_qs;
    (void)f.engine->request(u"fail"_qs, {}); // sets the last error
    f.engine->optsUI = u"<xml><edit id=\"1\">x</edit></xml>"_qs;
    f.open();
    f.next()->click();
    // Disabled while the task runs, so a second click cannot start another one; it is enabled
    // again after the error dialog, on the same page, for another try.
    QVERIFY(!f.next()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.buttonsDialogs().size(), std::size_t(1), 10000);
    QCOMPARE(f.dialogs.buttonsDialogs().front().Text, u"Plugin configuration error!\rdisk full"_qs);
    QVERIFY(f.next()->isEnabled());
    QVERIFY(f.wiz->isVisible());
    QCOMPARE(f.wiz->CurPage(), 2);
}

void TestPluginConfWiz::cancelDuringTask()
{
    Fixture f;
    f.engine->configure = progressUntilStopped;
    f.open();
    f.next()->click();
    // A visible bar shows that a progress call has reached the window, so the Cancel below meets a
    // task in full work.
    QTRY_VERIFY_WITH_TIMEOUT(f.child<QProgressBar>("ProgressBar")->isVisible(), 10000);
    f.child<QPushButton>("CancelBtn")->click();
    QCOMPARE(f.wiz->result(), int(QDialog::Rejected));
    QVERIFY(f.engine->configCancelled);
    // The dialog is rejected at once, but the task ends later, when its next progress call answers
    // false, so this has to be polled.
    QTRY_VERIFY_WITH_TIMEOUT(!f.wiz->TaskRunning(), 10000);
    QVERIFY(f.engine->configEnded);
}

void TestPluginConfWiz::destroyedWhileTaskWaitsInCallback()
{
    Fixture f;
    // Raised just before the first progress call, to tell the main thread that the task is on its
    // way into the callback.
    std::atomic_bool inCallback{false};
    f.engine->configure = [&](ConfigurableEngine& e) {
        inCallback = true;
        return progressUntilStopped(e);
    };
    f.open();
    f.next()->click();
    // The main thread does not answer: the task is blocked in the callback when the form goes.
    while (!inCallback)
        std::this_thread::yield();
    // Destroying the wizard has to release the blocked callback and wait for the task. The next
    // line checks without polling, so a destructor that returned early would be caught; the script
    // also refers to locals of this test.
    f.wiz.reset();
    QVERIFY(f.engine->configEnded);
}

// The wizard is a widget, so the tests need the full QApplication that this macro creates.
QTEST_MAIN(TestPluginConfWiz)
#include "TestPluginConfWiz.moc"
