// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ActionKinds.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/MacroFileFormat.h"
#include "model/ParamModifiers.h"

#include <QBuffer>
#include <QTest>

#include <memory>

using namespace qv;

namespace {

struct LabelEvent
{
    TMacroAction* sender;
    QString oldValue; // "-" for OnLabelChanged
    QString newValue;
};

QImage testPicture()
{
    QImage img(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, QColor(x * 25, y * 30, 90, 200));
    return img;
}

std::unique_ptr<TMacroAction> newAction(int kind, TMacroFile* owner = nullptr)
{
    auto act = owner ? std::make_unique<TMacroAction>(owner) : std::make_unique<TMacroAction>();
    act->SetActionType(TActionType(kind));
    return act;
}

} // namespace

class TestMacroAction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void kindTable_data();
    void kindTable();
    void kindDefaults_data();
    void kindDefaults();
    void sameKindKeepsValues();
    void resetKeepsIdentity();
    void assignMakesIndependentCopy();
    void subActionsBelongToTheirOwnersDocument();
    void isEqualIgnoresCommentGroupAndFlags();
    void pictures();
    void groups_data();
    void groups();
    void labelEvents();
    void positionInDocument();
    void multiEditKindChange_data();
    void multiEditKindChange();
    void destructionDeregisters();
    void handlersChangeDuringDestruction();

private:
    std::unique_ptr<TMacroFile> m_doc;
    QList<LabelEvent> m_events;
};

void TestMacroAction::init()
{
    m_doc = std::make_unique<TMacroFile>();
    SetCurrentMacro(m_doc.get());
    m_events.clear();
    OnLabelChange = [this](TMacroAction* s, const QString& o, const QString& n) { m_events.append({s, o, n}); };
    OnLabelChanged = [this](TMacroAction* s, const QString& n) { m_events.append({s, u"-"_qs, n}); };
}

void TestMacroAction::cleanup()
{
    OnLabelChange = nullptr;
    OnLabelChanged = nullptr;
    GroupByLabels = false;
    DefImgSearchAlgo = 1;
    DefImgSearchTolerance = 0;
    DefClickColorTolerance = 0;
    m_doc.reset();
    QCOMPARE(CurrentMacro(), nullptr); // a freed current document does not linger
}

void TestMacroAction::kindTable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("passesTo"); // other kinds that may take over a change made to this kind
    // The multi-edit relation, row by row as written for the editors. It is not symmetric (12 takes changes
    // from 8 but passes its own only to 11; nothing passes to 28).
    // clang-format off
    const QMap<int, QList<int>> rows{
        {0, {1, 3}}, {1, {0, 3}}, {3, {0, 1}}, {4, {5}}, {5, {4}}, {6, {10}}, {10, {6}}, {11, {12}}, {12, {11}},
        {8, {9, 12, 14, 15, 17, 18, 19, 20, 27, 29, 41}},
        {9, {8, 12, 14, 15, 17, 18, 19, 20, 27, 29, 41}},
        {14, {8, 9, 12, 15, 17, 18, 19, 20, 27, 29, 41}},
        {15, {8, 9, 12, 14, 17, 18, 19, 20, 27, 29, 41}},
        {17, {8, 9, 12, 14, 15, 18, 19, 20, 27, 29, 41}},
        {18, {8, 9, 14, 15, 17, 19, 20, 27, 29, 41}},
        {19, {8, 9, 14, 15, 17, 18, 20, 27, 29, 41}},
        {20, {8, 9, 14, 15, 17, 18, 19, 27, 29, 41}},
        {27, {8, 9, 12, 14, 15, 17, 18, 19, 20, 29, 41}},
        {28, {8, 9, 12, 14, 15, 17, 18, 19, 20, 29, 41}},
        {29, {8, 9, 14, 15, 17, 18, 19, 20, 27, 41}},
        {41, {8, 9, 14, 15, 17, 18, 19, 20, 27, 29}},
        {30, {31}}, {31, {30}},
        {33, {37, 38, 40}}, {37, {33, 38, 40}}, {38, {33, 37, 40}}, {40, {33, 37, 38}},
    };
    // clang-format on
    for (int kind = -1; kind <= kMaxActionType; ++kind)
        QTest::addRow("kind %d", kind) << kind << rows.value(kind);
}

void TestMacroAction::kindTable()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, passesTo);
    const ActionKindInfo& row = actionKindInfo(kind);
    QCOMPARE(int(row.kind), kind);
    QCOMPARE(row.hasPicture, QList<int>({17, 18, 37, 40}).contains(kind));
    QCOMPARE(row.isParamModifier, QList<int>({21, 22, 23, 25, 43}).contains(kind));
    const QString help = kind == 8    ? u"ts_window"_qs
                         : kind == 17 ? u"ts_imgfind"_qs
                         : kind == 18 ? u"ts_smartclick"_qs
                         : (kind == 20 || kind == 27) ? u"ts_ocr"_qs
                                                      : QString();
    QCOMPARE(TMacroAction::GetHelpTopicForKind(kind), help);
    QCOMPARE(row.listText == 0, kind == -1 || kind == 13);

    TMacroAction edited;
    edited.fActionType = TActionType(kind);
    TMacroAction other;
    for (int otherKind = -1; otherKind <= kMaxActionType + 1; ++otherKind) {
        other.fActionType = TActionType(otherKind);
        const bool expected = otherKind == kind || passesTo.contains(otherKind);
        QVERIFY2(other.IsCompatibleParams(&edited) == expected, qPrintable(QString::number(otherKind)));
    }
    // Kind bytes outside the table (from a broken file) read as the empty row.
    for (int outside : {46, 63, 64, 100, 127, -2, -128})
        QCOMPARE(int(actionKindInfo(outside).kind), -1);
}

void TestMacroAction::kindDefaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("algo");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("param5");
    QTest::addColumn<int>("param6");
    QTest::addColumn<int>("extraData");
    QTest::addColumn<QString>("text");
    // Every action starts with fExtraData 77 and fText "keep": the defaults must touch only what they name.
    const int waitDelay = MakeLong(120, 3);
    QTest::newRow("8 window") << 8 << 1 << waitDelay << -1 << 0 << 77 << u"keep"_qs;
    QTest::newRow("9 pixel") << 9 << 1 << waitDelay << 0 << 0 << 77 << u"keep"_qs;
    QTest::newRow("14 hotkey") << 14 << 1 << waitDelay << 0 << 0 << 77 << u"keep"_qs;
    QTest::newRow("15 text input") << 15 << 1 << waitDelay << 0 << 0 << 77 << u"keep"_qs;
    QTest::newRow("11 goto") << 11 << 1 << MakeLong(0, 1) << 0 << 0 << 77 << u"keep"_qs;
    QTest::newRow("12 repeat") << 12 << 1 << MakeLong(0, 1) << 0 << 0 << 77 << u"$START"_qs;
    QTest::newRow("17 algo 1") << 17 << 1 << 50 << 0 << 1 << MakeLong(1, 7) << u"keep"_qs;
    QTest::newRow("17 algo 2") << 17 << 2 << 50 << 0 << 2 << MakeLong(1, 50) << u"keep"_qs;
    QTest::newRow("17 algo 0") << 17 << 0 << 50 << 0 << 0 << 77 << u"keep"_qs;
    QTest::newRow("18 algo 1") << 18 << 1 << 50 << 0 << 1 << MakeLong(0, 9) << u"keep"_qs;
    QTest::newRow("18 algo 2") << 18 << 2 << 50 << 0 << 2 << MakeLong(0, 50) << u"keep"_qs;
    QTest::newRow("44 object search") << 44 << 1 << 50 << 0 << 0 << 0 << u"keep"_qs;
    QTest::newRow("5 key press") << 5 << 1 << 50 << 0 << 0 << 77 << u"keep"_qs;
}

void TestMacroAction::kindDefaults()
{
    QFETCH(int, kind);
    QFETCH(int, algo);
    DefImgSearchAlgo = std::uint8_t(algo);
    DefImgSearchTolerance = 7;
    DefClickColorTolerance = 9;
    TMacroAction act;
    act.fExtraData = 77;
    act.fText = u"keep"_qs;
    act.SetActionType(TActionType(kind));
    QCOMPARE(int(act.ActionType()), kind);
    QTEST(act.Delay(), "delay");
    QTEST(act.Param5(), "param5");
    QTEST(act.Param6(), "param6");
    QTEST(act.ExtraData(), "extraData");
    QTEST(act.Text(), "text");
}

void TestMacroAction::sameKindKeepsValues()
{
    auto act = newAction(8);
    act->fDelay = 5;
    act->fText = u"App|Title|x"_qs;
    act->fExtraData = 3;
    act->SetActionType(8);
    QCOMPARE(act->fDelay, 5);
    QCOMPARE(act->fText, u"App|Title|x"_qs);
    QCOMPARE(act->fExtraData, 3);
    // 8 -> 9 applies the wait defaults again but keeps what kind 8 set elsewhere.
    act->SetActionType(9);
    QCOMPARE(act->fDelay, MakeLong(120, 3));
    QCOMPARE(act->fParam5, -1);
    QCOMPARE(act->fText, u"App|Title|x"_qs);
}

void TestMacroAction::resetKeepsIdentity()
{
    TMacroFile other;
    TMacroAction leader;
    auto act = newAction(17, &other);
    act->fVisible = true;
    act->fMarkedForDelete = true;
    act->fGroupAction = &leader;
    act->fText = BitmapToPngText(testPicture(), true);
    QVERIFY(!act->ImageData().isNull());
    act->fLabelName = u"L"_qs;
    act->fComment = u"c"_qs;
    act->fEnabled = false;
    act->VarSubActionForField(Field::X, true);
    m_events.clear();
    act->Reset();
    QVERIFY(m_events.isEmpty()); // the label goes silently
    QCOMPARE(int(act->fActionType), 17);
    QCOMPARE(act->ParentFile(), &other);
    QVERIFY(act->fVisible && act->fMarkedForDelete);
    QCOMPARE(act->ChildOfGroup(), &leader);
    QVERIFY(act->fText.isEmpty() && act->fLabelName.isEmpty() && act->fComment.isEmpty());
    QVERIFY(act->ImageData().isNull()); // the cached picture went with the text
    QVERIFY(act->fEnabled && act->fExpanded);
    QCOMPARE(act->fDelay, 50);
    QCOMPARE(act->fCount, 1);
    QCOMPARE(act->TrueSubActions().Count(), 0);
}

void TestMacroAction::assignMakesIndependentCopy()
{
    TMacroFile owner;
    auto source = newAction(17, &owner);
    source->fText = BitmapToPngText(testPicture(), true);
    source->fLabelName = u"Here"_qs;
    source->fGroup = u"G"_qs;
    source->fGroupColor = 0xFF00FF00u;
    source->fTag = 12;
    source->fExecValue = u"run time"_qs;
    source->fVisible = true;
    source->fParam3 = -4;
    for (TActionField f : {Field::X, Field::Y, Field::Delay})
        source->VarSubActionForField(f, true)->fText = u"var%1"_qs.arg(f);
    source->fFalseSubActions.Add(newAction(24))->fText = u"false side"_qs;

    auto copy = std::make_unique<TMacroAction>();
    m_events.clear();
    copy->Assign(source.get());
    QVERIFY(m_events.isEmpty()); // the label is copied without events
    QCOMPARE(copy->ParentFile(), &owner);
    QCOMPARE(copy->fLabelName, u"Here"_qs);
    QCOMPARE(copy->fParam3, -4);
    QCOMPARE(copy->fGroup, u"G"_qs);
    QCOMPARE(copy->fGroupColor, 0xFF00FF00u);
    QCOMPARE(copy->fTag, 0);
    QVERIFY(copy->fExecValue.isEmpty());
    QVERIFY(!copy->fVisible);
    // The picture is re-encoded without the prefix and decodes to the same pixels.
    QVERIFY(!copy->fText.startsWith(u"<PNG>"_qs));
    QCOMPARE(copy->ImageData().convertToFormat(QImage::Format_ARGB32), testPicture());
    QCOMPARE(copy->TrueSubActions().Count(), 3);
    QCOMPARE(copy->FalseSubActions().Count(), 1);
    for (int i = 0; i < 3; ++i)
        QVERIFY(copy->TrueSubActions()[i] != source->TrueSubActions()[i]);

    // Freeing the source frees its sub-actions, not the copy's (ASan reports any shared object).
    source.reset();
    QCOMPARE(copy->TrueSubActions()[1]->fText, u"var%1"_qs.arg(Field::Y));
    QCOMPARE(copy->FalseSubActions()[0]->fText, u"false side"_qs);

    // And the other way round: a copy of the copy, freed, leaves the copy intact.
    auto second = std::make_unique<TMacroAction>();
    second->Assign(copy.get());
    second.reset();
    QCOMPARE(copy->TrueSubActions()[0]->fText, u"var%1"_qs.arg(Field::X));

    // Assigning an action's own sub-action to it replaces the list without touching freed memory.
    copy->Assign(copy->TrueSubActions()[0]);
    QCOMPARE(int(copy->fActionType), 25);
    QCOMPARE(copy->TrueSubActions().Count(), 0);
    copy->Assign(nullptr); // nothing happens
    QCOMPARE(int(copy->fActionType), 25);
}

// Sub-actions belong to the document of the action that owns them however they came there (made, copied,
// assigned or read from a stream), never to the current document: playback expires their bindings by it.
void TestMacroAction::subActionsBelongToTheirOwnersDocument()
{
    TMacroFile first;
    TMacroFile second;
    auto act = newAction(24, &first);
    QCOMPARE(act->VarSubActionForField(Field::Value, true)->ParentFile(), &first);
    QCOMPARE(act->SetVarSubActionForSource(TVariableSource(0), true)->ParentFile(), &first);
    act->SetFalseSubActions(act->TrueSubActions());

    const auto ownedBy = [](const TMacroAction& a, const TMacroFile* doc) {
        for (const MacroActionList* list : {&a.TrueSubActions(), &a.FalseSubActions()})
            for (const auto& sub : *list)
                if (sub->ParentFile() != doc)
                    return false;
        return a.TrueSubActions().Count() == 2 && a.FalseSubActions().Count() == 2;
    };
    QVERIFY(ownedBy(*act, &first));

    auto copied = newAction(24, &second);
    copied->SetTrueSubActions(act->TrueSubActions());
    copied->SetFalseSubActions(act->FalseSubActions());
    QVERIFY(ownedBy(*copied, &second));

    auto assigned = newAction(1);
    assigned->Assign(act.get());
    QCOMPARE(assigned->ParentFile(), &first);
    QVERIFY(ownedBy(*assigned, &first));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QVERIFY(act->SaveToStream(buffer));
    buffer.seek(0);
    const std::int32_t format = LoadFormatVersion;
    LoadFormatVersion = kMacroFormatVersion;
    auto loaded = newAction(1, &second);
    const bool read = loaded->LoadFromStream(buffer);
    LoadFormatVersion = format;
    QVERIFY(read);
    QVERIFY(ownedBy(*loaded, &second));
}

void TestMacroAction::isEqualIgnoresCommentGroupAndFlags()
{
    auto a = newAction(3);
    auto b = newAction(3);
    b->fComment = u"different"_qs;
    b->fGroup = u"G"_qs;
    b->fEnabled = false;
    b->fIsBreakpoint = true;
    b->VarSubActionForField(Field::X, true);
    QVERIFY(a->IsEqual(b.get()));
    b->fText2 = u"x"_qs;
    QVERIFY(!a->IsEqual(b.get()));
    b->fText2.clear();
    b->fTimeoutLabel = u"t"_qs;
    QVERIFY(!a->IsEqual(b.get()));
    b->fTimeoutLabel.clear();
    b->fLabelName = u"l"_qs;
    QVERIFY(!a->IsEqual(b.get()));
    QVERIFY(!a->IsEqual(nullptr));
}

void TestMacroAction::pictures()
{
    const QString text = BitmapToPngText(testPicture(), true);
    auto search = newAction(17);
    search->fText = text;
    const QImage first = search->ImageData();
    QCOMPARE(first.convertToFormat(QImage::Format_ARGB32), testPicture());
    QCOMPARE(search->ImageData().cacheKey(), first.cacheKey()); // decoded once, then kept

    auto keys = newAction(5); // not a picture kind: the same text yields no picture
    keys->fText = text;
    QVERIFY(keys->ImageData().isNull());
    keys->SetImageData(testPicture());
    QCOMPARE(keys->fText, text); // and its text is left alone

    QImage other(4, 4, QImage::Format_ARGB32);
    other.fill(Qt::red);
    search->SetImageData(other);
    QCOMPARE(search->fText, BitmapToPngText(other, false));
    QCOMPARE(search->ImageData().pixelColor(0, 0), QColor(Qt::red));
    search->SetImageData(QImage());
    QVERIFY(search->fText.isEmpty());

    auto broken = newAction(40);
    broken->fText = u"<PNG>not a picture"_qs;
    QVERIFY(broken->ImageData().isNull());
}

void TestMacroAction::groups_data()
{
    // A list of five actions: a leader L (group "G"), then the rows given; each row is "v" visible member of
    // L, "h" hidden member of L, "n" visible action of no group, "o" visible leader of group "O".
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("withChildren");
    QTest::addColumn<bool>("memberShown");
    QTest::newRow("member follows") << u"vv"_qs << true << true << true;
    QTest::newRow("hidden point skipped") << u"hv"_qs << true << true << true;
    QTest::newRow("other group follows") << u"ov"_qs << true << false << true;
    QTest::newRow("ungrouped follows") << u"nv"_qs << true << false << true;
    QTest::newRow("nothing follows") << QString() << true << false << true;
    QTest::newRow("collapsed") << u"ov"_qs << false << true << false;
}

void TestMacroAction::groups()
{
    QFETCH(QString, rows);
    QFETCH(bool, expanded);
    TMacroAction* leader = m_doc->ActionList().Add(newAction(7, m_doc.get()));
    leader->fGroup = u"G"_qs;
    leader->fVisible = true;
    leader->fExpanded = expanded;
    TMacroAction* member = nullptr;
    for (QChar c : rows) {
        TMacroAction* act = m_doc->ActionList().Add(newAction(7, m_doc.get()));
        act->fVisible = c != u'h';
        if (c == u'o')
            act->fGroup = u"O"_qs;
        if (c == u'v' || c == u'h') {
            act->SetGroupAction(leader);
            if (c == u'v' && !member)
                member = act;
        }
    }
    QCOMPARE(leader->GroupAction(), leader);
    QVERIFY(leader->GetIsGroupAction(false));
    QTEST(leader->IsGroupActionWithChildren(), "withChildren");
    QVERIFY(leader->ShowInList()); // a leader is never hidden by its own collapse
    if (member) {
        QCOMPARE(member->GroupAction(), leader);
        QVERIFY(!member->GetIsGroupAction(true));
        QVERIFY(!member->IsGroupActionWithChildren());
        QTEST(member->ShowInList(), "memberShown");
    }

    // Labels form groups only with GroupByLabels, and a label closing its group leads only when told to.
    auto labelled = newAction(7, m_doc.get());
    labelled->fLabelName = u"Loop"_qs;
    labelled->fEndOfGroup = true;
    QCOMPARE(labelled->GroupAction(), nullptr);
    QVERIFY(!labelled->GetIsGroupAction(true));
    GroupByLabels = true;
    QCOMPARE(labelled->GroupAction(), labelled.get());
    QVERIFY(!labelled->GetIsGroupAction(false));
    QVERIFY(labelled->GetIsGroupAction(true));
}

void TestMacroAction::labelEvents()
{
    auto act = newAction(7);
    act->SetLabelName(u"A"_qs);
    act->SetLabelName(u"A"_qs); // fires also without a change
    QCOMPARE(m_events.size(), 2);
    QCOMPARE(m_events[1].oldValue, u"A"_qs);
    QCOMPARE(m_events[1].newValue, u"A"_qs);

    GroupByLabels = true;
    m_events.clear();
    act->SetLabelName(u"B"_qs);
    QCOMPARE(m_events.size(), 2);
    QCOMPARE(m_events[0].oldValue, u"A"_qs);
    QCOMPARE(m_events[1].oldValue, u"-"_qs); // OnLabelChanged after storing
    QCOMPARE(m_events[1].newValue, u"B"_qs);
    QCOMPARE(act->LabelName(), u"B"_qs);

    // PrepareForDestruction with GroupByLabels: the label and the group go, both events fire.
    m_events.clear();
    act->fGroup = u"G"_qs;
    act->PrepareForDestruction();
    QVERIFY(act->fLabelName.isEmpty() && act->fGroup.isEmpty());
    QCOMPARE(m_events.size(), 2);
    QCOMPARE(m_events[0].oldValue, u"B"_qs);
    QVERIFY(m_events[0].newValue.isEmpty());

    // Without GroupByLabels only a group name is withdrawn, and the label stays.
    GroupByLabels = false;
    act->fLabelName = u"C"_qs;
    act->fGroup = u"G"_qs;
    m_events.clear();
    act->PrepareForDestruction();
    QCOMPARE(act->fLabelName, u"C"_qs);
    QVERIFY(act->fGroup.isEmpty());
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events[0].oldValue, u"-"_qs);

    // Freeing a labelled action withdraws its label.
    m_events.clear();
    TMacroAction* raw = act.get();
    act.reset();
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events[0].sender, raw);
    QCOMPARE(m_events[0].oldValue, u"C"_qs);
    QVERIFY(m_events[0].newValue.isEmpty());

    // Unassigned events are simply not fired.
    OnLabelChange = nullptr;
    OnLabelChanged = nullptr;
    auto quiet = newAction(7);
    quiet->SetLabelName(u"Q"_qs);
    quiet.reset();
}

void TestMacroAction::positionInDocument()
{
    MacroActionList& list = m_doc->ActionList();
    // visible, hidden, visible, visible
    for (bool visible : {true, false, true, true})
        list.Add(newAction(0, m_doc.get()))->fVisible = visible;
    QCOMPARE(list[2]->ListIndex(), 2);
    QCOMPARE(list[2]->LineNumber(), 2);
    QCOMPARE(list[3]->LineNumber(), 3);
    QCOMPARE(TMacroAction::GetActionIndex(list[3]), 3);
    QCOMPARE(TMacroAction::GetActionIndex(nullptr), -1);

    auto outside = newAction(0); // owned by the current document but not in its list
    QCOMPARE(outside->ParentFile(), m_doc.get());
    QCOMPARE(outside->ListIndex(), -1);
    QCOMPARE(outside->LineNumber(), 4);

    SetCurrentMacro(nullptr);
    auto orphan = newAction(0);
    QCOMPARE(orphan->ParentFile(), nullptr);
    QCOMPARE(orphan->ListIndex(), -1);
    QCOMPARE(orphan->LineNumber(), -1);
    SetCurrentMacro(m_doc.get());

    list.Move(0, 3);
    QCOMPARE(list[3]->LineNumber(), 3);
    std::unique_ptr<TMacroAction> taken = list.Extract(3);
    QCOMPARE(list.Count(), 3);
    QCOMPARE(taken->ListIndex(), -1);
}

void TestMacroAction::multiEditKindChange_data()
{
    QTest::addColumn<int>("prevKind");
    QTest::addColumn<int>("sourceKind");
    QTest::addColumn<int>("targetKind");
    QTest::addColumn<int>("expectedKind");
    QTest::addColumn<bool>("changed");
    QTest::newRow("press to click carries to a press") << 1 << 3 << 1 << 3 << true;
    // The click count appears with the new kind: a changed field, though a mouse move has none.
    QTest::newRow("press to click leaves a mouse move") << 1 << 3 << 0 << 0 << true;
    QTest::newRow("click to press carries to a click") << 3 << 1 << 3 << 1 << true;
    QTest::newRow("key down to key press") << 4 << 5 << 4 << 5 << true;
    QTest::newRow("incompatible target") << 4 << 5 << 3 << 3 << false;
    QTest::newRow("unchanged kind") << 1 << 1 << 3 << 3 << false;
}

void TestMacroAction::multiEditKindChange()
{
    QFETCH(int, prevKind);
    QFETCH(int, sourceKind);
    QFETCH(int, targetKind);
    auto prev = newAction(prevKind);
    auto source = std::make_unique<TMacroAction>();
    source->Assign(prev.get());
    source->fActionType = TActionType(sourceKind);
    auto target = newAction(targetKind);
    const int delay = target->fDelay;
    QTEST(target->AssignCompatibleChanges(source.get(), prev.get()), "changed");
    QTEST(int(target->fActionType), "expectedKind");
    QCOMPARE(target->fDelay, delay); // set directly: no kind defaults
}

void TestMacroAction::destructionDeregisters()
{
    // Services holding plain pointers hear of every freed action, sub-actions included, and a queued modifier
    // leaves the pending list when it is freed.
    QList<const TMacroAction*> freed;
    const int id = AddActionDestroyedHandler([&freed](const TMacroAction* a) { freed.append(a); });
    auto act = newAction(3);
    const TMacroAction* binding = act->VarSubActionForField(Field::X, true);
    auto modifier = newAction(22);
    PendingModifiers().Add(modifier.get());
    PendingModifiers().Add(act.get());
    PendingModifiers().Add(modifier.get());
    modifier.reset();
    QCOMPARE(PendingModifiers().Count(), 1);
    QCOMPARE(PendingModifiers().Items(0), act.get());
    const TMacroAction* raw = act.get();
    act.reset();
    QCOMPARE(PendingModifiers().Count(), 0);
    QCOMPARE(freed.size(), 3);
    QVERIFY(freed.contains(binding) && freed.contains(raw));
    RemoveActionDestroyedHandler(id);
    newAction(5).reset();
    QCOMPARE(freed.size(), 3);
}

void TestMacroAction::handlersChangeDuringDestruction()
{
    // Handlers are called where they stand: one that removes itself, removes a later one or adds another
    // while an action is freed changes only who hears of the next freed action.
    QStringList heard;
    int added = -1;
    int later = -1;
    int self = -1;
    self = AddActionDestroyedHandler([&](const TMacroAction*) {
        heard << QStringLiteral("self");
        RemoveActionDestroyedHandler(self);
        RemoveActionDestroyedHandler(later);
        added = AddActionDestroyedHandler([&](const TMacroAction*) { heard << QStringLiteral("added"); });
    });
    later = AddActionDestroyedHandler([&](const TMacroAction*) { heard << QStringLiteral("later"); });
    const int stays = AddActionDestroyedHandler([&](const TMacroAction*) { heard << QStringLiteral("stays"); });
    newAction(5).reset();
    QCOMPARE(heard, QStringList({QStringLiteral("self"), QStringLiteral("stays")}));
    heard.clear();
    newAction(5).reset();
    QCOMPARE(heard, QStringList({QStringLiteral("stays"), QStringLiteral("added")}));
    RemoveActionDestroyedHandler(stays);
    RemoveActionDestroyedHandler(added);
    heard.clear();
    newAction(5).reset();
    QVERIFY(heard.isEmpty());
}

QTEST_GUILESS_MAIN(TestMacroAction)
#include "TestMacroAction.moc"
