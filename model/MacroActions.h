// SPDX-License-Identifier: GPL-3.0-or-later
// The macro model: one action of a macro (`TMacroAction`), the document that holds the actions (`TMacroFile`),
// the field view of an action with its sub-actions and the pending parameter modifiers, and the process-wide
// values and events through which the model talks to the main window.
//
// Everything here runs on the main thread and takes no locks. Ownership: a document owns its actions; an action
// owns its two sub-action lists, every sub-action in them and its pictures. Every other pointer between actions
// and documents (`fParentFile`, `fGroupAction`, `fParentAction`, the pending modifiers) does not own.
#pragma once

#include "model/ActionFields.h"
#include "model/MacroTypes.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace qv {

class TMacroAction;
class TMacroFile;
class LeReader;
class LeWriter;

/// An ordered list of actions that owns them: removing an action with Delete or Clear frees it; Extract hands
/// it back to the caller instead.
class MacroActionList
{
public:
    MacroActionList() = default;
    MacroActionList(const MacroActionList&) = delete;
    MacroActionList& operator=(const MacroActionList&) = delete;
    ~MacroActionList();

    [[nodiscard]] int Count() const noexcept { return int(m_items.size()); }
    [[nodiscard]] bool isEmpty() const noexcept { return m_items.empty(); }
    /// The action at `index` (0 <= index < Count()); the list keeps owning it.
    [[nodiscard]] TMacroAction* Items(int index) const { return m_items.at(std::size_t(index)).get(); }
    [[nodiscard]] TMacroAction* operator[](int index) const { return Items(index); }
    /// Index of the action, -1 when it is not in the list (or null).
    [[nodiscard]] int IndexOf(const TMacroAction* action) const noexcept;
    /// Makes room for `n` actions.
    void Reserve(int n) { m_items.reserve(std::size_t(n > 0 ? n : 0)); }

    /// Appends and takes ownership; returns the action.
    TMacroAction* Add(std::unique_ptr<TMacroAction> action);
    /// Inserts before `index` (0..Count()) and takes ownership; returns the action.
    TMacroAction* Insert(int index, std::unique_ptr<TMacroAction> action);
    /// Takes the action out of the list without freeing it.
    [[nodiscard]] std::unique_ptr<TMacroAction> Extract(int index);
    /// Frees the action at `index` and removes it.
    void Delete(int index);
    /// Frees the actions at the given indexes (any order; repeats and indexes outside the list are ignored) and
    /// removes them in one pass. They leave the list before the first is freed, as with Clear.
    void DeleteIndexes(std::vector<int> indexes);
    /// Moves the action at `from` so that it stands at `to` afterwards.
    void Move(int from, int to);
    /// Frees every action. The list is empty before the first action is freed, so handlers of the actions'
    /// destruction events see a consistent list.
    void Clear();

    [[nodiscard]] auto begin() const noexcept { return m_items.begin(); }
    [[nodiscard]] auto end() const noexcept { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TMacroAction>> m_items;
};

// ---- Events and hooks of the model. Each may be unassigned; the model fires an event only when assigned. ----

/// An action's label changes (or is read from a file): old and new label.
using TMacroLabelChangeCallback =
    std::function<void(TMacroAction* sender, const QString& oldValue, const QString& newValue)>;
/// Group membership changed through a label or a group name.
using TMacroLabelChangedCallback = std::function<void(TMacroAction* sender, const QString& newValue)>;

/// Result callbacks of the executors the editors' test buttons run. Rectangles and points are in screen points.
using TSearchResultProc = std::function<void(bool found, const QRect& rect)>;
using TSearchTextResultProc = std::function<void(bool found, const QString& text)>;
using TSearchPointResultProc = std::function<void(bool found, const QPoint& pos)>;
/// Executors set by the main window at start-up. `n` is a scratch jump index (in and out).
using TFindPictureProc = std::function<TWaitCheckResult(
    TMacroAction* act, int& n, bool greyScale, bool noWait, const TSearchResultProc& resultCallback)>;
using TFindTextProc =
    std::function<TWaitCheckResult(TMacroAction* act, int& n, bool noWait, const TSearchResultProc& resultCallback)>;
using TFindTextValueProc = std::function<TWaitCheckResult(
    TMacroAction* act, int& n, bool noWait, const TSearchTextResultProc& resultCallback)>;
using TFindPointValueProc =
    std::function<TWaitCheckResult(TMacroAction* act, int& n, const TSearchPointResultProc& resultCallback)>;

extern TMacroLabelChangeCallback OnLabelChange;
extern TMacroLabelChangedCallback OnLabelChanged;
extern TFindPictureProc OnExecFindImage;    // kinds 17 and 18
extern TFindTextProc OnExecFindText;        // kind 20
extern TFindTextValueProc OnExecGetText;    // kind 27
extern TFindTextValueProc OnExecGetBarcode; // kind 29
extern TFindPointValueProc OnExecAIFindPos; // kind 44

/// Called at the start of every action's destruction. Services that keep plain pointers to actions (the
/// variable store's setters, for example) register here to drop them. Handlers must not free actions.
using ActionDestroyedHandler = std::function<void(const TMacroAction* action)>;
/// Registers a handler; returns an id for RemoveActionDestroyedHandler.
int AddActionDestroyedHandler(ActionDestroyedHandler handler);
void RemoveActionDestroyedHandler(int id);

// ---- Process-wide values (main thread) ----

/// The document being edited and played. Not owned here: the main window creates it once and keeps it for the
/// whole run; tests set their own. Null until set. A document that is the current one clears this when freed.
[[nodiscard]] TMacroFile* CurrentMacro() noexcept;
void SetCurrentMacro(TMacroFile* document) noexcept;

/// A labelled action starts a group. Starts False and nothing in the program switches it on.
extern bool GroupByLabels;
/// Format version and writer version of the macro data being read.
extern std::int32_t LoadFormatVersion;
extern std::int32_t LoadFileVersion;
/// Defaults for new picture-search (17) and SmartClick (18) actions, set from the settings.
extern std::uint8_t DefImgSearchAlgo;
extern std::int32_t DefImgSearchTolerance;
extern std::int32_t DefClickColorTolerance;
extern bool DefUseGreyScaleForClicks;

// ---- Jump targets ----

inline const QLatin1String kTargetNext("$NEXT");
inline const QLatin1String kTargetStart("$START");
inline const QLatin1String kTargetEnd("$END");
inline const QLatin1String kTargetThis("$THIS");
inline const QLatin1String kTargetNone("$NONE");

/// Display text of a jump target: index 0 or "$START" gives "Start", index 1 or "$END" "End", index 2 or
/// "$NEXT" "Next" (translated); otherwise `lbl`. Pass -1 to show a stored target.
[[nodiscard]] QString GetTargetLabelText(const QString& lbl, int index);
/// Stored form of a target picked in a target combo box: item 0 "$START", 1 "$END", 2 "$NEXT", else `lbl`.
[[nodiscard]] QString GetTargetLabelFromIndex(const QString& lbl, int index);

/// One step of a macro. One class serves every kind; the kind decides which members carry which value. The
/// members keep their stored names and are the model's own; code outside the model uses the accessors, which
/// carry the side effects (label events, kind defaults, picture re-encoding).
class TMacroAction
{
public:
    /// A new action of kind -1 owned by CurrentMacro() (which may be null).
    TMacroAction();
    /// A new action of kind -1 owned by `parent` (may be null). The owner is not changed by adding the action
    /// to a list.
    explicit TMacroAction(TMacroFile* parent);
    /// Frees the pictures and the sub-actions, then withdraws the label (OnLabelChange with an empty new label)
    /// and the group name. Does not take the action out of its document's list: whoever frees an action
    /// removes it first (MacroActionList::Delete does both).
    ~TMacroAction();
    TMacroAction(const TMacroAction&) = delete;
    TMacroAction& operator=(const TMacroAction&) = delete;

    /// Back to the values of a new action; kind, owner, `fVisible`, `fMarkedForDelete` and `fGroupAction` stay.
    void Reset();
    /// Withdraws the action from grouping before the list editor removes it.
    void PrepareForDestruction();

    /// Copies every stored value of `source` (not the run-time ones), the kind without its defaults, the
    /// picture re-encoded without the "<PNG>" prefix and deep copies of both sub-action lists. Null: nothing.
    void Assign(const TMacroAction* source);
    /// Copies the group name, the end-of-group mark, the expanded state and the group colour.
    void AssignGroupData(const TMacroAction& source);
    /// Kind, parameters, delay, count, extra data and the texts other than the comment are equal.
    [[nodiscard]] bool IsEqual(const TMacroAction* act) const;
    /// Whether a change made to an action of `act`'s kind may be carried over to this action.
    [[nodiscard]] bool IsCompatibleParams(const TMacroAction* act) const;
    /// Multi-edit: `prev` is an edited action before the edit, `source` the same action after it; carries every
    /// changed value over to this action. True when anything changed.
    bool AssignCompatibleChanges(const TMacroAction* source, const TMacroAction* prev);

    // ---- Field view ----

    /// The field's value as text: the stored value, the pending modifiers for the field applied, then (except
    /// for the picture field) the variable tokens expanded. Empty when the field does not apply to the kind.
    [[nodiscard]] QString GetFieldValueText(TActionField field) const;
    /// The field's value as an integer with the pending modifiers applied; 0 when the field does not apply.
    [[nodiscard]] std::int32_t GetFieldValueInt(TActionField field) const;
    /// Writes the field; ignored when the field does not apply to the kind or is read-only for it.
    void SetFieldValueText(TActionField field, const QString& value);
    void SetFieldValueInt(TActionField field, std::int32_t value);
    /// The picture of the field (normally the picture field): the cached ImageData() when the field reads as
    /// the stored picture text, else a temporary picture the action keeps until the next call. Null: none.
    [[nodiscard]] QImage GetFieldValueBitmap(TActionField field) const;
    /// The search rectangle of kinds 37 and 44; an all-zero rectangle otherwise.
    [[nodiscard]] QRect GetFieldValueRect(TActionField field) const;
    /// Find and replace on one field by the wildcard rules; True when the field matched and was written.
    bool ReplaceFieldValue(TActionField field, const QString& oldValue, const QString& newValue);

    /// The variable binding of the field (a kind-25 sub-action), created when missing and `canCreate`; the
    /// action keeps owning it. Null when there is none.
    TMacroAction* VarSubActionForField(TActionField field, bool canCreate);
    /// Frees every sub-action other than a result source whose bound field is `field`.
    void RemoveSubActionsForField(TActionField field);
    /// The result source (a kind-24 sub-action) of `source`, created when missing and `canCreate`.
    TMacroAction* SetVarSubActionForSource(TVariableSource source, bool canCreate);
    /// Frees every result source of `source`.
    void RemoveSubActionsForSource(TVariableSource source);
    /// The field's stored value as text, before modifiers and variable tokens (empty when it does not apply).
    [[nodiscard]] QString rawFieldText(TActionField field) const;

    // ---- Properties ----

    [[nodiscard]] std::int32_t Delay() const noexcept { return fDelay; }
    void SetDelay(std::int32_t v) noexcept { fDelay = v; }
    [[nodiscard]] TActionType ActionType() const noexcept { return fActionType; }
    /// Sets the kind and applies its defaults; nothing happens when the kind does not change.
    void SetActionType(TActionType kind);
    [[nodiscard]] std::int32_t Param1() const noexcept { return fParam1; }
    void SetParam1(std::int32_t v) noexcept { fParam1 = v; }
    [[nodiscard]] std::int32_t Param2() const noexcept { return fParam2; }
    void SetParam2(std::int32_t v) noexcept { fParam2 = v; }
    [[nodiscard]] std::int32_t Param3() const noexcept { return fParam3; }
    void SetParam3(std::int32_t v) noexcept { fParam3 = v; }
    [[nodiscard]] std::int32_t Param4() const noexcept { return fParam4; }
    void SetParam4(std::int32_t v) noexcept { fParam4 = v; }
    [[nodiscard]] std::int32_t Param5() const noexcept { return fParam5; }
    void SetParam5(std::int32_t v) noexcept { fParam5 = v; }
    [[nodiscard]] std::int32_t Param6() const noexcept { return fParam6; }
    void SetParam6(std::int32_t v) noexcept { fParam6 = v; }
    [[nodiscard]] std::int32_t Count() const noexcept { return fCount; }
    void SetCount(std::int32_t v) noexcept { fCount = v; }
    [[nodiscard]] const QString& Text() const noexcept { return fText; }
    void SetText(const QString& v) { fText = v; }
    [[nodiscard]] const QString& Text2() const noexcept { return fText2; }
    void SetText2(const QString& v) { fText2 = v; }
    [[nodiscard]] const QString& Comment() const noexcept { return fComment; }
    void SetComment(const QString& v) { fComment = v; }
    [[nodiscard]] const QString& TargetLabel() const noexcept { return fTargetLabel; }
    void SetTargetLabel(const QString& v) { fTargetLabel = v; }
    [[nodiscard]] const QString& TimeoutLabel() const noexcept { return fTimeoutLabel; }
    void SetTimeoutLabel(const QString& v) { fTimeoutLabel = v; }
    [[nodiscard]] std::int32_t ExtraData() const noexcept { return fExtraData; }
    void SetExtraData(std::int32_t v) noexcept { fExtraData = v; }
    [[nodiscard]] bool EndOfGroup() const noexcept { return fEndOfGroup; }
    void SetEndOfGroup(bool v) noexcept { fEndOfGroup = v; }
    [[nodiscard]] std::uint32_t GroupColor() const noexcept { return fGroupColor; }
    void SetGroupColor(std::uint32_t v) noexcept { fGroupColor = v; }
    [[nodiscard]] bool MarkedForDelete() const noexcept { return fMarkedForDelete; }
    void SetMarkedForDelete(bool v) noexcept { fMarkedForDelete = v; }
    /// Where a list last found the action in its document (-1: nowhere yet). Only a hint: whoever reads it
    /// checks it against the document. Run time only; never copied.
    [[nodiscard]] std::int32_t IndexHint() const noexcept { return fIndexHint; }
    void SetIndexHint(std::int32_t index) const noexcept { fIndexHint = index; }
    [[nodiscard]] std::int32_t Tag() const noexcept { return fTag; }
    void SetTag(std::int32_t v) noexcept { fTag = v; }
    [[nodiscard]] void* TagData() const noexcept { return fTagData; }
    void SetTagData(void* v) noexcept { fTagData = v; }
    [[nodiscard]] const QString& ExecValue() const noexcept { return fExecValue; }
    void SetExecValue(const QString& v) { fExecValue = v; }
    [[nodiscard]] bool Visible() const noexcept { return fVisible; }
    void SetVisible(bool v) noexcept { fVisible = v; }
    [[nodiscard]] TMacroFile* ParentFile() const noexcept { return fParentFile; }

    [[nodiscard]] const QString& LabelName() const noexcept { return fLabelName; }
    /// Fires OnLabelChange(old, new) before storing and, with GroupByLabels, OnLabelChanged(new) after; both
    /// fire even when the label does not change.
    void SetLabelName(const QString& v);
    [[nodiscard]] const QString& Group() const noexcept { return fGroup; }
    void SetGroup(const QString& v);
    [[nodiscard]] bool Expanded() const noexcept { return fExpanded; }
    void SetExpanded(bool v) noexcept { fExpanded = v; }
    [[nodiscard]] bool Enabled() const noexcept { return fEnabled; }
    void SetEnabled(bool v) noexcept { fEnabled = v; }
    [[nodiscard]] bool IsBreakpoint() const noexcept { return fIsBreakpoint; }
    void SetIsBreakpoint(bool v) noexcept { fIsBreakpoint = v; }

    /// The decoded picture of kinds 17, 18, 37 and 40, decoded from `fText` on first use and kept; a null
    /// image for other kinds and when there is no readable picture.
    [[nodiscard]] QImage ImageData() const;
    /// Stores a copy of the picture (null: none) and, for the picture kinds, writes it into `fText` as picture
    /// text without the "<PNG>" prefix.
    void SetImageData(const QImage& bitmap);

    [[nodiscard]] const MacroActionList& TrueSubActions() const noexcept { return fTrueSubActions; }
    [[nodiscard]] MacroActionList& TrueSubActions() noexcept { return fTrueSubActions; }
    /// Replaces the list by deep copies of `list`'s actions, in order.
    void SetTrueSubActions(const MacroActionList& list);
    [[nodiscard]] const MacroActionList& FalseSubActions() const noexcept { return fFalseSubActions; }
    [[nodiscard]] MacroActionList& FalseSubActions() noexcept { return fFalseSubActions; }
    void SetFalseSubActions(const MacroActionList& list);
    void ClearTrueSubActions() { fTrueSubActions.Clear(); }
    void ClearFalseSubActions() { fFalseSubActions.Clear(); }

    // ---- Groups ----

    /// The action leads a group: it has no leader of its own and has a group name (or, with GroupByLabels, a
    /// label, and it does not close its group unless `ignoreEndOfGroup`).
    [[nodiscard]] bool GetIsGroupAction(bool ignoreEndOfGroup) const;
    /// The leader of the action's group: the stored leader, else the action itself when it leads one, else null.
    [[nodiscard]] TMacroAction* GroupAction() const;
    void SetGroupAction(TMacroAction* leader) noexcept { fGroupAction = leader; }
    /// The stored leader, without the leader rule.
    [[nodiscard]] TMacroAction* ChildOfGroup() const noexcept { return fGroupAction; }
    /// A leader that is collapsed or whose next visible action belongs to its group.
    [[nodiscard]] bool IsGroupActionWithChildren() const;
    /// The action has a row and is not hidden inside a collapsed group.
    [[nodiscard]] bool ShowInList() const;

    // ---- Position in the document ----

    /// Index in the owner's list; -1 without owner or when not in the list.
    [[nodiscard]] int ListIndex() const;
    /// 1 plus the number of visible actions before this one in the owner's list (all of them when the action
    /// is not in the list); -1 without owner.
    [[nodiscard]] int LineNumber() const;
    [[nodiscard]] static int GetActionIndex(const TMacroAction* act);

    /// Help topic of the kind's more-info link; empty for most kinds.
    [[nodiscard]] static QString GetHelpTopicForKind(int kind);

    // ---- Persistence (MacroFileIO.cpp; the layout is in MacroFileFormat.h) ----

    /// Appends the action record of the current format, then its sub-action records.
    void SaveToStream(LeWriter& out) const;
    /// The same written to `stream`; false when the device did not take every byte.
    bool SaveToStream(QIODevice& stream) const;
    /// Reads one action record of format LoadFormatVersion into this action, appends its sub-actions and
    /// registers its result variables as known names. False when the record is damaged or ends early; the
    /// caller then frees the action.
    bool LoadFromStream(LeReader& in);
    /// The same from the device's position, which ends behind the record.
    bool LoadFromStream(QIODevice& stream);

    // ---- Members, in their stored order, except that what the passes over every action of a long list
    // read lies together in the first two cache lines: the row pass (kind, fVisible, fParam5, fGroupAction,
    // fLabelName, fGroup), the play-time estimate of the status bar (fDelay, kind, fEnabled, fLabelName),
    // the breakpoint check of the command states (fVisible, fIsBreakpoint) and the list's renumbering of
    // the index hints after a change (fIndexHint). Such a pass is bound by the memory it touches ----

    std::int32_t fDelay = 50;
    TActionType fActionType = kActionTypeNone;
    bool fVisible = false;                   // run time only
    bool fEnabled = true;
    bool fIsBreakpoint = false;
    mutable std::int32_t fIndexHint = -1;    // run time only
    std::int32_t fParam1 = 0;
    std::int32_t fParam2 = 0;
    std::int32_t fParam3 = 0;
    std::int32_t fParam4 = 0;
    std::int32_t fParam5 = 0;
    std::int32_t fParam6 = 0;
    TMacroAction* fGroupAction = nullptr;    // not owned
    QString fLabelName;
    QString fGroup;
    QString fText;
    QString fText2;
    QString fComment;
    QString fTargetLabel;
    QString fTimeoutLabel;
    std::int32_t fCount = 1;
    std::int32_t fExtraData = 0;
    std::int32_t fTag = 0;      // run time only
    void* fTagData = nullptr;   // run time only, not owned
    QString fExecValue;         // run time only
    std::uint32_t fGroupColor = 0;
    bool fEndOfGroup = false;
    bool fExpanded = true;
    TMacroFile* fParentFile = nullptr;       // not owned
    mutable QImage fImageData;               // decoded picture cache
    mutable QImage fTmpImg;                  // picture of the last GetFieldValueBitmap that modifiers replaced
    bool fMarkedForDelete = false;           // run time only
    MacroActionList fTrueSubActions;
    MacroActionList fFalseSubActions;

private:
    void copySubActions(MacroActionList& target, const MacroActionList& source);
    /// Gives every sub-action, at any depth, this action's document: sub-actions belong to the document of
    /// the action that owns them (playback expires their bindings by it), whatever was current when they
    /// were made.
    void adoptSubActions();
    bool loadRecord(LeReader& in, int depth);
};

/// "{#get name}" when `act` has a variable binding for the field, else the decimal form of `value` (list texts).
[[nodiscard]] QString FieldValueOrVariableText(const TMacroAction* act, TActionField field, std::int32_t value);

/// A macro document: the ordered actions the main window shows and the player plays, with the playback
/// settings saved with them.
class TMacroFile
{
public:
    TMacroFile();
    /// Clears the document (freeing its actions); when it is CurrentMacro(), that becomes null.
    ~TMacroFile();
    TMacroFile(const TMacroFile&) = delete;
    TMacroFile& operator=(const TMacroFile&) = delete;

    /// Frees every action and restores the playback settings; file name, loaded flag, bad-files flag, the
    /// embedding action and the counters stay.
    void Clear();

    [[nodiscard]] MacroActionList& ActionList() noexcept { return fActionList; }
    [[nodiscard]] const MacroActionList& ActionList() const noexcept { return fActionList; }
    [[nodiscard]] const QString& FileName() const noexcept { return fFileName; }
    [[nodiscard]] bool Loaded() const noexcept { return fLoaded; }
    [[nodiscard]] bool HasBadFiles() const noexcept { return fHasBadFiles; }
    [[nodiscard]] std::int32_t LoadedVisibleCount() const noexcept { return fLoadedVisibleCount; }
    [[nodiscard]] TDateTime CreateDate() const noexcept { return fCreateDate; }

    [[nodiscard]] std::uint16_t CmdExtraData() const noexcept { return fCmdExtraData; }
    void SetCmdExtraData(std::uint16_t v) noexcept { fCmdExtraData = v; }
    [[nodiscard]] std::int32_t Speed() const noexcept { return fSpeed; }
    void SetSpeed(std::int32_t v) noexcept { fSpeed = v; }
    [[nodiscard]] TPathMode PathMode() const noexcept { return fPathMode; }
    void SetPathMode(TPathMode v) noexcept { fPathMode = v; }
    [[nodiscard]] bool SaveMousePath() const noexcept { return fSaveMousePath; }
    void SetSaveMousePath(bool v) noexcept { fSaveMousePath = v; }
    [[nodiscard]] bool RelativeMouseMove() const noexcept { return fRelativeMouseMove; }
    void SetRelativeMouseMove(bool v) noexcept { fRelativeMouseMove = v; }
    [[nodiscard]] std::int32_t DocRepeatCount() const noexcept { return fDocRepeatCount; }
    void SetDocRepeatCount(std::int32_t v) noexcept { fDocRepeatCount = v; }
    [[nodiscard]] std::int32_t PlayPosition() const noexcept { return fPlayPosition; }
    void SetPlayPosition(std::int32_t v) noexcept { fPlayPosition = v; }
    [[nodiscard]] std::int32_t InitRepeatCount() const noexcept { return fInitRepeatCount; }
    void SetInitRepeatCount(std::int32_t v) noexcept { fInitRepeatCount = v; }
    [[nodiscard]] TMacroAction* ParentAction() const noexcept { return fParentAction; }
    void SetParentAction(TMacroAction* v) noexcept { fParentAction = v; }

    /// The set of kinds that are listed and played (bit k: kind k).
    [[nodiscard]] std::uint64_t ActiveActions() const noexcept { return fActiveActions; }
    void SetActiveActions(std::uint64_t v) noexcept { fActiveActions = v; }
    /// Whether actions of `kind` are listed and played; False for kinds outside 0..45.
    [[nodiscard]] bool IsKindActive(int kind) const noexcept;

    // The list filter of the main window: groups of kinds switched together.
    [[nodiscard]] bool ShowMouseMoves() const noexcept;
    void SetShowMouseMoves(bool v) noexcept;
    [[nodiscard]] bool ShowMouseClicks() const noexcept;
    void SetShowMouseClicks(bool v) noexcept;
    [[nodiscard]] bool ShowKeys() const noexcept;
    void SetShowKeys(bool v) noexcept;
    [[nodiscard]] bool ShowSleeps() const noexcept;
    void SetShowSleeps(bool v) noexcept;
    [[nodiscard]] bool ShowFocus() const noexcept;
    void SetShowFocus(bool v) noexcept;
    [[nodiscard]] bool ShowNotifs() const noexcept;
    void SetShowNotifs(bool v) noexcept;

    // ---- Searches. Indexes are list indexes; -1 or null when nothing is found. ----

    /// Resolves a jump target at `curIndex`: empty or "$NEXT" curIndex + 1, "$START" 0, "$END" the action
    /// count, "$THIS" curIndex, "$NONE" -1, anything else the first action with that label.
    [[nodiscard]] int FindActionWithLabelEx(const QString& s, int curIndex) const;
    /// FindActionWithLabelEx with the labels looked up in `Labels` (FirstLabelIndexes), for callers that resolve
    /// many targets of an unchanged list.
    [[nodiscard]] int FindActionWithLabelEx(const QString& s, int curIndex, const QHash<QString, int>& Labels) const;
    /// Every label of the list with the index of the first action carrying it.
    [[nodiscard]] QHash<QString, int> FirstLabelIndexes() const;
    /// First index from `fromIndex` on whose label equals `s` (case-sensitive).
    [[nodiscard]] int FindActionWithLabel(const QString& s, int fromIndex) const;
    /// Prefix searches (case-sensitive) forwards or backwards from `fromIndex`, continuing round the list when
    /// `wrap`.
    [[nodiscard]] int FindActionWithLabelPart(const QString& s, int fromIndex, bool wrap) const;
    [[nodiscard]] int FindActionWithLabelPartBack(const QString& s, int fromIndex, bool wrap) const;
    [[nodiscard]] int FindActionWithCommentPart(const QString& s, int fromIndex, bool wrap) const;
    [[nodiscard]] int FindActionWithCommentPartBack(const QString& s, int fromIndex, bool wrap) const;
    /// First action from `fromIndex` on with a comment equal to `s`; with an empty `s` any comment.
    [[nodiscard]] int FindActionWithComment(const QString& s, int fromIndex) const;
    /// List index of the `ln`-th visible action (from 1).
    [[nodiscard]] int FindActionAtLineNumber(int ln) const;
    /// First action whose group name equals `group`; null for an empty name.
    [[nodiscard]] TMacroAction* FindGroupAction(const QString& group) const;
    /// The nearest enabled window-change action before `index`.
    [[nodiscard]] TMacroAction* GetWindowForAction(int index) const;
    [[nodiscard]] TMacroAction* GetWindowForAction(const TMacroAction* act) const;

    /// Some visible action is a breakpoint.
    [[nodiscard]] bool HasBreakpoints() const;
    /// "(position / visible count)", preceded by the embedding document's status when this document is
    /// embedded by an action of a document other than CurrentMacro().
    [[nodiscard]] QString PlayStatus() const;

    // ---- Persistence (MacroFileIO.cpp) ----

    /// Writes the document in the current format and replaces the file as a whole (the previous file stays
    /// when writing fails); once written, remembers the name unless `InternalSave`. False when the file was
    /// not written, with the system's reason in `error` (when given); the name then stays as it was.
    bool SaveToFile(const QString& AFileName, bool InternalSave = false, QString* error = nullptr);
    /// Writes the whole file image to `device`; false when the device did not take every byte.
    bool SaveToDevice(QIODevice& device) const;
    /// Appends the display header and records of the displays given to SetSysInfoDisplays.
    static void SaveSysInfo(LeWriter& out);
    /// Reads a macro file of any format version, appending its actions (callers clear the document first)
    /// and firing the loader events. Loaded() becomes true only when every announced action was read.
    void LoadFromFile(const QString& AFileName);
    /// The same over a file image in memory; the file name stays.
    void LoadFromData(const QByteArray& data);

    // ---- Members ----

    MacroActionList fActionList;
    QString fFileName;
    bool fLoaded = false;
    TDateTime fCreateDate = 0;
    std::uint16_t fCmdExtraData = 0;
    TPathMode fPathMode = kPathModeAsRecorded;
    std::uint64_t fActiveActions = kDefaultActiveActions;
    bool fSaveMousePath = true;
    std::int32_t fSpeed = 100;
    std::int32_t fDocRepeatCount = 1;
    bool fRelativeMouseMove = false;
    bool fHasBadFiles = false;
    TMacroAction* fParentAction = nullptr; // not owned
    std::int32_t fLoadedVisibleCount = 0;
    std::int32_t fPlayPosition = 0;
    std::int32_t fInitRepeatCount = 0;

    /// Every kind 0..45 except the transient kind 13.
    static constexpr std::uint64_t kDefaultActiveActions = 0x3FFFFFFFDFFFull;

private:
    void loadData(const QByteArray& data);
    bool allKindBits(std::uint64_t bits) const noexcept { return (fActiveActions & bits) == bits; }
    void setKindBits(std::uint64_t bits, bool on) noexcept;
    /// FindActionWithLabelEx's special targets; `findLabel()` answers a label name.
    template <class FindLabel>
    int findTarget(const QString& s, int curIndex, FindLabel findLabel) const;
};

} // namespace qv
