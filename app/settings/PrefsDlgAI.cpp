// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog's AI page at work: the engines it shows, their key fields, the background state
// checks and what they show, the Configure button, and the Visit buttons (the screen-grounding one also
// polls for a new key).
#include "app/settings/PrefsDlg.h"

#include "ai/AIEngine.h"
#include "ai/AIPresets.h"
#include "ai/ScreenGraspEngine.h"
#include "ai/ui/ServerAddressEdit.h"
#include "app/settings/AppSettings.h"
#include "app/settings/PrefsAIChecks.h"
#include "model/ActionListTexts.h"
#include "model/Translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

namespace {

constexpr int kConfigureHint = 1336;
// Compared with the engine's provider name character by character in VisitCUAAIBtnClick, so any
// other spelling or case would keep the key poll from starting.
constexpr QLatin1String kScreenGraspProvider("ScreenGrasp");

} // namespace

// ==== AI page =============================================================================================

std::shared_ptr<TAIEngine> TPrefsDlg::TextEngineOfPage() const
{
    // The engine comes from the stored default name, not from the combo box, so a new choice must
    // be stored before the page is refreshed.
    return EngineOf(TextEngine(DefAITextEngine()));
}

std::shared_ptr<TAIEngine> TPrefsDlg::CUAEngineOfPage() const
{
    return EngineOf(CUAEngine(DefAICUAEngine()));
}

void TPrefsDlg::RefreshTextEngine()
{
    // The list: every engine with text generation, in registration order.
    {
        // Without the blocker, clear() would report index -1 and the first addItem() index 0, and
        // TextEngineComboChange would store the first engine as the new default.
        const QSignalBlocker block(TextEngineCombo);
        TextEngineCombo->clear();
        for (const auto& engine : AIEngines())
            if (EngineImplements(engine.get(), TAICapability::Text))
                TextEngineCombo->addItem(engine->EngineProviderName());
    }
    const std::shared_ptr<TAIEngine> engine = TextEngineOfPage();
    {
        const QSignalBlocker block(TextEngineCombo);
        // An engine the list lacks selects the first entry, and an empty list gives -1. The signal
        // stays blocked here as well, so showing an entry never stores a default.
        const int index = engine != nullptr ? TextEngineCombo->findText(engine->EngineProviderName(),
                                                                        Qt::MatchExactly | Qt::MatchCaseSensitive)
                                            : -1;
        TextEngineCombo->setCurrentIndex(index >= 0 ? index : (TextEngineCombo->count() > 0 ? 0 : -1));
    }
    const bool local = engine != nullptr && engine->IsLocal();
    TimeoutRow->setVisible(engine != nullptr && !local);
    ServerAddressRow->setVisible(ServerAddressEdit->ShowEngine(engine.get()));
    ShowEngineKey(engine.get(), TextAPIKeyLbl, TextAPIKeyEdit, VisitTextAIBtn, &TPrefsDlg::AITextRefreshState);
    // No check has answered yet, so the button follows the engine's own configuration; the answer
    // of a later check calls this again with its result.
    UpdateConfigButton(engine.get(), false);
}

void TPrefsDlg::ShowEngineKey(TAIEngine* Engine, QLabel* Label, QLineEdit* Edit, QPushButton* Visit,
                              void (TPrefsDlg::*RefreshState)())
{
    const bool needsKey = Engine != nullptr && Engine->NeedsAPIKey();
    Label->setVisible(needsKey);
    Edit->setVisible(needsKey);
    // setText() emits textChanged, which leads back to RefreshState; the flag makes
    // StartStateCheck return, so filling the field starts no check. RefreshState is also called by
    // hand because an unchanged text emits nothing and the old pictures would stay.
    SkipTextChange = true;
    Edit->setText(needsKey ? Engine->APIKey() : QString());
    (this->*RefreshState)();
    SkipTextChange = false;
    const QString web = Engine != nullptr ? Engine->EngineProviderWebURL() : QString();
    Visit->setText(Engine != nullptr ? FormatUiText(UiText(1022), {Engine->EngineProviderName()}) : QString());
    Visit->setVisible(!web.isEmpty());
}

void TPrefsDlg::StartStateCheck(TAICapability Capability, const QString& Provider, const QLineEdit* Edit,
                                TStateDone Done)
{
    const auto models = ModelSelectionEngine(Capability, Provider);
    const std::shared_ptr<TAIEngine> engine = EngineOf(models);
    const QString key = Edit->text().trimmed();
    // The length is taken after trimming: with an APIKeyLength of 20, a key of 19 characters and a
    // trailing blank starts nothing.
    if (engine == nullptr || key.size() < engine->APIKeyLength() || SkipTextChange)
        return;
    // A hidden field belongs to an engine that needs no key, so its empty text may still be
    // checked. isHidden() is true only for a field hidden itself, so one on a page that is not
    // current still counts as showing.
    if (Edit->text().isEmpty() && !Edit->isHidden())
        return;
    // The callback holds its own engine and models, because the answer may come after the page has
    // moved on to another engine.
    m_checks->Check(engine, key, [engine, models, Done = std::move(Done)](bool Ok) { Done(*engine, *models, Ok); });
}

void TPrefsDlg::UpdateConfigButton(TAIEngine* Engine, bool Connected)
{
    bool show = false;
    // Before a connection, a missing configuration alone shows the button; once connected it no
    // longer counts. A local engine that is neither configured, configurable nor externally
    // authenticated therefore loses the button when its check succeeds.
    if (Engine != nullptr && Engine->IsLocal())
        show = Connected ? (Engine->IsConfigurable() || Engine->HasExtAuthentication())
                         : (!Engine->IsConfigured() || Engine->IsConfigurable() || Engine->HasExtAuthentication());
    AITextConfigBtn->setVisible(show);
    TextWarnImg->setToolTip(show ? UiText(kConfigureHint) : QString());
}

// Clears the last result first, so that when StartStateCheck declines the key, the page shows
// neither picture instead of an outdated one.
void TPrefsDlg::AITextRefreshState()
{
    AIStateLbl->clear();
    AIStateLbl->hide();
    TextOKImg->hide();
    TextWarnImg->hide();
    StartStateCheck(TAICapability::Text, DefAITextEngine(), TextAPIKeyEdit,
                    [this](TAIEngine& Engine, IAIModelSelection& Models, bool Ok) {
                        TextOKImg->setVisible(Ok);
                        TextWarnImg->setVisible(!Ok);
                        if (Ok) {
                            // The names arrive separated by bare commas; "a,b" becomes "a, b",
                            // which also gives the word-wrapped label places to break.
                            AIStateLbl->setText(UiText(1025) + u' '
                                                + Models.SupportedModelNames().replace(u","_qs, u", "_qs));
                            AIStateLbl->setVisible(!AIStateLbl->text().isEmpty());
                        } else {
                            AIStateLbl->hide();
                        }
                        UpdateConfigButton(&Engine, Ok);
                    });
}

void TPrefsDlg::TextEngineComboChange(int Index)
{
    if (Index < 0) {
        TimeoutRow->hide();
        return;
    }
    const QString name = TextEngineCombo->itemText(Index);
    if (name == DefAITextEngine())
        return;
    // Stored at once, without waiting for OK, and before the refresh, which reads the default name
    // again through TextEngineOfPage.
    SetDefAITextEngine(name);
    m_target.Settings().DefAITextEngine = name;
    RefreshTextEngine();
}

void TPrefsDlg::RefreshCUAEngine()
{
    ShowEngineKey(CUAEngineOfPage().get(), CUAAPIKeyLbl, CUAAPIKeyEdit, VisitCUAAIBtn, &TPrefsDlg::AICUARefreshState);
}

void TPrefsDlg::AICUARefreshState()
{
    CUAOKImg->hide();
    CUAWarnImg->hide();
    StartStateCheck(TAICapability::CUA, DefAICUAEngine(), CUAAPIKeyEdit, [this](TAIEngine&, IAIModelSelection&, bool Ok) {
        CUAOKImg->setVisible(Ok);
        CUAWarnImg->setVisible(!Ok);
    });
}

void TPrefsDlg::VisitTextAIBtnClick()
{
    if (const auto engine = TextEngineOfPage())
        m_target.OpenURL(engine->EngineProviderWebURL());
}

void TPrefsDlg::VisitCUAAIBtnClick()
{
    const std::shared_ptr<TAIEngine> engine = CUAEngineOfPage();
    if (engine == nullptr)
        return;
    m_target.OpenURL(engine->EngineProviderWebURL());
    const QString url = NewUserApiKeyUrl();
    // The page is opened in any case; only an unconfigured engine of this one provider, with a URL
    // to ask, goes on to poll for a key.
    if (engine->IsConfigured() || engine->EngineProviderName() != kScreenGraspProvider || url.isEmpty())
        return;
    // Setting a different text emits textChanged and so starts the check. A key the field already
    // holds would emit nothing, so that case refreshes the state directly.
    m_keyPoll->Start(url, KeyPollIntervalMs, [this](const QString& Key) {
        if (CUAAPIKeyEdit->text() == Key)
            AICUARefreshState();
        else
            CUAAPIKeyEdit->setText(Key);
    });
}

void TPrefsDlg::AITextConfigBtnClick()
{
    if (const auto engine = TextEngineOfPage())
        m_target.ConfigureAIEngine(engine);
    // Configuring can change whether the engine answers without touching the key field, so no
    // signal would start this check.
    AITextRefreshState();
}

} // namespace qv
