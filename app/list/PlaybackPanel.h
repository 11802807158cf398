// SPDX-License-Identifier: GPL-3.0-or-later
// The playback panel above the action list: speed, mouse path mode, repeat count, the six view filters,
// the after-playback action and its countdown box. It shows the current document's settings
// (UpdatePlaybackControls) and writes the user's changes back through the controller's document properties.
// Main thread only.
#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace qv {

class ActionListController;
namespace platform {
class IDisplays;
}

/// The after-playback item (0 none, 1 shut down … 5 standby) of an option word: the first of bits 10..14.
[[nodiscard]] int AfterPlayItem(std::uint16_t optionWord) noexcept;
/// The option word with bits 9..14 replaced by the countdown box (bit 9) and the item (bit 9 + item).
[[nodiscard]] std::uint16_t WithAfterPlay(std::uint16_t optionWord, int item, bool countdown) noexcept;
/// The start point of relative mouse moves: the desktop's top-left corner when Relative, else (0, 0).
[[nodiscard]] QPoint RelativeOrigin(bool Relative, platform::IDisplays& displays);

/// The document properties of the panel. Each setter stores a changed value and marks the document
/// modified; speed and path mode refresh the status bar; the filters run DoViewFilterChanged always.
void SetSpeed(ActionListController& list, int value);
void SetPathMode(ActionListController& list, int value);
void SetDocRepeatCount(ActionListController& list, int value);
enum class ViewFilter { MouseMoves, MouseClicks, Keys, Sleeps, Focus, Notifs };
[[nodiscard]] bool ViewFilterShown(const ActionListController& list, ViewFilter filter);
void SetViewFilter(ActionListController& list, ViewFilter filter, bool show);

class PlaybackPanel : public QWidget
{
    Q_OBJECT

public:
    /// The controller must outlive the panel. The panel refills itself on its PlaybackControlsChanged.
    explicit PlaybackPanel(ActionListController& list, QWidget* parent = nullptr);

    /// Fills the controls from the document; their change handlers ignore what this changes.
    void UpdatePlaybackControls();
    /// The window's countdown property (always true: the countdown always shows).
    [[nodiscard]] static bool GetShowCountdown() noexcept { return true; }
    /// Texts of the labels and items again (after a language change).
    void Retranslate();

    QSpinBox* SpeedSelEdit = nullptr;
    QComboBox* PathSelCombo = nullptr;
    QSpinBox* CountSelEdit = nullptr;
    QCheckBox* ShowMouseMovesCheck = nullptr;
    QCheckBox* ShowMouseClicksCheck = nullptr;
    QCheckBox* ShowKeysCheck = nullptr;
    QCheckBox* ShowSleepsCheck = nullptr;
    QCheckBox* ShowFocusCheck = nullptr;
    QCheckBox* ShowNotifCheck = nullptr;
    QComboBox* AfterPlayCombo = nullptr;
    QCheckBox* CountdownCheck = nullptr;

    /// Set while the panel is filled.
    bool SkipUI = false;

private:
    void AfterPlayComboChange();
    void CountdownCheckChange();
    void filterChanged(ViewFilter filter, bool show);

    ActionListController& m_list;
};

} // namespace qv
