// SPDX-License-Identifier: GPL-3.0-or-later
// The hint panel's links and close button clicked in the main window on the fake platform, one row per hint
// tag and control: what each click does to the panel, the documents, the preferences, the update settings
// and the document.
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionListController.h"
#include "app/shell/HintPanel.h"
#include "app/settings/WindowOptions.h"
#include "app/update/Updates.h"
#include "dialogs/EditorContext.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroTypes.h"
#include "tests/support/EditorHarness.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

// The type number of the wait actions that fill the document. Effects::after() leaves this type
// out of its insert lines, so the filler rows do not show up as effects.
constexpr int kWait = 7;

/// What a click did, as lines: "hidden", "open <path>", "prefs <help>,<tab>", "updates on", "check started",
/// "install", "message <caption>|<text>", "insert <kind>@<index> …", "interrupted hint off".
struct Effects {
    // The constructor takes a baseline and after() reports what differs from it, in a fixed order,
    // so an expected list must keep that order too: the panel, opened pages, preferences, updates,
    // installs, messages, inserts, then the interrupted hint.
    WindowFixture& f;
    int urls = 0;
    std::size_t messages = 0;
    int installs = 0;
    int actions = 0;
    bool updates = false;
    double nextUpdate = 0;

    explicit Effects(WindowFixture& fixture) : f(fixture)
    {
        urls = int(f.fake->fakeWorkspace().openedUrls.size());
        messages = f.dialogs.buttonsDialogs().size();
        installs = f.window->installs;
        actions = f.doc().ActionList().Count();
        updates = f.window->options().doUpdates();
        nextUpdate = f.window->settings().NextUpdate;
    }

    [[nodiscard]] QStringList after() const
    {
        QStringList out;
        // A tag of -1 is how the panel says that no hint is up. This is a state and not a
        // difference, which works because a hint is showing whenever the baseline is taken.
        if (f.window->run().HintTag() == -1)
            out << u"hidden"_s;
        const QList<QUrl>& opened = f.fake->fakeWorkspace().openedUrls;
        for (qsizetype i = urls; i < opened.size(); ++i)
            out << u"open "_s + opened[i].path();
        // The preferences calls have no baseline: the list belongs to the row's own fixture, so
        // whatever it holds was opened in that row.
        for (const auto& [help, tab] : f.prefs.opened)
            out << u"prefs %1,%2"_s.arg(help).arg(tab);
        if (!updates && f.window->options().doUpdates())
            out << u"updates on"_s;
        // A started check is seen by the due time it moves. The test sets that time 30 days ahead
        // beforehand, so a change stands out.
        if (f.window->settings().NextUpdate != nextUpdate)
            out << u"check started"_s;
        for (int i = installs; i < f.window->installs; ++i)
            out << u"install"_s;
        const auto& dialogs = f.dialogs.buttonsDialogs();
        for (std::size_t i = messages; i < dialogs.size(); ++i)
            out << u"message "_s + dialogs[i].Caption + u'|' + dialogs[i].Text;
        const MacroActionList& list = f.doc().ActionList();
        // Once the list has grown, each action that is not a wait is printed with its index, which
        // shows where the new one landed. With two waits and a window action put first, the count
        // goes from 2 to 3 and the line is "insert 8@0".
        if (list.Count() > actions)
            for (int i = 0; i < list.Count(); ++i)
                if (list[i]->ActionType() != kWait) {
                    const TMacroAction& a = *list[i];
                    QString line = u"insert %1@%2"_s.arg(a.ActionType()).arg(i);
                    // For a repeat action the label, mode, count and following label are printed
                    // as well. The count is in the low word of Delay, so that word alone is read.
                    if (a.ActionType() == ak::RepeatFromLabel)
                        line += u" %1 mode %2 count %3 then %4"_s.arg(a.Text()).arg(a.Param1()).arg(LoWord(a.Delay()))
                                    .arg(a.TimeoutLabel());
                    out << line;
                }
        if (!f.window->run().ShowInterruptedHint())
            out << u"interrupted hint off"_s;
        return out;
    }
};

} // namespace

class TestHintLinks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each data row, so no row starts with editor state left by the one
    // before.
    void init() { ResetEditorContext(); }

    void everyTagsLinksAndCloseButton_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("control"); // "link", "create" or "close"
        QTest::addColumn<int>("rows");        // wait actions in the document, the first one selected
        QTest::addColumn<int>("listLines");   // lines of the data list played last; 0: none read
        QTest::addColumn<QStringList>("effects");
        const QString docs = u"/docs/05/anchor/"_s;
        // The same monitor text is put into the player's MonitorCompareText below, so the expected
        // message is that text filled into the template.
        const QString differs = FormatUiText(UiText(91), {u"Recorded monitors: one"_s});
        QTest::newRow("0 link: the display difference") << 0 << u"link"_s << 0 << 0
                                                        << QStringList{u"message "_s + UiText(20) + u'|' + differs};
        QTest::newRow("2 link: the waiting action's troubleshooting page")
            << 2 << u"link"_s << 1 << 0 << QStringList{u"open "_s + docs + u"ts_window"_s};
        // Without rows the test sets no BubbleAction, and the click is expected to do nothing: the
        // panel stays and no page opens.
        QTest::newRow("2 link, no waiting action") << 2 << u"link"_s << 0 << 0 << QStringList{};
        QTest::newRow("3 link: update checks on") << 3 << u"link"_s << 0 << 0
                                                  << QStringList{u"hidden"_s, u"prefs 4,4"_s, u"updates on"_s,
                                                                 u"check started"_s};
        QTest::newRow("5 link: the pause settings") << 5 << u"link"_s << 0 << 0 << QStringList{u"prefs 2,1"_s};
        QTest::newRow("5 close: not again in this run")
            << 5 << u"close"_s << 0 << 0 << QStringList{u"hidden"_s, u"interrupted hint off"_s};
        QTest::newRow("8 link: data lists") << 8 << u"link"_s << 2 << 5
                                            << QStringList{u"open "_s + docs + u"datalist"_s};
        // The repeat goes to index 2, after both waits although the first is selected. The count
        // is one less than the lines of the list: 5 lines give 4.
        QTest::newRow("8 create: repeat the list's lines")
            << 8 << u"create"_s << 2 << 5 << QStringList{u"hidden"_s, u"insert 12@2 $START mode 1 count 4 then $END"_s};
        // With 0 lines there is nothing to derive the count from, and 2 is expected instead.
        QTest::newRow("8 create, no list read") << 8 << u"create"_s << 2 << 0
                                                << QStringList{u"hidden"_s,
                                                               u"insert 12@2 $START mode 1 count 2 then $END"_s};
        QTest::newRow("8 close") << 8 << u"close"_s << 2 << 5 << QStringList{u"hidden"_s};
        QTest::newRow("9 link: window actions") << 9 << u"link"_s << 2 << 0
                                                << QStringList{u"open "_s + docs + u"window"_s};
        // In contrast to the repeat action, this one goes in before the selected first row, hence
        // index 0.
        QTest::newRow("9 create: a window action first")
            << 9 << u"create"_s << 2 << 0 << QStringList{u"hidden"_s, u"insert 8@0"_s};
        QTest::newRow("9 create, empty list: only hides") << 9 << u"create"_s << 0 << 0 << QStringList{u"hidden"_s};
        // The path comes from the UpdateWebPage set in the test body, not from a fixed page.
        QTest::newRow("10 link: install") << 10 << u"link"_s << 0 << 0 << QStringList{u"hidden"_s, u"open /update"_s};
        QTest::newRow("12 link: the change log") << 12 << u"link"_s << 0 << 0
                                                 << QStringList{u"hidden"_s, u"open /download/changelog/"_s};
        QTest::newRow("13 link: install again") << 13 << u"link"_s << 0 << 0 << QStringList{u"hidden"_s, u"install"_s};
        QTest::newRow("13 close") << 13 << u"close"_s << 0 << 0 << QStringList{u"hidden"_s};
    }
    void everyTagsLinksAndCloseButton()
    {
        QFETCH(int, tag);
        QFETCH(QString, control);
        QFETCH(int, rows);
        QFETCH(int, listLines);
        QFETCH(QStringList, effects);
        WindowFixture f;
        // CheckUpdates starts off so that the row for tag 3 can see it being turned on; after()
        // reports just the change from off to on.
        f.settings([](TAppSettings& s) {
            s.ShowWaitTipps = true;
            s.CheckUpdates = false;
        });
        f.make();
        // A check that starts fails at once; the next one is not due for a month.
        f.window->updates().UpdateEndpointOverride = u"https://127.0.0.1:1/check"_s;
        f.window->settings().NextUpdate = toDateTimeNumber(f.fake->clock->now()) + 30;
        f.window->updates().UpdateWebPage = u"https://www.quorvel.app/update"_s;
        // The long-wait hint is about a window wait.
        for (int i = 0; i < rows; ++i)
            f.add(tag == 2 ? 8 : kWait);
        // The first action is both selected and made the player's BubbleAction: the create links
        // insert relative to the selection, while the link of tag 2 looks at the waiting action.
        if (rows > 0) {
            f.window->actionList().Controller().SelectRow(0, true);
            f.window->player().BubbleAction = f.doc().ActionList()[0];
        }
        f.window->player().LastTotalLinesCount = listLines;
        f.window->player().MonitorCompareText = u"Recorded monitors: one"_s;
        f.window->player().BubbleType = TBubbleType::btWaitLong;
        // The answer for a macro editor has to be registered before the click, because an editor
        // opened by a create link would otherwise wait for input.
        EditorHarness editors;
        editors.script([](TMacroDlg& editor) { EditorHarness::click(editor, u"OKBtn"_s); });

        f.window->run().ShowHintPanel(u"A hint"_s, UiText(198), tag);
        THintPanel& panel = f.window->hintPanel();
        QCOMPARE(panel.HintTag(), tag);
        // Tags 8 and 9 are the ones in this table that offer a create link; for the others it must
        // stay hidden.
        QCOMPARE(panel.CreateLbl->isVisibleTo(&panel), tag == 8 || tag == 9);
        if (tag == 8 || tag == 9)
            QVERIFY(!panel.CreateLbl->text().isEmpty());
        // Taken after the setup and the showing of the panel, right before the click, so that
        // neither counts as an effect.
        const Effects before(f);
        if (control == u"link")
            QTest::mouseClick(panel.MoreInfoLbl, Qt::LeftButton);
        else if (control == u"create")
            QTest::mouseClick(panel.CreateLbl, Qt::LeftButton);
        else
            panel.HintCloseBtn->click();
        QCOMPARE(before.after(), effects);
        // The bubble type was set to btWaitLong above, so btNone here means that hiding reset it.
        // Rows that leave the panel up, such as the link of tag 8, skip this check.
        if (f.window->run().HintTag() == -1)
            QCOMPARE(f.window->player().BubbleType, TBubbleType::btNone);
        // A create link must not leave its preset active, or it would carry over into the next
        // action edited.
        QVERIFY(!EditorContext().NewActionPreset.Active);
        // The added and inserted actions can leave the document modified, so the flag is cleared
        // before the fixture is destroyed.
        f.window->SetModified(false);
    }
};

QTEST_MAIN(TestHintLinks)
#include "TestHintLinks.moc"
