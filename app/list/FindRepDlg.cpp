// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/FindRepDlg.h"

#include "app/list/FindReplace.h"
#include "model/Translate.h"
#include "model/ui/StaysOnTop.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace qv {

namespace {

// Builds the find-and-replace controls in code, places them by hand on each resize and hands the
// typed texts and the chosen field to a TFindReplace. The combo box index is itself the field
// number, 0 for "All" and n for field n, so the entries must stay in the order of their text
// numbers. The button handlers read the edits at the moment of the click and keep no copy. Closing
// only hides the dialog, which is why its contents are still there at the next ShowFor.
constexpr int kCaptionText = 1225;
constexpr int kFieldTextFirst = 1233; // "All", then the field names 1234 to 1249 (field ids 1 to 16)
constexpr int kFieldTextLast = 1249;
constexpr int kReplacedText = 96;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 120;
constexpr int kRowHeight = 24;
/// How a search text matches a field. No number of the language table words it.
const QLatin1String kMatchRule("Finds whole fields, in any letter case. Put * around a text to find it anywhere "
                               "in a field: *text* (text* at its start, *text at its end).");

} // namespace

TFindRepDlg::TFindRepDlg(TFindReplace& finder, QWidget* parent) : QDialog(parent), m_finder(finder)
{
    setObjectName(QStringLiteral("FindRepDlg"));
    setModal(false);
    setMinimumSize(kMinWidth, kMinHeight);
    Label1 = new QLabel(this);
    RepLbl = new QLabel(this);
    FieldLbl = new QLabel(this);
    FindMemo = new QPlainTextEdit(this);
    FindMemo->setObjectName(QStringLiteral("FindMemo"));
    // Tab moves on to the next control, so a tab character cannot be typed into the search text.
    FindMemo->setTabChangesFocus(true);
    // Without a star a text finds only fields that equal it, so the field says so: while empty and as its tip.
    FindMemo->setPlaceholderText(kMatchRule);
    FindMemo->setToolTip(kMatchRule);
    RepMemo = new QPlainTextEdit(this);
    RepMemo->setObjectName(QStringLiteral("RepMemo"));
    RepMemo->setTabChangesFocus(true);
    FieldCombo = new QComboBox(this);
    FieldCombo->setObjectName(QStringLiteral("FieldCombo"));
    const auto button = [this](const char* name, void (TFindRepDlg::*click)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter could click one of them; this turns
        // that off.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return b;
    };
    FindNextBtn = button("FindNextBtn", &TFindRepDlg::FindNextBtnClick);
    FindPrevBtn = button("FindPrevBtn", &TFindRepDlg::FindPrevBtnClick);
    RepBtn = button("RepBtn", &TFindRepDlg::RepBtnClick);
    RepAllBtn = button("RepAllBtn", &TFindRepDlg::RepAllBtnClick);
    CloseBtn = button("CloseBtn", &TFindRepDlg::CloseBtnClick);
    // FormCreate: translated, the field "All" chosen.
    Translate();
    FieldCombo->setCurrentIndex(0);
    // The minimum height set above wins over 202, so the dialog starts at 500 x 221. The resize
    // event that places the controls follows by the first show.
    resize(500, 202);
}

// Writes to every label, button and the combo box, so all of them must exist before the first
// call.
void TFindRepDlg::Translate()
{
    setWindowTitle(UiText(kCaptionText));
    Label1->setText(UiText(1226));
    RepLbl->setText(UiText(1227));
    FieldLbl->setText(UiText(1228));
    FindNextBtn->setText(UiText(1229));
    FindPrevBtn->setText(UiText(1230));
    RepBtn->setText(UiText(1231));
    RepAllBtn->setText(UiText(1232));
    CloseBtn->setText(UiText(24));
    // Saved first because clear() drops the index. On the first call the combo is empty and
    // reports -1, which becomes 0, "All".
    const int chosen = std::max(FieldCombo->currentIndex(), 0);
    FieldCombo->clear();
    for (int id = kFieldTextFirst; id <= kFieldTextLast; ++id)
        FieldCombo->addItem(UiText(id));
    FieldCombo->setCurrentIndex(chosen);
}

void TFindRepDlg::ShowFor(QWidget* owner)
{
    const bool onTop = owner != nullptr && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    SetStaysOnTop(*this, onTop);
    // Centred on the owner only when it was hidden; a dialog already open stays where the user
    // moved it.
    if (!isVisible() && owner != nullptr)
        move(owner->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    FindMemo->setFocus();
}

// An index of -1 (nothing chosen) counts as 0, so the search then covers the whole set of fields.
int TFindRepDlg::field() const
{
    return std::max(FieldCombo->currentIndex(), 0);
}

void TFindRepDlg::FindNextBtnClick()
{
    m_finder.FindText(FindMemo->toPlainText(), field(), true);
}

void TFindRepDlg::FindPrevBtnClick()
{
    m_finder.FindText(FindMemo->toPlainText(), field(), false);
}

// The null action stands for the current row's, and the search then moves on, so repeated clicks
// walk through the matches. If the current row has no match, the click only finds the next one.
void TFindRepDlg::RepBtnClick()
{
    m_finder.ReplaceText(nullptr, FindMemo->toPlainText(), RepMemo->toPlainText(), field());
    FindNextBtnClick();
}

void TFindRepDlg::RepAllBtnClick()
{
    // Counts changed fields, not actions: an action with two matching fields adds 2.
    const int total = m_finder.ReplaceAll(FindMemo->toPlainText(), RepMemo->toPlainText(), field());
    const QString text = UiText(kReplacedText).replace(QLatin1String("%d"), QString::number(total));
    if (ShowMessage)
        ShowMessage(text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

void TFindRepDlg::CloseBtnClick()
{
    hide();
}

void TFindRepDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TFindRepDlg::FormResize()
{
    // Held at no less than 340 x 221.
    if (width() < kMinWidth || height() < kMinHeight) {
        // On a visible dialog this resize brings another resizeEvent, which does the layout at the
        // corrected size, so this pass stops here.
        resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
        return;
    }
    const int w = width();
    const int h = height();
    // At width 500 the buttons start at 372 and the edits are 356 wide, leaving 8 pixels between
    // them.
    const int buttonsLeft = w - kMargin - kButtonWidth;
    const int memoWidth = buttonsLeft - 2 * kMargin;
    const int labelHeight = Label1->sizeHint().height();
    Label1->setGeometry(kMargin, kMargin, memoWidth, labelHeight);
    const int findTop = kMargin + labelHeight + 2;
    const int fieldLblTop = h - kMargin - kRowHeight + 4;
    // Both edits share the height between the find edit's top and the field caption.
    const int memoHeight = std::max((fieldLblTop - findTop - 36) / 2, 10);
    // With height 221 and labels 16 high, findTop is 26 and fieldLblTop 193, so each edit gets
    // (193 - 26 - 36) / 2 = 65. The 36 covers the second label and the gaps: the replace edit then
    // ends at 186, above the field row.
    FindMemo->setGeometry(kMargin, findTop, memoWidth, memoHeight);
    const int repLblTop = findTop + memoHeight + 8;
    RepLbl->setGeometry(kMargin, repLblTop, memoWidth, labelHeight);
    RepMemo->setGeometry(kMargin, repLblTop + labelHeight + 6, memoWidth, memoHeight);
    const int fieldLblWidth = FieldLbl->sizeHint().width();
    FieldLbl->setGeometry(kMargin, fieldLblTop, fieldLblWidth, labelHeight);
    FieldCombo->setGeometry(kMargin + fieldLblWidth + 6, fieldLblTop - 4, std::min(220, memoWidth - fieldLblWidth - 6),
                            kRowHeight);
    // The column starts level with the find edit and steps by 32 for buttons 28 high, leaving 4
    // between them.
    int y = findTop;
    for (QPushButton* b : {FindNextBtn, FindPrevBtn, RepBtn, RepAllBtn}) {
        b->setGeometry(buttonsLeft, y, kButtonWidth, kRowHeight + 4);
        y += kRowHeight + 8;
    }
    CloseBtn->setGeometry(buttonsLeft, h - kMargin - kRowHeight - 4, kButtonWidth, kRowHeight + 4);
}

} // namespace qv
