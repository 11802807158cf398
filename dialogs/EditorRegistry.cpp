// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorRegistry.h"

#include "dialogs/EditorContext.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/PlaceholderDlg.h"
// waits, jumps, repeat and web extraction
#include "dialogs/GotoDlg.h"
#include "dialogs/HTTPReqDlg.h"
#include "dialogs/RepeatDlg.h"
#include "dialogs/SleepDlg.h"
#include "dialogs/WaitTimeDlg.h"
#include "dialogs/CalcDlg.h"
#include "dialogs/CharsDlg.h"
#include "dialogs/ParamModifierDlgs.h"
#include "dialogs/SetVarDlg.h"
#include "dialogs/VarCondDlg.h"
// file paths: save variable, data lists, run program, embed macro
#include "dialogs/ExecMacroDlg.h"
#include "dialogs/LoopTextDlg.h"
#include "dialogs/RunDlg.h"
#include "dialogs/SaveFileMacroDlg.h"
// keys, hot keys, the pixel colour and the waits for an event
#include "dialogs/HotkeyDlg.h"
#include "dialogs/KeyDlg.h"
#include "dialogs/PixelDlg.h"
#include "dialogs/WaitEventDlgs.h"
// notification and message box
#include "dialogs/MessageDlgs.h"
// mouse click, move and wheel, and the image and barcode capture
#include "dialogs/GetImageDlg.h"
#include "dialogs/MouseBtnDlg.h"
#include "dialogs/MouseMoveDlg.h"
// window change, screen change, OCR text search and text capture
#include "dialogs/OcrDlgs.h"
#include "dialogs/WaitScreenChangeDlg.h"
#include "dialogs/WindowDlg.h"
// picture search and SmartClick
#include "dialogs/FindPicDlg.h"
#include "dialogs/SmartClickDlg.h"
// the AI editors
#include "dialogs/AIDlgs.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/DialogOwner.h"

#include <array>

namespace qv {

namespace {

// Maps an action's kind number to its editor and runs that editor modally on an action. A constant
// table names the editor of each kind, a second list supplies factories, and a process-wide copy
// joins the two and lets factories be replaced at run time. Creating and editing both look up the
// row, build the editor, give it an action, run it and save only on acceptance. A new action is
// returned to the caller, while an edit works on a copy that is assigned over the original. Both
// finish by bringing the main window to the front.
constexpr int kFirstKind = -1;
// Kinds 0 to kMaxActionType are one more than that number and kind -1 adds another: 45 + 2 = 47
// rows.
constexpr int kRowCount = kMaxActionType + 2; // -1..45

// clang-format off
constexpr std::array<EditorRow, kRowCount> kEditorTable{{
    {-1, nullptr,                nullptr,            nullptr},
    { 0, "TMouseMoveDlg",        "move",             nullptr},
    { 1, "TMouseBtnDlg",         "click",            nullptr},
    { 2, "TMouseWheelDlg",       "wheel",            nullptr},
    { 3, "TMouseBtnDlg",         "click",            nullptr},
    { 4, "TKeyDlg",              "key",              nullptr},
    { 5, "TKeyDlg",              "key",              nullptr},
    { 6, "TCharsDlg",            "text",             nullptr},
    { 7, "TSleepDlg",            "wait",             nullptr},
    { 8, "TWindowDlg",           "window",           nullptr},
    { 9, "TPixelDlg",            "pixel",            nullptr},
    {10, "TCharsDlg",            "text",             nullptr},
    {11, "TGotoDlg",             "goto",             nullptr},
    {12, "TRepeatDlg",           "repeat",           nullptr},
    {13, "THotkeyDlg",           "hk",               nullptr},
    {14, "TWaitKeyDlg",          "waitkey",          nullptr},
    {15, "TWaitTextDlg",         "waittext",         nullptr},
    {16, "TRunDlg",              "run",              nullptr},
    {17, "TFindPicDlg",          "findpic",          nullptr},
    {18, "TSmartClickDlg",       "smartclick",       nullptr},
    {19, "TWaitFileDlg",         "waitfile",         nullptr},
    {20, "TOCRDlg",              "ocr",              nullptr},
    {21, "TRandomDlg",           "random",           nullptr},
    {22, "TIncDlg",              "inc",              nullptr},
    {23, "TLoopTextParamDlg",    "paramlist",        nullptr},
    {24, "TSetVarDlg",           "setvar",           nullptr},
    {25, "TGetVarDlg",           "getvar",           nullptr},
    {26, "TVarCondDlg",          "cond",             nullptr},
    {27, "TGetTextDlg",          "textcapture",      nullptr},
    {28, "TGetImageDlg",         "bitmapcapture",    nullptr},
    {29, "TGetBQRCodeDlg",       "barcode",          nullptr},
    {30, "TNotifDlg",            "notification",     nullptr},
    {31, "TMsgBoxDlg",           "msgbox",           nullptr},
    {32, "TExecMacroDlg",        "embed",            nullptr},
    {33, "TOpenAITextDlg",       "ai_text",          nullptr},
    {34, nullptr,                nullptr,            nullptr},
    {35, "TCalcDlg",             "calc",             nullptr},
    {36, nullptr,                nullptr,            nullptr},
    {37, "TOAIPicDlg",           "ai_image",         nullptr},
    {38, "TOAIGenPicDlg",        "ai_imagegenerate", nullptr},
    {39, "TSaveFileMacroDlg",    "save",             nullptr},
    {40, "TOAIEditPicDlg",       "ai",               nullptr},
    {41, "TWaitScreenChangeDlg", "waitchange",       nullptr},
    {42, "THTTPReqDlg",          "httpreq",          nullptr},
    {43, "TLoopTextDlg",         "datalist",         nullptr},
    {44, "TAIMouseDlg",          "aimouse",          nullptr},
    {45, "TWaitTimeDlg",         "waittime",         nullptr},
}};
// clang-format on

template <typename Editor>
std::unique_ptr<TMacroDlg> makeEditor()
{
    // Each instantiation has the same signature and returns the base class pointer, so its address
    // can stand in the list below as a factory.
    return std::make_unique<Editor>();
}

/// The editors built so far, by kind; a row of the table above without factory takes its factory from here.
struct BuiltEditor {
    // Entries are found by searching for the kind, so their order is free, unlike that of the
    // table above.
    int kind;
    // One class may serve several kinds: 1 and 3 both make a TMouseBtnDlg.
    TEditorFactory factory;
};
// clang-format off
constexpr BuiltEditor kBuiltEditors[]{
    // waits, jumps, repeat and web extraction
    { 7, &makeEditor<TSleepDlg>},
    {11, &makeEditor<TGotoDlg>},
    {12, &makeEditor<TRepeatDlg>},
    {42, &makeEditor<THTTPReqDlg>},
    {45, &makeEditor<TWaitTimeDlg>},
    // text output, variables, parameter modifiers, condition and calculation
    { 6, &makeEditor<TCharsDlg>},
    {10, &makeEditor<TCharsDlg>},
    {21, &makeEditor<TRandomDlg>},
    {22, &makeEditor<TIncDlg>},
    {24, &makeEditor<TSetVarDlg>},
    {25, &makeEditor<TGetVarDlg>},
    {26, &makeEditor<TVarCondDlg>},
    {35, &makeEditor<TCalcDlg>},
    // file paths: save variable, data lists, run program, embed macro
    {16, &makeEditor<TRunDlg>},
    {23, &makeEditor<TLoopTextParamDlg>},
    {32, &makeEditor<TExecMacroDlg>},
    {39, &makeEditor<TSaveFileMacroDlg>},
    {43, &makeEditor<TLoopTextDlg>},
    // keys, hot keys, the pixel colour and the waits for an event
    { 4, &makeEditor<TKeyDlg>},
    { 5, &makeEditor<TKeyDlg>},
    { 9, &makeEditor<TPixelDlg>},
    {13, &makeEditor<THotkeyDlg>},
    {14, &makeEditor<TWaitKeyDlg>},
    {15, &makeEditor<TWaitTextDlg>},
    {19, &makeEditor<TWaitFileDlg>},
    // notification and message box
    {30, &makeEditor<TNotifDlg>},
    {31, &makeEditor<TMsgBoxDlg>},
    // mouse click, move and wheel, and the image and barcode capture
    { 0, &makeEditor<TMouseMoveDlg>},
    { 1, &makeEditor<TMouseBtnDlg>},
    { 2, &makeEditor<TMouseWheelDlg>},
    { 3, &makeEditor<TMouseBtnDlg>},
    {28, &makeEditor<TGetImageDlg>},
    {29, &makeEditor<TGetBQRCodeDlg>},
    // window change, screen change, OCR text search and text capture
    { 8, &makeEditor<TWindowDlg>},
    {20, &makeEditor<TOCRDlg>},
    {27, &makeEditor<TGetTextDlg>},
    {41, &makeEditor<TWaitScreenChangeDlg>},
    // picture search and SmartClick
    {17, &makeEditor<TFindPicDlg>},
    {18, &makeEditor<TSmartClickDlg>},
    // the AI editors
    {33, &makeEditor<TOpenAITextDlg>},
    {37, &makeEditor<TOAIPicDlg>},
    {38, &makeEditor<TOAIGenPicDlg>},
    {40, &makeEditor<TOAIEditPicDlg>},
    {44, &makeEditor<TAIMouseDlg>},
};
// clang-format on

constexpr bool tableInKindOrder()
{
    // Row 0 must hold kind -1 and row 46 kind 45, because look-ups compute the index from the kind
    // and do not search.
    for (int i = 0; i < kRowCount; ++i)
        if (kEditorTable[std::size_t(i)].kind != i + kFirstKind)
            return false;
    return true;
}
// Stops the build when a row is inserted or swapped out of place; otherwise a kind would silently
// open its neighbour's editor.
static_assert(tableInKindOrder(), "one editor row per kind, in kind order");

/// The kind whose data-list editor opens for an existing kind-23 action marked as a data list.
constexpr int kDataListKind = 43;

/// The factory of the table's row `index`, or of its built editor.
TEditorFactory builtInFactory(std::size_t index)
{
    const EditorRow& row = kEditorTable[index];
    // A factory in the table itself wins. A row without a class name has no editor, so its null
    // factory is returned without a search.
    if (row.factory || !row.className)
        return row.factory;
    for (const BuiltEditor& built : kBuiltEditors)
        if (built.kind == row.kind)
            return built.factory;
    // A named editor without a factory gives null, which CreateEditor answers with the placeholder
    // dialog.
    return nullptr;
}

std::array<EditorRow, kRowCount>& rows()
{
    // The changeable copy is made once, on first use. kEditorTable stays constant, so the built-in
    // factory can still be worked out after a replacement.
    static std::array<EditorRow, kRowCount> table = [] {
        std::array<EditorRow, kRowCount> out = kEditorTable;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i].factory = builtInFactory(i);
        return out;
    }();
    return table;
}

// Uses the context's runner when one is bound and otherwise waits in QDialog::exec. Callers
// compare the result with QDialog::Accepted alone, so any other value counts as cancelled.
int runModal(TMacroDlg& editor)
{
    const auto& runner = EditorContext().RunModal;
    return runner ? runner(editor) : editor.exec();
}

void bringMainWindowToFront()
{
    if (const auto& front = EditorContext().BringMainWindowToFront)
        front();
}

} // namespace

// Returns null for a kind out of range and for one without an editor (-1, 34 and 36). The row
// belongs to the process-wide table, so the pointer stays valid and shows a factory set later.
const EditorRow* FindEditorRow(int kind, const TMacroAction* edited)
{
    // Has to come before the index is computed: kind -2 would give -1, which wraps to a huge
    // std::size_t.
    if (kind < kFirstKind || kind > kMaxActionType)
        return nullptr;
    // Only the high word counts: a Param5 of 0x00010000 leads to row 43. Without an action to look
    // at, as for a new one, kind 23 keeps its own editor.
    if (kind == 23 && edited && HiWord(edited->Param5()) == 1)
        kind = kDataListKind;
    const EditorRow& row = rows()[std::size_t(kind - kFirstKind)];
    return row.className ? &row : nullptr;
}

// A null factory restores the built-in one, and a kind out of range is ignored. A kind without a
// class name, such as 34, stays without an editor whatever is set here, because FindEditorRow goes
// by the class name.
void SetEditorFactory(int kind, TEditorFactory factory)
{
    if (kind < kFirstKind || kind > kMaxActionType)
        return;
    const auto index = std::size_t(kind - kFirstKind);
    rows()[index].factory = factory ? factory : builtInFactory(index);
}

// Returns an editor that is built, parented and has its help keyword, but has no action yet.
// Reparenting passes the window flags along because setParent without them would make the dialog a
// child widget inside its owner instead of a window.
std::unique_ptr<TMacroDlg> CreateEditor(const EditorRow& row)
{
    std::unique_ptr<TMacroDlg> editor = row.factory ? row.factory() : std::make_unique<TPlaceholderDlg>(row.kind);
    // Over the window it was opened from, so that a pinned main window does not cover it.
    if (QWidget* owner = DialogOwner())
        editor->setParent(owner, editor->windowFlags());
    // Runs after construction and parenting, and before the callers hand over an action.
    editor->FormCreate();
    editor->SetHelpKeyword(QString::fromLatin1(row.helpKeyword));
    return editor;
}

// Makes the variable that receives an action's result known by name. It reads the action's stored
// fields, so it must run after the editor has saved into them.
void RegisterResultVariableName(const TMacroAction& Action)
{
    QString name;
    // The name lives in one of two places depending on the kind: the target label or the text
    // field. Kinds not listed register nothing.
    switch (Action.ActionType()) {
    case 33: case 35: case 37: case 38: case 39: case 40: case 42:
        name = Action.TargetLabel();
        break;
    case 24: case 27: case 28: case 29:
        name = Action.GetFieldValueText(Field::Text);
        break;
    default:
        return;
    }
    if (!name.isEmpty())
        VariableStore().AddVarName(name);
}

// The caller owns the returned action; null means the user cancelled.
std::unique_ptr<TMacroAction> ExecuteNewActionDialog(TActionType Kind, bool& Multi, bool IsDev)
{
    // Set first, so that it is false on every path except an accepted editor that left more than
    // one extra action.
    Multi = false;
    const EditorRow* row = FindEditorRow(Kind);
    // A kind without an editor gives a bare action at once: no question is asked and the preset is
    // not applied.
    if (!row) {
        auto action = std::make_unique<TMacroAction>();
        action->SetActionType(Kind);
        bringMainWindowToFront();
        return action;
    }
    std::unique_ptr<TMacroDlg> editor = CreateEditor(*row);
    editor->SetIsNewAction(true);
    Translate(editor.get());

    auto action = std::make_unique<TMacroAction>();
    action->SetActionType(Kind);
    TEditorContext& context = EditorContext();
    // Applied before the editor receives the action, so the editor starts from these values. Each
    // field is written, zeros included: a preset that sets just Text also sets Count and Delay to
    // 0.
    if (const TNewActionPreset& preset = context.NewActionPreset; preset.Active) {
        action->SetText(preset.Text);
        action->SetParam1(preset.Param1);
        action->SetParam2(preset.Param2);
        action->SetParam3(preset.Param3);
        action->SetParam4(preset.Param4);
        action->SetCount(preset.Count);
        action->SetDelay(preset.Delay);
    }
    editor->SetMacroAction(action.get());
    editor->SetIsDevAction(IsDev);

    if (runModal(*editor) == QDialog::Accepted) {
        // Saving comes first because RegisterResultVariableName below reads the name from the
        // saved action.
        editor->SaveMacroAction();
        editor->StoreVariableBindings();
        Multi = EditorContext().MultiActions.size() > 1;
        RegisterResultVariableName(*action);
    } else {
        action.reset();
    }
    // The editor is gone before the main window is raised, so the hook does not run with the
    // dialog still in existence.
    editor.reset();
    bringMainWindowToFront();
    return action;
}

// Returns true only when the user accepted. On cancel, or for a kind without an editor, Action
// keeps its content.
bool ExecuteEditActionDialog(TMacroAction& Action, const QString& Caption, bool IsDev)
{
    bool result = false;
    if (const EditorRow* row = FindEditorRow(Action.ActionType(), &Action)) {
        std::unique_ptr<TMacroDlg> editor = CreateEditor(*row);
        Translate(editor.get());
        // The editor works on this copy, so cancelling needs no undo: the copy is simply dropped.
        auto copy = std::make_unique<TMacroAction>();
        copy->Assign(&Action);
        // Comes after Translate, so the caller's caption has the last word on the title; an empty
        // one keeps the editor's own.
        if (!Caption.isEmpty())
            editor->setWindowTitle(Caption);
        editor->SetMacroAction(copy.get());
        editor->SetIsDevAction(IsDev);
        result = runModal(*editor) == QDialog::Accepted;
        if (result) {
            editor->SaveMacroAction();
            editor->StoreVariableBindings();
            // The original changes only here, once the editor has written everything to the copy.
            Action.Assign(copy.get());
            RegisterResultVariableName(Action);
        }
        // Detaches the editor before the copy is freed; in the other order it would hold a
        // dangling pointer while it is hidden and destroyed.
        editor->SetMacroAction(nullptr);
        copy.reset();
        editor->hide();
        editor.reset();
    }
    // Outside the branch, so it also runs when the kind has no editor.
    bringMainWindowToFront();
    return result;
}

} // namespace qv
