// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/MessageDlgs.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/RowList.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"
#include "platform/Notifier.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

namespace qv {

namespace {

// Builds the two message editors and moves their contents to and from the action being edited.
// Both create the message field through one helper, which binds it to the action's text and adds
// the confirm key. The message box editor also keeps a list of button rows, which SetupButtonRows
// reshapes when the set changes or an action loads. Loading has a fixed order: the set, the rows
// with their captions, then the targets. CollectButtons reads the rows back for saving, the OK
// rule and the closing check.
constexpr int kTextNotifCaption = 1575;
constexpr int kTextNotifIntro = 1576;
constexpr int kTextNotifMessage = 1577;
constexpr int kTextNotifWarning = 1578;
constexpr int kTextNotifTarget = 1579;
constexpr int kTextBoxCaption = 1585;
constexpr int kTextBoxIntro = 1586;
constexpr int kTextBoxMessage = 1587;
constexpr int kTextButtons = 1588;
constexpr int kTextTargetOf = 1589;
constexpr int kTextFirstSet = 1590;
constexpr int kSetCount = 5;
constexpr int kTextButton = 1595;
constexpr int kTextNext = 1142;
constexpr int kTextEnd = 1141;
/// Button names: "OK", "Cancel", "Yes", "No".
constexpr int kTextOK = 14;
constexpr int kTextCancel = 15;
constexpr int kTextYes = 12;
constexpr int kTextNo = 13;

/// Button sets (fParam1).
constexpr int kSetOK = 0;
constexpr int kSetOKCancel = 1;
constexpr int kSetYesNo = 2;
constexpr int kSetYesNoCancel = 3;
constexpr int kSetCustom = 4;

constexpr int kRowHeight = 28;
constexpr int kToolSize = 22;
constexpr QChar kListSeparator = u'|';

/// A button's name without its "&" mark.
QString buttonName(int textId)
{
    return UiText(textId).remove(u'&');
}

/// The name of button i of a standard set.
QString standardName(int set, int i)
{
    // The first index is the set constant, 0 to 3, and a text id of 0 marks a place without a
    // button, so set 1 at place 2 gives an empty name.
    static constexpr int kNames[][3] = {
        {kTextOK, 0, 0}, {kTextOK, kTextCancel, 0}, {kTextYes, kTextNo, 0}, {kTextYes, kTextNo, kTextCancel}};
    if (set < kSetOK || set > kSetYesNoCancel || i < 0 || i > 2 || !kNames[set][i])
        return QString();
    return buttonName(kNames[set][i]);
}

/// Control+Return in the message field confirms the dialog while OK is enabled; every other key (plain Return
/// too) is the field's.
class ConfirmKeys final : public QObject
{
public:
    explicit ConfirmKeys(TMacroDlg& dialog) : QObject(&dialog), m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                if (m_dialog.OKEnabled())
                    m_dialog.done(QDialog::Accepted);
                // The key is consumed even while OK is disabled, so the field does not take it as
                // a line break.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMacroDlg& m_dialog;
};

/// The message field of both editors: a multi-line rich-text field with the variable menu.
QWidget* messageField(TMacroDlg& dialog, FormBuilder& form, QString TMacroAction::*member)
{
    VarRichEdit* field = form.rich("CharsEdit", false);
    field->installEventFilter(new ConfirmKeys(dialog));
    dialog.addBinding(new TextBinding(field, member));
    return field;
}

} // namespace

// ---- notification ----

TNotifDlg::TNotifDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("NotifDlg"));
    SetTag(this, kTextNotifCaption);
    setWindowTitle(UiText(kTextNotifCaption));
    setMinimumSize(400, 260);
    FormBuilder form(*this);
    form.label("Label2", kTextNotifIntro);
    form.label("Label1", kTextNotifMessage);
    m_charsEdit = messageField(*this, form, &TMacroAction::fText);
    FormBuilder targetRow = form.row();
    targetRow.label("Label3", kTextNotifTarget);
    m_labelCombo = targetRow.target("LabelCombo", QString());
    m_labelCombo->setMinimumWidth(200);
    addBinding(new TargetBinding(m_labelCombo, &TMacroAction::fTargetLabel));
    FormBuilder warnRow = form.row();
    m_warnImg = warnRow.label("WarnImg", 0);
    m_warnImg->setPixmap(EditorStandardIcon(this, QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    m_warnLbl = warnRow.label("NotifWarnLbl", kTextNotifWarning);
    warnRow.stretch();
    m_warnImg->hide();
    m_warnLbl->hide();
}

void TNotifDlg::DoAfterLoad()
{
    // Asking also lets the desktop ask the user for the permission.
    bool authorised = true;
    // Without platform services or a notifier the flag stays true, so the warning stays hidden.
    if (const platform::PlatformServices* services = EditorContext().Platform; services && services->notifier)
        authorised = services->notifier->authorize();
    m_warnImg->setVisible(!authorised);
    m_warnLbl->setVisible(!authorised);
    m_charsEdit->setFocus();
}

// ---- message box ----

TMsgBoxDlg::TMsgBoxDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("MsgBoxDlg"));
    SetTag(this, kTextBoxCaption);
    setWindowTitle(UiText(kTextBoxCaption));
    setMinimumSize(498, 320);
    FormBuilder form(*this);
    form.label("Label2", kTextBoxIntro);
    form.label("Label1", kTextBoxMessage);
    m_charsEdit = messageField(*this, form, &TMacroAction::fText);
    FormBuilder setRow = form.row();
    setRow.label("BtnLbl", kTextButtons);
    // The items stand in the order of the kSet constants, so the combo's index serves directly as
    // the set and as fParam1.
    m_btnCombo = setRow.combo("BtnCombo", kTextFirstSet, kSetCount);
    setRow.stretch();
    m_buttonList = new TRowList(kRowHeight);
    form.add(m_buttonList, "ButtonList");
    // Room for three rows, 3 * 28 + 4 = 88 pixels, fits the largest standard set, so the scroll
    // bar can stay off until a custom set is chosen.
    m_buttonList->setMinimumHeight(3 * kRowHeight + 4);
    m_buttonList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_buttonList, &TRowList::RowsChanged, this, &TMacroDlg::RefreshRules);

    m_btnCombo->setCurrentIndex(kSetOK);
    BtnComboChange();
    connect(m_btnCombo, &QComboBox::currentIndexChanged, this, &TMsgBoxDlg::BtnComboChange);
    // A standard set has nothing to fill in. A custom set needs at least one caption, because rows
    // without one are left out.
    okEnabledWhen([this] {
        if (!m_customMode)
            return true;
        QStringList targets;
        QStringList captions;
        CollectButtons(targets, captions);
        return !captions.isEmpty();
    });
}

// While SetupButtonRows runs, m_prevBtnMode still holds the set being left, so going from "OK,
// Cancel" to custom offers "OK" and "Cancel". Afterwards it holds kSetCustom, which falls on the
// Yes/No side: a row added at place 1 gets "No", and places from 3 on start empty.
QString TMsgBoxDlg::DefaultButtonCaption(int i) const
{
    const bool okSet = m_prevBtnMode == kSetOK || m_prevBtnMode == kSetOKCancel;
    switch (i) {
    case 0:
        return buttonName(okSet ? kTextOK : kTextYes);
    case 1:
        return buttonName(okSet ? kTextCancel : kTextNo);
    case 2:
        return buttonName(kTextCancel);
    default:
        return QString();
    }
}

void TMsgBoxDlg::BtnComboChange()
{
    SetupButtonRows(); // re-runs the OK rule
}

void TMsgBoxDlg::SetupButtonRows(const QStringList* captions)
{
    int set = m_btnCombo->currentIndex();
    // This count stands for an index outside the cases below, such as the -1 LoadMacroAction sets
    // for an unknown fParam1, so the present rows stay.
    int n = m_buttonList->Count();
    switch (set) {
    case kSetOK: n = 1; break;
    case kSetOKCancel: case kSetYesNo: n = 2; break;
    case kSetYesNoCancel: n = 3; break;
    case kSetCustom: n = captions ? int(captions->size()) : m_buttonList->Count(); break;
    default: break;
    }
    // An empty caption list would leave a custom set without rows, so it falls back to the OK set.
    // The blocker keeps the index change from re-entering this method through BtnComboChange.
    if (n < 1) {
        n = 1;
        set = kSetOK;
        const QSignalBlocker quiet(m_btnCombo);
        m_btnCombo->setCurrentIndex(kSetOK);
    }
    // Rows go from the end, so the targets of the first n buttons survive a change of set.
    while (m_buttonList->Count() > n)
        m_buttonList->RemoveRow(m_buttonList->Count() - 1);
    for (int i = 0; i < n; ++i) {
        // Custom rows are rebuilt each time. Standard rows are built when missing or when the old
        // ones are custom; otherwise a new label is enough, so going from "OK, Cancel" to "Yes,
        // No" renames two labels and leaves the targets alone.
        if (set == kSetCustom)
            BuildRow(i, true, captions ? captions->at(i) : DefaultButtonCaption(i));
        else if (i >= m_buttonList->Count() || m_customMode)
            BuildRow(i, false, standardName(set, i));
        else if (auto* name = m_buttonList->Row(i)->findChild<QLabel*>(QStringLiteral("NameLbl")))
            name->setText(FormatUiText(UiText(kTextTargetOf), {standardName(set, i)}));
    }
    // Both fields change after the loop, since DefaultButtonCaption reads the old set and the loop
    // reads the old mode.
    m_prevBtnMode = set;
    m_customMode = set == kSetCustom;
    m_buttonList->setVerticalScrollBarPolicy(m_customMode ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    RefreshRules();
}

void TMsgBoxDlg::BuildRow(int i, bool custom, const QString& caption, bool insert)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ButtonRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 9, 0);
    if (custom) {
        auto* buttonLbl = new QLabel(UiText(kTextButton), row);
        buttonLbl->setObjectName(QStringLiteral("ButtonLbl"));
        layout->addWidget(buttonLbl);
        auto* edit = new QLineEdit(caption, row);
        // CollectButtons finds this edit by its object name and tells custom rows from standard
        // ones by whether it exists.
        edit->setObjectName(QStringLiteral("CaptionEdit"));
        edit->setFixedWidth(88);
        layout->addWidget(edit);
        connect(edit, &QLineEdit::textChanged, this, &TMacroDlg::RefreshRules);
    }
    auto* name = new QLabel(FormatUiText(UiText(kTextTargetOf), {custom ? QString() : caption}), row);
    name->setObjectName(QStringLiteral("NameLbl"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name->setFixedWidth(custom ? 76 : 140);
    layout->addWidget(name);
    auto* target = new JumpTargetCombo(QStringLiteral("$NEXT"), row);
    target->setObjectName(QStringLiteral("TargetCombo"));
    layout->addWidget(target, 1);
    if (custom) {
        layout->addSpacing(2);
        QToolButton* remove = TRowList::ToolButton(row, TRowIcon::Remove, kToolSize);
        remove->setObjectName(QStringLiteral("RemoveBtn"));
        QToolButton* add = TRowList::ToolButton(row, TRowIcon::Add, kToolSize);
        add->setObjectName(QStringLiteral("AddBtn"));
        layout->setSpacing(4);
        layout->addWidget(remove);
        layout->addWidget(add);
        // The place is looked up at the click, not taken from i, because rows inserted or removed
        // above make i stale.
        connect(add, &QToolButton::clicked, this, [this, add] {
            BuildRow(TRowList::RowIndex(add) + 1, true, DefaultButtonCaption(TRowList::RowIndex(add) + 1), true);
        });
        // The clicked button is a child of the row, so removal is deferred instead of done inside
        // its own click handler. If the last row goes, a fresh one replaces it, because the add
        // button exists on rows alone.
        connect(remove, &QToolButton::clicked, this, [this, row] {
            m_buttonList->RemoveRowLater(row, [this](int) {
                if (m_buttonList->Count() == 0)
                    BuildRow(0, true, DefaultButtonCaption(0));
            });
        });
    }
    connect(target, &QComboBox::currentTextChanged, this, &TMacroDlg::RefreshRules);

    // An inserted row is a new button, so it must not take over the target of the row now at i.
    const QWidget* old = insert ? nullptr : m_buttonList->Row(i);
    if (const auto* oldTarget = old ? old->findChild<JumpTargetCombo*>() : nullptr) {
        // The index goes first because setting it replaces the edit text; the text then restores a
        // target that was typed in.
        target->setCurrentIndex(oldTarget->currentIndex());
        target->setEditText(oldTarget->currentText());
        m_buttonList->ReplaceRow(i, row);
    } else {
        target->setEditText(UiText(i == 0 ? kTextNext : kTextEnd));
        // SetupButtonRows builds in rising order, so without insert a missing row i is the next
        // one at the end.
        if (insert)
            m_buttonList->InsertRow(i, row);
        else
            m_buttonList->InsertRow(m_buttonList->Count(), row);
    }
    if (custom)
        m_buttonList->ShowRow(TRowList::RowIndex(row));
}

// Standard rows have no caption edit and add a target alone. With custom captions "A", "" and "C",
// the first and third targets are kept, so the same position in both lists means the same button.
void TMsgBoxDlg::CollectButtons(QStringList& targets, QStringList& captions) const
{
    targets.clear();
    captions.clear();
    for (int i = 0; i < m_buttonList->Count(); ++i) {
        const QWidget* row = m_buttonList->Row(i);
        const auto* edit = row->findChild<QLineEdit*>(QStringLiteral("CaptionEdit"));
        if (edit && edit->text().isEmpty())
            continue;
        if (edit)
            captions.append(edit->text());
        if (const auto* target = row->findChild<JumpTargetCombo*>())
            targets.append(target->Target());
    }
}

void TMsgBoxDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction(); // the message
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    {
        // With the signal live, the index change would build rows with default captions before the
        // stored ones are read.
        const QSignalBlocker quiet(m_btnCombo);
        m_btnCombo->setCurrentIndex(action->Param1() >= 0 && action->Param1() < kSetCount ? action->Param1() : -1);
    }
    TSplitResult captions;
    SplitAtChar(action->TimeoutLabel(), captions, kListSeparator, true);
    SetupButtonRows(&captions);
    TSplitResult targets;
    SplitAtChar(action->TargetLabel(), targets, kListSeparator, true);
    // Both limits are needed: surplus targets have no row to go to, and rows beyond the stored
    // list keep the target they have.
    for (int i = 0; i < targets.size() && i < m_buttonList->Count(); ++i) {
        auto* combo = m_buttonList->Row(i)->findChild<JumpTargetCombo*>();
        combo->FillTargets();
        if (targets.at(i).isEmpty())
            combo->setEditText(UiText(kTextNext));
        else
            combo->SetTarget(targets.at(i));
    }
}

void TMsgBoxDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetParam1(m_btnCombo->currentIndex());
    QStringList targets;
    QStringList captions;
    CollectButtons(targets, captions);
    // Custom rows "A" to X and "B" to Y are stored as "X|Y" and "A|B". A standard set has no
    // captions, so fTimeoutLabel becomes empty and drops those of an earlier custom set.
    action->SetTargetLabel(targets.join(kListSeparator));
    action->SetTimeoutLabel(captions.join(kListSeparator));
}

void TMsgBoxDlg::DoAfterLoad()
{
    m_charsEdit->setFocus();
}

bool TMsgBoxDlg::CloseQuery(int result)
{
    if (result != Accepted)
        return true;
    QStringList targets;
    QStringList captions;
    CollectButtons(targets, captions);
    // Joining without a separator means that a "|" found here came from an entry, so one search
    // per list covers the rows.
    if (!targets.join(QString()).contains(kListSeparator) && !captions.join(QString()).contains(kListSeparator))
        return true;
    ShowEditorMessage(*this, QStringLiteral("Button captions and targets must not contain \"%1\".").arg(kListSeparator));
    return false;
}

} // namespace qv
