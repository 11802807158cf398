// SPDX-License-Identifier: GPL-3.0-or-later
// The action clipboard between processes on a real X server, and a row dragged with the pointer: three rows
// copied arrive in another client (qvclip) equal, field by field (qvinspect dump); data offered by another
// client is pasted, garbage under the same target shows the paste error and changes nothing; a row dragged
// with xdotool moves and Ctrl+Z puts it back; nothing is left in the system temp folder.
#include "app/list/ActionClipboard.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
#include "app/list/MainActionList.h"
#include "app/MainWindow.h"
#include "app/shell/ProcessHooks.h"
#include "app/settings/Theme.h"
#include "engine/play/ActionKindIds.h"
#include "model/ClipboardStream.h"
#include "model/LeStream.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using test::xdotool;

namespace {

/// The "actions" of qvinspect's dump of a macro file (the clipboard stream has the same layout).
QJsonArray dumpedActions(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral(QVINSPECT_PATH), {QStringLiteral("dump"), path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object()[u"actions"].toArray();
}

/// The stored bytes of every action of the document, in order.
QByteArray documentBytes(const TMacroFile& doc)
{
    LeWriter out;
    for (const auto& a : doc.ActionList())
        a->SaveToStream(out);
    return out.data();
}

/// The macro files in a folder (a drag file among them would be one of ours).
QStringList macroFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.qvf")}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestClipboardX11 : public QObject
{
    Q_OBJECT

    test::TempHome m_home;
    QTemporaryDir m_work;
    std::unique_ptr<platform::PlatformServices> m_platform;
    test::FakeDialogService m_dialogs;
    TTheme m_theme;
    std::unique_ptr<TqvMainFMX> m_window;
    QStringList m_tempBefore;

    ActionListController& list() { return m_window->actionList().Controller(); }

    void append(int kind, int p1)
    {
        auto action = std::make_unique<TMacroAction>(&m_window->Document());
        action->SetActionType(TActionType(kind));
        action->SetParam1(p1);
        action->SetComment(QStringLiteral("row %1").arg(p1));
        const MacroActionList& actions = m_window->Document().ActionList();
        m_window->run().AppendAction(std::move(action), actions.Count() ? actions[actions.Count() - 1] : nullptr);
    }
    /// Runs qvclip while this process keeps serving the clipboard.
    bool runClip(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(QVCLIP_PATH), args);
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 20000)
            QTest::qWait(20);
        return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    /// Another client offers `file` under the private target; it serves until the next owner takes over.
    std::unique_ptr<QProcess> offer(const QString& file)
    {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(QVCLIP_PATH), {QStringLiteral("set"), QString(kClipboardFormat), file});
        if (!p->waitForReadyRead(20000) || !p->readAllStandardOutput().contains("owned"))
            return nullptr;
        QElapsedTimer t;
        t.start();
        while (!m_window->listCommands().clipboard().ClipboardHasActions() && t.elapsed() < 10000)
            QTest::qWait(20);
        return m_window->listCommands().clipboard().ClipboardHasActions() ? std::move(p) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_work.isValid());
        m_tempBefore = macroFiles(QDir::tempPath());
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, u"x11"_qs);
        BindProcessHooks(*m_platform);
        m_theme.Bind(*m_platform->appearance, true);
        m_theme.LoadResources();
        TMainWindowServices services;
        services.Platform = m_platform.get();
        services.Dialogs = &m_dialogs;
        services.Theme = &m_theme;
        services.Terminate = [] {};
        m_window = std::make_unique<TqvMainFMX>(std::move(services));
        m_window->setGeometry(20, 20, 900, 420);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->StartupDone, 10000);
        for (int i = 0; i < 5; ++i)
            append(i % 2 ? ak::KeyPress : ak::Wait, 100 + i);
    }
    void cleanupTestCase()
    {
        if (m_window)
            m_window->SetModified(false);
        m_window.reset();
        m_platform->appearance->setChangedHandler({});
        UnbindProcessHooks();
        m_platform.reset();
        // Nothing of the copies or the drag was left in the shared temp folder.
        QCOMPARE(macroFiles(QDir::tempPath()), m_tempBefore);
    }

    void threeRowsArriveInAnotherClient()
    {
        list().SelectRow(-1, false);
        for (int r : {1, 2, 3})
            list().AddRowToSelection(r);
        m_window->listCommands().EditCopyActExecute();
        const QString got = m_work.filePath(QStringLiteral("got.qvf"));
        QVERIFY(runClip({QStringLiteral("get"), QString(kClipboardFormat), got}));

        TMacroFile expected;
        for (int i : {1, 2, 3}) {
            auto a = std::make_unique<TMacroAction>(&expected);
            a->Assign(m_window->Document().ActionList()[i]);
            expected.ActionList().Add(std::move(a));
        }
        const QString want = m_work.filePath(QStringLiteral("want.qvf"));
        QVERIFY(expected.SaveToFile(want));
        const QJsonArray arrived = dumpedActions(got);
        QCOMPARE(arrived.size(), 3);
        QCOMPARE(arrived, dumpedActions(want));
        expected.Clear();
    }

    void pasteFromAnotherClient()
    {
        // The stream the other client got back, offered by it: pasted behind the last row.
        const int rows = list().RowCount();
        auto owner = offer(m_work.filePath(QStringLiteral("got.qvf")));
        QVERIFY(owner);
        list().SelectRow(rows - 1, true);
        m_window->listCommands().EditPasteActExecute();
        QCOMPARE(list().RowCount(), rows + 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_window->Document().ActionList()[rows + i]->IsEqual(m_window->Document().ActionList()[1 + i]));
        owner->kill();
        owner->waitForFinished(5000);
    }

    void garbageShowsTheErrorAndChangesNothing()
    {
        const QString junk = m_work.filePath(QStringLiteral("junk.bin"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x40\x4b\x4c\x00\x40\x4b\x4c\x00 not actions at all", 28));
        file.close();
        auto owner = offer(junk);
        QVERIFY(owner);
        const QByteArray before = documentBytes(m_window->Document());
        const std::size_t shown = m_dialogs.buttonsDialogs().size();
        list().SelectRow(0, true);
        m_window->listCommands().EditPasteActExecute();
        QCOMPARE(m_dialogs.buttonsDialogs().size(), shown + 1);
        QCOMPARE(m_dialogs.buttonsDialogs().back().Text, PasteErrorText());
        QCOMPARE(documentBytes(m_window->Document()), before);
        owner->kill();
        owner->waitForFinished(5000);
    }

    void dragARowAndUndo()
    {
        const QByteArray before = documentBytes(m_window->Document());
        TMacroAction* first = m_window->Document().ActionList()[0];
        ActionListView& view = m_window->actionList().ListView();
        const QRect row0 = view.visualRect(view.model()->index(0, 2));
        const QPoint press = view.viewport()->mapToGlobal(QPoint(row0.center().x(), row0.bottom() - 2));
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(press.x()), QString::number(press.y())}));
        QTest::qWait(100);
        QVERIFY(xdotool({u"mousedown"_qs, u"1"_qs}));
        QTest::qWait(100);
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(press.x()), QString::number(press.y() + 10)}));
        QTest::qWait(100);
        QVERIFY(xdotool({u"mouseup"_qs, u"1"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Document().ActionList()[0] != first, 5000);
        QCOMPARE(m_window->Document().ActionList()[1], first);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+z"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(documentBytes(m_window->Document()), before, 5000);
        // The drag wrote its file into the program's private folder only.
        QVERIFY(macroFiles(QDir::tempPath()) == m_tempBefore);
    }
};

QTEST_MAIN(TestClipboardX11)
#include "TestClipboardX11.moc"
