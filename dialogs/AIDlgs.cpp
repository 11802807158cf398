// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AIDlgs.h"

#include "ai/AIEngine.h"
#include "ai/AIPresets.h"
#include "dialogs/AISettingsWnd.h"
#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/PathFields.h"
#include "dialogs/PictureBox.h"
#include "dialogs/RegionSelect.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <cstdlib>

namespace qv {

namespace {

// stored: never renumber
constexpr TActionType kKindText = 33;
constexpr TActionType kKindPicture = 37;
constexpr TActionType kKindGenerate = 38;
constexpr TActionType kKindEditPicture = 40;
constexpr TActionType kKindObjectSearch = 44;

constexpr int kTextPrompt = 1602;
constexpr int kTextResultVar = 1604;
constexpr int kTextScaleTo = 1667;
constexpr int kTextPixels = 1669;
constexpr int kTextHighDetailCost = 1672;
constexpr int kTextImageFilter = 1105;
constexpr int kTextFirstMouseAction = 1630; // 1630..1634
// Must equal the number of entries in kActions (SaveMacroAction of the object search) and agree
// with the item numbers 0 to 4 that its LoadMacroAction works out.
constexpr int kMouseActions = 5;
constexpr char kSettingsIcon[] = "RIBBON_ICON_34";
constexpr char kBrowseIcon[] = "RIBBON_ICON_23";
/// The default picture size without an image engine.
constexpr int kDefaultSide = 1024;

// Separates the prompt from the settings in one stored string; JoinPrompt writes it and
// SplitPrompt looks for its first occurrence.
const QChar kBar = QLatin1Char('|');


/// Toggles a check box when its label is clicked.
class ClickToggles final : public QObject
{
public:
    // The label is the QObject parent, so the filter is deleted along with the label it watches
    // and callers need not keep the pointer.
    ClickToggles(QWidget* label, QCheckBox* check) : QObject(label), m_check(check) { label->installEventFilter(this); }

protected:
    // Reacts to the release of the left button and leaves a disabled check box alone. The event is
    // passed on to the base class, whose result lets the label still handle the click itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_check->isEnabled())
            m_check->toggle();
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned; the check box has to live as long as the label can receive clicks.
    QCheckBox* m_check;
};

/// The description, then "Prompt (right-click to add variables):" over the prompt field.
VarRichEdit* buildPrompt(FormBuilder& form, int descriptionId)
{
    form.label("Label1", descriptionId)->setWordWrap(true);
    form.label("Label4", kTextPrompt);
    VarRichEdit* prompt = form.rich("InputEdit", false);
    prompt->setFocus(Qt::OtherFocusReason);
    return prompt;
}

/// The gear button that shows the settings panel.
QPushButton* makeSettingsButton(FormBuilder& row)
{
    auto* button = new QPushButton;
    button->setIcon(EditorResourceIcon(QLatin1String(kSettingsIcon), 16));
    // Push buttons in a QDialog are auto-default, so pressing Enter in a field could open the
    // settings panel; this turns that off.
    button->setAutoDefault(false);
    button->setAccessibleName(QStringLiteral("AI settings"));
    return static_cast<QPushButton*>(row.add(button, "SetBtn"));
}

/// "Save output to variable:" [name] ... [settings button]; the button only with settingsButton.
VarNameCombo* buildResultRow(FormBuilder& form, QPushButton** settingsButton)
{
    FormBuilder row = form.row();
    row.label("Label3", kTextResultVar);
    VarNameCombo* combo = row.variableCombo("VarCombo");
    combo->setMinimumWidth(180);
    row.stretch();
    // Editors without a settings panel (picture generation and picture edit) pass null and get the
    // row without the gear.
    if (settingsButton)
        *settingsButton = makeSettingsButton(row);
    return combo;
}

// The wording stands in two labels on either side of the number field instead of in the check box,
// so each label gets a ClickToggles to act like the check box's own text.
MaxSizeRow buildMaxSizeRow(FormBuilder& into)
{
    FormBuilder row = into.row();
    MaxSizeRow r;
    r.MaxCheck = row.check("MaxCheck", 0);
    QLabel* scale = row.label("maxLbl", kTextScaleTo);
    r.maxEdit = row.spin("maxEdit", 16, 8192);
    r.maxEdit->setValue(TOAIPicDlg::DefaultMaxSize);
    QLabel* pixels = row.label("pixelLbl", kTextPixels);
    row.stretch();
    new ClickToggles(scale, r.MaxCheck);
    new ClickToggles(pixels, r.MaxCheck);
    return r;
}

// Param1 holds both the tick and the number: 800 ticks the box and shows 800, while 0 or less
// unticks it and leaves the number field as it was.
void loadMaxSize(const MaxSizeRow& row, const TMacroAction& action)
{
    row.MaxCheck->setChecked(action.Param1() > 0);
    if (action.Param1() > 0)
        row.maxEdit->setValue(action.Param1());
}

// Counterpart of loadMaxSize. With the box unticked 0 is stored, so the number in the field is not
// kept: 800 unticked is saved as 0.
void saveMaxSize(const MaxSizeRow& row, TMacroAction& action)
{
    action.SetParam1(row.MaxCheck->isChecked() ? row.maxEdit->value() : 0);
}

/// The settings panel of an editor, bound to the model selection of the engine with Capability.
TOAISettingsWnd* makePresetWnd(TMacroDlg& editor, TAICapability Capability, const QString& Provider,
                               bool ImageMode, int Steps)
{
    auto* panel = new TOAISettingsWnd(&editor);
    // Steps is 0 for the two text editors; the object search passes AccuracySteps.
    panel->PrepareDialog(ModelSelectionEngine(Capability, Provider), ImageMode, Steps);
    return panel;
}

// The button must be a descendant of the editor, as mapTo requires of its target. The y it yields
// is the top of the button in the editor's coordinates, which places the panel level with the
// gear.
void showPresetWnd(TMacroDlg& editor, TOAISettingsWnd& panel, QPushButton& button)
{
    panel.ShowBeside(editor, button.mapTo(&editor, QPoint(0, 0)).y());
}

/// The prompt and settings of an AI text or image-analysis text: the preset shown in the panel, the prompt
/// returned (empty with the defaults when the text holds no "|").
QString loadTextPreset(const QString& stored, TOAISettingsWnd& panel, QString* instruction)
{
    QString prompt;
    QString tail;
    AITextPreset preset;
    preset.SetDefaults();
    if (SplitPrompt(stored, prompt, tail))
        preset.FromString(tail);
    // The panel is given a preset even when nothing was stored, because the editors build the tail
    // they save from the panel's Preset(), whether or not the user ever opened it.
    panel.SetPreset(preset);
    if (instruction)
        *instruction = preset.Instruction;
    return prompt;
}

/// Bound variable name of the picture field; empty without a binding.
QString imageBindingName(const TMacroAction& action)
{
    // The lookup is not const, hence the cast. It is called with false here and may give null;
    // TOAIPicDlg::SaveMacroAction calls it with true and uses the result directly.
    const TMacroAction* binding = const_cast<TMacroAction&>(action).VarSubActionForField(Field::Image, false);
    return binding ? binding->Text() : QString();
}

} // namespace

// The prompt is escaped so that the first bar of the result is the separator; the tail is appended
// as it is and may hold bars. An empty tail still leaves the bar at the end ("cat" becomes
// "cat|"), and SplitPrompt needs that bar to get the prompt back.
QString JoinPrompt(const QString& Prompt, const QString& Tail)
{
    return EscapePipe(Prompt) + kBar + Tail;
}

// Cuts at the first bar: "a|b|c" gives the prompt "a" and the tail "b|c", and "a|" gives "a" and
// an empty tail. Without a bar both outputs are cleared and the result is false, so callers that
// ignore the result still get defined strings.
bool SplitPrompt(const QString& Stored, QString& Prompt, QString& Tail)
{
    const qsizetype at = Stored.indexOf(kBar);
    if (at < 0) {
        Prompt.clear();
        Tail.clear();
        return false;
    }
    Prompt = UnescapePipe(Stored.left(at));
    Tail = Stored.mid(at + 1);
    return true;
}

// Joins the two with ": " but does not double a colon: "Summarize" and "Summarize:" with the
// prompt "this text" both give "Summarize: this text". If one part is empty the other is returned
// with no separator.
QString FoldInstruction(const QString& Instruction, const QString& Prompt)
{
    if (Instruction.isEmpty())
        return Prompt;
    if (Prompt.isEmpty())
        return Instruction;
    return Instruction + (Instruction.endsWith(QLatin1Char(':')) ? QStringLiteral(" ") : QStringLiteral(": ")) + Prompt;
}

// ---- AI text ----

TOpenAITextDlg::TOpenAITextDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("OpenAITextDlg"));
    SetTag(this, 1600);
    setWindowTitle(UiText(1600));
    FormBuilder form(*this);
    m_inputEdit = buildPrompt(form, 1601);
    VarNameCombo* var = buildResultRow(form, &m_setBtn);
    m_presetWnd = makePresetWnd(*this, TAICapability::Text, DefAITextEngine(), false, 0);
    // The result variable goes through this binding, which is why the load and save methods below
    // do not mention fTargetLabel.
    addBinding(new TextBinding(static_cast<QComboBox*>(var), &TMacroAction::fTargetLabel));
    connect(m_setBtn, &QPushButton::clicked, this, &TOpenAITextDlg::SetBtnClick);
    setMinimumSize(350, 280);
    resize(440, 320);
}

void TOpenAITextDlg::SetBtnClick()
{
    showPresetWnd(*this, *m_presetWnd, *m_setBtn);
}

void TOpenAITextDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    QString instruction;
    const QString prompt = loadTextPreset(action->fText, *m_presetWnd, &instruction);
    // The editor has one text field, so an instruction kept apart in the stored preset is shown in
    // front of the prompt.
    m_inputEdit->SetTextWithVariables(FoldInstruction(instruction, prompt));
}

// The prompt and the panel's settings share fText; LoadMacroAction takes them apart again through
// loadTextPreset.
void TOpenAITextDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKindText);
    action->fText = JoinPrompt(m_inputEdit->GetText(), m_presetWnd->Preset().ToString());
    action->SetCount(1);
}

// ---- AI image analysis ----

TOAIPicDlg::TOAIPicDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("OAIPicDlg"));
    SetTag(this, 1665);
    setWindowTitle(UiText(1665));
    FormBuilder form(*this);
    m_inputEdit = buildPrompt(form, 1666);
    VarNameCombo* var = buildResultRow(form, &m_setBtn);

    FormBuilder source = form.group("SourceGroup", 1720);
    m_screenRadio = source.radio("ScreenRadio", 1662);
    const RegionRow region = BuildRegionRow(source);
    region.RestrictLbl->hide();
    m_fileRadio = source.radio("FileRadio", 1663);
    FormBuilder fileRow = source.row();
    m_fileEdit = fileRow.rich("FileEdit", true);
    auto* browse = new QToolButton;
    browse->setIcon(EditorResourceIcon(QLatin1String(kBrowseIcon), 16));
    browse->setAutoRaise(true);
    browse->setAccessibleName(BrowseButtonName());
    fileRow.add(browse, "BrowseBtn");
    m_varRadio = source.radio("VarRadio", 1664);
    FormBuilder varRow = source.row();
    m_sourceVarCombo = varRow.variableCombo("SourceVarCombo");
    m_sourceVarCombo->setMinimumWidth(180);
    varRow.stretch();

    FormBuilder options = form.group("OptionsGroup", 1721);
    m_maxRow = buildMaxSizeRow(options);
    QCheckBox* detail = options.check("DetailCheck", kTextHighDetailCost);
    form.stretch();

    m_presetWnd = makePresetWnd(*this, TAICapability::TextImage, DefAITextEngine(), true, 0);
    // The area is loaded and saved with its source only (LoadMacroAction, SaveMacroAction).
    m_region = new TRegionSelector(*this, region, TAreaStorage::PackedHalves);
    // This selector is not handed to addBinding, unlike the one of the object search, so the
    // dialog becomes its parent and deletes it.
    m_region->setParent(this);
    m_region->SetWhereItem(TWhereItem::AreaOfDesktop);
    addBinding(new TextBinding(static_cast<QComboBox*>(var), &TMacroAction::fTargetLabel));
    addBinding(new NumberBinding(detail, Slot::Whole(&TMacroAction::fParam2), Codec::Flag(1, 2)));

    // The connections from here on make the source edited last the selected one. SkipChange holds
    // back those that LoadMacroAction would set off by filling the fields.
    connect(m_setBtn, &QPushButton::clicked, this, &TOAIPicDlg::SetBtnClick);
    connect(browse, &QToolButton::clicked, this, &TOAIPicDlg::OpenImageFileActExecute);
    connect(region.WhereCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!SkipChange)
            m_screenRadio->setChecked(true);
    });
    // Has no SkipChange test: whenever the selector reports an applied region, the screen becomes
    // the source.
    connect(m_region, &TRegionSelector::regionApplied, this, [this] { m_screenRadio->setChecked(true); });
    // Clearing the name does not switch the source; it takes a non-empty name to select the
    // variable.
    connect(m_sourceVarCombo, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!SkipChange && !text.isEmpty())
            m_varRadio->setChecked(true);
    });
    // Blank text does not count as a file, which matches the test in SaveMacroAction.
    connect(m_fileEdit, &QTextEdit::textChanged, this, [this] {
        if (!SkipChange && !m_fileEdit->GetText().trimmed().isEmpty())
            m_fileRadio->setChecked(true);
    });
    setMinimumSize(450, 560);
}

void TOAIPicDlg::SetBtnClick()
{
    showPresetWnd(*this, *m_presetWnd, *m_setBtn);
}

void TOAIPicDlg::OpenImageFileActExecute()
{
    // No value means that no file was picked; the field and the chosen source then stay as they
    // are.
    const std::optional<QString> file =
        PickFileToOpen(EditorContext().DocumentsPath, FileFilterFromText(UiText(kTextImageFilter)));
    if (!file)
        return;
    m_fileEdit->SetTextWithVariables(*file);
    m_fileRadio->setChecked(true);
}

// The dialog does nothing with these events itself; it hands them on to the region selector.
void TOAIPicDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                  intptr_t Param4, bool Injected)
{
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

// Param5 tells the source: below 1 the variable bound to the picture field, 1 the screen area, 2
// the file in fText2. Another value, such as 3, leaves the radio buttons as they were. The prompt
// and preset come from fTimeoutLabel here, not from fText as in the AI text editor.
void TOAIPicDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    // Set after the null check above, so that the early return cannot leave it on; it is reset at
    // the end, once the fields are filled.
    SkipChange = true;
    m_inputEdit->SetTextWithVariables(loadTextPreset(action->fTimeoutLabel, *m_presetWnd, nullptr));
    loadMaxSize(m_maxRow, *action);
    if (action->Param5() < 1) {
        m_varRadio->setChecked(true);
        m_sourceVarCombo->setEditText(imageBindingName(*action));
    } else if (action->Param5() == 1) {
        m_screenRadio->setChecked(true);
        m_region->SetSearchRect(ReadAreaRect(*action, TAreaStorage::PackedHalves));
        // The area code is in the low 16 bits of ExtraData; the mask drops the upper half, so
        // 0x00050002 gives code 2.
        m_region->SetWhereItem(ItemOfAreaCode(action->ExtraData() & 0xFFFF));
    } else if (action->Param5() == 2) {
        m_fileRadio->setChecked(true);
        m_fileEdit->SetTextWithVariables(action->fText2);
    }
    SkipChange = false;
}

// A source is stored when its radio button is on and, for the variable and the file, its field is
// not blank. The file button with a blank path therefore falls through to the last branch: Param5
// becomes 0 with no binding, and the next load shows the variable source with an empty name.
void TOAIPicDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKindPicture);
    // This kind keeps its prompt in fTimeoutLabel, so a picture or text that the action already
    // held is dropped.
    action->SetImageData(QImage());
    action->fText.clear();
    action->fTimeoutLabel = JoinPrompt(m_inputEdit->GetText(), m_presetWnd->Preset().ToString());
    saveMaxSize(m_maxRow, *action);
    const QString variable = m_sourceVarCombo->currentText();
    if (m_varRadio->isChecked() && !variable.trimmed().isEmpty()) {
        action->SetParam5(0);
        // Trimming serves the blank test above; the name itself is stored as it was typed.
        action->VarSubActionForField(Field::Image, true)->SetText(variable);
    } else {
        // Any variable binding has to go when another source is chosen, or imageBindingName would
        // still find it.
        action->RemoveSubActionsForField(Field::Image);
        const QString file = m_fileEdit->GetText();
        if (m_fileRadio->isChecked() && !file.trimmed().isEmpty()) {
            action->SetParam5(2);
            action->fText2 = file;
        } else if (m_screenRadio->isChecked()) {
            action->SetParam5(1);
            // The area is written here and nowhere else in this dialog, because its selector is
            // not a binding.
            m_region->save(*action);
        } else {
            action->SetParam5(0);
        }
    }
    action->SetCount(1);
}

// ---- AI image generation ----

TOAIGenPicDlg::TOAIGenPicDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("OAIGenPicDlg"));
    SetTag(this, 1673);
    setWindowTitle(UiText(1673));
    FormBuilder form(*this);
    m_inputEdit = buildPrompt(form, 1674);
    VarNameCombo* var = buildResultRow(form, nullptr);
    FormBuilder sizeRow = form.row();
    sizeRow.label("SizeLbl", 1675);
    m_sizeCombo = sizeRow.combo("SizeCombo");
    m_sizeCombo->setMinimumWidth(120);
    sizeRow.label("pixelLbl", kTextPixels);
    sizeRow.stretch();
    QCheckBox* detail = form.check("DetailCheck", 1676);
    QCheckBox* natural = form.check("NatCheck", 1677);
    form.stretch();

    // There may be no engine; the list then stays empty, m_offered is 0, and a stored size can
    // still be shown as an extra item.
    if (const std::shared_ptr<IAIEngineImage> engine = ImageEngine(DefAITextEngine())) {
        TSplitResult sizes;
        SplitAtChar(engine->SupportedSizes(), sizes, QLatin1Char(','), false);
        m_sizeCombo->addItems(sizes);
        m_sizeCombo->setCurrentIndex(sizes.isEmpty() ? -1 : 0);
    }
    // Counts the engine's own sizes. Items at or beyond this index were added by LoadMacroAction
    // for a stored size.
    m_offered = m_sizeCombo->count();
    addBinding(new TextBinding(static_cast<QComboBox*>(var), &TMacroAction::fTargetLabel));
    addBinding(new NumberBinding(detail, Slot::Whole(&TMacroAction::fParam2), Codec::Flag(1, 2)));
    addBinding(new NumberBinding(natural, Slot::Whole(&TMacroAction::fParam3), Codec::Flag(1, 2)));
    setMinimumSize(480, 280);
}

void TOAIGenPicDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    QString prompt;
    QString tail;
    // The result can be ignored, since both strings are cleared when there is no bar. The tail is
    // not used: this editor has no settings panel and saves an empty one.
    SplitPrompt(action->fTimeoutLabel, prompt, tail);
    m_inputEdit->SetTextWithVariables(prompt);
    // Takes away the extra item of an earlier load, so that loading again does not pile up sizes.
    while (m_sizeCombo->count() > m_offered)
        m_sizeCombo->removeItem(m_sizeCombo->count() - 1);
    // A new action (or one without a size) takes the first offered size; a stored size the engine does not
    // offer (or any, without an engine) stays as it is, as an extra item.
    if (IsNewAction() || action->Param1() == 0) {
        m_sizeCombo->setCurrentIndex(m_offered > 0 ? 0 : -1);
        return;
    }
    // The first number is the low word of Param1 and the second the high word: 0x04000200 reads as
    // "512x1024". The text has to be in the form of the engine's list for findText to match it.
    const QString size = QStringLiteral("%1x%2").arg(LoWord(action->Param1())).arg(HiWord(action->Param1()));
    int at = m_sizeCombo->findText(size, Qt::MatchExactly);
    if (at < 0) {
        m_sizeCombo->addItem(size);
        at = m_sizeCombo->count() - 1;
    }
    m_sizeCombo->setCurrentIndex(at);
}

void TOAIGenPicDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKindGenerate);
    action->fTimeoutLabel = JoinPrompt(m_inputEdit->GetText(), QString());
    const QStringList parts = m_sizeCombo->currentText().split(QLatin1Char('x'));
    // Reads one side of the size text: "1792x1024" gives 1792 for index 0 and 1024 for index 1. A
    // part that is missing or not a number gives kDefaultSide, so an empty selection is saved as
    // 1024 by 1024.
    const auto side = [&parts](int index) {
        bool ok = false;
        const int value = parts.value(index).toInt(&ok);
        return ok ? value : kDefaultSide;
    };
    // Packs the two sides as LoadMacroAction unpacks them, the first in the low word. Each side
    // has 16 bits.
    action->SetParam1(MakeLong(std::uint16_t(side(0)), std::uint16_t(side(1))));
    action->SetCount(1);
}

// ---- AI image edit ----

TOAIEditPicDlg::TOAIEditPicDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("OAIEditPicDlg"));
    SetTag(this, 1665);
    setWindowTitle(UiText(1665));
    FormBuilder form(*this);
    form.label("Label1", 1666)->setWordWrap(true);
    FormBuilder pictureRow = form.row();
    pictureRow.label("ImageLbl", 881);
    m_imageBtn = new TImageBtn;
    m_imageBtn->setFixedSize(180, 72);
    m_imageBtn->setToolTip(UiText(1334));
    pictureRow.add(m_imageBtn, "ImageBtn");
    QToolButton* capture = EditorIconButton(TEditorIcon::Capture, 1330);
    pictureRow.add(capture, "CaptureImgBtn");
    QToolButton* browse = EditorIconButton(TEditorIcon::OpenFile, 1331);
    pictureRow.add(browse, "BrowseImgBtn");
    QToolButton* varBtn = EditorIconButton(TEditorIcon::Variable, 1333);
    pictureRow.add(varBtn, "VarBtn");
    pictureRow.stretch();
    form.label("Label4", kTextPrompt);
    m_inputEdit = form.rich("InputEdit", false);
    VarNameCombo* var = buildResultRow(form, nullptr);
    m_maxRow = buildMaxSizeRow(form);
    QCheckBox* detail = form.check("DetailCheck", kTextHighDetailCost);
    // The drag that cuts the picture runs through a region selection whose area row never shows.
    auto* regionHolder = new QWidget(this);
    regionHolder->hide();
    // The row still needs a layout and a parent, because the selector works on its widgets; the
    // hidden holder provides both.
    FormBuilder hidden(*this, new QHBoxLayout(regionHolder), regionHolder);
    const RegionRow region = BuildRegionRow(hidden);

    m_region = new TRegionSelector(*this, region, TAreaStorage::PackedHalves, TRegionSelector::PictureRestoreDelayMs);
    m_region->setParent(this);
    m_region->SetWhereItem(TWhereItem::AreaOfDesktop);
    // The picture is a binding of its own, so LoadMacroAction and SaveMacroAction below deal with
    // the prompt and the size limit and leave the image to it.
    m_source = addBinding(new TPictureSource(*this, m_imageBtn, varBtn));
    // Takes the selector and the picture source by reference, so both have to exist before this
    // line.
    m_cut = new TPictureCut(*m_region, *m_source, this);
    addBinding(new TextBinding(static_cast<QComboBox*>(var), &TMacroAction::fTargetLabel));
    addBinding(new NumberBinding(detail, Slot::Whole(&TMacroAction::fParam2), Codec::Flag(1, 2)));

    connect(m_source, &TPictureSource::captureRequested, this, &TOAIEditPicDlg::CaptureActExecute);
    connect(capture, &QToolButton::clicked, this, &TOAIEditPicDlg::CaptureActExecute);
    connect(browse, &QToolButton::clicked, m_source, &TPictureSource::OpenImageFileActExecute);
    m_inputEdit->setFocus(Qt::OtherFocusReason);
    setMinimumSize(450, 440);
}

// Reached from the capture button and from the picture source's captureRequested signal. A request
// during a running desktop recording is ignored; otherwise the cut is set up through TakeRelease
// before the selection starts.
void TOAIEditPicDlg::CaptureActExecute()
{
    if (m_region->IsRecordingDesktop())
        return;
    m_cut->TakeRelease();
    m_region->RegionBtnClick();
}

void TOAIEditPicDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                      intptr_t Param4, bool Injected)
{
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

void TOAIEditPicDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    QString prompt;
    QString tail;
    SplitPrompt(action->fTimeoutLabel, prompt, tail);
    m_inputEdit->SetTextWithVariables(prompt);
    loadMaxSize(m_maxRow, *action);
}

void TOAIEditPicDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKindEditPicture);
    // The tail is empty because there is no settings panel, but the bar that JoinPrompt adds is
    // what lets LoadMacroAction find the prompt.
    action->fTimeoutLabel = JoinPrompt(m_inputEdit->GetText(), QString());
    saveMaxSize(m_maxRow, *action);
    action->SetCount(1);
}

// ---- AI object search ----

TAIMouseDlg::TAIMouseDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("AIMouseDlg"));
    SetTag(this, 1981);
    setWindowTitle(UiText(1981));
    FormBuilder form(*this);
    form.label("Label1", 1982)->setWordWrap(true);
    FormBuilder promptRow = form.row();
    promptRow.label("Label4", kTextPrompt);
    promptRow.stretch();
    m_setBtn = makeSettingsButton(promptRow);
    m_inputEdit = form.rich("InputEdit", false);
    m_inputEdit->setFocus(Qt::OtherFocusReason);

    FormBuilder source = form.group("SourceGroup", 1983);
    const RegionRow region = BuildRegionRow(source);
    region.RestrictLbl->hide();

    FormBuilder found = form.group("FoundGroup", 873);
    FormBuilder mouseRow = found.row();
    m_mousePosCheck = mouseRow.check("MousePosCheck", 0);
    mouseRow.label("ActLbl", 887);
    // The order of these items is the order of kActions in SaveMacroAction; changing one without
    // the other would store the wrong click.
    m_actCombo = mouseRow.combo("ActCombo", kTextFirstMouseAction, kMouseActions);
    mouseRow.stretch();
    FormBuilder varsRow = found.row();
    m_saveVarCheck = varsRow.check("SaveVarCheck", 0);
    varsRow.label("SaveXLbl", 866);
    m_xVarCombo = varsRow.variableCombo("XVarCombo");
    varsRow.label("SaveYLbl", 867);
    m_yVarCombo = varsRow.variableCombo("YVarCombo");
    varsRow.stretch();

    FormBuilder notFound = form.group("TimeoutGroup", 868);
    FormBuilder jumpRow = notFound.row();
    jumpRow.label("JumpLbl", 814);
    m_jumpCombo = jumpRow.target("JumpCombo", QStringLiteral("$END"));
    jumpRow.stretch();
    form.stretch();

    m_presetWnd = makePresetWnd(*this, TAICapability::CUA, DefAICUAEngine(), false, AccuracySteps);
    // Added as a binding here, so this editor's load and save methods do not handle the area,
    // unlike those of TOAIPicDlg.
    m_region = addBinding(new TRegionSelector(*this, region, TAreaStorage::PackedHalves));
    addBinding(new ResultVar(*this, vsLastFoundX, m_xVarCombo));
    addBinding(new ResultVar(*this, vsLastFoundY, m_yVarCombo));

    connect(m_setBtn, &QPushButton::clicked, this, &TAIMouseDlg::SetBtnClick);
    // Entering a name ticks the box. An empty text is ignored, so clearing the fields in
    // SaveMacroAction cannot tick it again.
    for (QComboBox* combo : {static_cast<QComboBox*>(m_xVarCombo), static_cast<QComboBox*>(m_yVarCombo)})
        connect(combo, &QComboBox::editTextChanged, this, [this](const QString& text) {
            if (!text.isEmpty())
                m_saveVarCheck->setChecked(true);
        });
    setMinimumSize(450, 320);
}

void TAIMouseDlg::SetBtnClick()
{
    showPresetWnd(*this, *m_presetWnd, *m_setBtn);
}

void TAIMouseDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                   intptr_t Param4, bool Injected)
{
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

void TAIMouseDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    QString prompt;
    QString tail;
    AICUAPreset cua;
    cua.SetDefaults();
    if (SplitPrompt(action->fText, prompt, tail))
        cua.FromString(tail);
    m_inputEdit->SetTextWithVariables(prompt);
    // The panel works with an AITextPreset, so the model and accuracy of the stored AICUAPreset
    // are carried over into one; SaveMacroAction carries them back.
    AITextPreset shown;
    shown.SetDefaults();
    shown.Model = cua.Model;
    // The panel's scale runs the other way: a stored 30 is shown as 70, and saving turns 70 back
    // into 30. Within 0 to 100 the two conversions undo each other.
    shown.Accuracy = std::abs(cua.Accuracy - 100);
    shown.Len = 0;
    shown.Variation = 0;
    m_presetWnd->SetPreset(shown);

    // A count of 0 means no mouse action. Otherwise the high word describes it, with the clicks in
    // its low byte and the button in its high byte: 0x01010001 is one click of button 1, which
    // gives item 2.
    const std::int32_t count = action->Count();
    m_mousePosCheck->setChecked(count >= 1);
    if (count >= 1) {
        const std::uint16_t high = HiWord(count);
        const int clicks = high & 0xFF;
        const int button = high >> 8;
        // Stays at 1 for a single click with button 0 or an unknown button. Two or more clicks
        // give item 4 whatever the button, as the list has one such entry.
        int item = 1; // "Left-Click"
        if (clicks >= 2)
            item = 4;
        else if (clicks == 0)
            item = 0;
        else if (button == 1 || button == 2)
            item = 1 + button;
        m_actCombo->setCurrentIndex(item);
    }
    // What happens when nothing is found.
    QString target = QStringLiteral("$END");
    // The high word of Delay selects the target, and code 4 means that it is named in
    // fTimeoutLabel. SaveMacroAction writes code 4 alone, so 1 and 2 are just read. A new action,
    // or another code, keeps $END.
    if (!IsNewAction())
        switch (HiWord(action->Delay())) {
        case 1: target = QStringLiteral("$NEXT"); break;
        case 2: target = QStringLiteral("$START"); break;
        case 4: target = action->fTimeoutLabel; break;
        default: break;
        }
    m_jumpCombo->FillTargets();
    m_jumpCombo->SetTarget(target);
}

void TAIMouseDlg::DoAfterLoad()
{
    // The tick is not stored; it follows from whether either name is filled in, so this has to run
    // once both fields are loaded. It also unticks the box when both are empty.
    m_saveVarCheck->setChecked(!m_xVarCombo->currentText().isEmpty() || !m_yVarCombo->currentText().isEmpty());
}

void TAIMouseDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    const AITextPreset preset = m_presetWnd->Preset();
    AICUAPreset cua;
    cua.SetDefaults();
    cua.Model = preset.Model;
    cua.Accuracy = std::abs(preset.Accuracy - 100);
    action->SetActionType(kKindObjectSearch);
    action->fText = JoinPrompt(m_inputEdit->GetText(), cua.ToString());

    // Count becomes 0 only if the mouse box is off and the variable box is on. With both off the
    // mouse action is stored anyway, so the editor shows its box ticked when loaded again.
    if (m_mousePosCheck->isChecked() || !m_saveVarCheck->isChecked()) {
        // clicks in the low byte, the button (0 left, 1 right, 2 middle) in the high byte
        static constexpr std::uint16_t kActions[kMouseActions]{0x0000, 0x0001, 0x0101, 0x0201, 0x0002};
        // With nothing selected the index is -1, which the clamp turns into item 0 so that the
        // table is not read out of bounds.
        const int item = std::clamp(m_actCombo->currentIndex(), 0, kMouseActions - 1);
        // The low word 1 keeps the count at 1 or more even for item 0, whose table entry is 0;
        // LoadMacroAction relies on that to tick the mouse box. Item 3 gives 0x02010001.
        action->SetCount(MakeLong(1, kActions[item]));
    } else {
        action->SetCount(0);
    }
    action->fTimeoutLabel = m_jumpCombo->Target();
    // Code 4 in the high word tells LoadMacroAction to take the target from fTimeoutLabel, set
    // just above.
    action->SetDelay(MakeLong(0, 4));
    if (!m_saveVarCheck->isChecked()) {
        m_xVarCombo->setEditText(QString());
        m_yVarCombo->setEditText(QString());
    }
}

} // namespace qv
