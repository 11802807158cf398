// SPDX-License-Identifier: GPL-3.0-or-later
// End of playback, result reports, notifications and message boxes.
//
// Notifications: every one the player posts has the id "QuorvelNotification", no title and the text as body.
// The notifier is asked at every notification, so a notification service that starts after the program is
// used once it runs. A failure reaches the user whatever the desktop offers: the log always, and the window
// where no notification showed.
// The desktop reports clicks on the notifier's own thread; the click handler only sets atomic flags (the
// notification action's wait reads them without processing messages) and queues the rest of the response to
// the main thread.
#include "engine/play/Player.h"

#include "engine/play/ActionKindIds.h"
#include "engine/screen/WindowUtils.h"
#include "model/ActionListTexts.h"
#include "model/Log.h"
#include "model/StartupEvents.h"
#include "model/i18n/Translator.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <atomic>

namespace qv {

namespace {

/// The request to the sibling application that ends a playback.
const QString kExecEndRequest = QStringLiteral("execendsignal");

constexpr int64_t kClickWaitMs = 3000;
/// Only the first characters of a message box's text are shown.
constexpr int kMessageBoxTextLength = 1024;
/// The countdown before an after-playback action, in seconds.
constexpr int kCountdownSeconds = 60;

// Text numbers.
constexpr int kTextYes = 12;
constexpr int kTextNo = 13;
constexpr int kTextOk = 14;
constexpr int kTextCancel = 15;
constexpr int kTextElevated = 98;
constexpr int kTextWindowFocusHint = 2034;
constexpr int kTextMoreInfo = 198;
constexpr int kHintTagWindowFocus = 9;
constexpr int kHintTagWaitHint = 2;
/// The countdown message of after-playback bit b is text kTextCountdownBase + b (1300 shut down .. 1304 sleep).
constexpr int kTextCountdownBase = 1290;
/// The name of after-playback bit b is text kTextAfterPlayNameBase + b (528 "Shutdown computer" .. 532).
constexpr int kTextAfterPlayNameBase = 518;
/// "The after-playback action ""%s"" failed: %s" (the action's name, the system's reason).
constexpr int kTextAfterPlayFailed = 2113;

using R = TWaitCheckResult;

/// How a failed action is reported: one notification of kind btBadWnd with the text (0: none).
struct ResultReport {
    R code;
    int text;
    bool windowActionOnly; ///< only reported for a window action
};
constexpr std::array kResultReports{
    ResultReport{R::wcrOK, 0, false},
    ResultReport{R::wcrElevated, 0, false}, // handled through the elevated state
    ResultReport{R::wcrBadSize, 56, false},
    ResultReport{R::wcrInternalError, 58, true},
    ResultReport{R::wcrTimeout, 0, false},
    ResultReport{R::wcrRestart, 0, false},
    ResultReport{R::wcrWrongTarget, 97, false},
    ResultReport{R::wcrFeatureDisabled, 0, false},
    ResultReport{R::wcrOwnWindow, 100, false},
    ResultReport{R::wcrWndError, 101, false},
};
static_assert([] {
    for (size_t i = 0; i < kResultReports.size(); ++i)
        if (int(kResultReports[i].code) != int(i))
            return false;
    return true;
}(), "one row per result code, in code order");

/// The buttons of the message-box action's button sets 0..3 (text numbers); set 4 takes its own captions.
constexpr std::array<std::array<int, 3>, 4> kButtonSets{{
    {kTextOk, 0, 0},
    {kTextOk, kTextCancel, 0},
    {kTextYes, kTextNo, 0},
    {kTextYes, kTextNo, kTextCancel},
}};
constexpr int kOwnButtons = 4;

/// The power request of after-playback bit 10..14.
bool runPowerAction(platform::IPower& power, int bit)
{
    switch (bit) {
    case 10: return power.shutdown();
    case 11: return power.restart();
    case 12: return power.lock();
    case 13: return power.logout();
    case 14: return power.sleep();
    default: return false;
    }
}

/// The first of bits 10..14 set in the document's option word, else in the start-up word; -1 when none.
int afterPlayBit(uint16_t documentWord, uint16_t startupWord)
{
    for (const uint16_t word : {documentWord, startupWord})
        for (int bit = 10; bit <= 14; ++bit)
            if (word & (1u << bit))
                return bit;
    return -1;
}

/// Notifications of these kinds tell of a failure.
bool isFailure(TBubbleType kind)
{
    return kind == TBubbleType::btBadWnd || kind == TBubbleType::btActError;
}

bool hasWaitForInputActions(const TMacroFile* doc)
{
    if (doc == nullptr)
        return false;
    const auto& list = doc->ActionList();
    for (int i = 0; i < list.Count(); ++i) {
        const int kind = list.Items(i)->ActionType();
        if (kind == ak::WaitHotkey || kind == ak::WaitTextInput)
            return true;
    }
    return false;
}

/// The name a window action's failure report shows: of its "|"-separated text ("????" counts as empty) the
/// title, else the third part, else the application; empty with two parts or fewer.
QString windowNameOf(const TMacroAction& act)
{
    QStringList parts = act.Text().split(u'|');
    if (parts.size() <= 2)
        return {};
    for (QString& part : parts)
        if (part == u"????")
            part.clear();
    if (!parts[1].isEmpty())
        return parts[1];
    if (!parts[2].isEmpty())
        return parts[2];
    return parts[0];
}

} // namespace

/// What the notifier's listener thread shares with the player: atomics only, plus the player for the queued
/// main-thread part (read and cleared on the main thread only).
struct NotificationClicks {
    std::atomic<bool> awaiting{false};
    std::atomic<bool> clicked{false};
    Player* player = nullptr;
};

/// The player's link to the desktop's notifications, made on first use.
struct PlayerNotifications {
    platform::INotifier* notifier = nullptr;
    std::shared_ptr<NotificationClicks> clicks = std::make_shared<NotificationClicks>();

    ~PlayerNotifications()
    {
        clicks->player = nullptr;
        if (notifier != nullptr)
            notifier->setResponseHandler({}); // the handler is this player's
    }
};

namespace {

/// The main thread's share of a click: an unexpected click stops the playback; the window handles the kinds
/// it posted; the notification is withdrawn.
void doNotificationResponse(Player& player, const QString& id, bool awaited)
{
    if (!awaited) {
        if (player.Playing())
            player.SetPlaying(false);
        player.Host().NotificationResponse(player.BubbleType, id);
    }
    player.CancelNotification(TBubbleType::btAll, id);
}

} // namespace

bool CheckNotificationPermission(platform::INotifier* Notifier)
{
    return Notifier != nullptr && Notifier->authorize();
}

PlayerNotifications& Player::Notifications()
{
    if (!m_notifications) {
        m_notifications = std::make_shared<PlayerNotifications>();
        m_notifications->clicks->player = this;
        m_notifications->notifier = m_services.notifier.get();
        if (platform::INotifier* notifier = m_notifications->notifier) {
            notifier->setResponseHandler([clicks = m_notifications->clicks](const QString& id) {
                // Any thread.
                const bool awaited = clicks->awaiting.load();
                if (awaited)
                    clicks->clicked = true;
                if (QCoreApplication* app = QCoreApplication::instance()) {
                    QMetaObject::invokeMethod(
                        app,
                        [clicks, id, awaited] {
                            if (clicks->player != nullptr)
                                doNotificationResponse(*clicks->player, id, awaited);
                        },
                        Qt::QueuedConnection);
                }
            });
        }
    }
    return *m_notifications;
}

bool Player::ShowNotification(const QString& Text, TBubbleType Kind, const QString& ActionText)
{
    const bool failure = isFailure(Kind);
    if (failure)
        LogMessage(QStringLiteral("Playback failure: ") + QString(Text).replace(u'\n', u' '));
    const auto shown = [&] {
        if (!fDoBubbleHints && Kind != TBubbleType::btAction)
            return false;
        // A long-wait notification is only replaced by another one.
        if (BubbleType == TBubbleType::btWaitLong && Kind != TBubbleType::btWaitLong)
            return false;
        platform::INotifier* notifier = Notifications().notifier;
        if (!CheckNotificationPermission(notifier)
            || !notifier->post(kPlayerNotificationId, QString(), Text, ActionText))
            return false;
        BubbleType = Kind;
        LogStartupMessage(QStringLiteral("showing notification done"));
        return true;
    }();
    if (failure && !shown)
        m_host.ShowFailure(Text);
    return shown;
}

void Player::ReportActionFailure(TMacroAction* Act, const QString& LogName, const QString& Reason,
                                 const QString& HintText)
{
    LogMessage(LogName + QStringLiteral(": ") + Reason);
    ShowNotification(Reason, TBubbleType::btActError, ActionDescription(*Act));
    m_host.ShowHintPanel(HintText, QString(), kFailureHintTag);
}

void Player::CancelNotification(TBubbleType Kind, const QString& Name)
{
    // The notifier withdraws only what it posted: without a notification service nothing is withdrawn.
    PlayerNotifications& n = Notifications();
    if (n.notifier == nullptr)
        return;
    if ((Kind == TBubbleType::btAll || Kind == BubbleType) && m_host.HintTag() != kHintTagWaitHint) {
        n.notifier->withdraw(Name);
        BubbleType = TBubbleType::btNone;
    }
}

void Player::WithdrawWaitHint()
{
    if (!fPaused)
        CancelNotification(TBubbleType::btWaitHint, kPlayerNotificationId);
}

void Player::ReportPlayResult(TWaitCheckResult Code)
{
    if (!fPlaying || BubbleAction == nullptr)
        return;
    const bool windowAction = BubbleAction->ActionType() == ak::WindowChange;
    if (Code == R::wcrElevated) {
        if (!fElevatedAppFocused) {
            fElevatedAppFocused = true;
            ShowNotification(Translator().TranslateStr(kTextElevated), TBubbleType::btElevated, {});
        }
        return;
    }
    const int index = int(Code);
    if (index < 0 || index >= int(kResultReports.size()))
        return;
    const ResultReport& report = kResultReports[size_t(index)];
    if (report.text == 0 || (report.windowActionOnly && !windowAction))
        return;
    const QString name = windowAction ? windowNameOf(*BubbleAction) : QString();
    ShowNotification(FormatUiText(Translator().TranslateStr(report.text), {name}), TBubbleType::btBadWnd, {});
    if (Code == R::wcrOwnWindow)
        m_host.ShowHintPanel(Translator().TranslateStr(kTextWindowFocusHint), Translator().TranslateStr(kTextMoreInfo),
                             kHintTagWindowFocus);
}

void Player::ReportTimeoutStop(TMacroAction* Act)
{
    if (!fPlaying)
        return;
    const int row = m_host.RowOfAction(Act);
    const int seconds = Act->GetFieldValueInt(Field::Delay);
    const QString what = ActionDescription(*Act);
    const QString text = row >= 0 ? QStringLiteral("Row %1 waited %2 s in vain for: %3. The playback stopped.")
                                        .arg(row + 1)
                                        .arg(seconds)
                                        .arg(what)
                                  : QStringLiteral("An embedded macro waited %1 s in vain for: %2. The playback stopped.")
                                        .arg(seconds)
                                        .arg(what);
    LogMessage(text);
    if (!fSilentStart)
        m_host.ShowFailure(text);
}

void Player::ExecuteNotification(TMacroAction* Act, int& Index)
{
    ShowNotification(Act->GetFieldValueText(Field::Text), TBubbleType::btAction, {});
    if (Act->GetFieldValueText(Field::TargetLabel).isEmpty()) {
        Index += 1;
        return;
    }
    NotificationClicks& clicks = *Notifications().clicks;
    clicks.clicked = false;
    clicks.awaiting = true;
    WaitNotifClick = true;
    WaitActionRunning = true;
    // The click arrives on the notifier's thread; messages are processed all the same, so that Stop, Pause and
    // the stop hot key reach the wait at once.
    WaitWhilePlaying(kClickWaitMs, 1, true, [&clicks](int64_t) { return clicks.clicked.load(); });
    clicks.awaiting = false;
    const bool clicked = clicks.clicked.exchange(false);
    WaitNotifClick = false;
    WaitActionRunning = false;
    if (clicked) {
        Index = ResolveTarget(Act, Field::TargetLabel, Index);
    } else {
        CancelNotification(TBubbleType::btAction, kPlayerNotificationId);
        Index += 1;
    }
}

void Player::ExecuteMessageBox(TMacroAction* Act, int& Index)
{
    const int set = Act->Param1();
    DialogButtons buttons;
    if (set >= 0 && set < int(kButtonSets.size())) {
        for (const int text : kButtonSets[size_t(set)])
            if (text != 0)
                buttons.captions.append(Translator().TranslateStr(text));
        buttons.defaultButton = 0;
    } else if (set == kOwnButtons) {
        const QString own = Act->GetFieldValueText(Field::TimeoutLabel);
        if (!own.isEmpty())
            buttons.captions = own.split(u'|');
        buttons.defaultButton = -1;
    }
    if (buttons.captions.isEmpty()) {
        Index += 1;
        return;
    }

    // The front window goes back to the front after the box.
    LastWindow = FrontAppWindowInfo(*m_services.windows);
    if (LastWindow.WID >= 0 && IsOwnProcess(*m_services.windows, LastWindow.PID))
        LastWindow.WID = -1;
    IsDlgShowing = true;
    int pressed = m_host.ShowButtonsDlg(QString::fromUtf16(kAppTitle),
                                        Act->GetFieldValueText(Field::Text).left(kMessageBoxTextLength), buttons);
    IsDlgShowing = false;
    if (LastWindow.WID >= 0)
        RaiseWindowByScript(*m_services.windows, LastWindow);

    // The button's place is its target's number. Closing the box without a button counts as Cancel where
    // the box has one, and otherwise goes on with the next action.
    const bool hasCancel = set == 1 || set == 3;
    if (pressed < 0 || pressed >= buttons.captions.size())
        pressed = hasCancel ? int(buttons.captions.size()) - 1 : -1;
    const QStringList targets = Act->GetFieldValueText(Field::TargetLabel).split(u'|');
    if (pressed >= 0 && pressed < targets.size()) {
        // An empty target is no "next" here: it resolves below 0, which the loop reports as a missing target.
        const TMacroFile* doc = DocOf(Act);
        const QString& target = targets[pressed];
        Index = doc != nullptr && !target.isEmpty() ? doc->FindActionWithLabelEx(target, Index) : -1;
    } else {
        Index += 1;
    }
}

void Player::RunAfterPlayAction()
{
    const TMacroFile* doc = CurrentMacro();
    const int bit = afterPlayBit(doc != nullptr ? doc->CmdExtraData() : 0, CmdExtraData);
    if (bit < 0)
        return;

    // The countdown always shows. User input cancels it (through the window's hook handlers) when a setting
    // or an awaiting action asks for the input hook.
    const bool hook = fBlockInput || fPauseOnMouse || fPauseOnKeys || hasWaitForInputActions(doc);
    if (hook)
        m_host.StartInputHook();
    m_host.ActivateOwnProcess();
    const bool ranOut =
        m_host.ShowCountdownDlg(Translator().TranslateStr(kTextCountdownBase + bit), kCountdownSeconds);
    if (hook)
        m_host.StopInputHook();
    if (ranOut && !runPowerAction(*m_services.power, bit))
        ShowNotification(FormatUiText(Translator().TranslateStr(kTextAfterPlayFailed),
                                      {Translator().TranslateStr(kTextAfterPlayNameBase + bit),
                                       m_services.power->lastError()}),
                         TBubbleType::btActError, {});
}

void Player::SendExecEndSignal()
{
    const QString sibling = QString::fromLatin1(kSiblingBundleId);
    if (m_services.siblingLink->isRunning(sibling))
        OpenURLWithApp(*m_services.siblingLink, sibling, kExecEndRequest);
}

} // namespace qv
