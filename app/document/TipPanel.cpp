// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/TipPanel.h"

#include "model/StrParse.h"
#include "model/Translate.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Font sizes (pixels) and fixed places at scale 1.
constexpr int kMainFont = 22;
constexpr int kRecentFont = 18;
constexpr int kTipFont = 15;
constexpr int kTopMargin = 16;
constexpr int kLeftMargin = 24;
constexpr int kRecentTitleGap = 20;
constexpr int kWhatsNewHeight = 28;

// The text id is stored as a property so translateTexts can fetch the text later. A link label
// sends its events to `parent`'s eventFilter, so a link must be created directly under the
// TTipPanel, whose filter turns clicks into signals.
QLabel* makeLabel(QWidget* parent, const char* name, int textId, bool link)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("textId", textId);
    label->setWordWrap(false);
    if (link) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(parent);
    }
    return label;
}

// Resizes the label to its text at once, because layoutAt reads width() and height() straight
// afterwards to place the next control. QFont needs a pixel size above zero, hence the lower bound
// of 1.
void setPixelFont(QLabel* label, int size, bool underline)
{
    QFont font = label->font();
    font.setPixelSize(std::max(1, size));
    font.setUnderline(underline);
    label->setFont(font);
    label->adjustSize();
}

} // namespace

// For a 520 x 300 panel, a window 600 wide and a list 264 high give min(520/520, 200/300), so
// about 0.67 is returned. A list 214 high gives 150/300 = 0.5 and the panel is hidden.
std::optional<double> TipPanelScale(int windowWidth, int listHeight, QSize panelSize)
{
    // Guards the divisions below. A default QSize is -1 x -1, so DesignSize() taken before the
    // first Layout also ends here.
    if (panelSize.width() <= 0 || panelSize.height() <= 0)
        return std::nullopt;
    const double scale = std::min(double(windowWidth - 80) / panelSize.width(),
                                  double(listHeight - 64) / panelSize.height());
    if (scale >= 1.0)
        return 1.0;
    if (scale >= 0.6)
        return scale;
    return std::nullopt;
}

TTipPanel::TTipPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TipPanel"));
    setAutoFillBackground(false);
    MainTipLbl1 = makeLabel(this, "MainTipLbl1", 710, true);
    MainTipLbl2 = makeLabel(this, "MainTipLbl2", 711, false);
    MainTipLbl3 = makeLabel(this, "MainTipLbl3", 712, true);
    RecentFilesLbl = makeLabel(this, "RecentFilesLbl", 715, false);
    Line8 = new QFrame(this);
    Line8->setObjectName(QStringLiteral("Line8"));
    Line8->setFrameShape(QFrame::HLine);
    Line8->setFrameShadow(QFrame::Sunken);
    TipLbl1 = makeLabel(this, "TipLbl1", 713, false);
    TipLbl2 = makeLabel(this, "TipLbl2", 714, true);
    WhatsNewRect = new QFrame(this);
    WhatsNewRect->setObjectName(QStringLiteral("WhatsNewRect"));
    // A child of WhatsNewRect, so it moves and hides with that frame and its position is relative
    // to it.
    WhatsNewLbl = makeLabel(WhatsNewRect, "WhatsNewLbl", 716, false);
    WhatsNewLbl->setTextFormat(Qt::RichText);
    WhatsNewLbl->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Keeps QLabel from opening the link itself; the click comes out as linkActivated instead.
    WhatsNewLbl->setOpenExternalLinks(false);
    connect(WhatsNewLbl, &QLabel::linkActivated, this, &TTipPanel::linkActivated);
}

// WhatsNewLbl is left out because its text comes from the content passed to Layout.
void TTipPanel::translateTexts()
{
    for (QLabel* label : {MainTipLbl1, MainTipLbl2, MainTipLbl3, RecentFilesLbl, TipLbl1, TipLbl2})
        label->setText(UiText(label->property("textId").toInt()));
}

// The vector is a copy, but the labels belong to the panel and are deleted by the next Layout, so
// the pointers must not be kept beyond it.
std::vector<QLabel*> TTipPanel::RecentLabels() const
{
    return m_recent;
}

void TTipPanel::Layout(const TTipContent& content)
{
    // Kept because SetScale runs layoutAt again later without being given the content.
    m_content = content;
    translateTexts();
    // The recent-file labels are made anew for every layout.
    for (auto it = m_recent.rbegin(); it != m_recent.rend(); ++it)
        delete *it;
    m_recent.clear();
    // isVisibleTo(this) tells whether the label would show with the panel, so the comparison also
    // holds while the panel itself is hidden.
    if (RecentFilesLbl->isVisibleTo(this) != !content.RecentFiles.isEmpty())
        RecentFilesLbl->setVisible(!content.RecentFiles.isEmpty());
    const int shown = std::min<int>(kRecentShown, int(content.RecentFiles.size()));
    for (int i = 0; i < shown; ++i) {
        QLabel* label = makeLabel(this, "RecentFileLbl", 0, true);
        // eventFilter reads this property to tell which file was clicked.
        label->setProperty("recentIndex", i);
        label->setText(ShortenKeepEnd(content.RecentFiles[i], kRecentChars));
        label->setToolTip(content.RecentFiles[i]);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, content.LinkColor);
        label->setPalette(palette);
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        label->show();
        m_recent.push_back(label);
    }
    TipLbl1->setVisible(content.ShowHotkeyTip);
    TipLbl2->setVisible(content.ShowHotkeyTip);
    // The link's colour goes into the text itself: a style sheet of the application would override the
    // label's palette with the style's default link colour.
    QString whatsNew = content.WhatsNewHtml;
    // With the colour #0066cc, `<a href=...>` becomes `<a style="color:#0066cc;" href=...>`. The
    // match is case-sensitive and needs the space after the `a`.
    whatsNew.replace(QStringLiteral("<a "), QStringLiteral("<a style=\"color:%1;\" ").arg(content.LinkColor.name()));
    WhatsNewLbl->setText(whatsNew);
    QPalette palette = WhatsNewLbl->palette();
    palette.setColor(QPalette::Link, content.LinkColor);
    WhatsNewLbl->setPalette(palette);
    WhatsNewRect->setVisible(true);
    WhatsNewLbl->setVisible(true);
    // The first pass measures the size at scale 1 for DesignSize(). Both passes move the same
    // controls, so the pass at the current scale must come last.
    layoutAt(1.0, false);
    layoutAt(m_scale, true);
}

void TTipPanel::SetScale(double scale)
{
    if (std::abs(scale - m_scale) < 1e-6)
        return;
    m_scale = scale;
    layoutAt(m_scale, true);
}

// Stacks the controls downwards with `y` as the running position. Texts and visibility must be set
// beforehand, since sizes are measured from the labels.
void TTipPanel::layoutAt(double s, bool apply)
{
    // Each value is rounded on its own: at scale 0.6 a 22 pixel font becomes 13 and the width 520
    // becomes 312.
    const auto px = [s](double v) { return int(std::lround(v * s)); };
    const int width = px(kDesignWidth);
    const int gap = px(6);
    setPixelFont(MainTipLbl1, px(kMainFont), true);
    setPixelFont(MainTipLbl2, px(kMainFont), false);
    setPixelFont(MainTipLbl3, px(kMainFont), true);
    setPixelFont(RecentFilesLbl, px(kTipFont), false);
    setPixelFont(TipLbl1, px(kTipFont), false);
    setPixelFont(TipLbl2, px(kTipFont), true);
    setPixelFont(WhatsNewLbl, px(kTipFont), false);

    // First row, centred.
    int y = px(kTopMargin);
    const int rowWidth = MainTipLbl1->width() + MainTipLbl2->width() + MainTipLbl3->width() + 2 * gap;
    int x = (width - rowWidth) / 2;
    for (QLabel* label : {MainTipLbl1, MainTipLbl2, MainTipLbl3}) {
        label->move(x, y);
        x += label->width() + gap;
    }
    y += MainTipLbl1->height() + px(kRecentTitleGap);

    // Recent files.
    RecentFilesLbl->move(px(kLeftMargin), y);
    // With no recent files `y` stays put, so the line moves up to where the hidden title would be.
    if (!m_content.RecentFiles.isEmpty()) {
        y = RecentFilesLbl->y() + RecentFilesLbl->height() + px(8);
        for (QLabel* label : m_recent) {
            setPixelFont(label, px(kRecentFont), true);
            label->move(RecentFilesLbl->x(), y);
            y += label->height() + px(8);
        }
        y += px(12);
    }
    Line8->setGeometry(px(kLeftMargin), y, width - 2 * px(kLeftMargin), 2);
    y += px(8);

    // Hot-key tip, centred as a row.
    if (m_content.ShowHotkeyTip) {
        const int tipWidth = TipLbl1->width() + gap + TipLbl2->width();
        TipLbl1->move((width - tipWidth) / 2, y);
        TipLbl2->move(TipLbl1->x() + TipLbl1->width() + gap, y);
        y += TipLbl1->height() + px(8);
    }

    // What's new.
    y += px(16);
    WhatsNewRect->setGeometry(0, y, width, std::max(px(kWhatsNewHeight), WhatsNewLbl->height()));
    // WhatsNewRect starts at x = 0, so the line's x also aligns the text inside the frame.
    WhatsNewLbl->move(Line8->x(), 0);
    y += WhatsNewRect->height() + px(1);

    if (!apply)
        m_designSize = QSize(width, y);
    resize(width, y);
}

bool TTipPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, as only mouse events may be read as QMouseEvent. A
    // handled click returns true and goes no further; other events take the default path.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == MainTipLbl1)
            emit recordClicked();
        else if (watched == MainTipLbl3)
            emit loadClicked();
        else if (watched == TipLbl2)
            emit hotkeyTipClicked();
        else if (const QVariant index = watched->property("recentIndex"); index.isValid())
            emit recentClicked(index.toInt());
        else
            return QFrame::eventFilter(watched, event);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace qv
