// SPDX-License-Identifier: GPL-3.0-or-later
// The names a screen reader reads for controls that have no caption of their own, for combo boxes and their
// text fields, and that a name given by hand stays.
#include "model/ui/ControlNames.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qv;
using namespace Qt::StringLiterals;

namespace {

/// A form like the editors' groups: rows of captions and controls inside a titled group.
struct Form {
    QWidget window;
    QGroupBox* group = new QGroupBox(u"Repeat options"_s, &window);
    QVBoxLayout* rows = new QVBoxLayout(group);

    Form() { (new QVBoxLayout(&window))->addWidget(group); }

    QHBoxLayout* row()
    {
        auto* layout = new QHBoxLayout;
        rows->addLayout(layout);
        return layout;
    }
    template <typename W>
    W* add(QHBoxLayout* row, W* w)
    {
        w->setParent(group);
        row->addWidget(w);
        return w;
    }
    QLabel* label(QHBoxLayout* row, const QString& text) { return add(row, new QLabel(text)); }
};

} // namespace

class TestControlNames : public QObject
{
    Q_OBJECT

private slots:
    /// An option without text is read by what it chooses; the field of that option by the caption beside it,
    /// never by the group's title; an icon button by its tool tip.
    void optionsAndFieldsWithoutCaption()
    {
        Form f;
        QHBoxLayout* seconds = f.row();
        auto* timeRadio = f.add(seconds, new QRadioButton);
        auto* timeCombo = f.add(seconds, new QComboBox);
        timeCombo->setEditable(true);
        timeCombo->setEditText(u"10"_s);
        f.label(seconds, u"seconds"_s);
        QHBoxLayout* until = f.row();
        auto* untilRadio = f.add(until, new QRadioButton);
        auto* untilLbl = f.label(until, u"Until"_s);
        auto* untilSpin = f.add(until, new QSpinBox);
        untilLbl->setBuddy(untilSpin);
        QHBoxLayout* picture = f.row();
        f.label(picture, u"Image:"_s);
        auto* capture = f.add(picture, new QToolButton);
        capture->setToolTip(u"Capture the picture from the screen"_s);
        QHBoxLayout* mouse = f.row();
        auto* mouseCheck = f.add(mouse, new QCheckBox);
        auto* mouseLbl = f.label(mouse, u"Mouse action:"_s);
        auto* actCombo = f.add(mouse, new QComboBox);
        actCombo->addItems({u"Left click"_s, u"Right click"_s});
        mouseLbl->setBuddy(actCombo);
        auto* placeCombo = f.add(mouse, new QComboBox);
        placeCombo->addItems({u"Centre"_s, u"Top left"_s});
        QHBoxLayout* tolerance = f.row();
        auto* toleranceLbl = f.label(tolerance, u"Tolerance:"_s);
        f.label(tolerance, u"Low"_s);
        auto* slider = f.add(tolerance, new QSlider(Qt::Horizontal));
        toleranceLbl->setBuddy(slider);
        auto* given = f.add(f.row(), new QLineEdit);
        given->setAccessibleName(u"Given by hand"_s);

        NameControls(&f.window);
        QCOMPARE(ControlName(timeRadio), u"seconds"_s);
        QCOMPARE(ControlName(timeCombo), u"seconds"_s);
        QCOMPARE(ControlName(timeCombo->lineEdit()), u"seconds"_s);
        QCOMPARE(ControlName(untilRadio), u"Until"_s);
        QCOMPARE(ControlName(untilSpin), u"Until"_s);
        QCOMPARE(ControlName(capture), u"Capture the picture from the screen"_s);
        QCOMPARE(ControlName(mouseCheck), u"Mouse action:"_s);
        QCOMPARE(ControlName(actCombo), u"Mouse action:"_s);
        QCOMPARE(ControlName(slider), u"Tolerance:"_s);
        QCOMPARE(ControlName(given), u"Given by hand"_s);
        // Nothing beside it says what it is: Qt's own fallback stays, and a screen reader's check finds it.
        QCOMPARE(ControlName(placeCombo), u"Repeat options"_s);
    }

    /// A combo box says its caption as its name and what it shows as its value and text; a made name follows
    /// the caption when the captions change (a new language), a name given by hand does not.
    void comboBoxes()
    {
        Form f;
        QHBoxLayout* r = f.row();
        auto* caption = f.label(r, u"&Method:"_s);
        auto* combo = f.add(r, new QComboBox);
        combo->addItems({u"Pixel"_s, u"Features"_s});
        caption->setBuddy(combo);
        QHBoxLayout* r2 = f.row();
        auto* editable = f.add(r2, new QComboBox);
        editable->setEditable(true);
        editable->setEditText(u"End"_s);
        auto* after = f.label(r2, u"after the target"_s);

        NameControls(&f.window);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Name), u"Method:"_s);
        QCOMPARE(iface->text(QAccessible::Value), u"Pixel"_s);
        QVERIFY(iface->textInterface() != nullptr);
        QCOMPARE(iface->textInterface()->text(0, -1), u"Pixel"_s);
        combo->setCurrentIndex(1);
        QCOMPARE(iface->text(QAccessible::Name), u"Method:"_s);
        QCOMPARE(iface->textInterface()->text(0, -1), u"Features"_s);
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(editable);
        QCOMPARE(edit->childCount(), 2);
        QCOMPARE(edit->child(1)->object(), editable->lineEdit());
        QCOMPARE(edit->text(QAccessible::Name), u"after the target"_s);
        QCOMPARE(ControlName(editable->lineEdit()), u"after the target"_s);

        after->setText(u"nach dem Ziel"_s);
        NameControls(&f.window);
        QCOMPARE(ControlName(editable), u"nach dem Ziel"_s);
        editable->setAccessibleName(u"Jump target"_s);
        after->setText(u"after"_s);
        NameControls(&f.window);
        QCOMPARE(ControlName(editable), u"Jump target"_s);
        QCOMPARE(ControlName(editable->lineEdit()), u"Jump target"_s);
    }
};

QTEST_MAIN(TestControlNames)
#include "TestControlNames.moc"
