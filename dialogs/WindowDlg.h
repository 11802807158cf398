// SPDX-License-Identifier: GPL-3.0-or-later
// The window change editor (kind 8): playback waits until a window of an application whose title matches a
// pattern exists, focuses it, optionally moves and resizes it, and jumps to the found target, or to the
// timeout target when the time runs out. The application and the title may be typed or captured: "Capture"
// installs the input hook, and the next mouse button the user presses picks the window under the pointer.
//
// Fields: fText = application | title pattern | window class, the application and the pattern escaped
// (EscapeSeparator) and "????" for an empty one; the class is kept from loading and emptied by a capture.
// fParam1..fParam4 left, top, width, height; fExtraData byte 0 is 1 when the position is not set, byte 1 the
// same for the size; the search frame's timeout word and targets. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

#include <QString>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QCheckBox;

namespace qv {

class VarRichEdit;

/// The items of TitleCombo: how the typed title matches a window's title.
enum class TTitleMatch : int { IsExactly = 0, BeginsWith, EndsWith, Contains, Any };

/// The stored title pattern of a typed title T: "*" is the wildcard at its start or end. "Begins with"
/// appends one unless T is empty or already ends with one, "Ends with" prepends one likewise, "Contains" does
/// both (an empty T stays empty), "Any" is "*" whatever T holds.
[[nodiscard]] QString BuildTitlePattern(const QString& T, TTitleMatch Match);

struct TTitlePatternRead {
    TTitleMatch Match;
    QString Title;
};
/// What a stored pattern S shows: the match (Current when S says none: empty, or one character other than
/// "*") and the title without the stars that match implies.
[[nodiscard]] TTitlePatternRead ReadTitlePattern(const QString& S, TTitleMatch Current);

class TWindowDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TWindowDlg(QWidget* parent = nullptr);

    static constexpr int AnimIntervalMs = 300;
    static constexpr int FixedHeight = 522;
    static constexpr int MinWidth = 450;

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void ToggleRecording() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] const QString& WindowClass() const { return m_windowClass; }
    [[nodiscard]] QTimer& AnimTimer() { return m_animTimer; }
    [[nodiscard]] bool AnimState() const { return m_animState; }

protected:
    /// Refuses a confirmation whose title pattern begins with "|": its separator would join the one before it,
    /// so the title would not read back.
    bool CloseQuery(int result) override;

private:
    void TitleComboChange();
    void AnimTimerTimer();
    /// The capture display: the blinking "Select window…", or the plain "Capture".
    void ShowCapturing(bool capturing);
    void setRecBtnColor(const QColor& color);

    QLineEdit* m_appEdit;
    QPushButton* m_recBtn;
    QComboBox* m_titleCombo;
    VarRichEdit* m_titleEdit;
    QSpinBox* m_xEdit;
    QSpinBox* m_yEdit;
    QSpinBox* m_widthEdit;
    QSpinBox* m_heightEdit;
    QCheckBox* m_setPosCheck;
    QCheckBox* m_setSizeCheck;
    QTimer m_animTimer;
    bool m_animState = false;
    QString m_windowClass;
};

} // namespace qv
