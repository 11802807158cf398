// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of a macro file's stored display layout with the present displays, its report, and the
// fitting of a window into its recorded rectangle.
#include "engine/play/DisplayLayout.h"
#include "model/Translate.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

using namespace qv;
using platform::DisplayInfo;
using platform::FakeDisplays;

// The macro specialises a Qt template, so both declarations stand outside any namespace. The one
// for TStoredDisplayLayout is what lets that type be a test data column.
Q_DECLARE_METATYPE(std::vector<qv::platform::DisplayInfo>)
Q_DECLARE_METATYPE(qv::TStoredDisplayLayout)

namespace {

// The second display begins at the right edge of the first. Its rectangle is in points: at scale 2
// its 1440x900 are 2880x1800 pixels.
const std::vector<DisplayInfo> kTwoDisplays = {FakeDisplays::makeDisplay(QRect(0, 0, 1280, 1024), 1.0),
                                               FakeDisplays::makeDisplay(QRect(1280, 0, 1440, 900), 2.0)};

/// The layout a file written now on `displays` stores.
TStoredDisplayLayout storedFor(const std::vector<DisplayInfo>& displays, int writer = 5000000, int format = 5000000)
{
    // Built from the same displays it is compared with, the layout matches until a test changes
    // something. The default versions lie above every version bound tried below, so the newest
    // rules apply unless a row asks for older ones.
    TStoredDisplayLayout s;
    s.SysInfo = CurrentDesktopRecord(displays);
    s.Displays = CurrentDisplayRecords(displays);
    s.FormatVersion = format;
    s.WriterVersion = writer;
    return s;
}

} // namespace

class TestDisplayLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Short fixed texts in place of the real ones, so the expected reports don't depend on the
        // interface language. An id not listed gives a null string.
        SetUiTextProvider([](int id) -> QString {
            switch (id) {
            case 33: return QStringLiteral("old %dx%d now %dx%d");
            case 92: return QStringLiteral("Recorded monitors:\n%s\nCurrent monitors:\n%s");
            case 93: return QStringLiteral("%dx%d, Scale: %d%%");
            default: return {};
            }
        });
    }
    void cleanupTestCase() { SetUiTextProvider({}); }

    void comparesWithThePresentDisplays_data()
    {
        QTest::addColumn<TStoredDisplayLayout>("stored");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("differs");

        QTest::newRow("same displays") << storedFor(kTwoDisplays) << false << false;
        // One stored display against two present. The next rows reuse it and alter only the silent
        // flag or the format version, so the changed result comes from that alone.
        TStoredDisplayLayout one = storedFor({kTwoDisplays[0]});
        QTest::newRow("another display count") << one << false << true;
        QTest::newRow("count not compared when silent") << one << true << false;
        TStoredDisplayLayout oldFormat = one;
        oldFormat.FormatVersion = 2000012;
        QTest::newRow("count not compared up to format 2000012") << oldFormat << false << false;
        TStoredDisplayLayout scaled = storedFor(kTwoDisplays);
        // The second display was recorded at scale 2. Unlike the count, a changed scale is
        // reported even when silent.
        scaled.Displays[1].Scale = 1.0f;
        QTest::newRow("another scale") << scaled << true << true;
        TStoredDisplayLayout moved = storedFor(kTwoDisplays);
        // The display records still match here; only the recorded desktop rectangle differs.
        moved.SysInfo.DesktopRectLeft = -10;
        QTest::newRow("another desktop rectangle") << moved << false << true;
        // Older writers stored the size in points; that matches as well as pixels.
        TStoredDisplayLayout points = storedFor(kTwoDisplays, 2000078);
        // The points of the second display, where the stored pixels were 2880x1800. The first
        // display has scale 1, so its points and pixels are the same numbers.
        points.Displays[1].Width = 1440;
        points.Displays[1].Height = 900;
        QTest::newRow("older writer in points") << points << false << false;
        TStoredDisplayLayout pointsNew = points;
        // 2000078 is the last writer whose sizes may be in points. The writer version decides
        // this, as the format version is the same in both rows.
        pointsNew.WriterVersion = 2000079;
        QTest::newRow("points do not match for newer writers") << pointsNew << false << true;
        TStoredDisplayLayout fewer = storedFor({kTwoDisplays[0]}, 2000000, 1000053);
        QTest::newRow("fewer stored, old format") << fewer << false << false;
    }
    void comparesWithThePresentDisplays()
    {
        QFETCH(TStoredDisplayLayout, stored);
        QFETCH(bool, silent);
        QFETCH(bool, differs);
        QCOMPARE(DisplayConfigDiffers(stored, kTwoDisplays, silent), differs);
    }

    void storedDisplaysBeyondThePresentAreNotCompared()
    {
        TStoredDisplayLayout s = storedFor(kTwoDisplays);
        // DisplaysMatch passes over the surplus third record; a differing count is caught by
        // DisplayConfigDiffers, as the rows above show.
        s.Displays.push_back({640, 480, 1.0f});
        QVERIFY(DisplaysMatch(s, kTwoDisplays));
    }

    void detailsNameBothLayouts()
    {
        const TStoredDisplayLayout s = storedFor({FakeDisplays::makeDisplay(QRect(0, 0, 1920, 1080), 1.25)});
        // Sizes are reported in pixels: 1920x1080 at 1.25 is 2400x1350. Each display's line ends
        // in a carriage return, and the line feeds come from text 92, which is why "\r\n" appears
        // only between the two lists.
        QCOMPARE(DisplayDifferenceDetails(s, kTwoDisplays),
                 QStringLiteral("Recorded monitors:\n2400x1350, Scale: 125%\r\nCurrent monitors:\n"
                                "1280x1024, Scale: 100%\r2880x1800, Scale: 200%\r"));
        TStoredDisplayLayout old = s;
        // With these old versions the report uses text 33 and gives just the desktop size in
        // points: 1280 + 1440 = 2720 wide and the taller display's 1024 high.
        old.WriterVersion = 1000040;
        old.FormatVersion = 1000052;
        QCOMPARE(DisplayDifferenceDetails(old, kTwoDisplays), QStringLiteral("old 1920x1080 now 2720x1024"));
    }

    void fitsWindowsIntoTheWorkAreas_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QRect>("bounds");
        // Main display 0,0 1280x1024 with a 25-point menu bar; second 1280,0 1440x900.
        QTest::newRow("target fits: exactly there") << QRect(500, 500, 300, 200) << QRect(100, 100, 400, 300)
                                                    << int(TWindowFit::SetBounds) << QRect(100, 100, 400, 300);
        QTest::newRow("target on the second display") << QRect(0, 100, 300, 200) << QRect(1300, 50, 400, 300)
                                                      << int(TWindowFit::SetBounds) << QRect(1300, 50, 400, 300);
        // The work area starts at y = 25, so the target doesn't lie inside it. The window takes
        // the target's size and its top moves down to 25.
        QTest::newRow("target under the menu bar: pushed down, sized")
            << QRect(100, 10, 400, 300) << QRect(100, 0, 500, 300) << int(TWindowFit::SetBounds)
            << QRect(100, 25, 500, 300);
        // The target lies beyond both displays, so the window stays near its current place and is
        // pushed back in: 2720 - 300 = 2420.
        QTest::newRow("sticks out right: ends at the right edge")
            << QRect(2600, 100, 300, 200) << QRect(3000, 100, 300, 200) << int(TWindowFit::SetBounds)
            << QRect(2420, 100, 300, 200);
        QTest::newRow("inside and same size: unchanged")
            << QRect(100, 100, 300, 200) << QRect(-500, 100, 300, 200) << int(TWindowFit::Unchanged)
            << QRect(100, 100, 300, 200);
        // The new height would end at 1100, so the top moves up to 1024 - 300 = 724.
        QTest::newRow("only the height differs: moved up and sized")
            << QRect(100, 800, 300, 200) << QRect(-500, 100, 300, 300) << int(TWindowFit::SetBounds)
            << QRect(100, 724, 300, 300);
        // 950 exceeds the second display's 900 but fits the first one's work area of 1024 - 25 =
        // 999. There the window ends at the right and bottom edges: 1280 - 300 = 980 and 1024 -
        // 950 = 74.
        QTest::newRow("too tall for its display: the first that holds it")
            << QRect(1500, 100, 300, 200) << QRect(-500, 0, 300, 950) << int(TWindowFit::SetBounds)
            << QRect(980, 74, 300, 950);
        // 1010 would fit the full 1024 but not the 999 left below the menu bar.
        QTest::newRow("taller than every display") << QRect(100, 100, 300, 200) << QRect(-500, 0, 300, 1010)
                                                   << int(TWindowFit::BadSize) << QRect(100, 100, 300, 200);
        QTest::newRow("wider than every display") << QRect(100, 100, 300, 200) << QRect(0, 0, 3000, 200)
                                                  << int(TWindowFit::BadSize) << QRect(100, 100, 300, 200);
    }
    void fitsWindowsIntoTheWorkAreas()
    {
        QFETCH(QRect, current);
        QFETCH(QRect, target);
        QFETCH(int, outcome);
        QFETCH(QRect, bounds);
        const std::vector<DisplayInfo> displays = {FakeDisplays::makeDisplay(QRect(0, 0, 1280, 1024), 1.0, 25),
                                                   FakeDisplays::makeDisplay(QRect(1280, 0, 1440, 900), 1.0)};
        const TWindowFit fit = FitWindowRect(displays, current, target);
        QCOMPARE(int(fit.Outcome), outcome);
        // Bounds is checked for every outcome, so Unchanged and BadSize must hand back the current
        // rectangle.
        QCOMPARE(fit.Bounds, bounds);
    }
};

QTEST_GUILESS_MAIN(TestDisplayLayout)
#include "TestDisplayLayout.moc"
