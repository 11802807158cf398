// SPDX-License-Identifier: GPL-3.0-or-later
// The repeat editor (kind 12): playback jumps back to a label for a number of seconds, a number of times,
// forever, until a time of day, or until the last item of a data list was used, then continues at a target.
//
// Stored: fText the label to jump back to; fParam1 the mode (0 seconds, 1 count, 2 infinite, 3 until a time
// of day, 4 until the last data-list item); fDelay's low 16 bits the seconds, the count or the time of day in
// seconds since midnight (modes 2 and 4 keep what they hold) and its high 16 bits 4 ("continue at
// fTimeoutLabel"); fTimeoutLabel the target after the repetitions ("$END" when empty). The seconds or the count
// may come from a variable: the field-9 binding. A value that does not fit the 16 bits playback reads is
// refused on OK with a message naming the limit; the dialog stays open.
//
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QRadioButton;
class QTimeEdit;
class QToolButton;

namespace qv {

class JumpTargetCombo;

class TRepeatDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TRepeatDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;
    void DoFieldSelectionChanged(TActionField AField) override;

protected:
    /// Refuses OK while the ticked mode's value does not fit the low half of fDelay.
    bool CloseQuery(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The low half the ticked mode stores, or the message that refuses it.
    struct LowHalf {
        std::int32_t value = 0;
        QString error;
        QWidget* control = nullptr;
    };
    [[nodiscard]] LowHalf TickedLowHalf() const;
    /// Ticks Radio as the user's choice of mode.
    void Tick(QRadioButton* Radio);
    /// The user ticked Radio: the focus goes to its control, except while loading.
    void RadioClick(QRadioButton* Radio);
    void WarnListImgClick();

    JumpTargetCombo* m_labelCombo = nullptr;
    QRadioButton* m_timeRadio = nullptr;
    QComboBox* m_timeoutCombo = nullptr;
    QRadioButton* m_countRadio = nullptr;
    QComboBox* m_countCombo = nullptr;
    QRadioButton* m_infiniteRadio = nullptr;
    QRadioButton* m_dateTimeRadio = nullptr;
    QTimeEdit* m_timeEdit = nullptr;
    QRadioButton* m_lastItemRadio = nullptr;
    QToolButton* m_warnListImg = nullptr;
    JumpTargetCombo* m_jumpCombo = nullptr;
    bool m_firstLoad = true;
    /// True while LoadMacroAction ticks the radio buttons.
    bool m_skipCheck = false;
};

} // namespace qv
