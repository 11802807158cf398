// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OcrDlgs.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/RegionSelect.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace qv {

namespace {

// Builds two editors for text recognition, one that searches for a text on the screen and one that
// reads text into a variable. Each constructor first creates the rows of controls and then adds
// bindings that tie those controls to fields of the macro action, so little load or save code is
// left in the classes. Hook events are passed on to the region selector. A test runner tries out
// the current settings, and SaveMacroAction finally stamps the action with the editor's kind.
constexpr int kFindTextKind = 20;
constexpr int kGetTextKind = 27;

// Text numbers.
constexpr int kTextRegEx = 1088;
constexpr int kTextFindDescription = 1089;
constexpr int kTextFindCaption = 1090;
constexpr int kTextWhatAndWhere = 1091;
constexpr int kTextSearchFor = 1092;
constexpr int kTextFound = 1094;
constexpr int kTextNotFound = 1095;
constexpr int kTextNoTextFound = 1414;
constexpr int kTextFoundText = 1415;
constexpr int kTextGetCaption = 1519;
constexpr int kTextGetDescription = 1520;
constexpr int kTextGetFound = 1521;
constexpr int kTextSaveTo = 1522;

} // namespace

// ---- text search ----

TOCRDlg::TOCRDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("OCRDlg"));
    setWindowTitle(UiText(kTextFindCaption));
    SetTag(this, kTextFindCaption);
    FormBuilder form(*this);
    form.label("Label2", kTextFindDescription)->setWordWrap(true);

    FormBuilder what = form.group("TextGroup", kTextWhatAndWhere);
    what.label("TextLbl", kTextSearchFor);
    m_textMemo = what.rich("TextMemo", false);
    m_textMemo->setMinimumHeight(60);
    m_regExCheck = new QCheckBox(UiText(kTextRegEx));
    // The name has to be set before the language row is built, because BuildOcrLanguageRow reads
    // it when it adds the box to the row.
    m_regExCheck->setObjectName(QStringLiteral("RegExCheck"));
    const OcrLanguageRow languageRow = BuildOcrLanguageRow(what, m_regExCheck);
    SetTag(m_regExCheck, kTextRegEx);
    const RegionRow regionRow = BuildRegionRow(what);
    m_testRow = BuildTestRow(what);
    m_options = BuildOcrOptionsRow(*this, what);

    FormBuilder found = form.group("FoundGroup", kTextFound);
    const FoundRow foundRow = BuildFoundRow(found);
    const MouseActionRow mouseRow = BuildMouseActionRow(found);
    const PositionVarsRow varsRow = BuildPositionVarsRow(found);
    FormBuilder timeout = form.group("TimeoutGroup", kTextNotFound);
    const TimeoutRow timeoutRow = BuildTimeoutRow(timeout);
    form.stretch();

    // The bindings come after the rows because they take the finished controls. The region
    // selector and the language binding are also kept as members.
    addBinding(new TextBinding(m_textMemo, &TMacroAction::fText));
    m_region = addBinding(new TRegionSelector(*this, regionRow));
    // The regular expression box sits in the language row, but its state shares fParam5 with the
    // other options, so the options binding handles it.
    addBinding(new OcrOptionsBinding(*this, m_options, m_regExCheck));
    m_languages = addBinding(new OcrLanguageBinding(*this, languageRow));
    addBinding(new MouseActionBinding(*this, mouseRow));
    addBinding(new FoundTargetBinding(*this, foundRow.LabelCombo, kFindTextKind));
    addBinding(new TimeoutBinding(*this, timeoutRow, kFindTextKind, 3));
    addBinding(new PositionVarsBinding(*this, varsRow));

    m_test = new TSearchTestRunner(*this, m_testRow, TSearchTestRunner::THook::FindText);
    // The callback reaches the runner through m_test, so the runner is created first; a region
    // reporting a change before that would use an unset pointer.
    m_region->SetResetTestDisplay([this] { m_test->ResetTestDisplay(); });
    // An empty search text leaves nothing to test, so the button is hidden. The rule depends on
    // the memo, which is why textChanged is also connected to RefreshRules below.
    visibleWhen(m_testRow.TestBtn, [this] { return !m_textMemo->GetText().isEmpty(); });
    connect(m_textMemo, &QTextEdit::textChanged, m_test, &TSearchTestRunner::ResetTestDisplay);
    connect(m_textMemo, &QTextEdit::textChanged, this, &TMacroDlg::RefreshRules);
    // A shown test result belongs to the settings it was run with, so switching one of these boxes
    // clears it just as editing the text does.
    for (QCheckBox* check : {m_regExCheck, m_options.ImproveCheck})
        connect(check, &QCheckBox::toggled, m_test, &TSearchTestRunner::ResetTestDisplay);
    setMinimumWidth(520);
}

void TOCRDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    // The display may still show a result for the values that were in the fields before this load.
    m_test->ResetTestDisplay();
}

void TOCRDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                               intptr_t Param4, bool Injected)
{
    // The editor records nothing by itself; hook events matter only for choosing the screen area.
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

void TOCRDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    // The kind is set after the base class has saved, so it is the value the action ends up with.
    if (TMacroAction* action = MacroAction())
        action->SetActionType(kFindTextKind);
}

// ---- text capture ----

TGetTextDlg::TGetTextDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("GetTextDlg"));
    setWindowTitle(UiText(kTextGetCaption));
    SetTag(this, kTextGetCaption);
    FormBuilder form(*this);
    form.label("Label2", kTextGetDescription)->setWordWrap(true);

    FormBuilder what = form.group("TextGroup", kTextWhatAndWhere);
    // No extra widget is passed here: reading text has no search pattern and so no regular
    // expression box. The options binding below is likewise created without one.
    const OcrLanguageRow languageRow = BuildOcrLanguageRow(what);
    const RegionRow regionRow = BuildRegionRow(what);
    m_options = BuildOcrOptionsRow(*this, what);
    const TestRow testRow = BuildTestRow(what, false);

    FormBuilder found = form.group("FoundGroup", kTextGetFound);
    FormBuilder varRow = found.row();
    varRow.label("SaveLbl1", kTextSaveTo);
    // The names known when the editor is made; any other name may be typed and is stored as typed.
    m_varCombo = varRow.combo("VarCombo", 0, 0, true);
    for (const QString& name : VariableStore().VarNames())
        m_varCombo->addItem(name);
    // Adding the first item to an empty combo box selects it. Without this line, the first
    // variable would look like the user's choice in a new action.
    m_varCombo->setEditText(QString());
    m_varCombo->setMinimumWidth(160);
    varRow.stretch();
    FormBuilder timeout = form.group("TimeoutGroup", kTextNotFound);
    const TimeoutRow timeoutRow = BuildTimeoutRow(timeout);
    form.stretch();

    addBinding(new OcrOptionsBinding(*this, m_options));
    m_region = addBinding(new TRegionSelector(*this, regionRow));
    addBinding(new TextBinding(m_varCombo, &TMacroAction::fTargetLabel));
    m_languages = addBinding(new OcrLanguageBinding(*this, languageRow));
    addBinding(new TimeoutBinding(*this, timeoutRow, kGetTextKind, 1));

    m_test = new TSearchTestRunner(*this, testRow, TSearchTestRunner::THook::GetText);
    m_region->SetResetTestDisplay([this] { m_test->ResetTestDisplay(); });
    // The flag of the result is ignored, because ResultMessage tells success from failure by
    // whether the text is empty.
    m_test->SetTextResultHandler([this](bool, const QString& text) { ShowEditorMessage(*this, ResultMessage(text)); });
    setMinimumWidth(500);
}

QString TGetTextDlg::ResultMessage(const QString& Text)
{
    // The text is inserted into the translated pattern and not scanned again, so a "%s" within the
    // recognized text stays as it was read.
    QString message = Text.isEmpty() ? UiText(kTextNoTextFound) : UiText(kTextFoundText).replace(u"%s"_qs, Text);
    // The limit covers the whole message, including the translated words before the text. A
    // message of 1030 characters keeps its first 1024 and gets the ellipsis, which makes 1025.
    if (message.size() > MaxMessageLength) {
        message.truncate(MaxMessageLength);
        message += u'…';
    }
    return message;
}

void TGetTextDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                   intptr_t Param4, bool Injected)
{
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

void TGetTextDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    // As in the search editor, the kind is written last, and nothing happens without an action.
    if (TMacroAction* action = MacroAction())
        action->SetActionType(kGetTextKind);
}

} // namespace qv
