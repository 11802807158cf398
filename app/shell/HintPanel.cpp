// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/HintPanel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace qv {

namespace {

// Shows one hint at a time in a strip whose children are placed by hand instead of by a layout.
// ShowHintPanel first decides by the tag whether the hint may appear, then stores its colour, tag
// and link handler, and has applyColors and arrange bring the labels in line. Link clicks arrive
// through eventFilter, the close click through the button's signal. HideHintPanel drops the tag
// and the handler, so signals that carry the tag are emitted before it runs.
constexpr int kPanelHeight = 24;
constexpr int kImageSize = 16;

/// Link colours on a light and on a dark fill.
constexpr QRgb kLinkOnLight = 0xFF1A5FB4;
constexpr QRgb kLinkOnDark = 0xFF4EA1F3;

QLabel* makeLink(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

/// The label's text colour, set on the label itself: the application's dark palette would win over the
/// panel's.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

bool shownWithoutHelpTips(int tag)
{
    // 14: an action that failed while playback went on (a web page not fetched, a program not started), a
    // failure rather than a tip.
    return tag < 0 || tag == 3 || tag == 4 || tag == 6 || tag == 7 || tag == 10 || tag == 14;
}

} // namespace

THintPanel::THintPanel(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    setFixedHeight(kPanelHeight);
    HintImage = new QLabel(this);
    HintLbl = new QLabel(this);
    HintLbl->setTextFormat(Qt::PlainText);
    MoreInfoLbl = makeLink(this);
    CreateLbl = makeLink(this);
    // A plain-text QLabel has no click signal, so the panel watches the mouse events of both links
    // itself.
    MoreInfoLbl->installEventFilter(this);
    CreateLbl->installEventFilter(this);
    HintCloseBtn = new QToolButton(this);
    HintCloseBtn->setAutoRaise(true);
    HintCloseBtn->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    HintCloseBtn->setFixedSize(kPanelHeight - 4, kPanelHeight - 4);
    // Needs all three text labels to exist, since it sets their palettes.
    applyColors();
    connect(HintCloseBtn, &QToolButton::clicked, this, [this] {
        const int tag = m_hintTag;
        emit closeClicked(tag);
        HideHintPanel();
    });
    hide();
}

bool THintPanel::ShowHintPanel(const QString& Text, const QString& LinkText, int HintTag,
                               std::function<void()> OnLinkClick, QRgb Color, int ImageIndex)
{
    // A refused hint changes nothing: one already on show stays with its tag and handler. With
    // tips off, tag 5 is refused and tag 3 passes.
    if (!m_showHelpTipps && !shownWithoutHelpTips(HintTag))
        return false;
    m_color = Color;
    applyColors();

    static constexpr QStyle::StandardPixmap kImages[] = {
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion,
        QStyle::SP_MessageBoxCritical};
    // Numbers past the table wrap round: 5 % 4 = 1 gives the information picture, as does any
    // negative index.
    const int image = ImageIndex < 0 ? 1 : ImageIndex % int(std::size(kImages));
    HintImage->setPixmap(style()->standardIcon(kImages[image]).pixmap(kImageSize, kImageSize));

    m_hintTag = HintTag;
    HintLbl->setText(Text);
    MoreInfoLbl->setText(LinkText);
    m_onLink = std::move(OnLinkClick);
    // Tests the member, because the parameter has just been moved from.
    MoreInfoLbl->setVisible(static_cast<bool>(m_onLink));
    CreateLbl->setVisible(HintTag == 8 || HintTag == 9);
    show();
    // New texts change the size hints without resizing the panel, so resizeEvent cannot be relied
    // on to place the labels.
    arrange();
    return true;
}

void THintPanel::SetDarkTheme(bool dark)
{
    m_dark = dark;
    applyColors();
}

void THintPanel::applyColors()
{
    const QColor fill = QColor::fromRgba(m_color != 0 ? m_color : (m_dark ? DarkHintColor : LightHintColor));
    // Text and links follow the fill's lightness, not the theme, so a hint with its own light fill
    // keeps black text under the dark theme. DarkHintColor has lightness 50 and gets white.
    const bool darkFill = fill.lightness() < 128;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, fill);
    palette.setColor(QPalette::WindowText, darkFill ? Qt::white : Qt::black);
    setPalette(palette);
    setTextColor(HintLbl, darkFill ? Qt::white : Qt::black);
    for (QLabel* link : {MoreInfoLbl, CreateLbl})
        setTextColor(link, QColor::fromRgba(darkFill ? kLinkOnDark : kLinkOnLight));
}

void THintPanel::HideHintPanel()
{
    m_hintTag = -1;
    m_onLink = nullptr;
    hide();
}

void THintPanel::arrange()
{
    const int y = (kPanelHeight - HintLbl->sizeHint().height()) / 2;
    HintImage->setGeometry(4, (kPanelHeight - kImageSize) / 2, kImageSize, kImageSize);
    // QRect::right() is the last column inside, left + width - 1. The picture covers 4 to 19, so
    // the text starts at 19 + 7 = 26; a text 100 wide ends at 125 and the link starts at 125 + 1 +
    // 4 = 130.
    HintLbl->setGeometry(QRect(QPoint(HintImage->geometry().right() + 7, y), HintLbl->sizeHint()));
    MoreInfoLbl->setGeometry(QRect(QPoint(HintLbl->geometry().right() + 1 + 4, y), MoreInfoLbl->sizeHint()));
    // A hidden more-info link leaves no gap: the create link takes its place. isVisibleTo gives
    // the right answer even while the panel itself is hidden.
    const int createLeft = MoreInfoLbl->isVisibleTo(this) ? MoreInfoLbl->geometry().right() + 1 + 6
                                                            : HintLbl->geometry().right() + 1 + 4;
    CreateLbl->setGeometry(QRect(QPoint(createLeft, y), CreateLbl->sizeHint()));
    HintCloseBtn->move(width() - 2 - HintCloseBtn->width(), 2);
}

void THintPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrange();
}

bool THintPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // This link leaves the panel open unless its handler hides it; the create link below
        // always hides it.
        if (watched == MoreInfoLbl && m_onLink) {
            const auto onLink = m_onLink; // the handler may show another hint
            onLink();
            return true;
        }
        if (watched == CreateLbl) {
            const int tag = m_hintTag;
            emit createClicked(tag);
            HideHintPanel();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace qv
