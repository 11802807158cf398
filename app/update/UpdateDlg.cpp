// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/UpdateDlg.h"

#include "app/settings/Theme.h"
#include "model/DesktopUtils.h"
#include "model/Translate.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qv {

namespace {

QString text(int id)
{
    return UiText(id);
}

} // namespace

TUpdateDlg::TUpdateDlg(const QString& newestVersion, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"UpdateDlg"_qs);
    setWindowTitle(text(123));
    setFixedWidth(500);
    auto* layout = new QVBoxLayout(this);
    // Each "%s" in the text becomes the version string exactly as passed in. The fixed width and
    // the word wrap together let a long translation grow downwards instead of widening the dialog.
    MsgLbl = new QLabel(text(55).replace(u"%s"_qs, newestVersion), this);
    MsgLbl->setObjectName(u"MsgLbl"_qs);
    MsgLbl->setWordWrap(true);
    // The dialog's result only tells Yes from No. The state of this box has to be read through the
    // public pointer while the dialog object still exists.
    SilentUpdCheck = new QCheckBox(text(1018), this);
    SilentUpdCheck->setObjectName(u"SilentUpdCheck"_qs);
    layout->addWidget(MsgLbl);
    layout->addSpacing(12);
    layout->addWidget(SilentUpdCheck);
    // Created without a parent; addLayout below hands it to the dialog's layout, which then owns
    // it.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    YesBtn = new QPushButton(text(12), this);
    YesBtn->setObjectName(u"YesBtn"_qs);
    NoBtn = new QPushButton(text(13), this);
    NoBtn->setObjectName(u"NoBtn"_qs);
    buttons->addWidget(YesBtn);
    buttons->addWidget(NoBtn);
    layout->addLayout(buttons);
    connect(YesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(NoBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TUpdateNagDlg::TUpdateNagDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"UpdateNagDlg"_qs);
    setWindowTitle(text(2070));
    auto* layout = new QVBoxLayout(this);
    TipLbl = new QLabel(text(2071), this);
    TipLbl->setObjectName(u"TipLbl"_qs);
    TipLbl->setWordWrap(true);
    layout->addWidget(TipLbl);
    layout->addSpacing(18);
    auto* first = new QHBoxLayout;
    UpdatesCheck = new QCheckBox(text(1010), this);
    UpdatesCheck->setObjectName(u"UpdatesCheck"_qs);
    WarnUpdImg = new QLabel(this);
    WarnUpdImg->setObjectName(u"WarnUpdImg"_qs);
    // The program's own warning picture, in the theme's light or dark variant (as in the preferences).
    WarnUpdImg->setPixmap(ResourceIcon(u"WARN_ICON"_qs, 16, DarkMode()).pixmap(16, 16));
    WarnUpdImg->setToolTip(text(1115));
    first->addWidget(UpdatesCheck);
    first->addSpacing(8);
    first->addWidget(WarnUpdImg);
    first->addStretch();
    layout->addLayout(first);
    BetaUpdCheck = new QCheckBox(text(1016), this);
    BetaUpdCheck->setObjectName(u"BetaUpdCheck"_qs);
    SilentUpdCheck = new QCheckBox(text(1018), this);
    SilentUpdCheck->setObjectName(u"SilentUpdCheck"_qs);
    layout->addWidget(BetaUpdCheck);
    layout->addWidget(SilentUpdCheck);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addSpacing(6);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The toggled signal also fires when code changes the box, so a caller that fills in saved
    // settings gets the matching warning and enabled states without a call of its own.
    connect(UpdatesCheck, &QCheckBox::toggled, this, &TUpdateNagDlg::UpdatesCheckChange);
    // A new check box is off and has sent no signal yet, so this first call sets the state that
    // goes with it: warning shown, both lower boxes disabled.
    UpdatesCheckChange();
}

// Disabling the lower boxes leaves their check marks alone: a beta choice survives switching
// updates off and on again, and a caller can still read it while the box is disabled.
void TUpdateNagDlg::UpdatesCheckChange()
{
    const bool on = UpdatesCheck->isChecked();
    WarnUpdImg->setVisible(!on);
    BetaUpdCheck->setEnabled(on);
    SilentUpdCheck->setEnabled(on);
}

} // namespace qv
