// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/MacroActions.h"
#include "model/Translate.h"

#include <QTest>

#include <memory>

using namespace qv;

namespace {

/// Appends a visible action of `kind` with the given label and comment.
TMacroAction* addAction(TMacroFile& doc, int kind, const QString& label = {}, const QString& comment = {})
{
    // Passing &doc makes the new action belong to this document; the constructor without an
    // argument would take the current one instead.
    auto act = std::make_unique<TMacroAction>(&doc);
    // The kind comes first because SetActionType writes that kind's defaults. The label is then
    // stored directly in its field, so no label events fire.
    act->SetActionType(TActionType(kind));
    act->fLabelName = label;
    act->fComment = comment;
    act->fVisible = true;
    // The list takes ownership and hands back a plain pointer, which callers use to adjust further
    // fields. It must not be used once the action has left the list or the document is gone.
    return doc.ActionList().Add(std::move(act));
}

} // namespace

// Each test builds its own documents on the stack, and there is no init or cleanup slot. A test
// that changes process-wide state, such as the current macro or the text provider, therefore has
// to put it back itself. A slot named with _data supplies the rows for the slot of the same name,
// which runs once per row.
class TestMacroFile : public QObject
{
    Q_OBJECT

private slots:
    void clearRestoresSettings();
    void filters_data();
    void filters();
    void jumpTargets_data();
    void jumpTargets();
    void prefixSearches_data();
    void prefixSearches();
    void otherSearches();
    void playStatusOfNestedDocuments();
    void targetLabelTexts_data();
    void targetLabelTexts();
    void translatedTargetLabel();
};

// Settings are first moved away from the values expected afterwards, so a Clear that skipped one
// would show up. File name, loaded flag and loaded count must survive, while the actions go and
// the settings return to their defaults.
void TestMacroFile::clearRestoresSettings()
{
    TMacroFile doc;
    addAction(doc, 7, u"L"_qs);
    doc.fFileName = u"/tmp/x.qvf"_qs;
    doc.fLoaded = true;
    doc.fLoadedVisibleCount = 4;
    doc.SetSpeed(250);
    doc.SetDocRepeatCount(3);
    doc.SetCmdExtraData(0x7E00);
    doc.SetPathMode(kPathModeSpline);
    doc.SetSaveMousePath(false);
    doc.SetRelativeMouseMove(true);
    doc.SetActiveActions(0);
    // Far below the 40000 checked after Clear, so a date left untouched fails the comparison.
    doc.fCreateDate = 1.0;
    doc.Clear();
    QCOMPARE(doc.ActionList().Count(), 0);
    QCOMPARE(doc.FileName(), u"/tmp/x.qvf"_qs);
    QVERIFY(doc.Loaded());
    QCOMPARE(doc.LoadedVisibleCount(), 4);
    QCOMPARE(doc.Speed(), 100);
    QCOMPARE(doc.DocRepeatCount(), 1);
    QCOMPARE(doc.CmdExtraData(), std::uint16_t(0));
    QCOMPARE(doc.PathMode(), kPathModeAsRecorded);
    QVERIFY(doc.SaveMousePath());
    QVERIFY(!doc.RelativeMouseMove());
    QVERIFY(doc.CreateDate() > 40000); // now, not the old value
    // The mask has bits 0 to 45 set except bit 13, one bit per kind; the kind 13 and kind 45
    // checks below probe the same value through IsKindActive.
    QCOMPARE(doc.ActiveActions(), std::uint64_t(0x3FFFFFFFDFFF));
    QVERIFY(doc.ShowMouseMoves() && doc.ShowMouseClicks() && doc.ShowKeys() && doc.ShowSleeps()
            && doc.ShowFocus() && doc.ShowNotifs());
    QVERIFY(!doc.IsKindActive(13));
    QVERIFY(doc.IsKindActive(45));
    // 46 and 63 fit into the 64-bit mask but have no bit set. Shifting by -1, 64 or 127 would be
    // undefined in C++, so these must be answered by a range check, not by a shift.
    for (int outside : {-1, 46, 63, 64, 127})
        QVERIFY(!doc.IsKindActive(outside));
    // A fresh document starts as not loaded, which proves that the true seen after Clear was the
    // value set above.
    QVERIFY(!TMacroFile().Loaded());
}

// The read and write sets differ on purpose for two filters: ShowSleeps looks at bit 7 but
// switches 7, 14 and 15, and ShowFocus looks at bit 8 but switches 8 and 16.
void TestMacroFile::filters_data()
{
    // Index into the getter and setter arrays in filters(), so the rows and both arrays must keep
    // the same order.
    QTest::addColumn<int>("property");
    QTest::addColumn<QList<int>>("readBits");
    QTest::addColumn<QList<int>>("writeBits");
    QTest::newRow("ShowMouseMoves") << 0 << QList<int>{0} << QList<int>{0};
    QTest::newRow("ShowMouseClicks") << 1 << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
    QTest::newRow("ShowKeys") << 2 << QList<int>{4, 5, 6, 10} << QList<int>{4, 5, 6, 10};
    QTest::newRow("ShowSleeps") << 3 << QList<int>{7} << QList<int>{7, 14, 15};
    QTest::newRow("ShowFocus") << 4 << QList<int>{8} << QList<int>{8, 16};
    QTest::newRow("ShowNotifs") << 5 << QList<int>{30, 31} << QList<int>{30, 31};
}

void TestMacroFile::filters()
{
    QFETCH(int, property);
    QFETCH(QList<int>, readBits);
    QFETCH(QList<int>, writeBits);
    using Getter = bool (TMacroFile::*)() const noexcept;
    using Setter = void (TMacroFile::*)(bool) noexcept;
    // noexcept is part of the pointer types since C++17, so an accessor that loses it no longer
    // compiles here.
    const Getter getters[] = {&TMacroFile::ShowMouseMoves, &TMacroFile::ShowMouseClicks, &TMacroFile::ShowKeys,
                              &TMacroFile::ShowSleeps,     &TMacroFile::ShowFocus,       &TMacroFile::ShowNotifs};
    const Setter setters[] = {&TMacroFile::SetShowMouseMoves, &TMacroFile::SetShowMouseClicks,
                              &TMacroFile::SetShowKeys,       &TMacroFile::SetShowSleeps,
                              &TMacroFile::SetShowFocus,      &TMacroFile::SetShowNotifs};
    TMacroFile doc;
    const Getter get = getters[property];
    const Setter set = setters[property];

    // Reading needs every read bit: with one missing it is False.
    std::uint64_t all = 0;
    for (int bit : readBits)
        all |= std::uint64_t(1) << bit;
    for (int missing : readBits) {
        // For ShowKeys, bits 4, 5, 6 and 10 give 0x470; leaving out bit 5 gives 0x450, and the
        // getter must say false although three bits remain. With a single read bit the mask
        // becomes 0.
        doc.SetActiveActions(all & ~(std::uint64_t(1) << missing));
        QVERIFY(!(doc.*get)());
    }
    // Only the read bits are set, so ShowSleeps must be true here even with 14 and 15 clear.
    doc.SetActiveActions(all);
    QVERIFY((doc.*get)());

    // Writing switches exactly the write bits (kind 13 among the untouched ones).
    const std::uint64_t full = TMacroFile::kDefaultActiveActions | (std::uint64_t(1) << 13);
    doc.SetActiveActions(full);
    (doc.*set)(false);
    std::uint64_t expected = full;
    for (int bit : writeBits)
        expected &= ~(std::uint64_t(1) << bit);
    QCOMPARE(doc.ActiveActions(), expected);
    // The opposite start shows that switching on adds nothing beyond the write bits: ShowFocus
    // turns 0 into 0x10100.
    doc.SetActiveActions(0);
    (doc.*set)(true);
    expected = 0;
    for (int bit : writeBits)
        expected |= std::uint64_t(1) << bit;
    QCOMPARE(doc.ActiveActions(), expected);
}

// Results are list indexes. $END gives 10, one past the last action, while -1 means there is
// nowhere to go, both for $NONE and for an unknown label.
void TestMacroFile::jumpTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    // Ten actions; labels "Loop" at 3, "$end" at 7 and "Loop" again at 8.
    QTest::newRow("empty") << QString() << 4 << 5;
    QTest::newRow("$NEXT") << u"$NEXT"_qs << 4 << 5;
    QTest::newRow("$START") << u"$START"_qs << 4 << 0;
    QTest::newRow("$END") << u"$END"_qs << 4 << 10;
    QTest::newRow("$THIS") << u"$THIS"_qs << 4 << 4;
    QTest::newRow("$NONE") << u"$NONE"_qs << 4 << -1;
    // Starting from 9 still finds 3: a label jump searches the whole list from the top, not onward
    // from the current action.
    QTest::newRow("label, first one") << u"Loop"_qs << 9 << 3;
    QTest::newRow("label is case-sensitive") << u"loop"_qs << 0 << -1;
    QTest::newRow("lower-case token is a label") << u"$end"_qs << 0 << 7;
    QTest::newRow("lower-case token without label") << u"$next"_qs << 0 << -1;
    QTest::newRow("missing label") << u"Nowhere"_qs << 2 << -1;
}

void TestMacroFile::jumpTargets()
{
    QFETCH(QString, target);
    QFETCH(int, current);
    TMacroFile doc;
    for (int i = 0; i < 10; ++i)
        addAction(doc, 7, i == 3 || i == 8 ? u"Loop"_qs : i == 7 ? u"$end"_qs : QString());
    QTEST(doc.FindActionWithLabelEx(target, current), "expected");
    // Unlike the jump lookup, this search begins at the given index and does not wrap: from 4 it
    // passes over the label at 3 and finds 8, and from 9 nothing is left.
    QCOMPARE(doc.FindActionWithLabel(u"Loop"_qs, 4), 8);
    QCOMPARE(doc.FindActionWithLabel(u"Loop"_qs, 9), -1);
}

void TestMacroFile::prefixSearches_data()
{
    QTest::addColumn<bool>("onComments");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("expected");
    // Ten actions; "Loop" at 2 and "Lower" at 7, as labels and as comments.
    for (bool comments : {false, true}) {
        const char* what = comments ? "comment" : "label";
        QTest::addRow("%s fwd from 5", what) << comments << false << u"Lo"_qs << 5 << true << 7;
        QTest::addRow("%s fwd wraps from 8", what) << comments << false << u"Lo"_qs << 8 << true << 2;
        QTest::addRow("%s fwd no wrap from 8", what) << comments << false << u"Lo"_qs << 8 << false << -1;
        // The start index itself is examined, so a caller looking for the next match has to pass
        // the index after the last hit.
        QTest::addRow("%s fwd starts at from", what) << comments << false << u"Lo"_qs << 7 << false << 7;
        QTest::addRow("%s fwd beyond list", what) << comments << false << u"Lo"_qs << 20 << false << -1;
        QTest::addRow("%s fwd beyond list wraps", what) << comments << false << u"Lo"_qs << 20 << true << 2;
        QTest::addRow("%s back from 5", what) << comments << true << u"Lo"_qs << 5 << true << 2;
        QTest::addRow("%s back wraps from 1", what) << comments << true << u"Lo"_qs << 1 << true << 7;
        QTest::addRow("%s back no wrap from 1", what) << comments << true << u"Lo"_qs << 1 << false << -1;
        // Going backwards, a start past the end is pulled back to the last action, so 7 is found
        // without wrapping. Going forwards, the same start finds nothing unless wrap is on.
        QTest::addRow("%s back beyond list", what) << comments << true << u"Low"_qs << 20 << false << 7;
        QTest::addRow("%s case-sensitive", what) << comments << false << u"lo"_qs << 0 << true << -1;
        // Guards against comparing only the shared length, which would let "Loop" match "Loops".
        QTest::addRow("%s longer than text", what) << comments << false << u"Loops"_qs << 0 << true << -1;
    }
}

void TestMacroFile::prefixSearches()
{
    QFETCH(bool, onComments);
    QFETCH(bool, backwards);
    QFETCH(QString, prefix);
    QFETCH(int, from);
    QFETCH(bool, wrap);
    TMacroFile doc;
    for (int i = 0; i < 10; ++i) {
        const QString text = i == 2 ? u"Loop"_qs : i == 7 ? u"Lower"_qs : QString();
        // The text goes into just one of the two fields, so a search that reads the wrong one
        // finds nothing.
        addAction(doc, 7, onComments ? QString() : text, onComments ? text : QString());
    }
    int found = 0;
    if (onComments)
        found = backwards ? doc.FindActionWithCommentPartBack(prefix, from, wrap)
                          : doc.FindActionWithCommentPart(prefix, from, wrap);
    else
        found = backwards ? doc.FindActionWithLabelPartBack(prefix, from, wrap)
                          : doc.FindActionWithLabelPart(prefix, from, wrap);
    QTEST(found, "expected");
}

void TestMacroFile::otherSearches()
{
    TMacroFile doc;
    addAction(doc, 8)->fEnabled = true;                // 0: window
    addAction(doc, 3, {}, u"click"_qs);                // 1
    addAction(doc, 0)->fVisible = false;               // 2: hidden point
    addAction(doc, 8)->fEnabled = false;               // 3: disabled window
    addAction(doc, 3, {}, u"other"_qs)->fGroup = u"G"_qs; // 4
    addAction(doc, 5)->fIsBreakpoint = false;          // 5

    // An empty search text means any action that has a comment, not one whose comment is empty;
    // otherwise index 0 would be the answer.
    QCOMPARE(doc.FindActionWithComment(QString(), 0), 1);
    QCOMPARE(doc.FindActionWithComment(QString(), 2), 4);
    QCOMPARE(doc.FindActionWithComment(u"other"_qs, 0), 4);
    QCOMPARE(doc.FindActionWithComment(u"Other"_qs, 0), -1);

    QCOMPARE(doc.FindActionAtLineNumber(1), 0);
    QCOMPARE(doc.FindActionAtLineNumber(3), 3); // the hidden point has no line
    QCOMPARE(doc.FindActionAtLineNumber(5), 5);
    QCOMPARE(doc.FindActionAtLineNumber(6), -1);
    QCOMPARE(doc.FindActionAtLineNumber(0), -1);

    QCOMPARE(doc.FindGroupAction(u"G"_qs), doc.ActionList()[4]);
    QCOMPARE(doc.FindGroupAction(u"g"_qs), nullptr);
    // Most actions here have an empty group name, yet an empty name must not match them.
    QCOMPARE(doc.FindGroupAction(QString()), nullptr);

    // The nearest enabled window action before the index; the disabled one at 3 is skipped.
    QCOMPARE(doc.GetWindowForAction(5), doc.ActionList()[0]);
    // Action 0 is itself an enabled window action, but the search looks strictly before the given
    // index.
    QCOMPARE(doc.GetWindowForAction(0), nullptr);
    QCOMPARE(doc.GetWindowForAction(doc.ActionList()[4]), doc.ActionList()[0]);
    // It names the document as its owner but is not in the list, so it has no position to search
    // back from.
    TMacroAction stranger(&doc);
    QCOMPARE(doc.GetWindowForAction(&stranger), nullptr);
    doc.ActionList()[3]->fEnabled = true;
    QCOMPARE(doc.GetWindowForAction(5), doc.ActionList()[3]);
    // An index past the end searches back from the last action.
    QCOMPARE(doc.GetWindowForAction(99), doc.ActionList()[3]);

    QVERIFY(!doc.HasBreakpoints());
    doc.ActionList()[2]->fIsBreakpoint = true; // hidden: does not count
    QVERIFY(!doc.HasBreakpoints());
    doc.ActionList()[5]->fIsBreakpoint = true;
    QVERIFY(doc.HasBreakpoints());
}

// Documents are linked upwards through the action that embeds them, and that action's owner is the
// next document out. Declaring them from the outside in matters: they are destroyed in reverse, so
// an embedding action outlives the document pointing to it.
void TestMacroFile::playStatusOfNestedDocuments()
{
    TMacroFile current;
    SetCurrentMacro(&current);
    TMacroAction* embedOuter = addAction(current, 32);
    current.fPlayPosition = 1;
    current.fLoadedVisibleCount = 2;

    TMacroFile outer; // embedded by the current document: shows its own counters only
    outer.SetParentAction(embedOuter);
    outer.fPlayPosition = 3;
    outer.fLoadedVisibleCount = 12;
    TMacroAction* embedInner = addAction(outer, 32);

    TMacroFile inner; // embedded by a document that is not the current one: outer counters first
    inner.SetParentAction(embedInner);
    inner.fPlayPosition = 5;
    inner.fLoadedVisibleCount = 6;

    QCOMPARE(current.PlayStatus(), u"(1 / 2)"_qs);
    QCOMPARE(outer.PlayStatus(), u"(3 / 12)"_qs);
    // The parent action belongs to outer, which is not current, so outer's counters are put in
    // front. The chain stops there because outer's own parent action belongs to the current
    // document.
    QCOMPARE(inner.PlayStatus(), u"(3 / 12) (5 / 6)"_qs);
    SetCurrentMacro(nullptr);
}

// The two functions rank their inputs differently. The displayed text follows a known token before
// the index, the stored value follows an index of 0 to 2 before the label, which is why "$START"
// with index 2 shows "Start" but stores "$NEXT". Any other index, such as -1 or 5, leaves the
// label to decide.
void TestMacroFile::targetLabelTexts_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("index 0") << u"x"_qs << 0 << u"Start"_qs << u"$START"_qs;
    QTest::newRow("index 1") << u"x"_qs << 1 << u"End"_qs << u"$END"_qs;
    QTest::newRow("index 2") << u"x"_qs << 2 << u"Next"_qs << u"$NEXT"_qs;
    QTest::newRow("token wins over index") << u"$START"_qs << 2 << u"Start"_qs << u"$NEXT"_qs;
    QTest::newRow("stored $END") << u"$END"_qs << -1 << u"End"_qs << u"$END"_qs;
    QTest::newRow("stored $NEXT") << u"$NEXT"_qs << -1 << u"Next"_qs << u"$NEXT"_qs;
    QTest::newRow("label") << u"Loop"_qs << -1 << u"Loop"_qs << u"Loop"_qs;
    QTest::newRow("other token") << u"$THIS"_qs << 5 << u"$THIS"_qs << u"$THIS"_qs;
}

// The English texts expected here hold only while no UI text provider is set.
void TestMacroFile::targetLabelTexts()
{
    QFETCH(QString, label);
    QFETCH(int, index);
    QTEST(GetTargetLabelText(label, index), "text");
    QTEST(GetTargetLabelFromIndex(label, index), "stored");
}

void TestMacroFile::translatedTargetLabel()
{
    // Echoing the id makes the result show which text was requested. The provider is global, so it
    // is removed again below, which also checks the fallback to the built-in English.
    SetUiTextProvider([](int id) { return u"T%1"_qs.arg(id); });
    QCOMPARE(GetTargetLabelText(u"$END"_qs, -1), u"T1141"_qs);
    SetUiTextProvider(nullptr);
    QCOMPARE(GetTargetLabelText(u"$END"_qs, -1), u"End"_qs);
}

QTEST_GUILESS_MAIN(TestMacroFile)
#include "TestMacroFile.moc"
