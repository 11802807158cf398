// SPDX-License-Identifier: GPL-3.0-or-later
// A tray backend that records what the tray entry shows; clicks are played with click().
#pragma once

#include "app/shell/TrayIcon.h"

#include <QMenu>

namespace qv::test {

class FakeTrayBackend final : public ITrayBackend
{
public:
    struct State {
        bool available = true;
        int iconsSet = 0;
        QString toolTip;
        QMenu* menu = nullptr;
        bool visible = false;
        QRect geometry;
        std::function<void(QSystemTrayIcon::ActivationReason)> handler;
    };
    /// `state` outlives the backend, so a test can read it after the window took the backend.
    explicit FakeTrayBackend(State& state) : m_state(state) {}
    bool available() override { return m_state.available; }
    void setIcon(const QIcon&) override { ++m_state.iconsSet; }
    void setToolTip(const QString& text) override { m_state.toolTip = text; }
    void setMenu(QMenu* menu) override { m_state.menu = menu; }
    void setVisible(bool visible) override { m_state.visible = visible; }
    QRect geometry() override { return m_state.visible ? m_state.geometry : QRect(); }
    void setActivatedHandler(std::function<void(QSystemTrayIcon::ActivationReason)> handler) override
    {
        m_state.handler = std::move(handler);
    }

private:
    State& m_state;
};

inline void click(FakeTrayBackend::State& state, QSystemTrayIcon::ActivationReason reason)
{
    if (state.handler)
        state.handler(reason);
}

} // namespace qv::test
