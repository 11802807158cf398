// SPDX-License-Identifier: GPL-3.0-or-later
// The start tip panel over the empty action list: record or load, the last five files, the hot-key tip and
// the what's-new sentence. The panel lays its controls out at a scale (fonts and gaps) that the window's
// resize gives it; which texts it shows is given by its owner (TFileCommands::UpdateTipPanel).
//
// Main thread only. The panel reports clicks through its signals and opens no file itself.
#pragma once

#include <QColor>
#include <QFrame>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;

namespace qv {

/// The scale of the tip panel for a window of `windowWidth` over a list of `listHeight` (points), the
/// panel's size at scale 1 being `panelSize`: the smaller of (windowWidth - 80) / width and (listHeight - 64)
/// / height, at most 1; std::nullopt (hidden) below 0.6.
[[nodiscard]] std::optional<double> TipPanelScale(int windowWidth, int listHeight, QSize panelSize);

/// What the panel shows.
struct TTipContent {
    /// Full paths, most recent first; the first five are shown, each cut to its last 52 characters.
    QStringList RecentFiles;
    /// The record/playback hot-key tip.
    bool ShowHotkeyTip = true;
    /// The what's-new sentence (rich text with its link).
    QString WhatsNewHtml;
    QColor LinkColor;
};

class TTipPanel : public QFrame
{
    Q_OBJECT

public:
    /// Most recent files the panel lists.
    static constexpr int kRecentShown = 5;
    /// Characters of a listed path (its end).
    static constexpr int kRecentChars = 52;
    /// Width at scale 1.
    static constexpr int kDesignWidth = 520;

    explicit TTipPanel(QWidget* parent = nullptr);

    /// Lays the controls out top to bottom for `content` at the current scale; the panel takes the height
    /// of what it shows.
    void Layout(const TTipContent& content);
    /// Lays out again at `scale` (0.6 to 1).
    void SetScale(double scale);
    [[nodiscard]] double Scale() const { return m_scale; }
    /// The panel's size at scale 1 for the content last laid out.
    [[nodiscard]] QSize DesignSize() const { return m_designSize; }

    /// The labels of the recent files, in list order (index = position in the recent list).
    [[nodiscard]] std::vector<QLabel*> RecentLabels() const;

    QLabel* MainTipLbl1 = nullptr;
    QLabel* MainTipLbl2 = nullptr;
    QLabel* MainTipLbl3 = nullptr;
    QLabel* RecentFilesLbl = nullptr;
    QFrame* Line8 = nullptr;
    QLabel* TipLbl1 = nullptr;
    QLabel* TipLbl2 = nullptr;
    QFrame* WhatsNewRect = nullptr;
    QLabel* WhatsNewLbl = nullptr;

signals:
    void recordClicked();
    void loadClicked();
    /// A recent-file label: its index in the recent list.
    void recentClicked(int index);
    void hotkeyTipClicked();
    void linkActivated(const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutAt(double scale, bool apply);
    void translateTexts();

    TTipContent m_content;
    double m_scale = 1.0;
    QSize m_designSize;
    std::vector<QLabel*> m_recent;
};

} // namespace qv
