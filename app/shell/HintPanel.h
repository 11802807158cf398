// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's hint panel: a one-line strip above the status bar with a picture, a tip (plain text), a
// more-info link, a create link (hint tags 8 and 9 only) and a close button. Main thread only.
#pragma once

#include <QFrame>
#include <QRgb>

#include <functional>

class QLabel;
class QToolButton;

namespace qv {

class THintPanel : public QFrame
{
    Q_OBJECT

public:
    explicit THintPanel(QWidget* parent = nullptr);

    /// Shows Text with the link LinkText (the link shows only with OnLinkClick, which its click calls) under
    /// HintTag. Color 0 takes the theme's hint colour; ImageIndex below 0 takes picture 1. Help tips switched
    /// off show only the tags below 0 and 3, 4, 6, 7, 10 and 14. Returns whether the panel shows.
    bool ShowHintPanel(const QString& Text, const QString& LinkText, int HintTag,
                       std::function<void()> OnLinkClick, QRgb Color = 0, int ImageIndex = -1);
    /// Hides the panel; HintTag() becomes -1.
    void HideHintPanel();

    [[nodiscard]] int HintTag() const { return m_hintTag; }
    /// The help-tips setting ("ShowWaitTipps").
    void SetShowHelpTipps(bool on) { m_showHelpTipps = on; }
    /// The theme's look: the default fill of the hints and, on a dark fill, light text and links.
    void SetDarkTheme(bool dark);
    /// The theme's hint colours.
    static constexpr QRgb LightHintColor = 0xFFFFFFDC;
    static constexpr QRgb DarkHintColor = 0xFF323232;

    QLabel* HintImage = nullptr;
    QLabel* HintLbl = nullptr;
    QLabel* MoreInfoLbl = nullptr;
    QLabel* CreateLbl = nullptr;
    QToolButton* HintCloseBtn = nullptr;

signals:
    /// The create link was clicked (the panel hides afterwards); tag is the hint's.
    void createClicked(int tag);
    /// The close button was clicked (the panel hides afterwards).
    void closeClicked(int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void applyColors();
    std::function<void()> m_onLink;
    QRgb m_color = 0; ///< the hint's own fill; 0: the theme's
    int m_hintTag = -1;
    bool m_showHelpTipps = true;
    bool m_dark = false;
};

} // namespace qv
