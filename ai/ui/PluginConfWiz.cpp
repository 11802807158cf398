// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/ui/PluginConfWiz.h"

#include "ai/AIOptions.h"
#include "ai/AIPresets.h"
#include "ai/ui/ServerAddressEdit.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QThread>
#include <QThreadPool>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

namespace qv {

namespace {

// Leads the user through setting up one engine: page 1 waits until a needed application is there,
// page 2 shows controls built from the engine's XML option description and then runs its
// configuration, and page 3 just confirms. PrepareDialog() has to hand over the engine before the
// dialog is shown; showing it starts at page 1, and ShowPage() moves on by itself when a page is
// not needed. Waiting and configuring run on the thread pool as a Task. Their results return to
// the main thread by queued calls, which do nothing once another task, or none, is the running
// one.
constexpr int kTextOK = 14;
constexpr int kTextCancel = 15;
constexpr int kTextNext = 705;
constexpr int kTextCaption = 1950;
constexpr int kTextConfigError = 130;

constexpr int kBottomHeight = 41;
constexpr int kMargin = 10;
constexpr int kPollMs = 1000;
const char kOptionId[] = "optionId"; // an option control's answer key (kept apart from the translator's tag)

QString text(int id)
{
    return Translator().GetCaption(id);
}

/// A label text as the form shows it: "&&" stands for one "&".
QString labelText(QString s)
{
    return s.replace(u"&&"_qs, u"&"_qs);
}

/// An integer attribute; 0 when absent or not a number.
int intOf(const QString& s)
{
    bool ok = false;
    const int n = s.toInt(&ok);
    return ok ? n : 0;
}

/// A word-wrapping label's height to its text.
void fitHeight(QLabel* label)
{
    // The label must already have its final width, as the wrapped height follows from it.
    // heightForWidth() gives -1 when the label has no such height, and the size hint is used then.
    const int h = label->heightForWidth(label->width());
    label->setFixedHeight(h > 0 ? h : label->sizeHint().height());
}

/// A label whose click runs `onClick`.
class TLinkLabel final : public QLabel
{
public:
    TLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release has to happen inside the label, so a user can press, drag off and let go
        // without following the link.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

/// A background task of the wizard: cancelled by the main thread, polled by the work.
struct TPluginConfWiz::Task {
    // Atomic because the progress callback and the queued results read it without taking the
    // mutex.
    std::atomic_bool cancelled{false};
    std::mutex mutex;
    std::condition_variable wake;

    void cancel()
    {
        {
            // The flag changes under the mutex that sleepFor() waits with. Otherwise the change
            // could fall between the waiter's test and its going to sleep, and the wake-up would
            // be lost for the rest of the wait.
            const std::lock_guard lock(mutex);
            cancelled = true;
        }
        wake.notify_all();
    }
    /// Waits `ms` or until cancelled; false when cancelled.
    bool sleepFor(int ms)
    {
        std::unique_lock lock(mutex);
        // wait_for() returns the value of the test, hence the negation: a full wait gives true, a
        // cancel gives false. A task cancelled beforehand returns at once without waiting.
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return cancelled.load(); });
    }
};

/// One child element of the option description.
struct TPluginConfWiz::Element {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;

    [[nodiscard]] bool has(const char16_t* a) const { return attributes.hasAttribute(QString::fromUtf16(a)); }
    [[nodiscard]] QString attr(const char16_t* a) const
    {
        return attributes.value(QString::fromUtf16(a)).toString();
    }
};

TPluginConfWiz::TPluginConfWiz(platform::IWorkspace& workspace, IDialogService& dialogs, QWidget* parent)
    : QDialog(parent), m_workspace(workspace), m_dialogs(dialogs)
{
    setObjectName(u"PluginConfWiz"_qs);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    const int pageHeight = kClientHeight - kBottomHeight;

    auto* logo = new QLabel(this);
    logo->setObjectName(u"LogoImg"_qs);
    logo->hide();

    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setObjectName(u"BottomPanel"_qs);
    m_bottomPanel->setGeometry(0, pageHeight, kClientWidth, kBottomHeight);
    m_nextBtn = new QPushButton(text(kTextOK), m_bottomPanel);
    m_nextBtn->setObjectName(u"NextBtn"_qs);
    SetTag(m_nextBtn, kTextOK);
    m_nextBtn->setDefault(true);
    m_nextBtn->setGeometry(kClientWidth - kMargin - 100, 8, 100, 26);
    connect(m_nextBtn, &QPushButton::clicked, this, &TPluginConfWiz::NextBtnClick);
    m_cancelBtn = new QPushButton(text(kTextCancel), m_bottomPanel);
    m_cancelBtn->setObjectName(u"CancelBtn"_qs);
    SetTag(m_cancelBtn, kTextCancel);
    m_cancelBtn->setGeometry(kMargin, 8, 100, 26);
    // reject() ends in done(), so Cancel and the window's close button go through FormClose() too.
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Makes a page that fills the window above the button row, with a wrapping tip at its top. The
    // pages lie on top of each other, and ShowPage() makes one of them visible.
    const auto panel = [&](const char16_t* name, const char16_t* tipName, QLabel*& tip) {
        auto* p = new QWidget(this);
        p->setObjectName(QString::fromUtf16(name));
        p->setGeometry(0, 0, kClientWidth, pageHeight);
        tip = new QLabel(p);
        tip->setObjectName(QString::fromUtf16(tipName));
        tip->setWordWrap(true);
        tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        tip->setGeometry(kMargin, kMargin, kClientWidth - 2 * kMargin, 20);
        return p;
    };
    m_appPanel = panel(u"AppPanel", u"AppTipLbl", m_appTipLbl);
    m_appPanel->hide();
    m_serverLbl = new QLabel(u"Server address:"_qs, m_appPanel);
    m_serverLbl->setObjectName(u"ServerAddressLbl"_qs);
    m_serverEdit = new TServerAddressEdit(m_appPanel);
    m_serverLbl->setBuddy(m_serverEdit);
    // Another address may find the server at once.
    connect(m_serverEdit, &TServerAddressEdit::AddressChanged, this, [this] {
        // On page 2 a restart at page 1 would throw away what the user has entered there.
        if (m_curPage != 1)
            return;
        cancelTask(); // the wait for the server at the old address
        ShowPage(1);
    });
    m_configPanel = panel(u"ConfigPanel", u"ConfigTipLbl", m_configTipLbl);

    m_progressTitleLbl = new QLabel(m_configPanel);
    m_progressTitleLbl->setObjectName(u"ProgressTitleLbl"_qs);
    m_progressLbl = new QLabel(m_configPanel);
    m_progressLbl->setObjectName(u"ProgressLbl"_qs);
    m_progressBar = new QProgressBar(m_configPanel);
    m_progressBar->setObjectName(u"ProgressBar"_qs);
    m_progressBar->setTextVisible(false);
    m_progressBar->setGeometry(kMargin, 0, kClientWidth - 2 * kMargin - 50, 17);
    m_optsBox = new QScrollArea(m_configPanel);
    m_optsBox->setObjectName(u"OptsBox"_qs);
    m_optsBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_optsBox->setGeometry(kMargin, 40, kClientWidth - 2 * kMargin, 300);
    m_opts = new QWidget;
    m_opts->setObjectName(u"OptsContent"_qs);
    // The scroll area takes ownership, so the widget is created without a parent. It is not
    // resized by the area, which is why BuildOptionsPage() sets its size by hand.
    m_optsBox->setWidget(m_opts);

    // The index is the page number. Pages 0 and 3 have no panel, so ShowPage() tests for null, and
    // page 3 leaves just the button row.
    m_wizPanels[1] = m_appPanel;
    m_wizPanels[2] = m_configPanel;
}

TPluginConfWiz::~TPluginConfWiz()
{
    // Cancelling comes first: a waiting task wakes up, and the progress callback starts to answer
    // false. The engine then loses the callback, which holds a pointer to this form, and is told
    // to stop. The loop below waits for replaced tasks as well, because their code also uses this
    // form.
    cancelTask();
    if (m_defEngine) {
        m_defEngine->SetProgressCallback({}, Translator().CurLanguageID());
        m_defEngine->CancelConfigurationTask();
    }
    // A task may be blocked in a call to this thread: answer such calls until it has ended.
    while (m_liveTasks.load() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Allows 19 pixels an item plus 4, capped by the room left below `top`, but never under 67. With a
// client height of 300, a top of 40 and no offset the cap is 256: 20 items want 384 and get 256,
// while 3 items want 61 and get 67. The minimum wins over the cap, so in a low box the list can
// reach below the visible part.
int TPluginConfWiz::CheckListHeight(int items, int clientHeight, int top, int bottomOffset)
{
    const int b = 2 + bottomOffset;
    int h = items * 19 + 4;
    if (h > clientHeight - top - b - 2)
        h = clientHeight - top - b - 2;
    return h < 67 ? 67 : h;
}

void TPluginConfWiz::PrepareDialog(std::shared_ptr<TAIEngine> AEngine)
{
    // The engine configured before gives the callback back: it must not call a form that has moved on.
    if (m_defEngine && m_defEngine != AEngine)
        m_defEngine->SetProgressCallback({}, Translator().CurLanguageID());
    m_defEngine = std::move(AEngine);
    // A null engine is accepted; ShowPage() then does nothing. FormClose() takes the callback away
    // again, so this method must run before each new showing for progress to be seen.
    if (m_defEngine)
        m_defEngine->SetProgressCallback(ExternalProgressCallback(), Translator().CurLanguageID());
}

TExternalProgressCallback TPluginConfWiz::ExternalProgressCallback()
{
    return [this](int APos, int AMax, const QString& ATitle) {
        // The task is looked up at each call, not stored when the callback is made, so one
        // callback serves the later tasks too. Without a running task the answer is false.
        const std::shared_ptr<Task> task = runningTask();
        if (!task || task->cancelled)
            return false;
        const auto show = [this, task, APos, AMax, ATitle] {
            // Tested again because the user may have cancelled while this call was waiting in the
            // event queue.
            if (!task->cancelled)
                DoProgress(APos, AMax, ATitle);
        };
        // A blocking queued call to the own thread would deadlock, so there the work is done
        // directly. From a worker the call waits until the progress is drawn, and the result below
        // therefore reflects a cancel made in the meantime.
        if (QThread::currentThread() == thread())
            show();
        else
            QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
        return !task->cancelled;
    };
}

void TPluginConfWiz::DoProgress(int APos, int AMax, const QString& ATitle)
{
    // A maximum of 0 would turn the bar into a busy indicator, so it is raised to 1. The value is
    // kept in range: 150 of 100 fills the bar at 100.
    m_progressBar->setMaximum(AMax < 1 ? 1 : AMax);
    m_progressBar->setValue(std::clamp(APos, 0, AMax < 1 ? 1 : AMax));
    m_progressLbl->setText(u"%1%"_qs.arg(APos));
    m_progressLbl->adjustSize();
    m_progressTitleLbl->setText(ATitle);
    m_progressTitleLbl->adjustSize();
    const int h = m_configPanel->height();
    // Without a range just the title is shown, and it takes the place at the bottom edge where the
    // bar would be.
    if (AMax < 1) {
        m_progressBar->hide();
        m_progressLbl->hide();
        m_progressTitleLbl->move(kMargin, h - m_progressTitleLbl->height() - kMargin);
        m_progressTitleLbl->show();
        return;
    }
    // Placed from the bottom up: the bar first, then the percentage beside it and the title above
    // it, each measured from the bar.
    const int barTop = h - m_progressBar->height() - kMargin;
    m_progressBar->move(kMargin, barTop);
    m_progressLbl->move(m_progressBar->geometry().right() + 8,
                        barTop + (m_progressBar->height() - m_progressLbl->height()) / 2);
    m_progressTitleLbl->move(kMargin, barTop - m_progressTitleLbl->height() - 6);
    m_progressBar->show();
    m_progressLbl->show();
    m_progressTitleLbl->show();
}

void TPluginConfWiz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. They must not start the wizard again.
    if (!event->spontaneous())
        FormShow();
}

void TPluginConfWiz::FormShow()
{
    // Ends a wait left over from an earlier showing, so its result cannot change the page now.
    cancelTask();
    m_nextBtn->setEnabled(true);
    m_progressBar->hide();
    m_progressLbl->hide();
    Translate(this);
    if (m_nextBtn->text().isEmpty())
        m_nextBtn->setText(text(kTextOK));
    setWindowTitle(text(kTextCaption).replace(u"%s"_qs, m_defEngine ? m_defEngine->EngineProviderName() : QString()));
    // Lets the window be drawn before ShowPage(), whose checks run on this thread and may take
    // long. User input is held back, so no button can be pressed before a page is set.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ShowPage(1);
}

// Refills the install address and the message as a side effect: ShowPage() shows the message and
// WaitForApp() opens the address. Both are cleared first so that nothing remains from another
// engine or an earlier check.
bool TPluginConfWiz::AppInstalled()
{
    m_instURI.clear();
    m_msgText.clear();
    return m_defEngine && m_defEngine->IsNeededAppInstalled(Translator().CurLanguageID(), m_instURI, m_msgText);
}

// Calls itself to skip ahead: 1 becomes 2 when the application is there, and 2 becomes 3 when the
// connection works and there is nothing to configure. The current page is set after these tests,
// so it names the page really shown.
void TPluginConfWiz::ShowPage(int APage)
{
    if (!m_defEngine)
        return;
    if (APage == 1) {
        if (AppInstalled()) {
            ShowPage(2);
            return;
        }
        if (!m_msgText.isEmpty()) {
            m_appTipLbl->setText(labelText(m_msgText));
            fitHeight(m_appTipLbl);
        }
        const bool server = m_serverEdit->ShowEngine(m_defEngine.get());
        m_serverLbl->setVisible(server);
        m_serverEdit->setVisible(server);
        if (server) {
            const int top = m_appTipLbl->geometry().bottom() + kMargin;
            m_serverLbl->adjustSize();
            m_serverLbl->move(kMargin, top + 3);
            const int left = m_serverLbl->geometry().right() + 8;
            // The address row hangs below the tip, so the tip's height must be fitted before this
            // point. The field takes the width left beside its caption.
            m_serverEdit->setGeometry(left, top, kClientWidth - kMargin - left, m_serverEdit->sizeHint().height());
        }
    }
    // On the main thread: a remote engine's check can hold the window up to its connect time-out.
    if (APage == 2 && m_defEngine->CheckConnection() && !m_defEngine->IsConfigurable()) {
        ShowPage(3);
        return;
    }
    m_curPage = APage;
    for (int i = 0; i < 4; ++i)
        if (m_wizPanels[i])
            m_wizPanels[i]->setVisible(i == APage);
    LayoutPage(APage);
    m_nextBtn->setEnabled(true);
    m_nextBtn->setText(text(APage > 1 ? kTextOK : kTextNext));
}

// Fills the gap between the tip and the progress title with the options box. Both neighbours must
// have their final place and height first, and a longer tip makes the box lower.
void TPluginConfWiz::layoutOptsBox()
{
    const int top = m_configTipLbl->y() + m_configTipLbl->height() + kMargin;
    m_optsBox->setGeometry(kMargin, top, kClientWidth - 2 * kMargin, m_progressTitleLbl->y() - top - kMargin);
}

int TPluginConfWiz::optsClientHeight() const
{
    return m_optsBox->height() - 2 * m_optsBox->frameWidth();
}

int TPluginConfWiz::optsClientWidth() const
{
    return m_optsBox->width() - 2 * m_optsBox->frameWidth();
}

// The order of the steps counts: the tip's height and the title's position determine the options
// box, and the controls are then sized from the box. Pages other than 2 need no layout here.
void TPluginConfWiz::LayoutPage(int APage)
{
    if (APage != 2)
        return;
    if (const QString description = m_defEngine->EngineConfigDescription(Translator().CurLanguageID());
        !description.isEmpty())
        m_configTipLbl->setText(labelText(description));
    fitHeight(m_configTipLbl);
    m_progressBar->hide();
    m_progressLbl->hide();
    m_progressTitleLbl->hide();
    m_progressTitleLbl->clear();
    // The empty title is measured anew, because its height decides its position and with it the
    // lower edge of the options box.
    m_progressTitleLbl->adjustSize();
    const int h = m_configPanel->height();
    const int barTop = h - m_progressBar->height() - kMargin;
    m_progressBar->move(kMargin, barTop);
    m_progressLbl->move(m_progressBar->geometry().right() + 8,
                        barTop + (m_progressBar->height() - m_progressLbl->height()) / 2);
    m_progressTitleLbl->move(kMargin, barTop - m_progressTitleLbl->height() - 6);
    layoutOptsBox();
    BuildOptionsPage();
}

void TPluginConfWiz::BuildOptionsPage()
{
    const QList<QWidget*> old = m_opts->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Deleted at once, not later: CollectOptions() walks the children of this widget and would
    // otherwise still meet the controls of the former page.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        delete *it;
    m_y = 0;
    m_opts->resize(optsClientWidth(), 0);
    const QString description = m_defEngine->GetOptsUI(Translator().CurLanguageID());
    if (description.isEmpty())
        return;
    m_optsCtrlData.clear();

    // Read whole first: a description that is not well formed gives no controls at all.
    std::vector<Element> elements;
    QXmlStreamReader reader(description);
    // Enters the root element, whatever its name. Each child becomes one entry; reading its text
    // also consumes its end tag, so the loop goes on with the next sibling.
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            Element e{reader.name().toString(), reader.attributes(), {}};
            e.text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            elements.push_back(std::move(e));
        }
    }
    if (reader.hasError()) {
        LogMessage(u"%1: the option description is not well formed (line %2: %3)"_qs.arg(
            m_defEngine->EngineProviderName(), QString::number(reader.lineNumber()), reader.errorString()));
        return;
    }
    for (const Element& e : elements)
        BuildOptionControls(e);
    // The final height comes from the summed control heights. When it exceeds the box, the scroll
    // area offers scrolling.
    m_opts->resize(optsClientWidth(), m_y);
}

void TPluginConfWiz::BuildOptionControls(const Element& element)
{
    // A checkbox shows its name beside its own box, so it gets no separate caption.
    if (element.has(u"name") && element.name != u"checkbox"_qs) {
        QLabel* label = nullptr;
        if (element.has(u"link")) {
            // The label remembers a position in the address list, not the address. The list is
            // cleared when a page with options is built, after the old labels are deleted.
            const int index = int(m_optsCtrlData.size());
            m_optsCtrlData << element.attr(u"link");
            label = new TLinkLabel(element.attr(u"name"), m_opts, [this, index] { LinkLabelClick(index); });
            QFont font;
            font.setFamily(m_opts->font().family());
            font.setPointSizeF(m_opts->font().pointSizeF());
            font.setUnderline(true);
            label->setFont(font);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, QColor::fromRgba(0xFF3E78B3));
            label->setPalette(palette);
            label->setCursor(Qt::PointingHandCursor);
            label->setProperty("linkIndex", index);
        } else {
            label = new QLabel(element.attr(u"name"), m_opts);
        }
        label->setWordWrap(false);
        label->adjustSize();
        label->move(0, m_y);
        label->show();
        m_y += label->height() + 6;
    }

    QWidget* control = nullptr;
    const QString& kind = element.name;
    const auto split = [&] { return element.text.split(u';'); };
    // Changes the tip and makes no control. The box is laid out again because the tip's height may
    // differ, and a checklist that follows is measured against the new height.
    if (kind == u"title"_qs) {
        m_configTipLbl->setText(labelText(element.text));
        fitHeight(m_configTipLbl);
        layoutOptsBox();
    } else if (kind == u"mslist"_qs) {
        auto* list = new QListWidget(m_opts);
        const QStringList items = split();
        std::vector<bool> checked(std::size_t(items.size()), false);
        if (!element.attr(u"states").isEmpty()) {
            // The states are pairs of item index and flag. With three items, "0=1;2=0;9=1" checks
            // the first and leaves the others unchecked; index 9 is out of range and ignored, as
            // are parts without "=".
            for (const QString& pair : element.attr(u"states").split(u';')) {
                const qsizetype eq = pair.indexOf(u'=');
                if (eq < 0)
                    continue;
                bool ok = false;
                const int index = pair.left(eq).toInt(&ok);
                if (ok && index >= 0 && index < int(checked.size()))
                    checked[std::size_t(index)] = intOf(pair.mid(eq + 1)) != 0;
            }
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto* item = new QListWidgetItem(items[i], list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(checked[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
        }
        // A fixed height tells PlaceControl() to keep it. The current `m_y` goes in as the top, so
        // a list further down gets less room.
        list->setFixedHeight(
            CheckListHeight(int(items.size()), optsClientHeight(), m_y, intOf(element.attr(u"bottomoffset"))));
        control = list;
    } else if (kind == u"dropdown"_qs) {
        auto* combo = new QComboBox(m_opts);
        combo->addItems(split());
        // Nothing is preselected. Until the user picks an entry the value is empty, and
        // CollectOptions() leaves the option out.
        combo->setCurrentIndex(-1);
        control = combo;
    } else if (kind == u"edit"_qs) {
        control = new QLineEdit(element.text, m_opts);
    } else if (kind == u"memo"_qs) {
        auto* memo = new QPlainTextEdit(element.text, m_opts);
        memo->setFixedHeight(89);
        control = memo;
    } else if (kind == u"checkbox"_qs) {
        auto* box = new QCheckBox(element.attr(u"name"), m_opts);
        // A text that is not a number counts as 0: unchecked.
        if (element.has(u"value"))
            box->setChecked(intOf(element.text.trimmed()) != 0);
        control = box;
    }
    // An unknown element makes no control and takes no space of its own, though a caption from its
    // "name" has already been placed.
    if (control) {
        PlaceControl(control, element);
        m_y += control->height() + 8;
    }
}

void TPluginConfWiz::PlaceControl(QWidget* control, const Element& element)
{
    control->setParent(m_opts);
    // Equal minimum and maximum heights mean that setFixedHeight() was used, as for the checklist
    // and the memo, and that height is kept. Other controls get the height of their size hint.
    const int height = control->height() > 0 && control->minimumHeight() == control->maximumHeight()
                           ? control->height()
                           : control->sizeHint().height();
    control->setGeometry(0, m_y, optsClientWidth() - 20, height);
    // A missing or unreadable id becomes 0. The property is set all the same, so CollectOptions()
    // collects the control under "0".
    control->setProperty(kOptionId, intOf(element.attr(u"id")));
    control->show();
}

void TPluginConfWiz::LinkLabelClick(int index)
{
    if (index >= 0 && index < m_optsCtrlData.size())
        (void)OpenURL(m_workspace, m_optsCtrlData[index]);
}

QString TPluginConfWiz::ControlValue(QWidget* control) const
{
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        QStringList checked;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                checked << list->item(i)->text();
        return checked.join(u';');
    }
    // An index below 0 means that nothing is chosen, which gives an empty value.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex() < 0 ? QString() : EscapePipe(combo->currentText());
    // Typed text may hold "|", the sign CollectOptions() puts between the pairs, so it passes
    // through EscapePipe().
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return EscapePipe(edit->text());
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return EscapePipe(memo->toPlainText());
    // Gives "0" when unchecked, not an empty text, so the option is sent in both states.
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? u"1"_qs : u"0"_qs;
    return {};
}

void TPluginConfWiz::CollectOptions()
{
    // A name-value list: a later control of the same id replaces the pair, an empty value removes it.
    QStringList ids;
    QStringList values;
    // The children come in the order they were created. With two controls of the same id, "a"
    // followed by "b" leaves "b", and "a" followed by an empty value leaves no pair.
    for (QObject* child : m_opts->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || !control->property(kOptionId).isValid())
            continue; // labels are no option controls
        const QString id = QString::number(control->property(kOptionId).toInt());
        const QString value = ControlValue(control);
        const qsizetype at = ids.indexOf(id);
        if (value.isEmpty()) {
            if (at >= 0) {
                ids.removeAt(at);
                values.removeAt(at);
            }
        } else if (at >= 0) {
            values[at] = value;
        } else {
            ids << id;
            values << value;
        }
    }
    OptionList answer;
    for (qsizetype i = 0; i < ids.size(); ++i)
        answer.addValue(ids[i], values[i]);
    (void)m_defEngine->SetOptsValues(ids.isEmpty() ? QString() : answer.delimitedText(u'|'));
}

// Gives out a shared copy, so the caller's task stays alive even if the main thread releases it
// right after. The lock is needed because the progress callback may ask from a worker.
std::shared_ptr<TPluginConfWiz::Task> TPluginConfWiz::runningTask() const
{
    const std::lock_guard lock(m_taskMutex);
    return m_runningTask;
}

void TPluginConfWiz::cancelTask()
{
    std::shared_ptr<Task> task;
    {
        const std::lock_guard lock(m_taskMutex);
        // Moving the pointer out leaves no running task, so a result already queued by the old one
        // fails its comparison and is dropped. The cancel itself happens outside this lock.
        task = std::move(m_runningTask);
    }
    if (task)
        task->cancel();
}

// Replaces the running task without cancelling it, so callers use cancelTask() first. The task is
// registered before the work starts, because the progress callback looks it up from the first
// report on.
template <class Work>
void TPluginConfWiz::startTask(Work work)
{
    auto task = std::make_shared<Task>();
    {
        const std::lock_guard lock(m_taskMutex);
        m_runningTask = task;
    }
    // Counted before the start, so the destructor cannot miss a task still waiting for a thread.
    // The count drops as the last step of the work; after that the form may be gone and must not
    // be touched.
    ++m_liveTasks;
    QThreadPool::globalInstance()->start([this, task, work = std::move(work)] {
        work(task);
        --m_liveTasks;
    });
}

void TPluginConfWiz::WaitForApp()
{
    cancelTask();
    if (!m_instURI.isEmpty())
        (void)OpenURL(m_workspace, m_instURI);
    m_nextBtn->setEnabled(false);
    const int lang = Translator().CurLanguageID();
    // The work holds its own share of the engine, so PrepareDialog() may switch engines while it
    // runs. The language is read beforehand on the main thread.
    startTask([this, engine = m_defEngine, lang](const std::shared_ptr<Task>& task) {
        bool installed = false;
        // Waits before it asks, since page 1 is shown after a check has just failed. A new
        // installation is noticed at the next poll, about a second later at most plus the time of
        // the check.
        while (task->sleepFor(kPollMs)) {
            QString uri;
            QString msg;
            // Fills local variables and not the members that AppInstalled() sets, because those
            // belong to the main thread.
            if (engine->IsNeededAppInstalled(lang, uri, msg)) {
                installed = true;
                break;
            }
        }
        // Queued, so the worker does not wait for the window. With the form as context, a call
        // still pending when the form is destroyed is discarded.
        QMetaObject::invokeMethod(
            this,
            [this, task, installed] {
                if (runningTask() != task)
                    return; // released or replaced meanwhile
                if (installed && !task->cancelled)
                    ShowPage(2);
                else
                    m_nextBtn->setEnabled(true);
            },
            Qt::QueuedConnection);
    });
}

void TPluginConfWiz::WaitForConfig()
{
    cancelTask();
    m_nextBtn->setEnabled(false);
    startTask([this, engine = m_defEngine](const std::shared_ptr<Task>& task) {
        // Blocks the pool thread until the configuration ends. Meanwhile the engine can report
        // through the progress callback, which finds this task as the running one.
        const bool ok = engine->ConfigurePython();
        QMetaObject::invokeMethod(
            this,
            [this, task, engine, ok] {
                if (runningTask() != task)
                    return; // the wizard closed or started another task
                // A failure keeps the page and its controls and enables the button again, so the
                // user can change the options and try once more.
                if (!ok) {
                    m_nextBtn->setEnabled(true);
                    QString message = text(kTextConfigError);
                    if (const QString err = engine->GetLastEngineError(); !err.isEmpty())
                        message += u'\r' + err;
                    ButtonsDlgRequest request;
                    request.Caption = windowTitle();
                    request.Text = message;
                    request.ButtonNames = {text(kTextOK)};
                    request.ButtonValues = {mrOk};
                    request.DefaultResult = mrOk;
                    (void)m_dialogs.ShowButtonsDlg(request);
                } else {
                    // The result is chosen before done() is entered. FormClose() in there cancels
                    // this same task, so a later look at the flag would turn each success into a
                    // rejection.
                    done(task->cancelled ? QDialog::Rejected : QDialog::Accepted);
                }
            },
            Qt::QueuedConnection);
    });
}

void TPluginConfWiz::NextBtnClick()
{
    switch (m_curPage) {
    case 1:
        WaitForApp();
        break;
    case 2:
        // The options must reach the engine before the configuration starts on the worker.
        CollectOptions();
        WaitForConfig();
        break;
    case 3:
        done(QDialog::Accepted);
        break;
    default:
        break;
    }
}

// Cancels the wizard's task first, then detaches the form from the engine and asks the engine to
// stop. The engine itself is kept, and the thread may still be finishing when this returns; the
// destructor does the waiting.
void TPluginConfWiz::FormClose()
{
    cancelTask();
    if (!m_defEngine)
        return;
    m_defEngine->SetProgressCallback({}, Translator().CurLanguageID());
    m_defEngine->CancelConfigurationTask();
}

void TPluginConfWiz::done(int r)
{
    // Runs before the dialog closes, so a progress report that comes during the closing finds no
    // running task and is answered with false.
    FormClose();
    QDialog::done(r);
}

} // namespace qv
