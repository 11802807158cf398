// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout: the menu panel with the File tab and the four ribbon tabs over their panels, the pin
// button and the feedback label; the playback panel; the status bar. Also the view toggles, the web, help
// and update commands and the about box.
#include "app/MainWindow.h"

#include "app/update/Updates.h"
#include "app/shell/AboutBox.h"
#include "app/list/ActionListView.h"
#include "app/settings/BuildInfo.h"
#include "app/document/FileCommands.h"
#include "app/list/ListCommands.h"
#include "app/list/MainActionList.h"
#include "app/list/PlaybackPanel.h"
#include "app/settings/Theme.h"
#include "app/shell/TrayIcon.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateCommands.h"
#include "app/settings/WebLinks.h"
#include "engine/record/Recorder.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"
#include "platform/Platform.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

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

void TqvMainFMX::CreateLayout()
{
    auto* central = centralWidget();
    auto* layout = qobject_cast<QVBoxLayout*>(central->layout());
    QWidget* bar = m_recBtn->parentWidget();
    auto* barLayout = qobject_cast<QHBoxLayout*>(bar->layout());

    // The commands of the view and help tabs.
    const auto command = [this](const char* name, const QString& text, bool checkable, void (TqvMainFMX::*execute)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(checkable);
        connect(action, &QAction::triggered, this,
                [this, execute] { RunCommand([this, execute] { (this->*execute)(); }); });
        addAction(action);
        return action;
    };
    QAction* lineNumbers = command("LineNumToggleAct", QStringLiteral("Line numbers"), true,
                                   &TqvMainFMX::LineNumToggleActExecute);
    QAction* overlays = command("OverlayToggleAct", QStringLiteral("Screen overlays"), true,
                                &TqvMainFMX::OverlayToggleActExecute);
    QAction* variables = Command(TCommand::DebugToggle);
    variables->setCheckable(true);
    variables->setEnabled(true);
    connect(variables, &QAction::triggered, this, [this] { RunCommand([this] { DebugToggleActExecute(); }); });
    QAction* about = command("AboutAct", UiText(418), false, &TqvMainFMX::AboutActExecute);
    m_updateAct = command("UpdateAct", UiText(416), false, &TqvMainFMX::UpdateActExecute);
    m_installUpdateAct = command("InstallUpdateAct", QStringLiteral("Install update"), false,
                                 &TqvMainFMX::InstallUpdateActExecute);
    m_installUpdateAct->setVisible(false);
    QAction* facebook = command("FacebookAct", QStringLiteral("Facebook"), false, &TqvMainFMX::FacebookActExecute);
    QAction* twitter = command("TwitterAct", QStringLiteral("Twitter"), false, &TqvMainFMX::TwitterActExecute);
    if (QAction* settings = Command(TCommand::Settings)) {
        disconnect(settings, &QAction::triggered, this, nullptr);
        connect(settings, &QAction::triggered, this, [this] { RunCommand([this] { SettingsActExecute(); }); });
    }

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
    m_pinButton->setIcon(pinIcon(palette().color(QPalette::WindowText)));
    m_pinButton->setToolTip(QStringLiteral("Keep on top"));
    connect(m_pinButton, &QToolButton::clicked, this, [this] { PinButtonClick(); });
    menuLayout->addWidget(m_pinButton);

    // The record tab: the record and play buttons, each with its menu arrow, then pause and stop.
    QHBoxLayout* rec = qobject_cast<QHBoxLayout*>(m_tabPanels[0]->layout());
    for (QWidget* w : {static_cast<QWidget*>(m_recBtn), bar->findChild<QWidget*>(QStringLiteral("RecPopupBtn1")),
                       static_cast<QWidget*>(m_playBtn), bar->findChild<QWidget*>(QStringLiteral("PlayPopupBtn1"))}) {
        w->setParent(m_tabPanels[0]);
        rec->addWidget(w);
    }
    rec->addWidget(ribbonButton(m_tabPanels[0], "PauseBtn", Command(TCommand::Pause)));
    rec->addWidget(ribbonButton(m_tabPanels[0], "StopBtn", Command(TCommand::Stop)));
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
    edit->addWidget(ribbonButton(m_tabPanels[1], "UndoBtn", Command(TCommand::Undo)));
    edit->addWidget(ribbonButton(m_tabPanels[1], "RedoBtn", Command(TCommand::Redo)));
    edit->addStretch(1);
    // The view tab: the three toggles.
    QHBoxLayout* view = qobject_cast<QHBoxLayout*>(m_tabPanels[2]->layout());
    view->addWidget(ribbonButton(m_tabPanels[2], "ShowLNBtn", lineNumbers));
    view->addWidget(ribbonButton(m_tabPanels[2], "ShowOverlaysBtn", overlays));
    view->addWidget(ribbonButton(m_tabPanels[2], "ShowVarsBtn", variables));
    view->addStretch(1);
    // The help tab.
    QHBoxLayout* help = qobject_cast<QHBoxLayout*>(m_tabPanels[3]->layout());
    help->addWidget(ribbonButton(m_tabPanels[3], "HelpBtn", Command(TCommand::Help)));
    help->addWidget(ribbonButton(m_tabPanels[3], "SettingsBtn", Command(TCommand::Settings)));
    help->addWidget(ribbonButton(m_tabPanels[3], "UpdateBtn", m_updateAct));
    help->addWidget(ribbonButton(m_tabPanels[3], "InstallUpdateBtn", m_installUpdateAct));
    help->addWidget(ribbonButton(m_tabPanels[3], "AboutBtn", about));
    help->addWidget(ribbonButton(m_tabPanels[3], "FacebookBtn", facebook));
    help->addWidget(ribbonButton(m_tabPanels[3], "TwitterBtn", twitter));
    help->addStretch(1);

    const int barIndex = layout->indexOf(bar);
    layout->removeWidget(bar);
    bar->deleteLater();
    layout->insertWidget(barIndex, menuPanel);
    layout->insertWidget(barIndex + 1, tabs);
    // The playback panel sits above the list, in the list's own widget.
    m_playbackPanel = &m_list->Panel();
    m_playbackPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    menuPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    EditTabBtnMouseDown(m_tabButtons[0]);

    // The tray menu: About first, and the record, play and stop items of its own, which show their hot keys.
    auto* separator = new QAction(QStringLiteral("-"), this);
    separator->setSeparator(true);
    const auto trayItem = [this](TCommand c, const char* name) {
        QAction* source = Command(c);
        auto* item = new QAction(source->text(), this);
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
    for (QAction*& item : m_trayPopup) {
        if (item == Command(TCommand::Rec))
            item = trayItem(TCommand::Rec, "RecItem");
        else if (item == Command(TCommand::Play))
            item = trayItem(TCommand::Play, "PlayItem");
        else if (item == Command(TCommand::Stop))
            item = trayItem(TCommand::Stop, "StopItem");
    }
    m_trayPopup.prepend(separator);
    m_trayPopup.prepend(about);

    // The status bar: the language switch.
    statusBar()->installEventFilter(this);
    statusBar()->setSizeGripEnabled(false);
    // The status label takes what is left (FormResize); it never holds the window wide.
    m_status[std::size_t(StatusLabel::State)]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    RetranslateLayout();
}

void TqvMainFMX::CreateExportButtons(QAction* Export)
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
}

void TqvMainFMX::ShowExportHint()
{
    // The button of the tab that shows; from any other tab the record tab comes to the front first.
    QToolButton* target = m_tabPanels[1]->isVisibleTo(this) ? m_exportLxbBtn2 : m_exportLxbBtn;
    if (target == m_exportLxbBtn && !m_tabPanels[0]->isVisibleTo(this))
        EditTabBtnMouseDown(m_tabButtons[0]);
    if (target == nullptr)
        return;
    const int centre = target->mapTo(this, target->rect().center()).x();
    if (centre >= 0 && centre < width())
        dialogs().ShowBubbleHint(UiText(kTextExportHint), target, TPlacement::BottomCenter);
}

void TqvMainFMX::RetranslateLayout()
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
}

// ==== Resizing ==========================================================================================

TqvMainFMX::TStatusLayout TqvMainFMX::StatusBarLayout(int Width, int CountRight, int TimeWidth, int PlayTimeWidth)
{
    TStatusLayout result;
    result.TimeVisible = Width > CountRight + TimeWidth + 16;
    result.PlayTimeVisible = Width > CountRight + TimeWidth + 16 + PlayTimeWidth + 8;
    return result;
}

void TqvMainFMX::FormResize()
{
    if (isInitializing || m_destroyed)
        return;
    if (m_files != nullptr)
        m_files->FormResize();
    // The status labels: the play time goes first when the bar narrows, then the time.
    QLabel* status = m_status[std::size_t(StatusLabel::State)];
    QLabel* count = m_status[std::size_t(StatusLabel::Count)];
    QLabel* time = m_status[std::size_t(StatusLabel::Time)];
    QLabel* playTime = m_status[std::size_t(StatusLabel::PlayTime)];
    const int countWidth = count->sizeHint().width();
    const TStatusLayout fit = StatusBarLayout(width(), countWidth, time->sizeHint().width(),
                                              playTime->sizeHint().width());
    time->setVisible(fit.TimeVisible);
    playTime->setVisible(fit.PlayTimeVisible && !playTime->text().isEmpty());
    int right = width();
    if (playTime->isVisibleTo(this))
        right -= playTime->sizeHint().width() + 8;
    if (time->isVisibleTo(this))
        right -= time->sizeHint().width() + 8;
    const int statusWidth = right - 8 - countWidth;
    status->setVisible(statusWidth > 0);
    status->setMaximumWidth(std::max(0, statusWidth));
}

// ==== Tabs, pin, toggles and keys =======================================================================

void TqvMainFMX::EditTabBtnMouseDown(QToolButton* Sender)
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

void TqvMainFMX::FileTabBtnMouseDown()
{
    QToolButton* button = findChild<QToolButton*>(QStringLiteral("FileTabBtn"));
    if (button == nullptr || m_files == nullptr)
        return;
    // After the press is finished: a menu opened inside the press handler would take the release.
    QTimer::singleShot(0, this, [this, button] {
        if (UpdateScheduleMenu)
            UpdateScheduleMenu(false);
        button->setChecked(true);
        button->setDown(true);
        QMenu* menu = m_files->FilePopup();
        connect(menu, &QMenu::aboutToHide, button, [button] {
            button->setDown(false);
            button->setChecked(false);
        }, Qt::SingleShotConnection);
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
}

void TqvMainFMX::PinButtonClick()
{
    SetStayOnTop(m_pinButton->isChecked());
}

bool TqvMainFMX::StayOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TqvMainFMX::SetStayOnTop(bool Value)
{
    if (m_pinButton != nullptr)
        m_pinButton->setChecked(Value);
    if (StayOnTop() == Value)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, Value);
    if (wasVisible)
        show();
}

void TqvMainFMX::SettingsActExecute()
{
    DoShowPrefs(-1, -1);
}

void TqvMainFMX::LineNumToggleActExecute()
{
    SetShowLineNumbers(!ShowLineNumbers());
}

void TqvMainFMX::OverlayToggleActExecute()
{
    SetShowOverlayVis(!ShowOverlayVis());
}

void TqvMainFMX::DebugToggleActExecute()
{
    SetShowVariables(!ShowVariables());
}

void TqvMainFMX::StatusBarMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, int X)
{
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::AltModifier;
    if (Button != Qt::LeftButton || (Modifiers & both) != both || X < statusBar()->width() - kLanguageSwitchZone)
        return;
    TTranslator& translator = Translator();
    translator.SetCurLanguageID(SwitchLanguageId(translator.CurLanguageID()));
    TranslateUI(false);
}

bool TqvMainFMX::FormKeyDown(int Key)
{
    if (Key != Qt::Key_Delete)
        return false;
    if (QAction* del = m_listCommands->EditCommand(QStringLiteral("DelAct")); del != nullptr && del->isEnabled())
        del->trigger();
    return true;
}

void TqvMainFMX::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier && FormKeyDown(event->key())) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TqvMainFMX::StatusBarEvent(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    StatusBarMouseDown(mouse->button(), mouse->modifiers(), int(mouse->position().x()));
    return false;
}

// ==== Web, help and update commands, the about box ======================================================

void TqvMainFMX::HelpActExecute()
{
    ShowHelpTopic(nullptr, QString());
}

void TqvMainFMX::FacebookActExecute()
{
    openAddress(*m_services.Platform, kFacebookPage);
}

void TqvMainFMX::TwitterActExecute()
{
    openAddress(*m_services.Platform, kTwitterPage);
}

void TqvMainFMX::FeedbackLblClick()
{
    openAddress(*m_services.Platform, kFeedbackAddress);
}

void TqvMainFMX::UpdateActExecute()
{
    m_updateAct->setEnabled(false);
    if (m_updateCommands != nullptr)
        m_updateCommands->StartUpdateCheck();
}

void TqvMainFMX::InstallUpdateActExecute()
{
    if (m_updates->UpdateFileWaiting()) {
        InstallStagedUpdate();
        return;
    }
    const QString address = m_updateCommands != nullptr ? m_updateCommands->DownloadAddress() : QString();
    if (IsHttpsAddress(address))
        m_services.Platform->workspace->openUrl(QUrl(address));
    else if (!address.isEmpty())
        LogMessage(QStringLiteral("Update address ignored, not https: %1").arg(address));
}

void TqvMainFMX::AboutActExecute()
{
    if (m_about == nullptr) {
        // Kept for the run; the application owns it through the window.
        m_about = new TAbout(this);
        m_about->OpenURL = [this](const QString& address) { openAddress(*m_services.Platform, address); };
    }
    m_about->Fill(QString::fromUtf16(kAppTitle) + GetAppVersionStr(true), m_updateAct);
    const TBusyScope busy = DialogScope();
    m_about->exec();
}

} // namespace qv
