// SPDX-License-Identifier: GPL-3.0-or-later
// A recorder host over a bare document, without a window or an action list: "listing" an action only sets its
// visible flag, as the list would (a mouse move continuing the move before it stays a hidden path point). For
// developer tools and tests. Main thread only.
#pragma once

#include "engine/record/RecorderHost.h"

#include <functional>

namespace qv {

class DocumentRecorderHost : public IRecorderHost
{
public:
    /// The document must outlive the host.
    explicit DocumentRecorderHost(TMacroFile& document) : m_document(document) {}

    TMacroFile& Document() override { return m_document; }
    TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction) override;
    TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action) override;
    bool CharsAsText() const override { return m_charsAsText; }
    bool CountSameActions() const override { return m_countSameActions; }
    bool MainWindowVisible() override { return m_mainWindowVisible; }
    void StopActExecute() override
    {
        if (m_onStop)
            m_onStop();
    }
    bool Playing() override { return m_playing; }
    bool Paused() override { return m_paused; }
    void StopPlaying() override { m_playing = false; }

    void SetCountSameActions(bool on) { m_countSameActions = on; }
    void SetMainWindowVisible(bool on) { m_mainWindowVisible = on; }
    void SetPlaying(bool playing, bool paused = false)
    {
        m_playing = playing;
        m_paused = paused;
    }
    /// What the Stop command does (for example, end the recording).
    void SetOnStop(std::function<void()> fn) { m_onStop = std::move(fn); }

private:
    TMacroFile& m_document;
    std::function<void()> m_onStop;
    bool m_charsAsText = true;
    bool m_countSameActions = false;
    bool m_mainWindowVisible = false;
    bool m_playing = false;
    bool m_paused = false;
};

} // namespace qv
