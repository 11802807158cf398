// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/WindowDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/SearchFrame.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace qv {

namespace {

// Edits an action that finds a window by application name and title, both typed or taken from a
// window the user picks. The title is stored as a pattern: BuildTitlePattern merges the typed
// title and the match combo into one string with stars, and ReadTitlePattern takes it apart again
// on loading. Loading and saving call the base class first and then handle the text themselves,
// while width, height and the check boxes also have bindings. ToggleRecording switches the capture
// and its blinking button, and HandleHookAction ends the capture on a mouse button and fills the
// fields.
constexpr int kKind = 8;
constexpr QChar kSeparator = u'|';
constexpr QChar kWildcard = u'*';

// Text numbers.
constexpr int kTextCaption = 780;
constexpr int kTextDescription = 781;
constexpr int kTextTitle = 782;
constexpr int kTextAppGroup = 783;
constexpr int kTextWidth = 784;
constexpr int kTextHeight = 785;
constexpr int kTextCapture = 776;
constexpr int kTextSelectWindow = 777;
constexpr int kTextSetPos = 778;
constexpr int kTextSetSize = 779;
constexpr int kTextTimeoutGroup = 788;
constexpr int kTextFoundGroup = 789;
constexpr int kTextFirstMatch = 1640;

/// A small crosshair: the capture button's icon.
QIcon crosshairIcon(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5));
    painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    painter.drawLine(QPointF(8, 0.5), QPointF(8, 5.5));
    painter.drawLine(QPointF(8, 10.5), QPointF(8, 15.5));
    painter.drawLine(QPointF(0.5, 8), QPointF(5.5, 8));
    painter.drawLine(QPointF(10.5, 8), QPointF(15.5, 8));
    return QIcon(pixmap);
}

/// A stored part: escaped, and the marker for an empty one.
QString storedPart(const QString& part)
{
    // The marker keeps an empty part distinct from a missing one when the text is split again.
    return part.isEmpty() ? EscapedParts::EmptyMarker : EscapeSeparator(part, kSeparator);
}

} // namespace

QString BuildTitlePattern(const QString& T, TTitleMatch Match)
{
    switch (Match) {
    case TTitleMatch::IsExactly:
        return T;
    case TTitleMatch::BeginsWith:
        // "Inbox" becomes "Inbox*", while "Inbox*" stays as it is, so saving a title that already
        // ends with a star does not add another.
        return T.isEmpty() || T.endsWith(kWildcard) ? T : T + kWildcard;
    case TTitleMatch::EndsWith:
        return T.isEmpty() || T.startsWith(kWildcard) ? T : kWildcard + T;
    case TTitleMatch::Contains: {
        if (T.isEmpty())
            return T;
        // Each end is tested by itself: "Inbox" and "*Inbox" both become "*Inbox*". A lone "*"
        // passes both tests and stays one star, which reads back as Any.
        QString pattern = T.startsWith(kWildcard) ? T : kWildcard + T;
        if (!pattern.endsWith(kWildcard))
            pattern += kWildcard;
        return pattern;
    }
    case TTitleMatch::Any:
        break;
    }
    return QString(kWildcard);
}

TTitlePatternRead ReadTitlePattern(const QString& S, TTitleMatch Current)
{
    TTitleMatch match = Current;
    // Contains needs at least three characters, so that something is left between the two stars:
    // "*ab*" gives Contains with "ab", but "**" gives EndsWith with the title "*".
    if (S.size() > 1 && S.startsWith(kWildcard))
        match = S.size() >= 3 && S.endsWith(kWildcard) ? TTitleMatch::Contains : TTitleMatch::EndsWith;
    else if (S.size() > 1)
        match = S.endsWith(kWildcard) ? TTitleMatch::BeginsWith : TTitleMatch::IsExactly;
    else if (S == kWildcard)
        match = TTitleMatch::Any;
    QString title = S;
    // Only the stars that the match stands for are cut off, so BuildTitlePattern can put them
    // back: "ab*" is shown as "ab" with BeginsWith and saved as "ab*" again.
    switch (match) {
    case TTitleMatch::IsExactly: break;
    case TTitleMatch::BeginsWith: title.chop(1); break;
    case TTitleMatch::EndsWith: title.remove(0, 1); break;
    case TTitleMatch::Contains:
        title.remove(0, 1);
        title.chop(1);
        break;
    case TTitleMatch::Any: title.clear(); break;
    }
    return {match, title};
}

TWindowDlg::TWindowDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("WindowDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextDescription)->setWordWrap(true);

    FormBuilder app = form.group("AppGroup", kTextAppGroup);
    FormBuilder appRow = app.row();
    m_appEdit = appRow.edit("AppEdit");
    m_appEdit->setAccessibleName(tr("Application name"));
    m_recBtn = new QPushButton(UiText(kTextCapture));
    m_recBtn->setIcon(crosshairIcon(palette().color(QPalette::ButtonText)));
    // Enter can press an auto-default button in a Qt dialog; turning this off keeps it from
    // starting a capture.
    m_recBtn->setAutoDefault(false);
    appRow.add(m_recBtn, "RecBtn", kTextCapture);
    QLabel* titleLbl = app.label("Label3", kTextTitle);
    FormBuilder titleRow = app.row();
    m_titleCombo = titleRow.combo("TitleCombo", kTextFirstMatch, 5);
    m_titleEdit = titleRow.rich("TitleEdit", true);
    m_titleEdit->setLineWrapMode(QTextEdit::NoWrap);
    // The caption above the row names the title; the combo before it says how the title is matched.
    titleLbl->setBuddy(m_titleEdit);
    m_titleCombo->setAccessibleName(tr("Title match"));

    FormBuilder found = form.group("FoundGroup", kTextFoundGroup);
    FormBuilder posRow = found.row();
    const PositionEdits position = BuildPositionEdits(*this, posRow, "Label2", "Label4");
    m_xEdit = position.XEdit;
    m_yEdit = position.YEdit;
    posRow.label("Label5", kTextWidth);
    m_widthEdit = posRow.spin("WidthEdit", 0, kCoordinateRange);
    posRow.label("Label6", kTextHeight);
    m_heightEdit = posRow.spin("HeightEdit", 0, kCoordinateRange);
    posRow.stretch();
    FormBuilder checkRow = found.row();
    m_setPosCheck = checkRow.check("SetPosCheck", kTextSetPos);
    m_setSizeCheck = checkRow.check("SetSizeCheck", kTextSetSize);
    checkRow.stretch();
    BuildFoundAndTimeoutRows(*this, form, found, kTextTimeoutGroup, kKind);
    form.stretch();

    addBinding(new NumberBinding(m_widthEdit, Slot::Whole(&TMacroAction::fParam3)));
    addBinding(new NumberBinding(m_heightEdit, Slot::Whole(&TMacroAction::fParam4)));
    // Byte 0 and byte 1 are 0 while the box is ticked; SaveMacroAction writes the whole word.
    addBinding(new NumberBinding(m_setPosCheck, Slot::Byte(&TMacroAction::fExtraData, 0), Codec::Flag(0, 1)));
    addBinding(new NumberBinding(m_setSizeCheck, Slot::Byte(&TMacroAction::fExtraData, 1), Codec::Flag(0, 1)));

    connect(m_titleCombo, &QComboBox::currentIndexChanged, this, &TWindowDlg::TitleComboChange);
    connect(m_recBtn, &QPushButton::clicked, this, &TWindowDlg::ToggleRecording);
    m_animTimer.setInterval(AnimIntervalMs);
    connect(&m_animTimer, &QTimer::timeout, this, &TWindowDlg::AnimTimerTimer);

    setMinimumWidth(MinWidth);
    setFixedHeight(FixedHeight);
}

// The title is disabled but not cleared for Any, so its text is still there when the user picks
// another match.
void TWindowDlg::TitleComboChange()
{
    m_titleEdit->setEnabled(TTitleMatch(m_titleCombo->currentIndex()) != TTitleMatch::Any);
}

void TWindowDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    TSplitResult parts;
    const int count = SplitEscaped(action->fText, parts, kSeparator, EscapedParts::EmptyMarker, 0, 3);
    // Each field is filled only when the split gave that many parts, so a shorter text leaves the
    // later fields as they were.
    if (count >= 1)
        m_appEdit->setText(parts.at(0));
    if (count >= 2) {
        const TTitlePatternRead read = ReadTitlePattern(parts.at(1), TTitleMatch(m_titleCombo->currentIndex()));
        m_titleCombo->setCurrentIndex(int(read.Match));
        m_titleEdit->SetTextWithVariables(read.Title);
    } else if (IsNewAction()) {
        m_titleCombo->setCurrentIndex(int(TTitleMatch::Any));
    }
    // No widget shows the class; it is held here so that SaveMacroAction can write it back
    // unchanged.
    if (count >= 3)
        m_windowClass = parts.at(2);
    // A new action has no place or size yet: the boxes stay unticked until a capture fills the numbers, so
    // that OK without a capture does not move the window to 0,0 and shrink it to nothing.
    if (IsNewAction()) {
        m_setPosCheck->setChecked(false);
        m_setSizeCheck->setChecked(false);
    }
    // The combo signals only a real change of index, so this call sets the title's enabled state
    // even when loading left the index as it was. HandleHookAction ends with the same call for the
    // same reason.
    TitleComboChange();
}

void TWindowDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKind);
    const QString title = BuildTitlePattern(m_titleEdit->GetText(), TTitleMatch(m_titleCombo->currentIndex()));
    // An empty class gets no marker, unlike the other two parts. Application "Editor", title
    // "Inbox" with Contains and no class give "Editor|*Inbox*|".
    action->fText = storedPart(m_appEdit->text()) + kSeparator + storedPart(title) + kSeparator +
                    EscapeSeparator(m_windowClass, kSeparator);
    // A ticked box counts as 0: position ticked and size unticked give 0 + 256 = 256, and both
    // unticked give 257. Assigning the whole word also clears its higher bytes.
    action->fExtraData = (m_setPosCheck->isChecked() ? 0 : 1) + 256 * (m_setSizeCheck->isChecked() ? 0 : 1);
}

bool TWindowDlg::CloseQuery(int result)
{
    // The built pattern is tested, not the typed text: "|a" is refused with BeginsWith, which
    // gives "|a*", but passes with Contains, which gives "*|a*". Closing without accepting is not
    // checked.
    if (result != Accepted ||
        !BuildTitlePattern(m_titleEdit->GetText(), TTitleMatch(m_titleCombo->currentIndex())).startsWith(kSeparator))
        return true;
    ShowEditorMessage(*this, QStringLiteral("This title cannot be saved as it is: it must not begin with \"|\"."));
    m_titleEdit->setFocus();
    return false;
}

// ---- capture ----

void TWindowDlg::ToggleRecording()
{
    // Recording() is read after the base call, so the mouse blocking and the button follow the
    // state that call left.
    TMacroDlg::ToggleRecording();
    SetHookBlockMouseKeys(Recording()); // the click that picks the window presses nothing in it
    ShowCapturing(Recording());
}

void TWindowDlg::ShowCapturing(bool capturing)
{
    const int textId = capturing ? kTextSelectWindow : kTextCapture;
    m_recBtn->setText(UiText(textId));
    SetTag(m_recBtn, textId);
    if (capturing) {
        // Starting from true makes the first tick, 300 ms later, paint the error colour; each tick
        // then flips the state.
        m_animState = true;
        m_animTimer.start();
    } else {
        m_animTimer.stop();
        // The timer may stop while the error colour is showing, so the normal colour is put back
        // here.
        setRecBtnColor(QApplication::palette().color(QPalette::ButtonText));
    }
}

void TWindowDlg::AnimTimerTimer()
{
    setRecBtnColor(m_animState ? EditorErrorColor() : QApplication::palette().color(QPalette::ButtonText));
    m_animState = !m_animState;
}

void TWindowDlg::setRecBtnColor(const QColor& color)
{
    // The change is made on a copy of the button's own palette, so its other colours are kept. The
    // crosshair was painted once in the constructor and does not blink.
    QPalette palette = m_recBtn->palette();
    palette.setColor(QPalette::ButtonText, color);
    m_recBtn->setPalette(palette);
}

// Other hook actions are ignored and leave the capture running until a mouse button arrives.
void TWindowDlg::HandleHookAction(THookActionType Action, intptr_t, intptr_t, intptr_t, intptr_t, bool)
{
    if (Action != THookActionType::MouseButton)
        return;
    // The capture ends before the window is looked up, so a press that finds no usable window also
    // stops it and leaves the fields untouched.
    SetRecording(false);
    ShowCapturing(false);
    const TEditorContext& context = EditorContext();
    if (!context.GetMousePos || !context.WindowAtPoint)
        return;
    const TOSXWindowInfo window = context.WindowAtPoint(context.GetMousePos());
    // A negative WID counts as no window. A window of this process is skipped too, provided the
    // context can tell the process id.
    if (window.WID < 0 || (context.CurrentProcessId && window.PID == context.CurrentProcessId()))
        return;
    m_appEdit->setText(window.AppName);
    m_titleEdit->SetText(window.WndName);
    // The class loaded earlier belongs to the former window and must not be saved with the new
    // one.
    m_windowClass.clear();
    m_xEdit->setValue(window.Bounds.left());
    m_yEdit->setValue(window.Bounds.top());
    m_widthEdit->setValue(window.Bounds.width());
    m_heightEdit->setValue(window.Bounds.height());
    // For an existing action the boxes stay as they are, since the user may have chosen to leave
    // the place or size alone.
    if (IsNewAction()) {
        m_setPosCheck->setChecked(true);
        m_setSizeCheck->setChecked(true);
    }
    // A captured title "Inbox" is saved as "*Inbox*", so it still matches when the window adds
    // text around it. A window without a title gets Any, saved as "*".
    m_titleCombo->setCurrentIndex(int(window.WndName.isEmpty() ? TTitleMatch::Any : TTitleMatch::Contains));
    TitleComboChange();
}

} // namespace qv
