// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/MacroActions.h"

#include "model/ActionKinds.h"
#include "model/DesktopUtils.h"
#include "model/ParamModifiers.h"
#include "model/Translate.h"

#include <algorithm>
#include <utility>

namespace qv {

// ---- Process-wide values ----

namespace {

// Implements the in-memory macro model: owning action lists, the actions with their nested
// sub-actions and cached pictures, and the document that clears, filters and searches its actions.
// Actions leave their list before they are freed, and each destruction first tells the registered
// handlers, so plain pointers held elsewhere can be dropped while the action is still intact.
// Copies go through Assign, which recurses into the sub-actions and then sets their document.
// Positions, line numbers and groups are not stored as numbers but worked out from the document's
// list when asked for. The current document, hooks and defaults are process-wide values shared by
// all actions.
TMacroFile* g_currentMacro = nullptr;

struct DestroyedHandlers
{
    int nextId = 1;
    std::vector<std::pair<int, ActionDestroyedHandler>> handlers;
    /// Notifications under way (an action freed by a handler nests one). Meanwhile `handlers` stays as it
    /// is: what is added waits in `added`, what is removed is named in `removed` (and no longer called);
    /// both are carried out once the outermost notification is through.
    int notifying = 0;
    // Kept apart because appending to `handlers` during the walk could reallocate the vector and
    // invalidate the walk's iterators.
    std::vector<std::pair<int, ActionDestroyedHandler>> added;
    std::vector<int> removed;
};

// Built on first use, so code in other static initialisers can register a handler whatever the
// initialisation order.
DestroyedHandlers& destroyedHandlers()
{
    // Never destroyed: actions freed by other static objects at exit still walk it.
    static auto* h = new DestroyedHandlers;
    return *h;
}

} // namespace

// The hooks start empty. Calling an empty std::function throws, which is why fireLabelChange and
// fireLabelChanged test theirs first.
TMacroLabelChangeCallback OnLabelChange;
TMacroLabelChangedCallback OnLabelChanged;
TFindPictureProc OnExecFindImage;
TFindTextProc OnExecFindText;
TFindTextValueProc OnExecGetText;
TFindTextValueProc OnExecGetBarcode;
TFindPointValueProc OnExecAIFindPos;

bool GroupByLabels = false;
std::int32_t LoadFormatVersion = 0;
std::int32_t LoadFileVersion = 0;
// SetActionType reads these defaults at the moment a kind is set; changing them later does not
// alter existing actions.
std::uint8_t DefImgSearchAlgo = 1;
std::int32_t DefImgSearchTolerance = 0;
std::int32_t DefClickColorTolerance = 0;
bool DefUseGreyScaleForClicks = false;

TMacroFile* CurrentMacro() noexcept
{
    return g_currentMacro;
}

// Only the pointer is replaced; the previous document is neither cleared nor freed.
void SetCurrentMacro(TMacroFile* document) noexcept
{
    g_currentMacro = document;
}

int AddActionDestroyedHandler(ActionDestroyedHandler handler)
{
    DestroyedHandlers& h = destroyedHandlers();
    // Ids count up from 1 and are not handed out again, so an old id cannot remove a newer
    // handler.
    const int id = h.nextId++;
    (h.notifying > 0 ? h.added : h.handlers).emplace_back(id, std::move(handler));
    return id;
}

void RemoveActionDestroyedHandler(int id)
{
    DestroyedHandlers& h = destroyedHandlers();
    const auto named = [id](const auto& entry) { return entry.first == id; };
    // A handler added and removed within the same notification is dropped here and never reaches
    // `handlers`; its id in `removed` then simply matches nothing.
    std::erase_if(h.added, named);
    if (h.notifying > 0)
        h.removed.push_back(id);
    else
        std::erase_if(h.handlers, named);
}

namespace {

// Runs from the action's destructor before any member is cleared, so handlers can still read the
// label, texts and sub-actions.
void notifyActionDestroyed(const TMacroAction* action)
{
    PendingModifiers().Remove(action);
    // Every freed action passes here (a long list cleared, the Undo of a long paste), so the handlers are
    // called where they stand, not from a copy of the list: a handler that adds or removes one (itself, too)
    // changes the list only after the walk.
    DestroyedHandlers& h = destroyedHandlers();
    ++h.notifying;
    for (const auto& [id, handler] : h.handlers) {
        // An empty handler is skipped because calling it would throw, and an exception leaving a
        // destructor ends the program. The check for an empty `removed` spares the search in the
        // usual case.
        if (!handler || (!h.removed.empty() && std::find(h.removed.begin(), h.removed.end(), id) != h.removed.end()))
            continue;
        handler(action);
    }
    // A nested call returns here and leaves the waiting changes alone, because an outer call is
    // still iterating over `handlers`.
    if (--h.notifying > 0)
        return;
    // std::exchange takes the waiting ids out and leaves the member empty for the next
    // notification.
    for (const int id : std::exchange(h.removed, {}))
        std::erase_if(h.handlers, [id](const auto& entry) { return entry.first == id; });
    for (auto& entry : std::exchange(h.added, {}))
        h.handlers.push_back(std::move(entry));
}

void fireLabelChange(TMacroAction* sender, const QString& oldValue, const QString& newValue)
{
    if (OnLabelChange)
        OnLabelChange(sender, oldValue, newValue);
}

void fireLabelChanged(TMacroAction* sender, const QString& newValue)
{
    if (OnLabelChanged)
        OnLabelChanged(sender, newValue);
}

} // namespace

// ---- Jump targets ----

QString GetTargetLabelText(const QString& lbl, int index)
{
    // Each test accepts either the index or the text, and the first match wins: index 2 with
    // "$END" stops at the second test and gives text 1141. With index -1 only the text decides.
    if (index == 0 || lbl == kTargetStart)
        return UiText(1140);
    if (index == 1 || lbl == kTargetEnd)
        return UiText(1141);
    if (index == 2 || lbl == kTargetNext)
        return UiText(1142);
    return lbl;
}

// Here the index alone decides; `lbl` is returned just for indexes outside 0..2.
QString GetTargetLabelFromIndex(const QString& lbl, int index)
{
    switch (index) {
    case 0: return kTargetStart;
    case 1: return kTargetEnd;
    case 2: return kTargetNext;
    default: return lbl;
    }
}

// ---- MacroActionList ----

MacroActionList::~MacroActionList()
{
    // Goes through Clear so that destruction handlers find an empty list, not a vector that is
    // halfway through its own destruction.
    Clear();
}

// Compares addresses in a linear scan, so calling it once per action of a long list costs
// quadratic time.
int MacroActionList::IndexOf(const TMacroAction* action) const noexcept
{
    if (!action)
        return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == action)
            return int(i);
    return -1;
}

TMacroAction* MacroActionList::Add(std::unique_ptr<TMacroAction> action)
{
    m_items.push_back(std::move(action));
    // The returned pointer stays valid when the vector grows, since only the owning pointers move
    // and not the action itself.
    return m_items.back().get();
}

TMacroAction* MacroActionList::Insert(int index, std::unique_ptr<TMacroAction> action)
{
    // Out-of-range positions are clamped: in a list of 3, index 7 appends and index -2 inserts at
    // the front.
    const std::size_t at = std::size_t(std::clamp(index, 0, Count()));
    return m_items.insert(m_items.begin() + std::ptrdiff_t(at), std::move(action))->get();
}

std::unique_ptr<TMacroAction> MacroActionList::Extract(int index)
{
    // at() throws std::out_of_range for a bad index before anything is changed; a negative index
    // becomes a huge unsigned value and fails the same way.
    std::unique_ptr<TMacroAction> taken = std::move(m_items.at(std::size_t(index)));
    m_items.erase(m_items.begin() + index);
    return taken;
}

void MacroActionList::Delete(int index)
{
    // Taken out first so that the action's destruction handlers do not see it in the list.
    std::unique_ptr<TMacroAction> doomed = Extract(index);
    doomed.reset();
}

// Sorts the indexes, then compacts the list in a single pass. For A B C D and {2, 0, 2, 9} the
// sorted set is {0, 2, 9}: A and C go to `doomed`, B and D slide to 0 and 1, and 9 is never
// reached.
void MacroActionList::DeleteIndexes(std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<std::unique_ptr<TMacroAction>> doomed;
    doomed.reserve(indexes.size());
    // `write` never passes `read`. While the two are equal an element is move-assigned to itself,
    // which unique_ptr survives because it releases the pointer before resetting.
    std::size_t write = 0;
    auto next = indexes.begin();
    for (std::size_t read = 0; read < m_items.size(); ++read) {
        // Skips negative indexes, which sort to the front and would otherwise block every later
        // match.
        while (next != indexes.end() && *next < int(read))
            ++next;
        if (next != indexes.end() && *next == int(read))
            doomed.push_back(std::move(m_items[read]));
        else
            m_items[write++] = std::move(m_items[read]);
    }
    // The slots from `write` on hold only moved-out null pointers by now, so shrinking frees no
    // action.
    m_items.resize(write);
    for (auto& action : doomed)
        action.reset();
}

// `to` counts positions after the removal: moving 0 to 2 in A B C D first leaves B C D, then gives
// B C A D.
void MacroActionList::Move(int from, int to)
{
    std::unique_ptr<TMacroAction> moving = Extract(from);
    Insert(to, std::move(moving));
}

void MacroActionList::Clear()
{
    std::vector<std::unique_ptr<TMacroAction>> doomed;
    // Because the actions now sit in a local vector, an action that a handler adds to this list
    // meanwhile is not freed by the loop below.
    doomed.swap(m_items);
    for (auto& action : doomed)
        action.reset();
}

// ---- TMacroAction: construction ----

TMacroAction::TMacroAction()
    : TMacroAction(CurrentMacro())
{
}

TMacroAction::TMacroAction(TMacroFile* parent)
    : fParentFile(parent)
{
    Reset();
}

// The notification comes first, while the action is whole. The sub-actions are freed after it, and
// each then sends a notification of its own.
TMacroAction::~TMacroAction()
{
    notifyActionDestroyed(this);
    fImageData = QImage();
    fTmpImg = QImage();
    fTrueSubActions.Clear();
    fFalseSubActions.Clear();
    // Only OnLabelChange fires here. A label already withdrawn by PrepareForDestruction is empty
    // by now, so it is not reported twice.
    if (!fLabelName.isEmpty()) {
        fireLabelChange(this, fLabelName, QString());
        fLabelName.clear();
    }
    fGroup.clear();
}

void TMacroAction::Reset()
{
    fParam1 = fParam2 = fParam3 = fParam4 = fParam5 = fParam6 = 0;
    fCount = 1;
    fDelay = 50;
    fExtraData = 0;
    fTag = 0;
    fTagData = nullptr;
    fGroupColor = 0;
    fText.clear();
    fText2.clear();
    fComment.clear();
    // Cleared directly, so unlike SetLabelName a reset fires no label event.
    fLabelName.clear();
    fTargetLabel.clear();
    fTimeoutLabel.clear();
    fExecValue.clear();
    fGroup.clear();
    fEnabled = true;
    fExpanded = true;
    fEndOfGroup = false;
    fIsBreakpoint = false;
    // A null picture is left alone rather than replaced by a new null one: a new action's pictures are null,
    // and a file's load makes one new action per record.
    if (!fImageData.isNull())
        fImageData = QImage();
    if (!fTmpImg.isNull())
        fTmpImg = QImage();
    // The sub-actions are really freed, so their destruction handlers run during a reset.
    fTrueSubActions.Clear();
    fFalseSubActions.Clear();
}

void TMacroAction::PrepareForDestruction()
{
    // The fields are emptied before OnLabelChanged fires, so a receiver that regroups the list
    // already sees this action as ungrouped. Without GroupByLabels the label is left for the
    // destructor to withdraw.
    if (GroupByLabels && !fLabelName.isEmpty()) {
        fireLabelChange(this, fLabelName, QString());
        fLabelName.clear();
        fGroup.clear();
        fireLabelChanged(this, QString());
    } else if (!fGroup.isEmpty()) {
        fGroup.clear();
        fireLabelChanged(this, QString());
    }
}

// ---- TMacroAction: copying and comparing ----

namespace {

// Assign calls this again for the copy's own sub-actions, so the whole tree is copied; the
// recursion ends at actions without sub-actions.
std::vector<std::unique_ptr<TMacroAction>> deepCopies(const MacroActionList& source)
{
    std::vector<std::unique_ptr<TMacroAction>> copies;
    copies.reserve(std::size_t(source.Count()));
    for (const auto& sub : source) {
        auto copy = std::make_unique<TMacroAction>();
        copy->Assign(sub.get());
        copies.push_back(std::move(copy));
    }
    return copies;
}

// The copies must be complete before the call, because clearing `target` may free the actions they
// were made from.
void replaceList(MacroActionList& target, std::vector<std::unique_ptr<TMacroAction>> copies)
{
    target.Clear();
    for (auto& copy : copies)
        target.Add(std::move(copy));
}

} // namespace

void TMacroAction::copySubActions(MacroActionList& target, const MacroActionList& source)
{
    // The argument is evaluated before replaceList clears anything, so `source` may be the same
    // list as `target`.
    replaceList(target, deepCopies(source));
    adoptSubActions();
}

// Must run after any change that brings in copies, since Assign gives a copy its source's
// document, which may differ from this action's.
void TMacroAction::adoptSubActions()
{
    for (MacroActionList* list : {&fTrueSubActions, &fFalseSubActions}) {
        for (const auto& sub : *list) {
            sub->fParentFile = fParentFile;
            sub->adoptSubActions();
        }
    }
}

void TMacroAction::Assign(const TMacroAction* source)
{
    if (!source || source == this)
        return;
    fParentFile = source->fParentFile;
    // Stored directly, because SetActionType would overwrite delay and parameters with the kind's
    // defaults. It must precede SetImageData, which looks up the kind to decide whether to write
    // `fText`.
    fActionType = source->fActionType;
    fDelay = source->fDelay;
    fCount = source->fCount;
    fText = source->fText;
    fText2 = source->fText2;
    fComment = source->fComment;
    // Assigned without SetLabelName, so copying a labelled action fires no label event.
    fLabelName = source->fLabelName;
    fTargetLabel = source->fTargetLabel;
    fTimeoutLabel = source->fTimeoutLabel;
    fGroup = source->fGroup;
    fEndOfGroup = source->fEndOfGroup;
    fExpanded = source->fExpanded;
    fGroupColor = source->fGroupColor;
    fIsBreakpoint = source->fIsBreakpoint;
    fParam1 = source->fParam1;
    fParam2 = source->fParam2;
    fParam3 = source->fParam3;
    fParam4 = source->fParam4;
    fParam5 = source->fParam5;
    fParam6 = source->fParam6;
    fExtraData = source->fExtraData;
    fEnabled = source->fEnabled;
    // Comes after `fText` was copied: for picture kinds the text is replaced by the re-encoded
    // picture, while for other kinds ImageData() is null, so the cache is emptied and the copied
    // text stays.
    SetImageData(source->ImageData());
    // Both lists are copied before either is replaced: `source` may be one of this action's sub-actions.
    auto trueCopies = deepCopies(source->fTrueSubActions);
    auto falseCopies = deepCopies(source->fFalseSubActions);
    replaceList(fTrueSubActions, std::move(trueCopies));
    replaceList(fFalseSubActions, std::move(falseCopies));
    adoptSubActions();
}

void TMacroAction::AssignGroupData(const TMacroAction& source)
{
    fGroup = source.fGroup;
    fEndOfGroup = source.fEndOfGroup;
    fExpanded = source.fExpanded;
    fGroupColor = source.fGroupColor;
}

bool TMacroAction::IsEqual(const TMacroAction* act) const
{
    if (!act)
        return false;
    // The enabled state, group data, breakpoint and sub-actions do not take part, so two actions
    // with different variable bindings can still be equal.
    return fActionType == act->fActionType && fParam1 == act->fParam1 && fParam2 == act->fParam2
           && fParam3 == act->fParam3 && fParam4 == act->fParam4 && fParam5 == act->fParam5
           && fParam6 == act->fParam6 && fDelay == act->fDelay && fCount == act->fCount
           && fExtraData == act->fExtraData && fText == act->fText && fText2 == act->fText2
           && fLabelName == act->fLabelName && fTargetLabel == act->fTargetLabel
           && fTimeoutLabel == act->fTimeoutLabel;
}

bool TMacroAction::IsCompatibleParams(const TMacroAction* act) const
{
    if (!act)
        return false;
    if (act->fActionType == fActionType)
        return true;
    // The relation has a direction: the entry of `act`'s kind names the kinds that accept its
    // changes, so the reverse question can have another answer.
    return inKindSet(actionKindInfo(act->fActionType).passesChangesTo, fActionType);
}

// ---- TMacroAction: properties with behaviour ----

void TMacroAction::SetActionType(TActionType kind)
{
    if (kind == fActionType)
        return;
    // Only the members named in the kind's case are overwritten; the rest keep their old values.
    // Going from kind 8 to kind 9, for instance, leaves `fParam5` at -1.
    fActionType = kind;
    switch (kind) {
    case 8:
        fDelay = MakeLong(120, 3);
        fParam5 = -1;
        break;
    case 9:
    case 14:
    case 15:
        fDelay = MakeLong(120, 3);
        break;
    case 11:
        fDelay = MakeLong(0, 1);
        break;
    case 12:
        fText = kTargetStart;
        fDelay = MakeLong(0, 1);
        break;
    case 17:
    case 18: {
        // A new picture search looks at the whole desktop, a new SmartClick at the front window.
        const auto area = std::uint16_t(kind == 17 ? TFindPictureSource::Desktop : TFindPictureSource::FrontWindow);
        const std::int32_t tolerance = kind == 17 ? DefImgSearchTolerance : DefClickColorTolerance;
        // The algorithm also decides what is packed beside the area: with 1 the default tolerance,
        // cut to 16 bits; with 2 a fixed 50. For any other value `fExtraData` stays as it was.
        fParam6 = DefImgSearchAlgo;
        if (DefImgSearchAlgo == 1)
            fExtraData = MakeLong(area, std::uint16_t(tolerance));
        else if (DefImgSearchAlgo == 2)
            fExtraData = MakeLong(area, 50);
        break;
    }
    case 44:
        fExtraData = 0;
        break;
    default:
        break;
    }
}

void TMacroAction::SetLabelName(const QString& v)
{
    // A copy, so the old value handed to the event does not change if a receiver touches the
    // label.
    const QString old = fLabelName;
    fireLabelChange(this, old, v);
    fLabelName = v;
    if (GroupByLabels)
        fireLabelChanged(this, v);
}

void TMacroAction::SetGroup(const QString& v)
{
    if (fGroup != v)
        fGroup = v;
}

QImage TMacroAction::ImageData() const
{
    if (!actionKindInfo(fActionType).hasPicture)
        return {};
    // `fText` is consulted only while the cache is null, so a picture is replaced through
    // SetImageData. A failed decode leaves the cache null and is tried again at the next call.
    if (fImageData.isNull() && !fText.isEmpty())
        fImageData = PngTextToBitmap(fText);
    return fImageData;
}

void TMacroAction::SetImageData(const QImage& bitmap)
{
    fImageData = bitmap;
    // The temporary picture was derived from the old one, so it must not outlive it.
    fTmpImg = QImage();
    if (actionKindInfo(fActionType).hasPicture)
        fText = BitmapToPngText(fImageData, false);
}

void TMacroAction::SetTrueSubActions(const MacroActionList& list)
{
    copySubActions(fTrueSubActions, list);
}

void TMacroAction::SetFalseSubActions(const MacroActionList& list)
{
    copySubActions(fFalseSubActions, list);
}

// ---- TMacroAction: sub-actions ----

TMacroAction* TMacroAction::VarSubActionForField(TActionField field, bool canCreate)
{
    // The first match wins; a binding is a kind-25 sub-action whose `fParam5` names the field it
    // feeds.
    for (const auto& sub : fTrueSubActions)
        if (sub->fActionType == 25 && sub->fParam5 == field)
            return sub.get();
    if (!canCreate)
        return nullptr;
    // Built with this action's document, not the default constructor's CurrentMacro(), which may
    // be another document or null.
    auto binding = std::make_unique<TMacroAction>(fParentFile);
    binding->SetActionType(25);
    binding->fParam5 = field;
    binding->fTargetLabel = kTargetThis;
    return fTrueSubActions.Add(std::move(binding));
}

namespace {

/// Frees the sub-actions that match, from the end of the list to its start.
template<typename Pred>
void deleteSubActionsIf(MacroActionList& list, Pred matches)
{
    // Runs backwards because Delete shifts the later entries down: going forwards over two
    // adjacent matches, deleting index 0 would move the second to 0 while `i` went on to 1.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (matches(*list[i]))
            list.Delete(i);
}

} // namespace

void TMacroAction::RemoveSubActionsForField(TActionField field)
{
    // Any kind except 24 matches, not just the kind-25 bindings that VarSubActionForField returns.
    deleteSubActionsIf(fTrueSubActions,
                       [field](const TMacroAction& sub) { return sub.fActionType != 24 && sub.fParam5 == field; });
}

TMacroAction* TMacroAction::SetVarSubActionForSource(TVariableSource source, bool canCreate)
{
    for (const auto& sub : fTrueSubActions)
        if (sub->fActionType == 24 && sub->fParam1 == source)
            return sub.get();
    if (!canCreate)
        return nullptr;
    auto result = std::make_unique<TMacroAction>(fParentFile);
    result->SetActionType(24);
    result->fParam1 = source;
    return fTrueSubActions.Add(std::move(result));
}

void TMacroAction::RemoveSubActionsForSource(TVariableSource source)
{
    deleteSubActionsIf(fTrueSubActions,
                       [source](const TMacroAction& sub) { return sub.fActionType == 24 && sub.fParam1 == source; });
}

// ---- TMacroAction: groups ----

bool TMacroAction::GetIsGroupAction(bool ignoreEndOfGroup) const
{
    // An action with a stored leader is a follower and cannot lead, even if it carries a group
    // name.
    if (fGroupAction)
        return false;
    if (!fGroup.isEmpty())
        return true;
    // The end-of-group mark matters only on this label route; a group name makes a leader
    // regardless of it.
    return GroupByLabels && !fLabelName.isEmpty() && (ignoreEndOfGroup || !fEndOfGroup);
}

TMacroAction* TMacroAction::GroupAction() const
{
    if (fGroupAction)
        return fGroupAction;
    // Ignores the end-of-group mark, so a labelled action that closes its group can get itself
    // here while GetIsGroupAction(false) says no.
    if (!fGroup.isEmpty() || (GroupByLabels && !fLabelName.isEmpty()))
        return const_cast<TMacroAction*>(this);
    return nullptr;
}

bool TMacroAction::IsGroupActionWithChildren() const
{
    if (!GetIsGroupAction(false))
        return false;
    if (!fExpanded)
        return true;
    const int index = ListIndex();
    // Also guards the next line: ListIndex gives -1 without a document, so `fParentFile` is not
    // null from here on.
    if (index < 0)
        return false;
    const MacroActionList& list = fParentFile->ActionList();
    for (int i = index + 1; i < list.Count(); ++i) {
        const TMacroAction* next = list[i];
        // The first visible action after the leader settles the answer; hidden ones in between are
        // skipped.
        if (next->fVisible)
            return next->GroupAction() == GroupAction();
    }
    return false;
}

bool TMacroAction::ShowInList() const
{
    // Only the stored leader is asked, so a collapsed leader keeps its own row.
    return fVisible && (!fGroupAction || fGroupAction->fExpanded);
}

// ---- TMacroAction: position ----

int TMacroAction::ListIndex() const
{
    return fParentFile ? fParentFile->ActionList().IndexOf(this) : -1;
}

int TMacroAction::LineNumber() const
{
    if (!fParentFile)
        return -1;
    // A hidden action gets the number of the next visible one: with visible, hidden, visible, both
    // the second and the third action give 2.
    int line = 1;
    for (const auto& act : fParentFile->ActionList()) {
        if (act.get() == this)
            break;
        if (act->fVisible)
            ++line;
    }
    return line;
}

int TMacroAction::GetActionIndex(const TMacroAction* act)
{
    return act ? act->ListIndex() : -1;
}

QString TMacroAction::GetHelpTopicForKind(int kind)
{
    return QString::fromLatin1(actionKindInfo(kind).helpTopic);
}

// ---- TMacroFile ----

TMacroFile::TMacroFile()
{
    Clear();
}

TMacroFile::~TMacroFile()
{
    // Cleared while the document may still be the current one, so handlers that run for the freed
    // actions do not meet a null CurrentMacro() because of this destructor.
    Clear();
    if (CurrentMacro() == this)
        SetCurrentMacro(nullptr);
}

void TMacroFile::Clear()
{
    fActionList.Clear();
    fCreateDate = nowDateTimeNumber();
    fCmdExtraData = 0;
    fPathMode = kPathModeAsRecorded;
    fActiveActions = kDefaultActiveActions;
    fSaveMousePath = true;
    fSpeed = 100;
    fDocRepeatCount = 1;
    fRelativeMouseMove = false;
}

bool TMacroFile::IsKindActive(int kind) const noexcept
{
    return inKindSet(fActiveActions, kind);
}

// Only the given bits change: switching off kinds 1, 2 and 3 clears the mask 0xE and leaves every
// other kind as it was.
void TMacroFile::setKindBits(std::uint64_t bits, bool on) noexcept
{
    fActiveActions = on ? (fActiveActions | bits) : (fActiveActions & ~bits);
}

// clang-format off
bool TMacroFile::ShowMouseMoves() const noexcept { return allKindBits(kindSet({0})); }
void TMacroFile::SetShowMouseMoves(bool v) noexcept { setKindBits(kindSet({0}), v); }
// True only when all three kinds are on; with just kind 2 switched off it reports false.
bool TMacroFile::ShowMouseClicks() const noexcept { return allKindBits(kindSet({1, 2, 3})); }
void TMacroFile::SetShowMouseClicks(bool v) noexcept { setKindBits(kindSet({1, 2, 3}), v); }
bool TMacroFile::ShowKeys() const noexcept { return allKindBits(kindSet({4, 5, 6, 10})); }
void TMacroFile::SetShowKeys(bool v) noexcept { setKindBits(kindSet({4, 5, 6, 10}), v); }
bool TMacroFile::ShowSleeps() const noexcept { return allKindBits(kindSet({7})); }
// Switches kinds 14 and 15 along with 7, while ShowSleeps judges by kind 7 alone.
void TMacroFile::SetShowSleeps(bool v) noexcept { setKindBits(kindSet({7, 14, 15}), v); }
bool TMacroFile::ShowFocus() const noexcept { return allKindBits(kindSet({8})); }
// Kind 16 follows kind 8 here, but ShowFocus looks only at kind 8.
void TMacroFile::SetShowFocus(bool v) noexcept { setKindBits(kindSet({8, 16}), v); }
bool TMacroFile::ShowNotifs() const noexcept { return allKindBits(kindSet({30, 31})); }
void TMacroFile::SetShowNotifs(bool v) noexcept { setKindBits(kindSet({30, 31}), v); }
// clang-format on

template <class FindLabel>
int TMacroFile::findTarget(const QString& s, int curIndex, FindLabel findLabel) const
{
    // The reserved names are tested before any label, so an action labelled "$END" cannot be
    // reached this way. Results are not range-checked: from the last of 3 actions "$NEXT" gives 3,
    // the same as "$END". -1 can mean "$NONE" or an unknown label.
    if (s.isEmpty() || s == kTargetNext)
        return curIndex + 1;
    if (s == kTargetStart)
        return 0;
    if (s == kTargetEnd)
        return fActionList.Count();
    if (s == kTargetThis)
        return curIndex;
    if (s == kTargetNone)
        return -1;
    return findLabel();
}

int TMacroFile::FindActionWithLabelEx(const QString& s, int curIndex) const
{
    return findTarget(s, curIndex, [&] { return FindActionWithLabel(s, 0); });
}

int TMacroFile::FindActionWithLabelEx(const QString& s, int curIndex, const QHash<QString, int>& Labels) const
{
    return findTarget(s, curIndex, [&] { return Labels.value(s, -1); });
}

QHash<QString, int> TMacroFile::FirstLabelIndexes() const
{
    QHash<QString, int> labels;
    // Walks from the end so that earlier actions overwrite later ones: a label at 1 and 4 is first
    // stored as 4, then replaced by 1, which agrees with FindActionWithLabel(s, 0).
    for (int i = fActionList.Count() - 1; i >= 0; --i)
        if (!fActionList[i]->fLabelName.isEmpty())
            labels.insert(fActionList[i]->fLabelName, i);
    return labels;
}

// A negative start counts as 0. An empty `s` finds the first action without a label.
int TMacroFile::FindActionWithLabel(const QString& s, int fromIndex) const
{
    for (int i = std::max(fromIndex, 0); i < fActionList.Count(); ++i)
        if (fActionList[i]->fLabelName == s)
            return i;
    return -1;
}

namespace {

/// Prefix search over one text member of the actions, forwards or backwards from `from`, then round the list.
int findPrefix(const MacroActionList& list, QString TMacroAction::*member, const QString& s, int from, bool wrap,
               bool backwards)
{
    // Visits each index at most once. With 5 actions and wrapping, forwards from 3 goes 3, 4, 0,
    // 1, 2 and backwards from 1 goes 1, 0, 4, 3, 2.
    const int count = list.Count();
    const auto matches = [&](int i) { return (list[i]->*member).startsWith(s); };
    if (!backwards) {
        for (int i = std::max(from, 0); i < count; ++i)
            if (matches(i))
                return i;
        // Covers just what lies before `from`. The min keeps a start beyond the end within the
        // list, and a negative start leaves nothing to repeat.
        if (wrap)
            for (int i = 0; i < std::min(from, count); ++i)
                if (matches(i))
                    return i;
    } else {
        for (int i = std::min(from, count - 1); i >= 0; --i)
            if (matches(i))
                return i;
        // Stops above `from`. From -1 the first loop does nothing and this one covers the whole
        // list; from beyond the end it is the other way round.
        if (wrap)
            for (int i = count - 1; i > std::max(from, -1); --i)
                if (matches(i))
                    return i;
    }
    return -1;
}

} // namespace

int TMacroFile::FindActionWithLabelPart(const QString& s, int fromIndex, bool wrap) const
{
    return findPrefix(fActionList, &TMacroAction::fLabelName, s, fromIndex, wrap, false);
}

int TMacroFile::FindActionWithLabelPartBack(const QString& s, int fromIndex, bool wrap) const
{
    return findPrefix(fActionList, &TMacroAction::fLabelName, s, fromIndex, wrap, true);
}

int TMacroFile::FindActionWithCommentPart(const QString& s, int fromIndex, bool wrap) const
{
    return findPrefix(fActionList, &TMacroAction::fComment, s, fromIndex, wrap, false);
}

int TMacroFile::FindActionWithCommentPartBack(const QString& s, int fromIndex, bool wrap) const
{
    return findPrefix(fActionList, &TMacroAction::fComment, s, fromIndex, wrap, true);
}

int TMacroFile::FindActionWithComment(const QString& s, int fromIndex) const
{
    for (int i = std::max(fromIndex, 0); i < fActionList.Count(); ++i) {
        const QString& comment = fActionList[i]->fComment;
        // The comment must be non-empty in either case, so an empty `s` does not match actions
        // without one.
        if (!comment.isEmpty() && (s.isEmpty() || comment == s))
            return i;
    }
    return -1;
}

int TMacroFile::FindActionAtLineNumber(int ln) const
{
    if (ln < 1)
        return -1;
    int line = 0;
    for (int i = 0; i < fActionList.Count(); ++i)
        if (fActionList[i]->fVisible && ++line == ln)
            return i;
    return -1;
}

TMacroAction* TMacroFile::FindGroupAction(const QString& group) const
{
    if (group.isEmpty())
        return nullptr;
    for (const auto& act : fActionList)
        if (act->fGroup == group)
            return act.get();
    return nullptr;
}

TMacroAction* TMacroFile::GetWindowForAction(int index) const
{
    // Starts one before `index`, so the action there is not considered itself. An index beyond the
    // end is clamped: 9 in a list of 5 starts at 4, and 0 gives null at once.
    for (int i = std::min(index, fActionList.Count()) - 1; i >= 0; --i) {
        TMacroAction* act = fActionList[i];
        if (act->fActionType == 8 && act->fEnabled)
            return act;
    }
    return nullptr;
}

TMacroAction* TMacroFile::GetWindowForAction(const TMacroAction* act) const
{
    // Looks only in the document's own list, so a sub-action gives null.
    const int index = fActionList.IndexOf(act);
    return index < 0 ? nullptr : GetWindowForAction(index);
}

bool TMacroFile::HasBreakpoints() const
{
    return std::any_of(fActionList.begin(), fActionList.end(),
                       [](const auto& act) { return act->fVisible && act->fIsBreakpoint; });
}

QString TMacroFile::PlayStatus() const
{
    QString status = QStringLiteral("(%1 / %2)").arg(fPlayPosition).arg(fLoadedVisibleCount);
    // Embedding documents, innermost first; the depth cap keeps a broken chain from looping.
    const TMacroFile* doc = this;
    for (int depth = 0; depth < 64; ++depth) {
        const TMacroFile* outer = doc->fParentAction ? doc->fParentAction->ParentFile() : nullptr;
        // The climb ends below the current document, whose own position is left out of the text.
        if (!outer || outer == CurrentMacro())
            break;
        // Each outer document is put in front: an inner 1 of 4 inside an outer 3 of 10 reads "(3 /
        // 10) (1 / 4)".
        status = QStringLiteral("(%1 / %2) ").arg(outer->fPlayPosition).arg(outer->fLoadedVisibleCount) + status;
        doc = outer;
    }
    return status;
}

} // namespace qv
