// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog's form: the tree of pages and the button row, the six pages with their controls
// and change handlers, the values Reset puts back on a page, the texts and pictures of the current language
// and theme, and choosing a page.
#include "app/settings/PrefsDlg.h"

#include "ai/ui/ServerAddressEdit.h"
#include "app/settings/Theme.h"
#include "app/settings/WebLinks.h"
#include "model/DesktopUtils.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/ExHotkeyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <tuple>

namespace qv {

// ==== Building the form ===================================================================================

namespace {

/// The Reset values of the page that has them.
constexpr int kDefaultMinSleep = 500;
// Also the value the spin box is created with, as is the minimum sleep above.
constexpr int kDefaultMinDelta = 5;
// In milliseconds; ResetPage converts it to a position of the sensitivity bar.
constexpr int kDefaultMouseInterval = 200;
constexpr int kDefaultTimeoutSeconds = 120;

// One page: its number, the object name of its panel and its help keyword. The rows must stay in
// the order of TPage, because the page number is also used as the index into this table, the tree
// and the stack; a swapped row would build a page's controls on another page's panel.
struct TPageRow {
    TPrefsDlg::TPage Page;
    const char* Panel;
    const char* HelpKeyword;
};

/// The tree's entries; their texts are 895 + the row.
constexpr TPageRow kPages[] = {
    {TPrefsDlg::pgRecording, "RecordPanel", "settings_recording"},
    {TPrefsDlg::pgPlayback, "PlayPanel", "settings_playback"},
    {TPrefsDlg::pgHotkeys, "HkPanel", "settings_hotkeys"},
    {TPrefsDlg::pgUI, "UIPanel", "settings_ui"},
    {TPrefsDlg::pgNetwork, "NetPanel", "settings"},
    {TPrefsDlg::pgAI, "OAIPanel", "settings_ai"},
};
constexpr int kPageTextBase = 895;

/// The hot-key fields as the page shows them, top to bottom, with their label texts.
struct THotkeyRow {
    TPrefsHotkey Kind;
    const char* Name;
    int TextId;
};
// The order here decides only the line on the page. Kind picks the place in HotkeyEditsAr and
// WarnImgsAr, so rows may be moved freely, but each kind needs its row: a missing one would leave
// null pointers that FormCreate and UpdateAppStyle go through.
constexpr THotkeyRow kHotkeyRows[] = {
    {TPrefsHotkey::Rec, "RecHkEdit", 970},         {TPrefsHotkey::NewRec, "NewRecHkEdit", 972},
    {TPrefsHotkey::Play, "PlayHkEdit", 971},       {TPrefsHotkey::Capture, "RecActHkEdit", 973},
    {TPrefsHotkey::Stop, "StopHkEdit", 974},       {TPrefsHotkey::PlayPos, "PlayPosHkEdit", 975},
    {TPrefsHotkey::PlaySel, "PlaySelHkEdit", 976},
};

constexpr int kWarnHkHint = 969;
constexpr int kWarnUpdHint = 1115;

// Names a widget and returns it with its own type, so it can be created, named and assigned in one
// expression. A tag of 0 means no text number: SetTag is not called, as for labels whose text is
// computed or fixed in the code.
template <class W>
W* named(W* widget, const char* name, int tag = 0)
{
    widget->setObjectName(QLatin1String(name));
    if (tag != 0)
        SetTag(widget, tag);
    return widget;
}

QCheckBox* addCheck(QWidget* parent, QBoxLayout* layout, const char* name, int tag)
{
    auto* box = named(new QCheckBox(parent), name, tag);
    layout->addWidget(box);
    return box;
}

/// A column of check boxes: where each goes, its name and its text number.
struct TCheckRow {
    // The address of the dialog's member, which addChecks fills with the new box.
    QCheckBox** Box;
    const char* Name;
    int Tag;
};

// Creates the boxes in the order of the rows, which is their order on the page. The members are
// null until this has run, so signals can be connected only afterwards.
void addChecks(QWidget* parent, QBoxLayout* layout, std::initializer_list<TCheckRow> rows)
{
    for (const TCheckRow& row : rows)
        *row.Box = addCheck(parent, layout, row.Name, row.Tag);
}

QLabel* label(QWidget* parent, const char* name, int tag)
{
    return named(new QLabel(parent), name, tag);
}

// The range has to be set before the value: a new QSpinBox allows 0 to 99 and would cut a start
// value of 500 down to 99.
QSpinBox* spin(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

/// A row of widgets (and a stretch at its end) in a widget of its own, so it shows and enables as one.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        // The holder takes each widget over, including labels made without a parent such as
        // toleranceLbl, and deletes them with itself.
        w->setParent(holder);
        layout->addWidget(w);
    }
    layout->addStretch(1);
    return holder;
}

// A tool button rather than a label because the picture is clicked to show its hint. The icon
// comes later from UpdateAppStyle, in the variant of the theme.
QToolButton* warnImage(QWidget* parent, const char* name)
{
    auto* image = named(new QToolButton(parent), name);
    image->setAutoRaise(true);
    image->setIconSize(QSize(16, 16));
    image->setFixedSize(20, 20); // a shown warning must not make its row taller
    image->setCursor(Qt::PointingHandCursor);
    return image;
}

// Starts hidden, since there is no result to show before a check has answered; a refresh of the
// state hides it again.
QLabel* stateImage(QWidget* parent, const char* name)
{
    auto* image = named(new QLabel(parent), name);
    image->setFixedSize(18, 18);
    image->hide();
    return image;
}

} // namespace

// Builds the tree with one empty panel per page, then the buttons, then fills the panels, and
// connects the form's own signals after that. Translating, selecting a page and setting the
// pictures come last because they reach into controls of several pages, which are null until their
// Create method has run.
void TPrefsDlg::FormCreate()
{
    setObjectName(QStringLiteral("PrefsDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    // The tag is the text number of the first entry. The entries themselves are made without a
    // text here and get it in TranslateForm.
    OptsTree = named(new QTreeWidget(this), "OptsTree", kPageTextBase);
    OptsTree->setHeaderHidden(true);
    OptsTree->setRootIsDecorated(false);
    OptsTree->setFixedWidth(170);
    Pages = named(new QStackedWidget(this), "Pages");
    for (const TPageRow& row : kPages) {
        auto* item = new QTreeWidgetItem(OptsTree);
        // CurrentPage reads the page number back from this item data.
        item->setData(0, Qt::UserRole, int(row.Page));
        auto* panel = named(new QWidget(Pages), row.Panel);
        panel->setProperty("helpKeyword", QLatin1String(row.HelpKeyword));
        Pages->addWidget(panel);
    }
    body->addWidget(OptsTree);
    body->addWidget(Pages, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    HelpBtn = named(new QPushButton(this), "HelpBtn", 17);
    // A start value only; OptsTreeChange replaces it with the keyword of each page that is chosen.
    HelpBtn->setProperty("helpKeyword", QStringLiteral("settings"));
    ResetBtn = named(new QPushButton(this), "ResetBtn", 891);
    OKBtn = named(new QPushButton(this), "OKBtn", 14);
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton(this), "CancelBtn", 15);
    buttons->addWidget(HelpBtn);
    buttons->addWidget(ResetBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // The panels are fetched from the stack by page number, which works because they were added in
    // the order of kPages.
    CreateRecordingPage(Pages->widget(pgRecording));
    CreatePlaybackPage(Pages->widget(pgPlayback));
    CreateHotkeysPage(Pages->widget(pgHotkeys));
    CreateUIPage(Pages->widget(pgUI));
    CreateNetworkPage(Pages->widget(pgNetwork));
    CreateAIPage(Pages->widget(pgAI));

    // Fires once per start, one second later.
    DelayTimer = new QTimer(this);
    DelayTimer->setSingleShot(true);
    DelayTimer->setInterval(1000);
    connect(DelayTimer, &QTimer::timeout, this, &TPrefsDlg::DelayTimerTimer);
    // Must be connected before the SelectPage call below, since it is this signal that switches
    // the stack and sets the help keyword for the first page.
    connect(OptsTree, &QTreeWidget::currentItemChanged, this, [this] { OptsTreeChange(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpHelper().ActivateHelp(HelpBtn); });
    connect(ResetBtn, &QPushButton::clicked, this, &TPrefsDlg::ResetBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TPrefsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    for (QToolButton* image : WarnImgsAr)
        image->hide();
    // Asked once, when the form is made. The group's controls exist either way, so code that reads
    // or writes them needs no test.
    BetaGroup->setVisible(m_target.DoExpert());
    // These three boxes are created but hidden, so ResetPage can still set VKCheck and
    // MinTrayCheck without testing for null.
    VKCheck->hide();
    StartLoginCheck->hide();
    MinTrayCheck->hide();
    // Besides the texts, this fills the engine list and the key fields for the first time. No tree
    // entry is current yet, so it restores no page, and the next line selects the first one.
    TranslateForm();
    SelectPage(pgRecording);
    UpdateAppStyle();
    resize(760, 500);
}

void TPrefsDlg::CreateRecordingPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    SavePathCheck = addCheck(page, layout, "SavePathCheck", 911);
    MinDeltaEdit = spin(page, "MinDeltaEdit", 1, 500, kDefaultMinDelta);
    auto* deltaRow = row(page, {label(page, "MinDeltaLbl", 912), MinDeltaEdit, label(page, "MinDeltaUnitLbl", 913)});
    MouseSenseBar = named(new QSlider(Qt::Horizontal, page), "MouseSenseBar");
    // With 40 positions each step is worth 2000 / 40 = 50 ms: position 1 stands for 1950 ms and
    // position 40 for 0 ms, so a higher sensitivity means a shorter interval.
    MouseSenseBar->setRange(1, kMouseSenseMax);
    MouseSenseBar->setMinimumWidth(200);
    // No text number, because the label shows the percentage computed from the bar, such as 90 for
    // position 36 of 40.
    MouseSenseLbl = label(page, "MouseSenseLbl", 0);
    MouseSenseLbl->setMinimumWidth(40);
    auto* senseRow = row(page, {label(page, "MouseSenseTitleLbl", 914), label(page, "MouseSenseLowLbl", 915),
                                MouseSenseBar, label(page, "MouseSenseHighLbl", 916), MouseSenseLbl});
    layout->addWidget(deltaRow);
    layout->addWidget(senseRow);
    KeysAsCharsCheck = addCheck(page, layout, "KeysAsCharsCheck", 921);
    NoMultipleModCheck = addCheck(page, layout, "NoMultipleModCheck", 923);
    MinSleepEdit = spin(page, "MinSleepEdit", 1, 5000, kDefaultMinSleep);
    layout->addWidget(row(page, {label(page, "MinSleepLbl", 931), MinSleepEdit, label(page, "MinSleepUnitLbl", 932)}));

    // Shown only to experts; the texts are not translated.
    BetaGroup = named(new QGroupBox(QStringLiteral("Beta test settings"), page), "BetaGroup");
    auto* beta = new QVBoxLayout(BetaGroup);
    // Tag 0 leaves the box without a text number, and the next line gives it its fixed text.
    GreyCheck = addCheck(BetaGroup, beta, "GreyCheck", 0);
    GreyCheck->setText(QStringLiteral("Use greyscale image comparison"));
    DefColorDifEdit = spin(BetaGroup, "DefColorDifEdit", 0, 50, 0);
    auto* toleranceLbl = new QLabel(QStringLiteral("Default click color tolerance:"));
    beta->addWidget(row(BetaGroup, {toleranceLbl, DefColorDifEdit, new QLabel(QStringLiteral("%"))}));
    layout->addWidget(BetaGroup);
    layout->addStretch(1);

    // The whole rows are kept, so that caption, field and unit can be enabled or disabled together
    // with the path box.
    m_pathRows = {deltaRow, senseRow};
    // toggled is also emitted when code changes the box, so loading or resetting the page updates
    // what depends on it, not only a click.
    connect(SavePathCheck, &QCheckBox::toggled, this, [this] { SavePathCheckChange(); });
    connect(MouseSenseBar, &QSlider::valueChanged, this, [this] { MouseSenseBarChange(); });
}

void TPrefsDlg::CreatePlaybackPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    addChecks(page, layout,
              {{&BlockCheck, "BlockCheck", 950}, {&PauseOnMouseCheck, "PauseOnMouseCheck", 951},
               {&PauseOnKeysCheck, "PauseOnKeysCheck", 952}, {&RestoreMouseCheck, "RestoreMouseCheck", 953},
               {&FixSizeCheck, "FixSizeCheck", 954}, {&RelativeCheck, "RelativeCheck", 955},
               {&VKCheck, "VKCheck", 957}, {&ResetOnRepeatCheck, "ResetOnRepeatCheck", 958}});
    layout->addStretch(1);
    connect(BlockCheck, &QCheckBox::toggled, this, [this] { BlockCheckChange(); });
}

// Makes one grid line per row of kHotkeyRows: caption, hot-key field and warning picture. All the
// fields share the same two handlers, which learn from their argument which field is meant.
void TPrefsDlg::CreateHotkeysPage(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    int line = 0;
    for (const THotkeyRow& hk : kHotkeyRows) {
        const auto index = std::size_t(hk.Kind);
        auto* edit = named(new TExHotkeyEditFMX(page), hk.Name);
        // Lets a field take a key without modifiers; the callback below can still refuse a
        // particular key through Allow.
        edit->SetAllowSingleKey(true);
        edit->setMinimumWidth(220);
        edit->SetOnHotkeyAllowed([this](TExHotkeyEditFMX* Sender, TExShortcut Key, bool& Allow) {
            RecHkEditHotkeyAllowed(Sender, Key, Allow);
        });
        // The pointer is captured by value, because the loop variable is gone by the time the
        // signal arrives.
        connect(edit, &TExHotkeyEditFMX::Changed, this, [this, edit] { RecHkEditChange(edit); });
        // The number in the name is the place of the kind in the arrays, not the line on the page.
        // The temporary byte array lives until the call returns, and the object name keeps its own
        // copy.
        QToolButton* image = warnImage(page, QStringLiteral("WarnHkImg%1").arg(index).toLatin1().constData());
        connect(image, &QToolButton::clicked, this, [this, image] { ShowWarnHint(image); });
        // Stored by kind, so that HotkeyEdit and WarnImg find a field and its picture at the same
        // index, whatever line they stand on.
        HotkeyEditsAr[index] = edit;
        WarnImgsAr[index] = image;
        grid->addWidget(label(page, QByteArray(QByteArray(hk.Name) + "Lbl").constData(), hk.TextId), line, 0);
        grid->addWidget(edit, line, 1);
        grid->addWidget(image, line, 2);
        ++line;
    }
    // Column 3 holds no widget; it takes up the spare width and keeps the pictures next to their
    // fields.
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
}

void TPrefsDlg::CreateUIPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    addChecks(page, layout,
              {{&ShowDelDlgCheck, "ShowDelDlgCheck", 990}, {&StartMinCheck, "StartMinCheck", 991},
               {&StartLoginCheck, "StartLoginCheck", 998}, {&MinOnRecCheck, "MinOnRecCheck", 992},
               {&MinOnPlayCheck, "MinOnPlayCheck", 997}, {&MinTrayCheck, "MinTrayCheck", 1000},
               {&HintsCheck, "HintsCheck", 995}, {&TipsCheck, "TipsCheck", 999},
               {&OverlayVisCheck, "OverlayVisCheck", 996}, {&ShowDepCheck, "ShowDepCheck", 892}});
    // Created empty; the languages are filled in separately.
    LangCombo = named(new QComboBox(page), "LangCombo");
    LangCombo->setMinimumWidth(200);
    layout->addWidget(row(page, {label(page, "LangLbl", 993), LangCombo}));
    layout->addStretch(1);
    connect(LangCombo, &QComboBox::currentIndexChanged, this, &TPrefsDlg::LangComboChange);
    // Unlike the page's other boxes this one acts at once, not on OK. SkipCheck lets code set the
    // box to the current state without switching the launch at login on or off, and the result of
    // the call is deliberately dropped.
    connect(StartLoginCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!SkipCheck)
            (void)(on ? EnableLaunchAtLogin() : DisableLaunchAtLogin());
    });
}

void TPrefsDlg::CreateNetworkPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    // Not made with addCheck, because the box shares its line with the warning picture instead of
    // going into the column by itself.
    UpdatesCheck = named(new QCheckBox(page), "UpdatesCheck", 1010);
    WarnUpdImg = warnImage(page, "WarnUpdImg");
    auto* updates = new QHBoxLayout;
    updates->setSpacing(8);
    updates->addWidget(UpdatesCheck);
    updates->addWidget(WarnUpdImg);
    updates->addStretch(1);
    layout->addLayout(updates);
    BetaUpdCheck = addCheck(page, layout, "BetaUpdCheck", 1016);
    SilentUpdCheck = addCheck(page, layout, "SilentUpdCheck", 1018);
    layout->addSpacing(12);
    UseProxyCheck = addCheck(page, layout, "UseProxyCheck", 1011);
    auto* proxy = new QGridLayout;
    ProxyServerEdit = named(new QLineEdit(page), "ProxyServerEdit");
    ProxyPortEdit = spin(page, "ProxyPortEdit", 1, 999999, 80);
    ProxyUserEdit = named(new QLineEdit(page), "ProxyUserEdit");
    ProxyPwdEdit = named(new QLineEdit(page), "ProxyPwdEdit");
    ProxyPwdEdit->setEchoMode(QLineEdit::Password);
    const std::tuple<QWidget*, const char*, int> fields[] = {{ProxyServerEdit, "ProxyServerLbl", 1012},
                                                             {ProxyPortEdit, "ProxyPortLbl", 1013},
                                                             {ProxyUserEdit, "ProxyUserLbl", 1014},
                                                             {ProxyPwdEdit, "ProxyPwdLbl", 1015}};
    int line = 0;
    for (const auto& [field, name, textId] : fields) {
        QLabel* caption = label(page, name, textId);
        proxy->addWidget(caption, line, 0);
        proxy->addWidget(field, line, 1);
        // The caption goes into the list with its field, so both are enabled or disabled together
        // when the proxy box changes.
        m_proxyControls << caption << field;
        ++line;
    }
    proxy->setColumnStretch(2, 1);
    ProxyServerEdit->setMinimumWidth(240);
    ProxyPortEdit->setMaximumWidth(120);
    layout->addLayout(proxy);
    layout->addStretch(1);
    connect(UpdatesCheck, &QCheckBox::toggled, this, [this] { UpdatesCheckChange(); });
    connect(WarnUpdImg, &QToolButton::clicked, this, &TPrefsDlg::WarnUpdImgClick);
    connect(UseProxyCheck, &QCheckBox::toggled, this, [this] { UseProxyCheckChange(); });
}

// Builds two groups, the object-search engine above and the text engine below. The controls that
// depend on the engine are only created here; RefreshCUAEngine and RefreshTextEngine later decide
// what they hold and which of them show.
void TPrefsDlg::CreateAIPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* cua = named(new QGroupBox(page), "CUAGroup", 1029);
    auto* cuaLayout = new QVBoxLayout(cua);
    QLabel* cuaTip = label(cua, "CUATipLbl", 1019);
    cuaTip->setWordWrap(true);
    cuaLayout->addWidget(cuaTip);
    // Kept as a member because ShowEngineKey hides the caption together with its field when the
    // engine needs no key.
    CUAAPIKeyLbl = label(cua, "CUAAPIKeyLbl", 1028);
    CUAAPIKeyEdit = named(new QLineEdit(cua), "CUAAPIKeyEdit");
    CUAAPIKeyEdit->setEchoMode(QLineEdit::Password);
    CUAAPIKeyEdit->setMinimumWidth(260);
    CUAOKImg = stateImage(cua, "CUAOKImg");
    CUAWarnImg = stateImage(cua, "CUAWarnImg");
    cuaLayout->addWidget(row(cua, {CUAAPIKeyLbl, CUAAPIKeyEdit, CUAOKImg, CUAWarnImg}));
    // Has no text number, since its text contains the engine's name and is put together in
    // ShowEngineKey.
    VisitCUAAIBtn = named(new QPushButton(cua), "VisitCUAAIBtn");
    cuaLayout->addWidget(VisitCUAAIBtn, 0, Qt::AlignLeft);
    layout->addWidget(cua);

    auto* text = named(new QGroupBox(page), "TextGroup", 1030);
    auto* textLayout = new QVBoxLayout(text);
    QLabel* textTip = label(text, "TextTipLbl", 1020);
    textTip->setWordWrap(true);
    textLayout->addWidget(textTip);
    TextEngineCombo = named(new QComboBox(text), "TextEngineCombo");
    TextEngineCombo->setMinimumWidth(180);
    VisitTextAIBtn = named(new QPushButton(text), "VisitTextAIBtn");
    textLayout->addWidget(row(text, {label(text, "TextEngineLbl", 1024), TextEngineCombo, VisitTextAIBtn}));
    ServerAddressEdit = new TServerAddressEdit(text);
    ServerAddressEdit->setMinimumWidth(260);
    auto* serverLabel = named(new QLabel(QStringLiteral("Server address:"), text), "ServerAddressLbl");
    serverLabel->setBuddy(ServerAddressEdit);
    // The row is kept as a member because RefreshTextEngine shows it only for an engine with a
    // server address; hiding the row hides caption and field at once.
    ServerAddressRow = row(text, {serverLabel, ServerAddressEdit});
    textLayout->addWidget(ServerAddressRow);
    // The column under the engine: key field, state label, Configure button, time-out; hidden ones take no
    // room.
    TextAPIKeyLbl = label(text, "TextAPIKeyLbl", 1021);
    TextAPIKeyEdit = named(new QLineEdit(text), "TextAPIKeyEdit");
    TextAPIKeyEdit->setEchoMode(QLineEdit::Password);
    TextAPIKeyEdit->setMinimumWidth(260);
    TextOKImg = stateImage(text, "TextOKImg");
    TextWarnImg = stateImage(text, "TextWarnImg");
    textLayout->addWidget(row(text, {TextAPIKeyLbl, TextAPIKeyEdit, TextOKImg, TextWarnImg}));
    // No text number: the text is the model list of the last successful check, so a translation
    // has nothing to put here.
    AIStateLbl = label(text, "AIStateLbl", 0);
    AIStateLbl->setWordWrap(true);
    AIStateLbl->hide();
    textLayout->addWidget(AIStateLbl);
    AITextConfigBtn = named(new QPushButton(text), "AITextConfigBtn", 1023);
    textLayout->addWidget(AITextConfigBtn, 0, Qt::AlignLeft);
    TimeoutEdit = spin(text, "TimeoutEdit", 1, 9999999, 60);
    // Kept as a row so that RefreshTextEngine can hide caption, field and unit in one call for a
    // local engine or when there is none.
    TimeoutRow = row(text, {label(text, "TimeoutLbl", 1026), TimeoutEdit, label(text, "TimeoutUnitLbl", 1027)});
    textLayout->addWidget(TimeoutRow);
    layout->addWidget(text);
    layout->addStretch(1);

    connect(TextEngineCombo, &QComboBox::currentIndexChanged, this, &TPrefsDlg::TextEngineComboChange);
    // textChanged, unlike textEdited, is also emitted for setText(). The key found by the poll
    // relies on the same behaviour in the field of the other group, while ShowEngineKey has to
    // suppress it with SkipTextChange.
    connect(TextAPIKeyEdit, &QLineEdit::textChanged, this, [this] { AITextRefreshState(); });
    // A new address can change whether the engine answers although the key stays the same, so it
    // starts the check again.
    connect(ServerAddressEdit, &TServerAddressEdit::AddressChanged, this, [this] { AITextRefreshState(); });
    connect(CUAAPIKeyEdit, &QLineEdit::textChanged, this, [this] { AICUARefreshState(); });
    connect(VisitTextAIBtn, &QPushButton::clicked, this, &TPrefsDlg::VisitTextAIBtnClick);
    connect(VisitCUAAIBtn, &QPushButton::clicked, this, &TPrefsDlg::VisitCUAAIBtnClick);
    connect(AITextConfigBtn, &QPushButton::clicked, this, &TPrefsDlg::AITextConfigBtnClick);
}

// Can run again at any time after the form is built. Apart from the texts it fills the key fields
// from the engines again and clears the check results shown, because the refreshes at its end do
// so.
void TPrefsDlg::TranslateForm()
{
    // Remembered because naming the entries again may lose the current one; it is -1 during
    // FormCreate, when nothing has been selected yet.
    const int page = CurrentPage();
    Translate(this);
    setWindowTitle(UiText(890) + u" -"_qs + m_target.AppVersionText());
    // The picture buttons carry no text number, so their hints are set here by hand for each
    // language.
    for (QToolButton* image : WarnImgsAr)
        image->setToolTip(UiText(kWarnHkHint));
    WarnUpdImg->setToolTip(UiText(kWarnUpdHint));
    if (page >= 0)
        SelectPage(page);
    // The Visit buttons combine a translated text with the engine's name, which only the refresh
    // of each engine puts together.
    RefreshTextEngine();
    RefreshCUAEngine();
}

// Sets every warning and OK picture again from the icons for the current theme. It goes through
// the pictures of three pages, so it may run only when all of them have been created. The tool
// buttons take the icon itself, the labels a 16 pixel pixmap of it.
void TPrefsDlg::UpdateAppStyle()
{
    const bool dark = DarkMode();
    const QIcon warn = ResourceIcon(u"WARN_ICON"_qs, 16, dark);
    WarnUpdImg->setIcon(warn);
    for (QToolButton* image : WarnImgsAr)
        image->setIcon(warn);
    for (QLabel* image : {TextWarnImg, CUAWarnImg})
        image->setPixmap(warn.pixmap(16, 16));
    const QIcon ok = ResourceIcon(u"OK_ICON"_qs, 16, dark);
    for (QLabel* image : {TextOKImg, CUAOKImg})
        image->setPixmap(ok.pixmap(16, 16));
}

void TPrefsDlg::changeEvent(QEvent* event)
{
    // The theme's change arrives as the application's new palette (after the theme palette was switched).
    if (event->type() == QEvent::PaletteChange)
        UpdateAppStyle();
    // The base class still has to see each event, the palette change included.
    QDialog::changeEvent(event);
}

// ==== Pages ===============================================================================================

int TPrefsDlg::CurrentPage() const
{
    // With no current entry the result is -1, which SelectPage, OptsTreeChange and TranslateForm
    // all treat as nothing to do.
    const QTreeWidgetItem* item = OptsTree->currentItem();
    return item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Only moves the tree's selection; the signal this emits makes OptsTreeChange switch the stack. A
// number outside the tree, such as -1 or 6 with six entries, is ignored and the page stays.
void TPrefsDlg::SelectPage(int Page)
{
    if (Page >= 0 && Page < OptsTree->topLevelItemCount())
        OptsTree->setCurrentItem(OptsTree->topLevelItem(Page));
}

void TPrefsDlg::OptsTreeChange()
{
    const int page = CurrentPage();
    // The signal can also come with no current entry; the stack then keeps its page, and -1 never
    // reaches the table below.
    if (page < 0)
        return;
    Pages->setCurrentIndex(page);
    // The Help button passes itself to the help system, so it carries the keyword of the page
    // being shown.
    HelpBtn->setProperty("helpKeyword", QLatin1String(kPages[page].HelpKeyword));
}

// ==== Reset values ========================================================================================

void TPrefsDlg::ResetPage(int Page)
{
    // Puts default values into the controls of one page only. A number that is no page, such as
    // the -1 of CurrentPage, changes nothing.
    switch (Page) {
    case pgRecording:
        MinSleepEdit->setValue(kDefaultMinSleep);
        SavePathCheck->setChecked(true);
        MinDeltaEdit->setValue(kDefaultMinDelta);
        // For 200 ms and a maximum of 40 this is (2000 - 200) / 50 = 36, and position 36 gives
        // 2000 - 50 × 36 = 200 ms again, so the default survives the round trip.
        MouseSenseBar->setValue(MouseSenseOfInterval(kDefaultMouseInterval, MouseSenseBar->maximum()));
        KeysAsCharsCheck->setChecked(true);
        NoMultipleModCheck->setChecked(true);
        // The setters above emit signals only for values that really change, so the dependent
        // controls and the percentage are brought up to date explicitly.
        RefreshDependents();
        break;
    case pgPlayback:
        BlockCheck->setChecked(false);
        PauseOnMouseCheck->setChecked(false);
        PauseOnKeysCheck->setChecked(true);
        RestoreMouseCheck->setChecked(true);
        FixSizeCheck->setChecked(true);
        RelativeCheck->setChecked(false);
        VKCheck->setChecked(false);
        ResetOnRepeatCheck->setChecked(true);
        break;
    case pgHotkeys:
        // Stop and capture keep theirs: a program without either could not be stopped or capture.
        for (TPrefsHotkey kind : {TPrefsHotkey::Rec, TPrefsHotkey::NewRec, TPrefsHotkey::Play,
                                  TPrefsHotkey::PlayPos, TPrefsHotkey::PlaySel})
            HotkeyEdit(kind)->SetHotkey(0);
        break;
    case pgUI:
        // The language and StartLoginCheck keep their state; toggling the latter would change the
        // launch at login immediately.
        ShowDelDlgCheck->setChecked(true);
        StartMinCheck->setChecked(false);
        MinTrayCheck->setChecked(false);
        MinOnRecCheck->setChecked(false);
        MinOnPlayCheck->setChecked(false);
        HintsCheck->setChecked(true);
        TipsCheck->setChecked(true);
        OverlayVisCheck->setChecked(true);
        ShowDepCheck->setChecked(false);
        break;
    case pgNetwork:
        // Only the update boxes have defaults here; the proxy switch and its server, port, user
        // and password stay as entered.
        UpdatesCheck->setChecked(true);
        BetaUpdCheck->setChecked(false);
        SilentUpdCheck->setChecked(false);
        break;
    // The engine choice, the keys and the server address are kept. The value is in seconds and is
    // set even while the row is hidden for a local engine.
    case pgAI: TimeoutEdit->setValue(kDefaultTimeoutSeconds); break;
    default: break;
    }
}

} // namespace qv
