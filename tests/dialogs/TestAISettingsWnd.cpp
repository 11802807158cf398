// SPDX-License-Identifier: GPL-3.0-or-later
// The AI settings panel on fake engines: which model box shows, the filter, the sliders per model, and the
// preset it shows and gives back.
#include "dialogs/AISettingsWnd.h"
#include "tests/support/FakeAIEngine.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

using ChatEngine = FakeAIEngine<IAIEngineText, IAIEngineTextImage, IAIModelSelection>;

/// An engine with n models, ids "id1".."idN", names from `names` (then "Model K").
std::shared_ptr<ChatEngine> engineWith(int n, const QStringList& names = {})
{
    // The provider name is fixed here because modelBoxes() expects the same text in the provider
    // label.
    auto engine = std::make_shared<ChatEngine>(QStringLiteral("OpenAI"));
    QStringList ids, shown;
    for (int i = 1; i <= n; ++i) {
        ids << QStringLiteral("id%1").arg(i);
        // value() falls back to the generated name past the end of the list: six names with n = 13
        // give models 7 to 13 the names "Model 7" to "Model 13".
        shown << names.value(i - 1, QStringLiteral("Model %1").arg(i));
    }
    // Ids and names are paired by position, so both strings need the same order and count. A name
    // with a comma in it would read as two and shift the names after it.
    engine->modelIDs = ids.join(u',');
    engine->modelNames = shown.join(u',');
    return engine;
}

// Takes the numbers in the order length, accuracy, variation; they are all ints, so swapped
// arguments would compile unnoticed.
AITextPreset preset(int len, int accuracy, int variation, const QString& model)
{
    AITextPreset p;
    p.Len = len;
    p.Accuracy = accuracy;
    p.Variation = variation;
    p.Model = model;
    return p;
}

} // namespace

class TestAISettingsWnd : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on both sides of each switch: one model needs no label, and the filter box
    // replaces the plain combo between 12 and 13 models.
    void modelBoxes_data()
    {
        QTest::addColumn<int>("models");
        QTest::addColumn<bool>("labelShown");
        QTest::addColumn<bool>("filterBox");
        QTest::addColumn<QString>("model");
        QTest::newRow("none") << 0 << false << false << "";
        QTest::newRow("one") << 1 << false << false << "id1";
        QTest::newRow("twelve") << 12 << true << false << "id1";
        QTest::newRow("thirteen") << 13 << true << true << "id1";
    }

    void modelBoxes()
    {
        QFETCH(int, models);
        QFETCH(bool, labelShown);
        QFETCH(bool, filterBox);
        QFETCH(QString, model);
        TOAISettingsWnd panel(nullptr);
        panel.PrepareDialog(engineWith(models), false, 0);
        // isHidden() is used because the panel is never shown here: isVisible() would be false for
        // each child, whatever the panel decided.
        QCOMPARE(!panel.ModelLbl()->isHidden(), labelShown);
        QCOMPARE(!panel.ModelCombo()->isHidden(), !filterBox);
        QCOMPARE(!panel.ModelEdit()->isHidden(), filterBox);
        // The plain combo holds all models even while the filter box stands in for it, as the row
        // with 13 models checks.
        QCOMPARE(panel.ModelCombo()->count(), models);
        QCOMPARE(panel.Preset().Model, model);
        QCOMPARE(panel.findChild<QLabel*>(u"ProviderLbl"_qs)->text(), u"OpenAI"_qs);
    }

    void noEngineGivesOnlyTheSliders()
    {
        TOAISettingsWnd panel(nullptr);
        // A null engine is a valid argument: the sliders then keep their defaults of 100, 70 and
        // 50, and the model is empty.
        panel.PrepareDialog(nullptr, false, 0);
        QCOMPARE(panel.Preset(), preset(100, 70, 50, QString()));
        QVERIFY(panel.SupportedOptions().isEmpty());
    }

    void filterKeepsMatchingNamesAndMapsBack()
    {
        // Names 2, 4 and 6 contain "gpt" in different case and at different places, so the filter
        // has to ignore case and match inside a name. The generated names from 7 on don't match.
        QStringList names{u"Claude"_qs, u"GPT-4o"_qs, u"Llama"_qs, u"gpt-4.1"_qs, u"Mistral"_qs, u"ChatGPT"_qs};
        TOAISettingsWnd panel(nullptr);
        panel.PrepareDialog(engineWith(13, names), false, 0);
        QComboBox* box = panel.ModelEdit();
        // Text left in the line edit would mix with the typed keys and become part of the filter.
        box->lineEdit()->clear();
        // The keys arrive one by one, so the list is filtered again while the user types; the
        // typed text must survive that, which is checked below.
        QTest::keyClicks(box->lineEdit(), u"gpt"_qs);
        QCOMPARE(panel.Filter(), u"gpt"_qs);
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        QCOMPARE(shown, (QStringList{u"GPT-4o"_qs, u"gpt-4.1"_qs, u"ChatGPT"_qs}));
        QCOMPARE(box->lineEdit()->text(), u"gpt"_qs);
        box->setCurrentIndex(1); // "gpt-4.1", the fourth model
        QCOMPARE(panel.Preset().Model, u"id4"_qs);
        // Escape drops the filter but not the choice: the model moves from row 1 of the short list
        // back to row 3 of the full one, and its id stays the same.
        QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
        QVERIFY(panel.Filter().isEmpty());
        QCOMPARE(box->count(), 13);
        QCOMPARE(panel.Preset().Model, u"id4"_qs);
    }

    void typedNameSelectsItsModel()
    {
        TOAISettingsWnd panel(nullptr);
        panel.PrepareDialog(engineWith(13), false, 0);
        // Without a current item the id can come from the text alone, not from an earlier
        // selection.
        panel.ModelEdit()->setCurrentIndex(-1);
        panel.ModelEdit()->lineEdit()->setText(u"Model 7"_qs);
        QCOMPARE(panel.Preset().Model, u"id7"_qs);
    }

    void slidersFollowTheModelsSettings()
    {
        auto engine = engineWith(2);
        TOAISettingsWnd full(nullptr);
        full.PrepareDialog(engine, false, 0);
        // Changed after the first panel was prepared, so that panel keeps all sliders and serves
        // as the measure for the second one on the same engine.
        engine->supportedSettings = u"Length,Variation,Model"_qs;
        TOAISettingsWnd reduced(nullptr);
        reduced.PrepareDialog(engine, false, 0);
        QVERIFY(!reduced.VarPanel()->isHidden());
        QVERIFY(reduced.AccPanel()->isHidden());
        QVERIFY(!reduced.LengthPanel()->isHidden());
        // The window must shrink by exactly the hidden panel's height, leaving no gap where it
        // was.
        QCOMPARE(full.height() - reduced.height(), full.AccPanel()->sizeHint().height());
        // a hidden slider still gives its value
        QCOMPARE(reduced.Preset().Accuracy, 70);
    }

    void writingPreset_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("shownLength");
        QTest::addColumn<QString>("shownModel");
        QTest::addColumn<int>("items");
        // A stored length of 0 is replaced on loading, so the preset given back holds 100 and not
        // 0.
        QTest::newRow("length 0 shows 100") << 0 << "id2" << 100 << "id2" << 2;
        QTest::newRow("length kept") << 40 << "id1" << 40 << "id1" << 2;
        QTest::newRow("empty model: the first") << 60 << "" << 60 << "id1" << 2;
        // The third item is an entry added for the stored id, so opening the panel doesn't
        // silently change a model the engine doesn't list.
        QTest::newRow("unknown model stays") << 60 << "gone" << 60 << "gone" << 3;
        // Ids are compared with case: "ID2" isn't "id2", so it gets its own entry as well.
        QTest::newRow("case-different id stays") << 60 << "ID2" << 60 << "ID2" << 3;
    }

    void writingPreset()
    {
        QFETCH(int, len);
        QFETCH(QString, model);
        QFETCH(int, shownLength);
        QFETCH(QString, shownModel);
        QFETCH(int, items);
        TOAISettingsWnd panel(nullptr);
        panel.PrepareDialog(engineWith(2), false, 0);
        panel.SetPreset(preset(len, 30, 20, model));
        QCOMPARE(panel.LengthEdit()->value(), shownLength);
        QCOMPARE(panel.Preset(), preset(shownLength, 30, 20, shownModel));
        QCOMPARE(panel.ModelCombo()->count(), items);
        // picking a listed model writes that one; showing another preset drops the extra entry
        panel.ModelCombo()->setCurrentIndex(1);
        // Index 1 must be "id2" with three items too, so the added entry has to come after the
        // listed models.
        QCOMPARE(panel.Preset().Model, u"id2"_qs);
        panel.SetPreset(preset(len, 30, 20, u"id1"_qs));
        QCOMPARE(panel.ModelCombo()->count(), 2);
    }

    void unknownModelWithoutModelsStays()
    {
        TOAISettingsWnd panel(nullptr);
        panel.PrepareDialog(engineWith(0), false, 0);
        // With an empty list there is no first model to fall back on, and the stored id must still
        // come back.
        panel.SetPreset(preset(100, 80, 80, u"m9"_qs));
        QCOMPARE(panel.Preset().Model, u"m9"_qs);
    }

    void resetRestoresDefaults()
    {
        TOAISettingsWnd panel(nullptr);
        panel.PrepareDialog(engineWith(3), false, 0);
        // All four values differ from the defaults, so a field that the reset forgets would show.
        panel.SetPreset(preset(10, 20, 30, u"id3"_qs));
        QTest::mouseClick(panel.ResetBtn(), Qt::LeftButton);
        QCOMPARE(panel.Preset(), preset(100, 70, 50, u"id1"_qs));
    }

    void imageModeKeepsVisionModels()
    {
        auto engine = engineWith(3);
        // One engine serves both panels: text mode ignores the missing vision support, while image
        // mode (the second argument) drops all three models.
        engine->supportsVision = false;
        TOAISettingsWnd text(nullptr);
        text.PrepareDialog(engine, false, 0);
        QCOMPARE(text.ModelIds().size(), 3);
        TOAISettingsWnd image(nullptr);
        image.PrepareDialog(engine, true, 0);
        QVERIFY(image.ModelIds().isEmpty());
        QVERIFY(image.Preset().Model.isEmpty());
    }

    void stepsSnapTheSliders()
    {
        TOAISettingsWnd panel(nullptr);
        // The last argument is the slider step. With 50, a value goes to the nearest multiple: 60
        // to 50, 80 to 100. The other tests pass 0, which leaves values such as 30 and 20 alone.
        panel.PrepareDialog(engineWith(1), false, 50);
        panel.AccEdit()->setValue(60);
        QCOMPARE(panel.AccEdit()->value(), 50);
        panel.AccEdit()->setValue(80);
        QCOMPARE(panel.AccEdit()->value(), 100);
    }
};

QTEST_MAIN(TestAISettingsWnd)
#include "TestAISettingsWnd.moc"
