// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionClipboard.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "engine/play/ActionKindIds.h"
#include "model/ClipboardStream.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/UndoEngine.h"
#include "platform/Clipboard.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qv {

namespace {

/// The last action of the group `leader` leads (the leader itself when no member follows).
TMacroAction* groupEnd(const TMacroFile& doc, int leaderIndex)
{
    const MacroActionList& list = doc.ActionList();
    TMacroAction* leader = list[leaderIndex];
    TMacroAction* last = leader;
    if (leader->EndOfGroup())
        return last;
    for (int i = leaderIndex + 1; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (a->ChildOfGroup() != leader)
            break;
        last = a;
        if (a->EndOfGroup())
            break;
    }
    return last;
}

} // namespace

QString PasteErrorText()
{
    return QStringLiteral("The clipboard holds actions that cannot be read. Nothing was pasted.");
}

ActionClipboard::ActionClipboard(ActionListController& list, ActionListEditor& editor, TUndoEngine& undo,
                                 platform::IClipboard* clipboard, ActionClipboardHooks hooks)
    : m_list(list), m_editor(editor), m_undo(undo), m_clipboard(clipboard), m_hooks(std::move(hooks))
{
    m_destroyedHandler = AddActionDestroyedHandler([this](const TMacroAction* a) { actionDestroyed(a); });
    if (m_clipboard)
        m_clipboard->setChangedHandler([this] { clipboardChanged(); });
}

ActionClipboard::~ActionClipboard()
{
    if (m_clipboard)
        m_clipboard->setChangedHandler({});
    RemoveActionDestroyedHandler(m_destroyedHandler);
}

void ActionClipboard::updateActions() const
{
    // Inside a list update (a paste, a deletion) the command states are refreshed once, at its end.
    if (m_list.InListUpdate())
        m_list.CommandStatesChanged();
    else if (m_hooks.UpdateActions)
        m_hooks.UpdateActions();
}

void ActionClipboard::repaint() const
{
    if (m_hooks.Repaint)
        m_hooks.Repaint();
}

// ---- Writing ----

std::vector<TMacroAction*> ActionClipboard::SelectionRecords() const
{
    std::vector<TMacroAction*> records;
    const TMacroFile* doc = m_list.Document();
    if (!doc)
        return records;
    std::vector<int> rows = m_list.SelectedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const MacroActionList& list = doc->ActionList();
    for (int row : rows) {
        TMacroAction* act = m_list.ActionOfRow(row);
        if (!act)
            continue;
        records.push_back(act);
        const bool move = act->ActionType() == ak::MouseMove;
        const bool collapsed = act->GetIsGroupAction(true) && !act->Expanded();
        if (!move && !collapsed)
            continue;
        const int index = m_list.IndexOfAction(act);
        for (int i = index + 1; i >= 1 && i < list.Count(); ++i) {
            TMacroAction* next = list[i];
            const bool hiddenPoint = next->ActionType() == ak::MouseMove && !next->Visible();
            const bool member = collapsed && next->ChildOfGroup() == act;
            if (!hiddenPoint && !member)
                break;
            records.push_back(next);
        }
    }
    return records;
}

QByteArray ActionClipboard::WriteSelectionToStream() const
{
    const TMacroFile* doc = m_list.Document();
    if (!doc || m_list.SelectedRows().empty())
        return {};
    const std::vector<TMacroAction*> records = SelectionRecords();
    TFileHeaderSettings settings = FileHeaderSettingsOf(*doc);
    if (m_hooks.RelativeMouseMoves && m_hooks.RelativeMouseMoves())
        settings.RelativeMode = true;
    const std::vector<const TMacroAction*> out(records.begin(), records.end());
    return WriteClipboardStream(settings, out, int(m_list.SelectedRows().size()));
}

// ---- Copy and cut ----

void ActionClipboard::CopySelection(bool Cut)
{
    const QByteArray stream = WriteSelectionToStream();
    if (m_clipboard && m_clipboard->offersFormats() && !stream.isEmpty())
        m_clipboard->setData(kClipboardFormat, stream);
    if (Cut) {
        clearCut();
        m_clbList = SelectionRecords();
        m_cutSet.insert(m_clbList.begin(), m_clbList.end());
    }
}

void ActionClipboard::EditCopyActExecute()
{
    if (m_list.SelectedRows().empty())
        return;
    CopySelection(false);
    clearCut();
    repaint();
    updateActions();
}

void ActionClipboard::EditCutActExecute()
{
    if (m_list.SelectedRows().empty())
        return;
    CopySelection(true);
    m_isCutting = true;
    repaint();
    updateActions();
}

bool ActionClipboard::ClipboardHasActions()
{
    const bool has = m_clipboard && m_clipboard->offersFormats() && m_clipboard->hasData(kClipboardFormat);
    if (!has && m_isCutting) {
        clearCut();
        repaint();
    }
    return has;
}

void ActionClipboard::clipboardChanged()
{
    (void)ClipboardHasActions();
    updateActions();
}

bool ActionClipboard::IsCut(const TMacroAction* action) const
{
    return m_isCutting && m_cutSet.count(action) != 0;
}

void ActionClipboard::clearCut()
{
    m_isCutting = false;
    m_clbList.clear();
    m_cutSet.clear();
}

void ActionClipboard::RemoveFromCutList(TMacroAction* action)
{
    if (!m_cutSet.erase(action))
        return;
    forgetCut(action);
    updateActions();
}

void ActionClipboard::actionDestroyed(const TMacroAction* action)
{
    if (action == m_watched)
        m_watched = nullptr;
    if (m_cutSet.erase(action))
        forgetCut(action);
}

void ActionClipboard::forgetCut(const TMacroAction* action)
{
    // DeleteCutSources empties the list once it is through: one search per deleted action would make
    // deleting N cut actions cost N * N.
    if (!m_deletingCut)
        m_clbList.erase(std::remove(m_clbList.begin(), m_clbList.end(), action), m_clbList.end());
}

void ActionClipboard::DeleteCutSources()
{
    // Deleting one action may take others of the list with it (members behind it): each entry is looked
    // up again before it is deleted.
    const std::vector<TMacroAction*> cut = m_clbList;
    m_deletingCut = true;
    for (auto it = cut.rbegin(); it != cut.rend(); ++it)
        if (m_cutSet.count(*it))
            m_editor.DeleteAction(*it, -1, -1, true, false);
    m_deletingCut = false;
    m_clbList.clear();
    m_cutSet.clear();
}

// ---- Paste ----

bool ActionClipboard::EditPasteActExecute()
{
    if (!m_clipboard || !m_clipboard->offersFormats())
        return false;
    const std::optional<QByteArray> data = m_clipboard->data(kClipboardFormat);
    if (!data)
        return false;
    const bool ok = PasteFromStream(*data, m_list.CurrentAction());
    repaint();
    updateActions();
    return ok;
}

bool ActionClipboard::PasteFromStream(const QByteArray& stream, TMacroAction* Target)
{
    TMacroFile* doc = m_list.Document();
    if (!doc)
        return false;
    StagedActions staged = ReadClipboardStream(stream, doc);
    if (!staged.ok()) {
        if (m_hooks.ShowError)
            m_hooks.ShowError(PasteErrorText());
        return false;
    }

    const MacroActionList& list = doc->ActionList();
    const bool deletesCut = m_isCutting && !m_clbList.empty();
    // A target that is about to be deleted with the cut gives way to the nearest action before it that
    // stays (none: the start of the document).
    if (deletesCut && Target && m_cutSet.count(Target)) {
        int i = m_list.IndexOfAction(Target);
        Target = nullptr;
        for (--i; i >= 0; --i)
            if (!m_cutSet.count(list[i])) {
                Target = list[i];
                break;
            }
    }

    m_list.BeginListUpdate();
    m_list.SelectRow(-1, false);
    m_undo.StartComlexAction(UndoName::Paste);
    if (m_isCutting) {
        m_watched = Target;
        DeleteCutSources();
        m_isCutting = false;
        if (m_watched != Target) // freed with the cut after all: the start of the document
            Target = nullptr;
        m_watched = nullptr;
    }

    // The group where the pasted actions land (behind a path's end, behind a collapsed group's last
    // member): they join it unless that action closes its group.
    TMacroAction* current = nullptr;
    TMacroAction* targetEnd = nullptr;
    if (TMacroAction* anchor = m_list.InsertAnchor(Target); anchor && !anchor->EndOfGroup()) {
        current = anchor->GroupAction();
        if (current)
            targetEnd = groupEnd(*doc, m_list.IndexOfAction(current));
    }
    bool labels = false;
    // Each action goes in behind the one before it.
    const ActionListController::GroupWalkMemo walks(m_list);
    const int total = int(staged.Actions.size());
    int done = 0;
    for (StagedAction& owned : staged.Actions) {
        if (total > kPasteProgressFrom && ++done % kPasteProgressStep == 0 && m_hooks.PasteProgress)
            m_hooks.PasteProgress(done, total);
        TMacroAction* act = owned.get();
        if (!act->Group().isEmpty()) {
            if (!current) {
                act->SetGroup(NewGuidText());
                current = act;
            } else {
                act->SetGroup(QString());
                act->SetEndOfGroup(false);
                act->SetGroupAction(current);
            }
        } else {
            act->SetGroupAction(current);
        }
        // An action that joins a disabled group is disabled too.
        if (current && current != act && !current->Enabled())
            act->SetEnabled(false);
        if (act->EndOfGroup()) {
            if (!targetEnd)
                current = nullptr;
            else
                act->SetEndOfGroup(false);
        }
        // A group the pasted actions leave open would take over the actions behind them once the links are
        // derived from the stored data again (Undo, a reload): the last pasted action closes it.
        if (&owned == &staged.Actions.back() && current != nullptr && targetEnd == nullptr)
            act->SetEndOfGroup(true);
        const TMacroAction* leader = act->ChildOfGroup();
        const bool expand = leader && leader != act && leader->Expanded();
        std::unique_ptr<TMacroAction> taken(owned.release());
        act = m_list.InsertActionAfter(Target, std::move(taken), true, expand);
        if (!act)
            continue;
        if (!act->LabelName().isEmpty()) {
            labels = true;
            if (m_hooks.IndexLabel)
                m_hooks.IndexLabel(act, act->LabelName());
        }
        if (const int row = m_list.RowOfAction(act); row >= 0)
            m_list.AddRowToSelection(row);
        m_undo.AddUserAction(UserAction::Inserted, -1, m_list.IndexOfAction(act), act, nullptr);
        Target = act;
    }
    m_undo.EndComlexAction();
    m_list.EndListUpdate();
    if (labels && m_hooks.LabelsChanged)
        m_hooks.LabelsChanged();
    return true;
}

// ---- The drag file ----

QString ActionClipboard::WriteDragFile(const QString& folder, const QString& baseName, int row) const
{
    if (folder.isEmpty())
        return {};
    const QByteArray stream = WriteSelectionToStream();
    if (stream.isEmpty())
        return {};
    const QString stem = QStringLiteral("%1/%2%3").arg(folder, baseName, QString::number(row));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path =
            attempt == 0 ? stem + QStringLiteral(".qvf") : stem + QStringLiteral("_%1.qvf").arg(attempt + 1);
        QFile file(path);
        // NewOnly: created here or not at all; a name that exists (a file, a link) is left alone.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFile::exists(path) || QFileInfo(path).isSymLink())
                continue;
            return {};
        }
        if (file.write(stream) != stream.size() || !file.flush()) {
            file.close();
            file.remove();
            return {};
        }
        return path;
    }
    return {};
}

} // namespace qv
