// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted dialog service for tests: records every question and answers from a script, keeps one hint
// bubble like the real service and plays the after-playback countdown on the fake clock.
//
// Input box and file panels: each answers the next scripted answer (std::nullopt: cancelled); when none is
// left, the input box confirms its default and the panels are cancelled.
//
// Countdown: with setTime() it runs one virtual second per step (sleep on the clock, then one turn of the run
// loop, so scripted hook input reaches its handlers) for WaitDelay steps and answers mrOk, unless
// CancelCountDown() came in, after which the user "presses" the button (mrCancel), or the script presses
// Cancel at a given second. Without setTime() it answers at once from the script (mrOk by default).
// Header-only; main thread only.
#pragma once

#include "model/DialogService.h"
#include "platform/Clock.h"

#include <QObject>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace qv::test {

class FakeDialogService final : public IDialogService
{
public:
    struct Bubble {
        QString text;
        QObject* target = nullptr;
        TPlacement placement = TPlacement::Bottom;
    };

    // ---- script ----
    /// Answers of the next ShowButtonsDlg calls, in order; when none is left: the default result, else mrCancel.
    void answerButtons(std::vector<TModalResult> results) { m_buttonAnswers.assign(results.begin(), results.end()); }
    /// Answers of the next ShowCheckBoxDlg calls; when none is left: the default result and the given state.
    void answerCheckBox(std::vector<CheckBoxDlgAnswer> answers) { m_checkAnswers.assign(answers.begin(), answers.end()); }
    /// Called inside every ShowButtonsDlg before it answers (a test may look at the world while it "shows").
    void onButtonsDlg(std::function<void(const ButtonsDlgRequest&)> fn) { m_onButtons = std::move(fn); }
    /// Lets the countdown run on virtual time.
    void setTime(platform::IClock* clock, platform::IRunLoop* runLoop)
    {
        m_clock = clock;
        m_runLoop = runLoop;
    }
    /// The user presses Cancel after this many seconds of the countdown (std::nullopt: never).
    void cancelCountdownAfter(std::optional<int> seconds) { m_cancelAfter = seconds; }

    /// Answers of the next ShowInputBox / ShowOpenDlg / ShowSaveDlg calls, in order.
    void answerInputBox(std::vector<std::optional<QString>> answers) { m_inputAnswers.assign(answers.begin(), answers.end()); }
    void answerOpenDlg(std::vector<std::optional<QString>> answers) { m_openAnswers.assign(answers.begin(), answers.end()); }
    void answerSaveDlg(std::vector<std::optional<QString>> answers) { m_saveAnswers.assign(answers.begin(), answers.end()); }

    // ---- IDialogService ----
    TModalResult ShowButtonsDlg(const ButtonsDlgRequest& Request) override
    {
        m_buttons.push_back(Request);
        if (m_onButtons)
            m_onButtons(Request);
        if (!m_buttonAnswers.empty()) {
            const TModalResult result = m_buttonAnswers.front();
            m_buttonAnswers.pop_front();
            return result;
        }
        return Request.DefaultResult != mrNone ? Request.DefaultResult : mrCancel;
    }
    CheckBoxDlgAnswer ShowCheckBoxDlg(const CheckBoxDlgRequest& Request) override
    {
        m_checks.push_back(Request);
        if (!m_checkAnswers.empty()) {
            const CheckBoxDlgAnswer answer = m_checkAnswers.front();
            m_checkAnswers.pop_front();
            return answer;
        }
        return {Request.DefaultResult != mrNone ? Request.DefaultResult : mrCancel, Request.CheckState};
    }
    void ShowBubbleHint(const QString& Text, QObject* Target, TPlacement Placement) override
    {
        m_bubble = Bubble{Text, Target, Placement};
        ++m_bubblesShown;
    }
    void HideBubbleHint() override { m_bubble.reset(); }
    [[nodiscard]] bool BubbleHintShowing() const override { return m_bubble.has_value(); }
    TModalResult ShowCountdownDlg(const CountdownRequest& Request) override
    {
        m_countdowns.push_back(Request);
        m_countdownShowing = true;
        m_countdownCancelled = false;
        m_countdownSeconds = 0;
        TModalResult result = mrOk;
        if (m_clock && m_runLoop) {
            for (int second = 0; second < Request.WaitDelay; ++second) {
                if (m_countdownCancelled || (m_cancelAfter && second >= *m_cancelAfter)) {
                    result = mrCancel;
                    break;
                }
                m_clock->sleepMs(1000);
                ++m_countdownSeconds;
                m_runLoop->processEvents(0);
            }
            if (m_countdownCancelled)
                result = mrCancel;
        } else if (m_cancelAfter) {
            result = mrCancel;
        }
        m_countdownShowing = false;
        return result;
    }
    void CancelCountDown() override
    {
        if (m_countdownShowing) {
            m_countdownCancelled = true;
            ++m_cancelCalls;
        }
    }
    [[nodiscard]] bool CountdownShowing() const override { return m_countdownShowing; }
    std::optional<QString> ShowInputBox(const InputBoxRequest& Request) override
    {
        m_inputBoxes.push_back(Request);
        if (m_inputAnswers.empty())
            return Request.Default;
        return next(m_inputAnswers);
    }
    std::optional<QString> ShowOpenDlg(const FileDlgRequest& Request) override
    {
        m_openDlgs.push_back(Request);
        return next(m_openAnswers);
    }
    std::optional<QString> ShowSaveDlg(const FileDlgRequest& Request) override
    {
        m_saveDlgs.push_back(Request);
        return next(m_saveAnswers);
    }

    // ---- record ----
    [[nodiscard]] const std::vector<ButtonsDlgRequest>& buttonsDialogs() const { return m_buttons; }
    [[nodiscard]] const std::vector<CheckBoxDlgRequest>& checkBoxDialogs() const { return m_checks; }
    [[nodiscard]] const std::optional<Bubble>& bubble() const { return m_bubble; }
    [[nodiscard]] int bubblesShown() const { return m_bubblesShown; }
    [[nodiscard]] const std::vector<CountdownRequest>& countdowns() const { return m_countdowns; }
    /// Virtual seconds the last countdown ran.
    [[nodiscard]] int countdownSeconds() const { return m_countdownSeconds; }
    /// CancelCountDown calls that reached a showing countdown.
    [[nodiscard]] int cancelCalls() const { return m_cancelCalls; }
    [[nodiscard]] const std::vector<InputBoxRequest>& inputBoxes() const { return m_inputBoxes; }
    [[nodiscard]] const std::vector<FileDlgRequest>& openDialogs() const { return m_openDlgs; }
    [[nodiscard]] const std::vector<FileDlgRequest>& saveDialogs() const { return m_saveDlgs; }

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        // Taken apart and made again: copying the optional itself trips GCC 12's uninitialised-use warning at -O2.
        const bool given = answers.front().has_value();
        QString text = given ? *answers.front() : QString();
        answers.pop_front();
        return given ? std::optional<QString>(std::move(text)) : std::nullopt;
    }

    std::deque<std::optional<QString>> m_inputAnswers;
    std::deque<std::optional<QString>> m_openAnswers;
    std::deque<std::optional<QString>> m_saveAnswers;
    std::vector<InputBoxRequest> m_inputBoxes;
    std::vector<FileDlgRequest> m_openDlgs;
    std::vector<FileDlgRequest> m_saveDlgs;
    std::deque<TModalResult> m_buttonAnswers;
    std::deque<CheckBoxDlgAnswer> m_checkAnswers;
    std::function<void(const ButtonsDlgRequest&)> m_onButtons;
    platform::IClock* m_clock = nullptr;
    platform::IRunLoop* m_runLoop = nullptr;
    std::optional<int> m_cancelAfter;
    std::vector<ButtonsDlgRequest> m_buttons;
    std::vector<CheckBoxDlgRequest> m_checks;
    std::optional<Bubble> m_bubble;
    int m_bubblesShown = 0;
    std::vector<CountdownRequest> m_countdowns;
    bool m_countdownShowing = false;
    bool m_countdownCancelled = false;
    int m_countdownSeconds = 0;
    int m_cancelCalls = 0;
};

} // namespace qv::test
