// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/FileMonitor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

// Runs the file monitor on real files in a temporary directory and checks which changes reach the
// handler. StartFileMonitoring adds an entry, and a check compares the file with what the entry
// waits for. An entry leaves the list once it is reported with Stop still set, and the timer runs
// as long as entries remain. Most tests call Check themselves instead of waiting for the timer, so
// the moment of each comparison is known. One test waits for the real timer, and the last replaces
// the measuring function and needs no files.
Q_DECLARE_METATYPE(TFileChange)

namespace {

// State of the file when monitoring starts, which fixes the reference value for later comparisons.
enum class Before { Missing, Small };
// What happens to the file between the first and the second check.
enum class Action { Nothing, Create, Grow, Remove, Touch, TouchAndRestore, Chmod, ChmodUnreadableAndGrow };

// The default mode truncates the file, while Append keeps its content. The file is closed on
// return, so the bytes have reached it before the next check. A failed QVERIFY leaves only this
// helper, and the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    QVERIFY(file.open(mode));
    file.write(bytes);
}

// Qt can set a file time only on an open file. ReadWrite opens it without truncating, so the size
// stays the same and only the time changes.
void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class TestFileMonitor : public QObject
{
    Q_OBJECT

private slots:
    void conditions_data();
    void conditions();
    void existingFileFiresAtTheFirstTickNotAtOnce();
    void handlerThatClearsStopFiresAgain();
    void sameNameTwice();
    void blankNameDoesNothing();
    void unmeasurableEntryWaitsAndOthersGoOn();

private:
    // Shared by all the tests and removed with the object, so each test needs a file name of its
    // own.
    QTemporaryDir m_dir;
};

void TestFileMonitor::conditions_data()
{
    QTest::addColumn<TFileChange>("change");
    QTest::addColumn<Before>("before");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("fires");
    QTest::newRow("exists: created") << TFileChange::Exists << Before::Missing << Action::Create << true;
    QTest::newRow("exists: still missing") << TFileChange::Exists << Before::Missing << Action::Nothing << false;
    QTest::newRow("not exists: removed") << TFileChange::NotExists << Before::Small << Action::Remove << true;
    QTest::newRow("not exists: still there") << TFileChange::NotExists << Before::Small << Action::Nothing << false;
    // A missing file counts as size 0, so one byte written is a change from 0 to 1.
    QTest::newRow("size: created with bytes") << TFileChange::Size << Before::Missing << Action::Create << true;
    QTest::newRow("size: grown") << TFileChange::Size << Before::Small << Action::Grow << true;
    QTest::newRow("size: removed") << TFileChange::Size << Before::Small << Action::Remove << true;
    QTest::newRow("size: unchanged") << TFileChange::Size << Before::Small << Action::Touch << false;
    // The new size must be noticed even though the permissions no longer let the owner open the
    // file.
    QTest::newRow("size: unreadable and grown")
        << TFileChange::Size << Before::Small << Action::ChmodUnreadableAndGrow << true;
    QTest::newRow("time: touched") << TFileChange::ModTime << Before::Small << Action::Touch << true;
    // The monitor compares values at each check and does not follow events, so a change undone
    // between two checks goes unseen.
    QTest::newRow("time: changed and restored")
        << TFileChange::ModTime << Before::Small << Action::TouchAndRestore << false;
    QTest::newRow("attributes: mode changed") << TFileChange::Attributes << Before::Small << Action::Chmod << true;
    // Growing alters size and time but not the mode, so an attribute entry must stay silent.
    QTest::newRow("attributes: grown") << TFileChange::Attributes << Before::Small << Action::Grow << false;
}

void TestFileMonitor::conditions()
{
    QFETCH(TFileChange, change);
    QFETCH(Before, before);
    QFETCH(Action, action);
    QFETCH(bool, fires);
    // The row name gives each row its own file. Colons are replaced because some file systems
    // refuse them: "size: grown" becomes "size_ grown".
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u':', u'_'));
    QFile::remove(path);
    if (before == Before::Small)
        writeBytes(path, "12345");
    // Invalid when the file is missing. Only the touch actions use it, and their rows start with
    // an existing file.
    const QDateTime original = QFileInfo(path).lastModified();

    TFileMonitor monitor;
    QStringList fired;
    monitor.SetOnFileChange([&](TFileMonitor&, const QString& name, bool&) { fired.append(name); });
    // The blanks around the name must be trimmed, because the handler is later expected to get the
    // bare path.
    monitor.StartFileMonitoring(u"  "_qs + path + u" "_qs, change);
    QVERIFY(monitor.IsTimerActive());
    // Nothing has changed yet, so this check must stay silent. The exception is NotExists on a
    // missing file, which is a state that already holds and needs no change.
    monitor.Check();
    QCOMPARE(fired.size(), change == TFileChange::NotExists && before == Before::Missing ? 1 : 0);

    switch (action) {
    case Action::Nothing: break;
    case Action::Create: writeBytes(path, "x"); break;
    case Action::Grow: writeBytes(path, "678", QIODevice::Append); break;
    case Action::Remove: QVERIFY(QFile::remove(path)); break;
    // A full hour is far more than the coarsest file time step, so the difference cannot be
    // rounded away.
    case Action::Touch: setModified(path, original.addSecs(-3600)); break;
    case Action::TouchAndRestore:
        setModified(path, original.addSecs(-3600));
        setModified(path, original);
        break;
    case Action::Chmod: QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner)); break;
    case Action::ChmodUnreadableAndGrow:
        writeBytes(path, "678", QIODevice::Append);
        QVERIFY(QFile::setPermissions(path, {}));
        break;
    }
    monitor.Check();
    QCOMPARE(fired, fires ? QStringList{path} : QStringList{});
    // A reported entry is gone (the handler left Stop set); an unreported one keeps the timer running.
    QCOMPARE(monitor.Entries().size(), fires ? 0u : 1u);
    QCOMPARE(monitor.IsTimerActive(), !fires);
    // Gives write access back so that the directory can be cleaned up. The result is ignored
    // because after Remove there is no file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestFileMonitor::existingFileFiresAtTheFirstTickNotAtOnce()
{
    const QString path = m_dir.filePath(u"present"_qs);
    writeBytes(path, "x");
    TFileMonitor monitor;
    QCOMPARE(monitor.IntervalMs(), 1000);
    int fired = 0;
    monitor.SetOnFileChange([&](TFileMonitor&, const QString&, bool&) { ++fired; });
    QElapsedTimer clock;
    clock.start();
    monitor.StartFileMonitoring(path, TFileChange::Exists);
    // The condition already holds, but the handler must not be called from inside
    // StartFileMonitoring.
    QCOMPARE(fired, 0);
    // Runs the event loop while waiting, without which the timer could not fire. The 5 seconds
    // leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 5000);
    // 900 rather than 1000, because Qt's coarse timers may fire slightly early.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(!monitor.IsTimerActive());
}

void TestFileMonitor::handlerThatClearsStopFiresAgain()
{
    const QString path = m_dir.filePath(u"again"_qs);
    writeBytes(path, "x");
    TFileMonitor monitor;
    int fired = 0;
    monitor.SetOnFileChange([&](TFileMonitor&, const QString&, bool& stop) {
        ++fired;
        // Stop arrives set. Clearing it keeps the entry, and since the file still exists, each of
        // the three checks fires again.
        stop = false;
    });
    monitor.StartFileMonitoring(path, TFileChange::Exists);
    monitor.Check();
    monitor.Check();
    monitor.Check();
    QCOMPARE(fired, 3);
    QVERIFY(monitor.IsTimerActive());
}

void TestFileMonitor::sameNameTwice()
{
    const QString path = m_dir.filePath(u"twice"_qs);
    QFile::remove(path);
    TFileMonitor monitor;
    int fired = 0;
    monitor.SetOnFileChange([&](TFileMonitor&, const QString&, bool&) { ++fired; });
    monitor.StartFileMonitoring(path, TFileChange::Size); // reference 0
    writeBytes(path, "abc");
    monitor.StartFileMonitoring(path, TFileChange::Size); // reference 3
    // The first entry compares 0 with 3, fires and is removed. The second compares 3 with 3 and
    // stays, so each entry keeps its own reference.
    monitor.Check();
    QCOMPARE(fired, 1);
    QCOMPARE(monitor.Entries().size(), 1u);
    QCOMPARE(monitor.Entries().front().Value, 3);

    monitor.StartFileMonitoring(path, TFileChange::Exists);
    // One call removes a single entry, searching from the end, so Exists goes and the older Size
    // entry remains.
    monitor.StopFileMonitoring(path); // the later entry
    QCOMPARE(monitor.Entries().size(), 1u);
    QCOMPARE(monitor.Entries().front().Change, TFileChange::Size);
    // Starting trims the name but stopping does not, so a name with a leading blank matches no
    // entry.
    monitor.StopFileMonitoring(u" "_qs + path); // exact names only
    QCOMPARE(monitor.Entries().size(), 1u);
    monitor.StopFileMonitoring(path);
    QVERIFY(monitor.Entries().empty());
    QVERIFY(!monitor.IsTimerActive());
}

void TestFileMonitor::blankNameDoesNothing()
{
    TFileMonitor monitor;
    monitor.StartFileMonitoring(u"   "_qs, TFileChange::Exists);
    QVERIFY(monitor.Entries().empty());
    QVERIFY(!monitor.IsTimerActive());
}

void TestFileMonitor::unmeasurableEntryWaitsAndOthersGoOn()
{
    TFileMonitor monitor;
    bool readable = false;
    // An empty result means the value could not be read, which differs from a file that is
    // missing. The lambda holds readable by reference, so changing it later affects the next
    // check.
    monitor.SetMeasure([&](const QString& name, TFileChange) -> std::optional<qint64> {
        if (name == u"locked"_qs && !readable)
            return std::nullopt;
        return 1;
    });
    QStringList fired;
    monitor.SetOnFileChange([&](TFileMonitor&, const QString& name, bool&) { fired.append(name); });
    monitor.StartFileMonitoring(u"locked"_qs, TFileChange::Exists);
    monitor.StartFileMonitoring(u"free"_qs, TFileChange::Exists);
    // The locked entry comes first in the list. It must neither fire nor be dropped, and it must
    // not keep the entry behind it from being checked.
    monitor.Check();
    QCOMPARE(fired, QStringList{u"free"_qs});
    QVERIFY(monitor.IsTimerActive());
    readable = true;
    monitor.Check();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(fired, (QStringList{u"free"_qs, u"locked"_qs}));
    QVERIFY(!monitor.IsTimerActive());
}

QTEST_GUILESS_MAIN(TestFileMonitor)
#include "TestFileMonitor.moc"
