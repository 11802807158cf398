// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/ConsoleHost.h"

#include "model/MacroActions.h"

#include <cstdio>

namespace qv {

namespace {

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
    if (m_sink) {
        m_sink(line);
        return;
    }
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int ConsoleHost::RowOfAction(const TMacroAction* act)
{
    const TMacroFile* doc = CurrentMacro();
    if (doc == nullptr || act == nullptr || !act->ShowInList())
        return -1;
    int row = 0;
    for (const auto& item : doc->ActionList()) {
        if (item.get() == act)
            return row;
        if (item->ShowInList())
            ++row;
    }
    return -1;
}

TMacroAction* ConsoleHost::ActionOfRow(int row)
{
    const TMacroFile* doc = CurrentMacro();
    if (doc == nullptr || row < 0)
        return nullptr;
    for (const auto& item : doc->ActionList()) {
        if (item->ShowInList() && row-- == 0)
            return item.get();
    }
    return nullptr;
}

int ConsoleHost::RowCount()
{
    const TMacroFile* doc = CurrentMacro();
    int rows = 0;
    if (doc != nullptr) {
        for (const auto& item : doc->ActionList())
            rows += item->ShowInList() ? 1 : 0;
    }
    return rows;
}

void ConsoleHost::SelectAndShowRow(int row)
{
    m_selected = row;
    emitLine(QStringLiteral("select %1").arg(row));
}

void ConsoleHost::SetRowText(int row, const QString& text)
{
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
