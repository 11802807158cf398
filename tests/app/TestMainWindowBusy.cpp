// SPDX-License-Identifier: GPL-3.0-or-later
// The main window while it is busy: an action editor or the preferences wait for the user, or a document
// loads (a real file, read through the window). Whatever reaches the window meanwhile (its registered hot
// keys, the tray menu, a request on the start-up channel, Delete or a letter on the list) leaves the document
// as it is and starts no playback or recording; OK in the editor then writes into the action it edits.
#include "MainWindowFixture.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListView.h"
#include "app/document/FileCommands.h"
#include "app/list/ListCommands.h"
#include "dialogs/EditorContext.h"
#include "dialogs/MacroDlg.h"
#include "platform/fake/FakeDesktopServices.h"
#include "tests/support/EditorHarness.h"

#include <QBuffer>
#include <QMenu>
#include <QTimer>

#include <algorithm>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

// The four registered hot keys: Ctrl+Shift with F9 (play), F10 (new recording), F11 (record at the current
// position), F12 (play from the current position); macOS virtual key codes.
constexpr uint16_t kF9 = 101, kF10 = 109, kF11 = 103, kF12 = 111;
constexpr uint64_t kCtrlShift = platform::ModifierFlag::Control | platform::ModifierFlag::Shift;
constexpr TExShortcut word(uint16_t key) { return ExShortcut::Control | ExShortcut::Shift | key; }

enum class Busy { TextEditor, WaitEditor, Preferences, Loading };
enum class Stimulus { PlayKey, NewRecKey, RecKey, PlayPosKey, TrayPlay, ChannelPlay, ChannelRecord, ListDelete, ListLetter };

constexpr int kLoadedActions = 300;

/// A macro of kLoadedActions key presses in groups of ten (a leader and nine members).
QByteArray groupedMacro()
{
    TMacroFile doc;
    for (int i = 0; i < kLoadedActions; ++i) {
        auto act = std::make_unique<TMacroAction>(&doc);
        act->SetActionType(TActionType(ak::KeyPress));
        act->SetParam1(1 + i % 40);
        if (i % 10 == 0)
            act->SetGroup(u"{G%1}"_s.arg(i));
        else if (i % 10 == 9)
            act->SetEndOfGroup(true);
        doc.ActionList().Add(std::move(act));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToDevice(buffer);
    return buffer.data();
}

/// Every member's leader is an action of the document.
bool groupsIntact(const TMacroFile& doc)
{
    const MacroActionList& list = doc.ActionList();
    for (const auto& a : list)
        if (a->ChildOfGroup() != nullptr && list.IndexOf(a->ChildOfGroup()) < 0)
            return false;
    return true;
}

std::vector<const TMacroAction*> actionsOf(const TMacroFile& doc)
{
    std::vector<const TMacroAction*> out;
    for (const auto& a : doc.ActionList())
        out.push_back(a.get());
    return out;
}

/// The tray menu's entry of that caption (followed by its hot key, when it has one) triggered, as a click on
/// it does.
void clickTrayEntry(WindowFixture& f, const QString& text)
{
    QVERIFY(f.tray.menu != nullptr);
    const QList<QAction*> entries = f.tray.menu->actions();
    const auto it = std::find_if(entries.cbegin(), entries.cend(), [&](const QAction* a) {
        return a->text() == text || a->text().startsWith(text + u" ["_s);
    });
    QVERIFY2(it != entries.cend(), qPrintable(text));
    (*it)->trigger();
}

void press(WindowFixture& f, uint16_t key)
{
    QVERIFY(f.fake->fakeHotKeys().press(key, kCtrlShift));
}

/// What the user (or another process) does while the window is busy.
void apply(WindowFixture& f, Stimulus s)
{
    ActionListView& view = f.window->actionList().ListView();
    switch (s) {
    case Stimulus::PlayKey: press(f, kF9); break;
    case Stimulus::NewRecKey: press(f, kF10); break;
    case Stimulus::RecKey: press(f, kF11); break;
    case Stimulus::PlayPosKey: press(f, kF12); break;
    case Stimulus::TrayPlay: clickTrayEntry(f, UiText(444)); break;
    case Stimulus::ChannelPlay:
    case Stimulus::ChannelRecord:
        f.fake->fakeStartupEvents().deliver(s == Stimulus::ChannelPlay ? u"-play"_s : u"-record"_s);
        // The window takes a request after the event that brought it.
        QCoreApplication::processEvents();
        break;
    case Stimulus::ListDelete:
        f.window->actionList().Controller().SelectRow(0, true);
        QTest::keyClick(&view, Qt::Key_Delete);
        break;
    case Stimulus::ListLetter:
        f.window->actionList().Controller().SelectRow(0, true);
        QTest::keyClick(&view, Qt::Key_C);
        break;
    }
    // A recording that started would end here; a playback has already run inside the call.
    if (f.window->run().Recording())
        f.window->run().StopActExecute();
}

} // namespace

Q_DECLARE_METATYPE(Busy)
Q_DECLARE_METATYPE(Stimulus)

class TestMainWindowBusy : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetEditorContext(); }

    void nothingRunsWhileTheWindowIsBusy_data()
    {
        QTest::addColumn<Busy>("busy");
        QTest::addColumn<Stimulus>("stimulus");
        const std::pair<Busy, const char*> states[] = {{Busy::TextEditor, "text editor"},
                                                       {Busy::WaitEditor, "wait editor"},
                                                       {Busy::Preferences, "preferences"},
                                                       {Busy::Loading, "loading"}};
        const std::pair<Stimulus, const char*> stimuli[] = {
            {Stimulus::PlayKey, "play key"},          {Stimulus::NewRecKey, "new-recording key"},
            {Stimulus::RecKey, "record key"},         {Stimulus::PlayPosKey, "play-from-position key"},
            {Stimulus::TrayPlay, "tray Play"},        {Stimulus::ChannelPlay, "channel -play"},
            {Stimulus::ChannelRecord, "channel -record"}, {Stimulus::ListDelete, "Delete on the list"},
            {Stimulus::ListLetter, "letter on the list"}};
        for (const auto& [busy, busyName] : states)
            for (const auto& [stimulus, stimulusName] : stimuli)
                QTest::addRow("%s, %s", busyName, stimulusName) << busy << stimulus;
    }
    void nothingRunsWhileTheWindowIsBusy()
    {
        QFETCH(Busy, busy);
        QFETCH(Stimulus, stimulus);
        WindowFixture f;
        f.settings([](TAppSettings& s) {
            s.PlayPause = word(kF9);
            s.NewRecord = word(kF10);
            s.RecordStartStop = word(kF11);
            s.PlayPos = word(kF12);
        });
        f.make();
        // A Delete that got through would be confirmed.
        f.dialogs.answerCheckBox({{mrYes, false}});
        EditorHarness editors;
        bool applied = false;

        if (busy == Busy::Loading) {
            const QString path = f.home.filePath(u"grouped.qvf"_s);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(groupedMacro());
            file.close();
            // The loader lets events run every hundred actions: the stimulus comes once rows show.
            QTimer during;
            during.setInterval(0);
            connect(&during, &QTimer::timeout, this, [&] {
                if (applied || f.doc().ActionList().Count() < 50)
                    return;
                applied = true;
                QVERIFY(f.window->busy().IsLoading);
                apply(f, stimulus);
            });
            during.start();
            f.window->files().LoadFromFile(path);
            during.stop();
            QVERIFY(applied);
            QVERIFY(!f.window->busy().IsLoading);
            QCOMPARE(f.doc().ActionList().Count(), kLoadedActions);
            QVERIFY(groupsIntact(f.doc()));
            QVERIFY(!f.window->Modified());
            QCOMPARE(f.window->CurrentFileName(), path);
        } else {
            f.addKeyPress(3);
            TMacroAction* edited = busy == Busy::WaitEditor ? f.add(ak::Wait, [](TMacroAction& a) { a.SetDelay(100); })
                                                            : f.add(ak::TextOutput, [](TMacroAction& a) {
                                                                  a.SetText(u"before"_s);
                                                              });
            f.addKeyPress(4);
            f.window->SetModified(false);
            const std::vector<const TMacroAction*> before = actionsOf(f.doc());
            if (busy == Busy::Preferences) {
                f.prefs.answer = false;
                f.prefs.whileShown = [&] {
                    applied = true;
                    apply(f, stimulus);
                };
                f.window->preferences().DoShowPrefs(-1, -1);
            } else {
                editors.script([&](TMacroDlg& editor) {
                    applied = true;
                    apply(f, stimulus);
                    if (busy == Busy::WaitEditor)
                        EditorHarness::apply(editor, {u"ValCombo"_s, u"750"_s});
                    else
                        EditorHarness::apply(editor, {u"CharsEdit"_s, u"after"_s});
                    EditorHarness::click(editor, u"OKBtn"_s);
                });
                f.window->actionList().Controller().SelectRow(1, true);
                f.window->listCommands().EditCommand(u"EditDlgAct"_s)->trigger();
                QCOMPARE(editors.runs(), 1);
                // OK wrote into the action that is still the document's.
                if (busy == Busy::WaitEditor)
                    QCOMPARE(edited->Delay(), 750);
                else
                    QCOMPARE(edited->Text(), u"after"_s);
            }
            QVERIFY(applied);
            QVERIFY(actionsOf(f.doc()) == before);
        }
        // No editor opened for a typed letter, nothing played or recorded, and the dialog's end put the
        // commands back.
        QCOMPARE(editors.runs(), busy == Busy::TextEditor || busy == Busy::WaitEditor ? 1 : 0);
        QVERIFY(f.fake->fakeSynth().log().empty());
        QVERIFY(!f.window->run().Playing());
        QVERIFY(!f.window->run().Recording());
        QVERIFY(!f.window->busy().Busy());
        QVERIFY(f.window->Command(TCommand::Play)->isEnabled());
    }

    void commandsRunAgainOnceTheEditorCloses()
    {
        WindowFixture f;
        f.settings([](TAppSettings& s) { s.PlayPause = word(kF9); });
        f.make();
        f.addKeyPress(7);
        f.add(ak::Wait, [](TMacroAction& a) { a.SetDelay(10); });
        f.window->SetModified(false);
        EditorHarness editors;
        bool busyWhileOpen = false;
        bool playGreyedWhileOpen = false;
        editors.script([&](TMacroDlg& editor) {
            busyWhileOpen = f.window->busy().DialogShowing;
            playGreyedWhileOpen = !f.window->Command(TCommand::Play)->isEnabled();
            EditorHarness::click(editor, u"CancelBtn"_s);
        });
        f.window->actionList().Controller().SelectRow(1, true);
        f.window->listCommands().EditCommand(u"EditDlgAct"_s)->trigger();
        QVERIFY(busyWhileOpen);
        QVERIFY(playGreyedWhileOpen);
        QVERIFY(!f.window->busy().DialogShowing);
        f.pressedKeys();
        press(f, kF9);
        QCOMPARE(f.pressedKeys(), QList<int>{7});
    }

    void aQuestionMarksTheWindowBusyAndStopStillActs()
    {
        WindowFixture f({u"-hidden"_s});
        f.addKeyPress(1);
        f.window->SetModified(true);
        bool busyWhileAsked = false;
        int stopsSeen = 0;
        f.dialogs.onButtonsDlg([&](const ButtonsDlgRequest&) {
            busyWhileAsked = f.window->busy().Busy();
            // Stop and the tray's show-window entry still act; Play does nothing.
            f.window->Command(TCommand::Stop)->trigger();
            ++stopsSeen;
            f.window->busy().RunCommand([] { QFAIL("a command ran under the question"); });
        });
        f.dialogs.answerButtons({mrCancel});
        f.window->Command(TCommand::New)->trigger();
        QVERIFY(busyWhileAsked);
        QCOMPARE(stopsSeen, 1);
        QVERIFY(!f.window->busy().Busy());
        QCOMPARE(f.doc().ActionList().Count(), 1);
    }
};

QTEST_MAIN(TestMainWindowBusy)
#include "TestMainWindowBusy.moc"
