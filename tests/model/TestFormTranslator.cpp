// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace qv;

namespace {

// Translates a form whose widgets carry numbers as tags and checks where each text ends up.
// formTables plays the part of the language files: the translator asks it for a table by name and
// gets lines of a number and a quoted text. Translate then goes through the form and sets a title,
// text, tooltip or item texts, depending on the kind of widget. Tags, items and exclusions must
// all be in place before that call, as it works on the form as it finds it.
bool formTables(const QString& name, QStringList& lines)
{
    // The list of languages. Its last field, EN, matches the ending of the table name LANGUAGE_EN
    // below.
    if (name == u"LANGUAGES_FILE")
        lines = {u"English|$09|EN"_qs};
    else if (name == u"LANGUAGE_EN")
        lines = {
            u"1,\"%appname% form\""_qs,
            u"2,\"&Name:{HINT}3\""_qs,
            u"3,\"Your name\""_qs,
            u"4,\"Options\""_qs,
            u"5,\"Check\""_qs,
            u"6,\"Radio\""_qs,
            u"7,\"&OK\""_qs,
            u"10,\"First\""_qs,
            u"11,\"Second\""_qs,
            u"20,\"&File\""_qs,
            u"21,\"&Open\""_qs,
            u"30,\"Speed\""_qs,
            u"31,\"Picture\""_qs,
            u"32,\"Edit text\""_qs,
            u"40,\"Save{HINT}41\""_qs,
            u"41,\"Save the macro\""_qs,
        };
    else
        return false;
    // True says that lines was filled. For an unknown name the answer is false, and lines stays
    // untouched.
    return true;
}

} // namespace

class TestFormTranslator : public QObject
{
    Q_OBJECT

private slots:
    void formByNumbers();
    void action();
};

void TestFormTranslator::formByNumbers()
{
    TTranslator tr(formTables);
    QDialog form;
    SetTag(&form, 1);
    auto* label = new QLabel(u"design"_qs, &form);
    SetTag(label, 2);
    auto* group = new QGroupBox(&form);
    SetTag(group, 4);
    auto* check = new QCheckBox(group);
    SetTag(check, 5);
    auto* radio = new QRadioButton(group);
    SetTag(radio, 6);
    auto* ok = new QPushButton(u"design"_qs, &form);
    SetTag(ok, 7);
    // Gets no tag, which counts as 0 and means that its text is kept. The negative tag below has
    // the same effect.
    auto* keep = new QPushButton(u"Tag 0"_qs, &form);
    auto* negative = new QPushButton(u"negative"_qs, &form);
    SetTag(negative, -7);
    auto* excluded = new QPushButton(u"excluded"_qs, &form);
    // Has the same number as the OK button, so only the exclusion can explain why its text
    // survives.
    SetTag(excluded, 7);
    tr.AddExclusion(excluded);
    auto* missing = new QPushButton(u"missing"_qs, &form);
    // No line has number 99. Such a widget ends up with an empty text and does not keep its old
    // one.
    SetTag(missing, 99);
    auto* combo = new QComboBox(&form);
    // Items take consecutive numbers from the tag on: 10, 11 and 12. The table has no 12, so the
    // third item becomes empty.
    combo->addItems({u"a"_qs, u"b"_qs, u"c"_qs});
    SetTag(combo, 10);
    auto* list = new QListWidget(&form);
    list->addItems({u"a"_qs, u"b"_qs});
    SetTag(list, 10);
    // The columns have no header items yet, so the translation has to create them. The checks
    // below dereference them.
    auto* table = new QTableWidget(1, 2, &form);
    SetTag(table, 10);
    auto* tree = new QTreeWidget(&form);
    auto* top0 = new QTreeWidgetItem(tree, {u"x"_qs});
    new QTreeWidgetItem(tree, {u"y"_qs});
    auto* child0 = new QTreeWidgetItem(top0, {u"z"_qs});
    SetTag(tree, 10);
    auto* slider = new QSlider(&form);
    // A slider has no text to show, so its translation goes to the tooltip.
    SetTag(slider, 30);
    auto* image = new QLabel(&form);
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    // A QLabel drops its picture when a text is set, so the translation of a label with a picture
    // belongs in the tooltip.
    image->setPixmap(pixmap);
    SetTag(image, 31);
    auto* edit = new QLineEdit(&form);
    SetTag(edit, 32);
    auto* bar = new QMenuBar(&form);
    QMenu* fileMenu = bar->addMenu(u"design"_qs);
    SetTag(fileMenu, 20);
    QAction* open = fileMenu->addAction(u"design"_qs);
    SetTag(open, 21);
    auto* otherBar = new QMenuBar(&form);
    // Excluding the bar must also cover the entries in its menus: the action below has a valid tag
    // and is not excluded itself.
    tr.AddExclusion(otherBar);
    QAction* keptEntry = otherBar->addMenu(u"kept"_qs)->addAction(u"kept"_qs);
    SetTag(keptEntry, 21);

    Translate(tr, &form);

    QCOMPARE(form.windowTitle(), u"Quorvel form"_qs);
    // {HINT}3 splits the entry: the part before it becomes the text, and the text of number 3
    // becomes the tooltip.
    QCOMPARE(label->text(), u"&Name:"_qs);
    QCOMPARE(label->toolTip(), u"Your name"_qs);
    QCOMPARE(group->title(), u"Options"_qs);
    QCOMPARE(check->text(), u"Check"_qs);
    QCOMPARE(radio->text(), u"Radio"_qs);
    QCOMPARE(ok->text(), u"&OK"_qs);
    QCOMPARE(ok->toolTip(), QString());
    QCOMPARE(keep->text(), u"Tag 0"_qs);
    QCOMPARE(negative->text(), u"negative"_qs);
    QCOMPARE(excluded->text(), u"excluded"_qs);
    QCOMPARE(missing->text(), QString());
    QCOMPARE(combo->itemText(0), u"First"_qs);
    QCOMPARE(combo->itemText(1), u"Second"_qs);
    QCOMPARE(combo->itemText(2), QString()); // more items than the table has consecutive numbers
    QCOMPARE(list->item(1)->text(), u"Second"_qs);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), u"First"_qs);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), u"Second"_qs);
    QCOMPARE(top0->text(0), u"First"_qs);
    QCOMPARE(tree->topLevelItem(1)->text(0), u"Second"_qs);
    QCOMPARE(child0->text(0), u"First"_qs); // nested items count from the same base
    QCOMPARE(slider->toolTip(), u"Speed"_qs);
    QCOMPARE(image->toolTip(), u"Picture"_qs);
    QCOMPARE(edit->text(), u"Edit text"_qs);
    QCOMPARE(fileMenu->title(), u"&File"_qs);
    QCOMPARE(open->text(), u"&Open"_qs);
    QCOMPARE(keptEntry->text(), u"kept"_qs); // its menu bar is excluded

    // Without a current language nothing changes.
    const TTranslator none([](const QString&, QStringList&) { return false; });
    // Tag 7 would turn this into "&OK" if the empty translator did anything, so an unchanged text
    // proves that it did not.
    ok->setText(u"again"_qs);
    Translate(none, &form);
    QCOMPARE(ok->text(), u"again"_qs);
}

void TestFormTranslator::action()
{
    const TTranslator tr(formTables);
    QAction plain;
    SetTag(&plain, 21);
    TranslateAction(tr, &plain);
    QCOMPARE(plain.text(), u"&Open"_qs);
    QAction hinted;
    SetTag(&hinted, 40);
    TranslateAction(tr, &hinted);
    QCOMPARE(hinted.text(), u"Save"_qs);
    // QAction derives a tooltip from its text when none is set, which would be "Save", so this
    // value shows that the hint was really stored.
    QCOMPARE(hinted.toolTip(), u"Save the macro"_qs);
}

// Widgets need a QApplication, which the guiless variant of this macro does not create.
QTEST_MAIN(TestFormTranslator)
#include "TestFormTranslator.moc"
