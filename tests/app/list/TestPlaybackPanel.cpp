// SPDX-License-Identifier: GPL-3.0-or-later
// The playback panel: filling it from a document, the after-playback bits, the document properties behind
// its controls, the view filters, and the window callbacks beside it (jump to an action, the Explorer's
// options, the origin of relative moves).
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListModel.h"
#include "app/list/PlaybackPanel.h"
#include "app/variables/VariableExplorer.h"
#include "platform/Displays.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Members are built in the order doc, list, model, and the controller keeps a pointer to the
// document, so doc has to stay declared first. The counter takes both ways of marking the document
// as modified, so a test sees how often it was marked but not by which hook.
struct PanelFixture {
    explicit PanelFixture(const QString& spec)
    {
        SetCurrentMacro(&doc);
        buildDocument(doc, spec);
        list.LoadRows();
        list.Hooks().CanRecord = [] { return true; };
        list.Hooks().SetModified = [this](bool) { ++modified; };
        list.Hooks().MarkModifiedDirect = [this] { ++modified; };
    }
    // Runs before the members are destroyed, so the current macro never points at a dead document.
    ~PanelFixture() { SetCurrentMacro(nullptr); }
    TMacroFile doc;
    ActionListController list{&doc};
    ActionListModel model{list};
    int modified = 0;
};

// The second display spans x -1280 to 0 and y -200 to 824, so the smallest x and the smallest y
// both come from it and neither is 0.
class FixedDisplays final : public platform::IDisplays
{
public:
    std::vector<platform::DisplayInfo> displays() override
    {
        platform::DisplayInfo main;
        main.boundsPt = QRect(0, 0, 1920, 1080);
        platform::DisplayInfo left;
        left.boundsPt = QRect(-1280, -200, 1280, 1024);
        return {main, left};
    }
};

} // namespace

class TestPlaybackPanel : public QObject
{
    Q_OBJECT

private slots:
    void afterPlayItemOfTheOptionWord_data();
    void afterPlayItemOfTheOptionWord();
    void fillingChangesNothing();
    void standbyWithoutCountdown();
    void controlsWriteTheDocument();
    void filterBoxesRebuildTheRows();
    void jumpIntoACollapsedGroupSelectsNothing();
    void explorerOptionsAreKept();
    void relativeOrigin();
};

void TestPlaybackPanel::afterPlayItemOfTheOptionWord_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("item");
    QTest::newRow("none") << 0 << "No action";
    // Two bits at once, 0x2800, must still come out as a single item.
    QTest::newRow("bits 11 and 13") << ((1 << 11) | (1 << 13)) << "Restart computer";
    // Bit 9 belongs to the countdown and must not disturb the item that bit 14 selects.
    QTest::newRow("bit 14 and the countdown") << ((1 << 14) | (1 << 9)) << "Standby";
    QTest::newRow("other bits only") << ((1 << 7) | (1 << 15)) << "No action";
}

void TestPlaybackPanel::afterPlayItemOfTheOptionWord()
{
    QFETCH(int, word);
    QFETCH(QString, item);
    PanelFixture f(QStringLiteral("c"));
    f.doc.SetCmdExtraData(std::uint16_t(word));
    PlaybackPanel panel(f.list);
    QCOMPARE(panel.AfterPlayCombo->currentText(), item);
    // Holds for every row, although only one of them sets bit 9: the box starts checked and is not
    // read from the word.
    QVERIFY(panel.CountdownCheck->isChecked());
    QCOMPARE(f.doc.CmdExtraData(), std::uint16_t(word));
}

void TestPlaybackPanel::fillingChangesNothing()
{
    PanelFixture f(QStringLiteral("m c k"));
    PlaybackPanel panel(f.list);
    // The spies start after the panel is built, so they count only what the update below causes.
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    f.doc.SetSpeed(250);
    f.doc.SetPathMode(kPathModeSpline);
    f.doc.SetDocRepeatCount(7);
    f.doc.SetShowMouseClicks(false);
    f.doc.SetCmdExtraData(1 << 12);
    // The document was changed behind the panel's back. Setting a widget to a new value normally
    // emits its change signal, which would write back, mark the document and filter the rows
    // again; the checks below show that none of this happens while filling.
    panel.UpdatePlaybackControls();
    QCOMPARE(panel.SpeedSelEdit->value(), 250);
    QCOMPARE(panel.PathSelCombo->currentText(), QStringLiteral("Spline"));
    QCOMPARE(panel.CountSelEdit->value(), 7);
    QVERIFY(!panel.ShowMouseClicksCheck->isChecked());
    QVERIFY(panel.ShowKeysCheck->isChecked());
    QCOMPARE(panel.AfterPlayCombo->currentText(), QStringLiteral("Lock computer"));
    QCOMPARE(f.modified, 0);
    QCOMPARE(resets.count() + removed.count(), 0);
    // The click filter is off in the document, but the rows were not filtered again.
    QCOMPARE(f.list.RowCount(), 3);
    QCOMPARE(f.doc.Speed(), 250);
}

void TestPlaybackPanel::standbyWithoutCountdown()
{
    PanelFixture f(QStringLiteral("c"));
    // The word starts as 0x0A08. Choosing Standby has to replace bit 11 with bit 14, the unchecked
    // box has to clear bit 9, and bit 3, which belongs to neither control, has to survive.
    f.doc.SetCmdExtraData(std::uint16_t((1 << 9) | (1 << 11) | (1 << 3)));
    PlaybackPanel panel(f.list);
    panel.CountdownCheck->setChecked(false);
    // An item text that is not found gives index -1, which would select nothing, and the bit 14
    // check would then fail.
    panel.AfterPlayCombo->setCurrentIndex(panel.AfterPlayCombo->findText(QStringLiteral("Standby")));
    const std::uint16_t word = f.doc.CmdExtraData();
    QVERIFY(word & (1 << 14));
    QVERIFY(!(word & (1 << 9)));
    QVERIFY(!(word & (1 << 11)));
    QVERIFY(word & (1 << 3));
    QCOMPARE(f.modified, 2);
}

void TestPlaybackPanel::controlsWriteTheDocument()
{
    PanelFixture f(QStringLiteral("c"));
    int statusRefreshes = 0;
    f.list.Hooks().UpdateStatus = [&] { ++statusRefreshes; };
    PlaybackPanel panel(f.list);
    panel.SpeedSelEdit->setValue(150);
    panel.PathSelCombo->setCurrentIndex(3);
    panel.CountSelEdit->setValue(4);
    QCOMPARE(f.doc.Speed(), 150);
    QCOMPARE(f.doc.PathMode(), kPathModeNatural);
    QCOMPARE(f.doc.DocRepeatCount(), 4);
    // Three changes but two refreshes: at least one of these properties leaves the status alone,
    // while each of them counts as a modification.
    QCOMPARE(statusRefreshes, 2);
    QCOMPARE(f.modified, 3);
    // The same value again changes nothing.
    SetSpeed(f.list, 150);
    SetDocRepeatCount(f.list, 4);
    QCOMPARE(f.modified, 3);
}

void TestPlaybackPanel::filterBoxesRebuildTheRows()
{
    PanelFixture f(QStringLiteral("m c k c"));
    PlaybackPanel panel(f.list);
    panel.ShowMouseClicksCheck->setChecked(false);
    // The clicks sit at document indexes 1 and 3, so the move and the key remain.
    QCOMPARE(rowIndexes(f.list), (QList<int>{0, 2}));
    QCOMPARE(f.modified, 1);
    panel.ShowMouseClicksCheck->setChecked(true);
    QCOMPARE(rowIndexes(f.list), (QList<int>{0, 1, 2, 3}));
    // A filter set to its value still marks the document while recording is allowed.
    SetViewFilter(f.list, ViewFilter::Keys, true);
    // One mark for switching clicks off, one for switching them on, and one for the call that
    // changed nothing.
    QCOMPARE(f.modified, 3);
    f.list.Hooks().CanRecord = [] { return false; };
    SetViewFilter(f.list, ViewFilter::Keys, true);
    QCOMPARE(f.modified, 3);
    CHECK_ROWS(f.list);
}

void TestPlaybackPanel::jumpIntoACollapsedGroupSelectsNothing()
{
    // The group at index 1 is collapsed, so its members 2 and 3 have no row. The rows are the
    // actions 0, 1 and 4, which makes the key at index 4 row 2.
    PanelFixture f(QStringLiteral("c Gc c* c*$ k"));
    f.list.DoJumpToAction(f.doc.ActionList()[2]);
    QVERIFY(f.list.SelectedRows().empty());
    // The jump does not fall back to the group's own row, which would be 1.
    QCOMPARE(f.list.GridRow(), -1);
    f.list.DoJumpToAction(f.doc.ActionList()[4]);
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{2});
    CHECK_ROWS(f.list);
}

void TestPlaybackPanel::explorerOptionsAreKept()
{
    const TVarsViewOptions explorer{true, false, true};
    TVarsViewOptions window;
    // Starts as true so that the check below fails if the callback is not run.
    bool shown = true;
    DoVarsViewClose(explorer, window, [&](bool v) { shown = v; });
    QCOMPARE(window, explorer);
    QVERIFY(!shown);
    TVarsViewOptions later;
    // Each option is the opposite of the first set, so a field that was not copied cannot match by
    // chance in both halves.
    DoVarsNeedSaveSettings(TVarsViewOptions{false, true, false}, later);
    QCOMPARE(later, (TVarsViewOptions{false, true, false}));
}

void TestPlaybackPanel::relativeOrigin()
{
    FixedDisplays displays;
    // The main display comes first in the list, yet the origin is the corner of the other one.
    QCOMPARE(RelativeOrigin(true, displays), QPoint(-1280, -200));
    QCOMPARE(RelativeOrigin(false, displays), QPoint(0, 0));
}

// The panel is made of widgets, which need a full application object.
QTEST_MAIN(TestPlaybackPanel)
#include "TestPlaybackPanel.moc"
