// SPDX-License-Identifier: GPL-3.0-or-later
// The start tip panel of the window, offscreen: when it shows, its scale, the recent-file labels, the
// hot-key tip and its links.
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionListView.h"
#include "app/document/FileCommands.h"
#include "app/document/TipPanel.h"
#include "app/settings/BuildInfo.h"
#include "app/settings/WebLinks.h"
#include "dialogs/EditorContext.h"

#include <QLabel>

using namespace qv;
using namespace qv::test;

namespace {

// Saves a macro holding one key-press action, so that a test has a real file to open. The action
// is moved into the list of doc, which owns it from then on. A failed QVERIFY marks the running
// test as failed but leaves only this helper; the calling slot carries on.
void writeMacro(const QString& path)
{
    TMacroFile doc;
    auto act = std::make_unique<TMacroAction>(&doc);
    act->SetActionType(TActionType(ak::KeyPress));
    doc.ActionList().Add(std::move(act));
    QVERIFY(doc.SaveToFile(path, true));
}

} // namespace

// Apart from scale(), which calls the scale function directly, each test builds its own
// WindowFixture, so no hot key, recent file or recorded link carries over to the next. The tests
// change state through files() or run(), call the matching update method where one is needed, then
// read the labels of the panel. Slots ending in _data fill the rows which the slot of the same
// name fetches by column name.
class TestTipPanel : public QObject
{
    Q_OBJECT

private slots:
    void scale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("listHeight");
        QTest::addColumn<double>("scale"); // -1: hidden
        const QSize panel(500, 300);
        QTest::newRow("roomy") << 1000 << 800 << 1.0;
        // The rows fit margins of 80 in width and 64 in height around the 500 x 300 panel: 580 -
        // 80 = 500 and 364 - 64 = 300, so both ratios are exactly 1.
        QTest::newRow("exactly 1") << 580 << 364 << 1.0;
        QTest::newRow("width limits to 0.8") << 480 << 800 << 0.8;
        QTest::newRow("height limits to 0.6") << 1000 << 244 << 0.6;
        // One pixel decides here: (244 - 64) / 300 is 0.6 and still shows, while (243 - 64) / 300
        // is about 0.597 and hides the panel.
        QTest::newRow("below 0.6 hidden") << 1000 << 243 << -1.0;
        QTest::newRow("narrow hidden") << 370 << 800 << -1.0;
    }
    void scale()
    {
        QFETCH(int, width);
        QFETCH(int, listHeight);
        QFETCH(double, scale);
        const std::optional<double> got = TipPanelScale(width, listHeight, QSize(500, 300));
        // The -1 of a hidden row stands for an empty optional. Whether there is a value is
        // compared first; the number is compared only when there is one, with a tolerance because
        // it is a floating-point quotient.
        QCOMPARE(got.has_value(), scale > 0);
        if (got)
            QVERIFY2(std::abs(*got - scale) < 1e-9, qPrintable(QString::number(*got)));
    }

    void showsOnAnEmptyUnnamedDocument()
    {
        WindowFixture f({u"-hidden"_qs});
        f.window->resize(900, 700);
        f.window->show();
        TFileCommands& files = f.window->files();
        QVERIFY(files.TipVisible());
        QVERIFY(files.TipPanel()->isVisibleTo(f.window.get()));
        f.addKeyPress(1);
        QVERIFY(!files.TipVisible());
        QVERIFY(!files.TipPanel()->isVisibleTo(f.window.get()));
        // Adding the action counts as a change; clearing the flag lets DoNewFile start from a
        // document without unsaved changes.
        f.window->SetModified(false);
        QVERIFY(f.window->files().DoNewFile());
        QVERIFY(files.TipPanel()->isVisibleTo(f.window.get()));

        const QString path = f.home.filePath(u"a.qvf"_qs);
        writeMacro(path);
        // The loaded document has both a name and an action, so the panel has to go again.
        files.LoadFromFile(path);
        QVERIFY(!files.TipPanel()->isVisibleTo(f.window.get()));

        // Too small a window hides it; a middle size scales it.
        QVERIFY(f.window->files().DoNewFile());
        f.window->resize(200, 700);
        QVERIFY(!files.TipPanel()->isVisibleTo(f.window.get()));
        const QSize design = files.TipPanel()->DesignSize();
        // Works back from the wanted scale: 0.8 of the design width plus the margin of 80, as 480
        // does for 500 in scale_data. The height is ample, so the width is the limit, and the
        // check below allows a range because int() cuts off the fraction.
        f.window->resize(int(design.width() * 0.8) + 80, 900);
        QVERIFY(files.TipPanel()->isVisibleTo(f.window.get()));
        QVERIFY(files.TipPanel()->Scale() < 0.85 && files.TipPanel()->Scale() >= 0.6);
        QVERIFY(files.TipPanel()->width() < design.width());
    }

    void recentLabels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<int>("labels");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("ten files, five labels") << 10 << 30 << 5 << false;
        QTest::newRow("none") << 0 << 30 << 0 << false;
        // The limit lies between these two rows: 52 characters are shown whole, 53 are shortened.
        QTest::newRow("53 characters") << 1 << 53 << 1 << true;
        QTest::newRow("52 characters") << 1 << 52 << 1 << false;
    }
    void recentLabels()
    {
        QFETCH(int, count);
        QFETCH(int, pathLength);
        QFETCH(int, labels);
        QFETCH(bool, shortened);
        WindowFixture f({u"-hidden"_qs});
        f.window->resize(900, 800);
        QStringList recent;
        for (int i = 0; i < count; ++i) {
            QString path = u"/r%1/"_qs.arg(i);
            // Pads the path to exactly pathLength: for 30, "/r0/" takes 4 characters, the x's 22
            // and ".qvf" 4. The index in the folder name keeps the paths distinct.
            path += QString(pathLength - path.size() - 4, u'x') + u".qvf"_qs;
            recent.append(path);
        }
        // RecentFiles() hands out the list itself, so it is replaced in place; the update call
        // then brings the labels into line with it.
        f.window->files().RecentFiles() = recent;
        f.window->files().UpdateRecentFilesMenu();
        TTipPanel& tip = *f.window->files().TipPanel();
        const std::vector<QLabel*> shown = tip.RecentLabels();
        QCOMPARE(int(shown.size()), labels);
        for (int i = 0; i < labels; ++i) {
            // A shortened label keeps the end of the path, where the file name is: of 53
            // characters the first is dropped and an ellipsis takes its place.
            const QString expected = shortened ? u"\u2026"_qs + recent[i].right(52) : recent[i];
            QCOMPARE(shown[std::size_t(i)]->text(), expected);
            QCOMPARE(shown[std::size_t(i)]->font().underline(), true);
            QCOMPARE(shown[std::size_t(i)]->palette().color(QPalette::WindowText).rgba(), ThemePalette(ThemeLinkColor));
        }
        // The window is never shown in this test, so isVisible() would be false for every label;
        // isVisibleTo() asks only whether the label is hidden within the panel.
        QCOMPARE(tip.RecentFilesLbl->isVisibleTo(&tip), count > 0);
        // Without recent files the tip moves up to 8 pixels below the top of the hidden heading.
        // This branch also keeps shown.back() from being called on an empty vector.
        if (count == 0)
            QCOMPARE(tip.TipLbl1->y(), tip.RecentFilesLbl->y() + 8);
        else
            QVERIFY(tip.TipLbl1->y() > shown.back()->y() + shown.back()->height());
    }

    void recentLabelOpensItsFile()
    {
        WindowFixture f({u"-hidden"_qs});
        f.window->resize(900, 800);
        const QString a = f.home.filePath(u"a.qvf"_qs), b = f.home.filePath(u"b.qvf"_qs);
        writeMacro(a);
        writeMacro(b);
        f.window->files().RecentFiles() = QStringList{a, b};
        f.window->files().UpdateRecentFilesMenu();
        // Clicking the second label shows that each label is tied to its own path and not just to
        // the first entry.
        QLabel* second = f.window->files().TipPanel()->RecentLabels().at(1);
        QTest::mouseClick(second, Qt::LeftButton);
        // Processes events until the name matches or the time runs out, so the file may finish
        // opening after the click returns.
        QTRY_COMPARE(f.window->CurrentFileName(), b);
    }

    void hotkeyTip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shown");
        using K = RunControl::THotkeyKind;
        QTest::newRow("none set") << int(K::Rec) << 0 << true;
        // The + binds tighter than <<, so the sum is streamed as one value. This row expects the
        // tip to stay although a key is set.
        QTest::newRow("play selection only") << int(K::PlaySel) << 0x400 + 1 << true;
        QTest::newRow("stop at Escape") << int(K::Stop) << 53 << true;
        QTest::newRow("stop elsewhere") << int(K::Stop) << 0x400 + 2 << false;
        QTest::newRow("record") << int(K::Rec) << 0x400 + 3 << false;
        QTest::newRow("new recording") << int(K::NewRec) << 0x400 + 4 << false;
        QTest::newRow("play") << int(K::Play) << 0x400 + 5 << false;
        QTest::newRow("play from position") << int(K::PlayPos) << 0x400 + 6 << false;
    }
    void hotkeyTip()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(bool, shown);
        using K = RunControl::THotkeyKind;
        WindowFixture f({u"-hidden"_qs});
        f.window->resize(900, 800);
        for (K k : {K::Rec, K::NewRec, K::Play, K::PlayPos, K::PlaySel})
            f.window->run().SetHotkey(k, 0);
        // The baseline is no hot key except Stop on 53, the Escape of the rows. The row's own key
        // must come after it, since the "stop elsewhere" row replaces this very setting.
        f.window->run().SetHotkey(K::Stop, 53);
        f.window->run().SetHotkey(K(kind), TExShortcut(key));
        f.window->files().UpdateTipPanel();
        TTipPanel& tip = *f.window->files().TipPanel();
        QCOMPARE(tip.TipLbl1->isVisibleTo(&tip), shown);
        QCOMPARE(tip.TipLbl2->isVisibleTo(&tip), shown);
    }

    void linksReachThePreferences()
    {
        WindowFixture f({u"-hidden"_qs});
        f.window->resize(900, 800);
        TTipPanel& tip = *f.window->files().TipPanel();
        QTest::mouseClick(tip.TipLbl2, Qt::LeftButton);
        // The fixture records each request to open the preferences as a pair. The callback below
        // must add the same pair again, so the label and the capture hook lead to the same place.
        QCOMPARE(f.prefs.opened, (QList<QPair<int, int>>{{0, 2}}));
        QVERIFY(EditorContext().OnCustomizeCaptureHotkey);
        EditorContext().OnCustomizeCaptureHotkey();
        QCOMPARE(f.prefs.opened, (QList<QPair<int, int>>{{0, 2}, {0, 2}}));

        QVERIFY(tip.WhatsNewLbl->text().contains(WhatsNewURL(9)));
        // The new features are those of this program's own major version (before 1.0: major.minor).
        const QString version = QString::fromLatin1(kVersionText);
        // Takes the first two parts of a version that starts with "0." and otherwise only the
        // first: "0.9.3" gives "0.9", "3.2.1" gives "3".
        const QString major = version.startsWith(u"0."_qs) ? version.section(u'.', 0, 1) : version.section(u'.', 0, 0);
        QVERIFY2(tip.WhatsNewLbl->text().contains(u"version "_qs + major + u'!'), qPrintable(tip.WhatsNewLbl->text()));
        QCOMPARE(tip.WhatsNewLbl->textFormat(), Qt::RichText);
        // Emits the signal directly, which spares the test from finding the link's position inside
        // the rich text. The fake workspace collects the address, and the exact list also shows
        // that the earlier clicks opened none.
        emit tip.WhatsNewLbl->linkActivated(WhatsNewURL(9));
        QCOMPARE(f.fake->fakeWorkspace().openedUrls, QList<QUrl>{QUrl(WhatsNewURL(9))});
    }

    void firstRowIsCentred()
    {
        WindowFixture f({u"-hidden"_qs});
        f.window->resize(900, 800);
        TTipPanel& tip = *f.window->files().TipPanel();
        const int left = tip.MainTipLbl1->x();
        const int right = tip.width() - (tip.MainTipLbl3->x() + tip.MainTipLbl3->width());
        // Compares the free space left of the first label with that right of the third. Two pixels
        // are allowed for rounding, as an odd remainder cannot be split evenly.
        QVERIFY2(std::abs(left - right) <= 2, qPrintable(u"%1 %2"_qs.arg(left).arg(right)));
        QCOMPARE(tip.MainTipLbl1->text(), UiText(710));
        QCOMPARE(tip.MainTipLbl3->text(), UiText(712));
    }
};

QTEST_MAIN(TestTipPanel)
#include "TestTipPanel.moc"
