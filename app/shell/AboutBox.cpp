// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/AboutBox.h"

#include "app/settings/BuildInfo.h"
#include "app/settings/Theme.h"
#include "app/settings/WebLinks.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace qv {

// Builds the box once and refreshes it at each Fill. The constructor creates the widgets, their
// fixed connections and the layout, but leaves the name, the update button's text and the
// clickable link empty. Fill supplies these, binds CheckBtn to the given action and stores the
// link's address as a property of HyperLabel, which HyperLabelClick reads. Showing the box then
// moves it into the display's work area.
TAbout::TAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("About"));
    SetTag(this, 418);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramImg"));
    picture->setPixmap(QPixmap(QStringLiteral(":/icons/quorvel.png")).scaled(64, 64, Qt::KeepAspectRatio,
                                                                              Qt::SmoothTransformation));
    // The picture is at most 64 pixels wide and high, so the 72 pixel square leaves at least 4
    // pixels free on each side.
    picture->setFixedSize(72, 72);
    picture->setAlignment(Qt::AlignCenter);
    NameLabel = new QLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    QFont bold = NameLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    NameLabel->setFont(bold);
    auto* rights = new QLabel(QStringLiteral("© Drovane Software. All rights reserved."), this);
    rights->setObjectName(QStringLiteral("RightsLbl"));
    HomeLbl = new QLabel(this);
    HomeLbl->setObjectName(QStringLiteral("HomeLbl"));
    SetTag(HomeLbl, 852);
    HomeLbl->setText(QStringLiteral("Homepage"));
    HyperLabel = new QLabel(QString(kProductSite), this);
    HyperLabel->setObjectName(QStringLiteral("HyperLabel"));
    HyperLabel->setCursor(Qt::PointingHandCursor);
    // With these flags, and external links left off as by default, a click on an anchor emits
    // linkActivated instead of opening a browser. The label holds plain text until Fill writes the
    // anchor.
    HyperLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(HyperLabel, &QLabel::linkActivated, this, [this] { HyperLabelClick(); });
    CheckBtn = new QPushButton(this);
    CheckBtn->setObjectName(QStringLiteral("CheckBtn"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetTag(OKBtn, 14);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(12);
    grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(NameLabel, 0, 1, 1, 2);
    grid->addWidget(rights, 1, 1, 1, 2);
    grid->addWidget(HomeLbl, 2, 1);
    grid->addWidget(HyperLabel, 2, 2);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    grid->addLayout(buttons, 3, 0, 1, 3);
    // The layout holds the dialog at its size hint: longer translated texts widen the box, and the
    // user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void TAbout::Fill(const QString& nameText, QAction* updateAct)
{
    setWindowTitle(QString::fromUtf16(kAppTitle));
    NameLabel->setText(nameText);
    // Fill runs repeatedly, so the connections are made only for a different action. Otherwise
    // each call would add another one, and a single click would trigger the action several times.
    if (m_updateAct != updateAct) {
        // A null receiver in disconnect is a wildcard that would cut CheckBtn from every receiver,
        // so the call needs a real action.
        if (m_updateAct != nullptr)
            disconnect(CheckBtn, nullptr, m_updateAct, nullptr);
        m_updateAct = updateAct;
        if (updateAct != nullptr) {
            connect(CheckBtn, &QPushButton::clicked, updateAct, &QAction::trigger);
            connect(updateAct, &QAction::changed, CheckBtn, [this] {
                CheckBtn->setText(m_updateAct->text());
                CheckBtn->setEnabled(m_updateAct->isEnabled());
            });
        }
    }
    Translate(this);
    // Done after Translate, so the button ends up with the action's own text and enabled state.
    if (m_updateAct != nullptr) {
        CheckBtn->setText(m_updateAct->text());
        CheckBtn->setEnabled(m_updateAct->isEnabled());
    }
    // The link in the theme's link colour, not the style's default.
    const QString color = QColor::fromRgba(ThemePalette(ThemeLinkColor)).name();
    // An address already stored on the label is kept; the product site is only the fallback for
    // the first Fill.
    const QString address = HyperLabel->property("address").toString().isEmpty()
                                ? QString(kProductSite)
                                : HyperLabel->property("address").toString();
    HyperLabel->setProperty("address", address);
    // Both values go into one arg call, so a percent sequence inside the address is not taken for
    // a placeholder. The address is escaped because it lands in markup. name() drops the alpha
    // byte: 0xFF3E78B3 becomes "#3e78b3".
    HyperLabel->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%1</a>").arg(address.toHtmlEscaped(), color));
}

void TAbout::HyperLabelClick()
{
    if (OpenURL)
        OpenURL(HyperLabel->property("address").toString());
}

void TAbout::KeepInsideWorkArea()
{
    // screenAt returns null when the centre of the box lies on no display; the widget's own screen
    // is used then.
    QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (screen == nullptr)
        screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    // Right and bottom are limited first, left and top last, so a box larger than the area keeps
    // its top left corner visible. With an area from 0 to 1919, a 300 pixel wide frame at 1800
    // ends at 2099; its right edge moves to 1919 and its left edge to 1620.
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    // The shift of the frame is added to pos(), here -180 horizontally, and a box that already
    // fits is not moved.
    if (frame.topLeft() != frameGeometry().topLeft())
        move(pos() + (frame.topLeft() - frameGeometry().topLeft()));
}

void TAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Must follow the base call, because QDialog places a box that has not been moved yet in its
    // own showEvent.
    KeepInsideWorkArea();
}

} // namespace qv
