// SPDX-License-Identifier: GPL-3.0-or-later
// The notification and message box editors: the message box's rows across button-set changes, the custom
// rows saved and read back, the OK rule, the deferred row removal and the refused "|"; the notification's
// target, permission warning and keys.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MessageDlgs.h"
#include "dialogs/RowList.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

constexpr int kNotification = 30;
constexpr int kMsgBox = 31;
constexpr int kCustomSet = 4;

TMsgBoxDlg& box(TMacroDlg& editor)
{
    return *qobject_cast<TMsgBoxDlg*>(&editor);
}

QWidget* row(TMacroDlg& editor, int i)
{
    return box(editor).ButtonList()->Row(i);
}

/// The rows as "caption=target" (custom rows) or "name label=target" (standard rows).
QStringList rows(TMacroDlg& editor)
{
    QStringList out;
    TRowList* list = box(editor).ButtonList();
    for (int i = 0; i < list->Count(); ++i) {
        const QWidget* r = list->Row(i);
        const auto* caption = r->findChild<QLineEdit*>(u"CaptionEdit"_qs);
        const QString head = caption ? caption->text() : r->findChild<QLabel*>(u"NameLbl"_qs)->text();
        out << head + u'=' + r->findChild<JumpTargetCombo*>()->currentText();
    }
    return out;
}

void selectSet(TMacroDlg& editor, int set)
{
    editor.findChild<QComboBox*>(u"BtnCombo"_qs)->setCurrentIndex(set);
}

/// Custom rows with these captions and target texts: the set switched to custom, rows added below the last.
void fillCustomRows(TMacroDlg& editor, const QStringList& captions, const QStringList& targets)
{
    selectSet(editor, kCustomSet);
    while (box(editor).ButtonList()->Count() < captions.size())
        QTest::mouseClick(row(editor, box(editor).ButtonList()->Count() - 1)->findChild<QToolButton*>(u"AddBtn"_qs),
                          Qt::LeftButton);
    for (int i = 0; i < captions.size(); ++i) {
        EditorHarness::apply(*row(editor, i), {u"CaptionEdit"_qs, captions.at(i)});
        EditorHarness::apply(*row(editor, i), {u"TargetCombo"_qs, targets.at(i)});
    }
}

std::unique_ptr<TMacroAction> msgBox(int set, const QString& captions, const QString& targets)
{
    auto action = std::make_unique<TMacroAction>();
    action->SetActionType(kMsgBox);
    action->SetParam1(set);
    action->SetTimeoutLabel(captions);
    action->SetTargetLabel(targets);
    return action;
}

} // namespace

class TestMessageDlgs : public QObject
{
    Q_OBJECT

private:
    FakeDialogService m_dialogs;

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        m_dialogs = FakeDialogService();
        EditorContext().DialogService = &m_dialogs;
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << u"lbl"_qs; };
    }

    /// Rows keep their targets across set changes, new rows get "End", and custom rows take the names of
    /// the set before as captions.
    void buttonSetSequence()
    {
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            QCOMPARE(rows(editor), QStringList{u"OK target label:=Next"_qs});
            EditorHarness::apply(*row(editor, 0), {u"TargetCombo"_qs, u"Start"_qs});
            const struct {
                int set;
                QStringList rows;
            } sequence[] = {
                {3, {u"Yes target label:=Start"_qs, u"No target label:=End"_qs, u"Cancel target label:=End"_qs}},
                {2, {u"Yes target label:=Start"_qs, u"No target label:=End"_qs}},
                {kCustomSet, {u"Yes=Start"_qs, u"No=End"_qs}},
            };
            for (const auto& step : sequence) {
                selectSet(editor, step.set);
                QCOMPARE(rows(editor), step.rows);
            }
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const auto action = ExecuteNewActionDialog(TActionType(kMsgBox), multi, false);
        QVERIFY(action);
        QCOMPARE(EditorHarness::mismatches(*action, {{u"params"_qs, ints({4, 0, 0, 0, 0, 0})},
                                                     {u"targetLabel"_qs, u"$START|$END"_qs},
                                                     {u"timeoutLabel"_qs, u"Yes|No"_qs}}),
                 QString());
    }

    void newBoxSavesOneNextButton()
    {
        EditorHarness harness;
        const auto action = harness.runNew(kMsgBox, {});
        QVERIFY(action);
        QCOMPARE(EditorHarness::mismatches(*action, {{u"params"_qs, ints({0, 0, 0, 0, 0, 0})},
                                                     {u"targetLabel"_qs, u"$NEXT"_qs},
                                                     {u"timeoutLabel"_qs, QString()}}),
                 QString());
    }

    void customRowsSaveAndReopen_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("storedTargets");
        QTest::addColumn<QString>("storedCaptions");
        QTest::addColumn<QStringList>("reopened");
        QTest::newRow("empty target is next")
            << QStringList{u"Go"_qs, u"Stop"_qs} << QStringList{u"Start"_qs, QString()} << u"$START|$NEXT"_qs
            << u"Go|Stop"_qs << QStringList{u"Go=Start"_qs, u"Stop=Next"_qs};
        QTest::newRow("row without caption left out")
            << QStringList{u"A"_qs, QString(), u"C"_qs} << QStringList{u"End"_qs, u"Start"_qs, u"lbl"_qs}
            << u"$END|lbl"_qs << u"A|C"_qs << QStringList{u"A=End"_qs, u"C=lbl"_qs};
        QTest::newRow("blank caption kept, typed label")
            << QStringList{u" "_qs, u"B"_qs} << QStringList{u"typed"_qs, u"Next"_qs} << u"typed|$NEXT"_qs
            << u" |B"_qs << QStringList{u" =typed"_qs, u"B=Next"_qs};
    }

    /// Both lists have one entry per button with a caption, and the reopened editor shows the same buttons.
    void customRowsSaveAndReopen()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, targets);
        QFETCH(QString, storedTargets);
        QFETCH(QString, storedCaptions);
        QFETCH(QStringList, reopened);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            fillCustomRows(editor, captions, targets);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const auto action = ExecuteNewActionDialog(TActionType(kMsgBox), multi, false);
        QVERIFY(action);
        QCOMPARE(action->TargetLabel(), storedTargets);
        QCOMPARE(action->TimeoutLabel(), storedCaptions);

        QStringList shown;
        harness.script([&shown](TMacroDlg& editor) {
            shown = rows(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shown, reopened);
    }

    void loadSplitsAtEveryBar_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QString>("targets");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("standard, empty target is next")
            << 3 << QString() << u"$START||lbl"_qs
            << QStringList{u"Yes target label:=Start"_qs, u"No target label:=Next"_qs,
                           u"Cancel target label:=lbl"_qs};
        QTest::newRow("custom, empty caption kept")
            << kCustomSet << u"A||C"_qs << u"$END|$NEXT|x"_qs << QStringList{u"A=End"_qs, u"=Next"_qs, u"C=x"_qs};
        QTest::newRow("custom, fewer targets")
            << kCustomSet << u"A|B"_qs << u"$END"_qs << QStringList{u"A=End"_qs, u"B=End"_qs};
        QTest::newRow("custom without captions falls back to OK")
            << kCustomSet << QString() << u"$END"_qs << QStringList{u"OK target label:=End"_qs};
    }

    void loadSplitsAtEveryBar()
    {
        QFETCH(int, set);
        QFETCH(QString, captions);
        QFETCH(QString, targets);
        QFETCH(QStringList, shown);
        const auto action = msgBox(set, captions, targets);
        EditorHarness harness;
        QStringList seen;
        harness.script([&seen](TMacroDlg& editor) {
            seen = rows(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        ExecuteEditActionDialog(*action, QString(), false);
        QCOMPARE(seen, shown);
    }

    /// OK needs a caption in custom mode; removing the only row (after the click) leaves a fresh one.
    void okRuleAndRemoval()
    {
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            selectSet(editor, 1);
            selectSet(editor, kCustomSet);
            QCOMPARE(rows(editor), (QStringList{u"OK=Next"_qs, u"Cancel=End"_qs}));
            QPushButton* ok = editor.OKBtn();
            EditorHarness::apply(*row(editor, 0), {u"CaptionEdit"_qs, QString()});
            QVERIFY(ok->isEnabled());
            EditorHarness::apply(*row(editor, 1), {u"CaptionEdit"_qs, QString()});
            QVERIFY(!ok->isEnabled());
            QVERIFY(!editor.OKEnabled());
            EditorHarness::apply(*row(editor, 1), {u"CaptionEdit"_qs, u"x"_qs});
            QVERIFY(ok->isEnabled());

            TRowList* list = box(editor).ButtonList();
            QTest::mouseClick(row(editor, 0)->findChild<QToolButton*>(u"RemoveBtn"_qs), Qt::LeftButton);
            QCOMPARE(list->Count(), 2); // not before the click has been handled
            QTRY_COMPARE(list->Count(), 1);
            QCOMPARE(rows(editor), QStringList{u"x=End"_qs});
            QTest::mouseClick(row(editor, 0)->findChild<QToolButton*>(u"RemoveBtn"_qs), Qt::LeftButton);
            QTRY_COMPARE(rows(editor), QStringList{u"Yes=Next"_qs});
            QVERIFY(ok->isEnabled());
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(TActionType(kMsgBox), multi, false));
    }

    void barRefused_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("target");
        QTest::newRow("caption") << u"A|B"_qs << u"End"_qs;
        QTest::newRow("typed target") << u"A"_qs << u"x|y"_qs;
    }

    /// A "|" would split the button in two when read back: OK says so and keeps the editor open.
    void barRefused()
    {
        QFETCH(QString, caption);
        QFETCH(QString, target);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            fillCustomRows(editor, {caption}, {target});
            EditorHarness::click(editor, u"OKBtn"_qs);
            QTRY_COMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
            QVERIFY(m_dialogs.buttonsDialogs().front().Text.contains(u"\"|\""_qs));
            QVERIFY(editor.isVisible());
            fillCustomRows(editor, {u"AB"_qs}, {u"End"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const auto action = ExecuteNewActionDialog(TActionType(kMsgBox), multi, false);
        QVERIFY(action);
        QCOMPARE(action->TimeoutLabel(), u"AB"_qs);
        QCOMPARE(action->TargetLabel(), u"$END"_qs);
    }

    // ---- notification ----

    void notificationTarget_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("start") << u"Start"_qs << u"$START"_qs;
        QTest::newRow("label") << u"lbl"_qs << u"lbl"_qs;
    }

    void notificationTarget()
    {
        QFETCH(QString, combo);
        QFETCH(QString, stored);
        EditorHarness harness;
        const auto action = harness.runNew(kNotification, {{u"CharsEdit"_qs, u"hello {#get name}"_qs}, {u"LabelCombo"_qs, combo}});
        QVERIFY(action);
        QCOMPARE(EditorHarness::mismatches(*action, {{u"text"_qs, u"hello {#get name}"_qs}, {u"targetLabel"_qs, stored}}),
                 QString());
        QCOMPARE(action->ActionType(), kNotification);
    }

    void notificationWarning_data()
    {
        QTest::addColumn<bool>("authorised");
        QTest::newRow("authorised") << true;
        QTest::newRow("refused") << false;
    }

    void notificationWarning()
    {
        QFETCH(bool, authorised);
        const std::unique_ptr<platform::FakePlatform> platform = platform::createFakePlatform();
        platform->fakeNotifier().setAuthorized(authorised);
        EditorContext().Platform = platform.get();
        EditorHarness harness;
        bool warned = false;
        harness.script([&warned](TMacroDlg& editor) {
            const auto* label = editor.findChild<QLabel*>(u"NotifWarnLbl"_qs);
            warned = label->isVisible() && editor.findChild<QLabel*>(u"WarnImg"_qs)->isVisible();
            QCOMPARE(label->text(), u"Notifications are disabled in the OS settings"_qs);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(TActionType(kNotification), multi, false));
        EditorContext().Platform = nullptr;
        QCOMPARE(warned, !authorised);
    }

    void messageKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("notification, control+return confirms") << kNotification << true << u"a"_qs;
        QTest::newRow("notification, return is a new line") << kNotification << false << u"a\r\nb"_qs;
        QTest::newRow("message box, control+return confirms") << kMsgBox << true << u"a"_qs;
        QTest::newRow("message box, return is a new line") << kMsgBox << false << u"a\r\nb"_qs;
    }

    void messageKeys()
    {
        QFETCH(int, kind);
        QFETCH(bool, control);
        QFETCH(QString, text);
        EditorHarness harness;
        harness.script([control](TMacroDlg& editor) {
            auto* field = editor.findChild<QWidget*>(u"CharsEdit"_qs);
            field->setFocus();
            QTest::keyClicks(field, u"a"_qs);
            QTest::keyClick(field, Qt::Key_Return, control ? Qt::ControlModifier : Qt::NoModifier);
            if (control)
                return; // confirmed: closing
            QVERIFY(editor.isVisible());
            QTest::keyClicks(field, u"b"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const auto action = ExecuteNewActionDialog(TActionType(kind), multi, false);
        QVERIFY(action);
        QCOMPARE(action->Text(), text);
    }
};

QTEST_MAIN(TestMessageDlgs)
#include "TestMessageDlgs.moc"
