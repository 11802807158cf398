// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DialogService.h"

#include "model/Translate.h"
#include "model/settings/AtomicSave.h"

#include <QDir>

namespace qv {

namespace {

constexpr int kErrorCaptionText = 22;
constexpr int kOkText = 14;
/// "The file ""%s"" could not be written.#10#10%s"
constexpr int kWriteFailedText = 2100;

} // namespace

QString FileFilterFromText(const QString& text)
{
    const QStringList parts = text.split(u'|');
    QStringList filters;
    // Parts pair up as name, then patterns. A last name without patterns is dropped: "A|*.a|B"
    // gives only "A (*.a)". Empty text splits into one empty part, so the loop never runs and the
    // filter stays empty.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        // As a wildcard "*.*" needs a dot in the file name; "*" also matches names without one.
        // Trimming serves the comparison only, so other patterns keep their blanks.
        for (QString& pattern : patterns)
            if (pattern.trimmed() == u"*.*")
                pattern = QStringLiteral("*");
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool SaveBytesWithPanel(IDialogService& Dialogs, const FileDlgRequest& Panel, const QByteArray& Bytes,
                        QFileDevice::Permissions Mode)
{
    const std::optional<QString> chosen = Dialogs.ShowSaveDlg(Panel);
    // Cancelling ends quietly, with no message box; only a failed write is reported.
    if (!chosen || chosen->isEmpty())
        return false;
    QString reason;
    // On failure, reason supplies the text for the message below.
    if (SaveBytesAtomically(Bytes, *chosen, Mode, &reason))
        return true;
    ButtonsDlgRequest error;
    error.Caption = UiText(kErrorCaptionText);
    error.Text = UiText(kWriteFailedText);
    error.Text.replace(error.Text.indexOf(QLatin1String("%s")), 2, QDir::toNativeSeparators(*chosen));
    error.Text.replace(error.Text.indexOf(QLatin1String("%s")), 2, reason);
    error.ButtonNames = {UiText(kOkText)};
    error.ButtonValues = {mrOk};
    error.DefaultResult = mrOk;
    // The answer is ignored: however the box is closed, the bytes were not saved and the result is
    // false.
    Dialogs.ShowButtonsDlg(error);
    return false;
}

} // namespace qv
