// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/LoopTextDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/PathFields.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>

namespace qv {

namespace {
// Edits the two kinds of action that loop over a list of values, typed in or read from a file. The
// shared base builds the source and order controls and loads and saves what both kinds have in
// common: the text holds either the file path or the values, and two parameters tell the order and
// the source. The derived editors add their rows to the base's target group: one stores each value
// in a variable, the other puts it into a field of the actions up to a label. On save the base
// writes its own fields and calls SaveTarget() for the rest.
constexpr int kTextValuesRadio = 1288;
constexpr int kTextFileRadio = 1289;
constexpr int kTextRepeat = 1291;
constexpr int kTextOrder = 1292;
constexpr int kTextRandom = 1293;
constexpr int kTextVariable = 1294;
constexpr int kTextParameter = 1295;
constexpr int kTextSource = 1296;
constexpr int kTextOptions = 1297;
constexpr int kTextTarget = 1298;
constexpr int kTextUntilLabel = 1299;
constexpr int kTextNext = 1142;
/// "Text" to "Mouse movement duration": entry i stands for field i + 1.
constexpr int kTextFirstField = 1234;
// Used to fill the field combo and to check a stored field number on load, so both stay in step.
constexpr int kFieldEntries = 16;
constexpr int kMinWidth = 380;
constexpr int kMinHeight = 400;

// fParam3 and fParam4 of both kinds. Stored: never renumber.
constexpr std::int32_t kOrderSequential = 0;
// Repeating is an order of its own, not a flag added to the others, so a random loop cannot also
// be stored as repeated.
constexpr std::int32_t kOrderRepeated = 1;
constexpr std::int32_t kOrderRandom = 2;
constexpr std::int32_t kSourceFile = 1;
constexpr std::int32_t kSourceValues = 0;
/// Kind 43's fParam5: the field "Value" in the low half, 1 in the high half. Stored: never renumber.
constexpr std::uint16_t kDataListMark = 1;
} // namespace

// The click counts on release of the left button inside the label, so the user can still drag off
// it to cancel.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- shared base ----

TLoopTextBaseDlg::TLoopTextBaseDlg(int captionId, int explanationId, QWidget* parent)
    : TMacroDlg(parent)
{
    setWindowTitle(UiText(captionId));
    SetTag(this, captionId);
    FormBuilder form(*this);
    QLabel* explanation = form.label("Label1", explanationId);
    explanation->setWordWrap(true);

    FormBuilder source = form.group("GroupBox1", kTextSource);
    FormBuilder radios = source.row();
    FileRadio = radios.radio("FileRadio", kTextFileRadio);
    ValsRadio = radios.radio("ValsRadio", kTextValuesRadio);
    radios.stretch();
    // The cast relies on add() handing back the very widget it was given; the same holds for the
    // label below.
    BrowseBtn = static_cast<QToolButton*>(radios.add(MakeBrowseButton(nullptr, "BrowseBtn"), "BrowseBtn"));
    FileLbl = static_cast<ClickLabel*>(source.add(new ClickLabel, "FileLbl"));
    FileLbl->setCursor(Qt::PointingHandCursor);
    // A path may contain characters that QLabel would otherwise take for markup.
    FileLbl->setTextFormat(Qt::PlainText);
    FileLbl->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    FileLbl->hide();
    ValuesMemo = source.rich("ValuesMemo", false);
    // The "&" only marks the radio button's shortcut letter and does not belong in a name that is
    // read aloud.
    ValuesMemo->setAccessibleName(ValsRadio->text().remove(u'&'));

    FormBuilder options = form.group("GroupBox2", kTextOptions);
    FormBuilder order = options.row();
    OrderRadio = order.radio("OrderRadio", kTextOrder);
    RndRadio = order.radio("RndRadio", kTextRandom);
    order.stretch();
    RepeatCheck = options.check("RepeatCheck", kTextRepeat);

    FormBuilder target = form.group("GroupBox3", kTextTarget);
    GroupBox3 = qobject_cast<QGroupBox*>(target.container());
    // The defaults are ticked before the signals are connected, so they do not run UpdateUI()
    // during construction.
    OrderRadio->setChecked(true);
    ValsRadio->setChecked(true);

    enableWhen(ValuesMemo, [this] { return ValsRadio->isChecked(); });
    enableWhen(RepeatCheck, [this] { return OrderRadio->isChecked(); });
    for (QRadioButton* radio : {FileRadio, ValsRadio, OrderRadio, RndRadio})
        connect(radio, &QRadioButton::toggled, this, &TLoopTextBaseDlg::UpdateUI);
    // Uses clicked, not toggled: setChecked() sends no clicked signal, so loading an action or
    // ticking the button after browsing does not open the file picker.
    connect(FileRadio, &QRadioButton::clicked, this, &TLoopTextBaseDlg::FileRadioClick);
    connect(BrowseBtn, &QToolButton::clicked, this, &TLoopTextBaseDlg::BrowseBtnClick);
    connect(FileLbl, &ClickLabel::clicked, this, &TLoopTextBaseDlg::FileLblClick);
    setMinimumSize(kMinWidth, kMinHeight);
}

void TLoopTextBaseDlg::UpdateUI()
{
    FileRadio->setToolTip(fSelectedFile);
    RefreshRules();
}

// The path and its label are changed together here; an empty path hides the label.
void TLoopTextBaseDlg::SetSelectedFile(const QString& path)
{
    fSelectedFile = path;
    FileLbl->setText(path);
    FileLbl->setToolTip(path);
    FileLbl->setVisible(!path.isEmpty());
}

void TLoopTextBaseDlg::BrowseBtnClick()
{
    const std::optional<QString> path =
        PickFileToOpen(PickerStartFolder(fSelectedFile, QString(), EditorContext().DocumentsPath));
    // A cancelled picker leaves the former path and the ticked source as they were.
    if (!path)
        return;
    SetSelectedFile(*path);
    FileRadio->setChecked(true);
    UpdateUI();
}

void TLoopTextBaseDlg::FileRadioClick()
{
    // Ticking the file source asks for a file when the path is empty, gone or a folder; an
    // existing file is kept without asking.
    if (!QFileInfo(fSelectedFile).isFile())
        BrowseBtnClick();
}

void TLoopTextBaseDlg::FileLblClick()
{
    platform::PlatformServices* services = EditorContext().Platform;
    // The click opens the folder that holds the file, not the file itself.
    const QString folder = FolderPart(fSelectedFile);
    if (services && services->workspace && !folder.isEmpty())
        OpenFile(*services->workspace, folder);
}

bool TLoopTextBaseDlg::CloseQuery(int result)
{
    // Only an accepted dialog with the file source ticked and no path is held back. Whether the
    // file exists is not checked, so a path to a missing file can be saved.
    if (result != Accepted || !FileRadio->isChecked() || !fSelectedFile.isEmpty())
        return true;
    ShowEditorMessage(*this, QStringLiteral("Choose the file that holds the values, or tick the typed values."));
    BrowseBtn->setFocus();
    return false;
}

void TLoopTextBaseDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    if (!MacroAction())
        return;
    const TMacroAction& a = *MacroAction();
    (a.fParam3 == kOrderRandom ? RndRadio : OrderRadio)->setChecked(true);
    // An order value other than 1 or 2 shows as sequential without repeat.
    RepeatCheck->setChecked(a.fParam3 == kOrderRepeated);
    // Any value but 0 counts as a file on load, although saving writes only 1 or 0. The text goes
    // only to the control of the stored source.
    if (a.fParam4 != 0) {
        FileRadio->setChecked(true);
        SetSelectedFile(a.fText);
    } else {
        ValsRadio->setChecked(true);
        ValuesMemo->SetTextWithVariables(a.fText);
    }
    UpdateUI();
}

void TLoopTextBaseDlg::SaveMacroAction()
{
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    a->SetActionType(SavedKind());
    TMacroDlg::SaveMacroAction();
    if (FileRadio->isChecked()) {
        a->fText = fSelectedFile;
    } else {
        QString list = ValuesMemo->GetText();
        // Line ends are stored as a single "\r". The pair must be replaced first, or "a\r\nb"
        // would become "a\r\rb" with an empty value between; in this order "a\r\nb\nc" becomes
        // "a\rb\rc".
        list.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        list.replace(u'\n', u'\r');
        a->fText = list;
    }
    // Random is tested first because the repeat box can stay ticked while it is disabled.
    a->fParam3 = RndRadio->isChecked()      ? kOrderRandom
                 : RepeatCheck->isChecked() ? kOrderRepeated
                                            : kOrderSequential;
    a->fParam4 = FileRadio->isChecked() ? kSourceFile : kSourceValues;
    // Runs after TMacroDlg::SaveMacroAction(), so what the derived editor sets here has the last
    // word.
    SaveTarget(*a);
    a->fCount = 1;
}

// ---- kind 43 ----

TLoopTextDlg::TLoopTextDlg(QWidget* parent)
    : TLoopTextBaseDlg(1286, 1287, parent)
{
    setObjectName(QStringLiteral("LoopTextDlg"));
    // The group and its layout come from the base constructor; this builder adds rows to that
    // layout instead of making a new one.
    FormBuilder target(*this, qobject_cast<QBoxLayout*>(TargetGroup()->layout()), TargetGroup());
    FormBuilder row = target.row();
    row.label("Label2", kTextVariable);
    VarCombo = row.combo("VarCombo", 0, 0, true);
    row.stretch();
    VarCombo->setMinimumWidth(180);
    addBinding(new ResultVar(*this, vsManualInput, VarCombo));
}

void TLoopTextDlg::SaveTarget(TMacroAction& action)
{
    action.fParam5 = MakeLong(std::uint16_t(Field::Value), kDataListMark);
    // This kind has no end label, so the field is set to the "none" target and keeps nothing from
    // before.
    action.fTargetLabel = kTargetNone;
}

// ---- kind 23 ----

TLoopTextParamDlg::TLoopTextParamDlg(QWidget* parent)
    : TLoopTextBaseDlg(2040, 2041, parent)
{
    setObjectName(QStringLiteral("LoopTextParamDlg"));
    FormBuilder target(*this, qobject_cast<QBoxLayout*>(TargetGroup()->layout()), TargetGroup());
    FormBuilder fieldRow = target.row();
    fieldRow.label("Label2", kTextParameter);
    FieldCombo = fieldRow.combo("FieldCombo", kTextFirstField, kFieldEntries);
    fieldRow.stretch();
    FormBuilder endRow = target.row();
    EndLbl = endRow.label("EndLbl", kTextUntilLabel);
    LabelCombo = endRow.target("LabelCombo", kTargetNext);
    LabelCombo->setMinimumWidth(140);
    FieldCombo->setCurrentIndex(0);
    // The end label is hidden for such an action, and SaveTarget() then stores a fixed target
    // instead of the combo's.
    visibleWhen(EndLbl, [this] { return !IsDevAction(); });
    visibleWhen(LabelCombo, [this] { return !IsDevAction(); });
}

void TLoopTextParamDlg::LoadMacroAction()
{
    TLoopTextBaseDlg::LoadMacroAction();
    const TMacroAction& a = *MacroAction();
    LabelCombo->FillTargets();
    // A high half other than 0 is what kind 43 stores. Its low half is not a choice made in this
    // editor and its label is no jump target, so the field combo is left alone and the end shows
    // "Next", which Target() turns into the stored form.
    if (HiWord(a.fParam5) != 0) {
        LabelCombo->setEditText(UiText(kTextNext));
    } else {
        const int field = LoWord(a.fParam5);
        // Stored fields count from 1 and combo entries from 0: field 3 selects entry 2. A value
        // outside 1 to 16 falls back to the first entry.
        FieldCombo->setCurrentIndex(field >= 1 && field <= kFieldEntries ? field - 1 : 0);
        LabelCombo->SetTarget(a.fTargetLabel);
    }
    UpdateUI();
}

void TLoopTextParamDlg::SaveTarget(TMacroAction& action)
{
    // The reverse of the load: entry 2 is stored as field 3. The high half of 0 makes the next
    // load read it as a field.
    action.fParam5 = MakeLong(std::uint16_t(FieldCombo->currentIndex() + 1), 0);
    action.fTargetLabel = IsDevAction() ? QString(kTargetThis) : LabelCombo->Target();
}

} // namespace qv
