// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's editing of the document: the undo engine and the list editor it drives, the Undo and
// Redo captions that follow the engine, the editing commands (insert, delete, edit, edit all selected, go to
// line, select all), the insert menus and the list's context menu, and the one place where every command's
// state is applied.
#include "app/MainWindow.h"

#include "app/document/SiblingExport.h"
#include "ai/AIEngine.h"
#include "ai/AIPresets.h"
#include "app/list/ActionClipboard.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ActionListView.h"
#include "app/list/FindRepDlg.h"
#include "app/shell/HintPanel.h"
#include "app/list/MainActionList.h"
#include "dialogs/EditorRegistry.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/Player.h"
#include "engine/screen/WindowUtils.h"
#include "model/ActionFields.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/ParamModifiers.h"
#include "model/Translate.h"
#include "model/UndoEngine.h"
#include "platform/Platform.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QToolButton>

#include <algorithm>

namespace qv {

void TqvMainFMX::CreateEditing()
{
    m_undoEngine = std::make_unique<TUndoEngine>();
    m_list->Controller().SetUndoEngine(m_undoEngine.get());
    ActionListEditorHooks hooks;
    hooks.ForgetPausedAction = [this](TMacroAction* action) {
        if (m_player == nullptr)
            return;
        if (m_player->PausedOnAct == action)
            m_player->PausedOnAct = nullptr;
        if (m_player->PauseEndAct == action)
            m_player->PauseEndAct = nullptr;
    };
    hooks.RemoveFromCutList = [this](TMacroAction* action) {
        if (m_clipboard != nullptr)
            m_clipboard->RemoveFromCutList(action);
    };
    m_editor = std::make_unique<ActionListEditor>(m_list->Controller(), *m_undoEngine, std::move(hooks));
    // An inserted set-variable action runs at once, so that its variable exists for the editors that follow.
    m_list->Controller().Hooks().ExecuteSetVariable = [this](TMacroAction* action) {
        if (m_player != nullptr)
            m_player->ExecuteSetVariable(action, nullptr);
    };
    // The engine outlives the window's body: it clears itself (and reports) while the members go.
    m_undoEngine->SetOnChange([this](TUndoEngine* sender) {
        if (!m_destroyed)
            DoUndoChange(sender);
    });
}

TMacroAction* TqvMainFMX::InsertActionEx(std::unique_ptr<TMacroAction> Action, bool Multi, bool AddUndo,
                                         bool ShowInList)
{
    return m_editor->InsertActionEx(std::move(Action), Multi, AddUndo, ShowInList);
}

bool TqvMainFMX::DeleteAction(TMacroAction* Action, int Index, int Row, bool AddUndo, bool KeepMembers)
{
    return m_editor->DeleteAction(Action, Index, Row, AddUndo, KeepMembers);
}

int TqvMainFMX::DeleteSelectedActions()
{
    return m_editor->DeleteSelectedActions();
}

bool TqvMainFMX::SelectionHasMousePath() const
{
    return m_list->Controller().SelectionHasMousePath();
}

void TqvMainFMX::DoUndoChange(TUndoEngine* Sender)
{
    if (Sender == nullptr)
        return;
    if (QAction* undo = Command(TCommand::Undo)) {
        undo->setEnabled(Sender->CanUndo());
        undo->setText(UndoCaption(475, Sender->UndoActionName()));
    }
    if (QAction* redo = Command(TCommand::Redo)) {
        redo->setEnabled(Sender->CanRedo());
        redo->setText(UndoCaption(476, Sender->RedoActionName()));
    }
}

// ==== The editing commands ==============================================================================

namespace {

constexpr int kLexiburstPhrase = 36;
constexpr int kWindowChange = 8;
constexpr int kRepeat = 12;
/// The hints whose create link inserts an action: a data list without a loop, a missing window action.
constexpr int kHintTagMissingLoop = 8;
constexpr int kHintTagWindowFocus = 9;
/// High half of a repeat action's delay word: after the repetitions, on to the macro's end.
constexpr std::uint16_t kAfterRepeatsToEnd = 3;
/// The hint after an action was disabled by a double-click on its icon.
constexpr int kHintTagDisabled = 11;
constexpr int kTextDisabledHint = 2046;
/// Question answers of the path confirmation.
constexpr TModalResult kYes = mrYes;

/// One editing command: name, caption text, shortcut and handler.
struct TEditCommandRow {
    const char* name;
    int textId;
    QKeyCombination shortcut;
    void (TqvMainFMX::*execute)();
};

const std::array<TEditCommandRow, 5> kEditCommands = {{
    {"DelAct", 403, Qt::Key_Delete, &TqvMainFMX::DelActExecute},
    {"EditDlgAct", 401, QKeyCombination(), &TqvMainFMX::EditDlgActExecute},
    {"EditSelDlgAct", 402, QKeyCombination(), &TqvMainFMX::EditSelDlgActExecute},
    {"GoToLineAct", 515, Qt::ALT | Qt::Key_G, &TqvMainFMX::GoToLineActExecute},
    {"SelectAllAct", 428, QKeyCombination(), &TqvMainFMX::SelectAllActExecute},
}};

/// The insert submenus: object names of the menu (insert menu item and ribbon popup) and of its ribbon button.
struct TInsertMenuRow {
    const char* item;
    const char* button;
    const char16_t* caption;
};
const std::array<TInsertMenuRow, 6> kInsertMenus = {{
    {"MouseActsItem", "MouseRibbonBtn", u"Mouse"},
    {"KeyActsItem", "KeyRibbonBtn", u"Keyboard"},
    {"WaitActsItem", "WaitRibbonBtn", u"Wait"},
    {"ScreenActsItem", "FindRibbonBtn", u"Screen"},
    {"MiscActsItem", "MiscRibbonBtn", u"Variables and flow"},
    {"AppActsItem", "AppRibbonBtn", u"Programs"},
}};

QString commandCaption(const TInsertCommand& c)
{
    return c.TextId != 0 ? UiText(c.TextId) : QStringLiteral("AI - edit image");
}

bool isAIKind(int kind)
{
    return kind == 33 || kind == 37 || kind == 38 || kind == 40 || kind == 44;
}

/// Whether the engine that runs actions of an AI kind is there and set up.
bool aiEngineConfigured(int kind)
{
    std::shared_ptr<TAIEngine> engine;
    if (kind == 33)
        engine = std::dynamic_pointer_cast<TAIEngine>(TextEngine(DefAITextEngine()));
    else if (kind == 44)
        engine = std::dynamic_pointer_cast<TAIEngine>(CUAEngine(QString()));
    else
        engine = std::dynamic_pointer_cast<TAIEngine>(ImageEngine(QString()));
    return engine != nullptr && engine->IsConfigured();
}

} // namespace

QAction* TqvMainFMX::EditCommand(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TqvMainFMX::RunCommand(const std::function<void()>& command, TBusyRule rule)
{
    // While a dialog edits an action or a document loads, a command is taken as handled and nothing runs:
    // clearing the list would free the action the dialog writes back into, or the group leader the loader
    // links members to, and a playback would nest inside the dialog's event loop.
    if (rule == TBusyRule::Swallow && Busy())
        return;
    command();
}

void TqvMainFMX::BusyChanged()
{
    if (m_destroyed)
        return;
    if (m_list != nullptr)
        m_list->SetAcceptsInput(!Playing() && !fRecording && !IsLoading);
    // The find dialog does not wait for the user modally: it takes no replacement into a loading document.
    if (m_findRepDlg != nullptr)
        m_findRepDlg->setEnabled(!IsLoading);
    if (!isInitializing)
        UpdateActions();
}

void TqvMainFMX::CreateEditCommands()
{
    const auto makeCommand = [this](const QString& name, const QString& caption, std::function<void()> run) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] { RunCommand(run); });
        addAction(action);
        return action;
    };
    for (const TEditCommandRow& row : kEditCommands) {
        QAction* action = makeCommand(QLatin1String(row.name), UiText(row.textId),
                                      [this, execute = row.execute] { (this->*execute)(); });
        if (row.shortcut != QKeyCombination())
            action->setShortcut(QKeySequence(row.shortcut));
    }
    // Delete and Select all act on the list; their keys reach the list first (ActListCommandKey).
    EditCommand(QStringLiteral("DelAct"))->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    InsertPopup = new QMenu(this);
    InsertPopup->setObjectName(QStringLiteral("InsertPopup"));
    for (std::size_t g = 0; g < kInsertMenus.size(); ++g) {
        m_insertMenus[g] = InsertPopup->addMenu(QString::fromUtf16(kInsertMenus[g].caption));
        m_insertMenus[g]->setObjectName(QStringLiteral("%1Popup").arg(QLatin1String(kInsertMenus[g].item)));
        m_insertMenus[g]->menuAction()->setObjectName(QLatin1String(kInsertMenus[g].item));
    }
    QMenu* misc = m_insertMenus[4];
    QMenu* deprecated = nullptr;
    for (const TInsertCommand& c : InsertCommands()) {
        QAction* action = makeCommand(QLatin1String(c.Name), commandCaption(c), [this, kind = c.Kind] { InsertAction(kind); });
        if (c.Deprecated) {
            if (deprecated == nullptr) {
                misc->addSeparator()->setObjectName(QStringLiteral("ParamSepItem"));
                deprecated = misc->addMenu(UiText(892));
                deprecated->menuAction()->setObjectName(QStringLiteral("ParamMenuItem"));
            }
            deprecated->addAction(action);
        } else {
            m_insertMenus[std::size_t(c.Group)]->addAction(action);
        }
    }

    // The edit panel's buttons: each insert group opens its menu right below itself; the edit button runs
    // Edit or Edit all selected.
    auto* bar = m_recBtn->parentWidget();
    auto* barLayout = qobject_cast<QHBoxLayout*>(bar->layout());
    // Behind the play button and its menu arrow.
    const int at = barLayout->indexOf(bar->findChild<QToolButton*>(QStringLiteral("PlayPopupBtn1"))) + 1;
    EditActBtn = new QToolButton(bar);
    EditActBtn->setObjectName(QStringLiteral("EditActBtn"));
    EditActBtn->setDefaultAction(EditCommand(QStringLiteral("EditDlgAct")));
    barLayout->insertWidget(at, EditActBtn);
    for (std::size_t g = 0; g < kInsertMenus.size(); ++g) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QLatin1String(kInsertMenus[g].button));
        button->setText(m_insertMenus[g]->title());
        QMenu* menu = m_insertMenus[g];
        connect(button, &QToolButton::clicked, this, [button, menu] {
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        barLayout->insertWidget(at + 1 + int(g), button);
    }

    ListPopup = new QMenu(this);
    ListPopup->setObjectName(QStringLiteral("ListPopup"));
    ListPopupItem("EditItem", EditCommand(QStringLiteral("EditDlgAct")));
    ListPopup->addAction(EditCommand(QStringLiteral("EditSelDlgAct")));
    ListPopup->addAction(EditCommand(QStringLiteral("DelAct")));
    ListPopup->addSeparator();
    QAction* insertItem = ListPopup->addMenu(InsertPopup);
    insertItem->setObjectName(QStringLiteral("InsertActItem"));
    insertItem->setText(QStringLiteral("Insert"));
    ListPopupItem("RecInsertItem", Command(TCommand::RecInsert));
    ListPopupItem("RecSmartInsertItem", Command(TCommand::RecSmartInsert));
    // The paste item follows here once the clipboard commands exist (CreateClipboard).
    ListPopup->addSeparator()->setObjectName(QStringLiteral("PasteSepItem"));
    ListPopup->addAction(EditCommand(QStringLiteral("SelectAllAct")));
    ListPopup->addAction(EditCommand(QStringLiteral("GoToLineAct")));
    ListPopup->addSeparator();
    ListPopupItem("PlayPosItem", Command(TCommand::PlayPos));
    ListPopup->addAction(Command(TCommand::PlaySel));
    ListPopupItem("PlayToPosItem", Command(TCommand::PlayToPos));

    // The list's own keys and clicks.
    ActionListView& view = m_list->ListView();
    connect(&view, &ActionListView::CommandKey, this, [this](ActionListView::ListCommand command) {
        RunCommand([this, command] {
            const char* name = nullptr;
            switch (command) {
            case ActionListView::ListCommand::SelectAll: name = "SelectAllAct"; break;
            case ActionListView::ListCommand::Copy: name = "EditCopyAct"; break;
            case ActionListView::ListCommand::Cut: name = "EditCutAct"; break;
            case ActionListView::ListCommand::Paste: name = "EditPasteAct"; break;
            case ActionListView::ListCommand::Delete: name = "DelAct"; break;
            }
            if (QAction* action = EditCommand(QLatin1String(name)); action != nullptr && action->isEnabled())
                action->trigger();
        });
    });
    connect(&view, &ActionListView::InsertKeyPressed, this, [this](const QPoint& pos) {
        RunCommand([this, pos] { InsertPopup->popup(pos); });
    });
    connect(&view, &ActionListView::ContextMenuRequested, this, [this](bool onRow, const QPoint& pos) {
        RunCommand([this, onRow, pos] { (onRow ? ListPopup : InsertPopup)->popup(pos); });
    });
    connect(&view, &ActionListView::ReturnPressed, this, [this] {
        if (QAction* edit = EditCommand(QStringLiteral("EditDlgAct")); edit->isEnabled())
            edit->trigger();
    });
    connect(&view, &ActionListView::ActionDoubleClicked, this, [this](int column, int) {
        const char* name = column == 0 ? "ToggleBreakpointAct" : column == 1 ? "EnDisAct" : "EditDlgAct";
        QAction* action = EditCommand(QLatin1String(name));
        if (action == nullptr || !action->isEnabled())
            return;
        action->trigger();
        // How to undo it, when the double-click on the icon left the action disabled.
        if (const TMacroAction* current = m_list->Controller().CurrentAction();
            column == 1 && current != nullptr && !current->Enabled())
            ShowHintPanel(UiText(kTextDisabledHint), QString(), kHintTagDisabled);
    });
    connect(&view, &ActionListView::LetterTyped, this, [this](const QString& text) {
        RunCommand([this, text] {
            if (!EditCommand(QStringLiteral("InsertClickAct"))->isEnabled())
                return;
            TNewActionPreset preset;
            preset.Count = 1;
            if (text == QLatin1String("c")) {
                InsertPresetAction(ak::MouseClick, preset);
            } else if (text == QLatin1String("d")) {
                preset.Count = 2;
                InsertPresetAction(ak::MouseClick, preset);
            } else if (text == QLatin1String("r")) {
                preset.Param1 = 1;
                InsertPresetAction(ak::MouseClick, preset);
            } else if (KeyActionList) {
                KeyActionList(text);
            }
        });
    });
}

QAction* TqvMainFMX::ListPopupItem(const char* name, QAction* command, QAction* before)
{
    auto* item = new QAction(command->text(), ListPopup);
    item->setObjectName(QLatin1String(name));
    const auto follow = [item, command] {
        item->setEnabled(command->isEnabled());
        item->setText(command->text());
        item->setIcon(command->icon());
    };
    follow();
    connect(command, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, command, &QAction::trigger);
    ListPopup->insertAction(before, item);
    return item;
}

void TqvMainFMX::SetEditorTargetWindow()
{
    platform::IWindows& windows = *m_services.Platform->windows;
    TOSXWindowInfo target;
    bool found = false;
    if (m_document->IsKindActive(kWindowChange)) {
        const MacroActionList& list = m_document->ActionList();
        const TMacroAction* current = m_list->Controller().CurrentAction();
        const int start = current != nullptr ? m_list->Controller().IndexOfAction(current) : list.Count() - 1;
        for (int i = start; i >= 0; --i) {
            const TMacroAction* a = list[i];
            if (a->ActionType() != kWindowChange || !a->Enabled())
                continue;
            const QString app = a->GetFieldValueText(Field::AppOrFile);
            target = FindWindowByName(windows, app, a->GetFieldValueText(Field::WindowTitle));
            if (target.WID < 0)
                target = FindWindowByName(windows, app, QStringLiteral("*"));
            found = target.WID >= 0;
            break;
        }
    }
    if (!found)
        target = FrontmostOtherWindow(windows);
    EditorContext().TargetWindow = target;
}

void TqvMainFMX::InsertAction(int Kind)
{
    if (isAIKind(Kind) && !aiEngineConfigured(Kind)) {
        m_player->DoNeedAIConfig(Kind);
        return;
    }
    SetEditorTargetWindow();
    bool multi = false;
    std::unique_ptr<TMacroAction> action;
    {
        const TBusyScope busy = DialogScope();
        action = ExecuteNewActionDialog(TActionType(Kind), multi, false);
    }
    TMacroAction* added = InsertActionEx(std::move(action), multi, true, true);
    if (added != nullptr && EditorContext().OnShowActionOverlay)
        EditorContext().OnShowActionOverlay(*added);
}

void TqvMainFMX::InsertPresetAction(int Kind, const TNewActionPreset& Preset)
{
    TNewActionPreset& preset = EditorContext().NewActionPreset;
    preset = Preset;
    preset.Active = true;
    InsertAction(Kind);
    EditorContext().NewActionPreset.Active = false;
}

void TqvMainFMX::CreateLblClick()
{
    const int tag = HintTag();
    RunCommand([this, tag] {
        ActionListController& list = m_list->Controller();
        if (tag == kHintTagMissingLoop) {
            // A repeat of the whole macro behind the last action: once more for every line of the data list
            // played last (twice when none was read), then on to the end.
            const int lines = m_player->LastTotalLinesCount;
            TNewActionPreset preset;
            preset.Text = QStringLiteral("$START");
            preset.Param1 = 1;
            preset.Delay = MakeLong(lines > 0 ? lines - 1 : 2, kAfterRepeatsToEnd);
            list.SelectRow(list.RowCount() - 1, true);
            InsertPresetAction(kRepeat, preset);
        } else if (tag == kHintTagWindowFocus && list.RowCount() > 0) {
            // A window action at the very start, so the macro sets its window before anything else.
            list.SelectRow(-1, false);
            m_editor->InsertFirst = true;
            InsertAction(kWindowChange);
            m_editor->InsertFirst = false;
        }
    });
    HideHintPanel();
}

void TqvMainFMX::DelActExecute()
{
    if (m_list->SelectedRows().empty() || m_list->ListView().IsEditing())
        return;
    if (m_settings.ShowDelDlg) {
        CheckBoxDlgRequest question;
        question.Caption = UiText(21);
        question.Text = UiText(34);
        question.CheckText = UiText(18);
        question.ButtonNames = {UiText(12), UiText(13)};
        question.ButtonValues = {mrYes, mrNo};
        question.DefaultResult = mrYes;
        const CheckBoxDlgAnswer answer = dialogs().ShowCheckBoxDlg(question);
        if (answer.Result != mrYes)
            return;
        if (answer.Checked)
            m_settings.ShowDelDlg = false;
    }
    const int row = DeleteSelectedActions();
    m_list->SelectAndShowRow(std::min(row, m_list->RowCount() - 1));
    SetModified(true);
    UpdateUI();
}

std::unique_ptr<TMacroAction> TqvMainFMX::EditCopyOf(TMacroAction* action, bool& hasPath)
{
    ActionListController& list = m_list->Controller();
    auto copy = std::make_unique<TMacroAction>(m_document.get());
    copy->Assign(action);
    const int index = list.IndexOfAction(action);
    const int end = list.MousePathEndIndex(action);
    hasPath = action->ActionType() == ak::MouseMove && end > index;
    if (hasPath) {
        // The whole recorded path as one move: to its last point, in its whole time.
        const TMacroAction* last = m_document->ActionList()[end];
        copy->SetParam3(last->Param1());
        copy->SetParam4(last->Param2());
        copy->SetDelay(std::int32_t(std::min<std::int64_t>(m_player->MousePathDuration(index, m_document.get()),
                                                           std::numeric_limits<std::int32_t>::max())));
    }
    emit list.ScrollToRow(list.RowOfAction(action));
    SetEditorTargetWindow();
    return copy;
}

bool TqvMainFMX::AskRemovePath()
{
    ButtonsDlgRequest question;
    question.Caption = UiText(21);
    question.Text = UiText(36);
    question.ButtonNames = {UiText(12), UiText(13)};
    question.ButtonValues = {mrYes, mrNo};
    question.DefaultResult = mrYes;
    return dialogs().ShowButtonsDlg(question) == kYes;
}

bool TqvMainFMX::RunEditor(TMacroAction& copy, const QString& caption)
{
    // The action the copy goes back into stays alive only while no command runs.
    const TBusyScope busy = DialogScope();
    return ExecuteEditActionDialog(copy, caption, false);
}

void TqvMainFMX::EditDlgActExecute()
{
    ActionListController& list = m_list->Controller();
    TMacroAction* action = list.CurrentAction();
    if (action == nullptr || action->ActionType() == kLexiburstPhrase)
        return;
    bool hasPath = false;
    std::unique_ptr<TMacroAction> copy = EditCopyOf(action, hasPath);
    if (!RunEditor(*copy, QString()))
        return;
    if (!hasPath) {
        m_editor->AssignEdited(*action, *copy);
    } else if (AskRemovePath()) {
        m_editor->AssignEdited(*action, *copy);
        // The path's points go without undo steps: the history's indexes no longer hold.
        const int index = list.IndexOfAction(action);
        if (list.MousePathEndIndex(action) > index && DeleteAction(nullptr, index + 1, -1, false, false))
            m_undoEngine->Clear();
    }
    if (action->ActionType() == ak::SetVariable)
        m_player->ExecuteSetVariable(action, nullptr);
    list.RefreshRow(action, -1);
    if (EditorContext().OnShowActionOverlay)
        EditorContext().OnShowActionOverlay(*action);
    SetModified(true);
    UpdateUI();
}

void TqvMainFMX::EditSelDlgActExecute()
{
    ActionListController& list = m_list->Controller();
    TMacroAction* templ = list.CurrentAction();
    if (templ == nullptr)
        return;
    bool templHasPath = false;
    std::unique_ptr<TMacroAction> copy = EditCopyOf(templ, templHasPath);
    if (!RunEditor(*copy, UiText(721)) || copy->IsEqual(templ))
        return;
    const bool removePaths = !SelectionHasMousePath() || AskRemovePath();
    PendingModifiers().Clear();

    MacroActionList& actions = m_document->ActionList();
    bool removed = false;
    // Deletes the hidden points behind a changed move one by one (its group's members stay).
    const auto dropPath = [&](TMacroAction* move) {
        const int index = list.IndexOfAction(move);
        while (index + 1 < actions.Count() && list.MousePathEndIndex(move) > index)
            removed = DeleteAction(nullptr, index + 1, -1, false, true) || removed;
    };
    std::vector<int> rows = list.SelectedRows();
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        TMacroAction* action = list.ActionOfRow(*it);
        if (action == nullptr || action == templ || (!removePaths && action->ActionType() == ak::MouseMove))
            continue;
        const TActionType kind = action->ActionType();
        if (action->AssignCompatibleChanges(copy.get(), templ) && action->ActionType() == ak::MouseMove)
            dropPath(action);
        // The steps find their actions by position and kind.
        removed = removed || action->ActionType() != kind;
        list.RefreshRow(action, -1);
    }
    // The template is a selected move too: with No it stays as it was, with Yes its path goes as well (its
    // values now describe the whole path as one move).
    if (!templHasPath || removePaths) {
        m_editor->AssignEdited(*templ, *copy);
        if (templHasPath)
            dropPath(templ);
        list.RefreshRow(templ, -1);
    }
    if (removed)
        m_undoEngine->Clear();
    SetModified(true);
    UpdateUI();
}

void TqvMainFMX::GoToLineActExecute()
{
    InputBoxRequest request;
    request.Caption = UiText(1873);
    request.Prompt = UiText(1874);
    const std::optional<QString> answer = dialogs().ShowInputBox(request);
    if (!answer)
        return;
    bool ok = false;
    const int line = answer->trimmed().toInt(&ok);
    if (ok && line > 0)
        m_list->Controller().GoToLine(line);
}

void TqvMainFMX::SelectAllActExecute()
{
    if (QAction* self = EditCommand(QStringLiteral("SelectAllAct")); self != nullptr && !self->isEnabled())
        return;
    if (m_list->RowCount() > 0)
        m_list->Controller().SelectRange(0, m_list->RowCount() - 1);
}

// ==== Command states ====================================================================================

TCommandStateInput TqvMainFMX::CommandStateInput() const
{
    const ActionListController& list = m_list->Controller();
    TCommandStateInput in;
    in.Recording = fRecording;
    in.Playing = m_player->Playing();
    in.Paused = m_player->Paused();
    in.CanRecord = CanRecord();
    in.IsEmpty = IsEmpty();
    in.Modified = Modified();
    in.Rows = list.RowCount();
    in.CurrentRow = list.GridRow();
    in.Selected = int(list.SelectedRows().size());
    if (const TMacroAction* current = list.CurrentAction()) {
        in.HasCurrentAction = true;
        in.CurrentIsCollapsedLeader = current->GetIsGroupAction(false) && !current->Expanded();
        in.CurrentIsBreakpoint = current->IsBreakpoint();
        in.CurrentActionEnabled = current->Enabled();
        in.CurrentIsWindowChange = current->ActionType() == kWindowChange;
    }
    in.HasBreakpoints = m_document->HasBreakpoints();
    in.SelectionInOneGroup = list.SelectionInOneGroup();
    in.SelectionHasBreakpoint = list.SelectionHasBreakpoint();
    in.CurrentRowEnabled = list.CurrentRowEnabled();
    in.CurrentRowInGroup = list.CurrentRowInGroup();
    if (ClipboardHasActions) {
        in.ClipboardHasActions = ClipboardHasActions();
    } else if (const QClipboard* clipboard = QGuiApplication::clipboard()) {
        const QMimeData* mime = clipboard->mimeData();
        in.ClipboardHasActions = mime != nullptr && mime->hasFormat(QStringLiteral("QVXCLBFMT"));
    }
    in.CanOptimizeSelection = CanOptimizeSelection && in.Rows >= 2 && CanOptimizeSelection();
    in.ExportFolderKnown = !m_sibling->ExportPath().isEmpty();
    in.ExportExitMode = (CmdExtraData & CmdBit::ExportAndQuit) != 0;
    in.Hidden = fDoHidden;
    in.ShowDepActs = m_settings.ShowDepActs;
    return in;
}

void TqvMainFMX::UpdateCommandStates()
{
    if (isInitializing && Command(TCommand::Play) == nullptr)
        return;
    const std::vector<TTargetState> states = ComputeCommandStates(CommandStateInput());
    for (const TTargetState& s : states) {
        if (QAction* action = findChild<QAction*>(s.Name)) {
            if (s.Enabled)
                action->setEnabled(*s.Enabled);
            if (s.Visible)
                action->setVisible(*s.Visible);
            if (s.Checked) {
                action->setCheckable(true);
                action->setChecked(*s.Checked);
            }
            if (s.CaptionId != 0)
                action->setText(UiText(s.CaptionId));
            if (s.Tag >= 0)
                action->setProperty("tag", s.Tag);
        } else if (auto* button = findChild<QToolButton*>(s.Name)) {
            if (!s.Runs.isEmpty())
                if (QAction* runs = findChild<QAction*>(s.Runs); runs != nullptr && button->defaultAction() != runs) {
                    // The button keeps every action it was given and offers them as a menu: drop the old one.
                    if (QAction* before = button->defaultAction())
                        button->removeAction(before);
                    button->setDefaultAction(runs);
                }
            if (s.Enabled && button->defaultAction() == nullptr)
                button->setEnabled(*s.Enabled);
            if (s.Visible)
                button->setVisible(*s.Visible);
            if (s.Tag >= 0)
                button->setProperty("tag", s.Tag);
            if (!s.CaptionOf.isEmpty())
                if (const QAction* shows = findChild<QAction*>(s.CaptionOf))
                    button->setText(shows->text());
        } else if (!IsTargetNotBuilt(s.Name)) {
            // A rule whose target is missing would be lost without a word.
            static QSet<QString> reported;
            if (!reported.contains(s.Name)) {
                reported.insert(s.Name);
                qWarning("command states: no target named %s", qPrintable(s.Name));
            }
        }
    }
    for (QMenu* menu : {ListPopup, InsertPopup})
        UpdatePopupSeparators(menu);
    for (QMenu* menu : m_insertMenus)
        UpdatePopupSeparators(menu);
    HideEditHints();
}

void TqvMainFMX::HideEditHints()
{
    if (HintPanel == nullptr)
        return;
    // The panel alone: the update notification posted beside these hints still answers a click by its kind.
    const int tag = HintPanel->HintTag();
    if (tag >= 10 && tag <= 13)
        HintPanel->HideHintPanel();
}

} // namespace qv
