// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/RunDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/PathFields.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace qv {

namespace {
constexpr int kTextCaption = 844;
constexpr int kTextExplanation = 845;
constexpr int kTextProgram = 846;
constexpr int kTextParameters = 847;
constexpr QChar kSeparator = u'|';
/// The panel's first folder when the field names none: where programs are.
const QLatin1String kProgramsFolder("/usr/bin");
/// No number of the language table words this warning.
const QLatin1String kTextMissing("This program cannot be found: playback starts nothing unless it exists "
                                 "by then.");
/// No number of the language table words this refusal.
const QLatin1String kTextLeadingBar("The parameters cannot begin with \"|\": they would be read back as part "
                                    "of the program. Remove the bar or put a blank before it.");
} // namespace

bool TakesParameters(const QString& programText)
{
    const QString program = StripQuotes(programText.trimmed());
    if (program.isEmpty() || LooksLikeUrl(program))
        return false;
    const QString suffix = QFileInfo(program).suffix();
    // suffix() is what follows the last dot. "/usr/bin/vim" has none and takes parameters,
    // "/opt/Tool.APP" does too, and "notes.txt" does not.
    return suffix.isEmpty() || suffix.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
}

TRunDlg::TRunDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("RunDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextExplanation);
    form.label("AppLbl", kTextProgram);
    FormBuilder appRow = form.row();
    AppEdit = appRow.edit("AppEdit");
    BrowseBtn = static_cast<QToolButton*>(appRow.add(MakeBrowseButton(nullptr, "BrowseBtn"), "BrowseBtn"));
    Warning = form.warning("WarnImg", "WarnLbl", 0, kTextMissing);
    ParamsLbl = form.label("ParamsLbl", kTextParameters);
    ParamsEdit = form.edit("ParamsEdit");
    form.stretch();

    // The order of the two fields is the order of the parts in fText. A program "a|b" with the
    // parameters "-x" is stored as "a||b|-x". The pointer is kept for the round-trip test in
    // CloseQuery.
    Parts = addBinding(new EscapedParts(&TMacroAction::fText, kSeparator, {AppEdit, ParamsEdit}));
    // Changes of the program reach AppEditChange through this delay, so the enabled state of
    // ParamsEdit can lag behind the text. Loading, saving and closing flush it before they rely on
    // that state.
    Timer = new TypingDelay(AppEdit, [this] { AppEditChange(); });
    connect(BrowseBtn, &QToolButton::clicked, this, &TRunDlg::BrowseBtnClick);

    // A program dragged onto the field is linked, not copied; other files are offered but ignored.
    auto* drops = new FileDropFilter(
        this, [](const QStringList&) { return Qt::LinkAction; },
        [this](const QStringList& files) {
            // Only the first file of a drop is looked at.
            if (TakesParameters(files.constFirst()))
                AppEdit->setText(files.constFirst());
        });
    drops->watch(AppEdit, false);
    setMinimumWidth(420);
}

void TRunDlg::AppEditChange()
{
    // Parameters the file already holds stay offered (and stored) until the program is changed, so that
    // opening and confirming the editor never drops them.
    const bool enabled = AppEdit->text().isEmpty() || TakesParameters(AppEdit->text())
                         || (LoadedParams && AppEdit->text() == LoadedApp);
    ParamsEdit->setEnabled(enabled);
    ParamsLbl->setEnabled(enabled);
    const TMacroAction* action = MacroAction();
    // The file that holds the action is preferred; the current macro serves when the action has
    // none. With neither, the check gets an empty file name.
    const TMacroFile* document = action && action->ParentFile() ? action->ParentFile() : CurrentMacro();
    Warning.SetShown(ProgramTargetMissing(AppEdit->text(), document ? document->FileName() : QString()));
}

// The enabled state decides, not the text alone. If "/usr/bin/vim" with "-R" is changed to
// "notes.txt", the field is disabled with "-R" still in it, and "-R" is neither stored nor
// checked.
bool TRunDlg::ParamsStored() const
{
    return ParamsEdit->isEnabled() && !ParamsEdit->text().isEmpty();
}

void TRunDlg::BrowseBtnClick()
{
    const QString typed = StripQuotes(AppEdit->text());
    const QString folder = FolderPart(typed);
    // The panel starts in the typed folder only if that folder exists. Cancelling gives no path
    // and leaves the field as it was.
    const std::optional<QString> path =
        PickFileToOpen(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString(kProgramsFolder));
    if (path)
        AppEdit->setText(*path);
}

void TRunDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    // The change caused by loading is handled here, while LoadedApp and LoadedParams still hold
    // their former values. The AppEditChange at the end evaluates the fields again with the new
    // ones, so it has to come after both assignments.
    Timer->flush();
    LoadedApp = AppEdit->text();
    LoadedParams = !ParamsEdit->text().isEmpty();
    AppEditChange();
}

void TRunDlg::SaveMacroAction()
{
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    // A program typed just before OK may still be waiting in the delay; ParamsStored would then
    // judge by the previous program.
    Timer->flush();
    a->SetActionType(16);
    // The inherited save writes both parts through the binding. Without parameters the program is
    // written alone, its bars still doubled, so "a|b" becomes "a||b" and is not taken for a
    // program with parameters.
    if (ParamsStored())
        TMacroDlg::SaveMacroAction();
    else
        a->fText = EscapeSeparator(AppEdit->text(), kSeparator);
}

bool TRunDlg::CloseQuery(int result)
{
    Timer->flush();
    // Only stored parameters can be misread. Program "vim" and parameters "|x" join to "vim|||x";
    // read from the left, the first two bars are an escaped bar and the third is the separator,
    // which gives "vim|" and "x".
    if (result != Accepted || !ParamsStored() || Parts->RoundTrips())
        return true;
    ShowEditorMessage(*this, kTextLeadingBar);
    ParamsEdit->setFocus();
    return false;
}

} // namespace qv
