// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window on an X server beside qv-testapp: Record, the user clicks a button and types, Escape
// stops; the rows show; Play plays it all into a fresh qv-testapp. Also the tray icon in a tray (trayer).
// Runs in a temporary home on a private D-Bus (see CMakeLists.txt). With QV_SCREENSHOT_DIR set, pictures of
// the screen at each step are written there.
#include "app/list/ActionListController.h"
#include "app/list/ActionListView.h"
#include "app/document/FileCommands.h"
#include "app/list/ListCommands.h"
#include "app/shell/HintPanel.h"
#include "app/list/MainActionList.h"
#include "app/run/ActionOverlayView.h"
#include "app/MainWindow.h"
#include "app/shell/ProcessHooks.h"
#include "app/shell/QtDialogService.h"
#include "app/shell/ShellLayout.h"
#include "app/settings/Theme.h"
#include "app/settings/WindowOptions.h"
#include "app/shell/TrayEntry.h"
#include "app/shell/TrayIcon.h"
#include "app/variables/VariableExplorer.h"
#include "app/variables/VarsViewDlg.h"
#include "engine/OverlayHooks.h"
#include "engine/play/ActionKindIds.h"
#include "engine/record/Recorder.h"
#include "engine/ui/RecStatusForm.h"
#include "engine/ui/ScreenOverlays.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"
#include "platform/dbus/FreedesktopNotifier.h"
#include "platform/Windows.h"
#include "tests/platform/X11TestApp.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qv;
using test::TestApp;
using test::xdotool;

namespace {

QStringList targetArgs()
{
    return {u"--frame"_qs, u"520,80,360,200"_qs, u"--title"_qs, u"Target"_qs, u"--button"_qs, u"go,30,30,140,50,Go"_qs};
}

QRect widgetRect(TestApp& app, const QString& name)
{
    const QJsonObject w = app.waitFor(QStringLiteral("ready"))[u"widgets"].toObject()[name].toObject();
    return QRect(w[u"x"].toInt(), w[u"y"].toInt(), w[u"w"].toInt(), w[u"h"].toInt());
}

QString typed(TestApp& app)
{
    QString text;
    for (const QJsonObject& line : app.named(QStringLiteral("keypress")))
        text += line[u"text"].toString();
    return text;
}

void screenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(200);
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u'/' + name + u".png"_qs);
}

/// The geometry of the first window of that class, from xdotool; empty when there is none.
QRect windowGeometry(const QString& className)
{
    QProcess search;
    search.start(u"xdotool"_qs, {u"search"_qs, u"--classname"_qs, className, u"getwindowgeometry"_qs, u"--shell"_qs});
    if (!search.waitForFinished(5000))
        return {};
    QMap<QString, int> values;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() == 2)
            values[QString::fromLatin1(pair[0])] = pair[1].toInt();
    }
    return QRect(values.value(u"X"_qs), values.value(u"Y"_qs), values.value(u"WIDTH"_qs), values.value(u"HEIGHT"_qs));
}

/// An action of the window's document, appended as a recording would.
TMacroAction* append(TqvMainFMX& window, int kind, int p1, int p2, int p3, int p4)
{
    auto action = std::make_unique<TMacroAction>(&window.Document());
    action->SetActionType(TActionType(kind));
    action->SetParam1(p1);
    action->SetParam2(p2);
    action->SetParam3(p3);
    action->SetParam4(p4);
    action->SetCount(1);
    const MacroActionList& list = window.Document().ActionList();
    return window.run().AppendAction(std::move(action), list.Count() > 0 ? list[list.Count() - 1] : nullptr);
}

/// The window titled `title` in the platform's window list; an entry with wid 0 when there is none.
platform::WindowEntry windowTitled(platform::PlatformServices& platform, const QString& title)
{
    for (const platform::WindowEntry& entry : platform.windows->windowsFrontToBack())
        if (entry.title.value_or(QString()) == title)
            return entry;
    return {};
}

int colourCount(const QRect& rect)
{
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(),
                                                                        rect.height()).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

/// Moves the pointer to `at` (global) and clicks `button` `count` times, as a user would.
bool clickAt(const QPoint& at, int button = 1, int count = 1)
{
    if (!xdotool({u"mousemove"_qs, QString::number(at.x()), QString::number(at.y())}))
        return false;
    QTest::qWait(150);
    return xdotool({u"click"_qs, u"--repeat"_qs, QString::number(count), u"--delay"_qs, u"80"_qs,
                    QString::number(button)});
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

/// The first SmartClick action of the window's document; nullptr when it has none.
const TMacroAction* firstSmartClick(TqvMainFMX& window)
{
    for (const auto& a : window.Document().ActionList())
        if (a->ActionType() == ak::SmartClick)
            return a.get();
    return nullptr;
}

/// Starts a new smart recording as a user does: the record button's menu arrow, then the menu's entry. With
/// a shot name, the open menu is saved as that screenshot.
void startSmartRecording(TqvMainFMX& window, const QString& shot)
{
    auto* arrow = window.findChild<QToolButton*>(u"RecPopupBtn1"_qs);
    QVERIFY(arrow != nullptr && arrow->isVisible());
    QVERIFY(clickAt(centreOf(arrow)));
    QMenu* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr, 5000);
    QAction* smart = window.Command(TCommand::RecSmart);
    QVERIFY(menu->actions().contains(smart));
    if (!shot.isEmpty())
        screenshot(shot);
    QVERIFY(clickAt(menu->mapToGlobal(menu->actionGeometry(smart).center())));
    QTRY_VERIFY_WITH_TIMEOUT(window.run().Recording(), 5000);
    QVERIFY(window.recorder().SmartRecording);
}

/// The Explorer's row of the variable `name`; -1 when it has none.
int explorerRow(const TVarsViewDlg& view, const QString& name)
{
    for (int row = 0; row < view.VarModel->rowCount(); ++row)
        if (view.VarModel->Cell(0, row) == name)
            return row;
    return -1;
}

/// The centre of a cell of the Explorer's grid, in global coordinates.
QPoint explorerCell(const TVarsViewDlg& view, int row, int column)
{
    const QRect cell = view.VarList->visualRect(view.VarModel->index(row, column));
    return view.VarList->viewport()->mapToGlobal(cell.center());
}

} // namespace

class TestMainWindowX11 : public QObject
{
    Q_OBJECT

    test::TempHome m_home;
    std::unique_ptr<platform::PlatformServices> m_platform;
    QtDialogService m_dialogs;
    TTheme m_theme;

    /// The services of a real main window on this X server; the window's Terminate does nothing.
    TMainWindowServices windowServices(QStringList arguments = {})
    {
        TMainWindowServices services;
        services.Platform = m_platform.get();
        services.Dialogs = &m_dialogs;
        services.Theme = &m_theme;
        services.Arguments = std::move(arguments);
        services.Terminate = [] {};
        return services;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on a private session bus");
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, u"x11"_qs);
        BindProcessHooks(*m_platform);
        // The look the program starts with: style, list and tray pictures.
        m_theme.Bind(*m_platform->appearance, true);
        m_theme.LoadResources();
        m_theme.LoadTrayIcons();
    }
    void cleanupTestCase()
    {
        m_platform->appearance->setChangedHandler({});
        UnbindProcessHooks();
        m_platform.reset();
    }

    void recordRowsAndPlay()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The deferred start-up ran its permission check: every permission is there on X11.
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        QVERIFY(!window.Terminated());

        QRect button;
        {
            TestApp app(targetArgs());
            button = widgetRect(app, u"go"_qs);
            QVERIFY(!button.isEmpty());
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(button.center().x()), QString::number(button.top() - 10)}));
            QTest::mouseClick(window.RecBtn(), Qt::LeftButton);
            QTRY_VERIFY(window.run().Recording());
            QCOMPARE(window.statusLabel(StatusLabel::State)->text(), QString(QChar(0x25CF)) + u" Recording…"_qs);
            screenshot(u"1-recording"_qs);
            QTest::qWait(300);
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(button.center().x()), QString::number(button.center().y())}));
            QTest::qWait(300);
            QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
            QTRY_COMPARE(app.named(u"clicked"_qs).size(), qsizetype(1));
            QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, u"60"_qs, u"ab"_qs}));
            QTRY_COMPARE(typed(app), u"ab"_qs);
            QTest::qWait(300);
            QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
            QTRY_VERIFY(!window.run().Recording());
        }
        // The rows show what was recorded: the target window, the click, the typing.
        QStringList kinds;
        for (int row = 0; row < window.run().RowCount(); ++row)
            kinds << QString::number(window.run().ActionOfRow(row)->ActionType());
        QVERIFY2(kinds.contains(QString::number(ak::MouseClick)), qPrintable(kinds.join(u' ')));
        QVERIFY2(kinds.contains(QString::number(ak::Characters)) || kinds.contains(QString::number(ak::KeyPress)),
                 qPrintable(kinds.join(u' ')));
        QVERIFY(window.Modified());
        const int rows = window.run().RowCount();
        QCOMPARE(window.statusLabel(StatusLabel::State)->text(), QString());
        QCOMPARE(window.statusLabel(StatusLabel::Count)->text(), FormatUiText(UiText(691), {QString::number(rows)}));
        screenshot(u"2-rows"_qs);

        TestApp fresh(targetArgs());
        QVERIFY(!fresh.waitFor(u"ready"_qs).isEmpty());
        QStringList states;
        connect(&window, &TqvMainFMX::uiUpdated, this,
                [&] { states << window.statusLabel(StatusLabel::State)->text(); });
        QTest::mouseClick(window.PlayBtn(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(fresh.named(u"clicked"_qs).size() == 1 && typed(fresh) == u"ab"_qs, 20000);
        QTRY_VERIFY(!window.run().Playing());
        QVERIFY2(states.contains(UiText(695)), qPrintable(states.join(u" | ")));
        QCOMPARE(window.statusLabel(StatusLabel::State)->text(), QString());
        QCOMPARE(window.statusLabel(StatusLabel::Count)->text(), FormatUiText(UiText(691), {QString::number(rows)}));
        QCOMPARE(fresh.named(u"press"_qs).size(), qsizetype(1));
        screenshot(u"3-played"_qs);
        window.SetModified(false);
    }

    /// A picture search that waits counts down in its row ("Searching for image (2s left)") and shows its own
    /// description again when the wait is over. Screenshot: 4-search-countdown.
    void pictureSearchCountsDownInItsRow()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        auto search = std::make_unique<TMacroAction>(&window.Document());
        search->SetActionType(TActionType(ak::SearchImage));
        QImage needle(8, 8, QImage::Format_ARGB32);
        needle.fill(QColor(255, 0, 254)); // nowhere on the screen
        search->SetImageData(needle);
        search->SetExtraData(3); // the screen's top-left corner
        search->SetParam3(64);
        search->SetParam4(64);
        search->SetDelay(MakeLong(3, 1)); // three seconds, then the next action
        TMacroAction* act = window.run().AppendAction(std::move(search), nullptr);
        QVERIFY(act);
        const QAbstractItemModel* rows = window.actionList().ListView().model();
        QString midWait;
        QTimer::singleShot(1500, this, [&] {
            midWait = rows->index(0, 2).data().toString();
            screenshot(u"4-search-countdown"_qs);
        });
        window.UpdateUI();
        QVERIFY(window.PlayBtn()->isEnabled());
        QTest::mouseClick(window.PlayBtn(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!midWait.isEmpty() && !window.run().Playing(), 20000);
        QCOMPARE(midWait, u"Searching for image (1s left)"_qs);
        QCOMPARE(rows->index(0, 2).data().toString(), ActionDescription(*act));
        window.SetModified(false);
    }

    void playHotkeyPlaysWhileAnotherProgramHasTheFocus()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        // Ctrl+Shift+F9 (F9 is key code 101) as the play key; Ctrl+Alt+F-keys would switch the console.
        window.run().SetHotkey(RunControl::THotkeyKind::Play, TExShortcut(0x0400 | 0x0200 | 101));

        TestApp app(targetArgs());
        const QRect button = widgetRect(app, u"go"_qs);
        QVERIFY(!button.isEmpty());
        append(window, ak::MouseClick, 0, 0, button.center().x(), button.center().y());
        append(window, ak::KeyPress, 0, 0, 0, 0); // the key "a"
        QCOMPARE(window.run().RowCount(), 2);
        QVERIFY(xdotool({u"search"_qs, u"--name"_qs, u"^Target$"_qs, u"windowfocus"_qs, u"--sync"_qs}));
        QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+F9"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(app.named(u"clicked"_qs).size() == 1 && typed(app) == u"a"_qs, 20000);
        QTRY_VERIFY(!window.run().Playing());
        window.SetModified(false);
    }

    void playSelectionKeyPlaysTheSelection()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        // Shift+Ctrl+F8 (F8 is key code 100) as the play-selection key, as the preferences set it.
        window.run().SetHotkey(RunControl::THotkeyKind::PlaySel, TExShortcut(0x0400 | 0x0200 | 100));

        TestApp app(targetArgs());
        const QRect button = widgetRect(app, u"go"_qs);
        QVERIFY(!button.isEmpty());
        append(window, ak::KeyPress, 11, 0, 0, 0); // the key "b"
        append(window, ak::MouseClick, 0, 0, button.center().x(), button.center().y());
        append(window, ak::KeyPress, 11, 0, 0, 0);
        window.actionList().SetSelection({1}, 1);
        window.UpdateUI();
        // The key acts while our window has the keyboard.
        QVERIFY(xdotool({u"windowfocus"_qs, u"--sync"_qs, QString::number(window.winId())}));
        QTRY_VERIFY(window.isActiveWindow());
        QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+F8"_qs}));
        QV_WAIT_FOR_APP(app, app.named(u"clicked"_qs).size() == 1, 20000);
        QTRY_VERIFY(!window.run().Playing());
        QTest::qWait(300);
        QCOMPARE(app.named(u"clicked"_qs).size(), qsizetype(1));
        QCOMPARE(typed(app), QString());
        QCOMPARE(window.run().RowCount(), 3);
        window.SetModified(false);
    }

    void markerFollowsTheMovedWindow()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);

        TestApp app(targetArgs());
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        platform::WindowEntry target;
        QTRY_VERIFY((target = windowTitled(*m_platform, u"Target"_qs)).wid != 0);
        const QRect recorded = target.bounds;
        // Recorded: the target window at its place, then a click 60 points into it.
        TMacroAction* change = append(window, ak::WindowChange, recorded.x(), recorded.y(), recorded.width(),
                                      recorded.height());
        change->SetText(target.owner.value_or(QString()) + u"|Target|"_qs);
        window.run().RefreshRow(change);
        append(window, ak::MouseClick, 0, 0, recorded.x() + 60, recorded.y() + 60);

        // The user moves the target 100 points to the right, then selects the click's row.
        QVERIFY(xdotool({u"search"_qs, u"--name"_qs, u"^Target$"_qs, u"windowmove"_qs, u"--sync"_qs,
                         QString::number(recorded.x() + 100), QString::number(recorded.y())}));
        QTRY_COMPARE(windowTitled(*m_platform, u"Target"_qs).bounds.topLeft(), recorded.topLeft() + QPoint(100, 0));
        QCOMPARE(window.run().WindowShiftForAction(window.run().ActionOfRow(1)), QPoint(100, 0));
        ActionListView& view = window.actionList().ListView();
        const QPoint row = view.viewport()->mapToGlobal(view.visualRect(view.model()->index(1, 2)).center());
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(row.x()), QString::number(row.y())}));
        QTest::qWait(100);
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        auto& overlays = static_cast<TScreenOverlays&>(window.overlayView().overlays());
        QTRY_VERIFY(overlays.ClickMarker() != nullptr && overlays.ClickMarker()->isVisible());
        const TAnimForm& marker = *overlays.ClickMarker();
        QCOMPARE(marker.pos() + marker.Center, recorded.topLeft() + QPoint(160, 60));
        screenshot(u"5-shifted-marker"_qs);
        window.SetModified(false);
    }

    void insertBeepAndDeleteIt()
    {
        TqvMainFMX window(windowServices());
        window.settings().ShowDelDlg = true;
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);

        // The insert buttons sit on the Edit tab, which the user opens first.
        QToolButton* editTab = window.shell().TabButtons()[1];
        const QPoint tab = editTab->mapToGlobal(editTab->rect().center());
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(tab.x()), QString::number(tab.y())}));
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(window.shell().TabPanels()[1]->isVisible(), 5000);
        QVERIFY(!window.shell().TabPanels()[0]->isVisible());
        // The programs button opens its insert menu right below itself; Beep inserts without an editor.
        auto* button = window.findChild<QToolButton*>(u"AppRibbonBtn"_qs);
        QVERIFY(button != nullptr && button->isVisible());
        const QPoint at = button->mapToGlobal(button->rect().center());
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        QMenu* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr, 5000);
        screenshot(u"5-insert-menu"_qs);
        QAction* beep = window.listCommands().EditCommand(u"InsertSoundAct"_qs);
        QVERIFY(menu->actions().contains(beep));
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(beep).center());
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(item.x()), QString::number(item.y())}));
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(window.run().RowCount(), 1, 5000);
        QCOMPARE(int(window.Document().ActionList()[0]->ActionType()), 34);
        QCOMPARE(window.run().SelectedRowCount(), 1);

        // Delete asks; the user confirms with Return (Yes is the default button).
        window.actionList().ListView().setFocus();
        QTimer::singleShot(1500, &window, [] {
            screenshot(u"6-delete-question"_qs);
            xdotool({u"key"_qs, u"Return"_qs});
        });
        QVERIFY(xdotool({u"key"_qs, u"Delete"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(window.run().RowCount(), 0, 10000);
        QCOMPARE(window.Command(TCommand::Undo)->text(), u"Undo \"Delete\""_qs);

        // The list's menu without a current row: Edit and Delete are disabled, inserting is not.
        window.listCommands().listPopup()->popup(window.mapToGlobal(QPoint(200, 150)));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 5000);
        QVERIFY(!window.listCommands().EditCommand(u"DelAct"_qs)->isEnabled());
        QVERIFY(!window.listCommands().EditCommand(u"EditDlgAct"_qs)->isEnabled());
        screenshot(u"7-list-menu"_qs);
        QApplication::activePopupWidget()->close();
        window.SetModified(false);
    }

    void fileCommandsAsAUser()
    {
        test::WindowManager manager;
        QVERIFY(manager.start());
        const QString path = m_home.filePath(u"typed.qvf"_qs);
        {
            TMacroFile doc;
            for (int code : {4, 5, 6}) {
                auto act = std::make_unique<TMacroAction>(&doc);
                act->SetActionType(TActionType(ak::KeyPress));
                act->SetParam1(code);
                doc.ActionList().Add(std::move(act));
            }
            QVERIFY(doc.SaveToFile(path, true));
        }
        const auto makeWindow = [this] {
            auto window = std::make_unique<TqvMainFMX>(windowServices({u"-hidden"_qs}));
            window->setGeometry(40, 40, 900, 600);
            return window;
        };
        const auto focus = [](QWidget& w) {
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(xdotool({u"search"_qs, u"--sync"_qs, u"--name"_qs, u"^Quorvel"_qs, u"windowactivate"_qs, u"--sync"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &w, 10000);
        };
        {
            auto window = makeWindow();
            focus(*window);
            // Ctrl+O, a typed path and Return open the file. The panel runs modally inside the key's handler:
            // a timer types into it once it shows.
            bool typedPath = false;
            QTimer typer;
            typer.setInterval(200);
            connect(&typer, &QTimer::timeout, this, [&] {
                if (typedPath || QApplication::activeModalWidget() == nullptr)
                    return;
                typedPath = true;
                xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, path});
                xdotool({u"key"_qs, u"Return"_qs});
            });
            typer.start();
            QVERIFY(xdotool({u"key"_qs, u"ctrl+o"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), window->shell().GetBaseCaption() + u" - typed"_qs, 10000);
            typer.stop();
            QCOMPARE(window->run().RowCount(), 3);
            screenshot(u"5-opened"_qs);

            // A change, then Alt+F4: the save question; Escape keeps the window.
            window->SetModified(true);
            QString asked;
            QTimer watch;
            watch.setInterval(100);
            connect(&watch, &QTimer::timeout, this, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (box == nullptr || !asked.isEmpty())
                    return;
                const QList<QLabel*> labels = box->findChildren<QLabel*>();
                for (QLabel* label : labels)
                    asked += label->text();
                screenshot(u"6-save-question"_qs);
                xdotool({u"key"_qs, u"Escape"_qs});
            });
            watch.start();
            QVERIFY(xdotool({u"key"_qs, u"alt+F4"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(asked.contains(UiText(45)), 10000);
            watch.stop();
            QTest::qWait(300);
            QVERIFY(window->isVisible());
            QVERIFY(window->Modified());

            // Ctrl+S writes the named file without a panel; it loads back equal.
            focus(*window);
            QVERIFY(QFile::remove(path));
            QVERIFY(xdotool({u"key"_qs, u"ctrl+s"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path) && !window->Modified(), 10000);
            TMacroFile back;
            back.LoadFromFile(path);
            QCOMPARE(back.ActionList().Count(), 3);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(int(back.ActionList()[i]->ActionType()), ak::KeyPress);
                QCOMPARE(back.ActionList()[i]->Param1(), 4 + i);
            }
        } // destroying the window saves the settings with the document as the last one
        {
            auto window = makeWindow();
            focus(*window);
            window->ClearDocument();
            window->UpdateUI();
            const QList<QAction*> recent = window->files().RecentItem()->actions();
            QVERIFY(!recent.isEmpty());
            QCOMPARE(recent.constFirst()->text(), ShortenKeepEnd(path, 60));
            QVERIFY(window->files().TipPanel()->isVisible());
            QCOMPARE(window->files().TipPanel()->RecentLabels().at(0)->text(), ShortenKeepEnd(path, 52));
            screenshot(u"7-restart-tip-panel"_qs);
        }
    }

    void variableExplorerFollowsAPlayingMacro()
    {
        ResetVariableStore();
        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(QColor(30, 140, 60));
        QPainter(&picture).fillRect(8, 8, 16, 12, QColor(240, 200, 40));
        const QString pictureFile = m_home.filePath(u"shot.png"_qs);
        QVERIFY(picture.save(pictureFile));

        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 640, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);

        // The macro: a name, a picture, a text built from another variable, a pause point, then a use of the name.
        const auto setter = [&](int source, const QString& text) {
            TMacroAction* act = append(window, ak::SetVariable, source, 0, 0, 0);
            act->SetText(text);
            window.run().RefreshRow(act);
            return act;
        };
        TMacroAction* nameSetter = setter(vsManualInput, u"name|Alice"_qs);
        setter(vsFile, u"shot|"_qs + pictureFile);
        setter(vsManualInput, u"other|World"_qs);
        setter(vsManualInput, u"greeting|Hello {#get other}"_qs);
        append(window, ak::Wait, 4000, 4000, 0, 0);
        setter(vsManualInput, u"result|{#get name}"_qs);

        // View tab, Variables: the Explorer opens beside the window.
        QVERIFY(clickAt(centreOf(window.shell().TabButtons()[2])));
        QTRY_VERIFY_WITH_TIMEOUT(window.shell().TabPanels()[2]->isVisible(), 5000);
        QVERIFY(clickAt(centreOf(window.findChild<QToolButton*>(u"ShowVarsBtn"_qs))));
        TVarsViewDlg* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = window.variables().view()) != nullptr && view->isVisible(), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(view->frameGeometry().left() >= window.frameGeometry().right());
        QCOMPARE(view->VarModel->rowCount(), 0);

        // Home tab, Play. The macro plays inside the click's handling, so a timer watches the Explorer while
        // it plays: once the four rows show, it takes a picture and clicks Pause during the wait.
        QVERIFY(clickAt(centreOf(window.shell().TabButtons()[0])));
        QTRY_VERIFY_WITH_TIMEOUT(window.shell().TabPanels()[0]->isVisible(), 5000);
        int rowsWhilePlaying = -1;
        QTimer watch;
        watch.setInterval(100);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (rowsWhilePlaying >= 0 || !window.run().Playing() || explorerRow(*view, u"greeting"_qs) < 0)
                return;
            rowsWhilePlaying = view->VarModel->rowCount();
            screenshot(u"8-explorer-playing"_qs);
            clickAt(centreOf(window.findChild<QToolButton*>(u"PauseBtn"_qs)));
        });
        watch.start();
        QVERIFY(clickAt(centreOf(window.PlayBtn())));
        QTRY_VERIFY_WITH_TIMEOUT(window.run().Paused(), 20000);
        watch.stop();
        QCOMPARE(rowsWhilePlaying, 4);
        QCOMPARE(VariableStore().GetVariable(u"greeting"_qs), u"Hello World"_qs);
        QVERIFY(VariableStore().HasBinaryValue(u"shot"_qs));
        // Paused during the wait: the last action has not run, and the value cells take edits.
        QVERIFY(view->CanEditVars());
        QVERIFY(explorerRow(*view, u"result"_qs) < 0);

        // A double click on Alice, a new text, Return: the store holds it.
        QVERIFY(clickAt(explorerCell(*view, explorerRow(*view, u"name"_qs), 1), 1, 2));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = view->VarList->findChild<QLineEdit*>()) != nullptr && editor->isVisible(),
                                 5000);
        QCOMPARE(editor->text(), u"Alice"_qs);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+a"_qs}));
        QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, u"40"_qs, u"Bob"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), u"Bob"_qs, 5000);
        QVERIFY(xdotool({u"key"_qs, u"Return"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(VariableStore().GetVariable(u"name"_qs), u"Bob"_qs, 5000);
        // A picture's cell opens no editor.
        QVERIFY(clickAt(explorerCell(*view, explorerRow(*view, u"shot"_qs), 1), 1, 2));
        QTest::qWait(400);
        QVERIFY(view->VarList->findChild<QLineEdit*>() == nullptr || !view->VarList->findChild<QLineEdit*>()->isVisible());
        screenshot(u"9-explorer-edited"_qs);

        // Play again resumes; the last action reads the edited name.
        QVERIFY(clickAt(centreOf(window.PlayBtn())));
        QTRY_VERIFY_WITH_TIMEOUT(!window.run().Playing() && explorerRow(*view, u"result"_qs) >= 0, 30000);
        QCOMPARE(VariableStore().GetVariable(u"result"_qs), u"Bob"_qs);
        QVERIFY(!view->CanEditVars());

        // The name's menu, Jump to definition: the main window selects the setter's row.
        window.run().SelectAndShowRow(window.run().RowCount() - 1);
        QVERIFY(clickAt(explorerCell(*view, explorerRow(*view, u"name"_qs), 0), 3));
        QTRY_VERIFY_WITH_TIMEOUT(view->VarsPopup->isVisible(), 5000);
        QVERIFY(view->GoToDefAct->isEnabled());
        QVERIFY(clickAt(view->VarsPopup->mapToGlobal(view->VarsPopup->actionGeometry(view->GoToDefAct).center())));
        QTRY_COMPARE_WITH_TIMEOUT(window.run().SelectedRow(), window.run().RowOfAction(nameSetter), 5000);

        // The same in the dark look, with the picture's row chosen for the preview.
        QVERIFY(clickAt(explorerCell(*view, explorerRow(*view, u"shot"_qs), 0)));
        QTRY_VERIFY_WITH_TIMEOUT(view->PreviewImg->isVisible(), 5000);
        screenshot(u"10-explorer-light"_qs);
        m_theme.SetAppsLight(false);
        QTRY_VERIFY(DarkMode());
        screenshot(u"11-explorer-dark"_qs);
        m_theme.SetAppsLight(true);

        // Hidden again so the next window does not reopen it.
        window.options().SetShowVariables(false);
        window.SetModified(false);
        ResetVariableStore();
    }

    void newRecordingKeyWhileAnEditorIsOpen()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        // Ctrl+Shift+F10 (F10 is key code 109) starts a new recording.
        window.run().SetHotkey(RunControl::THotkeyKind::NewRec, TExShortcut(0x0400 | 0x0200 | 109));
        TMacroAction* text = append(window, ak::TextOutput, 0, 0, 0, 0);
        text->SetText(u"keep"_qs);
        append(window, ak::KeyPress, 0, 0, 0, 0);
        window.actionList().Controller().RefreshRow(text, -1);
        // Unmodified: a new recording would clear the list without asking.
        window.SetModified(false);
        const TMacroAction* second = window.Document().ActionList()[1];

        // The editor's modal loop runs inside the double click: what the user does meanwhile runs from a timer.
        bool editorSeen = false, recordingSeen = false;
        int rowsWhileOpen = -1;
        QTimer poll;
        poll.setInterval(200);
        connect(&poll, &QTimer::timeout, &window, [&] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (editor == nullptr || !editor->isVisible() || editorSeen)
                return;
            editorSeen = true;
            poll.stop();
            QTest::qWait(500);
            QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+F10"_qs}));
            QTest::qWait(1000);
            recordingSeen = window.run().Recording();
            rowsWhileOpen = window.run().RowCount();
            screenshot(u"busy-1-editor-after-new-recording-key"_qs);
            auto* ok = editor->findChild<QPushButton*>(u"OKBtn"_qs);
            QVERIFY(ok != nullptr);
            clickAt(centreOf(ok));
        });
        poll.start();
        ActionListView& view = window.actionList().ListView();
        const QRect cell = view.visualRect(view.model()->index(0, 3));
        // The user picks the row, then double-clicks it.
        QVERIFY(clickAt(view.viewport()->mapToGlobal(cell.center())));
        QTRY_VERIFY_WITH_TIMEOUT(window.listCommands().EditCommand(u"EditDlgAct"_qs)->isEnabled(), 5000);
        QTest::qWait(600);
        QVERIFY(clickAt(view.viewport()->mapToGlobal(cell.center()), 1, 2));
        QTRY_VERIFY_WITH_TIMEOUT(editorSeen && QApplication::activeModalWidget() == nullptr, 15000);
        QVERIFY(!recordingSeen);
        QCOMPARE(rowsWhileOpen, 2);
        QVERIFY(!window.run().Recording());
        QCOMPARE(window.run().RowCount(), 2);
        QCOMPARE(window.Document().ActionList()[0], text);
        QCOMPARE(window.Document().ActionList()[1], second);
        QCOMPARE(text->Text(), u"keep"_qs);
        screenshot(u"busy-2-after-ok"_qs);
        // Once the editor is gone the key works again (OK marked the document modified: nothing to save here).
        window.SetModified(false);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+F10"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(window.run().Recording(), 5000);
        window.run().StopActExecute();
        window.SetModified(false);
    }

    void smartRecordingClicksTheMovedPicture()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        // A square of four colours with a dark cross: unique wherever it is painted.
        QImage square(64, 64, QImage::Format_RGB32);
        {
            QPainter p(&square);
            p.fillRect(0, 0, 32, 32, QColor(u"#d04020"_qs));
            p.fillRect(32, 0, 32, 32, QColor(u"#20a040"_qs));
            p.fillRect(0, 32, 32, 32, QColor(u"#2040d0"_qs));
            p.fillRect(32, 32, 32, 32, QColor(u"#e0c020"_qs));
            p.setPen(QPen(Qt::black, 5));
            p.drawLine(8, 8, 56, 56);
            p.drawLine(56, 8, 8, 56);
        }
        const QString png = m_home.filePath(u"square.png"_qs);
        QVERIFY(square.save(png));
        TestApp app({u"--frame"_qs, u"520,60,360,220"_qs, u"--title"_qs, u"Target"_qs, u"--image"_qs,
                     u"40,40,"_qs + png});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        QTest::qWait(300);

        startSmartRecording(window, u"smart-1-record-menu"_qs);
        if (QTest::currentTestFailed())
            return;

        // The badge beside the pointer while the click is turned into a picture.
        bool badgeShot = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &window, [&] {
            if (!badgeShot && window.run().SmartStatusForm() != nullptr && window.run().SmartStatusForm()->isVisible()) {
                badgeShot = true;
                screenshot(u"smart-2-badge"_qs);
            }
        });
        watch.start();
        QVERIFY(clickAt(origin + QPoint(40 + 20, 40 + 24)));
        // The swallowed click reaches the program once its window was captured.
        QV_WAIT_FOR_APP(app, app.named(u"release"_qs).size() == 1, 20000);
        const auto smartClick = [&window] { return firstSmartClick(window); };
        // A click becomes its row once the pointer has moved off its target (the picture shows it unhovered).
        QVERIFY(xdotool({u"mousemove"_qs, u"5"_qs, u"5"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(smartClick() != nullptr, 20000);
        QTest::qWait(500);
        watch.stop();
        QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(!window.run().Recording(), 5000);
        const TMacroAction* recorded = smartClick();
        QVERIFY(recorded != nullptr);
        QVERIFY(!recorded->ImageData().isNull());
        QCOMPARE(recorded->Param2(), 1); // a single click
        screenshot(u"smart-3-list"_qs);
        QVERIFY(badgeShot);

        // The square moves inside its window; the SmartClick finds it where it is now.
        app.send("move 220,110");
        QTest::qWait(500);
        window.Command(TCommand::Play)->trigger();
        QV_WAIT_FOR_APP(app, app.named(u"release"_qs).size() == 2, 30000);
        const QJsonObject press = app.named(u"press"_qs).last();
        const QPoint at = QPoint(press[u"gx"].toInt(), press[u"gy"].toInt()) - origin;
        QVERIFY2(QRect(220, 110, 64, 64).contains(at), qPrintable(u"%1,%2"_qs.arg(at.x()).arg(at.y())));
        screenshot(u"smart-4-played"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!window.run().Playing(), 10000);
        window.SetModified(false);
    }

    /// A web extraction from a server that is down: playback goes on, and the window's hint panel names the
    /// address and the reason, with help tips switched off too.
    void failedWebFetchIsToldInTheWindow()
    {
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        window.hintPanel().SetShowHelpTipps(false);
        QString url;
        {
            QTcpServer closed; // nothing listens on its port once it is gone
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = u"http://127.0.0.1:%1/prices.html"_qs.arg(closed.serverPort());
        }
        TMacroAction* fetch = append(window, ak::WebExtract, 1, 0, 0, 0);
        fetch->SetText(url);
        fetch->SetTimeoutLabel(u"|//td"_qs);
        fetch->SetTargetLabel(u"price"_qs);
        append(window, ak::Beep, 0, 0, 0, 0);
        window.Command(TCommand::Play)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window.run().Playing(), 20000);
        const QLabel* text = window.hintPanel().HintLbl;
        QTRY_VERIFY_WITH_TIMEOUT(window.hintPanel().isVisible(), 5000);
        QVERIFY2(text->text().contains(url) && text->text().contains(u"refused"_qs, Qt::CaseInsensitive),
                 qPrintable(text->text()));
        screenshot(u"web-fetch-failed"_qs);
        window.SetModified(false);
    }

    /// An embedded macro file that is missing, on a session bus where no notification server runs: the window's
    /// hint panel names the file and the reason, and the log has it.
    void missingEmbeddedMacroIsToldInTheWindow()
    {
        // A bus of the test's own, where no notification server runs whatever the machine has installed.
        PrivateBus quiet;
        std::unique_ptr<platform::INotifier> sessionNotifier = std::exchange(
            m_platform->notifier, platform::makeFreedesktopNotifier(quiet.connect(u"quiet"_qs)));
        const auto restore = qScopeGuard([&] { m_platform->notifier = std::move(sessionNotifier); });
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        QTemporaryDir folder;
        TMacroAction* embed = append(window, ak::EmbedMacro, 0, 0, 0, 0);
        embed->SetText(folder.filePath(u"B.qvf"_qs));
        append(window, ak::Beep, 0, 0, 0, 0);
        qv::test::LogCapture log;
        window.Command(TCommand::Play)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window.run().Playing(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(window.hintPanel().isVisible(), 5000);
        const QString text = window.hintPanel().HintLbl->text();
        QVERIFY2(text.startsWith(u"B.qvf: "_qs), qPrintable(text));
        QVERIFY(!log.copy().filter(u"Playback failure: B.qvf: "_qs).isEmpty());
        screenshot(u"embedded-missing"_qs);
        window.SetModified(false);
    }

    void smartRecordedButtonIsClickedAgain_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("atOnce");
        for (const bool managed : {false, true})
            for (const bool atOnce : {false, true})
                QTest::addRow("%s, %s", managed ? "openbox" : "bare",
                              atOnce ? "moved from the window and clicked at once" : "moved, then clicked")
                    << managed << atOnce;
    }

    /// A smart recording of a click on qv-testapp's push button: the button is clicked once while recording,
    /// also when the pointer comes straight from the window and clicks in one go, and Play finds it again
    /// although the click left it focused, and clicks it again.
    void smartRecordedButtonIsClickedAgain()
    {
        QFETCH(bool, managed);
        QFETCH(bool, atOnce);
        test::WindowManager manager;
        if (managed)
            QVERIFY(manager.start());
        TqvMainFMX window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        TestApp app(targetArgs());
        const QRect go = widgetRect(app, u"go"_qs);
        QTest::qWait(300);
        startSmartRecording(window, {});
        if (QTest::currentTestFailed())
            return;
        if (atOnce)
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(go.center().x()), QString::number(go.center().y()),
                             u"click"_qs, u"1"_qs}));
        else
            QVERIFY(clickAt(go.center()));
        QV_WAIT_FOR_APP(app, app.named(u"clicked"_qs).size() == 1, 20000);
        // A click becomes its row once the pointer has moved off its target (the picture shows it unhovered).
        QVERIFY(xdotool({u"mousemove"_qs, u"5"_qs, u"5"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(firstSmartClick(window) != nullptr, 20000);
        QTest::qWait(500);
        QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(!window.run().Recording(), 5000);
        QCOMPARE(app.named(u"clicked"_qs).size(), qsizetype(1));
        const TMacroAction* recorded = firstSmartClick(window);
        QVERIFY(recorded != nullptr);
        const QString tag = (managed ? u"openbox"_qs : u"bare"_qs) + (atOnce ? u"-at-once"_qs : QString());
        if (const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !dir.isEmpty())
            recorded->ImageData().save(dir + u"/smart-button-picture-"_qs + tag + u".png"_qs);
        screenshot(u"smart-button-recorded-"_qs + tag);

        window.Command(TCommand::Play)->trigger();
        QV_WAIT_FOR_APP(app, app.named(u"clicked"_qs).size() == 2, 30000);
        screenshot(u"smart-button-played-"_qs + tag);
        const QJsonObject press = app.named(u"press"_qs).last();
        QVERIFY(go.contains(QPoint(press[u"gx"].toInt(), press[u"gy"].toInt())));
        QTRY_VERIFY_WITH_TIMEOUT(!window.run().Playing(), 10000);
        window.SetModified(false);
    }

    /// The hint panel with each of its links, the ribbon's export buttons with the bubble at one, and a
    /// message box's menu, light and dark, for the developer to look at.
    void hintsExportButtonAndMessageMenuLightAndDark()
    {
        if (qEnvironmentVariable("QV_SCREENSHOT_DIR").isEmpty())
            QSKIP("QV_SCREENSHOT_DIR is not set");
        struct Window : TqvMainFMX {
            using TqvMainFMX::TqvMainFMX;
            using TqvMainFMX::ShowExportHint;
        } window(windowServices());
        window.setGeometry(20, 320, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.StartupDone, 10000);
        append(window, ak::Wait, 500, 500, 0, 0);
        struct Hint {
            int tag;
            int text;
            int link;
        };
        const Hint hints[] = {{0, 90, 198}, {2, 115, 197}, {3, 118, 119}, {5, 195, 196}, {8, 2032, 198},
                              {9, 2034, 198}, {10, 134, 135}, {12, 137, 198}, {13, 138, 139}};
        for (const bool light : {true, false}) {
            m_theme.SetAppsLight(light);
            QTRY_COMPARE(DarkMode(), !light);
            const QString look = light ? u"light"_qs : u"dark"_qs;
            for (const Hint& h : hints) {
                window.run().ShowHintPanel(UiText(h.text), UiText(h.link), h.tag);
                screenshot(u"hint-%1-%2"_qs.arg(h.tag).arg(look));
            }
            window.run().HideHintPanel();
            for (int tab : {0, 1}) {
                window.shell().EditTabBtnMouseDown(window.shell().TabButtons()[std::size_t(tab)]);
                window.ShowExportHint();
                screenshot(u"export-%1-%2"_qs.arg(tab == 0 ? u"record"_qs : u"edit"_qs, look));
                m_dialogs.HideBubbleHint();
            }
            window.shell().EditTabBtnMouseDown(window.shell().TabButtons()[0]);
            // A message box, right-clicked: Copy and Save to file.
            bool menuShown = false;
            QTimer::singleShot(300, this, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                QVERIFY(clickAt(box->mapToGlobal(QPoint(40, 20)), 3));
                QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 5000);
                menuShown = true;
                screenshot(u"message-menu-%1"_qs.arg(look));
                QApplication::activePopupWidget()->close();
                box->reject();
            });
            ButtonsDlgRequest request;
            request.Caption = UiText(22);
            request.Text = u"The file \"/home/user/Macros/report.qvf\" could not be read.\n\nPermission denied"_qs;
            request.ButtonNames = {UiText(14)};
            request.ButtonValues = {mrOk};
            request.DefaultResult = mrOk;
            m_dialogs.ShowButtonsDlg(request);
            QVERIFY(menuShown);
        }
        m_theme.SetAppsLight(true);
        window.SetModified(false);
    }

    void trayIconShowsInATray()
    {
        QProcess tray;
        tray.start(u"trayer"_qs, {u"--edge"_qs, u"top"_qs, u"--align"_qs, u"right"_qs, u"--widthtype"_qs,
                                  u"request"_qs, u"--height"_qs, u"24"_qs, u"--transparent"_qs, u"false"_qs,
                                  u"--tint"_qs, u"0x6080a0"_qs});
        QVERIFY2(tray.waitForStarted(5000), "trayer is installed (scripts/setup-deps)");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        {
            TqvMainFMX window(windowServices());
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.tray()->icon().Available());
            QCOMPARE(window.tray()->icon().ImageIndex(), 0);
            // The icon is drawn inside the tray's window: more than the tray's own colour shows there.
            QRect trayRect;
            QTRY_VERIFY_WITH_TIMEOUT(!(trayRect = windowGeometry(u"panel"_qs)).isEmpty(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(colourCount(trayRect) > 2, 10000);
            // The icon's place in the panel is known, so a press on it is ours during playback.
            QRect icon;
            QTRY_VERIFY_WITH_TIMEOUT(!(icon = window.tray()->icon().TrayIcon.Backend().geometry()).isEmpty(), 10000);
            QVERIFY2(trayRect.contains(icon.center()), qPrintable(u"%1,%2"_qs.arg(icon.x()).arg(icon.y())));
            QVERIFY(window.run().OwnsScreenPoint(icon.center()));
            screenshot(u"4-tray"_qs);
            window.run().RecActExecute();
            QCOMPARE(window.tray()->icon().Hint(), UiText(700));
            window.run().StopActExecute();

            // While a macro plays, a right click on the icon opens its menu and Pause pauses: with the default
            // "Abort playback on key press" the press must not end the playback first.
            append(window, ak::Wait, 8000, 8000, 0, 0);
            QString pressed;
            QTimer watch;
            watch.setInterval(100);
            connect(&watch, &QTimer::timeout, this, [&] {
                if (!pressed.isEmpty() || !window.run().Playing())
                    return;
                pressed = u"icon"_qs;
                QVERIFY(clickAt(icon.center(), 3));
                QMenu* menu = window.tray()->icon().TrayIcon.Menu();
                QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
                screenshot(u"4-tray-menu"_qs);
                QAction* pause = nullptr;
                for (QAction* entry : menu->actions())
                    if (entry->text() == window.Command(TCommand::Pause)->text().remove(u'&'))
                        pause = entry;
                QVERIFY(pause != nullptr && pause->isEnabled());
                QVERIFY(clickAt(menu->mapToGlobal(menu->actionGeometry(pause).center())));
                pressed = u"pause"_qs;
            });
            watch.start();
            window.run().PlayActExecute();
            QTRY_VERIFY_WITH_TIMEOUT(window.run().Paused(), 20000);
            watch.stop();
            QCOMPARE(pressed, u"pause"_qs);
            QVERIFY(window.run().Playing());
            window.run().StopActExecute();
            QTRY_VERIFY(!window.run().Playing());
            window.SetModified(false);
        }
        tray.terminate();
        tray.waitForFinished(3000);
    }
};

QTEST_MAIN(TestMainWindowX11)
#include "TestMainWindowX11.moc"
