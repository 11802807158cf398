// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/AccExDlg.h"

#include "model/DesktopUtils.h"
#include "model/Translate.h"
#include "platform/Permissions.h"
#include "platform/ScreenCapture.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

// Builds the permission dialog, fills it with a row per requested permission and keeps OK in step
// with the rows. ShowPermissions creates the rows and takes their first states from test. Later a
// row changes through its button, which calls ask, or through the timer, which calls test again.
// Both go through showState, which stores the state in m_rows, and updateOkButton, which reads it
// back. The timer starts in showEvent and stops in done.
TAccExDlg::TAccExDlg(const TPermissionServices& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    // Calling an empty std::function throws, so test relies on this default being in place.
    if (!m_services.FullDiskAccess)
        m_services.FullDiskAccess = [] { return HasFullDiskAccess(); };
    auto* layout = new QVBoxLayout(this);
    TipLbl = new QLabel(this);
    TipLbl->setWordWrap(true);
    PermList = new QListWidget(this);
    PermList->setAlternatingRowColors(true);
    PermList->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(TipLbl);
    layout->addWidget(PermList, 1);
    auto* buttons = new QHBoxLayout;
    SysBtn = new QPushButton(UiText(19), this);
    HelpBtn = new QPushButton(QStringLiteral("?"), this);
    OKBtn = new QPushButton(UiText(14).remove(QLatin1Char('&')), this);
    OKBtn->setDefault(true);
    buttons->addWidget(HelpBtn);
    buttons->addWidget(SysBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(SysBtn, &QPushButton::clicked, this, [this] {
        if (m_services.Permissions != nullptr)
            m_services.Permissions->openSettingsPane(platform::SettingsPane::Security);
    });
    CheckTimer = new QTimer(this);
    CheckTimer->setInterval(1000);
    connect(CheckTimer, &QTimer::timeout, this, &TAccExDlg::CheckTimerTimer);
}

TAccExDlg::~TAccExDlg() = default;

void TAccExDlg::ShowPermissions(TAccPermissions Perms, TAccPermissions LowPrio, int TextBase, int EnabledTextId,
                                int DisabledTextId)
{
    // The caption numbers are stored before the loop because showState reads them for each new
    // row. Clearing the list deletes the old buttons, so m_rows, which points at them, is emptied
    // along with it.
    LowPrioPerms = LowPrio;
    TransEnabledBtnIndex = EnabledTextId;
    TransDisabledBtnIndex = DisabledTextId;
    CanCheckScreen = false;
    PermList->clear();
    m_rows.clear();
    for (int kind = 0; kind < 8; ++kind) {
        if ((Perms & (1u << kind)) == 0)
            continue;
        auto* rowWidget = new QWidget;
        auto* rowLayout = new QHBoxLayout(rowWidget);
        auto* texts = new QVBoxLayout;
        // With TextBase 100, kind 2 takes text 104 as its title and 105 as its description,
        // whether or not kinds 0 and 1 have rows.
        auto* title = new QLabel(UiText(TextBase + 2 * kind));
        QFont titleFont = title->font();
        titleFont.setPointSize(14);
        title->setFont(titleFont);
        auto* description = new QLabel(UiText(TextBase + 2 * kind + 1));
        QFont descriptionFont = description->font();
        descriptionFont.setPointSize(10);
        description->setFont(descriptionFont);
        texts->addWidget(title);
        texts->addWidget(description);
        rowLayout->addLayout(texts, 1);
        auto* button = new QPushButton;
        button->setFixedWidth(100);
        rowLayout->addWidget(button, 0, Qt::AlignVCenter | Qt::AlignRight);
        auto* item = new QListWidgetItem(PermList);
        item->setData(Qt::UserRole, kind);
        item->setSizeHint(QSize(0, kRowHeight));
        PermList->setItemWidget(item, rowWidget);
        // The click handler keeps an index, not a reference, because push_back may move the rows
        // in memory. The index is not the kind: with Perms 5, row 1 holds kind 2.
        const int index = int(m_rows.size());
        m_rows.push_back({TAccPermType(kind), false, button});
        connect(button, &QPushButton::clicked, this, [this, index] { RowButtonClick(index); });
        showState(m_rows.back(), test(TAccPermType(kind)));
    }
    // At least 480 wide, with one row height to spare: two rows count 54 * 3 = 162, plus the
    // list's top, the OK button's height and 14.
    resize(width() < 480 ? 480 : width(), kRowHeight * (RowCount() + 1) + PermList->y() + OKBtn->height() + 14);
    updateOkButton();
}

// Probes one permission without opening a settings pane, so the timer can repeat it. A null
// service counts as not granted. Input monitoring and kinds 4 to 7 have no probe and give false,
// so their rows hold OK back unless LowPrio names them.
bool TAccExDlg::test(TAccPermType kind)
{
    switch (kind) {
    case apAccessibility:
        return m_services.Permissions != nullptr && m_services.Permissions->inputControlTrusted(false);
    case apScreenRecording:
        // This system has no such permission: the capture either works or does not.
        return m_services.Capture != nullptr && m_services.Capture->pixel(1, 1).has_value();
    case apFullDiskAccess:
        return m_services.FullDiskAccess();
    case apInputMonitoring:
    default:
        return false;
    }
}

// Returns the state to show right after the click. Where a settings pane is opened the answer is
// false at once; for full disk access a later timer test picks up the grant.
bool TAccExDlg::ask(TAccPermType kind)
{
    using platform::SettingsPane;
    switch (kind) {
    case apAccessibility:
        return m_services.Permissions != nullptr && m_services.Permissions->inputControlTrusted(true);
    case apInputMonitoring:
        if (m_services.Permissions != nullptr)
            m_services.Permissions->openSettingsPane(SettingsPane::InputMonitoring);
        return false;
    case apScreenRecording:
        CanCheckScreen = true;
        return test(kind);
    case apFullDiskAccess:
        if (test(kind))
            return true;
        if (m_services.Permissions != nullptr)
            m_services.Permissions->openSettingsPane(SettingsPane::FullDiskAccess);
        return false;
    }
    return false;
}

void TAccExDlg::showState(Row& row, bool granted)
{
    row.granted = granted;
    row.button->setProperty("granted", granted ? 1 : 0);
    row.button->setText(UiText(granted ? TransEnabledBtnIndex : TransDisabledBtnIndex));
    row.button->setObjectName(granted ? QStringLiteral("PermTextButtonActive") : QStringLiteral("PermTextButtonInactive"));
    // The style rules select the button by its name: a new name needs the rules applied again.
    row.button->style()->unpolish(row.button);
    row.button->style()->polish(row.button);
}

void TAccExDlg::CheckTimerTimer()
{
    bool changed = false;
    for (Row& row : m_rows) {
        // Only missing rows are tested, so a granted row stays granted until ShowPermissions
        // builds the rows anew.
        if (!row.granted && test(row.kind)) {
            showState(row, true);
            changed = true;
        }
    }
    if (changed)
        updateOkButton();
}

void TAccExDlg::RowButtonClick(int row)
{
    if (row < 0 || row >= RowCount() || m_rows[std::size_t(row)].granted)
        return;
    Row& r = m_rows[std::size_t(row)];
    showState(r, ask(r.kind));
    updateOkButton();
}

bool TAccExDlg::OkEnabled() const
{
    // With LowPrioPerms 4, a missing screen recording row (1 << 2 = 4) is passed over, while a
    // missing accessibility row (bit 1) gives false. An empty list gives true.
    for (const Row& row : m_rows)
        if (!row.granted && (LowPrioPerms & AccPerm(row.kind)) == 0)
            return false;
    return true;
}

void TAccExDlg::updateOkButton()
{
    OKBtn->setEnabled(OkEnabled());
}

void TAccExDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CheckTimer->start();
}

void TAccExDlg::done(int result)
{
    // QDialog's accept and reject both end here, so the timer stops either way; the next showEvent
    // starts it again.
    CheckTimer->stop();
    // Only OK with every required permission granted counts as OK.
    QDialog::done(result == QDialog::Accepted && OkEnabled() ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace qv
