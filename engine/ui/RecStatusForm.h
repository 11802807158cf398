// SPDX-License-Identifier: GPL-3.0-or-later
// The recording badge of a smart recording: a borderless, translucent 32 × 32 window beside the pointer
// that shows whether the last click is being worked on, was taken or gave a warning. Set to OK or warning
// (or shown) it hides itself after CountTimer's 2000 ms, unless it is set to working or none in between.
// Main thread only.
#pragma once

#include "engine/record/RecorderHost.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace qv {

class TRecStatusForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSize = 32;
    static constexpr int kHideMs = 2000;

    explicit TRecStatusForm(QWidget* parent = nullptr);

    [[nodiscard]] TRecStatus Status() const { return fStatus; }
    /// Shows the image of the status; CountTimer runs for every status but none and working.
    void SetStatus(TRecStatus Value);
    /// The timer's end: the badge hides.
    void CountTimerTimer();

    QLabel* OKImg = nullptr;
    QLabel* WarnImg = nullptr;
    QLabel* WorkingImg = nullptr;
    QTimer CountTimer;
    /// Called from the show and hide events.
    std::function<void()> OnShow;
    std::function<void()> OnHide;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TRecStatus fStatus = TRecStatus::rcNone;
};

} // namespace qv
