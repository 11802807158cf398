// SPDX-License-Identifier: GPL-3.0-or-later
// The program's input box and file panels, driven as a user would under X11.
#include "app/shell/QtDialogService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace qv;

namespace {

/// Runs `act` on the first modal dialog of type D once it shows.
template <typename D>
void whenShown(std::function<void(D&)> act)
{
    // Polling is needed because the service calls below block until their dialog closes, so the
    // helper must be armed before the call and act from inside the dialog's event loop. The timer
    // has no parent and frees itself on the tick that finds the dialog.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped first so that events run by `act` cannot start it a second time. The deletion is
        // deferred because this lambda belongs to the timer's connection and is still running.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

} // namespace

class TestQtDialogService : public QObject
{
    Q_OBJECT

private:
    QtDialogService m_service;

private slots:
    void savePanel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("fileName"); // empty: none
        QTest::newRow("suffix added") << "report" << true << "report.txt";
        QTest::newRow("own suffix kept") << "data.csv" << true << "data.csv";
        QTest::newRow("cancel") << "report" << false << "";
    }

    void savePanel()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(QString, fileName);
        // A fresh, empty directory for each row, so the typed name cannot match an existing file.
        QTemporaryDir dir;
        whenShown<QFileDialog>([typed, accept](QFileDialog& panel) {
            // This is the object name inside Qt's own file dialog; a native platform panel would
            // have no such child.
            auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            QTest::keyClicks(name, typed);
            if (accept)
                QTest::keyClick(name, Qt::Key_Return);
            else
                QTest::keyClick(name, Qt::Key_Escape);
        });
        const std::optional<QString> path =
            m_service.ShowSaveDlg({QStringLiteral("Save variable"), QStringLiteral("Text files (*.txt)"), dir.path(),
                                   QStringLiteral("txt"), QString()});
        if (fileName.isEmpty()) {
            // Cancelling must give no value at all, not an empty string.
            QVERIFY(!path);
        } else {
            QVERIFY(path);
            QCOMPARE(*path, dir.filePath(fileName));
        }
    }

    void openPanelCancelled()
    {
        QTemporaryDir dir;
        whenShown<QFileDialog>([](QFileDialog& panel) { panel.reject(); });
        QVERIFY(!m_service.ShowOpenDlg({QStringLiteral("Open"), QString(), dir.path(), QString(), QString()}));
    }

    void inputBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void inputBox()
    {
        QFETCH(bool, accept);
        QString prompt;
        // Capturing `prompt` by reference works because it outlives the blocking call below. The
        // label is copied now and compared after the box has closed.
        whenShown<QInputDialog>([accept, &prompt](QInputDialog& box) {
            prompt = box.labelText();
            auto* edit = box.findChild<QLineEdit*>();
            QVERIFY(edit);
            // Typing over the selection replaces whatever the box starts with, so the answer is
            // exactly "counter".
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("counter"));
            QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        const std::optional<QString> answer =
            m_service.ShowInputBox({QStringLiteral("New variable"), QStringLiteral("Variable name:"), QStringLiteral("x")});
        QCOMPARE(prompt, QStringLiteral("Variable name:"));
        QCOMPARE(answer, accept ? std::optional<QString>(QStringLiteral("counter")) : std::nullopt);
    }
};

// Runs each private slot under a QApplication; a slot with a `_data` partner runs once per row.
QTEST_MAIN(TestQtDialogService)
#include "TestQtDialogService.moc"
