// SPDX-License-Identifier: GPL-3.0-or-later
// Commands over many rows through the main window (offscreen, fake platform): the window's refresh (caption,
// status bar with the play-time estimate, command states) runs once per command, not once per row, and a long
// paste paints its progress in the status bar while it runs; the status bar counts every selection.
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionClipboard.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"
#include "app/document/FileCommands.h"
#include "app/list/ListCommands.h"
#include "model/ClipboardStream.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

/// Loads `count` actions into the window: blocks of a labelled wait, clicks and key presses closed by a
/// repeat back to the label (copies share the label's name, as pasted copies do).
void loadActions(WindowFixture& f, int count)
{
    const QString path = AppDataPath() + u"bulk.qvf"_s;
    TMacroFile file;
    for (int i = 0; i < count; ++i) {
        auto a = std::make_unique<TMacroAction>(&file);
        const int slot = i % 20;
        a->SetActionType(TActionType(slot == 0 ? ak::Wait : slot == 19 ? ak::RepeatFromLabel
                                                       : slot % 2 ? ak::MouseClick : ak::KeyPress));
        if (slot == 0)
            a->SetLabelName(u"Start"_s);
        if (slot == 19) {
            a->SetParam1(1);
            a->SetDelay(MakeLong(2, 1));
            a->SetText(u"Start"_s);
        }
        file.ActionList().Add(std::move(a));
    }
    QVERIFY(file.SaveToFile(path, true));
    f.window->files().LoadFromFile(path);
    QCOMPARE(f.window->run().RowCount(), count);
}

/// Triggers a command once the window enabled it (the states follow a selection change on the next turn).
void trigger(WindowFixture& f, const char* name)
{
    QAction* a = f.window->listCommands().EditCommand(QLatin1String(name));
    QVERIFY2(a != nullptr, name);
    QTRY_VERIFY2(a->isEnabled(), name);
    a->trigger();
}

/// Every row copied, the last one current.
void copyAll(WindowFixture& f)
{
    trigger(f, "SelectAllAct");
    trigger(f, "EditCopyAct");
    ActionListController& list = f.window->actionList().Controller();
    list.SelectRow(list.RowCount() - 1, true);
}

/// Records the texts a label shows whenever it is painted.
class PaintedTexts : public QObject
{
public:
    explicit PaintedTexts(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            texts << m_label->text();
        return false;
    }

private:
    QLabel* m_label;
};

} // namespace

class TestMainWindowBulkEdit : public QObject
{
    Q_OBJECT

private slots:
    void commandsRefreshTheWindowOncePerCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("undoCaption");
        QTest::addColumn<QString>("redoCaption");
        // The captions are brought up to date once, at the end of the command's list update.
        QTest::newRow("paste") << u"paste"_s << 1200 << u"Undo \"Paste\""_s << u"Redo"_s;
        QTest::newRow("delete the pasted rows") << u"delete"_s << 600 << u"Undo \"Delete\""_s << u"Redo"_s;
        QTest::newRow("undo the paste") << u"undo"_s << 600 << u"Undo"_s << u"Redo \"Paste\""_s;
        QTest::newRow("redo the paste") << u"redo"_s << 1200 << u"Undo \"Paste\""_s << u"Redo"_s;
        QTest::newRow("paste after cut") << u"cut paste"_s << 600 << u"Undo \"Paste\""_s << u"Redo"_s;
    }

    void commandsRefreshTheWindowOncePerCommand()
    {
        QFETCH(QString, command);
        QFETCH(int, rowsAfter);
        QFETCH(QString, undoCaption);
        QFETCH(QString, redoCaption);
        WindowFixture f(QStringList{u"-hidden"_s});
        loadActions(f, 600);
        copyAll(f);
        if (command == u"cut paste")
            trigger(f, "EditCutAct");
        if (command != u"paste" && command != u"cut paste")
            trigger(f, "EditPasteAct");
        if (command == u"redo")
            f.window->Command(TCommand::Undo)->trigger();

        QSignalSpy refreshes(f.window.get(), &TqvMainFMX::uiUpdated);
        if (command == u"paste" || command == u"cut paste")
            trigger(f, "EditPasteAct");
        else if (command == u"delete")
            trigger(f, "DelAct");
        else if (command == u"undo")
            f.window->Command(TCommand::Undo)->trigger();
        else
            f.window->Command(TCommand::Redo)->trigger();
        QCOMPARE(f.window->run().RowCount(), rowsAfter);
        // A handful for the command (its own refresh, the modified flag, the end of the list update), none per row.
        QVERIFY2(refreshes.count() <= 4, qPrintable(QString::number(refreshes.count())));
        // The refresh the command's selection change asked for on the next turn would repeat the command's own.
        const int byCommand = refreshes.count();
        QCoreApplication::processEvents();
        QCOMPARE(refreshes.count(), byCommand);
        // The status bar tells the final state.
        QCOMPARE(f.window->statusLabel(StatusLabel::Count)->text().section(u' ', 0, 0), QString::number(rowsAfter));
        QCOMPARE(f.window->Command(TCommand::Undo)->text(), undoCaption);
        QCOMPARE(f.window->Command(TCommand::Redo)->text(), redoCaption);
        QCOMPARE(f.window->Command(TCommand::Undo)->isEnabled(), undoCaption != u"Undo"_s);
        QCOMPARE(f.window->Command(TCommand::Redo)->isEnabled(), redoCaption != u"Redo"_s);
    }

    // A paste selects its rows; Select all, a click and a Shift+Down each change the selection, and the
    // count follows each of them (a single row is no selection to count).
    void statusCountsEverySelection()
    {
        WindowFixture f(QStringList{});
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        loadActions(f, 40);
        copyAll(f);
        trigger(f, "EditPasteAct");
        QLabel* count = f.window->statusLabel(StatusLabel::Count);
        const auto selectedText = [](int rows, int selected) {
            return FormatUiText(UiText(690), {QString::number(rows), QString::number(selected)});
        };
        QTRY_COMPARE(count->text(), selectedText(80, 40));

        trigger(f, "SelectAllAct");
        QTRY_COMPARE(count->text(), selectedText(80, 80));

        ActionListView& view = f.window->actionList().ListView();
        const QPoint row = view.visualRect(view.Model()->index(3, ActionListController::ActCol)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row);
        QTRY_COMPARE(count->text(), FormatUiText(UiText(691), {u"80"_s}));

        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QTRY_COMPARE(count->text(), selectedText(80, 2));
    }

    /// Copied rows carry the window's relative-mouse setting in the stream's header, as playback would use it.
    void copiedRowsCarryTheRelativeMouseSetting_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("relative") << true;
        QTest::newRow("absolute") << false;
    }
    void copiedRowsCarryTheRelativeMouseSetting()
    {
        QFETCH(bool, relative);
        WindowFixture f(QStringList{u"-hidden"_s});
        loadActions(f, 3);
        QVERIFY(!f.doc().RelativeMouseMove());
        f.window->settings().RelativeMouseMove = relative;
        trigger(f, "SelectAllAct");
        const QByteArray stream = f.window->listCommands().clipboard().WriteSelectionToStream();
        TMacroFile owner;
        const StagedActions staged = ReadClipboardStream(stream, &owner);
        QVERIFY(staged.ok());
        QCOMPARE(staged.Header.RelativeMode, relative);
    }

    void longPastePaintsItsProgress()
    {
        WindowFixture f(QStringList{});
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const int count = kPasteProgressFrom + 2 * kPasteProgressStep;
        loadActions(f, count);
        copyAll(f);
        QLabel* state = f.window->statusLabel(StatusLabel::State);
        QLabel* rows = f.window->statusLabel(StatusLabel::Count);
        PaintedTexts stateTexts(state);
        PaintedTexts rowTexts(rows);
        trigger(f, "EditPasteAct");
        QCOMPARE(f.window->run().RowCount(), 2 * count);
        // Painted while the paste ran, every kPasteProgressStep actions: the share done and the rows so far.
        const QStringList shares = stateTexts.texts.filter(u"%"_s);
        QCOMPARE(shares.size(), count / kPasteProgressStep);
        QCOMPARE(shares.constFirst(), QString::number(std::lround(kPasteProgressStep * 100.0 / count)) + u'%');
        QCOMPARE(shares.constLast(), u"100%"_s);
        QVERIFY(rowTexts.texts.size() >= shares.size());
        // Afterwards the window's own texts: idle, and the new count.
        QTRY_COMPARE(state->text(), QString());
        QCOMPARE(rows->text().section(u' ', 0, 0), QString::number(2 * count));
    }
};

QTEST_MAIN(TestMainWindowBulkEdit)
#include "TestMainWindowBulkEdit.moc"
