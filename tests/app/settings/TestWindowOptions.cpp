// SPDX-License-Identifier: GPL-3.0-or-later
// The window's options on the fake platform: the property table (same value changes nothing, the document's
// ones mark it modified), the relative-move flag, merging recorded paths, the language switch and the
// translation of the insert captions and key names.
#include "tests/app/MainWindowFixture.h"
#include "tests/app/SettingsFixture.h"

#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
#include "app/settings/BuildInfo.h"
#include "app/settings/WindowOptions.h"
#include "app/list/FindRepDlg.h"
#include "engine/play/MousePath.h"
#include "model/ExShortcuts.h"
#include "model/UndoEngine.h"
#include "model/i18n/Translator.h"
#include "model/ui/CheckBoxDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTextStream>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

/// One option of the window: how to read it and how to write it.
struct OptionRow {
    const char* name;
    std::function<bool(WindowOptions&)> get;
    std::function<void(WindowOptions&, bool)> set;
    // Whether a real change of the option must set the window's Modified() flag. Only
    // SaveMousePath has it set in the table below.
    bool marksDocument;
};

// Built once and returned by reference, so the data function and the test see the same order, and
// a row's index is enough to pass between them.
const std::vector<OptionRow>& optionRows()
{
    using W = WindowOptions;
    // The getters and setters are member function pointers that std::function calls on the options
    // object. The colour tolerance is a number, so two lambdas turn it into a switch: any value
    // but 0 reads as on, and writing gives 20 or 0.
    static const std::vector<OptionRow> rows = {
        {"SaveMousePath", &W::SaveMousePath, &W::SetSaveMousePath, true},
        {"DoExpert", &W::DoExpert, &W::SetDoExpert, false},
        {"DoHidden", &W::DoHidden, &W::SetDoHidden, false},
        {"DoDebug", &W::DoDebug, &W::SetDoDebug, false},
        {"ShowDepActs", &W::ShowDepActs, &W::SetShowDepActs, false},
        {"MinimizeToTray", &W::MinimizeToTray, &W::SetMinimizeToTray, false},
        {"ShowOverlayVis", &W::ShowOverlayVis, &W::SetShowOverlayVis, false},
        {"ShowVariables", &W::ShowVariables, &W::SetShowVariables, false},
        {"ShowLineNumbers", &W::ShowLineNumbers, &W::SetShowLineNumbers, false},
        {"doUpdates", &W::doUpdates, &W::SetDoUpdates, false},
        {"SilentUpdates", &W::SilentUpdates, &W::SetSilentUpdates, false},
        {"UseGreyScaleForClicks", &W::UseGreyScaleForClicks, &W::SetUseGreyScaleForClicks, false},
        {"DefaultClickColorTolerance", [](W& w) { return w.DefaultClickColorTolerance() != 0; },
         [](W& w, bool on) { w.SetDefaultClickColorTolerance(on ? 20 : 0); }, false},
    };
    return rows;
}

/// Reads the program's resources, with language tables of the test's own for German and French.
TTranslator threeLanguages()
{
    // The translator asks for a resource by name and gets its lines; returning false tells it that
    // there is none.
    return TTranslator([](const QString& name, QStringList& lines) {
        // Each line holds the name, the language ID in hexadecimal and the code that ends the
        // table's name: $07 with DE leads to LANGUAGE_DE. The tests below use these IDs as 9, 7
        // and 0x0C.
        if (name == u"LANGUAGES_FILE") {
            lines = {u"English|$09|EN"_s, u"Deutsch|$07|DE"_s, u"Français|$0C|FR"_s};
            return true;
        }
        if (name == u"LANGUAGE_DE") {
            // An entry is a text number and its quoted text. 650, 665 and 666 are the key names
            // checked in the shortcut text, 467 the find command and 1229 the button of its
            // dialog. The doubled && stands for one visible ampersand in a Qt caption.
            lines = {u"650,\"Rücktaste\""_s, u"665,\"Umschalt\""_s, u"666,\"Strg\""_s, u"1,\"x\""_s,
                     u"467,\"Suchen && ersetzen\""_s, u"1229,\"Weitersuchen\""_s};
            return true;
        }
        if (name == u"LANGUAGE_FR") {
            lines = {u"650,\"Retour\""_s};
            return true;
        }
        // Other names, the English table among them, come from the program's own resources, so the
        // tests run against its real texts.
        QFile file(u":/lang/"_s + name + u".txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QTextStream in(&file);
        while (!in.atEnd())
            lines.append(in.readLine());
        return true;
    });
}

} // namespace

class TestWindowOptions : public QObject
{
    Q_OBJECT

private slots:
    void sameValueChangesNothing_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < optionRows().size(); ++i)
            QTest::newRow(optionRows()[i].name) << int(i);
    }
    void sameValueChangesNothing()
    {
        QFETCH(int, row);
        const OptionRow& option = optionRows()[std::size_t(row)];
        WindowFixture f(QStringList{u"-hidden"_s});
        f.add(ak::Wait);
        // Adding an action may mark the document, so the flag is cleared to make the later checks
        // see the option's effect alone.
        f.window->SetModified(false);
        TqvMainFMX& w = *f.window;
        WindowOptions& o = w.options();
        const bool was = option.get(o);
        // Three writes: the value already held marks nothing, the opposite value marks the
        // document only where the row says so, and repeating that value after the flag is cleared
        // marks nothing again.
        option.set(o, was);
        QCOMPARE(option.get(o), was);
        QVERIFY(!w.Modified());
        option.set(o, !was);
        QCOMPARE(option.get(o), !was);
        QCOMPARE(w.Modified(), option.marksDocument);
        w.SetModified(false);
        option.set(o, !was);
        QVERIFY(!w.Modified());
    }

    // Covers both directions: triggering an action must reach the option, the list and the button,
    // and setting an option must move the controls that show it.
    void togglesFollowTheirOptions()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        int relayouts = 0;
        // Counts how often the header is laid out again. The toggle makes it 1, and writing the
        // value already held must leave it at 1.
        w.options().LayoutHeaderControls = [&relayouts] { ++relayouts; };
        const bool before = w.options().ShowLineNumbers();
        w.findChild<QAction*>(u"LineNumToggleAct"_s)->trigger();
        QCOMPARE(w.options().ShowLineNumbers(), !before);
        QCOMPARE(w.actionList().ListView().ShowLineNumbers(), !before);
        QCOMPARE(w.findChild<QToolButton*>(u"ShowLNBtn"_s)->isChecked(), !before);
        QCOMPARE(relayouts, 1);
        w.options().SetShowLineNumbers(!before);
        QCOMPARE(relayouts, 1);

        w.options().SetShowVariables(true);
        QVERIFY(w.Command(TCommand::DebugToggle)->isChecked());
        QVERIFY(w.findChild<QToolButton*>(u"ShowVarsBtn"_s)->isChecked());
        w.findChild<QAction*>(u"OverlayToggleAct"_s)->trigger();
        // Compared with the option and not with a fixed value, since the action flips whatever
        // state the window started in.
        QCOMPARE(w.player().fShowOverlayVis, w.options().ShowOverlayVis());
        QCOMPARE(w.findChild<QToolButton*>(u"ShowOverlaysBtn"_s)->isChecked(), w.options().ShowOverlayVis());
    }

    // Three flags are in play: the option's answer, the document's own flag and the player's.
    // Switching on reaches the option and the player but leaves the document alone; switching off
    // also clears the document's flag.
    void relativeMouseMove()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        f.add(ak::Wait);
        w.SetModified(false);
        // True on a document whose own flag is off: reads True, the document stays as it was.
        w.options().SetRelativeMouseMove(true);
        QVERIFY(w.options().RelativeMouseMove());
        QVERIFY(!f.doc().RelativeMouseMove());
        QVERIFY(!w.Modified());
        QVERIFY(w.player().fRelativeMouseMove);
        // False clears the document's own flag and marks it.
        f.doc().SetRelativeMouseMove(true);
        w.options().SetRelativeMouseMove(false);
        QVERIFY(!w.options().RelativeMouseMove());
        QVERIFY(!f.doc().RelativeMouseMove());
        QVERIFY(w.Modified());
    }

    void savingPathsOffMergesThem()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        f.add(ak::Wait);
        // A listed move and the 50 hidden points of its path, then a click.
        for (int i = 0; i <= 50; ++i)
            f.add(ak::MouseMove, [i](TMacroAction& a) {
                a.SetParam1(100 + i);
                a.SetParam2(200 + 2 * i);
                a.SetDelay(10);
            });
        f.add(ak::MouseClick);
        // One wait, 51 moves (i from 0 to 50) and one click make 53 actions. The list shows 3
        // rows, because the 50 points after the first move are hidden.
        QCOMPARE(f.doc().ActionList().Count(), 53);
        QCOMPARE(w.run().RowCount(), 3);
        // Puts one step into the history by hand. Without it the last check would pass on a
        // history that was empty from the start.
        w.listCommands().UndoEngine().AddUserAction(UserAction::Inserted, -1, 0, f.doc().ActionList()[0], nullptr);
        QVERIFY(w.listCommands().UndoEngine().CanUndo());
        w.SetModified(false);

        w.options().SetSaveMousePath(false);
        const MacroActionList& list = f.doc().ActionList();
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list[1]->ActionType(), TActionType(ak::MouseMove));
        // The kept move takes the last point as its end: 100 + 50 = 150 and 200 + 2 * 50 = 300,
        // while the 50 hidden points are removed.
        QCOMPARE(list[1]->Param3(), 150);
        QCOMPARE(list[1]->Param4(), 300);
        QCOMPARE(list[2]->ActionType(), TActionType(ak::MouseClick));
        QVERIFY(w.Modified());
        // The points went without undo steps: the history no longer holds and is gone.
        QVERIFY(!w.listCommands().UndoEngine().CanUndo());
    }

    void versionAndPointerStep()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        const QString version = f.window->options().GetAppVersionStr(true);
        // The string starts with a space before the version number, so it can be appended directly
        // to a name.
        QVERIFY(version.startsWith(u' ' + f.window->VersionStr));
        QCOMPARE(version.endsWith(u" Beta"_s), IsBetaBuild);
        // The unqualified call is the free function; the static member of the options has to give
        // the same step for the same input.
        QCOMPARE(WindowOptions::GetMouseDelta(176), GetMouseDelta(176));
    }

    // The status bar is made 400 wide, so x = 361 lies just inside the zone at its right end and
    // 359 just outside. Within it, with both modifiers held, English goes to German and any other
    // language tried here goes to English.
    void languageSwitch_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        const int both = int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("other to English") << 0x0C << 390 << both << 9;
        QTest::newRow("English to German") << 9 << 399 << both << 7;
        QTest::newRow("German to English") << 7 << 361 << both << 9;
        QTest::newRow("left of the zone") << 9 << 359 << both << 9;
        QTest::newRow("Control alone") << 9 << 390 << int(Qt::ControlModifier) << 9;
        QTest::newRow("Alt alone") << 9 << 390 << int(Qt::AltModifier) << 9;
    }
    void languageSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, x);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        // The translator is shared by the whole process. It is copied, replaced and put back at
        // the end; the inner block makes sure the window is gone before that.
        const TTranslator saved = Translator();
        Translator() = threeLanguages();
        {
            WindowFixture f(QStringList{u"-hidden"_s});
            TqvMainFMX& w = *f.window;
            w.resize(400, 400);
            // The bar gets its width by hand, because the window starts hidden and the rows' x
            // values count on exactly 400.
            w.statusBar()->resize(400, w.statusBar()->height());
            // Set after the window exists, since the window applies a language of its own when it
            // starts.
            Translator().SetCurLanguageID(from);
            w.shell().StatusBarMouseDown(Qt::LeftButton, Qt::KeyboardModifiers(modifiers), x);
            QCOMPARE(Translator().CurLanguageID(), to);
            if (to == 7 && from != 7) {
                // The window was translated: the German key and modifier names show in the shortcut texts.
                QCOMPARE(ShortcutToText(TExShortcut(ExShortcut::Shift | ExShortcut::Control | 51)),
                         u"Umschalt-Strg-Rücktaste"_s);
                // The find command and its dialog follow too.
                QCOMPARE(w.Command(TCommand::Find)->text(), UiText(467));
                QVERIFY(UiText(467).contains(u"ersetzen"_s));
                QCOMPARE(w.listCommands().findRepDlg()->findChild<QPushButton*>(u"FindNextBtn"_s)->text(),
                         u"Weitersuchen"_s);
            }
            // Back to English while the test's tables are still installed, so the shared key names
            // do not stay German for later tests.
            Translator().SetCurLanguageID(9);
            w.TranslateUI(false);
        }
        Translator() = saved;
    }

    /// The settings the window applies at start, from a written config.xml.
    void settingsAtStart_data()
    {
        QTest::addColumn<bool>("written");    // a settings file with the values below exists
        QTest::addColumn<bool>("resetHeld");  // Ctrl+Alt held at start
        QTest::addColumn<int>("resetAnswer"); // the answer to the reset question
        QTest::addColumn<bool>("stored");     // the window shows the written values, else the defaults
        QTest::newRow("no file: defaults") << false << false << int(mrNone) << false;
        QTest::newRow("written values") << true << false << int(mrNone) << true;
        QTest::newRow("Ctrl+Alt held, Yes: reset") << true << true << int(mrYes) << false;
        QTest::newRow("Ctrl+Alt held, No: kept") << true << true << int(mrNo) << true;
    }
    void settingsAtStart()
    {
        QFETCH(bool, written);
        QFETCH(bool, resetHeld);
        QFETCH(int, resetAnswer);
        QFETCH(bool, stored);
        const TTranslator saved = Translator();
        Translator() = threeLanguages();
        {
            WindowFixture f;
            // The settings have to be on disk before make() builds the window, which reads them as
            // it starts.
            if (written)
                f.settings([](TAppSettings& s) {
                    s.Language = 2; // the translator's second language
                    s.StayOnTop = true;
                    s.ColWidth2 = 150;
                    s.ColWidth3 = 250;
                    s.ColWidth4 = 90;
                    s.DefaultSaveMousePath = false;
                });
            if (resetHeld)
                f.fake->fakeSynth().setUserModifierFlags(platform::ModifierFlag::Control | platform::ModifierFlag::Option);
            // The answer is queued before the window is made, because the reset question comes up
            // during its construction.
            f.dialogs.answerButtons({TModalResult(resetAnswer)});
            const QString question = UiText(129); // in English, the language at start
            f.make();
            // The keys are released once the window stands, so nothing later in the test runs with
            // them held.
            f.fake->fakeSynth().setUserModifierFlags(0);
            TqvMainFMX& w = *f.window;
            QStringList asked;
            for (const ButtonsDlgRequest& request : f.dialogs.buttonsDialogs())
                asked << request.Text;
            // Compares the complete list: exactly one question with the keys held, and none
            // otherwise.
            QCOMPARE(asked, resetHeld ? QStringList{question} : QStringList{});
            // The file counts languages from 1 and the translator from 0, so the stored 2 becomes
            // index 1. With nothing stored it is index 0.
            QCOMPARE(Translator().CurrentLanguage(), stored ? 1 : 0);
            QCOMPARE(w.shell().StayOnTop(), stored);
            const ActionListView& list = w.actionList().ListView();
            // ColWidth2, ColWidth3 and ColWidth4 belong to the action, value and label columns, in
            // that order.
            const QList<int> widths{list.columnWidth(ActionListController::ActCol),
                                    list.columnWidth(ActionListController::ValCol),
                                    list.columnWidth(ActionListController::LabelCol)};
            const QList<int> storedWidths{150, 250, 90};
            const QList<int> defaultWidths{160, 220, 120};
            QCOMPARE(widths, stored ? storedWidths : defaultWidths);
            QCOMPARE(f.doc().SaveMousePath(), !stored);
            // Nothing was changed, so the preferences' OK asks nothing about the recorded paths.
            f.dialogs.answerButtons({mrYes});
            w.preferences().DoShowPrefs(-1, -1);
            QCOMPARE(f.dialogs.buttonsDialogs().size(), std::size_t(resetHeld ? 1 : 0));
            QCOMPARE(f.doc().SaveMousePath(), !stored);
            // And the values go back as they came.
            f.window.reset();
            QCOMPARE(readSetting(f.settingsFile(), u"UI"_s, u"Language"_s), stored ? u"2"_s : u"0"_s);
            QCOMPARE(readSetting(f.settingsFile(), u"UI"_s, u"StayOnTop"_s), stored ? u"1"_s : u"0"_s);
            QCOMPARE(readSetting(f.settingsFile(), u"Main Window"_s, u"ColWidth3"_s), stored ? u"250"_s : u"220"_s);
        }
        Translator() = saved;
    }

    /// What the user changes in the window is written when it closes.
    void windowChangesAreWritten()
    {
        const TTranslator saved = Translator();
        Translator() = threeLanguages();
        {
            WindowFixture f(QStringList{u"-hidden"_s});
            TqvMainFMX& w = *f.window;
            auto* pin = w.findChild<QToolButton*>(u"PinButton"_s);
            QVERIFY(pin != nullptr);
            pin->click();
            QVERIFY(w.shell().StayOnTop());
            w.actionList().ListView().setColumnWidth(ActionListController::ValCol, 333);
            // Index 2 is the third language of the test's table and is written as 3, one more than
            // the index.
            Translator().SetCurrentLanguage(2);
            w.TranslateUI(false);
            f.window.reset();
            QCOMPARE(readSetting(f.settingsFile(), u"UI"_s, u"StayOnTop"_s), u"1"_s);
            QCOMPARE(readSetting(f.settingsFile(), u"Main Window"_s, u"ColWidth3"_s), u"333"_s);
            QCOMPARE(readSetting(f.settingsFile(), u"UI"_s, u"Language"_s), u"3"_s);
        }
        Translator() = saved;
    }

    void aGermanTableThatDoesNotShipKeepsEnglish()
    {
        // Only English ships: the switch stays in English.
        WindowFixture f(QStringList{u"-hidden"_s});
        f.window->resize(400, 400);
        QCOMPARE(Translator().CurLanguageID(), 9);
        // Five pixels from the right edge with both modifiers is the click that switches to German
        // in languageSwitch(); here the program's own tables decide, and the language stays 9.
        f.window->shell().StatusBarMouseDown(Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier,
                                     f.window->statusBar()->width() - 5);
        QCOMPARE(Translator().CurLanguageID(), 9);
    }

    void insertCaptionsCarryTheirLetters()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        w.TranslateUI(false);
        w.TranslateUI(false); // a second translation does not add a second letter
        // Takes the pairs from the layout's own table, so a letter added there is checked without
        // a change here. For the letter c the caption must end in " [C]" and hold a single opening
        // bracket.
        for (const auto& [letter, name] : ShellLayout::ShortcutLetters()) {
            QAction* action = w.listCommands().EditCommand(QLatin1String(name));
            QVERIFY2(action != nullptr, name);
            const QString suffix = u" ["_s + QChar(QLatin1Char(letter)).toUpper() + u']';
            QVERIFY2(action->text().endsWith(suffix) && action->text().count(u'[') == 1, qPrintable(action->text()));
        }
        QVERIFY(w.listCommands().EditCommand(u"InsertClickAct"_s)->text().endsWith(u" [C]"_s));
        // A typed letter inserts through its command.
        QVERIFY(w.listCommands().KeyActionList);
        const int before = f.doc().ActionList().Count();
        w.listCommands().KeyActionList(u"b"_s); // beep: inserted without an editor
        QCOMPARE(f.doc().ActionList().Count(), before + 1);
    }

    void messageBoxesOfferCopyAndSave()
    {
        // The fixture is not used again by name, but it has to exist: its construction is what
        // makes the menu available to message boxes.
        WindowFixture f({u"-hidden"_s});
        // The window's translation switched the menu on; a right click on a message box opens it.
        TCheckBoxDlg dialog;
        dialog.SetMessage(u"The file \"a.qvf\" could not be read.\n\nPermission denied"_s);
        dialog.SetButtons({UiText(14)}, {mrOk}, mrOk, mrNone, mrNone);
        dialog.UpdateUI();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(&dialog, Qt::RightButton, {}, QPoint(20, 20));
        // The menu may open only after further events, so the check is repeated until it shows or
        // the time runs out.
        QTRY_VERIFY(dialog.MsgPopup->isVisible());
        QCOMPARE(dialog.CopyItem->text(), UiText(426));
        QCOMPARE(dialog.SaveItem->text(), UiText(1905));
        dialog.MsgPopup->close();
        // Emptied first, so text left over from before cannot satisfy the comparison. The copy
        // must keep the blank line between the two parts.
        QGuiApplication::clipboard()->clear();
        dialog.CopyItem->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"The file \"a.qvf\" could not be read.\n\nPermission denied"_s);
    }
};

QTEST_MAIN(TestWindowOptions)
#include "TestWindowOptions.moc"
