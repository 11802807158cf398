// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog over a fake window: loading and storing, the number conversions, the hot-key fields
// (risky words, duplicates, keys pressed while the dialog shows), the update question, Reset per page, the
// help bubble a second after the show and the language choice.
#include "tests/app/PrefsFixture.h"

#include "app/settings/AppSettings.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/ExHotkeyEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace qv;
using namespace qv::test;

namespace {

// kA is 0, the same number as an empty hot-key word, so the tests use it only together with
// modifiers. The modifiers are bits above the key code: Shift with Space is 512 + 49 = 561, the
// word loadAndStore expects in the call log.
constexpr TExShortcut kF5 = 96, kF6 = 97, kA = 0, kEscape = 53, kSpace = 49, kF9 = 101;
constexpr TExShortcut kShift = ExShortcut::Shift, kCtrl = ExShortcut::Control, kOption = ExShortcut::Option;

/// Every value the user can change, by control name.
QVariantMap snapshot(const TPrefsDlg& dlg)
{
    // Keys are object names and values are what the control holds, so two snapshots can be
    // compared whatever the page. Hidden controls and those on other pages are included, because
    // findChildren() walks the whole tree; resetPage relies on this to notice a change outside the
    // visible page.
    QVariantMap values;
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // A QSpinBox, for example, contains a line edit named "qt_spinbox_lineedit". Without this
        // filter every such inner edit would be recorded under the same name, and a changed spin
        // box would show up twice.
        if (name.isEmpty() || name.startsWith(u"qt_")) // Qt's own parts of a control
            continue;
        // The first cast that fits decides. The hot-key field is tried before the standard
        // controls so that its shortcut word is recorded, whatever widget it builds on. Named
        // widgets of other kinds, such as labels and buttons, leave no entry.
        if (auto* hk = qobject_cast<TExHotkeyEditFMX*>(w))
            values[name] = int(hk->Hotkey());
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            values[name] = check->isChecked();
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            values[name] = spin->value();
        else if (auto* slider = qobject_cast<QSlider*>(w))
            values[name] = slider->value();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            values[name] = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            values[name] = combo->currentIndex();
    }
    return values;
}

/// The entries of `after` that differ from `before`.
QVariantMap changed(const QVariantMap& before, const QVariantMap& after)
{
    // Walks `after` alone: a name found only in `before` is not reported, and one found only in
    // `after` is compared with an invalid QVariant. {A: 1, B: 2} against {A: 1, B: 3} gives {B:
    // 3}, the new value, which is what the expected maps of the tests list.
    QVariantMap out;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            out[it.key()] = it.value();
    return out;
}

/// The settings as the file would hold them.
QByteArray settingsText(TAppSettings s)
{
    // The directory and the file in it go away on return, so the bytes are read before that. A
    // failed save or open gives empty bytes.
    QTemporaryDir dir;
    TSettingsContext context;
    context.FileName = dir.filePath(QStringLiteral("config.xml"));
    // Both sides of a comparison are written with the same key and the same file name pattern, so
    // a difference in the text comes from the record itself.
    context.ScrambleKey = QStringLiteral("key");
    if (!SaveSettings(s, context))
        return {};
    QFile file(context.FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A record in which every option of the dialog differs from its default (and its Reset value).
TAppSettings unusualSettings()
{
    // resetPage counts on these values: a control whose value here equalled its Reset value would
    // not turn up among the changes, and the expected maps would no longer match. A new option
    // with a control needs an unusual value here and an entry in the map of its page.
    TAppSettings s;
    s.MinSleepInterval = 800;
    s.DefaultSaveMousePath = false;
    s.MouseMoveDelta = 9;
    // One bar step is 50 ms and the top, 40, is no interval: 600 / 50 = 12 steps down, and 40 - 12
    // = 28.
    s.MouseMoveInterval = 600; // bar 28
    s.KeysAsChars = false;
    s.NoModifierDownCount = false;
    // This flag and the colour tolerance below appear in none of resetPage's expected changes.
    // They still count in settingsText(), where a value lost between show and OK would make
    // okUnchangedKeepsEverything fail.
    s.UseGreyScaleForClicks = true;
    s.DefaultClickColorTolerance = 12;
    s.BlockInput = true;
    s.PauseOnMouse = true;
    s.PauseOnKeys = false;
    s.RestoreMousePos = false;
    s.FixWindowRect = false;
    s.RelativeMouseMove = true;
    s.AlwaysUseVK = true;
    s.ResetState = false;
    s.ShowDelDlg = false;
    s.StartMinimized = true;
    s.MinimizeToTray = true;
    s.MinimizeOnRecord = true;
    s.MinimizeOnPlay = true;
    s.ShowBubbleHints = false;
    s.ShowWaitTipps = false;
    s.ShowMousePathVis = false;
    s.ShowDepActs = true;
    // Off already at load, so OK does not bring up the question about switching the update check
    // off, and okUnchangedKeepsEverything runs without a dialog to answer.
    s.CheckUpdates = false;
    s.ShowBetaUpdates = true;
    s.SilentUpdates = true;
    return s;
}

// Fills the array in the order of TPrefsHotkey, one word for each field. The words differ from
// each other, as the dialog refuses a word that another field holds, and none is 0, so resetPage
// can tell a cleared field from a kept one.
void setUnusualHotkeys(FakePrefsTarget& target)
{
    const TExShortcut ctrlShift = kCtrl | kShift;
    target.hotkeys = {TExShortcut(ctrlShift | 97), TExShortcut(ctrlShift | 98), TExShortcut(ctrlShift | 99),
                      TExShortcut(ctrlShift | 100), TExShortcut(ctrlShift | 101), TExShortcut(ctrlShift | 109),
                      TExShortcut(ctrlShift | 103)};
}

// Changes process-wide values, not the fixture's record, so it has to run before the dialog loads
// them in show(). Both structures are read first and written back whole, which keeps the fields
// not named here. The time-out is in milliseconds, while the dialog shows seconds.
void setUnusualNet(int readTimeoutMs)
{
    TInternetSettings net = InternetSettings();
    // This is the mode 2 that the tests speak of. The dialog has one check box for the proxy,
    // which shows this mode as unchecked.
    net.Mode = TProxyMode::System;
    net.Host = QStringLiteral("proxy.example");
    net.Port = 3128;
    net.User = QStringLiteral("user");
    net.Password = QStringLiteral("secret");
    SetInternetSettings(net);
    TAITimeouts timeouts = AITimeouts();
    timeouts.ReadTimeout = readTimeoutMs;
    SetAITimeouts(timeouts);
}

} // namespace

class TestPrefsDlg : public QObject
{
    Q_OBJECT

private slots:
    // ---- Mouse sensitivity: the bar shows the interval rounded up and stores it back on its grid ----
    void mouseSensitivity_data()
    {
        // The rows follow bar = 40 - interval / 50, rounded up and not below 1, and back interval
        // = (40 - bar) * 50. The label is the bar's share of 40: 36 / 40 is 90%.
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("setBar");
        QTest::addColumn<int>("stored");
        QTest::newRow("200 ms") << 200 << 36 << u"90%"_qs << 36 << 200;
        QTest::newRow("bar at its top") << 200 << 36 << u"90%"_qs << 40 << 0;
        // (40 - 1) * 50 = 1950, the longest interval the bar can store.
        QTest::newRow("bar at its bottom") << 200 << 36 << u"90%"_qs << 1 << 1950;
        // 201 / 50 is 4.02, and 40 - 4.02 = 35.98 rounds up to 36. The bar is then set to the
        // value it already has, so OK alone moves the stored interval from 201 to 200.
        QTest::newRow("between two steps") << 201 << 36 << u"90%"_qs << 36 << 200;
        QTest::newRow("no interval") << 0 << 40 << u"100%"_qs << 40 << 0;
        // 40 - 2000 / 50 would be 0, below the bar's lowest position, so it shows 1. Storing from
        // there gives 1950, not the 2000 that was loaded.
        QTest::newRow("longest") << 2000 << 1 << u"3%"_qs << 1 << 1950;
    }
    void mouseSensitivity()
    {
        QFETCH(int, interval);
        QFETCH(int, bar);
        QFETCH(QString, label);
        QFETCH(int, setBar);
        QFETCH(int, stored);
        PrefsFixture f;
        f.target.settings.MouseMoveInterval = interval;
        TPrefsDlg& dlg = f.show();
        QCOMPARE(dlg.MouseSenseBar->value(), bar);
        QCOMPARE(dlg.MouseSenseLbl->text(), label);
        dlg.MouseSenseBar->setValue(setBar);
        f.ok();
        QCOMPARE(f.target.settings.MouseMoveInterval, stored);
    }

    // The time-out field holds whole seconds. The two half rows tell rounding to even from plain
    // rounding up, which would turn 2500 ms into 3; the last row rules out rounding every fraction
    // up.
    void timeoutSeconds_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("seconds");
        QTest::newRow("whole") << 120000 << 120;
        QTest::newRow("half rounds to even, down") << 2500 << 2;
        QTest::newRow("half rounds to even, up") << 3500 << 4;
        QTest::newRow("below half") << 1499 << 1;
    }
    void timeoutSeconds()
    {
        QFETCH(int, ms);
        QFETCH(int, seconds);
        QCOMPARE(TimeoutSeconds(ms), seconds);
    }

    // ---- Hot keys ----
    /// A risky word shows the field's warning; the capture field may hold Space, every field Escape.
    void riskyHotkey_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("warned");
        const int play = int(TPrefsHotkey::Play), capture = int(TPrefsHotkey::Capture);
        QTest::newRow("F5") << play << int(kF5) << true;
        QTest::newRow("Shift+F5") << play << int(kShift | kF5) << false;
        // As kA is 0, this word is the Shift bit alone. It is not 0, so it counts as a key and not
        // as the empty field of the last row.
        QTest::newRow("Shift+A") << play << int(kShift | kA) << true;
        QTest::newRow("Ctrl+Option+A") << play << int(kCtrl | kOption | kA) << false;
        QTest::newRow("Escape") << play << int(kEscape) << false;
        QTest::newRow("Space in the capture field") << capture << int(kSpace) << false;
        QTest::newRow("Space in another field") << play << int(kSpace) << true;
        QTest::newRow("none") << play << 0 << false;
    }
    void riskyHotkey()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(bool, warned);
        PrefsFixture f;
        // All fields start empty, so the word under test cannot clash with one that another field
        // was loaded with.
        f.target.hotkeys = {};
        TPrefsDlg& dlg = f.show();
        dlg.HotkeyEdit(TPrefsHotkey(kind))->SetHotkey(TExShortcut(key));
        // isHidden() gives the icon's own state even when its page or the dialog is not on screen;
        // isVisible() would also depend on every parent.
        QCOMPARE(!dlg.WarnImg(TPrefsHotkey(kind))->isHidden(), warned);
        // The same rule asked directly: the second argument is true for the capture field, the one
        // case where Space passes.
        QCOMPARE(IsRiskyHotkey(TExShortcut(key), kind == int(TPrefsHotkey::Capture)), warned);
        // The warning's click explains it.
        if (warned) {
            dlg.WarnImg(TPrefsHotkey(kind))->click();
            QCOMPARE(f.target.dialogs.buttonsDialogs().back().Text, UiText(969));
        }
    }

    /// A word another field holds is refused as typed; clearing is always allowed.
    void duplicateRefused()
    {
        PrefsFixture f;
        f.target.hotkeys[std::size_t(TPrefsHotkey::Stop)] = kF5;
        TPrefsDlg& dlg = f.show();
        TExHotkeyEditFMX* play = dlg.HotkeyEdit(TPrefsHotkey::Play);
        // keyClick() delivers the key to the given widget, so the field needs no focus here. F5 is
        // taken by Stop, and the refusal leaves Play empty; the F6 that follows shows that the
        // field still accepts a free key.
        QTest::keyClick(play, Qt::Key_F5);
        QCOMPARE(play->Hotkey(), TExShortcut(0));
        QTest::keyClick(play, Qt::Key_F6);
        QCOMPARE(play->Hotkey(), kF6);
        QTest::keyClick(play, Qt::Key_Backspace);
        QCOMPARE(play->Hotkey(), TExShortcut(0));
        f.ok();
        QCOMPARE(f.target.hotkeys[std::size_t(TPrefsHotkey::Stop)], kF5);
        QCOMPARE(f.target.hotkeys[std::size_t(TPrefsHotkey::Play)], TExShortcut(0));
    }

    /// A registered key pressed while the dialog shows goes into the focused field only, unless another holds
    /// it; with no field focused nothing changes.
    void hotkeyPressedReachesTheFocusedField()
    {
        PrefsFixture f;
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgHotkeys);
        // Keyboard focus needs a shown, active window, which the other tests here do without.
        // Activation and focus can arrive later through the event loop, hence the QTRY_COMPARE
        // after each setFocus().
        dlg.show();
        dlg.activateWindow();
        const TExShortcut key = kCtrl | kShift | kF9;
        TExHotkeyEditFMX* playPos = dlg.HotkeyEdit(TPrefsHotkey::PlayPos);
        playPos->setFocus();
        QTRY_COMPARE(dlg.focusWidget(), playPos);
        const QVariantMap before = snapshot(dlg);
        dlg.DoHotkeyPressed(key);
        // Comparing the whole dialog proves two things at once: the focused field took the word,
        // and no other control changed.
        QCOMPARE(changed(before, snapshot(dlg)), (QVariantMap{{u"PlayPosHkEdit"_qs, int(key)}}));

        TExHotkeyEditFMX* play = dlg.HotkeyEdit(TPrefsHotkey::Play);
        play->setFocus();
        QTRY_COMPARE(dlg.focusWidget(), play);
        // PlayPos holds this word since the step above, so Play has to refuse it although it has
        // the focus.
        dlg.DoHotkeyPressed(key);
        QCOMPARE(play->Hotkey(), TExShortcut(0));

        dlg.OKBtn->setFocus();
        QTRY_COMPARE(dlg.focusWidget(), dlg.OKBtn);
        const QVariantMap unfocused = snapshot(dlg);
        // A word other than the one PlayPos holds: with that one, an unchanged dialog could also
        // come from the duplicate rule and would not prove that a missing field focus matters.
        dlg.DoHotkeyPressed(kCtrl | kShift | kF6);
        QCOMPARE(changed(unfocused, snapshot(dlg)), QVariantMap());
        dlg.hide();
    }

    // ---- Loading and storing ----
    /// Show and OK without a change keeps every setting; only a stored proxy mode 2 becomes "none".
    void okUnchangedKeepsEverything()
    {
        PrefsFixture f;
        TAppSettings s = unusualSettings();
        // 150 ms is bar 37 and comes back as (40 - 37) * 50 = 150. A value between two steps, such
        // as 201, would be stored as 200 and make the comparison of the texts fail.
        s.MouseMoveInterval = 150; // on the bar's grid
        s.Language = 1;
        f.target.settings = s;
        setUnusualHotkeys(f.target);
        const auto hotkeys = f.target.hotkeys;
        // 45000 ms is a whole number of seconds, so the time-out survives the way to the field and
        // back.
        setUnusualNet(45000);
        const TInternetSettings net = InternetSettings();
        f.show();
        f.ok();
        QCOMPARE(settingsText(f.target.settings), settingsText(s));
        QVERIFY(f.target.hotkeys == hotkeys);
        // PrefsStored as the single call means that OK used no setter for an unchanged value, and
        // that loading Language 1 into the combo box was not taken for a choice.
        QCOMPARE(f.target.calls, QStringList{u"PrefsStored"_qs});
        const TInternetSettings after = InternetSettings();
        // The check box shows the System mode as unchecked, and an unchecked box is stored as
        // None. The host, port, user and password have to survive this, as they are kept while no
        // proxy is in use.
        QCOMPARE(int(after.Mode), int(TProxyMode::None));
        QCOMPARE(after.Host, net.Host);
        QCOMPARE(after.Port, net.Port);
        QCOMPARE(after.User, net.User);
        QCOMPARE(after.Password, net.Password);
        QCOMPARE(AIReadTimeout(), 45000);
    }

    /// The controls show the record and the process-wide values; OK writes the changes through the setters.
    void loadAndStore()
    {
        PrefsFixture f;
        f.target.settings = unusualSettings();
        setUnusualNet(30000);
        TPrefsDlg& dlg = f.show();
        QVERIFY(!dlg.SavePathCheck->isChecked());
        QCOMPARE(dlg.MinDeltaEdit->value(), 9);
        QCOMPARE(dlg.MouseSenseBar->value(), 28);
        QVERIFY(dlg.RelativeCheck->isChecked());
        QVERIFY(!dlg.UseProxyCheck->isChecked()); // mode 2 shows unchecked
        QCOMPARE(dlg.ProxyServerEdit->text(), u"proxy.example"_qs);
        QCOMPARE(dlg.TimeoutEdit->value(), 30);
        dlg.RelativeCheck->setChecked(false);
        dlg.OverlayVisCheck->setChecked(true);
        dlg.UseProxyCheck->setChecked(true);
        dlg.ProxyPortEdit->setValue(8080);
        dlg.TimeoutEdit->setValue(7);
        dlg.HotkeyEdit(TPrefsHotkey::Capture)->SetHotkey(kShift | kSpace);
        dlg.UpdatesCheck->setChecked(true);
        f.ok();
        // The order matters as well: a changed hot key is first cleared and then set, here field
        // 6, the capture key, to 0 and then to 561, and PrefsStored comes last. The proxy and the
        // time-out leave no entry, because they go to the process-wide values checked below.
        QCOMPARE(f.target.calls, (QStringList{u"RelativeMouseMove 0"_qs, u"SetHotkey 6 0"_qs, u"SetHotkey 6 561"_qs, u"ShowOverlayVis 1"_qs,
                                              u"SetDoUpdates 1"_qs, u"PrefsStored"_qs}));
        QCOMPARE(int(InternetSettings().Mode), int(TProxyMode::Manual));
        QCOMPARE(InternetSettings().Port, 8080);
        QCOMPARE(AIReadTimeout(), 7000);
        QCOMPARE(InternetSettings().ReadTimeout, 0); // web extraction and the update check keep their own
    }

    /// The rules between the controls, as loaded and as changed.
    void dependentControls()
    {
        PrefsFixture f;
        f.target.settings.DefaultSaveMousePath = false;
        f.target.settings.BlockInput = true;
        f.target.settings.CheckUpdates = false;
        TPrefsDlg& dlg = f.show();
        // isEnabledTo() also counts a disabled parent between the control and the dialog, such as
        // a group, but leaves out the state of the dialog itself.
        QVERIFY(!dlg.MinDeltaEdit->isEnabledTo(&dlg));
        QVERIFY(!dlg.MouseSenseBar->isEnabledTo(&dlg));
        QVERIFY(!dlg.PauseOnKeysCheck->isEnabled());
        QVERIFY(!dlg.ProxyServerEdit->isEnabledTo(&dlg));
        QVERIFY(!dlg.WarnUpdImg->isHidden());
        QVERIFY(!dlg.SilentUpdCheck->isEnabled());
        QVERIFY(!dlg.BetaUpdCheck->isEnabled());
        // Each of the four switches is now turned the other way, so the checks above and below
        // cover both the state set by loading and the one set by a change.
        dlg.SavePathCheck->setChecked(true);
        dlg.BlockCheck->setChecked(false);
        dlg.UseProxyCheck->setChecked(true);
        dlg.UpdatesCheck->setChecked(true);
        QVERIFY(dlg.MinDeltaEdit->isEnabledTo(&dlg));
        QVERIFY(dlg.MouseSenseBar->isEnabledTo(&dlg));
        QVERIFY(dlg.PauseOnKeysCheck->isEnabled());
        QVERIFY(dlg.ProxyPwdEdit->isEnabledTo(&dlg));
        QVERIFY(dlg.WarnUpdImg->isHidden());
        QVERIFY(dlg.SilentUpdCheck->isEnabled());
        QVERIFY(dlg.BetaUpdCheck->isEnabled());
        // The hidden boxes stay hidden; the beta-test group shows to experts only.
        QVERIFY(dlg.VKCheck->isHidden() && dlg.StartLoginCheck->isHidden() && dlg.MinTrayCheck->isHidden());
        QVERIFY(dlg.BetaGroup->isHidden());
        PrefsFixture expert;
        expert.target.expert = true;
        QVERIFY(!expert.show().BetaGroup->isHidden());
    }

    /// In a pre-release build beta versions are always included and the box cannot be changed.
    void preReleaseIncludesBetas()
    {
        PrefsFixture f;
        f.target.preRelease = true;
        TPrefsDlg& dlg = f.show();
        QVERIFY(dlg.BetaUpdCheck->isChecked());
        QVERIFY(!dlg.BetaUpdCheck->isEnabled());
    }

    // ---- The update question when the update check is switched off ----
    void updateQuestion_data()
    {
        // In a release build only Yes keeps the check off; closing the question counts as No. A
        // pre-release build shows another text, and the check stays on after OK.
        QTest::addColumn<bool>("preRelease");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("textId");
        QTest::addColumn<bool>("stored");
        QTest::newRow("release, Yes keeps it off") << false << mrYes << 140 << false;
        QTest::newRow("release, No") << false << mrNo << 140 << true;
        QTest::newRow("release, closed") << false << mrCancel << 140 << true;
        QTest::newRow("pre-release") << true << mrOk << 142 << true;
    }
    void updateQuestion()
    {
        QFETCH(bool, preRelease);
        QFETCH(int, answer);
        QFETCH(int, textId);
        QFETCH(bool, stored);
        PrefsFixture f;
        f.target.preRelease = preRelease;
        TPrefsDlg& dlg = f.show();
        dlg.UpdatesCheck->setChecked(false);
        // Clearing the box asks nothing yet; the question belongs to OK.
        QCOMPARE(f.target.dialogs.buttonsDialogs().size(), std::size_t(0));
        // The answer has to be queued before ok(), which asks while it runs.
        f.target.dialogs.answerButtons({answer});
        f.ok();
        QCOMPARE(f.target.dialogs.buttonsDialogs().size(), std::size_t(1));
        const ButtonsDlgRequest& asked = f.target.dialogs.buttonsDialogs().front();
        // A text that is missing on both sides would compare as equal, so the expected one must
        // not be empty.
        QVERIFY(!UiText(textId).isEmpty());
        QCOMPARE(asked.Text, UiText(textId));
        if (textId == 140)
            QCOMPARE(asked.DefaultResult, mrNo);
        QCOMPARE(f.target.settings.CheckUpdates, stored);
    }

    /// A check box that was off when the dialog showed asks nothing on OK.
    void updateQuestionOnlyWhenSwitchedOff()
    {
        PrefsFixture f;
        f.target.settings.CheckUpdates = false;
        f.show();
        f.ok();
        QCOMPARE(f.target.dialogs.buttonsDialogs().size(), std::size_t(0));
        QVERIFY(!f.target.settings.CheckUpdates);
    }

    // ---- Reset: the visible page only, in the controls only ----
    void resetPage_data()
    {
        // `changes` names exactly the controls that Reset alters, with their new values, starting
        // from unusualSettings() and its two companions.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariantMap>("changes");
        // From the unusual values the pause goes from 800 to 500, the distance from 9 to 5 and the
        // bar from 28 to 36, which is 200 ms.
        QTest::newRow("recording") << int(TPrefsDlg::pgRecording) << mrYes
                                   << QVariantMap{{u"MinSleepEdit"_qs, 500}, {u"SavePathCheck"_qs, true},
                                                  {u"MinDeltaEdit"_qs, 5}, {u"MouseSenseBar"_qs, 36},
                                                  {u"KeysAsCharsCheck"_qs, true}, {u"NoMultipleModCheck"_qs, true}};
        // VKCheck is listed although dependentControls finds it hidden: Reset sets the hidden box
        // of its page too.
        QTest::newRow("playback") << int(TPrefsDlg::pgPlayback) << mrYes
                                  << QVariantMap{{u"BlockCheck"_qs, false}, {u"PauseOnMouseCheck"_qs, false},
                                                 {u"PauseOnKeysCheck"_qs, true}, {u"RestoreMouseCheck"_qs, true},
                                                 {u"FixSizeCheck"_qs, true}, {u"RelativeCheck"_qs, false},
                                                 {u"VKCheck"_qs, false}, {u"ResetOnRepeatCheck"_qs, true}};
        QTest::newRow("hot keys keep stop and capture")
            << int(TPrefsDlg::pgHotkeys) << mrYes
            << QVariantMap{{u"RecHkEdit"_qs, 0}, {u"NewRecHkEdit"_qs, 0}, {u"PlayHkEdit"_qs, 0},
                           {u"PlayPosHkEdit"_qs, 0}, {u"PlaySelHkEdit"_qs, 0}};
        QTest::newRow("user interface") << int(TPrefsDlg::pgUI) << mrYes
                                        << QVariantMap{{u"ShowDelDlgCheck"_qs, true}, {u"StartMinCheck"_qs, false},
                                                       {u"MinTrayCheck"_qs, false}, {u"MinOnRecCheck"_qs, false},
                                                       {u"MinOnPlayCheck"_qs, false}, {u"HintsCheck"_qs, true},
                                                       {u"TipsCheck"_qs, true}, {u"OverlayVisCheck"_qs, true},
                                                       {u"ShowDepCheck"_qs, false}};
        // The proxy fields were filled by setUnusualNet() and are not listed, so Reset has to
        // leave them as they are.
        QTest::newRow("network") << int(TPrefsDlg::pgNetwork) << mrYes
                                 << QVariantMap{{u"UpdatesCheck"_qs, true}, {u"BetaUpdCheck"_qs, false},
                                                {u"SilentUpdCheck"_qs, false}};
        QTest::newRow("ai") << int(TPrefsDlg::pgAI) << mrYes << QVariantMap{{u"TimeoutEdit"_qs, 120}};
        // With No the map is empty: the question alone must not touch a control.
        QTest::newRow("answered No") << int(TPrefsDlg::pgRecording) << mrNo << QVariantMap();
    }
    void resetPage()
    {
        QFETCH(int, page);
        QFETCH(int, answer);
        QFETCH(QVariantMap, changes);
        PrefsFixture f;
        f.target.settings = unusualSettings();
        setUnusualHotkeys(f.target);
        setUnusualNet(30000);
        TPrefsDlg& dlg = f.show(-1, page);
        QCOMPARE(dlg.CurrentPage(), page);
        const QVariantMap before = snapshot(dlg);
        const QByteArray stored = settingsText(f.target.settings);
        f.target.dialogs.answerButtons({answer});
        dlg.ResetBtn->click();
        QCOMPARE(f.target.dialogs.buttonsDialogs().back().Text, UiText(94));
        QCOMPARE(f.target.dialogs.buttonsDialogs().back().DefaultResult, mrNo);
        // The snapshot covers all pages, so a Reset that reached beyond the visible one would add
        // entries here and fail.
        QCOMPARE(changed(before, snapshot(dlg)), changes);
        QCOMPARE(settingsText(f.target.settings), stored); // nothing is stored before OK
    }

    // ---- The page and the bubble a second after the show ----
    void helpBubble_data()
    {
        // `help` selects the bubble and `tab` the page to open; `page` is the page expected to
        // show. An empty `target` means that no bubble may appear.
        QTest::addColumn<int>("help");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("textId");
        QTest::addColumn<int>("placement");
        QTest::newRow("update check") << 4 << 4 << int(TPrefsDlg::pgNetwork) << u"settings"_qs << u"UpdatesCheck"_qs
                                      << 1084 << int(TPlacement::RightCenter);
        QTest::newRow("object-search key") << 3 << 5 << int(TPrefsDlg::pgAI) << u"settings_ai"_qs
                                           << u"CUAAPIKeyEdit"_qs << 1082 << int(TPlacement::TopCenter);
        // Help number 0 is a bubble of its own, so 0 cannot stand for "no help".
        QTest::newRow("record hot key") << 0 << 2 << int(TPrefsDlg::pgHotkeys) << u"settings_hotkeys"_qs
                                        << u"RecHkEdit"_qs << 1080 << int(TPlacement::RightCenter);
        QTest::newRow("pause on keys") << 2 << 1 << int(TPrefsDlg::pgPlayback) << u"settings_playback"_qs
                                       << u"PauseOnKeysCheck"_qs << 1083 << int(TPlacement::RightCenter);
        // A tab past the last page opens the recording page, and a help number without a bubble
        // shows none.
        QTest::newRow("none, tab outside") << 7 << 6 << int(TPrefsDlg::pgRecording) << u"settings_recording"_qs
                                           << QString() << 0 << 0;
    }
    void helpBubble()
    {
        QFETCH(int, help);
        QFETCH(int, tab);
        QFETCH(int, page);
        QFETCH(QString, keyword);
        QFETCH(QString, target);
        QFETCH(int, textId);
        QFETCH(int, placement);
        PrefsFixture f;
        TPrefsDlg& dlg = f.show(help, tab);
        QCOMPARE(dlg.CurrentPage(), page);
        QCOMPARE(dlg.HelpBtn->property("helpKeyword").toString(), keyword);
        // The bubble waits for about a second, so right after show() there must be none.
        QVERIFY(!f.target.dialogs.bubble().has_value());
        if (target.isEmpty()) {
            // Waits longer than that second, as an earlier look would pass even if a bubble were
            // still to come.
            QTest::qWait(1300);
            QCOMPARE(f.target.dialogs.bubblesShown(), 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.target.dialogs.bubble().has_value(), 3000);
        const FakeDialogService::Bubble& bubble = *f.target.dialogs.bubble();
        QCOMPARE(bubble.target->objectName(), target);
        QVERIFY(!UiText(textId).isEmpty());
        QCOMPARE(bubble.text, UiText(textId));
        QCOMPARE(int(bubble.placement), placement);
    }

    // ---- Texts and languages ----
    /// Every translated control and every message of the dialog has its text in the English table.
    void everyTextIsThere()
    {
        PrefsFixture f;
        TPrefsDlg& dlg = f.show();
        QCOMPARE(dlg.windowTitle(), u"Settings - 9.8.7"_qs);
        for (QWidget* w : dlg.findChildren<QWidget*>()) {
            // The tag is the id of the control's text. Controls without a positive tag have no
            // translated text, and hidden ones are left out as well.
            const int tag = Tag(w);
            if (tag <= 0 || w->isHidden())
                continue;
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                text = g->title();
            else if (auto* t = qobject_cast<QTreeWidget*>(w))
                for (int i = 0; i < t->topLevelItemCount(); ++i)
                    text += t->topLevelItem(i)->text(0).isEmpty() ? u"|"_qs : t->topLevelItem(i)->text(0);
            // A tree joins the texts of its top-level items, with "|" in place of an empty one:
            // "Recording" and "" give "Recording|". This catches a single blank item that the
            // non-empty rest would otherwise cover up.
            QVERIFY2(!text.isEmpty() && !text.contains(u'|'), qPrintable(w->objectName()));
        }
        // These ids belong to messages, such as the Reset question 94 and the bubble texts, which
        // the loop over the tagged controls does not reach.
        for (int id : {94, 140, 142, 969, 994, 1022, 1025, 1080, 1082, 1083, 1084, 1115, 1336})
            QVERIFY2(!UiText(id).isEmpty(), qPrintable(QString::number(id)));
    }

    /// Autodetect and the translator's languages; a choice translates the window and is what is stored.
    void languageChoice()
    {
        PrefsFixture f;
        f.target.settings.Language = 0;
        TPrefsDlg& dlg = f.show();
        // Entry 0 is autodetect and the translator's languages follow, so the combo index is also
        // the number stored in Language.
        QCOMPARE(dlg.LangCombo->count(), 1 + Translator().LanguageCount());
        QCOMPARE(dlg.LangCombo->itemText(0), UiText(994));
        QCOMPARE(dlg.LangCombo->currentIndex(), 0);
        // The choice takes effect at once, without ok(): the record holds it right after the index
        // changes.
        dlg.LangCombo->setCurrentIndex(1);
        QCOMPARE(f.target.settings.Language, 1);
        dlg.LangCombo->setCurrentIndex(0);
        QCOMPARE(f.target.settings.Language, 0);
        // Translating the window must leave the selection in the combo box where the user put it.
        QCOMPARE(dlg.LangCombo->currentIndex(), 0);
        QCOMPARE(f.target.calls, (QStringList{u"TranslateUI 0"_qs, u"TranslateUI 1"_qs}));
        // Loading again shows no change of its own.
        f.show();
        // Still the two calls from above: selecting the stored language while loading must not
        // count as a choice, or each opening of the dialog would translate the window again.
        QCOMPARE(f.target.calls.size(), 2);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPrefsDlg)
#include "TestPrefsDlg.moc"
