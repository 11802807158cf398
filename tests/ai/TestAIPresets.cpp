// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIPresets.h"

#include "ai/AIEngine.h"
#include "tests/support/FakeAIEngine.h"

#include <QSemaphore>
#include <QTest>

#include <thread>

using namespace qv;
using namespace qv::test;

namespace {

// Checks the presets for AI requests in their forms and then in use. A preset is written as one
// line of parts separated by pipes, or as an option list holding its request settings; older
// preset lines are converted to the newer line form. The last tests send presets through
// GenerateTextWithPreset to fake engines that record the calls they receive, and compare those
// calls and the answer. The standing instructions, the default engine and the engine registry are
// process-wide, so they are reset after each test.
const QString kCR(QChar(13));

// NameTag is not a parameter and keeps its initial value; a test that cares about it sets it
// afterwards.
AITextPreset textPreset(const QString& description, const QString& instruction, int len, int accuracy, int variation,
                        const QString& model, bool ignore)
{
    AITextPreset p;
    p.Description = description;
    p.Instruction = instruction;
    p.Len = len;
    p.Accuracy = accuracy;
    p.Variation = variation;
    p.Model = model;
    p.IgnoreCustomInstructions = ignore;
    return p;
}

} // namespace

// Lets a preset be held in a QVariant, which QTest::addColumn and QFETCH rely on. The macro has to
// stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(qv::AITextPreset)

class TestAIPresets : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void textFromString_data();
    void textFromString();
    void textLineRoundTrip_data();
    void textLineRoundTrip();
    void textOptionList_data();
    void textOptionList();
    void textFromOptionList_data();
    void textFromOptionList();
    void assignKeepsIdentity();
    void cuaPreset_data();
    void cuaPreset();
    void legacyConversion_data();
    void legacyConversion();
    void legacyLineForm();
    void legacyFromTextPreset();
    void generateTextWithPreset_data();
    void generateTextWithPreset();
    void generateTextPicksEngineAndReportsFailure();
    void generateTextOneRequestAtATime();
};

// QtTest calls this after each test function and each data row, also after a failed one. Without
// it, a standing instruction left by one row would turn the next row's single GenerateText call
// into a whole conversation.
void TestAIPresets::cleanup()
{
    SetDefAITextEngine(QString());
    SetTextInfoInstruction(QString());
    SetAnswerInstruction(QString());
    ClearAIEngines();
}

void TestAIPresets::textFromString_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<AITextPreset>("expected");

    const AITextPreset defaults;
    QTest::newRow("empty") << QString() << defaults;
    // With fewer than seven parts nothing is taken over, not even the description.
    QTest::newRow("three parts keep the defaults") << u"d|i|10"_qs << defaults;
    QTest::newRow("six parts keep the defaults") << u"d|i|10|20|30|m"_qs << defaults;
    // The text ~pipe~ stands for a pipe inside the instruction, so the line can still be split at
    // each real pipe.
    QTest::newRow("seven parts") << u"Sum|Sum up~pipe~briefly|10|70|60|gpt-4o|1"_qs
                                 << textPreset(u"Sum"_qs, u"Sum up|briefly"_qs, 10, 70, 60, u"gpt-4o"_qs, true);
    // Each malformed number falls back on its own: "x" to length 0, the empty part and "1.5" to
    // 80. The flag "yes" is not an integer and reads as false.
    QTest::newRow("not integers") << u"d|i|x||1.5|m|yes"_qs << textPreset(u"d"_qs, u"i"_qs, 0, 80, 80, u"m"_qs, false);
    QTest::newRow("flag 0") << u"d|i|1|2|3|m|0"_qs << textPreset(u"d"_qs, u"i"_qs, 1, 2, 3, u"m"_qs, false);
    QTest::newRow("flag empty") << u"d|i|1|2|3|m|"_qs << textPreset(u"d"_qs, u"i"_qs, 1, 2, 3, u"m"_qs, false);
    // The flag is true for a non-zero integer such as -4, not just for 1.
    QTest::newRow("flag other number") << u"d|i|1|2|3|m|-4"_qs << textPreset(u"d"_qs, u"i"_qs, 1, 2, 3, u"m"_qs, true);
    QTest::newRow("further parts ignored") << u"d|i|1|2|3|m|1|x|y"_qs
                                           << textPreset(u"d"_qs, u"i"_qs, 1, 2, 3, u"m"_qs, true);
    // Six pipes make seven empty parts, enough for the line to be accepted; the empty numbers then
    // take their defaults.
    QTest::newRow("empty parts") << u"||||||"_qs << textPreset({}, {}, 0, 80, 80, {}, false);
}

void TestAIPresets::textFromString()
{
    QFETCH(QString, line);
    QFETCH(AITextPreset, expected);
    // The old values differ from the defaults, so a field that FromString failed to reset would
    // show up in the comparison.
    AITextPreset p = textPreset(u"old"_qs, u"old"_qs, 5, 5, 5, u"old"_qs, true);
    p.NameTag = 42;
    expected.NameTag = 42; // not part of the line
    p.FromString(line);
    QCOMPARE(p, expected);
}

void TestAIPresets::textLineRoundTrip_data()
{
    QTest::addColumn<AITextPreset>("preset");
    QTest::addColumn<QString>("line");
    // Separate from "preset" because writing can lose something: a pipe in the description or
    // blanks around a text.
    QTest::addColumn<AITextPreset>("readBack");

    const AITextPreset plain = textPreset(u"Sum"_qs, u"Sum up|briefly"_qs, 10, 70, 60, u"gpt-4o"_qs, true);
    QTest::newRow("pipe in instruction") << plain << u"Sum|Sum up~pipe~briefly|10|70|60|gpt-4o|1"_qs << plain;
    // The description has no escape for a pipe as the instruction has; the pipe becomes a blank,
    // so "a|b" comes back as "a b".
    QTest::newRow("pipe in description")
        << textPreset(u"a|b"_qs, {}, 0, 80, 80, {}, false) << u"a b||0|80|80||0"_qs
        << textPreset(u"a b"_qs, {}, 0, 80, 80, {}, false);
    // Description and instruction lose surrounding white space, tabs and line feeds included,
    // while the model keeps its blanks.
    QTest::newRow("trimmed") << textPreset(u"  d "_qs, u"\t i \n"_qs, 1, 2, 3, u" m "_qs, false)
                             << u"d|i|1|2|3| m |0"_qs << textPreset(u"d"_qs, u"i"_qs, 1, 2, 3, u" m "_qs, false);
    QTest::newRow("defaults") << AITextPreset() << u"||0|80|80||0"_qs << AITextPreset();
}

void TestAIPresets::textLineRoundTrip()
{
    QFETCH(AITextPreset, preset);
    QFETCH(QString, line);
    QFETCH(AITextPreset, readBack);
    QCOMPARE(preset.ToString(), line);
    AITextPreset p;
    p.FromString(line);
    QCOMPARE(p, readBack);
    // Whatever was lost is lost in the first writing; from then on the line is stable.
    QCOMPARE(p.ToString(), line);
}

void TestAIPresets::textOptionList_data()
{
    QTest::addColumn<AITextPreset>("preset");
    QTest::addColumn<QString>("params");

    // The three numbers are written even at their defaults, whereas an empty instruction or model
    // gives no line. The description and the ignore flag, set here, do not appear either.
    QTest::newRow("empty texts left out")
        << textPreset(u"d"_qs, {}, 0, 80, 80, {}, true) << (u"Length=0"_qs + kCR + u"Accuracy=80"_qs + kCR + u"Variation=80"_qs);
    QTest::newRow("all lines in order")
        << textPreset(u"d"_qs, u"Be brief"_qs, 10, 70, 60, u"gpt-4o"_qs, false)
        << (u"Instruction=Be brief"_qs + kCR + u"Length=10"_qs + kCR + u"Accuracy=70"_qs + kCR + u"Variation=60"_qs +
            kCR + u"Model=gpt-4o"_qs);
    // The quotes enclose the whole item, name included, as the instruction holds the list's own
    // delimiter.
    QTest::newRow("multi-line instruction quoted")
        << textPreset({}, u"One"_qs + kCR + u"Two"_qs, 0, 80, 80, {}, false)
        << (u"\"Instruction=One"_qs + kCR + u"Two\""_qs + kCR + u"Length=0"_qs + kCR + u"Accuracy=80"_qs + kCR +
            u"Variation=80"_qs);
}

void TestAIPresets::textOptionList()
{
    QFETCH(AITextPreset, preset);
    QFETCH(QString, params);
    QCOMPARE(preset.ToParamString(), params);
    QCOMPARE(TextPresetToOptionList(preset).delimitedText(), params);
    // What an engine reads back is the preset's request settings.
    AITextPreset read;
    TextPresetFromOptionList(SettingsToStrings(params), read);
    // Description and IgnoreCustomInstructions are left out of the comparison because the option
    // list does not carry them.
    QCOMPARE(read.Instruction, preset.Instruction);
    QCOMPARE(read.Len, preset.Len);
    QCOMPARE(read.Accuracy, preset.Accuracy);
    QCOMPARE(read.Variation, preset.Variation);
    QCOMPARE(read.Model, preset.Model);
}

void TestAIPresets::textFromOptionList_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<AITextPreset>("expected");

    QTest::newRow("missing: defaults") << u"Other=1"_qs << textPreset({}, {}, 0, 80, 80, {}, false);
    // Only the upper end is limited: 250 and 101 become 100, -5 stays.
    QTest::newRow("above 100 lowered, below 0 kept")
        << (u"Length=250"_qs + kCR + u"Accuracy=101"_qs + kCR + u"Variation=-5"_qs)
        << textPreset({}, {}, 100, 100, -5, {}, false);
    // The names match in lower case too. "x" gives length 0, the empty accuracy gives 80, and so
    // does the variation, which is absent.
    QTest::newRow("malformed numbers") << (u"length=x"_qs + kCR + u"accuracy="_qs + kCR + u"model=m"_qs)
                                       << textPreset({}, {}, 0, 80, 80, u"m"_qs, false);
}

void TestAIPresets::textFromOptionList()
{
    QFETCH(QString, params);
    QFETCH(AITextPreset, expected);
    // All the fields set here differ from the expected rows, so reading must reset even the
    // description and the ignore flag, which the option list does not hold.
    AITextPreset p = textPreset(u"d"_qs, u"i"_qs, 1, 1, 1, u"x"_qs, true);
    TextPresetFromOptionList(SettingsToStrings(params), p);
    QCOMPARE(p, expected);
}

void TestAIPresets::assignKeepsIdentity()
{
    AITextPreset to = textPreset(u"mine"_qs, u"my instruction"_qs, 1, 2, 3, u"a"_qs, false);
    to.NameTag = 7;
    // Assign takes over the numbers, the model and the ignore flag, but leaves the target its own
    // description, instruction and NameTag.
    to.Assign(textPreset(u"theirs"_qs, u"their instruction"_qs, 10, 20, 30, u"b"_qs, true));
    AITextPreset expected = textPreset(u"mine"_qs, u"my instruction"_qs, 10, 20, 30, u"b"_qs, true);
    expected.NameTag = 7;
    QCOMPARE(to, expected);

    AICUAPreset cua;
    cua.NameTag = 3;
    cua.Description = u"mine"_qs;
    AICUAPreset other;
    other.Description = u"theirs"_qs;
    other.Model = u"m"_qs;
    other.Accuracy = 9;
    // The same rule for the other preset type: model and accuracy are copied, description and
    // NameTag stay.
    cua.Assign(other);
    QCOMPARE(cua.Description, u"mine"_qs);
    QCOMPARE(cua.Model, u"m"_qs);
    QCOMPARE(cua.Accuracy, 9);
    QCOMPARE(cua.NameTag, 3);
}

void TestAIPresets::cuaPreset_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("accuracy");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("params");

    // This line is too short to be read, so the preset ends with empty texts and accuracy 0. That
    // differs from the next row, where a complete line with an empty accuracy part gives 80.
    QTest::newRow("two parts keep the defaults") << u"d|m"_qs << QString() << QString() << 0 << u"||0"_qs
                                                 << u"Accuracy=0"_qs;
    QTest::newRow("empty accuracy") << u"d|m|"_qs << u"d"_qs << u"m"_qs << 80 << u"d|m|80"_qs
                                    << (u"Model=m"_qs + kCR + u"Accuracy=80"_qs);
    // Reading keeps the blanks around the description and ignores the fourth part; writing trims
    // them, so "written" differs from the line that was read.
    QTest::newRow("three parts") << u" d |grounding|55|x"_qs << u" d "_qs << u"grounding"_qs << 55
                                 << u"d|grounding|55"_qs << (u"Model=grounding"_qs + kCR + u"Accuracy=55"_qs);
}

void TestAIPresets::cuaPreset()
{
    QFETCH(QString, line);
    QFETCH(QString, description);
    QFETCH(QString, model);
    QFETCH(int, accuracy);
    QFETCH(QString, written);
    QFETCH(QString, params);
    AICUAPreset p;
    // Values left from before must not survive, not even when the line is too short: the first row
    // expects an empty model and accuracy 0.
    p.Model = u"old"_qs;
    p.Accuracy = 3;
    p.FromString(line);
    QCOMPARE(p.Description, description);
    QCOMPARE(p.Model, model);
    QCOMPARE(p.Accuracy, accuracy);
    QCOMPARE(p.ToString(), written);
    QCOMPARE(p.ToParamString(), params);
    // Both ways of producing the option text must agree. The description is not in it, and an
    // empty model leaves its line out.
    QCOMPARE(CUAPresetToOptionList(p).delimitedText(), params);
}

void TestAIPresets::legacyConversion_data()
{
    // The old line holds description, instruction, tokens, temperature, top-p, stop text, model,
    // two penalties and a flag. The new one has no place for the stop text, and its last part is 0
    // even where the old flag was 1. Length counts steps of 20 tokens: 100 gives 5, and 401 gives
    // 20.05, rounded up to 21.
    QTest::addColumn<QString>("oldLine");
    QTest::addColumn<QString>("newLine");

    // The defaults: 100 tokens, temperature and top-p 1, no penalties.
    QTest::newRow("defaults") << u"d|i|100|100|100||gpt-5.1|0|0|0"_qs << u"d|i|5|50|95|gpt-5.1|0"_qs;
    // Seven parts are the least that is accepted. The missing penalties give the same numbers as
    // the zeros in the row above.
    QTest::newRow("seven parts, pipe kept") << u"Sum|Sum up~pipe~short|100|100|100|stop|gpt-4"_qs
                                            << u"Sum|Sum up~pipe~short|5|50|95|gpt-4|0"_qs;
    // Length rounds up and stops at 100; accuracy and variation take the larger of their two sources.
    QTest::newRow("sampling") << u"d|i|401|70|100|s|m|50|-100|1"_qs << u"d|i|21|63|97|m|0"_qs;
    // 5000 tokens would be 250 steps, so the length is held at 100.
    QTest::newRow("many tokens") << u"d|i|5000|0|0||m|-200|200"_qs << u"d|i|100|100|100|m|0"_qs;
    QTest::newRow("no tokens") << u"d|i|0|100|100||m"_qs << u"d|i|0|50|95|m|0"_qs;
    // Parts that are not integers: 24 tokens, temperature and top-p 0.01.
    QTest::newRow("not integers") << u"d|i|x|y|z||m|p|q"_qs << u"d|i|2|50|100|m|0"_qs;
    // Fewer than seven parts: the defaults, with their model.
    QTest::newRow("too short") << u"d|i|10"_qs << u"||5|50|95|gpt-5.1|0"_qs;
}

void TestAIPresets::legacyConversion()
{
    QFETCH(QString, oldLine);
    QFETCH(QString, newLine);
    QCOMPARE(ConvertOpenAIPresetLine(oldLine), newLine);
}

void TestAIPresets::legacyLineForm()
{
    OpenAIPreset p;
    // Temperature, top-p and the penalties are stored in the line as whole hundredths: 12 is 0.12
    // and -150 is -1.5. The token count is stored as it is.
    p.FromString(u"d|a~pipe~b|300|12|38|;;|gpt-4|-150|25|1"_qs);
    QCOMPARE(p.Instruction, u"a|b"_qs);
    QCOMPARE(p.MaxTokens, 300);
    QCOMPARE(p.Temperature, 0.12);
    QCOMPARE(p.Top_p, 0.38);
    QCOMPARE(p.Stop, u";;"_qs);
    QCOMPARE(p.Model, u"gpt-4"_qs);
    QCOMPARE(p.Presence_Penalty, -1.5);
    QCOMPARE(p.Frequency_Penalty, 0.25);
    QVERIFY(p.ForceCompletions);
    QCOMPARE(p.ToString(), u"d|a~pipe~b|300|12|38|;;|gpt-4|-150|25|1"_qs);

    // Hundredths are rounded, halves to even.
    p.Temperature = 0.125;
    p.Top_p = 0.375;
    p.Presence_Penalty = -0.005;
    p.Frequency_Penalty = 0.994;
    // In hundredths the values are 12.5, 37.5, -0.5 and 99.4, written as 12, 38, 0 and 99. The
    // negative half comes out as a plain 0 without a sign.
    QCOMPARE(p.ToString(), u"d|a~pipe~b|300|12|38|;;|gpt-4|0|99|1"_qs);
}

void TestAIPresets::legacyFromTextPreset()
{
    OpenAIPreset p;
    // Fills the fields with values unlike the expected ones, so that anything AssignTextPreset
    // leaves behind is noticed.
    p.FromString(u"x|y|1|1|50|stop|z|1|1|1"_qs);
    p.AssignTextPreset(textPreset(u"d"_qs, u"i"_qs, 10, 80, 80, u"m"_qs, true));
    QCOMPARE(p.Description, u"d"_qs);
    QCOMPARE(p.Instruction, u"i"_qs);
    QCOMPARE(p.Model, u"m"_qs);
    // The length is turned back at 20 tokens a step: 10 becomes 200.
    QCOMPARE(p.MaxTokens, 200);
    QCOMPARE(p.Temperature, 0.4);
    QCOMPARE(p.Presence_Penalty, 1.2);
    // Settings without a counterpart in the text preset are reset, not kept: top-p, frequency
    // penalty, stop text and the completions flag. The true passed in as the ignore flag does not
    // turn up in ForceCompletions.
    QCOMPARE(p.Top_p, 1.0);
    QCOMPARE(p.Frequency_Penalty, 0.0);
    QCOMPARE(p.Stop, QString());
    QVERIFY(!p.ForceCompletions);
}

void TestAIPresets::generateTextWithPreset_data()
{
    QTest::addColumn<QString>("textInfo");
    QTest::addColumn<QString>("answerInstruction");
    QTest::addColumn<QString>("instruction");
    // The calls as the fake engine records them, in order; a text after the semicolon is the
    // option list sent with the call.
    QTest::addColumn<QStringList>("calls");

    const QString plain = u"Length=0"_qs + kCR + u"Accuracy=80"_qs + kCR + u"Variation=80"_qs;
    const QString withInstruction = u"Instruction=Be brief"_qs + kCR + plain;

    QTest::newRow("no standing instructions") << QString() << QString() << QString()
                                              << QStringList{u"GenerateText(Hello; "_qs + plain + QLatin1Char(')')};
    // Without standing instructions, the preset's instruction travels only inside the option list
    // of the single call.
    QTest::newRow("preset instruction only") << QString() << QString() << u"Be brief"_qs
                                             << QStringList{u"GenerateText(Hello; "_qs + withInstruction + QLatin1Char(')')};
    // One standing instruction is enough to switch to a conversation: start, system inputs,
    // inputs, execute. The text info goes before the answer instruction. The preset's instruction
    // is then sent twice, in the options of the start call and as an input of its own ahead of the
    // prompt.
    QTest::newRow("both standing instructions")
        << u"I write letters"_qs << u"Answer in French"_qs << u"Be brief"_qs
        << QStringList{u"StartComplexAction("_qs + withInstruction + QLatin1Char(')'), u"AddSystemInput(I write letters; )"_qs,
                       u"AddSystemInput(Answer in French; )"_qs, u"AddInput(Be brief; )"_qs, u"AddInput(Hello; )"_qs,
                       u"ExecComplexAction()"_qs};
    // An empty standing instruction is not sent as an empty message.
    QTest::newRow("text info only") << u"I write letters"_qs << QString() << QString()
                                    << QStringList{u"StartComplexAction("_qs + plain + QLatin1Char(')'),
                                                   u"AddSystemInput(I write letters; )"_qs, u"AddInput(Hello; )"_qs,
                                                   u"ExecComplexAction()"_qs};
    QTest::newRow("answer instruction only") << QString() << u"Answer in French"_qs << QString()
                                             << QStringList{u"StartComplexAction("_qs + plain + QLatin1Char(')'),
                                                            u"AddSystemInput(Answer in French; )"_qs,
                                                            u"AddInput(Hello; )"_qs, u"ExecComplexAction()"_qs};
}

void TestAIPresets::generateTextWithPreset()
{
    QFETCH(QString, textInfo);
    QFETCH(QString, answerInstruction);
    QFETCH(QString, instruction);
    QFETCH(QStringList, calls);

    SetTextInfoInstruction(textInfo);
    SetAnswerInstruction(answerInstruction);
    // Handed over directly, so the registry, which holds no engine in this test, plays no part.
    const auto engine = std::make_shared<FakeAIEngine<IAIEngineText>>(u"Fake"_qs);
    engine->answer = u"Bonjour"_qs;
    AITextPreset preset;
    preset.Instruction = instruction;
    preset.IgnoreCustomInstructions = true; // not consulted here

    QString answer;
    QVERIFY(GenerateTextWithPreset(EngineAs<IAIEngineText>(engine), u"Hello"_qs, preset, answer));
    QCOMPARE(answer, u"Bonjour"_qs);
    QCOMPARE(engine->callTexts(), calls);
}

void TestAIPresets::generateTextPicksEngineAndReportsFailure()
{
    QString answer = u"stale"_qs;
    // A null engine means that the default one is looked up; with nothing registered the call
    // returns false.
    QVERIFY(!GenerateTextWithPreset(nullptr, u"Hello"_qs, AITextPreset(), answer)); // empty registry

    const FakeProviders p = makeFakeProviders();
    const ScopedAIEngines scope(p.all());
    // Names an engine other than the first, so the test shows that the choice follows this setting
    // and not the order of registration.
    SetDefAITextEngine(u"Anthropic (Claude)"_qs);
    p.anthropic->result = false;
    p.anthropic->errorText = u"overloaded"_qs;
    p.anthropic->errorCode = 529;

    QVERIFY(!GenerateTextWithPreset(nullptr, u"Hello"_qs, AITextPreset(), answer));
    // A failed request leaves an empty answer, not the "stale" text from before.
    QCOMPARE(answer, QString());
    // No standing instruction is set, so the request is a single call, and it is not repeated
    // after the failure.
    QCOMPARE(p.anthropic->calls().size(), 1u);
    QCOMPARE(p.anthropic->GetLastEngineError(), u"overloaded"_qs);
    QCOMPARE(p.anthropic->GetLastEngineErrorCode(), 529);
    // A failure must not make the request move on to another engine.
    for (const auto& other : {p.openAI, p.ollama, p.screenGrasp, p.openRouter})
        QVERIFY(other->calls().empty());
}

void TestAIPresets::generateTextOneRequestAtATime()
{
    // Two workers share one engine: the second conversation must not start while the first is being sent.
    SetTextInfoInstruction(u"info"_qs);
    const auto engine = std::make_shared<FakeAIEngine<IAIEngineText>>(u"Fake"_qs);
    QSemaphore firstSending;
    QSemaphore releaseFirst;
    std::atomic_int execs{0};
    // Runs on the worker's thread while its request is being executed. The first request reports
    // its arrival and then blocks until released; the second finds the counter at 1 and passes
    // straight through.
    engine->onRequest = [&](const FakeAICall&) {
        if (execs.fetch_add(1) == 0) {
            firstSending.release();
            releaseFirst.acquire();
        }
    };
    const auto text = EngineAs<IAIEngineText>(engine);
    QString a1, a2;
    std::thread first([&] { GenerateTextWithPreset(text, u"one"_qs, AITextPreset(), a1); });
    // The second worker is started only once the first is inside its request, which fixes the
    // order of the two conversations.
    firstSending.acquire();
    std::thread second([&] { GenerateTextWithPreset(text, u"two"_qs, AITextPreset(), a2); });
    QTest::qWait(50); // time for the second worker to interleave if it could
    // Kept for later instead of being compared here: a failing QCOMPARE would return with both
    // threads still joinable, and destroying such a std::thread terminates the program.
    const auto whileFirstRuns = engine->calls().size();
    releaseFirst.release();
    first.join();
    second.join();

    // The first conversation alone: start, the text info as system input, the prompt, execute. The
    // preset has no instruction, so there is no further input.
    QCOMPARE(whileFirstRuns, 4u);
    const QStringList calls = engine->callTexts();
    QCOMPARE(calls.size(), 8);
    // Calls 0 to 3 belong to the first worker and 4 to 7 to the second, which puts the prompts at
    // 2 and 6.
    QCOMPARE(calls.at(2), u"AddInput(one; )"_qs);
    QCOMPARE(calls.at(3), u"ExecComplexAction()"_qs);
    QCOMPARE(calls.at(6), u"AddInput(two; )"_qs);
}

// Creates a QCoreApplication without a GUI, which gives qWait an event loop to run.
QTEST_GUILESS_MAIN(TestAIPresets)
#include "TestAIPresets.moc"
