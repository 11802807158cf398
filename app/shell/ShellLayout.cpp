// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout: the menu panel with the File tab and the four ribbon tabs over their panels, the pin
// button and the feedback label; the playback panel; the status bar. Also the view toggles, the web, help
// and update commands and the about box.
#include "app/shell/ShellLayout.h"

#include "app/document/FileCommands.h"
#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
#include "app/list/MainActionList.h"
#include "app/list/PlaybackPanel.h"
#include "app/run/RunControl.h"
#include "app/settings/BuildInfo.h"
#include "app/settings/Theme.h"
#include "app/settings/WindowOptions.h"
#include "app/settings/WebLinks.h"
#include "app/shell/AboutBox.h"
#include "app/shell/AccExDlg.h"
#include "app/shell/WindowKeys.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateCommands.h"
#include "app/update/Updates.h"
#include "engine/play/PlaybackHost.h"
#include "engine/play/Player.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/ui/StaysOnTop.h"
#include "platform/Platform.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qv {

namespace {

/// The status bar's language switch reacts within this many points of its right edge.
constexpr int kLanguageSwitchZone = 40;

/// Texts of the layout that the language table does not word.
constexpr const char16_t* kTabTexts[4] = {u"Record", u"Edit", u"View", u"Help"};
constexpr const char* kTabButtonNames[4] = {"RecTabBtn", "EditTabBtn", "ViewTabBtn", "HelpTabBtn"};
constexpr const char* kTabPanelNames[4] = {"RecPanel", "EditPanel", "ViewPanel", "HelpPanel"};
constexpr int kEditText = 401;
/// The ribbon's export buttons and the bubble that points at one.
constexpr int kExportButtonWidth = 120;
constexpr int kTextExportHint = 1081;
/// The hint that a playback was aborted by user input.
constexpr int kHintTagInterrupted = 5;

/// A ribbon button showing the command (text under the icon).
QToolButton* ribbonButton(QWidget* parent, const char* name, QAction* action)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

/// The pin: a round head on a needle, drawn in the text colour.
QIcon pinIcon(const QColor& color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 17), QPointF(16, 29));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 64, 56));
    p.drawEllipse(QRectF(8, 3, 16, 16));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(12, 6, 5, 5));
    return QIcon(pixmap);
}

QHBoxLayout* panelLayout(QWidget* panel)
{
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);
    return layout;
}

/// An https (or mailto) address opened through the workspace; anything else is ignored.
bool openAddress(platform::PlatformServices& platform, const QString& address)
{
    const QUrl url(address);
    if (url.scheme() != u"https" && url.scheme() != u"mailto")
        return false;
    return platform.workspace->openUrl(url);
}

} // namespace

// ==== Building the layout ===============================================================================

ShellLayout::ShellLayout(TShellLayoutHost host) : m_host(std::move(host))
{
    Q_ASSERT(m_host.Window != nullptr && m_host.Platform != nullptr && m_host.Commands != nullptr);
    CreateLayout();
    FillShortcutLetters();
}

ShellLayout::~ShellLayout() = default;

QAction* ShellLayout::AddCommand(const char* Name, const QString& Text, bool Checkable, void (ShellLayout::*Run)())
{
    auto* action = new QAction(Text, m_host.Window);
    action->setObjectName(QLatin1String(Name));
    action->setCheckable(Checkable);
    connect(action, &QAction::triggered, this, [this, Run] { m_host.RunCommand([this, Run] { (this->*Run)(); }); });
    m_host.Window->addAction(action);
    return action;
}

void ShellLayout::CreateLayout()
{
    QMainWindow* window = m_host.Window;
    auto* central = window->centralWidget();
    auto* layout = qobject_cast<QVBoxLayout*>(central->layout());
    QWidget* bar = m_host.RecBtn->parentWidget();
    auto* barLayout = qobject_cast<QHBoxLayout*>(bar->layout());

    // The commands of the view and help tabs.
    QAction* lineNumbers = AddCommand("LineNumToggleAct", QStringLiteral("Line numbers"), true,
                                      &ShellLayout::LineNumToggleActExecute);
    QAction* overlays = AddCommand("OverlayToggleAct", QStringLiteral("Screen overlays"), true,
                                   &ShellLayout::OverlayToggleActExecute);
    QAction* variables = m_host.DebugToggle;
    variables->setCheckable(true);
    variables->setEnabled(true);
    connect(variables, &QAction::triggered, this, [this] { m_host.RunCommand([this] { DebugToggleActExecute(); }); });
    m_aboutAct = AddCommand("AboutAct", UiText(418), false, &ShellLayout::AboutActExecute);
    m_updateAct = AddCommand("UpdateAct", UiText(416), false, &ShellLayout::UpdateActExecute);
    m_installUpdateAct = AddCommand("InstallUpdateAct", QStringLiteral("Install update"), false,
                                    &ShellLayout::InstallUpdateActExecute);
    m_installUpdateAct->setVisible(false);
    QAction* facebook = AddCommand("FacebookAct", QStringLiteral("Facebook"), false, &ShellLayout::FacebookActExecute);
    QAction* twitter = AddCommand("TwitterAct", QStringLiteral("Twitter"), false, &ShellLayout::TwitterActExecute);

    // The menu panel: the File tab, the four ribbon tabs, the feedback label and the pin button.
    auto* menuPanel = new QWidget(central);
    menuPanel->setObjectName(QStringLiteral("MenuPanel"));
    auto* menuLayout = new QHBoxLayout(menuPanel);
    menuLayout->setContentsMargins(4, 2, 4, 0);
    menuLayout->setSpacing(2);
    if (auto* fileTab = bar->findChild<QToolButton*>(QStringLiteral("FileTabBtn"))) {
        // The menu opens from a queued call after the press, below the button, which stays pressed meanwhile.
        fileTab->setMenu(nullptr);
        fileTab->setPopupMode(QToolButton::DelayedPopup);
        fileTab->setCheckable(true);
        fileTab->setParent(menuPanel);
        connect(fileTab, &QToolButton::pressed, this, [this] { FileTabBtnMouseDown(); });
        menuLayout->addWidget(fileTab);
    }
    auto* tabs = new QWidget(central);
    tabs->setObjectName(QStringLiteral("TabPanels"));
    auto* tabsLayout = new QVBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(menuPanel);
        button->setObjectName(QLatin1String(kTabButtonNames[i]));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setText(QString::fromUtf16(kTabTexts[i]));
        // The press switches the panel; the click's own toggle is undone once the release is through.
        connect(button, &QToolButton::pressed, this, [this, button] { EditTabBtnMouseDown(button); });
        connect(button, &QToolButton::clicked, this, [this, button] { EditTabBtnMouseDown(button); });
        menuLayout->addWidget(button);
        m_tabButtons[std::size_t(i)] = button;
        auto* panel = new QWidget(tabs);
        panel->setObjectName(QLatin1String(kTabPanelNames[i]));
        // A narrow window cuts the ribbon's buttons off at the right rather than refusing to narrow.
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        panelLayout(panel);
        tabsLayout->addWidget(panel);
        m_tabPanels[std::size_t(i)] = panel;
    }
    menuLayout->addStretch(1);
    m_feedbackLbl = new QLabel(menuPanel);
    m_feedbackLbl->setObjectName(QStringLiteral("FeedbackLbl"));
    m_feedbackLbl->setVisible(IsBetaBuild);
    connect(m_feedbackLbl, &QLabel::linkActivated, this, [this] { FeedbackLblClick(); });
    menuLayout->addWidget(m_feedbackLbl);
    m_pinButton = new QToolButton(menuPanel);
    m_pinButton->setObjectName(QStringLiteral("PinButton"));
    m_pinButton->setCheckable(true);
    m_pinButton->setAutoRaise(true);
    m_pinButton->setIcon(pinIcon(window->palette().color(QPalette::WindowText)));
    m_pinButton->setToolTip(QStringLiteral("Keep on top"));
    m_pinButton->setAccessibleName(m_pinButton->toolTip());
    connect(m_pinButton, &QToolButton::clicked, this, [this] { PinButtonClick(); });
    menuLayout->addWidget(m_pinButton);

    // The record tab: the record and play buttons, each with its menu arrow, then pause and stop.
    QHBoxLayout* rec = qobject_cast<QHBoxLayout*>(m_tabPanels[0]->layout());
    for (QWidget* w : {static_cast<QWidget*>(m_host.RecBtn), bar->findChild<QWidget*>(QStringLiteral("RecPopupBtn1")),
                       static_cast<QWidget*>(m_host.PlayBtn),
                       bar->findChild<QWidget*>(QStringLiteral("PlayPopupBtn1"))}) {
        w->setParent(m_tabPanels[0]);
        rec->addWidget(w);
    }
    rec->addWidget(ribbonButton(m_tabPanels[0], "PauseBtn", m_host.Pause));
    rec->addWidget(ribbonButton(m_tabPanels[0], "StopBtn", m_host.Stop));
    rec->addStretch(1);
    // The edit tab: the edit button and the insert groups, then undo and redo.
    QHBoxLayout* edit = qobject_cast<QHBoxLayout*>(m_tabPanels[1]->layout());
    while (barLayout->count() > 0) {
        QLayoutItem* item = barLayout->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->setParent(m_tabPanels[1]);
            edit->addWidget(w);
        }
        delete item;
    }
    edit->addWidget(ribbonButton(m_tabPanels[1], "UndoBtn", m_host.Undo));
    edit->addWidget(ribbonButton(m_tabPanels[1], "RedoBtn", m_host.Redo));
    edit->addStretch(1);
    // The view tab: the three toggles.
    QHBoxLayout* view = qobject_cast<QHBoxLayout*>(m_tabPanels[2]->layout());
    view->addWidget(ribbonButton(m_tabPanels[2], "ShowLNBtn", lineNumbers));
    view->addWidget(ribbonButton(m_tabPanels[2], "ShowOverlaysBtn", overlays));
    view->addWidget(ribbonButton(m_tabPanels[2], "ShowVarsBtn", variables));
    view->addStretch(1);
    // The help tab.
    QHBoxLayout* help = qobject_cast<QHBoxLayout*>(m_tabPanels[3]->layout());
    help->addWidget(ribbonButton(m_tabPanels[3], "HelpBtn", m_host.Help));
    help->addWidget(ribbonButton(m_tabPanels[3], "SettingsBtn", m_host.Settings));
    help->addWidget(ribbonButton(m_tabPanels[3], "UpdateBtn", m_updateAct));
    help->addWidget(ribbonButton(m_tabPanels[3], "InstallUpdateBtn", m_installUpdateAct));
    help->addWidget(ribbonButton(m_tabPanels[3], "AboutBtn", m_aboutAct));
    help->addWidget(ribbonButton(m_tabPanels[3], "FacebookBtn", facebook));
    help->addWidget(ribbonButton(m_tabPanels[3], "TwitterBtn", twitter));
    help->addStretch(1);

    const int barIndex = layout->indexOf(bar);
    layout->removeWidget(bar);
    bar->deleteLater();
    layout->insertWidget(barIndex, menuPanel);
    layout->insertWidget(barIndex + 1, tabs);
    // The playback panel sits above the list, in the list's own widget.
    m_playbackPanel = &m_host.List->Panel();
    m_playbackPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    menuPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    EditTabBtnMouseDown(m_tabButtons[0]);

    // The tray menu: About first, and the record, play and stop items of its own, which show their hot keys.
    auto* separator = new QAction(QStringLiteral("-"), window);
    separator->setSeparator(true);
    const auto trayItem = [window](QAction* source, const char* name) {
        auto* item = new QAction(source->text(), window);
        item->setObjectName(QLatin1String(name));
        item->setProperty("baseText", source->text());
        item->setEnabled(source->isEnabled());
        connect(item, &QAction::triggered, source, &QAction::trigger);
        connect(source, &QAction::changed, item, [item, source] {
            item->setEnabled(source->isEnabled());
            item->setVisible(source->isVisible());
        });
        return item;
    };
    QList<QAction*>& trayPopup = *m_host.TrayPopup;
    for (QAction*& item : trayPopup) {
        if (item == m_host.Rec)
            item = trayItem(m_host.Rec, "RecItem");
        else if (item == m_host.Play)
            item = trayItem(m_host.Play, "PlayItem");
        else if (item == m_host.Stop)
            item = trayItem(m_host.Stop, "StopItem");
    }
    trayPopup.prepend(separator);
    trayPopup.prepend(m_aboutAct);

    // The status bar: the language switch.
    window->statusBar()->installEventFilter(this);
    window->statusBar()->setSizeGripEnabled(false);
    // The status label takes what is left (FormResize); it never holds the window wide.
    m_host.StatusLabels[std::size_t(StatusLabel::State)]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The keyboard's ways through the window.
    TWindowKeysParts keys;
    keys.Window = window;
    keys.FileTab = menuPanel->findChild<QToolButton*>(QStringLiteral("FileTabBtn"));
    keys.Tabs = m_tabButtons;
    keys.Panels = m_tabPanels;
    keys.PlaybackPanel = m_playbackPanel;
    keys.List = m_host.List->View();
    keys.ListFocus = &m_host.List->ListView();
    keys.HintPanel = m_host.HintPanel;
    keys.SelectTab = [this](QToolButton* tab) { EditTabBtnMouseDown(tab); };
    keys.Busy = [run = m_host.Run] { return run != nullptr && (run->Playing() || run->Recording()); };
    m_keys = std::make_unique<WindowKeys>(std::move(keys));
    RetranslateLayout();
}

void ShellLayout::CreateExportButtons(QAction* Export)
{
    const auto add = [Export](QWidget* panel, const char* separatorName, const char* name) {
        auto* layout = qobject_cast<QHBoxLayout*>(panel->layout());
        auto* line = new QFrame(panel);
        line->setObjectName(QLatin1String(separatorName));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        QToolButton* button = ribbonButton(panel, name, Export);
        button->setFixedWidth(kExportButtonWidth);
        // In front of the stretch that ends the panel.
        const int end = layout->count() - 1;
        layout->insertWidget(end, line);
        layout->insertWidget(end + 1, button);
        return button;
    };
    m_exportLxbBtn = add(m_tabPanels[0], "SepLine3", "ExportLxbBtn");
    m_exportLxbBtn2 = add(m_tabPanels[1], "SepLine2", "ExportLxbBtn2");
    if (m_keys != nullptr)
        m_keys->OrderTabChain();
}

void ShellLayout::ShowExportHint()
{
    QMainWindow* window = m_host.Window;
    // The button of the tab that shows; from any other tab the record tab comes to the front first.
    QToolButton* target = m_tabPanels[1]->isVisibleTo(window) ? m_exportLxbBtn2 : m_exportLxbBtn;
    if (target == m_exportLxbBtn && !m_tabPanels[0]->isVisibleTo(window))
        EditTabBtnMouseDown(m_tabButtons[0]);
    if (target == nullptr)
        return;
    const int centre = target->mapTo(window, target->rect().center()).x();
    if (centre >= 0 && centre < window->width())
        m_host.Dialogs->ShowBubbleHint(UiText(kTextExportHint), target, TPlacement::BottomCenter);
}

void ShellLayout::RetranslateLayout()
{
    if (m_tabButtons[1] != nullptr)
        m_tabButtons[1]->setText(Translator().GetCaption(kEditText, m_tabButtons[1]->text()).isEmpty()
                                     ? m_tabButtons[1]->text()
                                     : Translator().GetCaption(kEditText));
    if (m_feedbackLbl != nullptr) {
        const QString color = QColor::fromRgba(ThemePalette(ThemeLinkColor)).name();
        m_feedbackLbl->setText(QStringLiteral("<a href=\"feedback\" style=\"color:%1;\">Send feedback</a>").arg(color));
    }
    if (m_playbackPanel != nullptr)
        m_playbackPanel->Retranslate();
    if (m_updateAct != nullptr && Translator().HasText(416))
        m_updateAct->setText(Translator().GetCaption(416));
    if (m_keys != nullptr)
        m_keys->MarkTabLetters();
}

// ==== Resizing ==========================================================================================

ShellLayout::TStatusLayout ShellLayout::StatusBarLayout(int Width, int CountRight, int TimeWidth, int PlayTimeWidth)
{
    TStatusLayout result;
    result.TimeVisible = Width > CountRight + TimeWidth + 16;
    result.PlayTimeVisible = Width > CountRight + TimeWidth + 16 + PlayTimeWidth + 8;
    return result;
}

void ShellLayout::FormResize()
{
    if (m_host.Initializing() || m_host.Destroyed())
        return;
    if (TFileCommands* files = m_host.Files())
        files->FormResize();
    // The status labels: the play time goes first when the bar narrows, then the time.
    QMainWindow* window = m_host.Window;
    QLabel* status = m_host.StatusLabels[std::size_t(StatusLabel::State)];
    QLabel* count = m_host.StatusLabels[std::size_t(StatusLabel::Count)];
    QLabel* time = m_host.StatusLabels[std::size_t(StatusLabel::Time)];
    QLabel* playTime = m_host.StatusLabels[std::size_t(StatusLabel::PlayTime)];
    // The count's right end in the window: where it starts in the bar plus the width its text needs.
    const int countRight = count->mapTo(window, QPoint(0, 0)).x() + count->sizeHint().width();
    const TStatusLayout fit = StatusBarLayout(window->width(), countRight, time->sizeHint().width(),
                                              playTime->sizeHint().width());
    time->setVisible(fit.TimeVisible);
    playTime->setVisible(fit.PlayTimeVisible && !playTime->text().isEmpty());
    int right = window->width();
    if (playTime->isVisibleTo(window))
        right -= playTime->sizeHint().width() + 8;
    if (time->isVisibleTo(window))
        right -= time->sizeHint().width() + 8;
    const int statusWidth = right - 8 - countRight;
    status->setVisible(statusWidth > 0);
    status->setMaximumWidth(std::max(0, statusWidth));
}

// ==== Tabs, pin, toggles and keys =======================================================================

void ShellLayout::EditTabBtnMouseDown(QToolButton* Sender)
{
    for (std::size_t i = 0; i < m_tabButtons.size(); ++i) {
        QToolButton* button = m_tabButtons[i];
        const bool pressed = button == Sender;
        button->setChecked(pressed);
        // The pressed tab no longer reacts to clicks; the others do again.
        button->setAttribute(Qt::WA_TransparentForMouseEvents, pressed);
        m_tabPanels[i]->setVisible(pressed);
    }
}

void ShellLayout::FileTabBtnMouseDown()
{
    QToolButton* button = m_host.Window->findChild<QToolButton*>(QStringLiteral("FileTabBtn"));
    if (button == nullptr || m_host.Files() == nullptr)
        return;
    // After the press is finished: a menu opened inside the press handler would take the release.
    QTimer::singleShot(0, this, [this, button] {
        TFileCommands* files = m_host.Files();
        if (files == nullptr)
            return;
        if (UpdateScheduleMenu)
            UpdateScheduleMenu(false);
        button->setChecked(true);
        button->setDown(true);
        QMenu* menu = files->FilePopup();
        connect(menu, &QMenu::aboutToHide, button, [button] {
            button->setDown(false);
            button->setChecked(false);
        }, Qt::SingleShotConnection);
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
}

void ShellLayout::PinButtonClick()
{
    SetStayOnTop(m_pinButton->isChecked());
}

bool ShellLayout::StayOnTop() const
{
    return m_host.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void ShellLayout::SetStayOnTop(bool Value)
{
    if (m_pinButton != nullptr)
        m_pinButton->setChecked(Value);
    if (StayOnTop() == Value)
        return;
    SetStaysOnTop(*m_host.Window, Value);
}

void ShellLayout::UpdatePlaybackControls()
{
    if (m_playbackPanel != nullptr)
        m_playbackPanel->UpdatePlaybackControls();
}

void ShellLayout::SettingsActExecute()
{
    m_host.ShowPrefs(-1, -1);
}

void ShellLayout::LineNumToggleActExecute()
{
    m_host.Options->SetShowLineNumbers(!m_host.Options->ShowLineNumbers());
}

void ShellLayout::OverlayToggleActExecute()
{
    m_host.Options->SetShowOverlayVis(!m_host.Options->ShowOverlayVis());
}

void ShellLayout::DebugToggleActExecute()
{
    m_host.Options->SetShowVariables(!m_host.Options->ShowVariables());
}

void ShellLayout::StatusBarMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, int X)
{
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::AltModifier;
    if (Button != Qt::LeftButton || (Modifiers & both) != both
        || X < m_host.Window->statusBar()->width() - kLanguageSwitchZone)
        return;
    m_host.SwitchLanguage();
}

bool ShellLayout::FormKeyDown(int Key)
{
    if (Key != Qt::Key_Delete)
        return false;
    if (QAction* del = m_host.Commands->EditCommand(QStringLiteral("DelAct")); del != nullptr && del->isEnabled())
        del->trigger();
    return true;
}

bool ShellLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host.Window->statusBar() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        StatusBarMouseDown(mouse->button(), mouse->modifiers(), int(mouse->position().x()));
    }
    return QObject::eventFilter(watched, event);
}

// ==== Web, help and update commands, the about box ======================================================

void ShellLayout::HelpActExecute()
{
    ShowHelpTopic(QString());
}

void ShellLayout::ShowHelpTopic(const QString& Anchor)
{
    m_host.Platform->workspace->openUrl(QUrl(DocsPageURL(m_host.LanguageId(), Anchor)));
}

void ShellLayout::FacebookActExecute()
{
    openAddress(*m_host.Platform, kFacebookPage);
}

void ShellLayout::TwitterActExecute()
{
    openAddress(*m_host.Platform, kTwitterPage);
}

void ShellLayout::FeedbackLblClick()
{
    openAddress(*m_host.Platform, kFeedbackAddress);
}

void ShellLayout::UpdateActExecute()
{
    m_updateAct->setEnabled(false);
    if (m_updateCommands != nullptr)
        m_updateCommands->StartUpdateCheck();
}

void ShellLayout::InstallUpdateActExecute()
{
    if (m_host.Update->UpdateFileWaiting()) {
        m_host.InstallStagedUpdate();
        return;
    }
    const QString address = m_updateCommands != nullptr ? m_updateCommands->DownloadAddress() : QString();
    if (IsHttpsAddress(address))
        m_host.Platform->workspace->openUrl(QUrl(address));
    else if (!address.isEmpty())
        LogMessage(QStringLiteral("Update address ignored, not https: %1").arg(address));
}

void ShellLayout::AboutActExecute()
{
    if (m_about == nullptr) {
        // Kept for the run; the application owns it through the window.
        m_about = new TAbout(m_host.Window);
        m_about->OpenURL = [platform = m_host.Platform](const QString& address) { openAddress(*platform, address); };
    }
    m_about->Fill(QString::fromUtf16(kAppTitle) + m_host.Options->GetAppVersionStr(true), m_updateAct);
    m_host.RunModal([this] {
        m_about->exec();
        return true;
    });
}

bool ShellLayout::CheckPermissions()
{
    if (m_host.Hidden())
        return true;
    platform::PlatformServices& platform = *m_host.Platform;
    TPermissionServices services{platform.permissions.get(), platform.screenCapture.get(), {}};
    if (platform.permissions != nullptr && platform.permissions->inputControlTrusted(false) && HasFullDiskAccess())
        return true;
    TAccExDlg dialog(services, m_host.Window);
    dialog.setWindowTitle(UiText(1500));
    dialog.TipLbl->setText(UiText(1501));
    dialog.ShowPermissions(AccPerm(apAccessibility) | AccPerm(apScreenRecording) | AccPerm(apFullDiskAccess),
                           AccPerm(apFullDiskAccess), 1502, 1498, 1499);
    return m_host.RunModal([&dialog] { return dialog.exec() == QDialog::Accepted; });
}

// ==== The hint panel's link and close button ===========================================================

void ShellLayout::MoreInfoLblClick(int Tag)
{
    m_host.RunCommand([this, Tag] { moreInfo(Tag); });
}

void ShellLayout::moreInfo(int Tag)
{
    Player& player = m_host.Run->player();
    switch (Tag) {
    case 2:
        // The troubleshooting page of the waiting action's kind; nothing without a waiting action.
        if (const TMacroAction* action = player.BubbleAction)
            ShowHelpTopic(TMacroAction::GetHelpTopicForKind(action->ActionType()));
        break;
    case kHintTagInterrupted: m_host.ShowPrefs(2, 1); break;
    case 8: ShowHelpTopic(QStringLiteral("datalist")); break;
    case 9: ShowHelpTopic(QStringLiteral("window")); break;
    case 3:
    case 10:
    case 12:
    case 13:
        m_host.Run->HideHintPanel();
        m_host.Update->UpdateHintLinkClick(Tag);
        break;
    case 4:
        // The login items have no settings page here.
        break;
    default: {
        // The display hint: how the displays of the recording and today's differ.
        ButtonsDlgRequest warning;
        warning.Caption = UiText(20);
        warning.Text = FormatUiText(UiText(91), {player.MonitorCompareText});
        warning.ButtonNames = {UiText(14)};
        warning.ButtonValues = {mrOk};
        warning.DefaultResult = mrOk;
        m_host.Dialogs->ShowButtonsDlg(warning);
        break;
    }
    }
}

void ShellLayout::HintCloseBtnClick(int Tag)
{
    if (Tag == kHintTagInterrupted)
        m_host.Run->SetShowInterruptedHint(false);
    m_host.Run->HideHintPanel();
}

} // namespace qv
