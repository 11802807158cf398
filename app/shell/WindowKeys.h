// SPDX-License-Identifier: GPL-3.0-or-later
// The main window without a mouse. F10, or Alt pressed and released alone, puts the keyboard on the ribbon's
// tab that shows; Alt with a tab's underlined letter opens that tab. On the row of tabs Left and Right go from
// tab to tab (showing each), Down, Return or Enter go into the tab's buttons (the File tab opens its menu);
// among the buttons Left and Right go from button to button, Return, Enter and Space press one, Up goes back
// to the tab. Escape leaves the ribbon for the action list. F6 and Shift+F6 go from part to part of the window
// (ribbon, playback panel, action list, hint panel while it shows); Tab and Shift+Tab go through every control
// in that order.
//
// Main thread only. The window and the widgets named in the parts must outlive it.
#pragma once

#include <QObject>

#include <array>
#include <functional>
#include <vector>

class QMainWindow;
class QToolButton;
class QWidget;

namespace qv {

struct TWindowKeysParts {
    QMainWindow* Window = nullptr;
    /// The File tab (opens the file menu), may be null.
    QToolButton* FileTab = nullptr;
    /// The ribbon's tabs and their panels, in order.
    std::array<QToolButton*, 4> Tabs{};
    std::array<QWidget*, 4> Panels{};
    QWidget* PlaybackPanel = nullptr;
    /// The action list's own widget (its header fields included) and the list in it that takes the keyboard.
    QWidget* List = nullptr;
    QWidget* ListFocus = nullptr;
    /// The hint panel below the list; may be null.
    QWidget* HintPanel = nullptr;
    /// Shows the panel of a tab (the tab stays pressed).
    std::function<void(QToolButton*)> SelectTab;
    /// While a playback or a recording runs, Alt alone is the user's (or the macro's) key, not the ribbon's.
    std::function<bool()> Busy;
};

class WindowKeys : public QObject
{
public:
    explicit WindowKeys(TWindowKeysParts parts);
    ~WindowKeys() override;

    /// The keyboard goes to the tab that shows.
    void EnterRibbon();
    /// The keyboard goes to the next (previous) part of the window.
    void NextPart(bool Forward);
    /// Tab's order through the window's controls: ribbon, playback panel, list, hint panel. Again after
    /// controls were added to a part.
    void OrderTabChain();
    /// Each tab's caption marks a letter of its own (Alt with it opens the tab): after the captions changed.
    void MarkTabLetters();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The File tab and the ribbon's tabs, in order.
    [[nodiscard]] std::vector<QToolButton*> tabRow() const;
    [[nodiscard]] QToolButton* shownTab() const;
    [[nodiscard]] int panelOf(const QWidget* widget) const;
    /// The controls of a part that Tab stops at, in order.
    [[nodiscard]] std::vector<QWidget*> stops(QWidget* part, const QWidget* skip = nullptr) const;
    /// The parts that can take the keyboard now, in order, each by the control that takes it.
    [[nodiscard]] std::vector<QWidget*> partEntries() const;
    [[nodiscard]] int partOf(const QWidget* widget) const;
    bool tabKey(QToolButton* tab, int key);
    bool panelKey(int panel, QWidget* button, int key);
    void leaveRibbon();

    TWindowKeysParts m_parts;
    /// Alt went down alone and nothing else happened since.
    bool m_altAlone = false;
};

} // namespace qv
