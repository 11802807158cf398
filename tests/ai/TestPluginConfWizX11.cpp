// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in wizard's real window configuring the Ollama engine: no server first, then the stand-in, one model
// ticked and downloaded. Leaves a picture of the model page in the build folder for the developer to look at.
#include "ai/OllamaEngine.h"
#include "ai/ui/PluginConfWiz.h"
#include "model/net/Internet.h"
#include "platform/fake/FakeDesktopServices.h"
#include "tests/support/AIStandIns.h"
#include "tests/support/FakeDialogService.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace qv;
using qv::test::AIStandIn;
using qv::test::FakeHttpResponse;

class TestPluginConfWizX11 : public QObject
{
    Q_OBJECT

private slots:
    void downloadsTheTickedModel();
};

void TestPluginConfWizX11::downloadsTheTickedModel()
{
    SetInternetSettings({});
    SetOllamaModels({});
    platform::FakeWorkspace workspace;
    qv::test::FakeDialogService dialogs;
    // Held in a pointer so that the redirection can be ended in the middle of the test.
    auto nowhere = std::make_unique<qv::test::ScopedAIServiceBase>(
        u"Ollama"_qs, u"http://127.0.0.1:%1"_qs.arg(qv::test::closedLoopbackPort()));
    auto engine = std::make_shared<TOllamaAIEngine>();
    TPluginConfWiz wiz(workspace, dialogs);
    wiz.PrepareDialog(engine);
    wiz.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wiz));
    auto* next = wiz.findChild<QPushButton*>(u"NextBtn"_qs);

    // No server: the download page.
    QCOMPARE(wiz.CurPage(), 1);
    QCOMPARE(next->text(), u"Next"_qs);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(workspace.openedUrls.size(), 1);
    QVERIFY(workspace.openedUrls.front().toString().endsWith(u"/download"_qs));

    // The server comes up with nothing installed: the model page at the next poll.
    nowhere.reset();
    qv::test::OllamaStandIn standIn;
    QVERIFY(standIn.ok());
    standIn.setInstalled({});
    FakeHttpResponse pull = AIStandIn::json(200, {});
    pull.chunks = {R"({"status":"pulling manifest"})"
                   "\n",
                   R"({"status":"pulling 6a0746a1ec1a","total":400,"completed":100})"
                   "\n",
                   R"({"status":"success"})"
                   "\n"};
    // The pause between the chunks keeps the middle one current long enough for the wait below to
    // see it: 100 of 400 is the expected 25%.
    pull.chunkDelayMs = 700;
    standIn.server.route("POST", "/api/pull", pull);
    QTRY_COMPARE_WITH_TIMEOUT(wiz.CurPage(), 2, 20000);

    auto* list = wiz.findChild<QListWidget*>();
    QVERIFY(list);
    QCOMPARE(list->count(), 31);
    QCOMPARE(list->item(10)->text(), u"Llama 3.2"_qs);
    bool linkShown = false;
    for (QLabel* label : wiz.findChildren<QLabel*>())
        linkShown = linkShown || (label->text() == u"More Models…"_qs && label->isVisible());
    QVERIFY(linkShown);
    QVERIFY(wiz.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/pluginconfwiz-models.png")));

    // Tick "Llama 3.2" with the keyboard and press OK.
    list->setFocus();
    // Row 10 was checked above to be "Llama 3.2"; the space key toggles the current row.
    list->setCurrentRow(10);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(list->item(10)->checkState(), Qt::Checked);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* percent = wiz.findChild<QLabel*>(u"ProgressLbl"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(percent->isVisible() && percent->text() == u"25%"_qs, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!wiz.isVisible(), 20000);
    QCOMPARE(wiz.result(), int(QDialog::Accepted));

    int pulls = 0;
    // Other requests, such as the wizard's own queries, are passed over. Exactly one pull may
    // remain, naming the one ticked model.
    for (const auto& r : standIn.server.requests())
        if (r.path == "/api/pull") {
            ++pulls;
            QCOMPARE(r.body, QByteArray(R"({"name":"llama3.2"})"));
        }
    QCOMPARE(pulls, 1);
    // After the download the global list must hold the new model, though the server reported
    // nothing installed at the start.
    const std::vector<TOllamaModel> models = OllamaModels();
    QCOMPARE(models.size(), std::size_t(1));
    QCOMPARE(models.front().ID, u"llama3.2"_qs);
    SetOllamaModels({});
}

QTEST_MAIN(TestPluginConfWizX11)
#include "TestPluginConfWizX11.moc"
