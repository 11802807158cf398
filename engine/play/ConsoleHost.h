// SPDX-License-Identifier: GPL-3.0-or-later
// A playback host without a window: it keeps the rows of the current macro (one per listed action) and a
// selection, and writes every call it receives as one line ("select 3", "status state Playing…", "hint 2
// text | link", ...). The command-line player prints the lines; tests collect them. Main thread only.
#pragma once

#include "engine/play/PlaybackHost.h"

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>
#include <functional>

namespace qv {

class ConsoleHost : public IPlaybackHost
{
public:
    using LineSink = std::function<void(const QString& line)>;
    /// Without a sink the lines go to the standard output.
    explicit ConsoleHost(LineSink sink = {});

    int RowOfAction(const TMacroAction* act) override;
    TMacroAction* ActionOfRow(int row) override;
    int RowCount() override;
    int SelectedRow() override { return m_selected; }
    void SelectAndShowRow(int row) override;
    void SetRowText(int row, const QString& text) override;
    void SetStatusText(StatusLabel label, const QString& text) override;
    void ShowHintPanel(const QString& text, const QString& linkText, int hintTag) override;
    void HideHintPanel() override;
    void ShowBubbleHint(const QString& text) override;
    void HideBubbleHint() override;
    bool MainWindowVisible() override { return m_windowVisible; }
    int ShowButtonsDlg(const QString& caption, const QString& text, const DialogButtons& buttons) override;
    void ShowErrorMessage(const QString& text) override;
    void SetPlaying(bool playing) override;
    void SetPaused(bool paused) override;
    bool ExitRequested() override { return m_exitRequested; }
    void CloseAndTerminate() override;

    /// The answers of the next dialogs, in order; a dialog with no answer queued returns -1.
    void QueueDialogAnswer(int button) { m_answers.push_back(button); }
    void SetExitRequested(bool on) { m_exitRequested = on; }
    void SetMainWindowVisible(bool on) { m_windowVisible = on; }
    /// The last text each row received (empty when none).
    [[nodiscard]] QString RowText(int row) const;
    /// The last text of a status label.
    [[nodiscard]] QString StatusText(StatusLabel label) const;

protected:
    void emitLine(const QString& line);

private:
    /// Rows of the current macro, rebuilt when the document or its action count changed (a console host
    /// edits nothing, so that is when the rows can change).
    void refreshRows();

    const TMacroFile* m_rowsDoc = nullptr;
    int m_rowsCount = -1;
    std::vector<TMacroAction*> m_rows;
    std::unordered_map<const TMacroAction*, int> m_rowOf;
    LineSink m_sink;
    int m_selected = -1;
    bool m_exitRequested = false;
    bool m_windowVisible = true;
    std::deque<int> m_answers;
    std::map<int, QString> m_rowTexts;
    std::map<int, QString> m_status;
};

} // namespace qv
