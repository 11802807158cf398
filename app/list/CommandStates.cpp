// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/CommandStates.h"

namespace qv {

// Computes the enabled, visible, checked and caption state of the window's commands from one input
// snapshot. ComputeCommandStates runs its rules from top to bottom into a Rules collector, which
// merges rules for the same name into one entry, so a later rule overrides the part an earlier one
// set. The insert table below feeds that pass with command names and their Deprecated flags. The
// rules also emit names of targets that are never built, so whoever applies the result has to ask
// IsTargetNotBuilt about a name before looking for its object.
const std::vector<TInsertCommand>& InsertCommands()
{
    // Rows stand in menu order: Group never falls from one row to the next, and the deprecated
    // commands close group 4. Kind follows no order but is unique per row.
    static const std::vector<TInsertCommand> table = {
        {"InsertClickAct", 3, 404, 0, false},
        {"InsertMoveAct", 0, 406, 0, false},
        {"InsertWheelAct", 2, 405, 0, false},
        {"InsertSmartClickAct", 18, 461, 0, false},
        {"InsertKeyAct", 5, 407, 1, false},
        {"InsertCharsAct", 10, 408, 1, false},
        {"InsertHkAct", 13, 454, 1, false},
        {"InsertSleepAct", 7, 409, 2, false},
        {"InsertWaitTimeAct", 45, 1494, 2, false},
        {"InsertWaitKeyAct", 14, 457, 2, false},
        {"InsertWaitTextAct", 15, 458, 2, false},
        {"InsertWaitFileAct", 19, 465, 2, false},
        {"InsertPixelAct", 9, 451, 2, false},
        {"InsertWaitScreenAct", 41, 1418, 2, false},
        {"InsertFindPicAct", 17, 460, 3, false},
        {"InsertOCRAct", 20, 466, 3, false},
        {"InsertGetTextAct", 27, 484, 3, false},
        {"InsertGetImgAct", 28, 485, 3, false},
        {"InsertGetQRAct", 29, 486, 3, false},
        {"InsertAIFindPosAct", 44, 1423, 3, false},
        {"InsertOAIPicAct", 37, 386, 3, false},
        {"InsertOAIGenPicAct", 38, 388, 3, false},
        {"InsertOAIEditPicAct", 40, 0, 3, false},
        {"InsertGotoAct", 11, 452, 4, false},
        {"InsertRepeatAct", 12, 453, 4, false},
        {"InsertSetVarAct", 24, 479, 4, false},
        {"InsertVarCondAct", 26, 481, 4, false},
        {"InsertCalcAct", 35, 498, 4, false},
        {"InsertLoopTextAct", 43, 470, 4, false},
        {"InsertSaveFileAct", 39, 387, 4, false},
        {"InsertRandomAct", 21, 468, 4, true},
        {"InsertIncAct", 22, 469, 4, true},
        {"InsertLoopTextParamAct", 23, 2043, 4, true},
        {"InsertGetVarAct", 25, 480, 4, true},
        {"InsertFocusAct", 8, 410, 5, false},
        {"InsertRunAct", 16, 459, 5, false},
        {"InsertMacroAct", 32, 490, 5, false},
        {"InsertHTTPAct", 42, 1421, 5, false},
        {"InsertOAITextAct", 33, 494, 5, false},
        {"InsertNotifAct", 30, 488, 5, false},
        {"InsertMsgBoxAct", 31, 489, 5, false},
        {"InsertSoundAct", 34, 497, 5, false},
    };
    return table;
}

// Each name here is also emitted by ComputeCommandStates, so the two must be spelled alike. Once
// such a target is built its row has to go, or IsTargetNotBuilt keeps reporting it.
const std::vector<TTargetNotBuilt>& TargetsNotBuilt()
{
    static const std::vector<TTargetNotBuilt> table = {
        {"RecPopupItem", "the record menu holds the record commands themselves; RecBtn runs its command directly"},
        {"RecPopupBtn2", "one drop-down button beside the record button (RecPopupBtn1)"},
        {"RecBtn2", "the ribbon has one record button (RecBtn)"},
        {"PlayPopupBtn2", "one drop-down button beside the play button (PlayPopupBtn1)"},
        {"ExportAct", "no export submenu: the File menu holds ExportLxbAct and ExportCSVAct themselves"},
        {"FindPicMenuItem1", "the insert menus hold InsertFindPicAct itself, which is always shown"},
        {"FindPicMenuItem2", "the insert menus hold InsertFindPicAct itself, which is always shown"},
        {"ParamSepItem2", "the deprecated insert commands have one submenu, behind ParamSepItem"},
        {"ParamSepMenuItem", "the deprecated insert commands have one submenu, behind ParamSepItem"},
    };
    return table;
}

// Exact, case-sensitive comparison against each row in turn.
bool IsTargetNotBuilt(const QString& name)
{
    for (const TTargetNotBuilt& t : TargetsNotBuilt())
        if (name == QLatin1String(t.Name))
            return true;
    return false;
}

// The pointer leads into `states` itself, so it is valid only while that vector lives unchanged;
// do not pass a temporary and keep the result. Rules keeps names unique, so in a computed list the
// first match is the only one.
const TTargetState* FindTargetState(const std::vector<TTargetState>& states, const QString& name)
{
    for (const TTargetState& s : states)
        if (s.Name == name)
            return &s;
    return nullptr;
}

namespace {

/// Collects the states in rule order.
class Rules
{
public:
    /// The target's state; a target named by several rules keeps one state, at the place of its first rule.
    TTargetState& add(const char* name)
    {
        const QLatin1String key(name);
        for (TTargetState& s : m_states)
            if (s.Name == key)
                return s;
        // A fresh entry has every optional part unset, so a target gets only the parts some rule
        // names.
        m_states.push_back(TTargetState{});
        m_states.back().Name = key;
        // The reference holds until the next add() of a new name, since push_back may move the
        // elements. That is why the rules below keep it in a small block and add nothing else
        // meanwhile.
        return m_states.back();
    }
    // Each of these setters writes one part and leaves the others, so GroupAct can get Visible
    // from one rule and Enabled from the next.
    void enabled(const char* name, bool on) { add(name).Enabled = on; }
    void visible(const char* name, bool on) { add(name).Visible = on; }
    void caption(const char* name, int textId) { add(name).CaptionId = textId; }
    // Moves the list out, so it must be the last call on the collector.
    std::vector<TTargetState> take() { return std::move(m_states); }

private:
    std::vector<TTargetState> m_states;
};

} // namespace

std::vector<TTargetState> ComputeCommandStates(const TCommandStateInput& in)
{
    Rules r;
    const bool current = in.CurrentRow >= 0;
    // A paused player still counts as playing here. Commands that may work during a pause, such as
    // Play and the insert commands, test Paused themselves instead of using this flag.
    const bool idle = !in.Recording && !in.Playing;

    // ---- recording and file commands ----
    const bool appendCaption = !current || in.CurrentRow == in.Rows - 1;
    // With 5 rows, current row 4 gives the append caption 441, as does having no current row;
    // current row 2 gives the insert caption 442.
    r.caption("RecInsertAct", appendCaption ? 441 : 442);
    r.caption("RecSmartInsertAct", appendCaption ? 463 : 464);
    // The record buttons say what they do: with rows they append or insert a recording, not a new macro.
    const char* recBtnRuns = in.Rows > 0 ? "RecInsertAct" : "RecAct";
    // Runs and CaptionOf get the same command, so the label names what the click starts.
    for (const char* button : {"RecBtn", "RecBtn2"}) {
        TTargetState& s = r.add(button);
        s.Runs = QLatin1String(recBtnRuns);
        s.CaptionOf = QLatin1String(recBtnRuns);
    }
    {
        // Gets whichever of the two commands the record button does not run.
        TTargetState& s = r.add("RecPopupItem");
        s.Runs = QLatin1String(in.Rows > 0 ? "RecAct" : "RecInsertAct");
        s.Visible = false;
    }
    {
        TTargetState& s = r.add("ToggleBreakpointAct");
        s.Enabled = in.HasCurrentAction;
        s.CaptionId = in.CurrentIsBreakpoint ? 1417 : 1416;
        // With two or more rows selected this gives way to RemAllBreaksAct, whose rule tests the
        // opposite count.
        s.Visible = in.Selected < 2;
    }
    r.visible("NewFileAct", in.CanRecord);
    const bool schedule = in.Rows > 0;
    const bool cmdLine = in.Hidden && in.Rows > 0;
    r.visible("ScheduleAct", schedule);
    r.visible("GenCmdLineAct", cmdLine);
    r.visible("GenShortcutAct", false);
    r.visible("FileSepMenuItem1", schedule || cmdLine);
    r.enabled("SettingsAct", idle);
    // Also serves as the base condition of the editing commands further down, so a change here
    // reaches EditDlgAct and EditSelDlgAct too.
    const bool del = current && idle && in.CanRecord;
    r.enabled("DelAct", del);
    // Neither save command asks for `idle`, so a running player or recorder does not disable them.
    // Only SaveAct also needs unsaved changes.
    r.enabled("SaveAct", !in.IsEmpty && in.Modified && in.CanRecord);
    r.enabled("SaveAsAct", !in.IsEmpty && in.CanRecord);
    r.enabled("ExportAct", !in.IsEmpty);
    const bool rec = idle && in.CanRecord;
    for (const char* name : {"RecAct", "RecAppendAct", "RecInsertAct", "RecSmartAct", "RecSmartAppendAct",
                             "RecSmartInsertAct", "RecPopupBtn1", "RecPopupBtn2"})
        r.enabled(name, rec);
    // The record drop-down shows each smart item once: a new recording always (as the plain recording's
    // group does), and beside the insert command, which appends where nothing follows the current row, the
    // append command only when the insert command really inserts. The insert command stays shown: the
    // list's context menu follows it.
    r.visible("RecSmartAct", true);
    r.visible("RecSmartInsertAct", in.Rows > 0);
    // With 5 rows and current row 2 both the insert and the append command show. At row 4 the
    // insert command already appends, under caption 463, so the append command is hidden.
    r.visible("RecSmartAppendAct", in.Rows > 0 && !appendCaption);

    // ---- playback commands ----
    const bool play = !in.Recording && !in.IsEmpty && (!in.Playing || in.Paused);
    // During playback only a pause leaves this enabled; recording or an empty document disables it
    // in any case.
    r.enabled("PlayAct", play);
    {
        TTargetState& s = r.add("PlayNoDebugAct");
        s.Enabled = play;
        s.Visible = in.HasBreakpoints;
    }
    // These work relative to a row, so they need a current one on top of the general play
    // condition.
    for (const char* name : {"PlayPosAct", "PlaySelAct", "PlayToPosAct"})
        r.enabled(name, play && current);
    r.enabled("PlayPopupBtn1", play);
    r.enabled("PlayPopupBtn2", play);
    // Exactly the opposite of `idle`: whenever the commands bound to it are off, Stop is on, a
    // pause included.
    r.enabled("StopAct", in.Recording || in.Playing);

    // ---- editing commands ----
    const bool edit = del;
    r.enabled("EditDlgAct", edit);
    // Kept in a variable because EditActBtn at the end chooses its command by the same value; the
    // two must agree, or the button would run a hidden command.
    const bool editSel = edit && in.Selected >= 2 && in.CanRecord;
    r.visible("EditSelDlgAct", editSel);
    r.enabled("FindReplaceAct", in.Rows > 0);
    {
        TTargetState& s = r.add("GoToLineAct");
        // One row leaves nowhere to go, so both parts switch on from the second row.
        s.Enabled = s.Visible = in.Rows > 1;
    }
    const bool optimize = in.Rows >= 2 && idle && in.CanOptimizeSelection;
    // The same value shows Sep1Item below, so the separator appears and vanishes together with the
    // command.
    r.visible("OptimizeAct", optimize);
    // Every insert command follows the click's rule: none may insert while recording, playing unpaused or
    // without recording rights.
    const bool insert = !in.Recording && (!in.Playing || in.Paused) && in.CanRecord;
    // This loop must run before the InsertOAIEditPicAct rule after it: the loop sets that command
    // visible, as it is not deprecated, and the later rule replaces the value with in.Hidden.
    for (const TInsertCommand& c : InsertCommands()) {
        TTargetState& s = r.add(c.Name);
        s.Enabled = insert;
        s.Visible = !c.Deprecated || in.ShowDepActs;
    }
    // The edit-picture command is there only in a run started with "-hidden".
    r.visible("InsertOAIEditPicAct", in.Hidden);
    r.visible("FindPicMenuItem1", true);
    r.visible("FindPicMenuItem2", true);
    for (const char* name : {"ParamMenuItem", "ParamSepItem", "ParamSepItem2", "ParamSepMenuItem"})
        r.visible(name, in.ShowDepActs);
    // The category buttons are disabled together with the commands they group, but they are not
    // hidden.
    for (const char* name :
         {"MouseRibbonBtn", "KeyRibbonBtn", "WaitRibbonBtn", "FindRibbonBtn", "MiscRibbonBtn", "AppRibbonBtn"})
        r.enabled(name, insert);
    {
        TTargetState& s = r.add("EnDisAct");
        s.Visible = in.HasCurrentAction && !in.CurrentIsCollapsedLeader && in.CanRecord;
        // Visibility and enabling are separate: while a macro plays, the item still shows for a
        // suitable row but is greyed.
        s.Enabled = current && idle;
        s.Checked = current && in.CurrentActionEnabled;
    }
    {
        TTargetState& s = r.add("EnDisGroupAct");
        s.Visible = in.CurrentRowInGroup && in.CanRecord;
        s.CaptionId = in.CurrentRowEnabled ? 1870 : 1871;
    }
    // Grouping looks at the selection, ungrouping at the current row, so both can be offered at
    // once: three selected rows, only some of them in the current row's group, give group and
    // ungroup both true.
    const bool group = in.Selected >= 2 && !in.SelectionInOneGroup && in.CanRecord;
    const bool ungroup = in.CurrentRowInGroup && in.CanRecord;
    // Grouping, the group's colour and switching a group off change the document: never under a running
    // player or recorder (a paused one included, as for Delete).
    r.visible("GroupAct", group);
    r.enabled("GroupAct", idle);
    r.visible("UngroupAct", ungroup);
    r.enabled("UngroupAct", idle);
    r.enabled("EnDisGroupAct", idle);
    r.visible("GroupColorItem", ungroup && in.CanRecord);
    r.enabled("GroupColorItem", idle);
    r.enabled("WndColorItem", idle);
    r.visible("Sep2Item", group || ungroup);
    r.visible("WndColorItem", in.CurrentIsWindowChange);
    r.visible("WndColorSepItem", in.CurrentIsWindowChange);
    r.visible("CombineClickAct", false);
    r.visible("CombinePressAct", false);
    r.visible("Sep1Item", optimize);
    // Zero or one selected row; with more, these context items disappear, while `insert` alone
    // decides whether InsertActItem is greyed.
    const bool insertItem = in.Selected <= 1 && in.CanRecord;
    {
        TTargetState& s = r.add("InsertActItem");
        s.Enabled = insert;
        s.Visible = insertItem;
    }
    for (const char* name : {"EditItem", "RecInsertItem", "RecSmartInsertItem", "EditPasteItem"})
        r.visible(name, insertItem);
    r.visible("PlayPosItem", in.Selected < 2);
    r.visible("PlayToPosItem", in.Selected < 2);
    for (const char* name : {"MouseActsItem", "KeyActsItem", "WaitActsItem", "ScreenActsItem", "MiscActsItem"})
        r.visible(name, in.CanRecord);
    r.visible("RemAllBreaksAct", in.Selected >= 2 && in.SelectionHasBreakpoint);
    // Cut removes rows as Delete does, Paste adds many at once, a step of the history may do either: none of
    // them while the player or the recorder works on the document, a pause included (as the commands
    // themselves refuse).
    r.enabled("EditCutAct", current && in.CanRecord && idle);
    // Copying changes nothing in the document, so a current row is enough, even during playback or
    // recording.
    r.enabled("EditCopyAct", current);
    // Needs no current row, so pasting into an empty list is possible.
    r.enabled("EditPasteAct", in.ClipboardHasActions && in.CanRecord && idle);
    r.enabled("UndoAct", in.CanUndo && idle);
    r.enabled("RedoAct", in.CanRedo && idle);

    // ---- export and layout ----
    const int exportTag = in.ExportFolderKnown && in.ExportExitMode ? 495 : 434;
    {
        TTargetState& s = r.add("ExportLxbAct");
        s.Enabled = !in.IsEmpty;
        // One number serves as tag and caption: 495 only when the export folder is known and
        // export-exit mode is on, else 434. ExportLxbBtn gets the same tag so that the button and
        // the menu command carry the same value.
        s.Tag = exportTag;
        s.CaptionId = exportTag;
    }
    r.enabled("ExportCSVAct", !in.IsEmpty);
    r.add("ExportLxbBtn").Tag = exportTag;
    {
        // Only the command switches with the selection; the caption stays that of EditDlgAct in
        // both cases.
        TTargetState& s = r.add("EditActBtn");
        s.Runs = QLatin1String(editSel ? "EditSelDlgAct" : "EditDlgAct");
        s.CaptionOf = QStringLiteral("EditDlgAct");
    }
    return r.take();
}

} // namespace qv
