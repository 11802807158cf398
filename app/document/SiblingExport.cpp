// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/SiblingExport.h"

#include "app/settings/WebLinks.h"
#include "engine/play/Player.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/QVXVarFile.h"
#include "model/StartupEvents.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qv {

namespace {

/// The oldest sibling that cannot take exports; a version must be above it.
constexpr int kTooOldLxbVersion = 5000042;
const QString kLxbVarFileName = QStringLiteral("NewMacroLXBVars.dat");
const QString kGetExportPathRequest = QStringLiteral("getexportpath");
const QString kExitSignalRequest = QStringLiteral("exitsignal");
/// The sibling's application name, as its installation is looked up.
const QString kLxbAppName = QStringLiteral("Lexiburst");

QString siblingId()
{
    return QString::fromLatin1(kSiblingBundleId);
}

/// Every known variable with its value (empty when it has none), as the exchange file carries them.
std::map<QString, QString> knownVariables()
{
    const TVariableStore& store = VariableStore();
    std::map<QString, QString> vars = store.VarValues();
    for (const QString& name : store.VarNames())
        vars.emplace(name, QString());
    return vars;
}

} // namespace

SiblingExport::SiblingExport(TSiblingHost host) : m_host(std::move(host))
{
    Q_ASSERT(m_host.Platform != nullptr && m_host.Dialogs != nullptr);
}

bool SiblingExport::IsLxbRunning()
{
    return m_host.Platform->siblingLink->isRunning(siblingId());
}

bool SiblingExport::IsLxbInstalled()
{
    return m_host.Platform->siblingLink->isInstalled(siblingId(), kLxbAppName);
}

void SiblingExport::SendLxbExitSignal()
{
    if (m_host.Platform->siblingLink != nullptr && IsLxbRunning())
        OpenURLWithApp(*m_host.Platform->siblingLink, siblingId(), kExitSignalRequest);
}

void SiblingExport::SetExportPath(const QString& Folder)
{
    fExportPath = Folder;
    m_host.SetFilesExportPath(Folder.isEmpty() || Folder.endsWith(u'/') ? Folder : Folder + u'/');
    if (Folder.isEmpty())
        return;
    LoadVarFile(QDir(Folder).filePath(kLxbVarFileName), [](const QString& name, const QString& value) {
        VariableStore().SetVariable(name, value, nullptr);
    });
}

void SiblingExport::ShowLxbVersionMessage()
{
    ButtonsDlgRequest question;
    question.Caption = UiText(22);
    question.Text = FormatUiText(UiText(37), {NumberToVersion(kTooOldLxbVersion + 1)});
    question.ButtonNames = {UiText(12), UiText(13)};
    question.ButtonValues = {mrYes, mrNo};
    question.DefaultResult = mrYes;
    if (m_host.Dialogs->ShowButtonsDlg(question) == mrYes)
        m_host.Platform->workspace->openUrl(QUrl(LexiburstDownloadURL(m_host.LanguageId())));
}

bool SiblingExport::CheckLxbVersion()
{
    if (LxbVer > kTooOldLxbVersion)
        return true;
    if (!LxbVersionDlgShowing) {
        LxbVersionDlgShowing = true;
        ShowLxbVersionMessage();
        LxbVersionDlgShowing = false;
        if (m_host.ExitRequested())
            m_host.Close();
    }
    return false;
}

void SiblingExport::DoNoLxb()
{
    ButtonsDlgRequest message;
    message.Caption = UiText(23);
    if (IsLxbInstalled()) {
        message.Text = UiText(42);
        message.ButtonNames = {UiText(14)};
        message.ButtonValues = {mrOk};
        message.DefaultResult = mrOk;
        m_host.Dialogs->ShowButtonsDlg(message);
        return;
    }
    message.Text = UiText(43);
    message.ButtonNames = {UiText(12), UiText(13)};
    message.ButtonValues = {mrYes, mrNo};
    message.DefaultResult = mrYes;
    if (m_host.Dialogs->ShowButtonsDlg(message) == mrYes)
        m_host.Platform->workspace->openUrl(QUrl(LexiburstDownloadURL(m_host.LanguageId())));
}

bool SiblingExport::Export()
{
    m_host.Stop();
    if (!IsLxbRunning()) {
        DoNoLxb();
        return false;
    }
    QString name;
    if (const QString current = m_host.CurrentFileName(); !current.isEmpty()) {
        name = QFileInfo(current).completeBaseName();
    } else {
        InputBoxRequest question;
        question.Caption = UiText(38);
        question.Prompt = UiText(39);
        question.Default = UiText(40);
        name = m_host.Dialogs->ShowInputBox(question).value_or(QString());
    }
    // A typed name names a file inside the export folder, never a path ("a/../../x" stays inside).
    name = SanitizeFileName(name);
    if (name.isEmpty())
        return false;
    ExportPending = name;
    if (fExportPath.isEmpty() || LxbVer <= 0) {
        // The sibling answers with its folder and version; RunStartupOptions then finishes the export.
        OpenURLWithApp(*m_host.Platform->siblingLink, siblingId(), kGetExportPathRequest);
        return false;
    }
    // A sibling whose version is known but too old gets the version message, not a file it cannot read.
    return FinishExport();
}

bool SiblingExport::FinishExport()
{
    if (fExportPath.isEmpty() || !QDir().mkpath(fExportPath)) {
        m_host.ShowError(UiText(41));
        return false;
    }
    if (LxbVer <= kTooOldLxbVersion) {
        ShowLxbVersionMessage();
        return false;
    }
    const QDir folder(fExportPath);
    const QString macroFile = folder.filePath(ExportPending + QStringLiteral(".qvf"));
    const bool wasModified = m_host.Modified();
    // The sibling hears of the export only when both files were written and it took the path; an empty
    // document writes nothing.
    const bool handedOver = m_host.SaveMacroFile(macroFile) &&
                            SaveVarFile(folder.filePath(kLxbVarFileName), knownVariables()) &&
                            OpenURLWithApp(*m_host.Platform->siblingLink, siblingId(), macroFile);
    if (!handedOver) {
        m_host.SetModified(wasModified);
        m_host.ShowError(UiText(41));
        return false;
    }
    ExportPending.clear();
    if (m_host.ExportAndQuit() && !m_host.Closing())
        m_host.Terminate();
    return true;
}

} // namespace qv
