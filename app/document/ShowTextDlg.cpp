// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/ShowTextDlg.h"

#include "app/settings/Theme.h"

#include "model/DesktopUtils.h"
#include "model/Translate.h"
#include "platform/Clipboard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

TShowTextDlg::TShowTextDlg(platform::IClipboard* clipboard, QWidget* parent)
    : QDialog(parent), m_clipboard(clipboard)
{
    setObjectName(u"ShowTextDlg"_s);
    setWindowTitle(UiText(1860));
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A path can be longer than a line and contain no spaces, so a break inside a word is allowed
    // where no word boundary fits.
    Memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->addWidget(Memo, 1);
    CloseCheck = new QCheckBox(UiText(1861), this);
    layout->addWidget(CloseCheck);
    auto* buttons = new QHBoxLayout();
    ClbBtn = new QPushButton(UiText(856), this);
    clbOKImg = new QLabel(this);
    clbOKImg->setPixmap(ResourceIcon(u"OK_ICON"_s, 16, DarkMode()).pixmap(16, 16));
    clbOKImg->hide();
    CloseBtn = new QPushButton(UiText(24), this);
    // Enter closes the dialog; it does not copy.
    CloseBtn->setDefault(true);
    buttons->addWidget(ClbBtn);
    buttons->addWidget(clbOKImg);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);
    connect(CloseCheck, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(ClbBtn, &QPushButton::clicked, this, [this] { ClbBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 200);
}

// The bare text is kept apart from what Memo shows, so the option can be added and taken away
// again.
void TShowTextDlg::SetCmdLineText(const QString& Text)
{
    m_cmdLineText = Text;
    refresh();
}

// Rebuilds the whole text from the stored one, so toggling the box repeatedly never adds " -close"
// twice. The mark is hidden because the text shown may no longer be the one copied.
void TShowTextDlg::refresh()
{
    clbOKImg->hide();
    Memo->setPlainText(m_cmdLineText + (CloseCheck->isChecked() ? u" -close"_s : QString()));
}

// Copies what Memo shows, so " -close" is included exactly when the box is checked. The mark stays
// until the next refresh.
void TShowTextDlg::ClbBtnClick()
{
    if (m_clipboard != nullptr)
        m_clipboard->setText(Memo->toPlainText());
    clbOKImg->show();
}

} // namespace qv
