// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PlaceholderDlg.h"

#include "dialogs/FormBuilder.h"
#include "model/ActionKinds.h"
#include "model/Translate.h"

#include <QLabel>

namespace qv {

// Stands in for the editor of an action kind that has none: it shows the kind's name as title and
// bold label above a fixed note, and offers no fields to edit.
TPlaceholderDlg::TPlaceholderDlg(int kind, QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("PlaceholderDlg"));
    const int textId = actionKindInfo(kind).listText;
    // A kind without a list text is named by its number, such as "Kind 42".
    const QString kindName = textId > 0 ? UiText(textId) : QStringLiteral("Kind %1").arg(kind);
    setWindowTitle(kindName);
    FormBuilder form(*this);
    m_kindLbl = form.label("KindLbl", 0);
    m_kindLbl->setText(kindName);
    QFont bold = m_kindLbl->font();
    bold.setBold(true);
    m_kindLbl->setFont(bold);
    QLabel* note = form.label("NoteLbl", 0);
    note->setText(QStringLiteral("This action is not editable yet."));
    form.stretch();
    setMinimumSize(320, 140);
}

} // namespace qv
