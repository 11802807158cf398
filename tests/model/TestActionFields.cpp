// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ActionFields.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/ParamModifiers.h"
#include "model/VariableAccess.h"
#include "model/VariableStore.h"
#include "platform/fake/FakePlatform.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace qv;

namespace {

/// An action whose members hold values that tell them apart, so a read shows which member a field addresses.
std::unique_ptr<TMacroAction> probe(int kind, int p1, int p5, const QString& text, const QString& timeout)
{
    auto a = std::make_unique<TMacroAction>();
    // The kind is cast without a range check, so rows can build actions with kinds such as -1, 45
    // and 100 to test how field access treats them.
    a->fActionType = TActionType(kind);
    a->fParam1 = p1;
    // Each numeric member gets its own number, so a read of 33 can come from fParam3 alone and a
    // field mapped to the wrong member shows up at once.
    a->fParam2 = 22;
    a->fParam3 = 33;
    a->fParam4 = 44;
    a->fParam5 = p5;
    // Low half 7 and high half 3 make 3 * 65536 + 7 = 196615. A field that reads 7 takes the low
    // half, one that reads 196615 takes the whole member, and a 3 that survives a write proves the
    // high half was kept.
    a->fDelay = MakeLong(7, 3);
    a->fCount = 5;
    a->fText = text;
    a->fText2 = u"t2"_qs;
    a->fTimeoutLabel = timeout;
    a->fTargetLabel = u"tgt"_qs;
    a->fLabelName = u"lbl"_qs;
    a->fComment = u"cmt"_qs;
    a->fExecValue = u"ev"_qs;
    return a;
}

// Reads a member directly, past the field access under test, and turns numbers into decimal text
// so that one string column can hold the expected value of either sort of member.
QString member(const TMacroAction& a, const QString& name)
{
    const QHash<QString, QString> values{
        {u"fText"_qs, a.fText},
        {u"fText2"_qs, a.fText2},
        {u"fTimeoutLabel"_qs, a.fTimeoutLabel},
        {u"fTargetLabel"_qs, a.fTargetLabel},
        {u"fLabelName"_qs, a.fLabelName},
        {u"fComment"_qs, a.fComment},
        {u"fParam1"_qs, QString::number(a.fParam1)},
        {u"fParam2"_qs, QString::number(a.fParam2)},
        {u"fParam3"_qs, QString::number(a.fParam3)},
        {u"fParam4"_qs, QString::number(a.fParam4)},
        {u"fParam5"_qs, QString::number(a.fParam5)},
        {u"fDelay"_qs, QString::number(a.fDelay)},
        {u"fCount"_qs, QString::number(a.fCount)},
    };
    // An unlisted name gives "?" and not an empty string, so a mistyped member name in a data row
    // fails even where an empty value is expected.
    return values.value(name, u"?"_qs);
}

/// A queued modifier of `kind` on `field`; the caller owns it.
std::unique_ptr<TMacroAction> modifier(int kind, TActionField field)
{
    auto m = std::make_unique<TMacroAction>();
    m->fActionType = TActionType(kind);
    // A modifier carries its field id in the low half of fParam5. The cast to 16 bits keeps a
    // negative id such as -1 inside that half, as 65535, instead of spreading its sign into the
    // high half.
    m->fParam5 = MakeLong(std::uint16_t(field), 0);
    return m;
}

} // namespace

// Tests how an action's fields are read and written, and how queued modifiers, variables and
// sub-actions change what a read gives. The modifier queue, the variable reader, the variable
// store and the random source are shared by the whole process, so init() installs test doubles and
// cleanup() takes them out again around every test function and every data row. The table tests
// pair a _data() slot, which fills the columns, with the slot of the same name, which fetches and
// checks them.
class TestActionFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fieldView_data();
    void fieldView();
    void kindsWithoutFields();
    void fieldCatalogue();
    void modifierChain();
    void randomizeRedraw();
    void listModifiers_data();
    void listModifiers();
    void listFile();
    void variableModifiersAndTokens();
    void modifiersQueuedAppliedCleared();
    void bitmapField();
    void replaceFieldValue_data();
    void replaceFieldValue();
    void subActions();
    void multiEdit_data();
    void multiEdit();
    void tolerancesAndSums();

private:
    // Hands out the numbers given to script() in order, so a test can work out the result of a
    // random modifier exactly.
    platform::FakeRandom m_random;
    // Variables the test reader answers as text. A name may also be in m_byteVars; the text then
    // wins, as variableModifiersAndTokens() shows with V.
    QHash<QString, QString> m_textVars;
    QHash<QString, QByteArray> m_byteVars;
};

// Runs before each test function and each data row. The reader's lambdas capture this object, so
// the reader must be replaced again in cleanup() before the object goes away.
void TestActionFields::init()
{
    SetModifierRandom(&m_random);
    m_textVars.clear();
    m_byteVars.clear();
    VariableReader reader;
    // Returning false means the variable is unknown, and v is left alone; a binding to such a name
    // then leaves the field's value as it was.
    reader.textValue = [this](const QString& n, QString& v) {
        if (!m_textVars.contains(n))
            return false;
        v = m_textVars.value(n);
        return true;
    };
    reader.bytesValue = [this](const QString& n, QByteArray& v) {
        if (!m_byteVars.contains(n))
            return false;
        v = m_byteVars.value(n);
        return true;
    };
    // A stand-in for the token expansion: "{#get NAME}" becomes the variable's text.
    reader.expandTokens = [this](const QString& text) {
        // Works from m_textVars, so a token with an unknown name stays as written. The
        // process-wide store differs: there an unknown variable expands to nothing, which
        // variableModifiersAndTokens() checks separately.
        QString out = text;
        for (auto it = m_textVars.cbegin(); it != m_textVars.cend(); ++it)
            out.replace(u"{#get "_qs + it.key() + u'}', it.value());
        return out;
    };
    SetVariableReader(reader);
}

// Qt Test also calls this after a failed check, which leaves the test function early, so a failure
// in one test does not carry queued modifiers or variables into the next.
void TestActionFields::cleanup()
{
    PendingModifiers().Clear();
    RestoreStoreVariableReader();
    ResetVariableStore();
    // The random source was given a pointer to a member of this object, so the pointer is
    // withdrawn here rather than left to outlive it.
    SetModifierRandom(nullptr);
}

// Each row builds an action with probe(), reads one field as text and as a number, writes to it,
// then looks at the raw member and reads the field again. For example, "8 time-out" reads 7,
// writes 120, expects fDelay to become 3 * 65536 + 120 = 196728 and reads back 120. A read-only
// field is described by a memberAfter equal to the starting value.
void TestActionFields::fieldView_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p5");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("readText");
    QTest::addColumn<int>("readInt");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("member");      // the member the write lands in
    QTest::addColumn<QString>("memberAfter"); // its value afterwards (unchanged when the field is read-only)
    QTest::addColumn<QString>("readAfter");
    // A null QString compares equal to an empty one, so this serves both as empty input and as the
    // expected result of a field that has no text.
    const QString none;
    // The bits are 0x8001FFFF, which is -2147352577 as a signed number. Kind 0 reads it whole,
    // while kind 1 reads its halves as the unsigned values 65535 and 32769.
    const int relative = MakeLong(0xFFFF, 0x8001); // negative: the top bit of the high half is set

    // clang-format off
    // Window change: application, title and a third part; "????" reads as empty.
    QTest::newRow("8 app") << 8 << 11 << 0 << u"App|????"_qs << none << 3 << u"App"_qs << 0 << u"New"_qs << u"fText"_qs << u"New|????|"_qs << u"New"_qs;
    // A "|" inside a part is stored doubled, so "a|b" becomes "a||b" and still reads back as one
    // part. A write rebuilds all three parts, which is why an empty third part leaves a closing
    // "|".
    QTest::newRow("8 title with |") << 8 << 11 << 0 << u"App|????"_qs << none << 2 << none << 0 << u"a|b"_qs << u"fText"_qs << u"App|a||b|"_qs << u"a|b"_qs;
    // The refused write must leave the text exactly as it stood: a rebuild would have added a
    // closing "|" even with the same parts.
    QTest::newRow("8 third part read-only") << 8 << 11 << 0 << u"App|????"_qs << none << -1 << none << 0 << u"x"_qs << u"fText"_qs << u"App|????"_qs << none;
    QTest::newRow("8 third part") << 8 << 11 << 0 << u"App|T|Extra"_qs << none << -1 << u"Extra"_qs << 0 << u"x"_qs << u"fText"_qs << u"App|T|Extra"_qs << u"Extra"_qs;
    // Writing one part keeps an any-marker of another, and an empty title is written as the marker so that
    // its neighbours do not merge.
    QTest::newRow("8 marker kept") << 8 << 11 << 0 << u"App|????|x"_qs << none << 3 << u"App"_qs << 0 << u"B"_qs << u"fText"_qs << u"B|????|x"_qs << u"B"_qs;
    QTest::newRow("8 empty title") << 8 << 11 << 0 << u"A|Title|x"_qs << none << 2 << u"Title"_qs << 0 << none << u"fText"_qs << u"A|????|x"_qs << none;
    QTest::newRow("8 X") << 8 << 11 << 0 << none << none << 10 << u"11"_qs << 11 << u"-5"_qs << u"fParam1"_qs << u"-5"_qs << u"-5"_qs;
    QTest::newRow("8 End Y") << 8 << 11 << 0 << none << none << 13 << u"44"_qs << 44 << u"9"_qs << u"fParam4"_qs << u"9"_qs << u"9"_qs;
    // Time-outs live in the low half of fDelay; writing it keeps the time-out choice in the high half.
    QTest::newRow("8 time-out") << 8 << 11 << 0 << none << none << 9 << u"7"_qs << 7 << u"120"_qs << u"fDelay"_qs << QString::number(MakeLong(120, 3)) << u"120"_qs;
    // 65535 is the largest value the low half can hold. It must read back as 65535 and not as -1,
    // with the 3 in the high half untouched.
    QTest::newRow("44 time-out 23") << 44 << 11 << 0 << none << none << 23 << u"7"_qs << 7 << u"65535"_qs << u"fDelay"_qs << QString::number(MakeLong(0xFFFF, 3)) << u"65535"_qs;
    // This kind has its time-out under field 23, so field 9 reads empty and a write to it is
    // dropped.
    QTest::newRow("44 no field 9") << 44 << 11 << 0 << none << none << 9 << none << 0 << u"1"_qs << u"fDelay"_qs << QString::number(MakeLong(7, 3)) << none;
    // 80000 does not fit into 16 bits, so this row fails if kind 0 is ever treated like the kinds
    // that keep a time-out in the low half.
    QTest::newRow("0 delay is all of fDelay") << 0 << 11 << 0 << none << none << 9 << QString::number(MakeLong(7, 3)) << MakeLong(7, 3) << u"80000"_qs << u"fDelay"_qs << u"80000"_qs << u"80000"_qs;
    QTest::newRow("0 movement duration") << 0 << 11 << 0 << none << none << 16 << QString::number(MakeLong(7, 3)) << MakeLong(7, 3) << u"5"_qs << u"fDelay"_qs << u"5"_qs << u"5"_qs;
    QTest::newRow("0 relative") << 0 << 11 << relative << none << none << 20 << QString::number(relative) << relative << u"1"_qs << u"fParam5"_qs << u"1"_qs << u"1"_qs;
    QTest::newRow("0 End X") << 0 << 11 << 0 << none << none << 12 << u"33"_qs << 33 << u"3"_qs << u"fParam3"_qs << u"3"_qs << u"3"_qs;
    // Mouse buttons and clicks: position in fParam3/4, halves of fParam5 as two fields.
    QTest::newRow("1 X") << 1 << 11 << 0 << none << none << 10 << u"33"_qs << 33 << u"12x"_qs << u"fParam3"_qs << u"0"_qs << u"0"_qs;
    // A leading plus sign is accepted and not kept: "+8" is stored as 8. The row above shows the
    // other side, where "12x" gives 0 and not 12.
    QTest::newRow("3 Y") << 3 << 11 << 0 << none << none << 11 << u"44"_qs << 44 << u"+8"_qs << u"fParam4"_qs << u"8"_qs << u"8"_qs;
    // Writing one half must keep the other: 3 replaces 0xFFFF while the high half stays 0x8001.
    // The next row checks the same in the other direction.
    QTest::newRow("1 low half") << 1 << 11 << relative << none << none << 20 << u"65535"_qs << 65535 << u"3"_qs << u"fParam5"_qs << QString::number(MakeLong(3, 0x8001)) << u"3"_qs;
    QTest::newRow("1 high half") << 1 << 11 << relative << none << none << 21 << u"32769"_qs << 32769 << u"2"_qs << u"fParam5"_qs << QString::number(MakeLong(0xFFFF, 2)) << u"2"_qs;
    QTest::newRow("1 button") << 1 << 11 << 0 << none << none << 18 << u"11"_qs << 11 << u"1"_qs << u"fParam1"_qs << u"1"_qs << u"1"_qs;
    QTest::newRow("3 click count") << 3 << 11 << 0 << none << none << 22 << u"5"_qs << 5 << u"2"_qs << u"fCount"_qs << u"2"_qs << u"2"_qs;
    QTest::newRow("3 key count") << 3 << 11 << 0 << none << none << 15 << u"5"_qs << 5 << u"2"_qs << u"fCount"_qs << u"2"_qs << u"2"_qs;
    QTest::newRow("4 press flag") << 4 << 11 << 0 << none << none << 19 << u"33"_qs << 33 << u"0"_qs << u"fParam3"_qs << u"0"_qs << u"0"_qs;
    // The stored count is shown but cannot be changed for this kind, so both the member and the
    // second read stay at 5.
    QTest::newRow("6 count read-only") << 6 << 11 << 0 << none << none << 15 << u"5"_qs << 5 << u"9"_qs << u"fCount"_qs << u"5"_qs << u"5"_qs;
    // The count reads as 1 whatever fCount holds. The member is 5 before and after the write, yet
    // both reads give 1.
    QTest::newRow("10 count is 1") << 10 << 11 << 0 << none << none << 15 << u"1"_qs << 1 << u"9"_qs << u"fCount"_qs << u"5"_qs << u"1"_qs;
    QTest::newRow("2 wheel delta") << 2 << 4096 << 0 << none << none << 14 << u"22"_qs << 22 << u"-120"_qs << u"fParam2"_qs << u"-120"_qs << u"-120"_qs;
    QTest::newRow("22 step") << 22 << 11 << 0 << none << none << 14 << u"11"_qs << 11 << u"3"_qs << u"fParam1"_qs << u"3"_qs << u"3"_qs;
    QTest::newRow("9 X") << 9 << 11 << 0 << none << none << 10 << u"11"_qs << 11 << u"1"_qs << u"fParam1"_qs << u"1"_qs << u"1"_qs;
    // Wait: minimum in fParam1, the larger bound read as maximum, written to fParam2.
    QTest::newRow("7 delay") << 7 << 11 << 0 << none << none << 9 << u"11"_qs << 11 << u"4"_qs << u"fParam1"_qs << u"4"_qs << u"4"_qs;
    QTest::newRow("7 minimum") << 7 << 11 << 0 << none << none << 24 << u"11"_qs << 11 << u"4"_qs << u"fParam1"_qs << u"4"_qs << u"4"_qs;
    // The bounds are 50 and 22, so the maximum reads as 50 from fParam1. Writing 9 changes
    // fParam2, but 50 is still the larger of the two, so the read after the write gives 50 again.
    QTest::newRow("7 maximum") << 7 << 50 << 0 << none << none << 25 << u"50"_qs << 50 << u"9"_qs << u"fParam2"_qs << u"9"_qs << u"50"_qs;
    // Run a program: program and parameters.
    QTest::newRow("16 program") << 16 << 11 << 0 << u"prog|-a"_qs << none << 3 << u"prog"_qs << 0 << u"p2"_qs << u"fText"_qs << u"p2|-a"_qs << u"p2"_qs;
    // The same doubling as for window titles keeps the "|" of a parameter from being taken as the
    // border between program and parameters.
    QTest::newRow("16 parameters") << 16 << 11 << 0 << u"prog|-a"_qs << none << 7 << u"-a"_qs << 0 << u"x|y"_qs << u"fText"_qs << u"prog|x||y"_qs << u"x|y"_qs;
    QTest::newRow("36 phrase read-only") << 36 << 11 << 0 << u"ph|p"_qs << none << 3 << u"ph"_qs << 0 << u"x"_qs << u"fText"_qs << u"ph|p"_qs << u"ph"_qs;
    QTest::newRow("36 parameters read-only") << 36 << 11 << 0 << u"ph|p"_qs << none << 7 << u"p"_qs << 0 << u"x"_qs << u"fText"_qs << u"ph|p"_qs << u"p"_qs;
    // This kind does not split its text, so a "|" in a file name stays part of the name.
    QTest::newRow("19 file") << 19 << 11 << 0 << u"/a|b"_qs << none << 3 << u"/a|b"_qs << 0 << u"/c"_qs << u"fText"_qs << u"/c"_qs << u"/c"_qs;
    // Set variable: name and manual value.
    QTest::newRow("24 name") << 24 << -1 << 0 << u"name|42"_qs << none << 1 << u"name"_qs << 0 << u"a|b"_qs << u"fText"_qs << u"a||b|42"_qs << u"a|b"_qs;
    // With fParam1 at -1 the second part reads as the value through field 14, but a write there is
    // dropped. The same part can be changed through field 7, as the row "24 parameters" shows.
    QTest::newRow("24 value") << 24 << -1 << 0 << u"name|42"_qs << none << 14 << u"42"_qs << 42 << u"7"_qs << u"fText"_qs << u"name|42"_qs << u"42"_qs;
    // The text read gives the part as it stands, while the number read of "x4" falls back to 0.
    QTest::newRow("24 value not a number") << 24 << -1 << 0 << u"name|x4"_qs << none << 14 << u"x4"_qs << 0 << u"7"_qs << u"fText"_qs << u"name|x4"_qs << u"x4"_qs;
    QTest::newRow("24 parameters") << 24 << -1 << 0 << u"name|42"_qs << none << 7 << u"42"_qs << 42 << u"43"_qs << u"fText"_qs << u"name|43"_qs << u"43"_qs;
    QTest::newRow("24 file source") << 24 << 1 << 0 << u"name|/f"_qs << none << 7 << u"/f"_qs << 0 << u"/g"_qs << u"fText"_qs << u"name|/g"_qs << u"/g"_qs;
    // Whether field 14 exists depends on fParam1 and not on the text: the second part is still
    // "42", but with fParam1 at 1 the field reads empty.
    QTest::newRow("24 no value field") << 24 << 1 << 0 << u"name|42"_qs << none << 14 << none << 0 << u"7"_qs << u"fText"_qs << u"name|42"_qs << none;
    // A text without a "|" is all first part. Writing that part adds the separator, with an empty
    // second part behind it.
    QTest::newRow("25 one part") << 25 << 11 << 0 << u"var"_qs << none << 1 << u"var"_qs << 0 << u"w"_qs << u"fText"_qs << u"w|"_qs << u"w"_qs;
    QTest::newRow("26 second part") << 26 << 11 << 0 << u"a|b"_qs << none << 7 << u"b"_qs << 0 << u"c"_qs << u"fText"_qs << u"a|c"_qs << u"c"_qs;
    QTest::newRow("26 time-out target read-only") << 26 << 11 << 0 << none << u"T"_qs << 6 << u"T"_qs << 0 << u"x"_qs << u"fTimeoutLabel"_qs << u"T"_qs << u"T"_qs;
    // AI actions: prompt before the first "|" (a "|" in it stored as "~pipe~", as the AI editors write it),
    // settings after it (as they stand).
    QTest::newRow("33 text starts with |") << 33 << 11 << 0 << u"|set"_qs << none << 1 << none << 0 << u"P|Q"_qs << u"fText"_qs << u"P~pipe~Q|set"_qs << u"P|Q"_qs;
    QTest::newRow("33 | in the prompt keeps the settings") << 33 << 11 << 0 << u"a~pipe~b|s=1"_qs << none << 7 << u"s=1"_qs << 0 << u"x"_qs << u"fText"_qs << u"a~pipe~b|x"_qs << u"x"_qs;
    // The first "|" ends the prompt here even though it is doubled, so the prompt is "a" and
    // everything after it, "|b|set", counts as settings and survives the write unchanged.
    QTest::newRow("33 earlier doubled | reads as before") << 33 << 11 << 0 << u"a||b|set"_qs << none << 1 << u"a"_qs << 0 << u"c|d"_qs << u"fText"_qs << u"c~pipe~d||b|set"_qs << u"c|d"_qs;
    // The settings hold "|" characters of their own. Splitting at the first one alone keeps
    // "d|m|80" together, and storing the new prompt's bars as "~pipe~" keeps that first one in the
    // right place.
    QTest::newRow("44 prompt of the editor") << 44 << 11 << 0 << u"a~pipe~b|d|m|80"_qs << none << 1 << u"a|b"_qs << 0 << u"x|y|z"_qs << u"fText"_qs << u"x~pipe~y~pipe~z|d|m|80"_qs << u"x|y|z"_qs;
    // For this kind, as for 37 and 38, prompt and settings live in fTimeoutLabel instead of fText.
    QTest::newRow("40 | in the prompt") << 40 << 11 << 0 << none << u"q|"_qs << 1 << u"q"_qs << 0 << u"x|y"_qs << u"fTimeoutLabel"_qs << u"x~pipe~y|"_qs << u"x|y"_qs;
    // Nothing is doubled or replaced in the settings: they run from the first "|" to the end, so a
    // further "|" in them cannot be mistaken for a border.
    QTest::newRow("33 settings") << 33 << 11 << 0 << u"pr|s=1"_qs << none << 7 << u"s=1"_qs << 0 << u"x|y"_qs << u"fText"_qs << u"pr|x|y"_qs << u"x|y"_qs;
    QTest::newRow("33 no | yet") << 33 << 11 << 0 << u"pr"_qs << none << 7 << none << 0 << u"s"_qs << u"fText"_qs << u"|s"_qs << u"s"_qs;
    QTest::newRow("44 prompt") << 44 << 11 << 0 << u"find|cfg"_qs << none << 1 << u"find"_qs << 0 << u"x"_qs << u"fText"_qs << u"x|cfg"_qs << u"x"_qs;
    QTest::newRow("37 prompt") << 37 << 11 << 0 << none << u"q|set"_qs << 1 << u"q"_qs << 0 << u"r"_qs << u"fTimeoutLabel"_qs << u"r|set"_qs << u"r"_qs;
    QTest::newRow("38 settings") << 38 << 11 << 0 << none << u"q|set"_qs << 7 << u"set"_qs << 0 << u"s2"_qs << u"fTimeoutLabel"_qs << u"q|s2"_qs << u"s2"_qs;
    QTest::newRow("37 value is text") << 37 << 11 << 0 << none << none << 14 << u"t2"_qs << 0 << u"v"_qs << u"fText2"_qs << u"v"_qs << u"v"_qs;
    // With fParam5 at 1 the picture is read from fExecValue, while a write goes to fText. The read
    // after the write therefore still gives "ev", although the stored picture has changed.
    QTest::newRow("37 run-time picture") << 37 << 11 << 1 << u"stored"_qs << none << 17 << u"ev"_qs << 0 << u"new"_qs << u"fText"_qs << u"new"_qs << u"ev"_qs;
    // The rectangle has no text form, so the read is empty and the write leaves fParam3 at 33.
    // GetFieldValueRect(), tested in bitmapField(), is the way to read it.
    QTest::newRow("37 no rect text") << 37 << 11 << 0 << none << none << 26 << none << 0 << u"1"_qs << u"fParam3"_qs << u"33"_qs << none;
    // Web extraction: parameters depend on fParam1; the value before the first "|" has its escapes decoded.
    QTest::newRow("42 parameters only") << 42 << 0 << 0 << none << u"a|b"_qs << 7 << u"a|b"_qs << 0 << u"z"_qs << u"fTimeoutLabel"_qs << u"z"_qs << u"z"_qs;
    // With fParam1 at 1 the label holds a value and the parameters, and a write to the parameters
    // leaves the value's escape as two characters, backslash and n.
    QTest::newRow("42 value and parameters") << 42 << 1 << 0 << none << u"v\\n|p"_qs << 7 << u"p"_qs << 0 << u"q"_qs << u"fTimeoutLabel"_qs << u"v\\n|q"_qs << u"q"_qs;
    // The read turns the stored backslash and n into a line feed. The write is dropped, so the
    // label keeps its escaped form.
    QTest::newRow("42 value") << 42 << 1 << 0 << none << u"v\\n|p"_qs << 14 << u"v\n"_qs << 0 << u"w"_qs << u"fTimeoutLabel"_qs << u"v\\n|p"_qs << u"v\n"_qs;
    // Without a "|" the whole label counts as parameters. Writing them puts a "|" in front, which
    // makes the value part empty and the new text clearly the parameters.
    QTest::newRow("42 all when no |") << 42 << 1 << 0 << none << u"only"_qs << 7 << u"only"_qs << 0 << u"q"_qs << u"fTimeoutLabel"_qs << u"|q"_qs << u"q"_qs;
    QTest::newRow("42 text") << 42 << 1 << 0 << u"http://x"_qs << none << 1 << u"http://x"_qs << 0 << u"u"_qs << u"fText"_qs << u"u"_qs << u"u"_qs;
    // Result variables and targets.
    QTest::newRow("27 result variable") << 27 << 11 << 0 << none << none << 1 << u"tgt"_qs << 0 << u"v"_qs << u"fTargetLabel"_qs << u"v"_qs << u"v"_qs;
    // Fields 1 and 5 show the same member for this kind, but it can be written through field 1
    // alone. The pair of rows guards against opening the second way in.
    QTest::newRow("27 target read-only") << 27 << 11 << 0 << none << none << 5 << u"tgt"_qs << 0 << u"v"_qs << u"fTargetLabel"_qs << u"tgt"_qs << u"tgt"_qs;
    QTest::newRow("21 target read-only") << 21 << 11 << 0 << none << none << 5 << u"tgt"_qs << 0 << u"v"_qs << u"fTargetLabel"_qs << u"tgt"_qs << u"tgt"_qs;
    QTest::newRow("30 target") << 30 << 11 << 0 << none << none << 5 << u"tgt"_qs << 0 << u"L"_qs << u"fTargetLabel"_qs << u"L"_qs << u"L"_qs;
    QTest::newRow("11 target in text") << 11 << 11 << 0 << u"Loop"_qs << none << 5 << u"Loop"_qs << 0 << u"L"_qs << u"fText"_qs << u"L"_qs << u"L"_qs;
    QTest::newRow("12 time-out target") << 12 << 11 << 0 << none << u"T"_qs << 6 << u"T"_qs << 0 << u"U"_qs << u"fTimeoutLabel"_qs << u"U"_qs << u"U"_qs;
    QTest::newRow("12 count") << 12 << 11 << 0 << none << none << 9 << u"7"_qs << 7 << u"10"_qs << u"fDelay"_qs << QString::number(MakeLong(10, 3)) << u"10"_qs;
    // fTargetLabel holds "tgt" here, but the kind has no jump target, so the member must neither
    // show through the field nor be changed by it.
    QTest::newRow("5 no target") << 5 << 11 << 0 << none << none << 5 << none << 0 << u"L"_qs << u"fTargetLabel"_qs << u"tgt"_qs << none;
    // Fields every kind has.
    QTest::newRow("34 label") << 34 << 11 << 0 << none << none << 4 << u"lbl"_qs << 0 << u"L2"_qs << u"fLabelName"_qs << u"L2"_qs << u"L2"_qs;
    QTest::newRow("28 comment") << 28 << 11 << 0 << none << none << 8 << u"cmt"_qs << 0 << u"c2"_qs << u"fComment"_qs << u"c2"_qs << u"c2"_qs;
    QTest::newRow("17 picture text") << 17 << 11 << 0 << u"pic"_qs << none << 17 << u"pic"_qs << 0 << u"p2"_qs << u"fText"_qs << u"p2"_qs << u"p2"_qs;
    QTest::newRow("10 text") << 10 << 11 << 0 << u"hello"_qs << none << 1 << u"hello"_qs << 0 << u"bye"_qs << u"fText"_qs << u"bye"_qs << u"bye"_qs;
    QTest::newRow("field 0 has no value") << 10 << 11 << 0 << u"hello"_qs << none << 0 << none << 0 << u"x"_qs << u"fText"_qs << u"hello"_qs << none;
    QTest::newRow("id beyond the catalogue") << 0 << 11 << 0 << none << none << 27 << none << 0 << u"x"_qs << u"fParam1"_qs << u"11"_qs << none;
    QTest::newRow("kind byte out of range") << 100 << 11 << 0 << u"t"_qs << none << 1 << none << 0 << u"x"_qs << u"fText"_qs << u"t"_qs << none;
    // clang-format on
}

// Checks the raw member before reading the field back, because the two can rightly differ: "7
// maximum" stores 9 in fParam2 and still reads 50. The expected values are fetched by QTEST
// through their column names, so they need no QFETCH.
void TestActionFields::fieldView()
{
    QFETCH(int, kind);
    QFETCH(int, p1);
    QFETCH(int, p5);
    QFETCH(QString, text);
    QFETCH(QString, timeout);
    QFETCH(int, field);
    QFETCH(QString, write);
    QFETCH(QString, member);
    const auto f = TActionField(field);
    auto a = probe(kind, p1, p5, text, timeout);
    QTEST(a->GetFieldValueText(f), "readText");
    QTEST(a->GetFieldValueInt(f), "readInt");
    a->SetFieldValueText(f, write);
    // The fetched column `member` hides the helper function of the same name; the leading :: is
    // needed to reach the function.
    QTEST(::member(*a, member), "memberAfter");
    QTEST(a->GetFieldValueText(f), "readAfter");
}

void TestActionFields::kindsWithoutFields()
{
    // Kinds that use none of the kind-specific fields: only label, comment, key count and picture text read,
    // and writing any other field changes nothing.
    for (int kind : {-1, 13, 45}) {
        // Goes one id past each end of the catalogue, so unknown fields are covered together with
        // the known ones.
        for (int field = Field::First - 1; field <= Field::Last + 1; ++field) {
            const auto f = TActionField(field);
            auto a = probe(kind, 11, 0, u"t"_qs, u"o"_qs);
            const bool universal = f == Field::Label || f == Field::Comment || f == Field::KeyCount || f == Field::Image;
            if (universal)
                continue;
            QVERIFY2(a->GetFieldValueText(f).isEmpty(), qPrintable(u"%1/%2"_qs.arg(kind).arg(field)));
            QCOMPARE(a->GetFieldValueInt(f), 0);
            // A second action with the same starting values serves as the reference. Comparing
            // whole actions finds a stray write to members that the field itself would not show.
            auto before = probe(kind, 11, 0, u"t"_qs, u"o"_qs);
            a->SetFieldValueText(f, u"7"_qs);
            a->SetFieldValueInt(f, 7);
            QVERIFY(a->IsEqual(before.get()));
        }
    }
}

void TestActionFields::fieldCatalogue()
{
    for (int id = Field::First; id <= Field::Last; ++id) {
        const ActionFieldInfo* info = actionFieldInfo(id);
        QVERIFY(info);
        QCOMPARE(int(info->id), id);
        // Ids 0 to 17 have consecutive display texts, so id 5 must give 1233 + 5 = 1238. The other
        // ids have none, which is stored as 0. Inserting a field in the middle would shift the
        // numbers and fail here.
        QCOMPARE(info->displayText, id >= 0 && id <= 17 ? 1233 + id : 0);
        // The gaps in the integer ranges are deliberate: 17 is the picture and 26 the rectangle,
        // and neither is a plain number.
        QCOMPARE(info->isInteger, (id >= 9 && id <= 16) || (id >= 18 && id <= 25));
    }
    QVERIFY(!actionFieldInfo(-2));
    QVERIFY(!actionFieldInfo(27));
    std::int32_t v = 3;
    // 2147483648 is one more than the largest 32-bit value and must be refused, not wrapped. The
    // smallest value, -2147483648, has no positive counterpart in 32 bits and must still parse.
    QVERIFY(!ParseDecimalInt(u"2147483648"_qs, v));
    QVERIFY(ParseDecimalInt(u"-2147483648"_qs, v));
    QCOMPARE(v, std::numeric_limits<std::int32_t>::min());
    // Number texts are strict: an empty text, a lone sign, a leading blank, an exponent and the
    // two hexadecimal spellings all count as no number and give 0, without using the digits that
    // would parse.
    for (const QString& bad : {u""_qs, u"-"_qs, u" 1"_qs, u"1e3"_qs, u"$10"_qs, u"0x10"_qs})
        QCOMPARE(DecimalIntOrZero(bad), 0);
}

void TestActionFields::modifierChain()
{
    // Increment by 5 twice, then randomize 1..3 added: X + 10 + r. Later modifiers work on earlier results.
    auto target = probe(0, 100, 0, {}, {});
    auto inc = modifier(22, Field::X);
    inc->fParam1 = 5;
    // The step is applied fCount times, so this modifier adds 2 * 5 = 10.
    inc->fCount = 2;
    auto rnd = modifier(21, Field::X);
    rnd->fParam1 = 3;
    rnd->fParam2 = 1;
    rnd->fParam3 = 2; // the interpreter's draw
    rnd->fParam4 = MakeLong(1, 0); // add, no redraw
    auto other = modifier(22, Field::Y); // another field: no effect on X
    other->fParam1 = 1000;
    // The queue takes plain pointers and the test keeps ownership, so each modifier must stay
    // alive while it is to have an effect. They are applied in the order in which they were added.
    PendingModifiers().Add(inc.get());
    PendingModifiers().Add(rnd.get());
    PendingModifiers().Add(other.get());
    // 100 + 10 from the increment + 2 from the stored draw = 112. The 1000 queued for Y must not
    // appear.
    QCOMPARE(target->GetFieldValueInt(Field::X), 112);
    QCOMPARE(target->GetFieldValueText(Field::X), u"112"_qs);
    QCOMPARE(target->fParam1, 100); // the stored value is not changed
    // Not-applicable fields take no modifiers as numbers.
    auto keys = probe(5, 1, 0, {}, {});
    // Kind 5 has no X. The read must stop at 0 before the queued modifiers are applied; otherwise
    // it would give 12.
    QCOMPARE(keys->GetFieldValueInt(Field::X), 0);
    // Random steps: the sum of fCount draws below |step|.
    inc->fParam1 = -4;
    // Turns the fixed step into random ones. With step -4 and count 2, the scripted draws 1 and 3
    // are added as they come, so the sign of the step does not matter: 100 + 1 + 3 + 2 = 106. The
    // randomizer has no redraw flag and uses none of the scripted numbers.
    inc->fParam4 = 1;
    m_random.script({1, 3});
    QCOMPARE(target->GetFieldValueInt(Field::X), 100 + 1 + 3 + 2);
}

void TestActionFields::randomizeRedraw()
{
    auto target = probe(9, 10, 0, {}, {});
    auto rnd = modifier(21, Field::X);
    rnd->fParam1 = 5;
    rnd->fParam2 = 2; // bounds in either order: draws 2..5
    rnd->fParam3 = 4;
    PendingModifiers().Add(rnd.get());
    // Without the redraw flag every read gives the interpreter's draw, replacing the value.
    QCOMPARE(target->GetFieldValueInt(Field::X), 4);
    QCOMPARE(target->GetFieldValueInt(Field::X), 4);
    // With it, every read draws anew and keeps the draw in the modifier.
    rnd->fParam4 = MakeLong(0, 1);
    // A draw is an offset from the lower bound 2, so 3, 0 and 3 become 5, 2 and 5. Reading as text
    // takes a draw as well, which is why three numbers are needed for two number reads and one
    // text read.
    m_random.script({3, 0, 3});
    QCOMPARE(target->GetFieldValueInt(Field::X), 5);
    // The modifier itself is changed by a read: the stored draw goes from 4 to 5.
    QCOMPARE(rnd->fParam3, 5);
    QCOMPARE(target->GetFieldValueInt(Field::X), 2);
    QCOMPARE(target->GetFieldValueText(Field::X), u"5"_qs);
    // Extreme bounds: the range is computed without overflow.
    rnd->fParam1 = std::numeric_limits<std::int32_t>::min();
    rnd->fParam2 = std::numeric_limits<std::int32_t>::max();
    m_random.script({0});
    QCOMPARE(target->GetFieldValueInt(Field::X), std::numeric_limits<std::int32_t>::min());
}

// Items are separated by CR and positions count from 1. The text and number columns are expected
// from the same list entry, once through a text field and once through X.
void TestActionFields::listModifiers_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("first") << u"7\r8\r9"_qs << 1 << false << u"7"_qs << 7;
    QTest::newRow("beyond, no wrap") << u"7\r8\r9"_qs << 4 << false << QString() << 0;
    QTest::newRow("beyond, wrap") << u"7\r8\r9"_qs << 4 << true << u"7"_qs << 7;
    // Wrapping counts on from the end of the list: position 8 in three items is index (8 - 1) mod
    // 3 = 1, the second item.
    QTest::newRow("wrap twice") << u"7\r8\r9"_qs << 8 << true << u"8"_qs << 8;
    // The closing CR ends the second item and does not open a third. The list has two items, so
    // position 3 wraps round to the first.
    QTest::newRow("trailing CR is no item") << u"7\r8\r"_qs << 3 << true << u"7"_qs << 7;
    QTest::newRow("empty line counts") << u"7\r\r9"_qs << 2 << false << QString() << 0;
    QTest::newRow("escapes decoded in text") << u"a\\tb\r2"_qs << 1 << false << u"a\tb"_qs << 0;
    // The number read drops the LF and joins the digits to 12, while the text read keeps the line
    // feed.
    QTest::newRow("LF removed for numbers") << u"1\n2\r3"_qs << 1 << false << u"1\n2"_qs << 12;
    // Wrapping over no items must not divide by zero; the result is empty, as it is for position 0
    // in the next row.
    QTest::newRow("empty list") << QString() << 1 << true << QString() << 0;
    QTest::newRow("position 0") << u"7\r8"_qs << 0 << true << QString() << 0;
}

// The target's own text is "orig", so an empty expected result proves that a position without an
// item replaces the value with nothing instead of leaving it alone.
void TestActionFields::listModifiers()
{
    QFETCH(QString, list);
    QFETCH(int, position);
    QFETCH(bool, wrap);
    auto target = probe(10, 0, 0, u"orig"_qs, {});
    auto m = modifier(23, Field::Text);
    // The list is in fExecValue, the position in fCount and the wrap flag in fParam3.
    m->fExecValue = list;
    m->fCount = position;
    m->fParam3 = wrap ? 1 : 0;
    PendingModifiers().Add(m.get());
    QTEST(target->GetFieldValueText(Field::Text), "text");
    auto mover = probe(0, 0, 0, {}, {});
    // Points the same queued modifier at X, so the number path runs on the same list. The change
    // takes effect at once because the queue refers to this object.
    m->fParam5 = MakeLong(Field::X, 0);
    QTEST(mover->GetFieldValueInt(Field::X), "number");
}

void TestActionFields::listFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.txt"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Mixes CRLF, LF and CR on purpose: each must end one line, and CRLF must not count as two.
    // The file is opened without text mode, so these bytes are written as given.
    file.write("one\r\ntwo\nthree\rfour\\t\r\n");
    // Closing flushes the bytes to disk before the modifier opens the file by its path.
    file.close();
    auto target = probe(10, 0, 0, u"orig"_qs, {});
    auto m = modifier(43, Field::Text);
    m->fParam4 = 1;
    m->fExecValue = u"  "_qs + path + u" "_qs; // the file name is trimmed
    PendingModifiers().Add(m.get());
    // The file has four lines, so position 5 is empty. The fourth keeps its backslash and t,
    // unlike the items of the kind 23 list, whose escapes are decoded.
    const QStringList expected{u"one"_qs, u"two"_qs, u"three"_qs, u"four\\t"_qs, QString()};
    for (int i = 1; i <= 5; ++i) {
        m->fCount = i;
        QCOMPARE(target->GetFieldValueText(Field::Text), expected[i - 1]); // taken as it is: no escapes
    }
    m->fExecValue = dir.filePath(u"missing.txt"_qs);
    m->fCount = 1;
    // A file that cannot be found gives an empty value, not the action's own "orig"; as a number,
    // below, it gives 0 and not the stored 9.
    QCOMPARE(target->GetFieldValueText(Field::Text), QString());
    m->fParam5 = MakeLong(Field::X, 0);
    auto mover = probe(0, 9, 0, {}, {});
    QCOMPARE(mover->GetFieldValueInt(Field::X), 0);
}

void TestActionFields::variableModifiersAndTokens()
{
    auto target = probe(10, 0, 0, u"Hi {#get NAME}"_qs, {});
    QCOMPARE(target->GetFieldValueText(Field::Text), u"Hi {#get NAME}"_qs); // unknown variable: as stored
    m_textVars.insert(u"NAME"_qs, u"Ann"_qs);
    QCOMPARE(target->GetFieldValueText(Field::Text), u"Hi Ann"_qs);

    // A kind 25 modifier binds the field to the variable named in its fText.
    auto m = modifier(25, Field::Text);
    m->fText = u"V"_qs;
    PendingModifiers().Add(m.get());
    QCOMPARE(target->GetFieldValueText(Field::Text), u"Hi Ann"_qs); // V has no value: unchanged
    m_byteVars.insert(u"V"_qs, QByteArray("\x01\x02\x03", 3));
    // V is known as bytes alone, so the text read shows them in Base64: 01 02 03 becomes "AQID".
    QCOMPARE(target->GetFieldValueText(Field::Text), u"AQID"_qs);
    // Tokens are expanded after the modifiers, so a value that holds a token gets it expanded.
    m_textVars.insert(u"V"_qs, u"{#get NAME}!"_qs);
    QCOMPARE(target->GetFieldValueText(Field::Text), u"Ann!"_qs);
    // The picture field never expands tokens.
    auto picture = probe(17, 0, 0, u"{#get NAME}"_qs, {});
    QCOMPARE(picture->GetFieldValueText(Field::Image), u"{#get NAME}"_qs);
    // As a number: the variable's text as a decimal integer, 0 when it is not one.
    m->fParam5 = MakeLong(Field::X, 0);
    auto mover = probe(0, 9, 0, {}, {});
    // V still holds "{#get NAME}!", which is no number. A known variable with unusable text gives
    // 0, whereas an unknown one would leave the stored 9.
    QCOMPARE(mover->GetFieldValueInt(Field::X), 0);
    m_textVars.insert(u"V"_qs, u"-17"_qs);
    QCOMPARE(mover->GetFieldValueInt(Field::X), -17);
    // An empty reader knows no variable and expands nothing.
    SetVariableReader({});
    // With nothing to answer for V or NAME, both the binding and the token have no effect and the
    // stored values come through.
    QCOMPARE(target->GetFieldValueText(Field::Text), u"Hi {#get NAME}"_qs);
    QCOMPARE(mover->GetFieldValueInt(Field::X), 9);
    // By default the process-wide store answers, and tokens are expanded with its values.
    RestoreStoreVariableReader();
    QCOMPARE(target->GetFieldValueText(Field::Text), u"Hi "_qs); // an unknown variable expands to nothing
    VariableStore().SetVariable(u"NAME"_qs, u"Bo"_qs);
    QCOMPARE(target->GetFieldValueText(Field::Text), u"Hi Bo"_qs);
    VariableStore().SetVariable(u"V"_qs, u"41"_qs);
    QCOMPARE(mover->GetFieldValueInt(Field::X), 41);
    VariableStore().SetVariableBytes(u"V"_qs, QByteArray("\xff", 1));
    // Points the binding back at the text field. The single byte FF is not valid UTF-8, so it too
    // is shown in Base64, as "/w==".
    m->fParam5 = MakeLong(Field::Text, 0);
    QCOMPARE(target->GetFieldValueText(Field::Text), u"/w=="_qs);
}

// Follows a modifier through the queue: adding, deleting by index, destruction of a queued action
// and clearing. After each step a read of X shows which modifiers still count.
void TestActionFields::modifiersQueuedAppliedCleared()
{
    auto target = probe(0, 10, 0, {}, {});
    auto inc = modifier(22, Field::X);
    inc->fParam1 = 1;
    inc->fCount = 1;
    QVERIFY(IsParamModifierAction(inc.get()));
    QVERIFY(!IsParamModifierAction(target.get()));
    QVERIFY(!IsParamModifierAction(nullptr));
    PendingModifiers().Add(inc.get());
    PendingModifiers().Add(nullptr); // ignored
    QCOMPARE(PendingModifiers().Count(), 1);
    QCOMPARE(target->GetFieldValueInt(Field::X), 11);
    auto second = modifier(22, Field::X);
    second->fParam1 = 100;
    PendingModifiers().Add(second.get());
    // 10 + 1 + 100: both increments work on the same field, one after the other.
    QCOMPARE(target->GetFieldValueInt(Field::X), 111);
    PendingModifiers().Delete(0);
    // Deleting entry 0 takes out the increment of 1 and leaves 10 + 100. The action itself stays
    // alive, since the test owns it and queues it again further down.
    QCOMPARE(target->GetFieldValueInt(Field::X), 110);
    // A queued modifier that is freed leaves the list: no read touches freed memory (ASan).
    second.reset();
    QCOMPARE(PendingModifiers().Count(), 0);
    QCOMPARE(target->GetFieldValueInt(Field::X), 10);
    PendingModifiers().Add(inc.get());
    PendingModifiers().Clear();
    QCOMPARE(target->GetFieldValueInt(Field::X), 10);
}

void TestActionFields::bitmapField()
{
    // The two pictures differ in size, so a size check is enough to tell the stored one from the
    // one bound through the variable.
    QImage stored(3, 3, QImage::Format_ARGB32);
    stored.fill(Qt::blue);
    QImage other(2, 5, QImage::Format_ARGB32);
    other.fill(Qt::green);
    auto act = probe(17, 0, 0, BitmapToPngText(stored, true), {});
    const QImage first = act->GetFieldValueBitmap(Field::Image);
    QCOMPARE(first.size(), QSize(3, 3));
    // Equal cache keys mean the same image data was handed out again; decoding the PNG text a
    // second time would give a new key.
    QCOMPARE(act->GetFieldValueBitmap(Field::Image).cacheKey(), first.cacheKey()); // the cached picture
    // A binding to a variable holding another picture gives a temporary picture, replaced on the next call.
    auto binding = modifier(25, Field::Image);
    binding->fText = u"PIC"_qs;
    m_byteVars.insert(u"PIC"_qs, BitmapToPngBytes(other));
    PendingModifiers().Add(binding.get());
    const QImage temp = act->GetFieldValueBitmap(Field::Image);
    QCOMPARE(temp.size(), QSize(2, 5));
    QCOMPARE(act->GetFieldValueBitmap(Field::Image).size(), QSize(2, 5));
    PendingModifiers().Clear();
    // The binding must not have replaced the cached picture: once the queue is empty, the very
    // same image comes back.
    QCOMPARE(act->GetFieldValueBitmap(Field::Image).cacheKey(), first.cacheKey());
    auto empty = probe(17, 0, 0, {}, {});
    QVERIFY(empty->GetFieldValueBitmap(Field::Image).isNull());

    auto analysis = probe(37, 0, 0, {}, {});
    // fParam3 packs left and top, fParam4 width and height, each pair with its first value in the
    // low half. That gives QRect(10, 20, 30, 40), whose last two numbers are a size and not a
    // corner.
    analysis->fParam3 = MakeLong(10, 20);
    analysis->fParam4 = MakeLong(30, 40);
    QCOMPARE(analysis->GetFieldValueRect(Field::SearchRect), QRect(10, 20, 30, 40));
    QCOMPARE(analysis->GetFieldValueRect(Field::X), QRect(0, 0, 0, 0));
    // Same numbers, other kind: the rectangle depends on the kind, so fParam3 and fParam4 must not
    // be read as one here.
    analysis->fActionType = 17;
    QCOMPARE(analysis->GetFieldValueRect(Field::SearchRect), QRect(0, 0, 0, 0));
}

// A "*" at an end of the old value leaves that end open; without any, the whole field must match.
// Case is ignored, and just the matched part is replaced: "*WORLD*" turns "Hello World" into
// "Hello X".
void TestActionFields::replaceFieldValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("after");
    QTest::newRow("contains") << u"Hello World"_qs << u"*WORLD*"_qs << true << u"Hello X"_qs;
    QTest::newRow("ends with") << u"Hello World"_qs << u"*world"_qs << true << u"Hello X"_qs;
    QTest::newRow("starts with") << u"Hello World"_qs << u"hello*"_qs << true << u"X World"_qs;
    QTest::newRow("whole") << u"Hello"_qs << u"hello"_qs << true << u"X"_qs;
    QTest::newRow("whole, no match") << u"Hello World"_qs << u"hello"_qs << false << u"Hello World"_qs;
    QTest::newRow("tokens kept") << u"{#get A} and B"_qs << u"*and*"_qs << true << u"{#get A} X B"_qs;
}

void TestActionFields::replaceFieldValue()
{
    QFETCH(QString, text);
    QFETCH(QString, oldValue);
    // Gives the token in the "tokens kept" row a value. Were the search done on expanded text, the
    // stored field would end up with "value of A" in place of its token.
    m_textVars.insert(u"A"_qs, u"value of A"_qs);
    auto act = probe(10, 0, 0, text, {});
    QTEST(act->ReplaceFieldValue(Field::Text, oldValue, u"X"_qs), "replaced");
    QTEST(act->fText, "after");
}

// Covers the sub-actions that bind a field to a variable (kind 25) and those that store a result
// in one (kind 24). Both live in the same list, so each lookup and removal must leave the other
// sort alone.
void TestActionFields::subActions()
{
    auto act = probe(3, 0, 0, {}, {});
    // Without the create flag a missing sub-action is reported as null and nothing is added.
    QCOMPARE(act->VarSubActionForField(Field::X, false), nullptr);
    TMacroAction* x = act->VarSubActionForField(Field::X, true);
    QCOMPARE(int(x->fActionType), 25);
    QCOMPARE(x->fParam5, int(Field::X));
    QCOMPARE(x->fTargetLabel, u"$THIS"_qs);
    x->fText = u"POSX"_qs;
    QCOMPARE(act->VarSubActionForField(Field::X, true), x); // found, not created again
    TMacroAction* source = act->SetVarSubActionForSource(2, true);
    QCOMPARE(int(source->fActionType), 24);
    QCOMPARE(source->fParam1, 2);
    // Gives the kind 24 sub-action the same fParam5 as the binding for X. Lookups and removals by
    // field must therefore check the kind too, or they would pick this one.
    source->fParam5 = Field::X; // a result source that happens to carry the same number
    QCOMPARE(act->SetVarSubActionForSource(2, false), source);
    QCOMPARE(act->SetVarSubActionForSource(3, false), nullptr);
    act->VarSubActionForField(Field::Y, true);
    // The binding for X, the result source and the binding for Y make three; the repeated lookups
    // have added nothing.
    QCOMPARE(act->TrueSubActions().Count(), 3);

    // X is bound to POSX, so the variable's token is given instead of the 5. EndX has no binding,
    // and a null action cannot have one, so both give the number as text.
    QCOMPARE(FieldValueOrVariableText(act.get(), Field::X, 5), u"{#get POSX}"_qs);
    QCOMPARE(FieldValueOrVariableText(act.get(), Field::EndX, 5), u"5"_qs);
    QCOMPARE(FieldValueOrVariableText(nullptr, Field::X, -3), u"-3"_qs);

    act->RemoveSubActionsForField(Field::X); // keeps the result source
    // Three less the binding for X. The result source survives although its fParam5 also says X.
    QCOMPARE(act->TrueSubActions().Count(), 2);
    QCOMPARE(act->VarSubActionForField(Field::X, false), nullptr);
    QCOMPARE(act->SetVarSubActionForSource(2, false), source);
    act->RemoveSubActionsForSource(2);
    QCOMPARE(act->TrueSubActions().Count(), 1);

    MacroActionList list;
    list.Add(std::make_unique<TMacroAction>())->fText = u"copy me"_qs;
    act->SetTrueSubActions(list);
    QCOMPARE(act->TrueSubActions().Count(), 1);
    // The action holds copies: the entry has the same text but another address, so the caller's
    // list keeps its own actions. The count of 1 also shows that the binding for Y was replaced,
    // not added to.
    QVERIFY(act->TrueSubActions()[0] != list[0]);
    QCOMPARE(act->TrueSubActions()[0]->fText, u"copy me"_qs);
}

void TestActionFields::multiEdit_data()
{
    QTest::addColumn<int>("editedKind");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<int>("otherKind");
    QTest::addColumn<bool>("changed"); // a changed value counts even when the other kind lacks the field
    QTest::addColumn<QString>("otherMember");
    QTest::addColumn<QString>("otherAfter");
    // clang-format off
    QTest::newRow("button of a click to a click") << 3 << 18 << u"1"_qs << 3 << true << u"fParam1"_qs << u"1"_qs;
    QTest::newRow("button of a click to a press") << 3 << 18 << u"1"_qs << 1 << true << u"fParam1"_qs << u"1"_qs;
    // A change travels by field and not by member: the X of a click is kept in fParam3, but a move
    // has it in fParam1, so the 5 must arrive there.
    QTest::newRow("click position to a move") << 3 << 10 << u"5"_qs << 0 << true << u"fParam1"_qs << u"5"_qs;
    // The new time-out goes into the low half and the other action keeps its own high half: 3 *
    // 65536 + 30 = 196638.
    QTest::newRow("time-out of a window to a repeat") << 8 << 9 << u"30"_qs << 12 << true << u"fDelay"_qs << QString::number(MakeLong(30, 3));
    // The reverse of the row above is refused, so compatibility between kinds depends on the
    // direction.
    QTest::newRow("repeat count not to a window") << 12 << 9 << u"30"_qs << 8 << false << u"fDelay"_qs << QString::number(MakeLong(7, 3));
    QTest::newRow("target of a pixel wait to OCR") << 9 << 5 << u"L"_qs << 20 << true << u"fTargetLabel"_qs << u"L"_qs;
    // The other kind has no window title. Its picture text must stay, yet the call still reports a
    // change.
    QTest::newRow("window title keeps a picture") << 8 << 2 << u"Title"_qs << 17 << true << u"fText"_qs << u"pic"_qs;
    QTest::newRow("picture to a SmartClick") << 17 << 17 << u"pic2"_qs << 18 << true << u"fText"_qs << u"pic2"_qs;
    QTest::newRow("text output to characters") << 10 << 1 << u"abc"_qs << 6 << true << u"fText"_qs << u"abc"_qs;
    // The prompt moves from fText to fTimeoutLabel, and the other action keeps its own settings
    // "cfg" behind the "|".
    QTest::newRow("AI prompt to image analysis") << 33 << 1 << u"ask"_qs << 37 << true << u"fTimeoutLabel"_qs << u"ask|cfg"_qs;
    QTest::newRow("incompatible kinds") << 10 << 1 << u"abc"_qs << 11 << false << u"fText"_qs << u"pic"_qs;
    // clang-format on
}

// Plays an edit across several selected actions: prev is the edited action before the change,
// source a copy with the change, and other receives just what differs between the two.
void TestActionFields::multiEdit()
{
    QFETCH(int, editedKind);
    QFETCH(int, field);
    QFETCH(QString, newValue);
    QFETCH(int, otherKind);
    QFETCH(QString, otherMember);
    // The text must have the shape of the edited kind: parts for a window change, prompt and
    // settings for the AI kind. Otherwise the written field would not be the one difference
    // between source and prev.
    const QString text = editedKind == 8 ? u"App|Old"_qs : editedKind == 33 ? u"old|s"_qs : u"pic"_qs;
    auto prev = probe(editedKind, 0, 0, text, u"x|cfg"_qs);
    auto source = std::make_unique<TMacroAction>();
    source->Assign(prev.get());
    source->SetFieldValueText(TActionField(field), newValue);
    auto other = probe(otherKind, 0, 0, u"pic"_qs, u"x|cfg"_qs);
    QTEST(other->AssignCompatibleChanges(source.get(), prev.get()), "changed");
    QTEST(member(*other, otherMember), "otherAfter");
}

void TestActionFields::tolerancesAndSums()
{
    // Halves are rounded up: 3.5 becomes 4 and -1.5 becomes -1. A tolerance of 1 therefore stays 1
    // and does not vanish to 0. Doubling does not undo this for odd values: 7 is shown as 4, which
    // doubles to 8.
    const QList<QPair<int, int>> halves{{0, 0}, {1, 1}, {2, 1}, {7, 4}, {-3, -1}};
    for (const auto& [value, shown] : halves)
        QCOMPARE(HalveTolerance(value), shown);
    QCOMPARE(DoubleTolerance(0), 0);
    QCOMPARE(DoubleTolerance(4), 8);
    // No draws give an empty sum of 0, and nothing is scripted here for the generator to hand out.
    QCOMPARE(RandomSum(10, 0), 0);
    QCOMPARE(RandomSum(1, 5), 0); // every draw below 1 is 0
    m_random.script({4, 9, 2});
    // Three draws below 10 are added up: 4 + 9 + 2 = 15.
    QCOMPARE(RandomSum(10, 3), 15);
}

// Runs the tests under a QCoreApplication, so no display is needed; the QImage work above does
// without one.
QTEST_GUILESS_MAIN(TestActionFields)
#include "TestActionFields.moc"
