// SPDX-License-Identifier: GPL-3.0-or-later
// AI executors and the web extraction.
//
// The web extraction's request also runs on a pool thread and is waited for in the same way (WaitForBackground).
//
// Every AI executor looks up its engine, prepares the request on the main thread and runs the one engine call
// through RunAIRequest: a pool task (AIEngineTask) whose answer comes back through the main thread's message
// loop while the executor waits in 10 ms steps. Stop cancels the engine's request and the task and the executor
// returns at once; a hand-back that still arrives then stores a text or picture answer without naming the
// action as its setter (the action may be gone), and a failure after Stop is only logged: the user asked to
// stop, the engine reports the abort as an error.
#include "engine/play/Player.h"

#include "ai/AIEngine.h"
#include "ai/AIPresets.h"
#include "engine/input/IO.h"
#include "engine/play/AIEngineTask.h"
#include "engine/play/AIRequests.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/WebExtract.h"
#include "engine/screen/ScreenUtils.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/Log.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/Translator.h"
#include "model/settings/PendingSecrets.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <limits>
#include <optional>

namespace qv {

namespace {

constexpr int64_t kAIWaitStepMs = 10;
/// Bit 8 of the start-up option word ("-silent"): a failed AI request shows no dialog.
constexpr uint16_t kSilentRunBit = 1u << 8;
/// Preferences page of the AI services and the help bubbles of the set-up question.
constexpr int kAISettingsTab = 5;
constexpr int kAISetupBubbleObjectSearch = 3;
constexpr int kAISetupBubbleOther = 1;
/// "The web page %s could not be read: %s" (the address, the reason).
constexpr int kWebFetchFailedText = 2111;

/// While an AI executor runs, the selected row (when it holds an action of the executor's kind) shows that
/// action's wait description; its description comes back on every way out.
class AIRowProgress
{
public:
    AIRowProgress(IPlaybackHost& host, int kind) : m_host(host)
    {
        m_row = host.SelectedRow();
        m_act = m_row >= 0 ? host.ActionOfRow(m_row) : nullptr;
        if (m_act == nullptr || m_act->ActionType() != kind) {
            m_act = nullptr;
            return;
        }
        host.SetRowText(m_row, ActionWaitDescription(*m_act));
    }
    ~AIRowProgress()
    {
        if (m_act != nullptr && m_host.ActionOfRow(m_row) == m_act)
            m_host.SetRowText(m_row, ActionDescription(*m_act));
    }
    AIRowProgress(const AIRowProgress&) = delete;
    AIRowProgress& operator=(const AIRowProgress&) = delete;

private:
    IPlaybackHost& m_host;
    int m_row = -1;
    TMacroAction* m_act = nullptr;
};

/// Stores a text answer in the variable (name taken when the request started).
auto storeText(const QString& variable)
{
    return [variable](const AIAnswer& answer, TMacroAction* source) {
        VariableStore().SetVariable(variable, answer.Res, source);
    };
}

/// Stores a picture answer (Base64 text of a picture file) as the variable's bytes.
auto storePicture(const QString& variable)
{
    return [variable](const AIAnswer& answer, TMacroAction* source) {
        VariableStore().SetVariableBytes(variable, QByteArray::fromBase64(answer.Res.toLatin1()), source);
    };
}

} // namespace

/// The engine the registry found for an AI action when it can run requests; otherwise playback stops and,
/// unless the user stopped it during the check, the set-up is offered; the result is then null.
template <class I>
std::shared_ptr<I> Player::configuredEngine(std::shared_ptr<I> found, int kind)
{
    if (found != nullptr && AwaitEngineKey(*EngineOf(found)) && EngineConfigured(EngineOf(found)))
        return found;
    if (!fPlaying)
        return nullptr;
    SetPlaying(false);
    DoNeedAIConfig(kind, EngineOf(found));
    return nullptr;
}

struct Player::AIRequestSpec {
    std::shared_ptr<TAIEngine> engine;
    AIEngineTask::Call call;
    /// Main thread: stores a successful answer; `source` is the action, or null after a Stop.
    std::function<void(const AIAnswer& answer, TMacroAction* source)> store;
    /// A failure also offers the provider's help page (object search).
    bool offerHelp = false;
    /// Set by RunAIRequest when the answer arrived while the executor waited.
    std::shared_ptr<std::optional<AIAnswer>> delivered = std::make_shared<std::optional<AIAnswer>>();
};

bool Player::RunAIRequest(TMacroAction* Act, const AIRequestSpec& Spec)
{
    const QString provider = Spec.engine->EngineProviderName();
    const QString helpUrl = Spec.offerHelp ? Spec.engine->EngineProviderHelpURL() : QString();
    auto handBack = [this, Act, store = Spec.store, delivered = Spec.delivered, provider,
                     helpUrl](const AIAnswer& answer, bool cancelled) {
        if (!answer.Ok) {
            const QString error = AIErrorText(answer.Provider, answer.LastErrorCode, answer.LastError);
            if (cancelled) {
                LogMessage(QStringLiteral("AI request of %1 ended after Stop: %2").arg(provider, error));
                return;
            }
            ShowAIError(AIErrorMessage(error), helpUrl.isEmpty() ? QString() : AIErrorDetail(provider), helpUrl);
            return;
        }
        if (store)
            store(answer, cancelled ? nullptr : Act);
        if (!cancelled)
            *delivered = answer;
    };
    const auto task =
        AIEngineTask::Start(Spec.engine, Spec.call, m_aiHandBackContext.get(), std::move(handBack));
    if (!WaitForAITask(*task))
        return false;
    if (!task->HandBackError().isEmpty())
        LogMessage(QStringLiteral("AI answer of %1 not taken: %2").arg(provider, task->HandBackError()));
    return Spec.delivered->has_value();
}

bool Player::WaitForAITask(AIEngineTask& Task)
{
    return WaitForBackground([&Task] { return Task.Finished(); }, [&Task] { Task.Cancel(); });
}

bool Player::WaitForBackground(const std::function<bool()>& Finished, const std::function<void()>& Cancel)
{
    const auto finished = [&Finished](int64_t) { return Finished(); };
    while (!Finished()) {
        if (!fPlaying) {
            Cancel();
            return false;
        }
        if (fPaused) {
            // The work goes on while playback is paused; Resume or Stop arrives with the messages.
            ProcessMessageTurns();
            m_services.clock->sleepMs(kAIWaitStepMs);
            continue;
        }
        WaitWhilePlaying(std::numeric_limits<int64_t>::max(), kAIWaitStepMs, true, finished);
    }
    return true;
}

bool Player::AwaitEngineKey(TAIEngine& Engine)
{
    TPendingSecrets& pending = PendingSecrets();
    const QString entry = APIKeySecretEntry(Engine.EngineProviderName());
    if (!pending.IsPending(entry))
        return true;
    pending.Need(entry);
    platform::IClock& clock = *m_services.clock;
    const int64_t start = clock.monoMs();
    const auto arrived = [&pending, &entry](int64_t) { return !pending.IsPending(entry); };
    while (pending.IsPending(entry)) {
        if (!fPlaying)
            return false;
        const int64_t left = kSecretWaitMs - (clock.monoMs() - start);
        if (left <= 0) {
            // The request goes on without it: the engine then counts as not configured.
            LogMessage(QStringLiteral("AI key of %1 not given by the keyring in time").arg(Engine.EngineProviderName()));
            return true;
        }
        if (fPaused) {
            ProcessMessageTurns();
            clock.sleepMs(kAIWaitStepMs);
            continue;
        }
        WaitWhilePlaying(left, kAIWaitStepMs, true, arrived);
    }
    return true;
}

bool Player::EngineConfigured(const std::shared_ptr<TAIEngine>& Engine)
{
    // A local engine's check asks its server: on the pool, so the window answers and Stop acts meanwhile.
    auto configured = std::make_shared<bool>(false);
    const auto task = AIEngineTask::Start(
        Engine, [Engine](AIAnswer&) { return Engine->IsConfigured(); }, m_aiHandBackContext.get(),
        [configured](const AIAnswer& answer, bool cancelled) { *configured = answer.Ok && !cancelled; });
    return WaitForAITask(*task) && *configured;
}

void Player::DoOpenAIText(TMacroAction* Act)
{
    const auto text = configuredEngine(TextEngine(DefAITextEngine()), Act->ActionType());
    if (!text)
        return;
    const AIRowProgress progress(Host(), Act->ActionType());
    const QString prompt = Act->GetFieldValueText(Field::Text);
    AITextPreset preset;
    preset.FromString(Act->GetFieldValueText(Field::Parameters));
    AIRequestSpec spec;
    spec.engine = EngineOf(text);
    spec.call = [text, prompt, preset](AIAnswer& a) { return GenerateTextWithPreset(text, prompt, preset, a.Res); };
    spec.store = storeText(Act->TargetLabel());
    RunAIRequest(Act, spec);
}

void Player::DoOpenAIPic(TMacroAction* Act)
{
    const auto vision = configuredEngine(VisionEngine(DefAITextEngine()), Act->ActionType());
    if (!vision)
        return;
    const AIRowProgress progress(Host(), Act->ActionType());
    switch (Act->Param5()) {
    case 1: {
        QRect rect = Act->GetFieldValueRect(Field::SearchRect);
        const QImage capture = CaptureActionArea(rect, LoWord(Act->ExtraData()));
        Act->SetExecValue(capture.isNull() ? QString() : BitmapToPngText(capture, false));
        break;
    }
    case 2: {
        // A missing file sends nothing, not the picture of an earlier run.
        const QString file = Act->GetFieldValueText(Field::Value);
        const QByteArray png = QFileInfo::exists(file) ? ImageFileToPngBytes(file) : QByteArray();
        Act->SetExecValue(png.isEmpty() ? QString() : BytesToBase64(png));
        break;
    }
    default:
        break;
    }
    const QImage picture = Act->GetFieldValueBitmap(Field::Image);
    if (picture.isNull())
        return;
    const QString prompt = Act->GetFieldValueText(Field::Text);
    AITextPreset preset;
    preset.FromString(Act->GetFieldValueText(Field::Parameters));
    const QString image = AnalysisImageBase64(picture, Act->Param1());
    // The engine reads its settings as option lines, so the preset goes in its option form.
    const QString params = ImageAnalysisParams(preset, Act->Param2() == 1);
    AIRequestSpec spec;
    spec.engine = EngineOf(vision);
    spec.call = [vision, prompt, params, image](AIAnswer& a) {
        const bool ok = vision->GenerateTextFromImage(prompt, params, image, a.Res);
        a.Res = a.Res.trimmed();
        return ok;
    };
    spec.store = storeText(Act->TargetLabel());
    RunAIRequest(Act, spec);
}

void Player::DoOpenAIGenPic(TMacroAction* Act)
{
    const auto images = configuredEngine(ImageEngine(QString()), Act->ActionType());
    if (!images)
        return;
    const AIRowProgress progress(Host(), Act->ActionType());
    const QString prompt = Act->GetFieldValueText(Field::Text);
    const QString options = ImageGenerationOptions(LoWord(Act->Param1()), HiWord(Act->Param1()), Act->Param2() == 1,
                                                   Act->Param3() == 1);
    AIRequestSpec spec;
    spec.engine = EngineOf(images);
    spec.call = [images, prompt, options](AIAnswer& a) {
        const bool ok = images->GenerateImage(prompt, options, a.Res);
        a.Res = a.Res.trimmed();
        return ok;
    };
    spec.store = storePicture(Act->TargetLabel());
    RunAIRequest(Act, spec);
}

void Player::DoOpenAIEditPic(TMacroAction* Act)
{
    const auto images = configuredEngine(ImageEngine(QString()), Act->ActionType());
    if (!images)
        return;
    const AIRowProgress progress(Host(), Act->ActionType());
    const QImage picture = Act->GetFieldValueBitmap(Field::Image);
    if (picture.isNull())
        return;
    const QString prompt = Act->GetFieldValueText(Field::Text);
    const QString image = EditImageBase64(picture, Act->Param1());
    const QString options = ImageEditOptions(Act->Param2() == 1);
    AIRequestSpec spec;
    spec.engine = EngineOf(images);
    spec.call = [images, prompt, options, image](AIAnswer& a) {
        return images->EditImage(prompt, options, image, a.Res);
    };
    spec.store = storePicture(Act->TargetLabel());
    RunAIRequest(Act, spec);
}

TWaitCheckResult Player::DoAIFindPos(TMacroAction* Act, int& N, const TSearchPointResultProc& ResultCallback)
{
    using R = TWaitCheckResult;
    const auto cua = configuredEngine(CUAEngine(DefAICUAEngine()), Act->ActionType());
    if (!cua)
        return R::wcrInternalError;
    const AIRowProgress progress(Host(), Act->ActionType());
    const QString prompt = Act->GetFieldValueText(Field::Text);
    AICUAPreset preset;
    preset.FromString(Act->GetFieldValueText(Field::Parameters));
    const QString params = preset.ToParamString();
    const int area = LoWord(Act->ExtraData());
    QRect rect = Act->GetFieldValueRect(Field::SearchRect);
    const QString image = [&] {
        const QImage capture = CaptureActionArea(rect, area);
        return capture.isNull() ? QString() : BitmapToPngText(capture, false);
    }();
    if (image.isEmpty())
        return R::wcrInternalError;

    AIRequestSpec spec;
    spec.engine = EngineOf(cua);
    spec.offerHelp = true;
    spec.call = [cua, prompt, params, image](AIAnswer& a) {
        return cua->ClickPositionForPrompt(prompt, params, image, a.Point, a.Found);
    };
    const bool answered = RunAIRequest(Act, spec);
    const std::optional<AIAnswer>& answer = *spec.delivered;
    if (!answered || !answer || !answer->Found)
        return ApplyTimeoutChoice(Act, N, R::wcrInternalError);

    const int index = N;
    N += 1;
    HideWaitHint();
    // The point comes in the screenshot's pixels and is placed on the captured area's origin as it stands.
    const QPoint origin = area == 1 ? GetDesktopRect(*m_services.displays).topLeft() : rect.topLeft();
    const QPoint point = answer->Point + origin;
    if (ResultCallback) {
        ResultCallback(true, point);
    } else {
        MoveMouseToFoundPoint(point, false);
        const uint16_t clicks = HiWord(Act->Count());
        ClickAtPointer(clicks >> 8, clicks & 0xFF);
    }
    LastFoundPos = point;
    ExecuteSetVarSubActions(Act->TrueSubActions(), index, Act);
    return R::wcrOK;
}

void Player::DoNeedAIConfig(int Kind, const std::shared_ptr<TAIEngine>& Engine)
{
    DialogButtons buttons;
    buttons.captions = {UiText(12), UiText(13)};
    buttons.defaultButton = 0;
    const QString chosen = Kind == ak::AIObjectSearch ? DefAICUAEngine() : DefAITextEngine();
    const bool isChosen = Engine != nullptr && !chosen.isEmpty() && Engine->EngineProviderName() == chosen;
    if (Host().ShowButtonsDlg(QString::fromUtf16(kAppTitle), AINotReadyQuestion(Engine.get(), isChosen), buttons) == 0)
        Host().ShowSettingsDialog(kAISettingsTab,
                                  Kind == ak::AIObjectSearch ? kAISetupBubbleObjectSearch : kAISetupBubbleOther);
}

void Player::ShowAIError(const QString& Msg, const QString& Detail, const QString& URL)
{
    SetPlaying(false);
    if ((CmdExtraData & kSilentRunBit) != 0)
        return;
    const QString caption = QString::fromUtf16(kAppTitle) + QLatin1Char(' ') + UiText(22);
    DialogButtons buttons;
    if (!URL.isEmpty() && !Detail.isEmpty()) {
        buttons.captions = {UiText(12), UiText(13)};
        if (Host().ShowButtonsDlg(caption, Msg + QStringLiteral("\n\n") + Detail, buttons) == 0)
            OpenURL(*m_services.workspace, URL);
        return;
    }
    buttons.captions = {UiText(14)};
    Host().ShowButtonsDlg(caption, Msg, buttons);
}

void Player::ExecuteWebExtract(TMacroAction* Act)
{
    WebExtractRequest request;
    request.url = Act->GetFieldValueText(Field::Text);
    request.extraction = Act->Param1();
    request.expression = Act->GetFieldValueText(Field::Parameters);
    request.allMatches = Act->Param2() == 1;
    request.separator = Act->GetFieldValueText(Field::Value);
    // The request runs on a pool thread, so that the window answers and Stop ends the wait at once, however
    // long the server takes; the task owns what it uses, since it may outlive this call.
    struct WebTask {
        net::CancelToken cancel;
        std::atomic_bool done{false};
        WebExtractOutcome outcome;
    };
    const auto task = std::make_shared<WebTask>();
    QThreadPool::globalInstance()->start([task, request] {
        task->outcome = RunWebExtract(request, &task->cancel);
        task->done = true;
    });
    if (!WaitForBackground([&task] { return task->done.load(); }, [&task] { task->cancel.cancel(); }))
        return; // stopped: nothing is stored, nothing reported
    const WebExtractOutcome& outcome = task->outcome;
    if (!outcome.error.isEmpty()) {
        // Reported, and playback goes on: the variable keeps its value.
        ReportActionFailure(Act, QStringLiteral("Extract from web site"), outcome.error,
                            FormatUiText(UiText(kWebFetchFailedText), {request.url, outcome.error}));
    }
    if (outcome.store)
        VariableStore().SetVariable(Act->TargetLabel(), outcome.value, Act);
}

} // namespace qv
