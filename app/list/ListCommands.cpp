// SPDX-License-Identifier: GPL-3.0-or-later
// The list's editing of the document: the undo engine and the list editor it drives, the Undo and Redo
// captions that follow the engine, the editing commands (insert, delete, edit, edit all selected, go to line,
// select all), the insert menus and the list's context menu, and the one place where every command's state is
// applied.
#include "app/list/ListCommands.h"

#include "ai/AIEngine.h"
#include "ai/AIPresets.h"
#include "app/list/ActionClipboard.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ActionListView.h"
#include "app/list/ActionMoves.h"
#include "app/list/FindReplace.h"
#include "app/list/ListHeaderSearch.h"
#include "app/list/MainActionList.h"
#include "app/list/UndoReplay.h"
#include "app/settings/AppSettings.h"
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
#include <QTimer>
#include <QToolButton>


#include <algorithm>
#include <optional>

namespace qv {

ListCommands::ListCommands(TListCommandsHost host) : m_host(std::move(host))
{
    Q_ASSERT(m_host.Window != nullptr && m_host.List != nullptr && m_host.Document != nullptr);
    CreateEditing();
    CreateEditCommands();
    CreateClipboard();
    CreateGroupCommands();
    CreateSearch();
}

ListCommands::~ListCommands()
{
    // The list outlives this part: it keeps nothing that points into it.
    m_undoEngine->SetOnChange({});
    ActionListController& list = m_host.List->Controller();
    list.SetUndoEngine(nullptr);
    list.Hooks().ExecuteSetVariable = nullptr;
    m_host.List->ListView().Delegate()->IsCut = nullptr;
}

void ListCommands::CreateEditing()
{
    IMainActionList& list = *m_host.List;
    m_undoEngine = std::make_unique<TUndoEngine>();
    list.Controller().SetUndoEngine(m_undoEngine.get());
    ActionListEditorHooks hooks;
    hooks.ForgetPausedAction = [this](TMacroAction* action) {
        Player* player = m_host.CurrentPlayer();
        if (player == nullptr)
            return;
        if (player->PausedOnAct == action)
            player->PausedOnAct = nullptr;
        if (player->PauseEndAct == action)
            player->PauseEndAct = nullptr;
    };
    hooks.RemoveFromCutList = [this](TMacroAction* action) {
        if (m_clipboard != nullptr)
            m_clipboard->RemoveFromCutList(action);
    };
    m_editor = std::make_unique<ActionListEditor>(list.Controller(), *m_undoEngine, std::move(hooks));
    // An inserted set-variable action runs at once, so that its variable exists for the editors that follow.
    list.Controller().Hooks().ExecuteSetVariable = [this](TMacroAction* action) {
        if (Player* player = m_host.CurrentPlayer())
            player->ExecuteSetVariable(action, nullptr);
    };
    // The window's members go while the engine still reports: nothing is shown once the window has gone.
    m_undoEngine->SetOnChange([this](TUndoEngine* sender) {
        if (!m_host.Destroyed())
            DoUndoChange(sender);
    });
}

TMacroAction* ListCommands::InsertActionEx(std::unique_ptr<TMacroAction> Action, bool Multi, bool AddUndo,
                                           bool ShowInList)
{
    return m_editor->InsertActionEx(std::move(Action), Multi, AddUndo, ShowInList);
}

bool ListCommands::DeleteAction(TMacroAction* Action, int Index, int Row, bool AddUndo, bool KeepMembers)
{
    return m_editor->DeleteAction(Action, Index, Row, AddUndo, KeepMembers);
}

int ListCommands::DeleteSelectedActions()
{
    return m_editor->DeleteSelectedActions();
}

bool ListCommands::SelectionHasMousePath() const
{
    return m_host.List->Controller().SelectionHasMousePath();
}

void ListCommands::DoUndoChange(TUndoEngine* Sender)
{
    if (Sender == nullptr)
        return;
    // Inside a list update (a paste, an undo or redo of many steps, each of which reports here) the captions
    // and the command states are brought up to date once, at its end (UpdateCommandStates): each refresh
    // translates the captions and reads the whole document and the window's commands.
    ActionListController& list = m_host.List->Controller();
    if (list.InListUpdate() && Sender == m_undoEngine.get()) {
        m_undoCaptionsPending = true;
        list.CommandStatesChanged();
        return;
    }
    refreshUndoCaptions(*Sender);
    // Whether a step may be taken now also depends on the run: the command states decide.
    if (!m_host.Initializing())
        UpdateCommandStates();
}

void ListCommands::refreshUndoCaptions(const TUndoEngine& engine)
{
    m_undoCaptionsPending = false;
    if (QAction* undo = m_host.Undo)
        undo->setText(UndoCaption(475, engine.UndoActionName()));
    if (QAction* redo = m_host.Redo)
        redo->setText(UndoCaption(476, engine.RedoActionName()));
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

/// The engine that runs actions of an AI kind; null when there is none.
std::shared_ptr<TAIEngine> aiEngineOfKind(int kind)
{
    if (kind == 33)
        return std::dynamic_pointer_cast<TAIEngine>(TextEngine(DefAITextEngine()));
    if (kind == 44)
        return std::dynamic_pointer_cast<TAIEngine>(CUAEngine(QString()));
    return std::dynamic_pointer_cast<TAIEngine>(ImageEngine(QString()));
}

} // namespace

QAction* ListCommands::EditCommand(const QString& name) const
{
    return m_host.Window->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

QAction* ListCommands::MakeCommand(const QString& name, const QString& caption, std::function<void()> execute)
{
    QWidget* window = m_host.Window;
    auto* action = new QAction(caption, window);
    action->setObjectName(name);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this,
            [this, execute = std::move(execute)] { m_host.RunCommand(execute); });
    window->addAction(action);
    return action;
}

void ListCommands::MakeCommands(std::span<const TNamedCommand> rows, QMenu* menu)
{
    for (const TNamedCommand& row : rows) {
        QAction* action = MakeCommand(QLatin1String(row.Name), UiText(row.TextId),
                                      [this, execute = row.Execute] { (this->*execute)(); });
        if (row.Shortcut != QKeyCombination())
            action->setShortcut(QKeySequence(row.Shortcut));
        if (menu != nullptr)
            menu->addAction(action);
    }
}

void ListCommands::CreateEditCommands()
{
    const TNamedCommand commands[] = {
        {"DelAct", 403, &ListCommands::DelActExecute, Qt::Key_Delete},
        {"EditDlgAct", 401, &ListCommands::EditDlgActExecute},
        {"EditSelDlgAct", 402, &ListCommands::EditSelDlgActExecute},
        {"GoToLineAct", 515, &ListCommands::GoToLineActExecute, Qt::ALT | Qt::Key_G},
        {"SelectAllAct", 428, &ListCommands::SelectAllActExecute},
    };
    MakeCommands(commands);
    // Delete and Select all act on the list; their keys reach the list first (ActListCommandKey).
    EditCommand(QStringLiteral("DelAct"))->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    QWidget* window = m_host.Window;
    InsertPopup = new QMenu(window);
    InsertPopup->setObjectName(QStringLiteral("InsertPopup"));
    for (std::size_t g = 0; g < kInsertMenus.size(); ++g) {
        m_insertMenus[g] = InsertPopup->addMenu(QString::fromUtf16(kInsertMenus[g].caption));
        m_insertMenus[g]->setObjectName(QStringLiteral("%1Popup").arg(QLatin1String(kInsertMenus[g].item)));
        m_insertMenus[g]->menuAction()->setObjectName(QLatin1String(kInsertMenus[g].item));
    }
    QMenu* misc = m_insertMenus[4];
    QMenu* deprecated = nullptr;
    for (const TInsertCommand& c : InsertCommands()) {
        QAction* action =
            MakeCommand(QLatin1String(c.Name), commandCaption(c), [this, kind = c.Kind] { InsertAction(kind); });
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
    QWidget* bar = m_host.ButtonBar;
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

    ListPopup = new QMenu(window);
    ListPopup->setObjectName(QStringLiteral("ListPopup"));
    ListPopupItem("EditItem", EditCommand(QStringLiteral("EditDlgAct")));
    ListPopup->addAction(EditCommand(QStringLiteral("EditSelDlgAct")));
    ListPopup->addAction(EditCommand(QStringLiteral("DelAct")));
    ListPopup->addSeparator();
    QAction* insertItem = ListPopup->addMenu(InsertPopup);
    insertItem->setObjectName(QStringLiteral("InsertActItem"));
    insertItem->setText(QStringLiteral("Insert"));
    ListPopupItem("RecInsertItem", m_host.RecInsert);
    ListPopupItem("RecSmartInsertItem", m_host.RecSmartInsert);
    // The paste item follows here once the clipboard commands exist (CreateClipboard).
    ListPopup->addSeparator()->setObjectName(QStringLiteral("PasteSepItem"));
    ListPopup->addAction(EditCommand(QStringLiteral("SelectAllAct")));
    ListPopup->addAction(EditCommand(QStringLiteral("GoToLineAct")));
    ListPopup->addSeparator();
    ListPopupItem("PlayPosItem", m_host.PlayPos);
    ListPopup->addAction(m_host.PlaySel);
    ListPopupItem("PlayToPosItem", m_host.PlayToPos);

    // The list's own keys and clicks.
    ActionListView& view = m_host.List->ListView();
    connect(&view, &ActionListView::CommandKey, this, [this](ActionListView::ListCommand command) {
        m_host.RunCommand([this, command] {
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
        m_host.RunCommand([this, pos] { InsertPopup->popup(pos); });
    });
    connect(&view, &ActionListView::ContextMenuRequested, this, [this](bool onRow, const QPoint& pos) {
        m_host.RunCommand([this, onRow, pos] { (onRow ? ListPopup : InsertPopup)->popup(pos); });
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
        if (const TMacroAction* current = m_host.List->Controller().CurrentAction();
            column == 1 && current != nullptr && !current->Enabled())
            m_host.ShowHint(UiText(kTextDisabledHint), kHintTagDisabled);
    });
    connect(&view, &ActionListView::LetterTyped, this, [this](const QString& text) {
        m_host.RunCommand([this, text] {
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

QAction* ListCommands::ListPopupItem(const char* name, QAction* command, QAction* before)
{
    auto* item = new QAction(command->text(), ListPopup);
    item->setObjectName(QLatin1String(name));
    const auto follow = [item, command] {
        item->setEnabled(command->isEnabled());
        item->setText(command->text());
        item->setIcon(command->icon());
        // The item shows the command's key; the key itself acts through the command, not through the item.
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setShortcut(command->shortcut());
    };
    follow();
    connect(command, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, command, &QAction::trigger);
    ListPopup->insertAction(before, item);
    return item;
}

void ListCommands::SetEditorTargetWindow()
{
    platform::IWindows& windows = *m_host.Platform->windows;
    TOSXWindowInfo target;
    bool found = false;
    if (m_host.Document->IsKindActive(kWindowChange)) {
        const MacroActionList& list = m_host.Document->ActionList();
        const TMacroAction* current = m_host.List->Controller().CurrentAction();
        const int start = current != nullptr ? m_host.List->Controller().IndexOfAction(current) : list.Count() - 1;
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

void ListCommands::InsertAction(int Kind)
{
    if (isAIKind(Kind)) {
        const std::shared_ptr<TAIEngine> engine = aiEngineOfKind(Kind);
        if (engine == nullptr || !engine->IsConfigured()) {
            m_host.CurrentPlayer()->DoNeedAIConfig(Kind, engine);
            return;
        }
    }
    SetEditorTargetWindow();
    bool multi = false;
    std::unique_ptr<TMacroAction> action;
    m_host.RunModal([&] {
        action = ExecuteNewActionDialog(TActionType(Kind), multi, false);
        return true;
    });
    TMacroAction* added = InsertActionEx(std::move(action), multi, true, true);
    if (added != nullptr && EditorContext().OnShowActionOverlay)
        EditorContext().OnShowActionOverlay(*added);
}

void ListCommands::InsertPresetAction(int Kind, const TNewActionPreset& Preset)
{
    TNewActionPreset& preset = EditorContext().NewActionPreset;
    preset = Preset;
    preset.Active = true;
    InsertAction(Kind);
    EditorContext().NewActionPreset.Active = false;
}

void ListCommands::CreateLblClick()
{
    const int tag = m_host.HintTag();
    m_host.RunCommand([this, tag] {
        ActionListController& list = m_host.List->Controller();
        if (tag == kHintTagMissingLoop) {
            // A repeat of the whole macro behind the last action: once more for every line of the data list
            // played last (twice when none was read), then on to the end.
            const int lines = m_host.CurrentPlayer()->LastTotalLinesCount;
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
    m_host.HideHint();
}

void ListCommands::DelActExecute()
{
    if (m_host.List->SelectedRows().empty() || m_host.List->ListView().IsEditing())
        return;
    if (m_host.Settings->ShowDelDlg) {
        CheckBoxDlgRequest question;
        question.Caption = UiText(21);
        question.Text = UiText(34);
        question.CheckText = UiText(18);
        question.ButtonNames = {UiText(12), UiText(13)};
        question.ButtonValues = {mrYes, mrNo};
        question.DefaultResult = mrYes;
        const CheckBoxDlgAnswer answer = m_host.Dialogs->ShowCheckBoxDlg(question);
        if (answer.Result != mrYes)
            return;
        if (answer.Checked)
            m_host.Settings->ShowDelDlg = false;
    }
    const int row = DeleteSelectedActions();
    m_host.List->SelectAndShowRow(std::min(row, m_host.List->RowCount() - 1));
    m_host.SetModified(true);
    m_host.UpdateUI();
}

std::unique_ptr<TMacroAction> ListCommands::EditCopyOf(TMacroAction* action, bool& hasPath)
{
    ActionListController& list = m_host.List->Controller();
    auto copy = std::make_unique<TMacroAction>(m_host.Document);
    copy->Assign(action);
    const int index = list.IndexOfAction(action);
    const int end = list.MousePathEndIndex(action);
    hasPath = action->ActionType() == ak::MouseMove && end > index;
    if (hasPath) {
        // The whole recorded path as one move: to its last point, in its whole time.
        const TMacroAction* last = m_host.Document->ActionList()[end];
        copy->SetParam3(last->Param1());
        copy->SetParam4(last->Param2());
        const std::int64_t duration = m_host.CurrentPlayer()->MousePathDuration(index, m_host.Document);
        copy->SetDelay(std::int32_t(std::min<std::int64_t>(duration, std::numeric_limits<std::int32_t>::max())));
    }
    emit list.ScrollToRow(list.RowOfAction(action));
    SetEditorTargetWindow();
    return copy;
}

bool ListCommands::AskRemovePath()
{
    ButtonsDlgRequest question;
    question.Caption = UiText(21);
    question.Text = UiText(36);
    question.ButtonNames = {UiText(12), UiText(13)};
    question.ButtonValues = {mrYes, mrNo};
    question.DefaultResult = mrYes;
    return m_host.Dialogs->ShowButtonsDlg(question) == kYes;
}

bool ListCommands::RunEditor(TMacroAction& copy, const QString& caption)
{
    // The action the copy goes back into stays alive only while no command runs.
    return m_host.RunModal([&] { return ExecuteEditActionDialog(copy, caption, false); });
}

void ListCommands::EditDlgActExecute()
{
    ActionListController& list = m_host.List->Controller();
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
        m_host.CurrentPlayer()->ExecuteSetVariable(action, nullptr);
    list.RefreshRow(action, -1);
    if (EditorContext().OnShowActionOverlay)
        EditorContext().OnShowActionOverlay(*action);
    m_host.SetModified(true);
    m_host.UpdateUI();
}

void ListCommands::EditSelDlgActExecute()
{
    ActionListController& list = m_host.List->Controller();
    TMacroAction* templ = list.CurrentAction();
    if (templ == nullptr)
        return;
    bool templHasPath = false;
    std::unique_ptr<TMacroAction> copy = EditCopyOf(templ, templHasPath);
    if (!RunEditor(*copy, UiText(721)) || copy->IsEqual(templ))
        return;
    const bool removePaths = !SelectionHasMousePath() || AskRemovePath();
    PendingModifiers().Clear();

    MacroActionList& actions = m_host.Document->ActionList();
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
    m_host.SetModified(true);
    m_host.UpdateUI();
}

void ListCommands::GoToLineActExecute()
{
    InputBoxRequest request;
    request.Caption = UiText(1873);
    request.Prompt = UiText(1874);
    const std::optional<QString> answer = m_host.Dialogs->ShowInputBox(request);
    if (!answer)
        return;
    bool ok = false;
    const int line = answer->trimmed().toInt(&ok);
    if (ok && line > 0)
        m_host.List->Controller().GoToLine(line);
}

void ListCommands::SelectAllActExecute()
{
    if (QAction* self = EditCommand(QStringLiteral("SelectAllAct")); self != nullptr && !self->isEnabled())
        return;
    if (m_host.List->RowCount() > 0)
        m_host.List->Controller().SelectRange(0, m_host.List->RowCount() - 1);
}

// ==== Command states ====================================================================================

TCommandStateInput ListCommands::CommandStateInput(std::optional<bool> HasBreakpoints) const
{
    const ActionListController& list = m_host.List->Controller();
    TCommandStateInput in;
    m_host.WindowState(in);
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
    in.HasBreakpoints = HasBreakpoints ? *HasBreakpoints : m_host.Document->HasBreakpoints();
    in.SelectionInOneGroup = list.SelectionInOneGroup();
    // Without a breakpoint in the document the selection holds none either: no walk over a long selection.
    in.SelectionHasBreakpoint = in.HasBreakpoints && list.SelectionHasBreakpoint();
    in.CurrentRowEnabled = list.CurrentRowEnabled();
    in.CurrentRowInGroup = list.CurrentRowInGroup();
    if (ClipboardHasActions) {
        in.ClipboardHasActions = ClipboardHasActions();
    } else if (const QClipboard* clipboard = QGuiApplication::clipboard()) {
        const QMimeData* mime = clipboard->mimeData();
        in.ClipboardHasActions = mime != nullptr && mime->hasFormat(QStringLiteral("QVXCLBFMT"));
    }
    in.CanOptimizeSelection = CanOptimizeSelection && in.Rows >= 2 && CanOptimizeSelection();
    in.ShowDepActs = m_host.Settings->ShowDepActs;
    in.CanUndo = m_undoEngine != nullptr && m_undoEngine->CanUndo();
    in.CanRedo = m_undoEngine != nullptr && m_undoEngine->CanRedo();
    return in;
}

void ListCommands::UpdateCommandStates(std::optional<bool> HasBreakpoints)
{
    if (m_undoCaptionsPending && m_undoEngine)
        refreshUndoCaptions(*m_undoEngine);
    QWidget* window = m_host.Window;
    // Each refresh sets a hundred targets by name; a search of the window's whole tree for each would cost
    // more than the states themselves. A target found once is kept while it lives and keeps its name (a
    // command is preferred to a tool button of the same name, as the search prefers it). Names this window
    // has no target for are told apart by one walk of the tree per refresh, not by two searches each.
    std::optional<QSet<QString>> names;
    const auto target = [&](const QString& name) -> QObject* {
        if (const auto it = m_stateTargets.constFind(name);
            it != m_stateTargets.constEnd() && *it != nullptr && (*it)->objectName() == name)
            return *it;
        if (!names) {
            names.emplace();
            for (const QObject* o : window->findChildren<QObject*>())
                if (qobject_cast<const QAction*>(o) != nullptr || qobject_cast<const QToolButton*>(o) != nullptr)
                    names->insert(o->objectName());
        }
        if (!names->contains(name))
            return nullptr;
        QObject* found = window->findChild<QAction*>(name);
        if (found == nullptr)
            found = window->findChild<QToolButton*>(name);
        if (found != nullptr)
            m_stateTargets.insert(name, found);
        return found;
    };
    const auto command = [&](const QString& name) {
        auto* action = qobject_cast<QAction*>(target(name));
        return action != nullptr ? action : window->findChild<QAction*>(name);
    };
    const std::vector<TTargetState> states = ComputeCommandStates(CommandStateInput(HasBreakpoints));
    for (const TTargetState& s : states) {
        QObject* named = target(s.Name);
        if (auto* action = qobject_cast<QAction*>(named)) {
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
        } else if (auto* button = qobject_cast<QToolButton*>(named)) {
            if (!s.Runs.isEmpty())
                if (QAction* runs = command(s.Runs);
                    runs != nullptr && button->defaultAction() != runs) {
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
                if (const QAction* shows = command(s.CaptionOf))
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
        m_host.UpdatePopupSeparators(menu);
    for (QMenu* menu : m_insertMenus)
        m_host.UpdatePopupSeparators(menu);
    HideEditHints();
}

void ListCommands::WindowRefreshed()
{
    if (m_selectionRefresh != nullptr)
        m_selectionRefresh->stop();
}

void ListCommands::HideEditHints()
{
    if (!m_host.HintTag)
        return;
    // The panel alone: the update notification posted beside these hints still answers a click by its kind.
    const int tag = m_host.HintTag();
    if (tag >= 10 && tag <= 13)
        m_host.HideHintPanelAlone();
}

} // namespace qv
