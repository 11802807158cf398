// SPDX-License-Identifier: GPL-3.0-or-later
// The AI editors through the routines the program opens them with, on fake engines: what each stores, and
// what it shows again.
#include "EditorFixture.h"

#include "ai/AIPresets.h"
#include "dialogs/AIDlgs.h"
#include "dialogs/AISettingsWnd.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/PictureBox.h"
#include "dialogs/RegionSelect.h"
#include "model/MacroActions.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeAIEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

using TextFake = FakeAIEngine<IAIEngineText, IAIEngineTextImage, IAIEngineImage, IAIModelSelection>;
using GroundingEngine = FakeAIEngine<IAIEngineCUA, IAIModelSelection>;

// Runs the AI editors from opening to OK or Cancel and checks what is written to the action and
// what appears when that action is opened again. A case hands the harness a script or a list of
// control values and then opens the editor; the script runs while the opening call is still in
// progress, so it is registered first and ends with a click that closes the dialog. The editors
// take models and sizes from the fake engines that init() registers. The kinds used are 33 for
// text, 37 for image analysis, 38 for generation, 40 for image edit and 44 for object search.
QString promptShown(TMacroDlg& editor)
{
    return editor.findChild<VarRichEdit*>(u"InputEdit"_qs)->GetText();
}

// Type and object name must both match, or findChild() gives null. Callers use the result
// directly, so the names passed in have to be those of the dialog's controls.
template <typename W>
W* control(TMacroDlg& editor, const char* name)
{
    return editor.findChild<W*>(QLatin1String(name));
}

// The picture has one flat colour, so a look at pixel (0, 0) is enough to tell which picture an
// action holds.
QImage picture(QRgb color)
{
    QImage img(12, 8, QImage::Format_ARGB32);
    img.fill(color);
    return img;
}

} // namespace

class TestAIEditors : public QObject
{
    Q_OBJECT

private:
    // Owns the dialog service that the global editor context points to, so it has to stay alive
    // while editors run.
    EditorFixture m_fixture;
    // Kept besides the registration so that a case can change what the engine offers, as
    // generationNewAction() does with the sizes.
    std::shared_ptr<TextFake> m_text;
    std::shared_ptr<GroundingEngine> m_grounding;
    // The engines stay registered as long as this object lives. Cases for a program without
    // engines reset it before they open the editor.
    std::unique_ptr<ScopedAIEngines> m_engines;

private slots:
    void init()
    {
        m_fixture.reset();
        // The default engines are global, so they are emptied here; a choice left by one case
        // would otherwise steer the next.
        SetDefAITextEngine(QString());
        SetDefAICUAEngine(QString());
        m_text = std::make_shared<TextFake>(u"OpenAI"_qs);
        m_text->sizes = u"1024x1024,1024x1792,1792x1024"_qs;
        m_grounding = std::make_shared<GroundingEngine>(u"ScreenGrasp"_qs);
        // The saved texts below contain the ID, such as g2, and not the name on display.
        m_grounding->modelIDs = u"g1,g2"_qs;
        m_grounding->modelNames = u"Ground 1,Ground 2"_qs;
        m_engines = std::make_unique<ScopedAIEngines>(std::vector<std::shared_ptr<TAIEngine>>{m_text, m_grounding});
    }
    void cleanup() { m_engines.reset(); }

    // ---- AI text ----

    void textStoresPromptAndSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("saved");
        // The text before the first bar is the prompt, the rest is the preset. In the preset the
        // third field is the length, here 100, and the sixth is the model. An empty text is saved
        // with the defaults, including the model m1.
        QTest::newRow("new") << "" << "" << "|||100|80|80|m1|0";
        // The bar separates the fields, so one inside the prompt is stored as ~pipe~ and turned
        // back into a bar for display.
        QTest::newRow("bar in the prompt") << "a~pipe~b|||100|80|80|m1|0" << "a|b" << "a~pipe~b|||100|80|80|m1|0";
        QTest::newRow("settings kept") << "hi|||40|30|20|m2|0" << "hi" << "hi|||40|30|20|m2|0";
        // A model the engine doesn't list is kept, so opening and confirming an action doesn't
        // silently switch its model.
        QTest::newRow("a model not listed stays") << "hi|||40|30|20|gone|0" << "hi" << "hi|||40|30|20|gone|0";
        // Without a bar the text isn't taken as a prompt: "plain" is dropped and the defaults are
        // saved, as for an empty text.
        QTest::newRow("no bar: empty prompt") << "plain" << "" << "|||100|80|80|m1|0";
        QTest::newRow("variable label") << "sum {#get total}|||100|80|80|m1|0" << "sum {#get total}"
                                        << "sum {#get total}|||100|80|80|m1|0";
    }

    void textStoresPromptAndSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, prompt);
        QFETCH(QString, saved);
        TMacroAction action;
        action.SetActionType(33);
        action.fText = stored;
        EditorHarness harness;
        QString shown;
        harness.script([&shown](TMacroDlg& editor) {
            shown = promptShown(editor);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shown, prompt);
        // An empty result means that the action agrees with the expected values; the comparison
        // with QString() makes a failure print what differs.
        QCOMPARE(harness.mismatches(action, {{u"kind"_qs, 33}, {u"text"_qs, saved}, {u"count"_qs, 1}}), QString());
    }

    void textNewAndReset()
    {
        EditorHarness harness;
        std::unique_ptr<TMacroAction> fresh = harness.runNew(33, {{u"InputEdit"_qs, u"a|b"_qs}, {u"VarCombo"_qs, u"answer"_qs}});
        QVERIFY(fresh);
        QCOMPARE(harness.mismatches(*fresh, {{u"text"_qs, u"a~pipe~b|||100|80|80|m1|0"_qs}, {u"targetLabel"_qs, u"answer"_qs}}),
                 QString());
        // Confirming the editor makes the target variable known to the store, although no macro
        // has run yet.
        QCOMPARE(VariableStore().VarNames().count(u"answer"_qs), std::size_t(1));
        harness.script([](TMacroDlg& editor) {
            EditorHarness::click(editor, u"ResetBtn"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> reset = ExecuteNewActionDialog(33, multi, false);
        QVERIFY(reset);
        // The reset button has values of its own: it leaves 100, 70 and 50, where an untouched new
        // action is saved with 100, 80 and 80.
        QCOMPARE(reset->fText, u"|||100|70|50|m1|0"_qs);
    }

    void textFoldsAnOlderInstruction_data()
    {
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("shown");
        // An older action keeps an instruction apart from the prompt, and the editor merges them
        // into one text. "Translate" and "hello" become "Translate: hello", with the colon added
        // because it is missing; "Translate:" gives the same result without a second colon. If one
        // of the two is empty, the other is shown unchanged.
        const char* instructions[] = {"Translate:", "Translate", ""};
        const char* shownEmpty[] = {"Translate:", "Translate", ""};
        const char* shownHello[] = {"Translate: hello", "Translate: hello", "hello"};
        for (int i = 0; i < 3; ++i) {
            QTest::addRow("'%s' + empty", instructions[i]) << instructions[i] << "" << shownEmpty[i];
            QTest::addRow("'%s' + hello", instructions[i]) << instructions[i] << "hello" << shownHello[i];
        }
    }

    void textFoldsAnOlderInstruction()
    {
        QFETCH(QString, instruction);
        QFETCH(QString, prompt);
        QFETCH(QString, shown);
        AITextPreset old;
        old.Instruction = instruction;
        old.Len = 50;
        old.Model = u"m2"_qs;
        TMacroAction action;
        action.SetActionType(33);
        action.fText = JoinPrompt(prompt, old.ToString());
        EditorHarness harness;
        QString got;
        harness.script([&got](TMacroDlg& editor) {
            got = promptShown(editor);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(got, shown);
        // The instruction is now part of the prompt, so the saved preset has to leave its field
        // empty, or the next opening would merge it a second time. The length 50 and the model m2
        // are carried over.
        QCOMPARE(action.fText, JoinPrompt(shown, u"||50|80|80|m2|0"_qs));
    }

    // ---- AI image analysis ----

    void pictureSources_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("binding");
        QTest::addColumn<QString>("text2");
        // The values are fParam1 to fParam6 in order. The fifth names the source: 0 for a
        // variable, 1 for the screenshot, 2 for a file.
        QTest::addColumn<QJsonArray>("params");
        QTest::addColumn<int>("extra");
        // the untouched members: fParam3 77, fParam4 88, fText2 "old", fExtraData 0
        QTest::newRow("variable") << "VarRadio" << "pic" << "" << 0 << "pic" << "old" << ints({0, 2, 77, 88, 0, 0}) << 0;
        // A name made of blanks counts as none, so the old binding is dropped and no new one is
        // made.
        QTest::newRow("variable without name") << "VarRadio" << " " << "" << 0 << "" << "old" << ints({0, 2, 77, 88, 0, 0}) << 0;
        QTest::newRow("file") << "FileRadio" << "" << "/tmp/{#get name}.png" << 2 << "" << "/tmp/{#get name}.png"
                              << ints({0, 2, 77, 88, 2, 0}) << 0;
        // A blank path counts as no file: the source falls back to 0 even though the file button
        // is chosen, and fText2 keeps its old path.
        QTest::newRow("blank file") << "FileRadio" << "" << " " << 0 << "" << "old" << ints({0, 2, 77, 88, 0, 0}) << 0;
        // The area at (100, 50) with size 300 by 200 is packed into two numbers: top * 65536 +
        // left = 3276900 and height * 65536 + width = 13107500. The extra value 3 goes with an
        // area of the desktop.
        QTest::newRow("screenshot area") << "ScreenRadio" << "" << "" << 1 << "" << "old"
                                         << ints({0, 2, 50 * 65536 + 100, 200 * 65536 + 300, 1, 0}) << 3;
    }

    void pictureSources()
    {
        QFETCH(QString, radio);
        QFETCH(QString, variable);
        QFETCH(QString, file);
        QFETCH(int, source);
        QFETCH(QString, binding);
        QFETCH(QString, text2);
        QFETCH(QJsonArray, params);
        QFETCH(int, extra);
        TMacroAction action;
        action.SetActionType(37);
        action.fParam3 = 77;
        action.fParam4 = 88;
        // The action starts as a file source that also has a variable binding, so each row has to
        // write the source anew and either replace or remove the binding.
        action.fParam5 = 2;
        action.fText2 = u"old"_qs;
        action.VarSubActionForField(Field::Image, true)->SetText(u"before"_qs);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            if (!variable.isEmpty())
                EditorHarness::apply(editor, {u"SourceVarCombo"_qs, variable});
            if (!file.isEmpty())
                EditorHarness::apply(editor, {u"FileEdit"_qs, file});
            if (radio == u"ScreenRadio") {
                // The cast isn't checked at run time; it holds because kind 37 opens this dialog
                // class.
                auto& region = static_cast<TOAIPicDlg&>(editor).Region();
                region.SetWhereItem(TWhereItem::AreaOfDesktop);
                region.ApplySelection(QRect(100, 50, 300, 200));
            }
            // The button is set after the fields, because filling in a field can itself select a
            // source, as the variable does in pictureVariableToScreenshotDropsTheBinding().
            EditorHarness::apply(editor, {radio, true});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(harness.mismatches(action, {{u"kind"_qs, 37}, {u"params"_qs, params}, {u"text2"_qs, text2},
                                             {u"extra"_qs, extra}, {u"count"_qs, 1}, {u"text"_qs, u""_qs}}),
                 QString());
        // With false the lookup gives null when there is no binding; with true, as in the setup
        // above, it creates the missing sub-action.
        const TMacroAction* bound = action.VarSubActionForField(Field::Image, false);
        QCOMPARE(bound ? bound->Text() : QString(), binding);
        Q_UNUSED(source);
    }

    void pictureLoadsItsSource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("checked");
        QTest::newRow("variable") << 0 << "VarRadio";
        QTest::newRow("screenshot") << 1 << "ScreenRadio";
        QTest::newRow("file") << 2 << "FileRadio";
    }

    void pictureLoadsItsSource()
    {
        QFETCH(int, source);
        QFETCH(QString, checked);
        TMacroAction action;
        action.SetActionType(37);
        // The area, the path and the binding below are filled in for each row, so this number
        // alone decides which button is checked.
        action.fParam5 = source;
        // MakeLong() takes the low half first: 100 and 50 give 50 * 65536 + 100, the left edge in
        // the low half and the top edge in the high one.
        action.fParam3 = MakeLong(100, 50);
        action.fParam4 = MakeLong(300, 200);
        action.fExtraData = 3;
        action.fText2 = u"/tmp/x.png"_qs;
        // Kind 37 keeps prompt and preset in fTimeoutLabel, where kind 33 has them in fText.
        action.fTimeoutLabel = u"what|||100|80|80|m2|0"_qs;
        action.VarSubActionForField(Field::Image, true)->SetText(u"pic"_qs);
        EditorHarness harness;
        bool isChecked = false;
        QRect area;
        QString prompt;
        harness.script([&](TMacroDlg& editor) {
            isChecked = control<QRadioButton>(editor, qPrintable(checked))->isChecked();
            area = static_cast<TOAIPicDlg&>(editor).Region().SearchRect();
            prompt = promptShown(editor);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QVERIFY(isChecked);
        QCOMPARE(prompt, u"what"_qs);
        if (source == 1)
            QCOMPARE(area, QRect(100, 50, 300, 200));
        QCOMPARE(action.fTimeoutLabel, u"what|||100|80|80|m2|0"_qs);
    }

    void pictureVariableToScreenshotDropsTheBinding()
    {
        TMacroAction action;
        action.SetActionType(37);
        action.VarSubActionForField(Field::Image, true)->SetText(u"pic"_qs);
        EditorHarness harness;
        QVERIFY(harness.runEdit(action, {{u"ScreenRadio"_qs, true}}));
        QVERIFY(!action.VarSubActionForField(Field::Image, false));
        QCOMPARE(action.fParam5, 1);
        // Filling in the variable's name is enough to switch the source back from 1 to 0; the
        // radio button isn't touched.
        QVERIFY(harness.runEdit(action, {{u"SourceVarCombo"_qs, u"again"_qs}}));
        QCOMPARE(action.fParam5, 0);
        QCOMPARE(action.VarSubActionForField(Field::Image, false)->Text(), u"again"_qs);
    }

    void pictureMaximumSize()
    {
        TMacroAction action;
        action.SetActionType(37);
        EditorHarness harness;
        int shown = 0;
        harness.script([&shown](TMacroDlg& editor) {
            // Read before the script changes anything: fParam1 is 0, meaning no limit, yet the box
            // proposes 512.
            shown = control<QSpinBox>(editor, "maxEdit")->value();
            EditorHarness::apply(editor, {u"MaxCheck"_qs, true});
            EditorHarness::apply(editor, {u"maxEdit"_qs, 800});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shown, 512);
        QCOMPARE(action.fParam1, 800);
        // Switching the limit off stores 0, so the 800 isn't remembered in the action.
        QVERIFY(harness.runEdit(action, {{u"MaxCheck"_qs, false}}));
        QCOMPARE(action.fParam1, 0);
    }

    void pictureNewAction()
    {
        EditorHarness harness;
        bool varChecked = false;
        int where = -1;
        harness.script([&](TMacroDlg& editor) {
            varChecked = control<QRadioButton>(editor, "VarRadio")->isChecked();
            where = control<QComboBox>(editor, "WhereCombo")->currentIndex();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(37, multi, false);
        QVERIFY(action);
        QVERIFY(varChecked);
        QCOMPARE(where, int(TWhereItem::AreaOfDesktop));
        // An untouched new action has no size limit (first value 0) and a variable as its source
        // (fifth value 0), but no area yet, although the list already stands on an area of the
        // desktop.
        QCOMPARE(harness.mismatches(*action, {{u"timeoutLabel"_qs, u"|||100|80|80|m1|0"_qs},
                                              {u"params"_qs, ints({0, 2, 0, 0, 0, 0})}}),
                 QString());
    }

    /// The packed halves hold no negative place: only the part at x ≥ 0, y ≥ 0 is kept, and shown.
    void pictureAreaLeftOfTheMainDisplay_data()
    {
        QTest::addColumn<QRect>("dragged");
        QTest::addColumn<QRect>("kept");
        QTest::newRow("inside") << QRect(10, 20, 30, 40) << QRect(10, 20, 30, 40);
        // The drag covers x from -100 to 200, so the part from 0 on is 300 - 100 = 200 wide.
        QTest::newRow("left of it") << QRect(-100, 20, 300, 40) << QRect(0, 20, 200, 40);
        // The drag covers y from -50 to 150; the upper 50 are cut off and a height of 150 remains.
        QTest::newRow("above it") << QRect(10, -50, 30, 200) << QRect(10, 0, 30, 150);
        // -300 + 301 leaves a strip one pixel wide. That is too little for an area, so the drag
        // counts as a click and the earlier area stays.
        QTest::newRow("one pixel left: as a click") << QRect(-300, 20, 301, 40) << QRect(1, 2, 3, 4);
        QTest::newRow("wholly outside: as a click") << QRect(-300, -300, 100, 100) << QRect(1, 2, 3, 4);
        // Each half has 16 bits and holds 65535 at most, so a width of 70000 is cut to that;
        // without the limit it would spill into the half with the height.
        QTest::newRow("wider than the halves") << QRect(0, 0, 70000, 10) << QRect(0, 0, 65535, 10);
    }

    void pictureAreaLeftOfTheMainDisplay()
    {
        QFETCH(QRect, dragged);
        QFETCH(QRect, kept);
        TMacroAction action;
        action.SetActionType(37);
        action.fParam5 = 1;
        // A start area of (1, 2, 3, 4) is like none of the dragged ones, so a drag that was
        // ignored can be told from one that was stored.
        action.fParam3 = MakeLong(1, 2);
        action.fParam4 = MakeLong(3, 4);
        action.fExtraData = 3;
        EditorHarness harness;
        QRect shown;
        harness.script([&](TMacroDlg& editor) {
            TRegionSelector& region = static_cast<TOAIPicDlg&>(editor).Region();
            region.ApplySelection(dragged);
            // Read before OK: the area is already cut when the selection is applied, so the editor
            // displays what will be saved.
            shown = region.SearchRect();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shown, kept);
        QCOMPARE(ReadAreaRect(action, TAreaStorage::PackedHalves), kept);
    }

    // ---- AI image generation ----

    void generationSizes_data()
    {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("saved");
        // A size is packed as height * 65536 + width, so 1024 * 65536 + 1792 reads "1792x1024",
        // the width first in the text but in the low half of the number.
        QTest::newRow("offered") << true << 1024 * 65536 + 1792 << "1792x1024" << 1024 * 65536 + 1792;
        // 512x512 isn't among the engine's sizes, but the editor still displays and saves it, so
        // opening an action doesn't change its size.
        QTest::newRow("not offered: kept") << true << 512 * 65536 + 512 << "512x512" << 512 * 65536 + 512;
        QTest::newRow("no engine: kept") << false << 1024 * 65536 + 1792 << "1792x1024" << 1024 * 65536 + 1792;
    }

    void generationSizes()
    {
        QFETCH(bool, engine);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, saved);
        if (!engine)
            m_engines.reset();
        TMacroAction action;
        action.SetActionType(38);
        action.fParam1 = stored;
        action.fParam2 = 1;
        action.fParam3 = 1;
        // The prompt ends at the first bar. What follows is dropped on saving, so this text comes
        // back as "a~pipe~b|".
        action.fTimeoutLabel = u"a~pipe~b|ignored"_qs;
        EditorHarness harness;
        QString got;
        QString prompt;
        bool detail = false;
        harness.script([&](TMacroDlg& editor) {
            got = control<QComboBox>(editor, "SizeCombo")->currentText();
            prompt = promptShown(editor);
            detail = control<QCheckBox>(editor, "DetailCheck")->isChecked();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(got, shown);
        QCOMPARE(prompt, u"a|b"_qs);
        QVERIFY(detail);
        QCOMPARE(harness.mismatches(action, {{u"timeoutLabel"_qs, u"a~pipe~b|"_qs}, {u"params"_qs, ints({saved, 1, 1, 0, 0, 0})},
                                             {u"count"_qs, 1}}),
                 QString());
    }

    void generationNewAction_data()
    {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<int>("size");
        QTest::newRow("first offered") << true << 1024 * 65536 + 1024;
        // Without an engine a new action falls back to 1024x1024, which happens to equal the first
        // size offered in the other row.
        QTest::newRow("no engine") << false << 1024 * 65536 + 1024;
    }

    void generationNewAction()
    {
        QFETCH(bool, engine);
        QFETCH(int, size);
        if (!engine)
            m_engines.reset();
        else
            m_text->sizes = u"1024x1024,,1792x1024"_qs;
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action = harness.runNew(38, {{u"InputEdit"_qs, u"x|y"_qs}});
        QVERIFY(action);
        QCOMPARE(harness.mismatches(*action, {{u"params"_qs, ints({size, 2, 2, 0, 0, 0})}, {u"timeoutLabel"_qs, u"x~pipe~y|"_qs}}),
                 QString());
        if (engine) {
            harness.script([](TMacroDlg& editor) {
                // The list has an empty entry between its two commas, and that must not become a
                // choice: two sizes are offered, not three.
                QCOMPARE(control<QComboBox>(editor, "SizeCombo")->count(), 2);
                EditorHarness::click(editor, u"CancelBtn"_qs);
            });
            bool multi = false;
            // A cancelled editor hands back no action at all.
            QVERIFY(!ExecuteNewActionDialog(38, multi, false));
        }
    }

    // ---- AI image edit ----

    void editPictureAndVariable()
    {
        TMacroAction action;
        action.SetActionType(40);
        action.SetImageData(picture(qRgb(200, 0, 0)));
        action.fTimeoutLabel = u"make it blue|"_qs;
        // SetImageData() puts the picture into fText as text, so comparing the texts tells whether
        // the picture has been touched.
        const QString red = action.fText;
        EditorHarness harness;
        // unchanged: the picture text is kept as it was
        QVERIFY(harness.runEdit(action, {}));
        QCOMPARE(action.fText, red);
        QCOMPARE(harness.mismatches(action, {{u"kind"_qs, 40}, {u"timeoutLabel"_qs, u"make it blue|"_qs}, {u"count"_qs, 1},
                                             {u"params"_qs, ints({0, 2, 0, 0, 0, 0})}}),
                 QString());
        // a variable: the old picture stays beside the binding
        harness.script([](TMacroDlg& editor) {
            static_cast<TOAIEditPicDlg&>(editor).Source().ChooseVariable(u"img"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(action.fText, red);
        QCOMPARE(action.VarSubActionForField(Field::Image, false)->Text(), u"img"_qs);
        // a picture again: the binding goes, the new picture is written
        QString shownVariable;
        harness.script([&shownVariable](TMacroDlg& editor) {
            TPictureSource& source = static_cast<TOAIEditPicDlg&>(editor).Source();
            // The name is read first, since setting a picture replaces the variable as the source.
            shownVariable = source.VariableName();
            source.SetPicture(picture(qRgb(0, 0, 200)));
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shownVariable, u"img"_qs);
        QVERIFY(!action.VarSubActionForField(Field::Image, false));
        QCOMPARE(action.ImageData().pixel(0, 0), qRgb(0, 0, 200));
    }

    void editCaptureCutsTheDraggedRectangle()
    {
        QList<QPoint> moves;
        QRect captured;
        TEditorContext& context = EditorContext();
        // The hooks refer to local variables, so they are valid only during this case; the reset
        // of the context in the next init() removes them.
        context.SimulateMouseMove = [&moves](int x, int y) { moves << QPoint(x, y); };
        context.DisplayBoundsAt = [](const QPoint&) { return QRect(0, 0, 1920, 1080); };
        context.CaptureScreenRect = [&captured](const QRect& r) {
            captured = r;
            return picture(qRgb(0, 160, 0));
        };
        TMacroAction action;
        action.SetActionType(40);
        action.VarSubActionForField(Field::Image, true)->SetText(u"img"_qs);
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            auto& dlg = static_cast<TOAIEditPicDlg&>(editor);
            dlg.Cut().DragEnded(QRect(1800, 1000, 100, 60), QPoint(1900, 1060));
            // The picture may arrive only after the event loop has run, so the script waits for
            // it; an earlier OK would save the action without it.
            QTRY_VERIFY(dlg.Source().HasImage());
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(captured, QRect(1800, 1000, 100, 60));
        // The pointer goes to the display's top left corner, away from the rectangle, and then
        // back to where the drag ended, at 1800 + 100 and 1000 + 60.
        QCOMPARE(moves, (QList<QPoint>{QPoint(0, 0), QPoint(1900, 1060)}));
        QVERIFY(!action.VarSubActionForField(Field::Image, false));
        QCOMPARE(action.ImageData().pixel(0, 0), qRgb(0, 160, 0));
    }

    // ---- AI object search ----

    void searchAccuracy_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("text");
        // The slider runs against the stored accuracy, which is 100 minus its position: 0 is saved
        // as 100, 50 stays 50 and 100 is saved as 0. Loading has to turn it round again, or each
        // opening would flip the value.
        QTest::newRow("more accurate end") << 0 << "find it||g2|100";
        QTest::newRow("middle") << 50 << "find it||g2|50";
        QTest::newRow("less accurate end") << 100 << "find it||g2|0";
    }

    void searchAccuracy()
    {
        QFETCH(int, slider);
        QFETCH(QString, text);
        EditorHarness harness;
        // Index 1 is the second of the fake engine's models, hence g2 in the saved text.
        std::unique_ptr<TMacroAction> action =
            harness.runNew(44, {{u"InputEdit"_qs, u"find it"_qs}, {u"ModelCombo"_qs, 1}, {u"AccEdit"_qs, slider}});
        QVERIFY(action);
        QCOMPARE(action->fText, text);
        int shown = -1;
        harness.script([&shown](TMacroDlg& editor) {
            shown = static_cast<TAIMouseDlg&>(editor).PresetWnd().AccEdit()->value();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shown, slider);
        QCOMPARE(action->fText, text);
    }

    void searchMouseAction_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<bool>("saveVars");
        QTest::addColumn<int>("act");
        // The low half is 1 when there is a mouse action. The high half is the number of clicks,
        // plus 256 for the right button or 512 for the middle one, and 0 for positioning alone. A
        // right click is (1 + 256) * 65536 + 1 = 16842753.
        QTest::addColumn<int>("count");
        QTest::newRow("positioning") << true << false << 0 << 1;
        QTest::newRow("left click") << true << false << 1 << 65536 + 1;
        QTest::newRow("right click") << true << true << 2 << (1 + 256) * 65536 + 1;
        QTest::newRow("middle click") << true << false << 3 << (1 + 512) * 65536 + 1;
        QTest::newRow("double click") << true << false << 4 << 2 * 65536 + 1;
        QTest::newRow("only the variables") << false << true << 2 << 0;
        // With both boxes off the action would do nothing, so the mouse action is saved
        // regardless, and its box is checked at the next opening.
        QTest::newRow("neither: the action all the same") << false << false << 2 << (1 + 256) * 65536 + 1;
    }

    void searchMouseAction()
    {
        QFETCH(bool, mouse);
        QFETCH(bool, saveVars);
        QFETCH(int, act);
        QFETCH(int, count);
        EditorHarness harness;
        Fills fills{{u"ActCombo"_qs, act}, {u"XVarCombo"_qs, u"fx"_qs}, {u"YVarCombo"_qs, u"fy"_qs},
                    {u"MousePosCheck"_qs, mouse}, {u"SaveVarCheck"_qs, saveVars}};
        std::unique_ptr<TMacroAction> action = harness.runNew(44, fills);
        QVERIFY(action);
        QCOMPARE(action->fCount, count);
        // There is one sub-action for each of the two coordinates. With the box off there is none,
        // although both names were filled in.
        QCOMPARE(action->TrueSubActions().Count(), saveVars ? 2 : 0);
        int shownAct = -1;
        bool shownMouse = false;
        bool shownSave = false;
        harness.script([&](TMacroDlg& editor) {
            shownAct = control<QComboBox>(editor, "ActCombo")->currentIndex();
            shownMouse = control<QCheckBox>(editor, "MousePosCheck")->isChecked();
            shownSave = control<QCheckBox>(editor, "SaveVarCheck")->isChecked();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownMouse, count != 0);
        QCOMPARE(shownSave, saveVars);
        // A count of 0 holds no trace of the chosen click, so the list can't show it again and
        // isn't compared.
        if (count != 0)
            QCOMPARE(shownAct, act);
        QCOMPARE(action->fCount, count);
    }

    void searchNewAction()
    {
        EditorHarness harness;
        int accuracy = -1;
        harness.script([&accuracy](TMacroDlg& editor) {
            accuracy = static_cast<TAIMouseDlg&>(editor).PresetWnd().AccEdit()->value();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(44, multi, false);
        QVERIFY(action);
        // A new search starts at the less accurate end of the slider, which is saved as accuracy
        // 0.
        QCOMPARE(accuracy, 100);
        // The delay 0x40000 has 4 in its high half and 0 in the low one; 4 means that
        // fTimeoutLabel names the jump target, here $END. The count of 1 is positioning without a
        // click.
        QCOMPARE(harness.mismatches(*action, {{u"text"_qs, u"||g1|0"_qs}, {u"count"_qs, 1}, {u"delay"_qs, 0x40000},
                                              {u"timeoutLabel"_qs, u"$END"_qs}, {u"extra"_qs, 1}}),
                 QString());
    }

    void searchJumpByHighWord_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("target");
        QTest::newRow("next") << 1 << "$NEXT";
        QTest::newRow("start") << 2 << "$START";
        QTest::newRow("end") << 3 << "$END";
        QTest::newRow("label") << 4 << "L1";
        // A number outside 1 to 4 is treated like 3, so an unknown jump goes to the end and the
        // label L1 is replaced.
        QTest::newRow("other") << 9 << "$END";
    }

    void searchJumpByHighWord()
    {
        QFETCH(int, high);
        QFETCH(QString, target);
        TMacroAction action;
        action.SetActionType(44);
        action.fDelay = MakeLong(5, std::uint16_t(high));
        action.fTimeoutLabel = u"L1"_qs;
        action.fCount = 1;
        EditorHarness harness;
        // Opening and confirming without a change is enough to convert the jump: the target moves
        // into fTimeoutLabel, the high half becomes 4, and the 5 in the low half is cleared.
        QVERIFY(harness.runEdit(action, {}));
        QCOMPARE(action.fTimeoutLabel, target);
        QCOMPARE(action.fDelay, 0x40000);
    }

    void searchAreaIsPacked()
    {
        TMacroAction action;
        action.SetActionType(44);
        action.fCount = 1;
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            TRegionSelector& region = static_cast<TAIMouseDlg&>(editor).Region();
            region.SetWhereItem(TWhereItem::AreaOfDesktop);
            // The drag starts 20 left of the main display, so the kept area begins at x = 0 and is
            // 320 - 20 = 300 wide. That gives 50 * 65536 for the position and 200 * 65536 + 300
            // for the size.
            region.ApplySelection(QRect(-20, 50, 320, 200));
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(harness.mismatches(action, {{u"params"_qs, ints({0, 0, 50 * 65536, 200 * 65536 + 300, 0, 0})}, {u"extra"_qs, 3}}),
                 QString());
    }
};

QTEST_MAIN(TestAIEditors)
#include "TestAIEditors.moc"
