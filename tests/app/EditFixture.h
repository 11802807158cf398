// SPDX-License-Identifier: GPL-3.0-or-later
// The list editor's parts over one small document for the clipboard, move and undo tests: the rows, the
// editor, the undo engine, the mover and its replay, and the clipboard commands on an in-memory clipboard.
#pragma once

#include "ActionListFixture.h"

#include "app/list/ActionClipboard.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ActionMoves.h"
#include "app/list/UndoReplay.h"
#include "model/LeStream.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"
#include "platform/fake/FakePlatform.h"

#include <QRandomGenerator>
#include <QStringList>

#include <memory>

namespace qv::test {

/// The stored bytes of every action of the document, in order (what a save writes behind the headers).
inline QByteArray actionBytes(const TMacroFile& doc)
{
    LeWriter out;
    for (const auto& a : doc.ActionList())
        a->SaveToStream(out);
    return out.data();
}

/// One letter per action (the kind's token), with "(" for a group leader and ")" for an end mark, to read
/// orders in failures.
inline QString orderText(const TMacroFile& doc)
{
    QString s;
    for (const auto& a : doc.ActionList()) {
        if (!a->Group().isEmpty())
            s += QLatin1Char('(');
        s += QString::number(a->ActionType()) + QLatin1Char(':') + QString::number(a->Param1());
        if (!a->Expanded())
            s += QLatin1Char('-');
        if (!a->Enabled())
            s += QLatin1Char('d');
        if (a->EndOfGroup())
            s += QLatin1Char(')');
        s += QLatin1Char(' ');
    }
    return s.trimmed();
}

struct EditFixture {
    TMacroFile doc;
    TUndoEngine undo;
    ActionListController list{&doc, &undo};
    ActionListEditor editor{list, undo};
    ActionMover mover{list, editor, undo};
    UndoReplay replay{list, editor, mover, undo};
    platform::FakeClipboard board;
    QStringList errors;
    std::unique_ptr<ActionClipboard> clip;

    explicit EditFixture(const QString& spec = {})
    {
        buildDocument(doc, spec);
        // Every action tells itself apart by its first parameter.
        for (int i = 0; i < doc.ActionList().Count(); ++i)
            if (doc.ActionList()[i]->ActionType() != 0)
                doc.ActionList()[i]->SetParam1(100 + i);
        list.LoadRows();
        clip = std::make_unique<ActionClipboard>(list, editor, undo, &board);
        ActionClipboardHooks hooks;
        hooks.ShowError = [this](const QString& text) { errors << text; };
        clip->SetHooks(hooks);
        ActionListEditorHooks editorHooks;
        editorHooks.RemoveFromCutList = [this](TMacroAction* a) { clip->RemoveFromCutList(a); };
        editor.SetHooks(editorHooks);
    }
    ~EditFixture()
    {
        clip.reset();
        list.ClearRows();
        doc.Clear();
    }
    /// Selects the rows (the last one current).
    void select(std::initializer_list<int> rows)
    {
        list.SelectRow(-1, false);
        for (int r : rows)
            list.AddRowToSelection(r);
    }
    [[nodiscard]] TMacroAction* at(int index) const { return doc.ActionList()[index]; }

    // ---- Random edits of the property tests ----

    /// A random row; -1 without rows.
    int randomRow(QRandomGenerator& rng) const { return list.RowCount() ? int(rng.bounded(list.RowCount())) : -1; }
    /// Selects one to `most` random rows (a row may come twice).
    void selectRandom(QRandomGenerator& rng, int most)
    {
        list.SelectRow(-1, false);
        const int n = list.RowCount() ? 1 + int(rng.bounded(most)) : 0;
        for (int i = 0; i < n; ++i)
            list.AddRowToSelection(randomRow(rng));
    }
    /// Cuts or copies the selection and pastes it behind a random row.
    void pasteRandom(QRandomGenerator& rng, bool cut)
    {
        if (cut)
            clip->EditCutActExecute();
        else
            clip->EditCopyActExecute();
        list.SelectRow(randomRow(rng), true);
        clip->EditPasteActExecute();
    }
    /// Collapses or expands a random leader that has members, as its icon does.
    void toggleRandomLeader(QRandomGenerator& rng)
    {
        std::vector<TMacroAction*> leaders;
        for (const auto& a : doc.ActionList())
            if (a->GetIsGroupAction(false) && list.GroupHasMembers(a.get()))
                leaders.push_back(a.get());
        if (leaders.empty())
            return;
        TMacroAction* l = leaders[rng.bounded(quint32(leaders.size()))];
        l->SetExpanded(!l->Expanded());
        list.ApplyGroupExpansion(l, true);
    }
};

} // namespace qv::test
