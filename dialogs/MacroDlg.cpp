// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/MacroDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/DevActionsDlg.h"
#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/RichPopup.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

/// Close delay of the deferred close.
constexpr int kCloseDelayMs = 100;
/// Text numbers of the button row and of the variable combos' prompt.
constexpr int kTextOK = 14;
constexpr int kTextCancel = 15;
constexpr int kTextHelp = 17;
constexpr int kTextProgramming = 1389;
/// The transient hot-key action, which has no sub-action list.
constexpr int kHotkeyKind = 13;
constexpr int kTextValueOrVariable = 2031;
/// Marks a control that carries the dialog's key rules, and a combo whose change signal is wired.
constexpr char kKeyRulesProperty[] = "qvKeyRules";
constexpr char kVarComboProperty[] = "qvVarCombo";
// Set once a rich-text field is prepared, so that the second pass in FormShow does not connect its
// context menu twice.
constexpr char kRichPreparedProperty[] = "qvRichPrepared";
/// The document margin of the rich-text fields, in pixels: their text sits close to the frame, as in a line
/// edit.
constexpr qreal kRichDocumentMargin = 2;

QPushButton* makeButton(QWidget* parent, const char* name, int textId)
{
    auto* button = new QPushButton(UiText(textId), parent);
    button->setObjectName(QLatin1String(name));
    SetTag(button, textId);
    return button;
}

// The line edit inside an editable combo or a spin box passes this test as well, so it gets the
// event filter itself; keySender then leads back to its owner.
bool isInputControl(const QObject* o)
{
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QLineEdit*>(o) ||
           qobject_cast<const QAbstractSpinBox*>(o) || qobject_cast<const QPlainTextEdit*>(o) ||
           qobject_cast<const QTextEdit*>(o);
}

/// The control a key event belongs to: the line edit inside a combo or a spin box speaks for its owner.
QObject* keySender(QObject* watched)
{
    // Typing in an editable combo goes to its inner line edit, so properties such as
    // kOwnKeysProperty, set on the combo, would be missed without this step to the parent.
    if (qobject_cast<QLineEdit*>(watched)) {
        QObject* owner = watched->parent();
        if (qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner))
            return owner;
    }
    return watched;
}

/// A text field that takes line breaks: memos, and rich-text fields neither single-line nor marked so.
bool takesLineBreaks(const QObject* sender)
{
    // A single-line VarRichEdit is settled first, because it would otherwise go through the
    // general text-field tests below.
    if (const auto* rich = qobject_cast<const VarRichEdit*>(sender); rich && rich->SingleLine())
        return false;
    if (!qobject_cast<const QPlainTextEdit*>(sender) && !qobject_cast<const QTextEdit*>(sender))
        return false;
    return !sender->property(kSingleLineProperty).toBool();
}

} // namespace

TMacroDlg::TMacroDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_closeTimer.setInterval(kCloseDelayMs);
    // One shot per request: starting it again while it runs only begins the delay anew.
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &TMacroDlg::CloseTimerTimer);

    auto* main = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    main->addLayout(m_body, 1);
    auto* buttons = new QHBoxLayout;
    m_helpBtn = makeButton(this, "HelpBtn", kTextHelp);
    m_okBtn = makeButton(this, "OKBtn", kTextOK);
    m_cancelBtn = makeButton(this, "CancelBtn", kTextCancel);
    m_devBtn = makeButton(this, "DevBtn", kTextProgramming);
    // A push button in a dialog is auto-default unless told otherwise and would then be pressed by
    // Enter while it has the focus. With this off, Enter travels up to keyPressEvent and follows
    // the dialog's own rule.
    m_devBtn->setAutoDefault(false);
    m_devBtn->hide();
    m_okBtn->setDefault(true);
    buttons->addWidget(m_helpBtn);
    buttons->addWidget(m_devBtn);
    buttons->addStretch(1);
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    main->addLayout(buttons);
    // Both buttons go through done, so a click is deferred and queried just like Enter, Escape and
    // the window's close request.
    connect(m_okBtn, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(m_devBtn, &QPushButton::clicked, this, &TMacroDlg::DevBtnClick);
    connect(m_helpBtn, &QPushButton::clicked, this, [this] {
        if (const auto& help = EditorContext().ActivateHelp)
            help(m_helpKeyword);
    });
    m_richPopup = new TRichPopup(this);
}

TMacroDlg::~TMacroDlg()
{
    // Takes the input hook away if the dialog is destroyed while still recording; does nothing
    // when done has already switched it off.
    SetRecording(false);
}

// Runs outside the constructor because UpdateUI is pure virtual here: only after the derived
// constructor has finished does the call reach the editor's version, with its controls in place.
// The working action and the new-action flag are cleared, so both must be set after this call.
void TMacroDlg::FormCreate()
{
    EditorContext().MultiActions.clear();
    fAction = nullptr;
    fRecording = false;
    fIsNewAction = false;
    m_mouseInForm = false;
    m_okEnabled = true;
    m_skipFirstCloseQuery = true;
    UpdateUI();
    PrepareInputControls();
    PrepareRichEdits();
}

bool TMacroDlg::IsFreshAction() const
{
    return fIsNewAction && !EditorContext().NewActionPreset.Active;
}

void TMacroDlg::SetRecording(bool value)
{
    // Without this test a repeated True would install the hook again, and a False from a dialog
    // that is not recording would remove a hook that another part of the program had installed.
    if (value == fRecording)
        return;
    fRecording = value;
    TEditorContext& context = EditorContext();
    if (value) {
        // The callback holds a QPointer, which turns null when the dialog is destroyed, so a late
        // event finds nothing to call. The check of fRecording drops events that arrive after
        // recording was switched off.
        if (context.InstallInputHook)
            context.InstallInputHook([self = QPointer<TMacroDlg>(this)](THookActionType action, intptr_t p1,
                                                                        intptr_t p2, intptr_t p3, intptr_t p4,
                                                                        bool injected) {
                if (self && self->fRecording)
                    self->HandleHookAction(action, p1, p2, p3, p4, injected);
            });
    } else if (context.RemoveInputHook) {
        context.RemoveInputHook();
    }
}

void TMacroDlg::SetHookBlockKeys(bool value)
{
    // A request made while not recording is dropped, not remembered: it has to be repeated once
    // recording is on.
    if (const auto& block = EditorContext().SetHookBlockKeys; block && fRecording)
        block(value);
}

void TMacroDlg::SetHookBlockMouseKeys(bool value)
{
    if (const auto& block = EditorContext().SetHookBlockMouseKeys; block && fRecording)
        block(value);
}

void TMacroDlg::ToggleRecording()
{
    SetRecording(!fRecording);
}

void TMacroDlg::HandleHookAction(THookActionType, intptr_t, intptr_t, intptr_t, intptr_t, bool) {}

void TMacroDlg::SaveMacroAction()
{
    if (!fAction)
        return;
    // Bindings write in the order they were added, so where two of them write the same field of
    // the action, the later one decides.
    for (Binding* binding : m_bindings)
        binding->save(*fAction);
}

void TMacroDlg::LoadMacroAction()
{
    if (!fAction)
        return;
    for (Binding* binding : m_bindings)
        binding->load(*fAction);
}

// ---- keys ----

bool TMacroDlg::FormKeyDown(QObject* Sender, int Key)
{
    // Tested before Enter and Escape, so that a control such as a hot-key field can take these two
    // keys as its input.
    if (Sender && Sender->property(kOwnKeysProperty).toBool())
        return false;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // Reporting the key as unused lets the memo insert its line break instead of confirming
        // the dialog.
        if (takesLineBreaks(Sender))
            return false;
        if (m_okEnabled)
            done(Accepted);
        return true; // refused while OK is disabled: the default button must not take it either
    }
    if (Key == Qt::Key_Escape) {
        done(Rejected);
        return true;
    }
    return false;
}

bool TMacroDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QObject* sender = keySender(watched);
        // Set anew on each filtered key press, to null for ordinary controls, so a mark left by an
        // earlier key does not linger. keyPressEvent compares it by address only.
        m_ownKeysEvent = sender->property(kOwnKeysProperty).toBool() ? event : nullptr;
        // Ctrl+A (the Command key's place on this platform) selects all in a rich-text field.
        if (auto* rich = qobject_cast<VarRichEdit*>(sender);
            rich && key->key() == Qt::Key_A && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            rich->selectAll();
            return true;
        }
        // Tab leaves a text field; Ctrl+Tab types the tab character into one that takes several lines.
        if (key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // The key is swallowed in a field without line breaks, so Ctrl+Tab neither types a tab
            // there nor moves the focus.
            if (!takesLineBreaks(sender))
                return true;
            if (auto* text = qobject_cast<QTextEdit*>(sender))
                text->insertPlainText(QStringLiteral("\t"));
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(sender))
                plain->insertPlainText(QStringLiteral("\t"));
            return true;
        }
        // Shift and the keypad flag are let through to the rules: Enter on the numeric keypad
        // carries the keypad flag and must confirm like the main one. A key with Ctrl, Alt or Meta
        // skips the rules at this point.
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return QDialog::eventFilter(watched, event);
        if (FormKeyDown(sender, key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TMacroDlg::keyPressEvent(QKeyEvent* event)
{
    // Qt offers a key press the control ignored to its parents as the same event object, which is
    // how it is recognised here. Ignoring it again keeps QDialog's own Enter and Escape handling
    // away from it.
    if (event == m_ownKeysEvent) {
        m_ownKeysEvent = nullptr;
        event->ignore();
        return;
    }
    // Keys arrive here from controls without the filter, such as buttons, or when an input control
    // left them unused. The dialog is passed as sender, so the line-break exception does not
    // apply.
    if (FormKeyDown(this, event->key()))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

void TMacroDlg::PrepareInputControls()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        // Runs at creation and again at the first show; the property lets the second pass handle
        // only controls added in between.
        if (!isInputControl(child) || child->property(kKeyRulesProperty).toBool())
            continue;
        child->setProperty(kKeyRulesProperty, true);
        child->installEventFilter(this);
        // Tab goes on to the next control from every text field, one of several lines too.
        if (auto* text = qobject_cast<QTextEdit*>(child))
            text->setTabChangesFocus(true);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(child))
            plain->setTabChangesFocus(true);
    }
}

void TMacroDlg::PrepareRichEdits()
{
    for (VarRichEdit* rich : findChildren<VarRichEdit*>()) {
        if (rich->property(kRichPreparedProperty).toBool())
            continue;
        rich->setProperty(kRichPreparedProperty, true);
        rich->document()->setDocumentMargin(kRichDocumentMargin);
        rich->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(rich, &QWidget::customContextMenuRequested, this, [this, rich](const QPoint& at) {
            // The focus moves to the field before the menu opens, so the field clicked is also the
            // one being edited.
            rich->setFocus(Qt::PopupFocusReason);
            // Scroll areas report the menu position in viewport coordinates, so it is the viewport
            // that maps it to the screen.
            m_richPopup->PopupFor(rich, rich->viewport()->mapToGlobal(at));
        });
    }
}

// ---- closing ----

void TMacroDlg::CloseOpenDropDowns()
{
    const QList<QComboBox*> combos = findChildren<QComboBox*>();
    for (auto it = combos.crbegin(); it != combos.crend(); ++it)
        if ((*it)->view() && (*it)->view()->isVisible())
            (*it)->hidePopup();
}

// Passes twice for a normal close. The first call finds m_skipFirstCloseQuery true, clears it,
// starts the timer and returns; 100 ms later CloseTimerTimer calls again with the stored result,
// and CloseQuery decides. A request during the wait replaces the result and restarts the delay: OK
// at 0 ms and Cancel at 60 ms close the dialog as rejected at about 160 ms.
void TMacroDlg::done(int result)
{
    CloseOpenDropDowns();
    // Losing the focus makes a control finish its edit, for example a spin box interpreting its
    // typed text, before the caller reads the values.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_savedModalResult = result;
    if (m_skipFirstCloseQuery || m_closeTimer.isActive()) {
        m_skipFirstCloseQuery = false;
        m_closeTimer.start();
        return;
    }
    if (!CloseQuery(result)) {
        // After a refusal the dialog stays open, and the next request must be deferred afresh, so
        // the flag goes back to its starting state.
        m_skipFirstCloseQuery = true;
        return;
    }
    // The hook goes before the modal loop ends, so no captured input reaches an editor that has
    // already closed.
    SetRecording(false);
    QDialog::done(result);
}

void TMacroDlg::CloseTimerTimer()
{
    // done treats a running timer as a reason to defer, so it must be stopped before the request
    // is repeated.
    m_closeTimer.stop();
    done(m_savedModalResult);
}

// ---- showing, pointer ----

void TMacroDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loading happens at the first show only; doing it again after a hide and show would overwrite
    // what the user has entered.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TMacroDlg::FormShow()
{
    m_devBtn->setVisible(fAction && !fIsDevAction && fAction->ActionType() != kHotkeyKind);
    PrepareInputControls(); // controls an editor added after its creation
    PrepareRichEdits();
    FillVariableCombos();
    // The order counts: the combos get their items first, then the action's plain values are
    // loaded, and SelectBoundVariables comes last so that a bound variable's name is what remains
    // in a combo both of them write to.
    LoadMacroAction();
    SelectBoundVariables();
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(focusWidget()))
        spin->selectAll();
    DoAfterLoad();
    // Rules run after DoAfterLoad so that they judge the final state of the controls, and the size
    // is worked out after them because they can show or hide controls.
    RefreshRules();
    GrowToContents();
}

void TMacroDlg::GrowToContents()
{
    // The form was sized before it was loaded: a text set since (a capture hint naming the hot key) can wrap
    // onto more lines than its empty label had, and a top-level layout does not grow for that by itself.
    QLayout* form = layout();
    if (form == nullptr)
        return;
    // Brings pending layout changes into effect, so the minimum sizes read below match the current
    // texts.
    form->activate();
    const int w = std::max(width(), minimumSizeHint().width());
    // The height is asked for the new width, since wrapping depends on it. A dialog of 400 x 300
    // with a minimum width of 420 that needs 340 at that width becomes 420 x 340; one already
    // large enough keeps its size.
    const int h = std::max(height(), hasHeightForWidth() ? heightForWidth(w) : minimumSizeHint().height());
    if (w != width() || h != height())
        resize(w, h);
}

void TMacroDlg::enterEvent(QEnterEvent* event)
{
    QDialog::enterEvent(event);
    // The flag is changed by FormMouseEnter and FormMouseLeave themselves, so an override has to
    // call the base for this pairing to work.
    if (!m_mouseInForm)
        FormMouseEnter();
}

void TMacroDlg::leaveEvent(QEvent* event)
{
    QDialog::leaveEvent(event);
    if (m_mouseInForm)
        FormMouseLeave();
}

void TMacroDlg::DevBtnClick()
{
    if (!fAction)
        return;
    TDevActionsDlg dialog(this);
    dialog.SetActions(fAction->TrueSubActions());
    dialog.SetActionType(fAction->ActionType());
    Translate(&dialog);
    const bool wasRecording = fRecording;
    // Recording is paused so that keys typed in the list dialog are not captured as input for this
    // editor. The earlier state returns whatever the result, before the result is looked at.
    SetRecording(false);
    const auto& runner = EditorContext().RunModal;
    const int result = runner ? runner(dialog) : dialog.exec();
    SetRecording(wasRecording);
    if (result != Accepted)
        return;
    fAction->SetTrueSubActions(dialog.Actions());
    // The combos speak for the bindings on OK: they must show what the list holds now, an emptied binding too.
    for (const auto& entry : m_getVarFieldControls)
        entry.second->setEditText(QString());
    for (const auto& entry : m_setVarFieldControls)
        entry.second->setEditText(QString());
    SelectBoundVariables();
}

// ---- variable combos ----

void TMacroDlg::RegisterFieldControl(TActionField AField, QComboBox* Combo)
{
    // Must come first: a combo has no line edit until it is editable, and the prompt below is set
    // on that line edit.
    MakeEditable(*Combo);
    // By default, Enter in an editable combo adds the typed text to its items; here the items stay
    // the known variable names.
    Combo->setInsertPolicy(QComboBox::NoInsert);
    Combo->lineEdit()->setPlaceholderText(UiText(kTextValueOrVariable));
    m_getVarFieldControls[AField] = Combo;
    // The signal is connected once per combo, even if it is registered for another field later.
    // The handler looks the field up at the time of the change, so it follows the current
    // registration.
    if (!Combo->property(kVarComboProperty).toBool()) {
        Combo->setProperty(kVarComboProperty, true);
        connect(Combo, &QComboBox::editTextChanged, this, [this, Combo] {
            // Focus tells typing by the user from texts set by the program, as in
            // SelectBoundVariables or ResetFieldControls. The rules are refreshed in both cases.
            if (Combo->hasFocus() || Combo->lineEdit()->hasFocus()) {
                for (const auto& [field, combo] : m_getVarFieldControls)
                    if (combo == Combo) {
                        DoFieldSelectionChanged(field);
                        break;
                    }
            }
            RefreshRules();
        });
    }
}

void TMacroDlg::UnRegisterFieldControl(TActionField AField)
{
    // The change signal stays connected, but the combo is no longer found in the map, so its edits
    // only refresh the rules.
    m_getVarFieldControls.erase(AField);
    if (fAction)
        fAction->RemoveSubActionsForField(AField);
}

void TMacroDlg::RegisterSetVarControl(TVariableSource ASource, QComboBox* Combo)
{
    MakeEditable(*Combo);
    Combo->setInsertPolicy(QComboBox::NoInsert);
    m_setVarFieldControls[ASource] = Combo;
}

void TMacroDlg::ResetFieldControls()
{
    for (const auto& entry : m_getVarFieldControls)
        entry.second->setEditText(QString());
}

void TMacroDlg::FillVariableCombos()
{
    QStringList names;
    for (const QString& name : VariableStore().VarNames())
        names.append(name);
    for (const auto& entry : m_getVarFieldControls)
        SetComboItems(*entry.second, names);
    for (const auto& entry : m_setVarFieldControls)
        SetComboItems(*entry.second, names);
}

void TMacroDlg::SelectBoundVariables()
{
    if (!fAction || (m_getVarFieldControls.empty() && m_setVarFieldControls.empty()))
        return;
    // Kind 24 stores a result in a variable and is matched by the source in Param1; kind 25 feeds
    // a field from a variable and is matched by the field in Param5. Other kinds, and bindings
    // without a registered combo, are passed over. If two match the same combo, the later one
    // shows.
    for (const auto& sub : fAction->TrueSubActions()) {
        if (sub->ActionType() == 24) {
            const auto it = m_setVarFieldControls.find(TVariableSource(sub->Param1()));
            if (it != m_setVarFieldControls.end())
                it->second->setEditText(sub->Text());
        } else if (sub->ActionType() == 25) {
            const auto it = m_getVarFieldControls.find(TActionField(sub->Param5()));
            if (it != m_getVarFieldControls.end())
                it->second->setEditText(sub->Text());
        }
    }
}

void TMacroDlg::StoreVariableBindings()
{
    if (!fAction)
        return;
    TVariableStore& store = VariableStore();
    for (const auto& [field, combo] : m_getVarFieldControls) {
        const QString text = combo->currentText();
        // The combo's text alone decides: a variable name updates the binding, while a plain
        // number such as 2000 removes it, so that an old binding does not outlive the value typed
        // over it.
        if (store.IsVariableName(text)) {
            if (TMacroAction* sub = fAction->VarSubActionForField(field, true))
                sub->SetText(text);
            store.AddVarName(text);
        } else {
            fAction->RemoveSubActionsForField(field);
        }
    }
    for (const auto& [source, combo] : m_setVarFieldControls) {
        const QString text = combo->currentText();
        if (store.IsVariableName(text)) {
            if (TMacroAction* sub = fAction->SetVarSubActionForSource(source, true))
                sub->SetText(text);
            store.AddVarName(text);
        } else {
            fAction->RemoveSubActionsForSource(source);
        }
    }
}

// ---- binding layer ----

void TMacroDlg::registerBinding(Binding* binding)
{
    // As a child of the dialog the binding is deleted with it, so the plain pointers in m_bindings
    // need no clean-up.
    binding->setParent(this);
    m_bindings.push_back(binding);
    connect(binding, &Binding::changed, this, &TMacroDlg::RefreshRules);
}

void TMacroDlg::enableWhen(QWidget* widget, std::function<bool()> rule)
{
    m_rules.push_back({widget, false, std::move(rule)});
}

void TMacroDlg::visibleWhen(QWidget* widget, std::function<bool()> rule)
{
    m_rules.push_back({widget, true, std::move(rule)});
}

void TMacroDlg::okEnabledWhen(std::function<bool()> rule)
{
    // A null widget marks the rule as the one for OK; RefreshRules tests for it before touching
    // the widget.
    m_rules.push_back({nullptr, false, std::move(rule)});
}

// Rules run in the order they were added and each sets its state outright, so they do not combine:
// of two OK rules, the first false and the second true, OK ends up enabled. Conditions that must
// hold together belong in one rule.
void TMacroDlg::RefreshRules()
{
    for (const Rule& rule : m_rules) {
        const bool holds = rule.holds();
        if (!rule.widget) {
            m_okBtn->setEnabled(holds);
            // Kept in step with the button because FormKeyDown checks this flag, not the button,
            // when Enter is pressed.
            m_okEnabled = holds;
        } else if (rule.visibility) {
            rule.widget->setVisible(holds);
        } else {
            rule.widget->setEnabled(holds);
        }
    }
}

} // namespace qv
