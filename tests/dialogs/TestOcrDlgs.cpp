// SPDX-License-Identifier: GPL-3.0-or-later
// The OCR text search and text capture editors: the language list over a fake OCR component (the language
// table, languages without a name, none installed, a stored language missing here, a component that cannot
// start), the recognition options, and the Test of each through fake executors.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/OcrDlgs.h"
#include "model/MacroActions.h"
#include "model/OcrLanguages.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/LogCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

using namespace qv;
using namespace qv::test;

namespace {

// Copies the entries in display order, so one comparison covers content, order and stray entries;
// an empty combo gives an empty list.
QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Builds a stored action as an editor would find it. The language number is the high word of
// fExtraData, the options go to fParam5 unchanged, and the low word of fDelay is the timeout.
// fTargetLabel depends on the kind: for 27 it names the variable that receives the text, for the
// search it is a jump target.
std::unique_ptr<TMacroAction> ocrAction(int kind, std::uint16_t language, std::int32_t options = 0)
{
    auto action = std::make_unique<TMacroAction>();
    action->SetActionType(kind);
    action->fText = QStringLiteral("Save As");
    action->fExtraData = MakeLong(1, language);
    action->fParam5 = options;
    action->fDelay = MakeLong(5, 4);
    action->fTimeoutLabel = QStringLiteral("$END");
    action->fTargetLabel = kind == 27 ? QStringLiteral("captured") : QStringLiteral("$NEXT");
    return action;
}

} // namespace

// Drives both OCR editors, kind 20 for the search and kind 27 for the capture, with fakes behind
// the context and the two global executors. init() installs fakes that read the members below at
// the moment the editor calls them, so a test sets the members first and opens the editor
// afterwards. Scripts run while the dialog is open and hand their findings out through captured
// locals, because the widgets are gone once the call returns.
class TestOcrDlgs : public QObject
{
    Q_OBJECT

private:
    // What the fake component reports as installed, in this order. It is read on the call, so a
    // change made before the editor opens takes effect.
    QStringList m_installed;
    // Empty means the component starts; any other text is thrown as the reason why it does not.
    QString m_activationError;
    int m_activations = 0;
    // Owned here while the context holds a bare pointer, so it has to outlive the editors a test
    // opens.
    std::unique_ptr<FakeDialogService> m_dialogs;

    // What the editor showed on opening, before any choice was made, together with the action it
    // saved. The action is null if the dialog was not confirmed.
    struct Opened {
        QStringList items;
        QString selected;
        QString error;
        bool errorShown = false;
        std::unique_ptr<TMacroAction> action;
    };

    /// Opens a new editor of `kind` (or the given action), picks `pick` unless empty, confirms.
    Opened open(int kind, const QString& pick = QString(), TMacroAction* edited = nullptr)
    {
        EditorHarness harness;
        Opened opened;
        harness.script([&](TMacroDlg& editor) {
            auto* combo = editor.findChild<QComboBox*>(u"LangCombo"_qs);
            auto* error = editor.findChild<QLabel*>(u"LangErrorLbl"_qs);
            opened.items = itemsOf(combo);
            // Read before the pick below, so `selected` is the editor's own choice and not the
            // test's.
            opened.selected = combo->currentText();
            opened.error = error->text();
            opened.errorShown = error->isVisible();
            // An empty pick keeps the editor's selection, which is how the rows check what is
            // saved when the user touches nothing.
            if (!pick.isEmpty())
                combo->setCurrentIndex(combo->findText(pick));
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        if (edited) {
            // Editing changes the given action in place. The copy only gives both paths the same
            // result to check; callers may also look at the original.
            if (ExecuteEditActionDialog(*edited, QString(), false)) {
                opened.action = std::make_unique<TMacroAction>();
                opened.action->Assign(edited);
            }
        } else {
            bool multi = false;
            opened.action = ExecuteNewActionDialog(TActionType(kind), multi, false);
        }
        return opened;
    }

private slots:
    void init()
    {
        // The reset comes first, since the fakes below are put into the fresh context and would be
        // lost by a later one.
        ResetEditorContext();
        ResetVariableStore();
        // The executors are globals and not part of the context, so they are cleared separately.
        // Null stands for no executor, the state captureTestWithoutHookDoesNothing relies on.
        OnExecFindText = nullptr;
        OnExecGetText = nullptr;
        m_dialogs = std::make_unique<FakeDialogService>();
        m_installed = {u"eng"_qs};
        m_activationError.clear();
        m_activations = 0;
        TEditorContext& context = EditorContext();
        context.DialogService = m_dialogs.get();
        // Plays the start of the component. The exception has to be caught inside the editor,
        // which shows its text in the label.
        context.ActivateOcr = [this] {
            ++m_activations;
            if (!m_activationError.isEmpty())
                throw std::runtime_error(m_activationError.toStdString());
        };
        context.OcrAvailableLanguages = [this] { return m_installed; };
    }

    void cleanup()
    {
        // The executors set by the tests capture locals by reference, so they must not stay in
        // place after the test function has returned.
        OnExecFindText = nullptr;
        OnExecGetText = nullptr;
    }

    void languageTextIds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("textId");
        QTest::newRow("eng") << "eng" << 1096;
        QTest::newRow("deu") << "deu" << 1097;
        QTest::newRow("fra") << "fra" << 1098;
        QTest::newRow("ita") << "ita" << 1099;
        QTest::newRow("spa") << "spa" << 1087;
        QTest::newRow("nor") << "nor" << 1086;
        // Codes are compared with case: eng is known, ENG is not.
        QTest::newRow("capitals are another code") << "ENG" << -1;
        // -1 does not mean that the code is outside the table. It says that there is no translated
        // name, in which case the list shows the code itself.
        QTest::newRow("in the table, without a name") << "ukr" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void languageTextIds()
    {
        QFETCH(QString, code);
        QFETCH(int, textId);
        QCOMPARE(OcrLanguageTextId(code), textId);
        // A number alone would not prove that the name exists, so the text is looked up as well;
        // the -1 rows have nothing to look up.
        if (textId > 0)
            QVERIFY(!UiText(textId).isEmpty());
    }

    void languageList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("stored");
        // Both editors share the language list, so the same rows run for each kind. The stored
        // values are table numbers and not list positions: ukr is the third entry of the list and
        // is saved as 31.
        for (const int kind : {20, 27}) {
            QTest::addRow("%d: first", kind) << kind << "" << 29;
            QTest::addRow("%d: German", kind) << kind << "German" << 30;
            QTest::addRow("%d: a code of the table", kind) << kind << "ukr" << 31;
            // A listed language without a table number cannot be stored as itself; it is saved as
            // 29, the number of English.
            QTest::addRow("%d: a code outside the table", kind) << kind << "xyz" << 29;
        }
    }

    /// The component's languages in its order, by name or by code; the choice stores its table number.
    void languageList()
    {
        QFETCH(int, kind);
        QFETCH(QString, pick);
        QFETCH(int, stored);
        m_installed = {u"eng"_qs, u"deu"_qs, u"ukr"_qs, u"xyz"_qs};
        // Created before the editor, because the lines it has to catch are written while the
        // language list is filled.
        LogCapture log;
        const Opened opened = open(kind, pick);
        QVERIFY(opened.action);
        // German and English have names and show them; ukr and xyz show their codes. The order is
        // the component's, with no sorting.
        QCOMPARE(opened.items, (QStringList{u"English"_qs, u"German"_qs, u"ukr"_qs, u"xyz"_qs}));
        QCOMPARE(opened.selected, u"English"_qs);
        QVERIFY(!opened.errorShown);
        QCOMPARE(int(HiWord(opened.action->fExtraData)), stored);
        // The exact list also proves that the list is filled once and that the start succeeded
        // between the first and the last line.
        QCOMPARE(log.copy(), (QStringList{u"[DEBUG] Quorvel Before Language Fill"_qs, u"[DEBUG] Quorvel Language Active"_qs,
                                          u"[DEBUG] Quorvel After Language Fill"_qs}));
    }

    void noLanguageInstalled()
    {
        m_installed.clear();
        const Opened opened = open(20);
        QVERIFY(opened.action);
        QVERIFY(opened.items.isEmpty());
        // With nothing to select, the saved number must still be a valid one, so it falls back to
        // English.
        QCOMPARE(int(HiWord(opened.action->fExtraData)), 29);
    }

    /// A component that cannot start leaves the list empty: the editor opens with its message and saves
    /// English (it used to let the error out of the editor's creation, so the editor never opened).
    void failingActivation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("text search") << 20;
        QTest::newRow("text capture") << 27;
    }

    void failingActivation()
    {
        QFETCH(int, kind);
        m_activationError = u"libtesseract.so.5: cannot open shared object file"_qs;
        LogCapture log;
        const Opened opened = open(kind);
        QVERIFY(opened.action);
        QVERIFY(opened.items.isEmpty());
        QVERIFY(opened.errorShown);
        QCOMPARE(opened.error, m_activationError);
        QCOMPARE(int(HiWord(opened.action->fExtraData)), 29);
        const QStringList lines = log.copy();
        // The failure takes the place of the "Language Active" line, so the count stays at three,
        // and the closing line is written in spite of the exception.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.first(), u"[DEBUG] Quorvel Before Language Fill"_qs);
        // Checked with contains, as the log line may have more around the message than the label
        // does.
        QVERIFY2(lines.at(1).contains(m_activationError), qPrintable(lines.at(1)));
        QCOMPARE(lines.last(), u"[DEBUG] Quorvel After Language Fill"_qs);
    }

    void storedLanguage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("saved");
        const QStringList eng{u"eng"_qs}, engDeu{u"eng"_qs, u"deu"_qs}, deu{u"deu"_qs};
        for (const int kind : {20, 27}) {
            // The number 30 is German. Here it is installed, so it is found in the list and
            // nothing is added.
            QTest::addRow("%d: installed", kind) << kind << engDeu << false << 30 << "" << QStringList{u"English"_qs, u"German"_qs} << "German" << 30;
            // Kept rather than replaced by the first installed language (which changed what the action reads).
            QTest::addRow("%d: missing here, kept", kind) << kind << eng << false << 30 << "" << QStringList{u"English"_qs, u"German"_qs} << "German" << 30;
            // The selection on opening is still German, as it is read before the pick. Only the
            // deliberate change to English replaces the number, 30 becoming 29.
            QTest::addRow("%d: missing here, another picked", kind) << kind << eng << false << 30 << "English" << QStringList{u"English"_qs, u"German"_qs} << "German" << 29;
            // A missing language is added under the same text it would have if installed, which
            // for number 31 is its code.
            QTest::addRow("%d: missing, no name", kind) << kind << eng << false << 31 << "" << QStringList{u"English"_qs, u"ukr"_qs} << "ukr" << 31;
            // English is given as installed, but the start fails before the list can be used. The
            // stored language is then the only entry, and it survives saving.
            QTest::addRow("%d: component failing", kind) << kind << eng << true << 30 << "" << QStringList{u"German"_qs} << "German" << 30;
            // A number outside the table reads as English, as playback reads it.
            QTest::addRow("%d: unknown number, English here", kind) << kind << eng << false << 500 << "" << QStringList{u"English"_qs} << "English" << 29;
            QTest::addRow("%d: unknown number, no English", kind) << kind << deu << false << 500 << "" << QStringList{u"German"_qs, u"English"_qs} << "English" << 500;
        }
    }

    void storedLanguage()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, installed);
        QFETCH(bool, failing);
        QFETCH(int, stored);
        QFETCH(QString, pick);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(int, saved);
        m_installed = installed;
        if (failing)
            m_activationError = u"No language data"_qs;
        // The number is passed as 16 bits because it has to fit the high word; the largest one
        // used, 500, does.
        const std::unique_ptr<TMacroAction> action = ocrAction(kind, std::uint16_t(stored));
        const Opened opened = open(kind, pick, action.get());
        QVERIFY(opened.action);
        QCOMPARE(opened.items, items);
        QCOMPARE(opened.selected, selected);
        // Looks at the edited action itself and so also covers that the editor wrote back into it.
        QCOMPARE(int(HiWord(action->fExtraData)), saved);
    }

    void searchOptions_data()
    {
        QTest::addColumn<bool>("regEx");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("improve");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // Each of the numbers 0 to 7 is one combination, a bit for each box. For 3, regex and
        // single give a low word of 256 + 1 = 257 and a high word of 0; for 5, regex and improve
        // give 1 and 8.
        for (int bits = 0; bits < 8; ++bits) {
            const bool regEx = bits & 1, single = bits & 2, improve = bits & 4;
            QTest::addRow("regex %d single %d improve %d", regEx, single, improve)
                << regEx << single << improve << (single ? 256 : 0) + (regEx ? 1 : 0) << (improve ? 8 : 0);
        }
    }

    /// The eight combinations of the three boxes, saved and read back.
    void searchOptions()
    {
        QFETCH(bool, regEx);
        QFETCH(bool, single);
        QFETCH(bool, improve);
        QFETCH(int, low);
        QFETCH(int, high);
        EditorHarness harness;
        bool warning = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"RegExCheck"_qs, regEx});
            EditorHarness::apply(editor, {u"SingleCharCheck"_qs, single});
            EditorHarness::apply(editor, {u"ImproveCheck"_qs, improve});
            // The warning about slow recognition follows the improve box at once, so it is read
            // before the editor closes.
            warning = editor.findChild<QToolButton*>(u"WarnSlowImg"_qs)->isVisible();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(20, multi, false);
        QVERIFY(action);
        QCOMPARE(warning, improve);
        QCOMPARE(int(LoWord(action->fParam5)), low);
        QCOMPARE(int(HiWord(action->fParam5)), high);
        // Set to the opposite of the expected values, so the comparisons fail if the second script
        // does not get to read the boxes.
        bool shownRegEx = !regEx, shownSingle = !single, shownImprove = !improve;
        harness.script([&](TMacroDlg& editor) {
            shownRegEx = editor.findChild<QCheckBox*>(u"RegExCheck"_qs)->isChecked();
            shownSingle = editor.findChild<QCheckBox*>(u"SingleCharCheck"_qs)->isChecked();
            shownImprove = editor.findChild<QCheckBox*>(u"ImproveCheck"_qs)->isChecked();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        // Cancelled, so the call must return false; this pass only reads what the first one saved.
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownRegEx, regEx);
        QCOMPARE(shownSingle, single);
        QCOMPARE(shownImprove, improve);
    }

    void readingOptions_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("regEx");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("improve");
        // Regex and single are read from separate bytes of the low word, and a byte counts only if
        // it is exactly 1. 511 is 1 × 256 + 255: single is on, regex is off.
        QTest::newRow("single 511") << MakeLong(511, 0) << false << true << false;
        // 512 is 2 × 256 + 0, and a second byte of 2 is not 1, so single stays off.
        QTest::newRow("512 is no single") << MakeLong(512, 0) << false << false << false;
        // 513 is 2 × 256 + 1: the low byte sets regex, while the second byte of 2 still does not
        // set single.
        QTest::newRow("regex byte 1 of 513") << MakeLong(513, 0) << true << false << false;
        QTest::newRow("regex byte 2") << MakeLong(2, 0) << false << false << false;
        // Improve is looser than the other two. The editor writes 8, but 1 in the high word
        // switches it on as well.
        QTest::newRow("any high word") << MakeLong(0, 1) << false << false << true;
    }

    void readingOptions()
    {
        QFETCH(int, stored);
        QFETCH(bool, regEx);
        QFETCH(bool, single);
        QFETCH(bool, improve);
        const std::unique_ptr<TMacroAction> action = ocrAction(20, 29, stored);
        EditorHarness harness;
        bool shown[3] = {};
        harness.script([&](TMacroDlg& editor) {
            shown[0] = editor.findChild<QCheckBox*>(u"RegExCheck"_qs)->isChecked();
            shown[1] = editor.findChild<QCheckBox*>(u"SingleCharCheck"_qs)->isChecked();
            shown[2] = editor.findChild<QCheckBox*>(u"ImproveCheck"_qs)->isChecked();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shown[0], regEx);
        QCOMPARE(shown[1], single);
        QCOMPARE(shown[2], improve);
    }

    /// The searched text with a variable: a label in the field, the placeholder in the action.
    void searchTextWithVariable()
    {
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action = harness.runNew(20, {{u"TextMemo"_qs, u"Total {#get sum} EUR"_qs}});
        QVERIFY(action);
        QCOMPARE(action->fText, u"Total {#get sum} EUR"_qs);
        QString plain, text;
        harness.script([&](TMacroDlg& editor) {
            // The field has two views of its content: toPlainText() is what is displayed, and
            // GetText() turns the labels back into placeholders. Saving must use the latter.
            auto* memo = editor.findChild<VarRichEdit*>(u"TextMemo"_qs);
            plain = memo->toPlainText();
            text = memo->GetText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        // Confirmed without a change, so the text has to survive the whole way from placeholder to
        // label and back.
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QVERIFY2(!plain.contains(u"{#get"_qs), qPrintable(plain)); // shown as a label
        QCOMPARE(text, u"Total {#get sum} EUR"_qs);
        QCOMPARE(action->fText, u"Total {#get sum} EUR"_qs);
    }

    void searchTest_data()
    {
        QTest::addColumn<bool>("found");
        QTest::newRow("found") << true;
        QTest::newRow("not found") << false;
    }

    /// Test runs the search once without waiting; found flashes the text's place.
    void searchTest()
    {
        QFETCH(bool, found);
        const QRect rect(40, 50, 60, 20);
        // Starts as true so that the check below fails if the executor is not called at all.
        bool waited = true;
        QString searched;
        // Stands in for the real search. It reports through the callback before it returns, and
        // the returned code agrees with the reported result.
        OnExecFindText = [&](TMacroAction* act, int&, bool noWait, const TSearchResultProc& result) {
            waited = !noWait;
            searched = act->fText;
            // The rectangle is passed even when nothing was found. The editor has to go by the
            // flag, or the row "not found" would flash a place.
            result(found, rect);
            return found ? TWaitCheckResult::wcrOK : TWaitCheckResult::wcrTimeout;
        };
        QRect flashed;
        // Records the rectangle in place of drawing it. The completion function is not called, so
        // the result display is checked without the flash having ended.
        EditorContext().ShowRegionFlash = [&](const QRect& r, std::uint32_t, std::function<void()>) { flashed = r; };
        EditorHarness harness;
        bool hiddenWithoutText = false;
        QString shown;
        bool okIcon = false, failIcon = false;
        harness.script([&](TMacroDlg& editor) {
            auto* test = editor.findChild<QPushButton*>(u"TestBtn"_qs);
            // There is nothing to search for in an empty field, so the Test button appears only
            // once text is entered.
            hiddenWithoutText = !test->isVisible();
            EditorHarness::apply(editor, {u"TextMemo"_qs, u"Save As"_qs});
            QVERIFY(test->isVisible());
            EditorHarness::click(editor, u"TestBtn"_qs);
            auto* result = editor.findChild<QLabel*>(u"TestResLbl"_qs);
            // Polled, because the result need not be there when the click returns.
            QTRY_VERIFY(result->isVisible());
            shown = result->text();
            okIcon = editor.findChild<QLabel*>(u"OKImg"_qs)->isVisible();
            failIcon = editor.findChild<QLabel*>(u"FailImg"_qs)->isVisible();
            EditorHarness::apply(editor, {u"RegExCheck"_qs, true}); // a change resets the display
            QVERIFY(!result->isVisible());
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        // The search result belongs to the display alone; after Cancel no action comes back.
        QVERIFY(!ExecuteNewActionDialog(20, multi, false));
        QVERIFY(hiddenWithoutText);
        QVERIFY(!waited);
        QCOMPARE(searched, u"Save As"_qs);
        QCOMPARE(shown, found ? u"Text found at highlighted position!"_qs : u"Text not Found!"_qs);
        QCOMPARE(okIcon, found);
        QCOMPARE(failIcon, !found);
        // An untouched QRect means that no flash was asked for.
        QCOMPARE(flashed, found ? rect : QRect());
    }

    void captureOptionsAndVariable()
    {
        // Added before the editor opens, since the combo offers the variables known at that time.
        VariableStore().AddVarName(u"known"_qs);
        EditorHarness harness;
        QStringList offered;
        harness.script([&](TMacroDlg& editor) {
            auto* combo = editor.findChild<QComboBox*>(u"VarCombo"_qs);
            offered = itemsOf(combo);
            // Unlike the search, the capture reads all the text there is and has no pattern, so
            // its editor has no regex box.
            QVERIFY(!editor.findChild<QCheckBox*>(u"RegExCheck"_qs));
            // A name that is not in the list, typed as a new variable. Its space must survive in
            // the action and in the variable store.
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"Captured Text"_qs});
            EditorHarness::apply(editor, {u"SingleCharCheck"_qs, true});
            EditorHarness::apply(editor, {u"ImproveCheck"_qs, true});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(27, multi, false);
        QVERIFY(action);
        QCOMPARE(offered, QStringList{u"known"_qs});
        QCOMPARE(action->fTargetLabel, u"Captured Text"_qs);
        // The same layout as in the search: 256 in the low word for single, 8 in the high word for
        // improve.
        QCOMPARE(action->fParam5, MakeLong(256, 8));
        QCOMPARE(int(HiWord(action->fDelay)), 4);
        QCOMPARE(action->fTimeoutLabel, u"$NEXT"_qs); // a new capture's timeout goes on
        QVERIFY(VariableStore().VarNames().contains(u"Captured Text"_qs));
    }

    void captureMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString long2000(2000, u'a');
        // The heading "Found Text:" with its line break takes 12 characters, which leaves 1012 of
        // 1024 for the text. The ellipsis is added on top of that, so a shortened message has 1025
        // characters.
        const QString exact1012(1012, u'b');
        QTest::newRow("2000 characters") << long2000 << u"Found Text:\n"_qs + QString(1012, u'a') + u"…"_qs;
        QTest::newRow("1012 characters, 1024 in all") << exact1012 << u"Found Text:\n"_qs + exact1012;
        // One character over the limit: the c is dropped and the ellipsis takes its place.
        QTest::newRow("1013 characters") << exact1012 + u"c"_qs << u"Found Text:\n"_qs + exact1012 + u"…"_qs;
        QTest::newRow("nothing") << "" << "Text not found!";
    }

    /// The capture's Test waits as playback would and shows what it read in a message.
    void captureMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Starts as false because this Test is expected to wait, the reverse of the search.
        bool waited = false;
        int timeout = -1;
        OnExecGetText = [&](TMacroAction* act, int&, bool noWait, const TSearchTextResultProc& result) {
            waited = !noWait;
            // Taken from the action the executor receives, which shows that the 3 entered in the
            // editor reaches the run without being saved first.
            timeout = LoWord(act->fDelay);
            // An empty text counts as not found, which leads to the message of the last row.
            result(!text.isEmpty(), text);
            return text.isEmpty() ? TWaitCheckResult::wcrTimeout : TWaitCheckResult::wcrOK;
        };
        QStringList windows;
        // Keeps the order of the calls, so the comparison requires one minimize followed by one
        // restore.
        EditorContext().MinimizeWindows = [&](QWidget&, bool minimize) { windows << (minimize ? u"min"_qs : u"restore"_qs); };
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"TimeoutEdit"_qs, 3});
            EditorHarness::click(editor, u"TestBtn"_qs);
            // The fake service keeps the dialogs it is asked to show. Waiting for the first one
            // makes sure that the test has finished before the editor is cancelled.
            QTRY_COMPARE(int(m_dialogs->buttonsDialogs().size()), 1);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(27, multi, false));
        QVERIFY(waited);
        QCOMPARE(timeout, 3);
        QCOMPARE(windows, (QStringList{u"min"_qs, u"restore"_qs}));
        QCOMPARE(m_dialogs->buttonsDialogs().front().Text, message);
        // The static function must build the same text as the one shown, so the shortening can
        // also be checked without an editor.
        QCOMPARE(TGetTextDlg::ResultMessage(text), message);
    }

    void captureTestWithoutHookDoesNothing()
    {
        EditorHarness harness;
        // Relies on init() having left OnExecGetText null. The click must neither call through it
        // nor show a message.
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::click(editor, u"TestBtn"_qs);
            // Nothing is expected to happen, so there is no condition to wait for; the pause gives
            // a delayed message time to appear.
            QTest::qWait(400);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(27, multi, false));
        QVERIFY(m_dialogs->buttonsDialogs().empty());
    }
};

QTEST_MAIN(TestOcrDlgs)
#include "TestOcrDlgs.moc"
