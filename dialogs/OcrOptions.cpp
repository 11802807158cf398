// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OcrOptions.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/SearchFrame.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/OcrLanguages.h"
#include "model/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <exception>

namespace qv {

namespace {

// Provides the language list and the recognition options that the OCR editors share. The build
// functions create the controls, and the bindings move their state to and from two packed fields:
// the language in the high word of fExtraData, the options in fParam5. The language binding keeps
// the combo entries parallel to m_available and may append one extra entry for a stored language
// that is not available. When recognition cannot be started, the editor still opens and shows the
// error below the list.
constexpr int kTextLanguage = 1093;
constexpr int kTextImprove = 1523;
constexpr int kTextSlowWarning = 1524;
constexpr int kTextSingleChar = 1525;
// Language falls back to this when no entry is selected, as in an empty list.
constexpr std::uint16_t kEnglish = std::uint16_t(TOcrLanguage::lgEnglish);
/// The contrast option's value in the high word of fParam5.
constexpr std::uint16_t kImproveValue = 8;

} // namespace

// A code without a translated name, marked by a negative text id, is shown as it is. Fill and load
// both take their names from here, which is what lets load find an entry by its text.
QString OcrLanguageDisplayName(const QString& Code)
{
    const int textId = OcrLanguageTextId(Code);
    return textId >= 0 ? UiText(textId) : Code;
}

// ---- language ----

OcrLanguageRow BuildOcrLanguageRow(FormBuilder& into, QWidget* extra)
{
    FormBuilder row = into.row();
    OcrLanguageRow r;
    r.Label1 = row.label("Label1", kTextLanguage);
    r.LangCombo = row.combo("LangCombo");
    r.LangCombo->setMinimumWidth(140);
    // The extra widget is added under its own object name, so the caller has to name it
    // beforehand.
    if (extra)
        row.add(extra, qPrintable(extra->objectName()));
    row.stretch();
    // The label goes into the surrounding form and not into the row, so a long error can wrap
    // below the list. It stays hidden unless Fill catches an error.
    r.LangErrorLbl = into.label("LangErrorLbl", 0);
    r.LangErrorLbl->setWordWrap(true);
    QPalette palette = r.LangErrorLbl->palette();
    palette.setColor(QPalette::WindowText, EditorErrorColor());
    r.LangErrorLbl->setPalette(palette);
    r.LangErrorLbl->hide();
    return r;
}

OcrLanguageBinding::OcrLanguageBinding(TMacroDlg& dialog, const OcrLanguageRow& row)
    : m_dialog(dialog), m_row(row)
{
    // Filling comes before the connection, so the selections made while the list is built do not
    // report a change.
    Fill();
    connect(row.LangCombo, &QComboBox::currentIndexChanged, this, &Binding::changed);
}

void OcrLanguageBinding::Fill()
{
    m_row.LangCombo->clear();
    m_available.clear();
    m_extraIndex = -1;
    TEditorContext& context = EditorContext();
    LogStartupMessage(QStringLiteral("Before Language Fill"));
    try {
        if (context.ActivateOcr)
            context.ActivateOcr();
        LogStartupMessage(QStringLiteral("Language Active"));
        // The list is requested once and kept in the shared context for later editors. An empty
        // list counts as an answer too, whereas an exception leaves the cache unset and the next
        // editor asks again.
        if (!context.OcrLanguages && context.OcrAvailableLanguages)
            context.OcrLanguages = context.OcrAvailableLanguages();
        m_available = context.OcrLanguages.value_or(QStringList());
    } catch (const std::exception& error) {
        // The editor opens without languages (and stores English) rather than not at all.
        const QString message = QString::fromUtf8(error.what());
        LogStartupMessage(QStringLiteral("OCR not available: %1").arg(message));
        m_available.clear();
        m_row.LangErrorLbl->setText(message);
        m_row.LangErrorLbl->setVisible(true);
    }
    // Entries are added in the order of m_available, so a combo index is also an index into that
    // list.
    for (const QString& code : m_available)
        m_row.LangCombo->addItem(OcrLanguageDisplayName(code));
    LogStartupMessage(QStringLiteral("After Language Fill"));
    if (m_row.LangCombo->count() > 0)
        m_row.LangCombo->setCurrentIndex(0);
}

void OcrLanguageBinding::load(const TMacroAction& action)
{
    QComboBox* combo = m_row.LangCombo;
    // An entry left by an earlier load has to go before the search, or findText could match it and
    // further extra entries would pile up.
    if (m_extraIndex >= 0) {
        combo->removeItem(m_extraIndex);
        m_extraIndex = -1;
    }
    const std::uint16_t stored = HiWord(action.fExtraData);
    const QString name = OcrLanguageDisplayName(OcrLanguageToCode(TOcrLanguage(stored)));
    if (const int index = combo->findText(name, Qt::MatchExactly); index >= 0) {
        combo->setCurrentIndex(index);
        return;
    }
    // A new action has no earlier choice to preserve, so the current selection simply stays.
    if (m_dialog.IsNewAction())
        return;
    // The index and the value are set before addItem, because adding to an empty combo box selects
    // the entry at once and signals a change, and Language must already know it then.
    m_extraIndex = combo->count();
    m_extraLanguage = stored;
    combo->addItem(name);
    QFont italic = combo->font();
    italic.setItalic(true);
    combo->setItemData(m_extraIndex, italic, Qt::FontRole);
    combo->setCurrentIndex(m_extraIndex);
}

// With three available languages, indexes 0 to 2 are looked up in m_available and an extra entry
// has index 3, which returns the stored number unchanged. Saving thus keeps a language that this
// system does not offer.
std::uint16_t OcrLanguageBinding::Language() const
{
    const int index = m_row.LangCombo->currentIndex();
    if (index >= 0 && index < m_available.size())
        return std::uint16_t(LanguageCodeToOcrLanguage(m_available.at(index)));
    if (index >= 0 && index == m_extraIndex)
        return m_extraLanguage;
    return kEnglish;
}

void OcrLanguageBinding::save(TMacroAction& action)
{
    // Only the high word is replaced, since the low word of fExtraData belongs to the screen area.
    Slot::Hi16(&TMacroAction::fExtraData).write(action, Language());
}

// ---- options ----

OcrOptionsRow BuildOcrOptionsRow(TMacroDlg& dialog, FormBuilder& into)
{
    OcrOptionsRow r;
    FormBuilder improveRow = into.row();
    r.ImproveCheck = improveRow.check("ImproveCheck", kTextImprove);
    auto* warn = new QToolButton;
    warn->setAutoRaise(true);
    warn->setIcon(EditorStandardIcon(warn, QStyle::SP_MessageBoxWarning));
    warn->setToolTip(UiText(kTextSlowWarning));
    warn->setVisible(false);
    r.WarnSlowImg = static_cast<QToolButton*>(improveRow.add(warn, "WarnSlowImg"));
    improveRow.stretch();
    r.SingleCharCheck = into.check("SingleCharCheck", kTextSingleChar);
    QObject::connect(warn, &QToolButton::clicked, &dialog,
                     [&dialog] { ShowEditorMessage(dialog, UiText(kTextSlowWarning)); });
    // The pointer to the box is copied into the rule, because r is a local variable and is gone
    // when the rule is evaluated later.
    dialog.visibleWhen(warn, [check = r.ImproveCheck] { return check->isChecked(); });
    return r;
}

OcrOptionsBinding::OcrOptionsBinding(TMacroDlg&, const OcrOptionsRow& row, QCheckBox* RegExCheck)
    : m_row(row), m_regExCheck(RegExCheck)
{
    // The regular expression box is optional, so a null entry is skipped.
    for (QCheckBox* check : {row.ImproveCheck, row.SingleCharCheck, RegExCheck})
        if (check)
            connect(check, &QCheckBox::toggled, this, &Binding::changed);
}

std::int32_t OcrOptionsBinding::Encode(bool RegEx, bool SingleChar, bool Improve)
{
    // The low word is 256 for single characters plus 1 for a regular expression, and the high word
    // is 8 for the contrast option. All three together give 8 * 65536 + 257 = 524545.
    return MakeLong(std::uint16_t((SingleChar ? 256 : 0) + (RegEx ? 1 : 0)), Improve ? kImproveValue : 0);
}

void OcrOptionsBinding::load(const TMacroAction& action)
{
    // A low word of 257 sets both boxes: its low byte is 1, and it lies between 256 and 511. Any
    // high word other than 0 turns the contrast option on, and saving then writes it as 8.
    const std::uint16_t low = LoWord(action.fParam5);
    if (m_regExCheck)
        m_regExCheck->setChecked((low & 0xFF) == 1);
    m_row.SingleCharCheck->setChecked(low >= 256 && low <= 511);
    m_row.ImproveCheck->setChecked(HiWord(action.fParam5) != 0);
}

void OcrOptionsBinding::save(TMacroAction& action)
{
    // Without a regular expression box, its part of the value is saved as 0.
    action.fParam5 = Encode(m_regExCheck && m_regExCheck->isChecked(), m_row.SingleCharCheck->isChecked(),
                            m_row.ImproveCheck->isChecked());
}

} // namespace qv
