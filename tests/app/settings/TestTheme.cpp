// SPDX-License-Identifier: GPL-3.0-or-later
// The theme palette, the icon sets in both variants and the switch between light and dark.
#include "app/settings/Theme.h"
#include "dialogs/EditorContext.h"
#include "model/DesktopUtils.h"
#include "model/Log.h"
#include "platform/desktop/DesktopServices.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QFile>
#include <QPainter>
#include <QStyle>
#include <QTest>

using namespace qv;

namespace {

/// Appearance whose changes the test makes.
class FakeAppearance final : public platform::IAppearance
{
public:
    bool isLight() override { return light; }
    void setChangedHandler(std::function<void(bool)> h) override { handler = std::move(h); }
    // Stores the new value before calling the handler, so a listener that asks isLight() from
    // inside the callback gets the same answer as its argument. The call is synchronous; without a
    // handler only the value changes.
    void change(bool now)
    {
        light = now;
        if (handler)
            handler(now);
    }
    bool light = true;
    // Empty until setChangedHandler() runs. The tests that bind a theme to it empty it again
    // before that theme goes out of scope.
    std::function<void(bool)> handler;
};

// An index beyond the list gives a null icon through value(), and so a null image instead of a
// failed assertion.
QImage pictureOf(const QList<QIcon>& list, int index)
{
    return list.value(index).pixmap(16).toImage();
}

QStringList iconNames()
{
    QStringList names;
    // Tree and ribbon names run from 0 to 39 each, which makes 80 names before the kTrayImageCount
    // tray names are added.
    for (int i = 0; i < 40; ++i)
        names << u"TREE_ICON_%1"_qs.arg(i) << u"RIBBON_ICON_%1"_qs.arg(i);
    for (int i = 0; i < kTrayImageCount; ++i)
        names << u"TRAY_ICON_%1"_qs.arg(i);
    return names;
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void paletteTable_data();
    void paletteTable();
    void everyIconInBothVariants();
    void loadResourcesFillsTheLists();
    void systemSwitch_data();
    void systemSwitch();
    void ownPaletteIsNoSystemChange();
    void windowLook_data();
    void windowLook();
};

void TestTheme::paletteTable_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<uint>("light");
    QTest::addColumn<uint>("dark");
    // Values are 0xAARRGGBB. Only the shade has an alpha below FF: 0x23 is 35 of 255 in light and
    // 0x9E is 158 of 255 in dark.
    const struct {
        TThemeColor c;
        uint l, d;
    } rows[] = {
        {ThemeMutedTextColor, 0xFF808080, 0xFF808080}, {ThemeSelectionColor, 0xFF6AB6FF, 0xFF686868},
        {ThemeSelectionInactiveColor, 0xFF95CBFF, 0xFF626262}, {ThemeTextColor, 0xFF000000, 0xFFFFFFFF},
        {ThemeHeaderTextColor, 0xFF000000, 0xFFFFFFFF}, {ThemeGrayColor, 0xFF808080, 0xFF808080},
        {ThemeAlertColor, 0xFFFF0000, 0xFFCC4C33}, {ThemeMarkerColor, 0xFFFF0000, 0xFFCC4C33},
        {ThemeGoodColor, 0xFF008000, 0xFF56AD89}, {ThemeLinkColor, 0xFF3E78B3, 0xFF4EA1F3},
        {ThemeVarLabelBackColor, 0xFF95CBFF, 0xFF626262}, {ThemeVarLabelColor, 0xFFA6CAF0, 0xFF0059B2},
        {ThemeSuccessHintColor, 0xFFB7F0C2, 0xFF42511D}, {ThemeHintColor, 0xFFFFFFDC, 0xFF323232},
        {ThemeBackColor, 0xFFFFFFFF, 0xFF1F1F1F}, {ThemeShadeColor, 0x23000000, 0x9E000000},
        {ThemePanelColor, 0xFFE0E0E0, 0xFF434343}, {ThemeFrameColor, 0xFF000000, 0xFF808080},
    };
    // A palette entry added without a row here stops the build. The assert compares counts, so
    // each colour must be listed once.
    static_assert(std::size(rows) == kThemeColorCount);
    // The row name comes from the palette table, indexed by the colour's value, so a failure shows
    // the entry's own name.
    for (const auto& r : rows)
        QTest::newRow(kThemePaletteTable[std::size_t(r.c)].Name) << int(r.c) << r.l << r.d;
}

void TestTheme::paletteTable()
{
    QFETCH(int, entry);
    QFETCH(uint, light);
    QFETCH(uint, dark);
    // The palette is shared by the whole process, so each row selects a variant before it reads,
    // and the last call leaves the light one for the tests that follow.
    SetThemePalette(false);
    QCOMPARE(uint(ThemePalette(TThemeColor(entry))), light);
    QVERIFY(!DarkMode());
    SetThemePalette(true);
    QCOMPARE(uint(ThemePalette(TThemeColor(entry))), dark);
    QVERIFY(DarkMode());
    SetThemePalette(false);
}

void TestTheme::everyIconInBothVariants()
{
    const QStringList names = iconNames();
    // A contact sheet with five icons per column: a cell is 36 pixels, a 32 pixel icon and a gap
    // of 4. The height of 5 * 2 * 36 + 4 = 364 gives each variant a half of 182 pixels, light on
    // white above and dark on near black below.
    QImage sheet(names.size() / 5 * 36 + 4, 5 * 2 * 36 + 4, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.fillRect(0, sheet.height() / 2, sheet.width(), sheet.height() / 2, QColor(0x1F, 0x1F, 0x1F));
    int n = 0;
    for (const QString& name : names) {
        for (int px : {16, 32}) {
            // Both files are checked by path first, so a missing size or variant is reported as
            // such and not as a failed load.
            QVERIFY2(QFile::exists(u":/icons/%1_%2.png"_qs.arg(name).arg(px)), qPrintable(name));
            QVERIFY2(QFile::exists(u":/icons/%1_DARK_%2.png"_qs.arg(name).arg(px)), qPrintable(name));
        }
        const QImage light = LoadResourceBitmap(name, 32, false);
        const QImage dark = LoadResourceBitmap(name, 32, true);
        QVERIFY2(!light.isNull() && !dark.isNull(), qPrintable(name));
        // A dark file that merely copies the light one would pass the checks above; comparing the
        // pixels catches it.
        QVERIFY2(light != dark, qPrintable(name));
        // n / 5 is the column and n % 5 the row. Icon 7 lands in column 1, row 2: x = 4 + 36 = 40,
        // y = 4 + 72 = 76 for light and 182 + 2 + 72 = 256 for dark.
        p.drawImage(4 + n / 5 * 36, 4 + n % 5 * 36, light);
        p.drawImage(4 + n / 5 * 36, sheet.height() / 2 + 2 + n % 5 * 36, dark);
        ++n;
    }
    // Painting has to end before the image is saved.
    p.end();
    // For a look at the whole set: QV_ICON_SHEET=/tmp/icons.png.
    if (qEnvironmentVariableIsSet("QV_ICON_SHEET"))
        sheet.save(qEnvironmentVariable("QV_ICON_SHEET"));
    // The ribbon icons also come large.
    QVERIFY(!LoadResourceBitmap(u"RIBBON_ICON_37"_qs, 64, true).isNull());
}

void TestTheme::loadResourcesFillsTheLists()
{
    TTheme theme;
    QStringList log;
    // The sink writes into the local log by reference, so the previous sink must be back before
    // this function returns. The same holds wherever a test below swaps it.
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    theme.LoadResources();
    theme.LoadTrayIcons();
    SetLogSink(previous);
    QCOMPARE(theme.ListImages.size(), kListImageCount);
    QCOMPARE(theme.BigRibbonImages.size(), kRibbonImageCount);
    QCOMPARE(theme.SmallRibbonImages.size(), kRibbonImageCount);
    QCOMPARE(theme.ButtonImages.size(), 2);
    QCOMPARE(theme.TrayImages.size(), kTrayImageCount);
    for (const QIcon& icon : std::as_const(theme.ListImages))
        QVERIFY(!icon.isNull());
    // QImage comparison also compares formats, and a picture that went through a pixmap may come
    // back in another one. Both sides are therefore converted to ARGB32 first.
    QCOMPARE(pictureOf(theme.ButtonImages, 0).convertToFormat(QImage::Format_ARGB32),
             LoadResourceBitmap(u"RIBBON_ICON_39"_qs, 16, false).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(theme.BigRibbonImages.value(0).availableSizes().value(0), QSize(32, 32));
    // Without this check a missing style sheet would compare equal to an application that has
    // none.
    QVERIFY(!StyleSheetResource(kCustomLightStyle).isEmpty());
    QCOMPARE(qApp->styleSheet(), StyleSheetResource(kCustomLightStyle));
    // The whole log is compared, so loading the tray icons must add no line of its own to the two
    // from LoadResources().
    QCOMPARE(log, (QStringList{u"[DEBUG] Quorvel loading resources"_qs, u"[DEBUG] Quorvel loaded resources"_qs}));
}

void TestTheme::systemSwitch_data()
{
    QTest::addColumn<bool>("follow");
    QTest::newRow("following off") << false;
    QTest::newRow("following on") << true;
}

void TestTheme::systemSwitch()
{
    QFETCH(bool, follow);
    FakeAppearance appearance;
    TTheme theme;
    theme.Bind(appearance);
    // Set after Bind(), so nothing Bind() does to the flag can override the row's value.
    theme.fAutoThemeChange = follow;
    theme.LoadResources();
    theme.LoadTrayIcons();
    // Taken before the switch as references. The tray picture must change in both rows, the list
    // picture and window colour only when the theme follows the system.
    const QImage trayBefore = pictureOf(theme.TrayImages, 0);
    const QImage listBefore = pictureOf(theme.ListImages, 3);
    const QColor windowBefore = QApplication::palette().color(QPalette::Window);
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    appearance.change(false);
    SetLogSink(previous);

    QVERIFY(log.contains(u"Theme changed: 0, 0"_qs));
    QVERIFY(log.contains(u"Changed OS Dark Mode"_qs));
    // The system's look is recorded even when the program does not follow it; AppsLight() below is
    // the separate answer for the program.
    QVERIFY(!theme.OSLight());
    QVERIFY(pictureOf(theme.TrayImages, 0) != trayBefore);
    QCOMPARE(theme.TrayImages.size(), kTrayImageCount);
    QCOMPARE(log.contains(u"Changed App Dark Mode"_qs), follow);
    QCOMPARE(theme.AppsLight(), !follow);
    QCOMPARE(DarkMode(), follow);
    QCOMPARE(pictureOf(theme.ListImages, 3) != listBefore, follow);
    QCOMPARE(QApplication::palette().color(QPalette::Window) != windowBefore, follow);
    QCOMPARE(QColor::fromRgba(ThemePalette(ThemeBackColor)), follow ? QColor(0x1F, 0x1F, 0x1F) : QColor(Qt::white));
    // The editors' result colours follow the look.
    QCOMPARE(EditorContext().SuccessColor, follow ? QColor(0x56, 0xAD, 0x89) : QColor(0x00, 0x80, 0x00));
    QCOMPARE(EditorContext().ErrorColor, follow ? QColor(0xCC, 0x4C, 0x33) : QColor(0xFF, 0x00, 0x00));
    // Cuts the link to the theme while it still exists, then puts the shared palette back to
    // light, which the "following on" row had turned dark.
    appearance.handler = {};
    theme.SetAppsLight(true);
}

void TestTheme::ownPaletteIsNoSystemChange()
{
    // The appearance judged from the application palette must not take our own dark palette for the system's.
    platform::PaletteAppearance appearance;
    TTheme theme;
    // The second argument starts the program dark while the system counts as light, the mix in
    // which the two could be confused.
    theme.Bind(appearance, false);
    QVERIFY(!theme.fAutoThemeChange);
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    theme.LoadResources();
    SetLogSink(previous);
    QVERIFY(DarkMode());
    QVERIFY(theme.OSLight());
    QVERIFY(!log.contains(u"Changed OS Dark Mode"_qs));
    // The handler goes first, because returning to light changes the application palette that this
    // appearance judges from.
    appearance.setChangedHandler({});
    theme.SetAppsLight(true);
}

void TestTheme::windowLook_data()
{
    QTest::addColumn<bool>("light");
    QTest::newRow("light") << true;
    QTest::newRow("dark") << false;
}

void TestTheme::windowLook()
{
    // A window of the kinds of controls the program shows, painted in each look: the list's background and
    // selection take the palette's colours. QV_THEME_SHOT=/tmp/look keeps the pictures (look-light.png ...).
    QFETCH(bool, light);
    FakeAppearance appearance;
    // Set directly, without change(): no handler exists yet, and the theme finds the value when it
    // is bound.
    appearance.light = light;
    TTheme theme;
    theme.Bind(appearance);
    theme.LoadResources();
    QMainWindow window;
    window.menuBar()->addMenu(u"&File"_qs)->addAction(u"Open"_qs);
    window.menuBar()->addMenu(u"&Edit"_qs);
    QToolBar* bar = window.addToolBar(u"Ribbon"_qs);
    bar->setIconSize(QSize(32, 32));
    for (int i = 0; i < 12; ++i)
        bar->addAction(theme.BigRibbonImages.value(i), u"Command %1"_qs.arg(i));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLineEdit(u"Search labels"_qs));
    auto* table = new QTableView;
    auto* model = new QStandardItemModel(0, 3, table);
    model->setHorizontalHeaderLabels({u"#"_qs, u"Action"_qs, u"Value"_qs});
    for (int i = 0; i < 12; ++i)
        model->appendRow({new QStandardItem(QString::number(i + 1)),
                          new QStandardItem(theme.ListImages.value(i * 3), u"Action kind %1"_qs.arg(i * 3)),
                          new QStandardItem(u"value"_qs)});
    table->setModel(model);
    table->horizontalHeader()->setStretchLastSection(true);
    table->selectRow(1);
    layout->addWidget(table);
    window.setCentralWidget(central);
    window.resize(640, 480);
    window.show();
    // The selection has a separate colour for the inactive state, in light 0xFF95CBFF against
    // 0xFF6AB6FF, and the check below expects the active one. So the table takes the focus.
    table->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    if (qEnvironmentVariableIsSet("QV_THEME_SHOT"))
        shot.save(qEnvironmentVariable("QV_THEME_SHOT") + (light ? u"-light.png"_qs : u"-dark.png"_qs));
    // Five pixels in from the lower right corner of the viewport, clear of the left-aligned texts,
    // so the pixel shows bare background.
    const QPoint empty = table->viewport()->mapTo(&window, QPoint(table->viewport()->width() - 5,
                                                                   table->viewport()->height() - 5));
    QCOMPARE(QColor(shot.pixel(empty)), QColor::fromRgba(ThemePalette(ThemeBackColor)));
    const QRect selected = table->visualRect(model->index(1, 2));
    // A third of the width right of the centre is five sixths across the cell, past the short text
    // "value", so the pixel is selection colour and not a glyph.
    const QPoint inSelection = table->viewport()->mapTo(&window, selected.center() + QPoint(selected.width() / 3, 0));
    QCOMPARE(QColor(shot.pixel(inSelection)), QColor::fromRgba(ThemePalette(ThemeSelectionColor)));
    appearance.handler = {};
    theme.SetAppsLight(true);
}

QTEST_MAIN(TestTheme)
#include "TestTheme.moc"
