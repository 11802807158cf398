// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/ConsoleHost.h"

#include "model/MacroActions.h"

#include <cstdio>

namespace qv {

namespace {

// Stands in for the main window during playback by turning calls into lines of text, which
// emitLine passes to the sink or, without one, to the standard output. Row queries first go
// through refreshRows, which rebuilds the list of shown actions and its reverse map together when
// the current macro or its action count has changed. Selection, row texts and status texts are
// stored before their line goes out, so a sink that asks the host back already sees the new value.
// Dialogs do not wait: their answers come from a queue filled beforehand.
QString labelName(StatusLabel label)
{
    switch (label) {
    case StatusLabel::State:
        return QStringLiteral("state");
    case StatusLabel::Count:
        return QStringLiteral("count");
    case StatusLabel::Time:
        return QStringLiteral("time");
    case StatusLabel::PlayTime:
        return QStringLiteral("playtime");
    }
    return QString();
}

} // namespace

ConsoleHost::ConsoleHost(LineSink sink) : m_sink(std::move(sink)) {}

void ConsoleHost::emitLine(const QString& line)
{
    // A sink receives the line without a line end; only the standard output gets one added.
    if (m_sink) {
        m_sink(line);
        return;
    }
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is usually buffered in blocks, so without the flush a reading program could
    // get the lines late.
    std::fflush(stdout);
}

void ConsoleHost::refreshRows()
{
    const TMacroFile* doc = CurrentMacro();
    const int count = doc != nullptr ? doc->ActionList().Count() : -1;
    // With no macro the count is -1, which equals the initial members, so a new host without a
    // document returns here.
    if (doc == m_rowsDoc && count == m_rowsCount)
        return;
    // Recorded before the null return below, so losing the document clears the rows once and later
    // calls return early.
    m_rowsDoc = doc;
    m_rowsCount = count;
    m_rows.clear();
    m_rowOf.clear();
    if (doc == nullptr)
        return;
    for (const auto& item : doc->ActionList()) {
        if (item->ShowInList()) {
            // The row number is taken before the push, which keeps both containers in step. For a
            // shown, a hidden and a shown action the rows are 0, none and 1.
            m_rowOf[item.get()] = int(m_rows.size());
            m_rows.push_back(item.get());
        }
    }
}

int ConsoleHost::RowOfAction(const TMacroAction* act)
{
    refreshRows();
    // The pointer serves only as a key and is not followed, so a null or unlisted action simply
    // gives -1.
    const auto it = m_rowOf.find(act);
    return it == m_rowOf.end() ? -1 : it->second;
}

TMacroAction* ConsoleHost::ActionOfRow(int row)
{
    refreshRows();
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : nullptr;
}

int ConsoleHost::RowCount()
{
    refreshRows();
    return int(m_rows.size());
}

void ConsoleHost::SelectAndShowRow(int row)
{
    m_selected = row;
    emitLine(QStringLiteral("select %1").arg(row));
}

void ConsoleHost::SetRowText(int row, const QString& text)
{
    // Texts are kept by row number, not by action, and a rebuild of the rows leaves them in place.
    m_rowTexts[row] = text;
    emitLine(QStringLiteral("row %1 %2").arg(row).arg(text));
}

void ConsoleHost::SetStatusText(StatusLabel label, const QString& text)
{
    m_status[int(label)] = text;
    emitLine(QStringLiteral("status %1 %2").arg(labelName(label), text));
}

void ConsoleHost::ShowHintPanel(const QString& text, const QString& linkText, int hintTag)
{
    IPlaybackHost::ShowHintPanel(text, linkText, hintTag);
    // Both texts go in with one arg call, so a "%3" inside the hint is not taken for the place of
    // the link.
    emitLine(QStringLiteral("hint %1 %2 | %3").arg(hintTag).arg(text, linkText));
}

void ConsoleHost::HideHintPanel()
{
    IPlaybackHost::HideHintPanel();
    emitLine(QStringLiteral("hint hide"));
}

void ConsoleHost::ShowBubbleHint(const QString& text)
{
    emitLine(QStringLiteral("bubble %1").arg(text));
}

void ConsoleHost::HideBubbleHint()
{
    emitLine(QStringLiteral("bubble hide"));
}

int ConsoleHost::ShowButtonsDlg(const QString& caption, const QString& text, const DialogButtons& buttons)
{
    // With 1 and 0 queued, three dialogs in a row return 1, 0 and -1.
    int answer = -1;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    emitLine(QStringLiteral("dialog %1 | %2 | %3 -> %4")
                 .arg(caption, text, buttons.captions.join(QLatin1Char(',')))
                 .arg(answer));
    return answer;
}

void ConsoleHost::ShowErrorMessage(const QString& text)
{
    emitLine(QStringLiteral("error %1").arg(text));
}

void ConsoleHost::SetPlaying(bool playing)
{
    emitLine(QStringLiteral("playing %1").arg(playing ? 1 : 0));
}

void ConsoleHost::SetPaused(bool paused)
{
    emitLine(QStringLiteral("paused %1").arg(paused ? 1 : 0));
}

void ConsoleHost::CloseAndTerminate()
{
    emitLine(QStringLiteral("terminate"));
}

QString ConsoleHost::RowText(int row) const
{
    const auto it = m_rowTexts.find(row);
    return it == m_rowTexts.end() ? QString() : it->second;
}

QString ConsoleHost::StatusText(StatusLabel label) const
{
    const auto it = m_status.find(int(label));
    return it == m_status.end() ? QString() : it->second;
}

} // namespace qv
