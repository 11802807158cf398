// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/HTTPReqDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "model/HtmlPathExtract.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {

// Edits an action that requests a URL and stores the whole document, or what an XPath or regular
// expression finds in it, in a variable. Three radio buttons choose the mode; ExpressionCombo()
// and SeparatorUsed() derive from them which fields count, for enabling, checking, loading and
// saving alike. The separator and the expression share fTimeoutLabel, split at its first bar.
// CloseQuery therefore refuses a bar in a separator that is in use, since LoadMacroAction would
// split there instead.
constexpr int kKind = 42;
// Text numbers.
constexpr int kTextCaption = 1970;
constexpr int kTextIntro = 1971;
constexpr int kTextUrl = 1972;
constexpr int kTextDocument = 1973;
constexpr int kTextXPath = 1974;
constexpr int kTextRegEx = 1975;
constexpr int kTextSaveTo = 1978;
/// The documentation page the information images open.
constexpr char kDocsPage[] = "httpreq";
/// Between the separator and the expression in fTimeoutLabel.
constexpr QChar kSeparatorEnd = u'|';

// Modes (fParam1), stored: never renumber.
constexpr std::int32_t kModeDocument = 0;
constexpr std::int32_t kModeXPath = 1;
constexpr std::int32_t kModeRegEx = 2;

// clang-format off
constexpr THTTPReqDlg::ReadyMade kRegExEntries[] = {
    {2010, R"x((?<=<title>).*?(?=<\/title>))x"},
    {2011, R"x([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})x"},
    {2012, R"x((?<=href=["'])[^\s"']+(?=["']))x"},
};
// The text numbers must be consecutive in the order of the entries, because the combo gets only
// the first one and counts up from it: index 1 shows text 2021 and has to yield /body/h1[1].
constexpr THTTPReqDlg::ReadyMade kXPathEntries[] = {
    {2020, "//title"},
    {2021, "/body/h1[1]"},
};
// clang-format on

/// An editable combo of ready-made expressions: choosing an entry replaces the text by its expression.
template <std::size_t N>
QComboBox* expressionCombo(FormBuilder& row, const char* name, const THTTPReqDlg::ReadyMade (&entries)[N])
{
    QComboBox* combo = row.combo(name, entries[0].textId, int(N), true);
    // Filling made the first entry current; without this its title would stand in the field as if
    // it were an expression.
    combo->setCurrentIndex(-1);
    combo->setMinimumWidth(260);
    // activated reports a choice by the user and not a setEditText(), so loading a stored
    // expression does not come through here. The field shows the entry's title at that moment, and
    // the expression replaces it. The tables have static storage, so the captured reference stays
    // valid.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &entries](int index) {
        if (index >= 0 && std::size_t(index) < N)
            combo->setEditText(QString::fromUtf8(entries[std::size_t(index)].expression));
    });
    return combo;
}

QToolButton* infoImage(FormBuilder& row, const char* name)
{
    // Made without a parent; add() puts it on the row's container. As a button it also ends the
    // caption search of the combo placed after it, which would otherwise reach back to a label of
    // an earlier row.
    auto* image = new QToolButton;
    row.add(image, name);
    image->setIcon(EditorStandardIcon(image, QStyle::SP_MessageBoxInformation));
    image->setAutoRaise(true);
    // Both open the page about the expressions.
    image->setAccessibleName(QStringLiteral("Help on expressions"));
    return image;
}

} // namespace

THTTPReqDlg::THTTPReqDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("HTTPReqDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    QLabel* intro = form.label("Label1", kTextIntro);
    intro->setWordWrap(true);
    FormBuilder urlRow = form.row();
    urlRow.label("Label2", kTextUrl);
    // Placed through add(), which connects no change signal; none of the rules below depends on
    // the URL.
    m_urlEdit = new VarRichEdit;
    urlRow.add(m_urlEdit, "URLEdit");
    m_urlEdit->SetSingleLine(true);
    m_urlEdit->setProperty(kSingleLineProperty, true);
    m_urlEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_urlEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One text line plus the document margin and the frame, each above and below: a line spacing
    // of 16, a margin of 4 and a frame of 1 give 16 + 8 + 2 = 26 pixels.
    m_urlEdit->setFixedHeight(m_urlEdit->fontMetrics().lineSpacing() +
                              2 * int(m_urlEdit->document()->documentMargin()) + 2 * m_urlEdit->frameWidth());
    m_urlEdit->setMinimumWidth(360);

    m_docRadio = form.radio("DocRadio", kTextDocument);
    // Each information image sits right of its radio button; a filler after it makes both expression combos
    // start at one place.
    FormBuilder xPathRow = form.row();
    m_xPathRadio = xPathRow.radio("XPathRadio", kTextXPath);
    QToolButton* xPathInfo = infoImage(xPathRow, "XPathInfoImg");
    QWidget* xPathFiller = xPathRow.add(new QWidget, "XPathFiller");
    m_xPathEdit = expressionCombo(xPathRow, "XPathEdit", kXPathEntries);
    FormBuilder regExRow = form.row();
    m_regExRadio = regExRow.radio("RegExRadio", kTextRegEx);
    QToolButton* regExInfo = infoImage(regExRow, "RegExInfoImg");
    QWidget* regExFiller = regExRow.add(new QWidget, "RegExFiller");
    m_regExEdit = expressionCombo(regExRow, "RegExEdit", kRegExEntries);
    // The narrower radio button's row gets the difference as filler: widths of 90 for XPath and
    // 120 for RegEx give fillers of 30 and 0. The buttons are fixed to their hints, since a
    // stretched one would shift its combo again.
    const int xPathWidth = m_xPathRadio->sizeHint().width();
    const int regExWidth = m_regExRadio->sizeHint().width();
    m_xPathRadio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_regExRadio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    xPathFiller->setFixedWidth(std::max(0, regExWidth - xPathWidth));
    regExFiller->setFixedWidth(std::max(0, xPathWidth - regExWidth));
    // The rows share the dialog as parent, so the three buttons exclude each other. Checking one
    // here means that a mode is chosen from the start.
    m_docRadio->setChecked(true);

    m_allValsCheck = form.check("AllValsCheck", 0);
    m_allValsCheck->setText(QStringLiteral("Find all matching values"));
    FormBuilder sepRow = form.row();
    m_sepLbl = sepRow.label("SepLbl", 0);
    // Set before the edit field is made, because a label without text is not taken as its caption.
    m_sepLbl->setText(QStringLiteral("Separator:"));
    m_sepEdit = sepRow.edit("SepEdit");
    m_sepEdit->setMaximumWidth(120);
    sepRow.stretch();

    form.label("SaveLbl1", kTextSaveTo);
    FormBuilder varRow = form.row();
    m_varCombo = varRow.combo("VarCombo", 0, 0, true);
    m_varCombo->setMinimumWidth(200);
    m_varCombo->addItems(QStringList(VariableStore().VarNames().begin(), VariableStore().VarNames().end()));
    // Adding the names made the first one current; the field has to start empty rather than
    // propose it.
    m_varCombo->setEditText(QString());
    varRow.stretch();
    form.stretch();

    for (QToolButton* info : {xPathInfo, regExInfo})
        connect(info, &QToolButton::clicked, this, &THTTPReqDlg::InfoImgClick);
    addBinding(new TextBinding(m_varCombo, &TMacroAction::fTargetLabel));
    // The conditions read the buttons each time the rules run, and the builder has connected those
    // buttons to RefreshRules, so a change of mode updates the fields at once.
    enableWhen(m_xPathEdit, [this] { return m_xPathRadio->isChecked(); });
    enableWhen(m_regExEdit, [this] { return m_regExRadio->isChecked(); });
    enableWhen(m_allValsCheck, [this] { return m_xPathRadio->isChecked() || m_regExRadio->isChecked(); });
    const auto separatorUsed = [this] { return SeparatorUsed(); };
    enableWhen(m_sepLbl, separatorUsed);
    enableWhen(m_sepEdit, separatorUsed);
}

void THTTPReqDlg::InfoImgClick()
{
    if (const auto& open = EditorContext().OpenDocsPage)
        open(QLatin1String(kDocsPage));
}

// The separator counts only when an expression is used and all matches are wanted. The rules,
// CloseQuery and SaveMacroAction all ask here, so they cannot disagree.
bool THTTPReqDlg::SeparatorUsed() const
{
    return (m_xPathRadio->isChecked() || m_regExRadio->isChecked()) && m_allValsCheck->isChecked();
}

// Null stands for document mode, in which there is no expression to load or save.
QComboBox* THTTPReqDlg::ExpressionCombo() const
{
    if (m_xPathRadio->isChecked())
        return m_xPathEdit;
    return m_regExRadio->isChecked() ? m_regExEdit : nullptr;
}

void THTTPReqDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    m_urlEdit->SetText(action->Text());
    // The button has to be set before ExpressionCombo() is asked below, as that reads the buttons.
    // An unknown mode leaves the present choice.
    switch (action->Param1()) {
    case kModeXPath:
        m_xPathRadio->setChecked(true);
        break;
    case kModeRegEx:
        m_regExRadio->setChecked(true);
        break;
    case kModeDocument:
        m_docRadio->setChecked(true);
        break;
    default:
        break;
    }
    if (QComboBox* expression = ExpressionCombo()) {
        m_allValsCheck->setChecked(action->Param2() > 0);
        const QString& stored = action->TimeoutLabel();
        // Only the first bar divides: ";|a|b" gives the separator ";" and the expression "a|b". A
        // text without a bar is taken wholly as the expression.
        const qsizetype end = stored.indexOf(kSeparatorEnd);
        if (end < 0) {
            expression->setEditText(stored);
        } else {
            m_sepEdit->setText(stored.left(end));
            expression->setEditText(stored.mid(end + 1));
        }
    }
    // A control set to the value it already has emits no signal, so the rules are run once here in
    // any case.
    RefreshRules();
}

bool THTTPReqDlg::CloseQuery(int result)
{
    // The fields are checked only on accepting, so wrong input never keeps the user from
    // cancelling.
    if (result != Accepted)
        return true;
    // A path the extractor would read otherwise than written never finds what it says: the part is named.
    if (m_xPathRadio->isChecked()) {
        if (const QString part = HTMLPathProblem(m_xPathEdit->currentText()); !part.isEmpty()) {
            ShowEditorMessage(*this, QStringLiteral("The XPath expression cannot be read as written: \"%1\" is not "
                                                    "understood.\n\nA path is made of element names or \"*\" after "
                                                    "\"/\" or \"//\", each optionally followed by an attribute test "
                                                    "such as [@class='price'] and a position such as [2].")
                                         .arg(part));
            m_xPathEdit->setFocus();
            return false;
        }
    }
    // Only a separator in use is refused: the user can mend it there. An unused one with a bar is not stored.
    if (!SeparatorUsed() || !m_sepEdit->text().contains(kSeparatorEnd))
        return true;
    ShowEditorMessage(*this, QStringLiteral("The separator must not contain \"%1\".").arg(kSeparatorEnd));
    m_sepEdit->setFocus();
    return false;
}

void THTTPReqDlg::SaveMacroAction()
{
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKind);
    TMacroDlg::SaveMacroAction();
    action->SetText(m_urlEdit->GetText());
    action->SetParam2(m_allValsCheck->isChecked() ? 1 : 0);
    if (QComboBox* expression = ExpressionCombo()) {
        action->SetParam1(expression == m_xPathEdit ? kModeXPath : kModeRegEx);
        // An unused separator is kept as typed unless it would not read back.
        const QString separator =
            SeparatorUsed() || !m_sepEdit->text().contains(kSeparatorEnd) ? m_sepEdit->text() : QString();
        // The bar is written even after an empty separator. The expression "a|b" is stored as
        // "|a|b" and reads back whole; without the leading bar, "a" would come back as the
        // separator.
        action->SetTimeoutLabel(separator + kSeparatorEnd + expression->currentText());
    } else {
        action->SetParam1(kModeDocument);
        // Overrides the flag written above: the check box may still be ticked from an expression
        // mode, though it is disabled now.
        action->SetParam2(0);
        action->SetTimeoutLabel(QString());
    }
    action->SetCount(1);
}

} // namespace qv
