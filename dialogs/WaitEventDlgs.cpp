// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/WaitEventDlgs.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/PathFields.h"
#include "dialogs/SearchFrame.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/ExHotkeyEdit.h"
#include "model/ui/VarRichEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace qv {

namespace {

// Text numbers.
constexpr int kTextWaitKeyCaption = 835;
constexpr int kTextWaitKeyDescription = 836;
constexpr int kTextWaitKeyInput = 837;
constexpr int kTextWaitKeyFound = 838;
constexpr int kTextWaitKeyTimeout = 843;
constexpr int kTextWaitTextCaption = 840;
constexpr int kTextWaitTextDescription = 839;
constexpr int kTextWaitTextInput = 841;
constexpr int kTextWaitTextFound = 1094;
constexpr int kTextWaitTextTimeout = 842;
constexpr int kTextWaitFileCaption = 1260;
constexpr int kTextWaitFileDescription = 1261;
constexpr int kTextWaitFileInput = 1262;
constexpr int kTextWaitFileWatch = 1263;
constexpr int kTextFirstChange = 1264;
constexpr int kTextWaitFileFound = 1274;
/// Our own wording: no text of the table names a file that did not change in time.
constexpr int kTextWaitFileTimeout = 1268;

} // namespace

// ---- the three ----

TWaitEventDlg::TWaitEventDlg(int kind, int captionTextId, QWidget* parent)
    : TMacroDlg(parent), m_kind(kind)
{
    setWindowTitle(UiText(captionTextId));
    SetTag(this, captionTextId);
    setMinimumWidth(440);
}

void TWaitEventDlg::BuildGroups(FormBuilder& form, int foundTextId, int timeoutTextId)
{
    FormBuilder found = form.group("FoundGroup", foundTextId);
    BuildFoundAndTimeoutRows(*this, form, found, timeoutTextId, m_kind);
}

void TWaitEventDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    if (TMacroAction* action = MacroAction()) {
        action->SetActionType(m_kind);
        action->SetCount(1);
    }
}

// ---- wait for a hot key ----

TWaitKeyDlg::TWaitKeyDlg(QWidget* parent)
    : TWaitEventDlg(14, kTextWaitKeyCaption, parent)
{
    setObjectName(QStringLiteral("WaitKeyDlg"));
    FormBuilder form(*this);
    form.label("Label1", kTextWaitKeyDescription)->setWordWrap(true);
    FormBuilder keyRow = form.row();
    keyRow.label("Label2", kTextWaitKeyInput);
    m_keyEdit = new TExHotkeyEditFMX;
    m_keyEdit->SetIsPassive(true);
    m_keyEdit->SetAllowSingleKey(true);
    m_keyEdit->setProperty(kOwnKeysProperty, true);
    m_keyEdit->setMinimumWidth(180);
    keyRow.add(m_keyEdit, "KeyEdit");
    keyRow.stretch();
    BuildGroups(form, kTextWaitKeyFound, kTextWaitKeyTimeout);
    form.stretch();
    connect(m_keyEdit, &TExHotkeyEditFMX::Changed, this, &TMacroDlg::RefreshRules);
    okEnabledWhen([this] { return m_keyEdit->Hotkey() != 0; });
    OnFocusChange(
        m_keyEdit,
        [this] {
            m_capture.Start();
            SetKeyCapture(*this, true);
        },
        [this] { SetKeyCapture(*this, false); });
}

void TWaitKeyDlg::LoadMacroAction()
{
    TWaitEventDlg::LoadMacroAction();
    if (const TMacroAction* action = MacroAction())
        m_keyEdit->SetHotkey(LoWord(action->Param1()));
}

void TWaitKeyDlg::SaveMacroAction()
{
    TWaitEventDlg::SaveMacroAction();
    if (TMacroAction* action = MacroAction())
        action->SetParam1(m_keyEdit->Hotkey());
}

void TWaitKeyDlg::DoAfterLoad()
{
    m_keyEdit->setFocus(Qt::OtherFocusReason);
}

void TWaitKeyDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t, intptr_t, intptr_t Param4, bool)
{
    // The field changes only while a key other than a modifier is held: a modifier alone would read as
    // the modifier with key code 0, which is "A".
    if (!m_capture.Handle(Action, Param1, Param4) || m_capture.LastKey < 0)
        return;
    if (const TExShortcut shortcut = m_capture.Shortcut(0); shortcut != 0)
        m_keyEdit->SetHotkey(shortcut);
}

void TWaitKeyDlg::done(int result)
{
    // The hook goes with the field's focus, which the close request takes away.
    SetHookBlockKeys(false);
    TWaitEventDlg::done(result);
}

// ---- wait for a text ----

TWaitTextDlg::TWaitTextDlg(QWidget* parent)
    : TWaitEventDlg(15, kTextWaitTextCaption, parent)
{
    setObjectName(QStringLiteral("WaitTextDlg"));
    FormBuilder form(*this);
    form.label("Label2", kTextWaitTextDescription)->setWordWrap(true);
    form.label("Label1", kTextWaitTextInput);
    m_charsEdit = form.rich("CharsEdit", false);
    m_charsEdit->setMinimumHeight(70);
    addBinding(new TextBinding(m_charsEdit, &TMacroAction::fText));
    BuildGroups(form, kTextWaitTextFound, kTextWaitTextTimeout);
}

void TWaitTextDlg::DoAfterLoad()
{
    m_charsEdit->setFocus(Qt::OtherFocusReason);
}

// ---- wait for a file change ----

TWaitFileDlg::TWaitFileDlg(QWidget* parent)
    : TWaitEventDlg(19, kTextWaitFileCaption, parent)
{
    setObjectName(QStringLiteral("WaitFileDlg"));
    FormBuilder form(*this);
    form.label("Label1", kTextWaitFileDescription)->setWordWrap(true);
    form.label("FileLbl", kTextWaitFileInput);
    FormBuilder fileRow = form.row();
    m_fileEdit = fileRow.rich("FileEdit", true);
    m_fileEdit->setLineWrapMode(QTextEdit::NoWrap);
    m_browseBtn = MakeBrowseButton(nullptr, "BrowseBtn");
    fileRow.add(m_browseBtn, "BrowseBtn");
    FormBuilder changeRow = form.row();
    changeRow.label("ChangeLbl", kTextWaitFileWatch);
    m_changeCombo = changeRow.combo("ChangeCombo", kTextFirstChange, 4);
    changeRow.stretch();
    addBinding(new TextBinding(m_fileEdit, &TMacroAction::fText));
    // A change kind the editor does not know shows (and saves) the first.
    addBinding(new NumberBinding(m_changeCombo, Slot::Whole(&TMacroAction::fParam1), Codec::IndexMap({0, 1, 2, 3}, 0)));
    BuildGroups(form, kTextWaitFileFound, kTextWaitFileTimeout);
    connect(m_browseBtn, &QToolButton::clicked, this, &TWaitFileDlg::BrowseBtnClick);
}

void TWaitFileDlg::BrowseBtnClick()
{
    IDialogService* dialogs = EditorContext().DialogService;
    if (!dialogs)
        return;
    FileDlgRequest request;
    request.StartFolder = ApplicationsFolder();
    if (const std::optional<QString> path = dialogs->ShowOpenDlg(request))
        m_fileEdit->SetText(*path);
}

} // namespace qv
