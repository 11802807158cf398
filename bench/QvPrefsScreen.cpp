// SPDX-License-Identifier: GPL-3.0-or-later
// qv-prefsscreen X,Y: shows the program's preferences dialog (over a stand-in window, with its default
// settings) at X,Y of the X server of $DISPLAY, for bench/ocr-screens, and writes one JSON line once the
// server has its first picture: {"event":"ready","words":[{"text","x","y","w","h"}...]} with every word that
// the dialog's visible labels, check boxes, radio buttons and push buttons show, each in the global box that
// the style's layout of its text gives it (left end to right end, the font's ascent to descent). Words that
// the dialog shows at places this program does not work out (group titles, the tree of pages, wrapped
// labels) are listed with w and h 0. Ends when standard input closes.
#include "tests/app/PrefsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <unistd.h>

using namespace qv;

namespace {

/// The text as shown: mnemonic marks taken out.
QString shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

/// Each word of a one-line text drawn in `rect` (global), or listed without a place when rect is empty.
void addWords(QJsonArray& words, const QString& text, const QFontMetrics& metrics, const QRect& rect)
{
    qsizetype from = 0;
    while (from < text.size()) {
        while (from < text.size() && text[from].isSpace())
            ++from;
        qsizetype to = from;
        while (to < text.size() && !text[to].isSpace())
            ++to;
        if (to > from) {
            QJsonObject word{{QStringLiteral("text"), text.mid(from, to - from)}, {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0}, {QStringLiteral("w"), 0}, {QStringLiteral("h"), 0}};
            if (!rect.isEmpty()) {
                word[QStringLiteral("x")] = rect.x() + metrics.horizontalAdvance(text.left(from));
                word[QStringLiteral("y")] = rect.y() + (rect.height() - metrics.height()) / 2;
                word[QStringLiteral("w")] = metrics.horizontalAdvance(text.mid(from, to - from));
                word[QStringLiteral("h")] = metrics.height();
            }
            words.append(word);
        }
        from = to;
    }
}

QJsonArray wordsOf(QWidget& dialog)
{
    QJsonArray words;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dialog) || !w->isVisible())
            continue;
        const QFontMetrics metrics(w->font());
        const QPoint global = w->mapToGlobal(QPoint(0, 0));
        QStyle* style = w->style();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = shown(label->text());
            if (text.isEmpty() || Qt::mightBeRichText(text) || text.contains(u'\n'))
                continue;
            QRect rect;
            if (!label->wordWrap() && metrics.horizontalAdvance(text) <= label->contentsRect().width()) {
                const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                                      -label->margin(), -label->margin());
                rect = style->itemTextRect(metrics, contents, int(label->alignment()), label->isEnabled(), text);
            }
            addWords(words, text, metrics, rect.translated(global));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString text = shown(button->text());
            if (text.isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            QRect rect;
            if (qobject_cast<QCheckBox*>(button))
                rect = style->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
            else if (qobject_cast<QRadioButton*>(button))
                rect = style->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
            else if (qobject_cast<QPushButton*>(button) && button->icon().isNull())
                rect = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            if (!rect.isEmpty()) {
                const int align = qobject_cast<QPushButton*>(button) ? int(Qt::AlignCenter)
                                                                     : int(Qt::AlignLeft | Qt::AlignVCenter);
                rect = style->itemTextRect(metrics, rect, align, button->isEnabled(), text);
            }
            addWords(words, text, metrics, rect.translated(global));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            addWords(words, shown(group->title()), metrics, {});
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                addWords(words, tree->topLevelItem(i)->text(0), metrics, {});
        }
    }
    return words;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList at = app.arguments().value(1).split(u',');
    test::PrefsFixture prefs;
    TPrefsDlg& dialog = prefs.show();
    dialog.move(at.value(0).toInt(), at.value(1).toInt());
    dialog.show();
    QTimer::singleShot(500, &dialog, [&dialog] {
        const QJsonObject line{{QStringLiteral("event"), QStringLiteral("ready")},
                               {QStringLiteral("words"), wordsOf(dialog)}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
