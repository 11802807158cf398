// SPDX-License-Identifier: GPL-3.0-or-later
// The rich-text field of the action editors and the variable preview: a text editor in which each variable
// placeholder ("{#get NAME}") shows as a label, the name on a rounded coloured background, and is written back
// as its token when the field's text is read.
//
// Round trip: SetText turns tokens into labels (the backslashes that escape the end of the text before a label
// are halved), GetText turns labels back into tokens (those backslashes doubled again), so GetText returns what
// SetText was given. Line breaks come back as CR LF, whatever form they were given in (CR, LF or CR LF).
//
// A label is one character of the document (an inline object): the caret, the selection, Delete and undo step
// over it as over one letter.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QTextEdit>
#include <QTextObjectInterface>

class QTextCharFormat;

namespace qv {

class VarRichEdit;

// Process-wide label colours; the field and the action list read them when they draw. Main thread.
/// Background of a label as it is created; initially (166, 202, 240).
[[nodiscard]] QColor VarLabelColor();
void SetVarLabelColor(const QColor& Color);
/// Background of a selected label; initially (149, 203, 255).
[[nodiscard]] QColor VarLabelSelectedColor();
void SetVarLabelSelectedColor(const QColor& Color);

/// The label item: draws and measures the inline objects of the field's document. The character format of a
/// label holds its name, its token and its background colour; its font and text colour are the text style at
/// the caret when the label was made. One handler per field, owned by the field.
class TVarLabelItemInfo : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int ObjectType = QTextFormat::UserObject + 220;
    enum Property : int {
        NameProperty = QTextFormat::UserProperty + 220,
        TokenProperty,
        ColorProperty,
    };

    explicit TVarLabelItemInfo(VarRichEdit* Editor);

    /// The format of a label for Token (a whole placeholder) in the text style Style.
    [[nodiscard]] static QTextCharFormat MakeFormat(const QString& Token, const QTextCharFormat& Style);
    [[nodiscard]] static bool IsLabel(const QTextFormat& Format);
    /// Format without the label's object type and properties: the text style it was made in.
    [[nodiscard]] static QTextCharFormat TextStyleOf(const QTextFormat& Format);

    /// The space outside the background on either side: 18000 EMU (0.5 mm) in device pixels.
    [[nodiscard]] qreal OuterSpacing() const;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

private:
    VarRichEdit* m_editor;
};

class VarRichEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit VarRichEdit(QWidget* parent = nullptr);

    /// Inserts a label for Token (a complete placeholder) at the caret, in the caret's text style. A token of
    /// 7 characters or fewer has no name: false, and nothing changes.
    bool InsertVariable(const QString& S);
    /// Inserts S at the caret as one undo step: plain parts as text, placeholders as labels. Only the run of
    /// backslashes before a placeholder is decoded (halved); other escapes stay as typed. A placeholder without
    /// a name stays text.
    void InsertTextWithVariables(const QString& S);
    /// Clears the field and inserts S; not an undo step.
    void SetTextWithVariables(const QString& S);
    /// Inserts plain text at the caret as it stands, all at once; its line breaks start new paragraphs.
    void InsertTextUnicode(const QString& S);

    /// The field's text with every label written as its token (the backslashes right before a label doubled)
    /// and CR LF between paragraphs.
    [[nodiscard]] QString GetText() const;
    /// Sets the text, also in a read-only field (its read-only state is restored).
    void SetText(const QString& S);

    /// A single-line field refuses line breaks from keys (Return and Enter go to the dialog) and from pastes
    /// (dropped from the pasted text).
    [[nodiscard]] bool SingleLine() const { return m_singleLine; }
    void SetSingleLine(bool Value);

    [[nodiscard]] TVarLabelItemInfo* LabelHandler() const { return m_labels; }

    /// The text of document positions [From, To) as GetText writes it: a label writes its token, and the text
    /// right before a label has its trailing backslashes doubled.
    [[nodiscard]] QString HelperSaveItemToFile(int From, int To) const;
    /// Pasted or dropped text goes in through InsertTextWithVariables; false when Source holds no text.
    bool HelperOnPaste(const QMimeData* Source);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    /// Copy, cut and drag: the plain text carries the labels as tokens.
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    /// The caret's text style, never a label's.
    [[nodiscard]] QTextCharFormat caretTextStyle() const;

    TVarLabelItemInfo* m_labels;
    bool m_singleLine = false;
};

} // namespace qv
