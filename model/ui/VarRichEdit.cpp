// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ui/VarRichEdit.h"

#include "model/VariableTokens.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qv {

namespace {

struct LabelColors {
    QColor normal = QColor(166, 202, 240);
    QColor selected = QColor(149, 203, 255);
};

// One set of colours serves every editor. Setting a colour repaints nothing by itself.
LabelColors& labelColors()
{
    static LabelColors instance;
    return instance;
}

constexpr qreal kCornerRadius = 4;
constexpr qreal kOuterSpacingMm = 0.5; // 18000 EMU

/// The inner margin between a label's background edge and its name.
qreal innerPadding(const QFontMetricsF& fm)
{
    // A font 16 units high gives a margin of 4 on each side of the name.
    return fm.height() / 4;
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

/// A token longer than its opener and closer.
bool hasName(const QString& token)
{
    return token.size() > kVarTokenOpener.size() + kVarTokenCloser.size();
}

} // namespace

QColor VarLabelColor()
{
    return labelColors().normal;
}

void SetVarLabelColor(const QColor& Color)
{
    labelColors().normal = Color;
}

QColor VarLabelSelectedColor()
{
    return labelColors().selected;
}

void SetVarLabelSelectedColor(const QColor& Color)
{
    labelColors().selected = Color;
}

// --- the label item ------------------------------------------------------------------------------------------

TVarLabelItemInfo::TVarLabelItemInfo(VarRichEdit* Editor)
    : QObject(Editor)
    , m_editor(Editor)
{
}

// Strips Style first, so a style taken from another label carries nothing over. The token is kept
// whole because saving writes it back, while the name is what gets drawn. The normal colour is
// copied in here: a later SetVarLabelColor reaches new labels, not those already in the text.
QTextCharFormat TVarLabelItemInfo::MakeFormat(const QString& Token, const QTextCharFormat& Style)
{
    QTextCharFormat f = TextStyleOf(Style);
    f.setObjectType(ObjectType);
    f.setProperty(NameProperty, VariableTokenName(Token));
    f.setProperty(TokenProperty, Token);
    f.setProperty(ColorProperty, VarLabelColor());
    return f;
}

bool TVarLabelItemInfo::IsLabel(const QTextFormat& Format)
{
    return Format.objectType() == ObjectType;
}

// Removes all four properties MakeFormat adds and keeps font, colours and the rest. A property
// added to MakeFormat must be cleared here too, or it leaks into text typed beside a label.
QTextCharFormat TVarLabelItemInfo::TextStyleOf(const QTextFormat& Format)
{
    QTextCharFormat f = Format.toCharFormat();
    f.clearProperty(QTextFormat::ObjectType);
    f.clearProperty(NameProperty);
    f.clearProperty(TokenProperty);
    f.clearProperty(ColorProperty);
    return f;
}

qreal TVarLabelItemInfo::OuterSpacing() const
{
    // Millimetres to pixels through the horizontal resolution: at 96 dpi, 0.5 * 96 / 25.4 is about
    // 1.9 pixels.
    return kOuterSpacingMm * m_editor->logicalDpiX() / 25.4;
}

QSizeF TVarLabelItemInfo::intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format)
{
    Q_UNUSED(doc);
    Q_UNUSED(posInDocument);
    const QTextCharFormat f = format.toCharFormat();
    // Measured against the editor, as in drawObject, so that the reserved width and the drawn name
    // agree.
    const QFontMetricsF fm(f.font(), m_editor);
    const QString name = f.property(NameProperty).toString();
    // The object stands on the baseline; the background reaches down by the font's descent when drawn, so the
    // name shares the baseline of the text around it.
    return {fm.horizontalAdvance(name) + 2 * innerPadding(fm) + 2 * OuterSpacing(), fm.ascent() + 1};
}

void TVarLabelItemInfo::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                                   const QTextFormat& format)
{
    Q_UNUSED(doc);
    const QTextCharFormat f = format.toCharFormat();
    const QFontMetricsF fm(f.font(), m_editor);
    const QTextCursor caret = m_editor->textCursor();
    // The end of the selection is exclusive: a selection from 3 to 5 covers the labels at 3 and 4,
    // not one at 5.
    const bool selected = caret.hasSelection() && posInDocument >= caret.selectionStart()
        && posInDocument < caret.selectionEnd();
    const QColor own = f.property(ColorProperty).value<QColor>();
    const QColor fill = selected ? VarLabelSelectedColor() : (own.isValid() ? own : VarLabelColor());

    const qreal outer = OuterSpacing();
    // Undoes the extra unit of intrinsicSize and adds the descent: with ascent 12 and descent 4
    // the reserved height is 13 and the box is 13 + 4 - 1 = 16 high. The outer spacing stays
    // unpainted, which keeps neighbouring labels apart.
    const QRectF box(rect.left() + outer, rect.top(), rect.width() - 2 * outer, rect.height() + fm.descent() - 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    painter->fillPath(path, fill);
    painter->setFont(f.font());
    // Drawn selected, the format carries the selection's text colour, meant for the highlight, not the label.
    const QBrush fg = f.foreground();
    painter->setPen(!selected && fg.style() != Qt::NoBrush ? fg.color() : m_editor->palette().color(QPalette::Text));
    painter->drawText(QPointF(box.left() + innerPadding(fm), rect.bottom()), f.property(NameProperty).toString());
    painter->restore();
}

// --- the field -----------------------------------------------------------------------------------------------

VarRichEdit::VarRichEdit(QWidget* parent)
    : QTextEdit(parent)
    , m_labels(new TVarLabelItemInfo(this))
{
    setAcceptRichText(false);
    // The handler is registered with the layout of this document, so a document set later would
    // need its own registration. The editor owns m_labels as its child.
    document()->documentLayout()->registerHandler(TVarLabelItemInfo::ObjectType, m_labels);
    // Text typed next to a label takes the text style, never the label's object format.
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& f) {
        // With a selection, setCurrentCharFormat would format the selected text itself and strip
        // its labels of their object type. The stripped format is no label, so the signal it
        // raises ends here.
        if (TVarLabelItemInfo::IsLabel(f) && !textCursor().hasSelection())
            setCurrentCharFormat(TVarLabelItemInfo::TextStyleOf(f));
    });
}

// A cursor reports the format of the character before it, which just behind a label is the label's
// own; hence the stripping.
QTextCharFormat VarRichEdit::caretTextStyle() const
{
    return TVarLabelItemInfo::TextStyleOf(textCursor().charFormat());
}

// Puts a single object character in place of the selection, or at the caret, so a label counts as
// one position however long its token is. A token without a name returns false and leaves the
// document untouched.
bool VarRichEdit::InsertVariable(const QString& S)
{
    if (!hasName(S))
        return false;
    // Taken before the insertion, then given back to the cursor below, so that what is typed next
    // looks like the text before the label.
    const QTextCharFormat style = caretTextStyle();
    QTextCursor c = textCursor();
    c.insertText(QString(QChar::ObjectReplacementCharacter), TVarLabelItemInfo::MakeFormat(S, style));
    c.setCharFormat(style);
    setTextCursor(c);
    return true;
}

void VarRichEdit::InsertTextUnicode(const QString& S)
{
    if (S.isEmpty())
        return;
    QTextCursor c = textCursor();
    c.insertText(S, caretTextStyle());
    setTextCursor(c);
}

// Collects plain text until a label is due, then inserts both at the caret. For "a", a variable
// and "b", the loop inserts "a" and the label, and the last call inserts "b".
void VarRichEdit::InsertTextWithVariables(const QString& S)
{
    const std::vector<TVariableTextPart> parts = ScanVariableTokens(S);
    QTextCursor block = textCursor();
    // The edit block counts for the whole document, so the insertions made through other cursors
    // still form one undo step.
    block.beginEditBlock();
    // A placeholder without a name cannot be a label: it stays text, and so does the text before it as written.
    QString plain;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TVariableTextPart& part = parts[i];
        if (!part.IsVariable) {
            plain += part.Text;
            continue;
        }
        if (!hasName(part.Text)) {
            plain += part.Text;
            continue;
        }
        // Only text directly before a label is halved, the counterpart of the doubling in
        // HelperSaveItemToFile.
        InsertTextUnicode(HalveTrailingBackslashes(plain));
        plain.clear();
        InsertVariable(part.Text);
    }
    InsertTextUnicode(plain);
    block.endEditBlock();
}

void VarRichEdit::SetTextWithVariables(const QString& S)
{
    QTextDocument* doc = document();
    // Switching undo off drops the history, so Undo cannot bring back the previous text or half of
    // the new one.
    doc->setUndoRedoEnabled(false);
    clear();
    InsertTextWithVariables(S);
    doc->setUndoRedoEnabled(true);
}

// Writes the range From up to but not including To as plain text, each label as its token and each
// block boundary as CR LF. Both ends are document positions, where a label counts as one.
QString VarRichEdit::HelperSaveItemToFile(int From, int To) const
{
    QString out;
    const QTextDocument* doc = document();
    bool firstBlock = true;
    // A block starting exactly at To still counts, because the break before it lies in the range:
    // in "ab", break, "cd", the range 0 to 3 gives "ab" and a line break.
    for (QTextBlock b = doc->findBlock(From); b.isValid() && b.position() <= To; b = b.next()) {
        if (!firstBlock)
            out += u"\r\n";
        firstBlock = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int start = std::max(From, frag.position());
            const int end = std::min(To, frag.position() + frag.length());
            if (start >= end)
                continue;
            const QString text = frag.text().mid(start - frag.position(), end - start);
            const QTextCharFormat f = frag.charFormat();
            if (!TVarLabelItemInfo::IsLabel(f)) {
                out += text;
                continue;
            }
            // Two labels of one format share a fragment: one object character each.
            for (QChar c : text) {
                if (c != QChar::ObjectReplacementCharacter) {
                    out += c;
                    continue;
                }
                // Doubles the backslashes that end the output so far: one before a label is
                // written as two, two as four, so they are not read as part of the token's syntax.
                qsizetype n = 0;
                while (n < out.size() && out.at(out.size() - 1 - n) == u'\\')
                    ++n;
                out += QString(n, u'\\');
                out += f.property(TVarLabelItemInfo::TokenProperty).toString();
            }
        }
    }
    return out;
}

QString VarRichEdit::GetText() const
{
    // The character count includes the final paragraph separator, which is not part of the text.
    return HelperSaveItemToFile(0, document()->characterCount() - 1);
}

void VarRichEdit::SetText(const QString& S)
{
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    SetTextWithVariables(S);
    setReadOnly(readOnly);
}

// Governs wrapping, Enter and pasting from now on; text already there, or set through SetText,
// keeps its line breaks.
void VarRichEdit::SetSingleLine(bool Value)
{
    m_singleLine = Value;
    setLineWrapMode(Value ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
}

bool VarRichEdit::HelperOnPaste(const QMimeData* Source)
{
    if (!Source->hasText())
        return false;
    QString text = Source->text();
    // Breaks are dropped without a space in their place: "a", CR, LF, "b" becomes "ab".
    if (m_singleLine)
        text.removeIf(isLineBreak);
    InsertTextWithVariables(text);
    return true;
}

void VarRichEdit::insertFromMimeData(const QMimeData* source)
{
    if (!HelperOnPaste(source))
        QTextEdit::insertFromMimeData(source);
}

// Labels travel as their tokens in plain text, so pasting into such a field makes them labels
// again, in the colour current at that time.
QMimeData* VarRichEdit::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    auto* mime = new QMimeData;
    mime->setText(HelperSaveItemToFile(c.selectionStart(), c.selectionEnd()));
    return mime;
}

void VarRichEdit::keyPressEvent(QKeyEvent* e)
{
    if (m_singleLine && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->ignore(); // to the dialog's default button
        return;
    }
    QTextEdit::keyPressEvent(e);
}

} // namespace qv
