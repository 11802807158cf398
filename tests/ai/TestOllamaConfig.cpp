// SPDX-License-Identifier: GPL-3.0-or-later
// The Ollama engine's configuration dialogue (option page, answer, deletes and downloads) against the stand-in.
#include "ai/OllamaEngine.h"
#include "model/net/Internet.h"
#include "tests/support/AIStandIns.h"

#include <QMutex>
#include <QTest>
#include <QXmlStreamReader>

#include <future>

using namespace qv;
using qv::test::AIStandIn;
using qv::test::FakeHttpResponse;
using qv::test::OllamaStandIn;

// Lets QTest carry a whole canned reply as a table column, as configure_data() does.
Q_DECLARE_METATYPE(FakeHttpResponse)

namespace {

/// The stand-in with `ids` installed, the engine with its models read and its progress recorded.
struct Fixture {
    // Declared before the engine, so it is built first and destroyed last: the server is there for
    // the engine's whole life.
    OllamaStandIn standIn;
    TOllamaAIEngine engine;
    // ConfigurePython() may run on another thread while the test polls progress(), as in
    // cancelDuringSlowStream().
    QMutex mutex;
    QList<int> percents; // guarded by mutex; of the download lines (AMax 100)
    explicit Fixture(const QStringList& ids = {u"llama3.2:latest"_qs})
    {
        standIn.setInstalled(ids);
        // The default answer to a delete is success; failedDeleteKeepsTheModel() sets its own
        // route over it.
        standIn.server.route("DELETE", "/api/delete", AIStandIn::json(200, ""));
        (void)engine.LoadModels(true);
        engine.SetProgressCallback(
            [this](int pos, int max, const QString&) {
                // Reports with another maximum are dropped, so that the tests can compare the
                // exact list of percentages.
                if (max == 100) {
                    const QMutexLocker lock(&mutex);
                    percents << pos;
                }
                return true;
            },
            0);
    }
    // The model list is global, not part of the engine, so it would otherwise outlive this fixture
    // and be seen by the next one.
    ~Fixture() { SetOllamaModels({}); }
    [[nodiscard]] QStringList ids() const
    {
        QStringList out;
        for (const TOllamaModel& m : OllamaModels())
            out << m.ID;
        return out;
    }
    // Gives the bodies of the recorded requests with this method, so its size also serves as a
    // count of downloads (POST) or deletes (DELETE).
    [[nodiscard]] QList<QByteArray> requests(const QByteArray& method) const
    {
        QList<QByteArray> bodies;
        for (const auto& r : standIn.server.requests())
            if (r.method == method)
                bodies << r.body;
        return bodies;
    }
    // Returns a copy made under the lock, so the caller can look at it while the callback goes on
    // adding. Not const, because locking changes the mutex.
    [[nodiscard]] QList<int> progress()
    {
        const QMutexLocker lock(&mutex);
        return percents;
    }
};

// Builds a reply whose body is sent piece by piece. The pieces need not end at line ends, which is
// how the tests cut a JSON line in two.
FakeHttpResponse stream(const QList<QByteArray>& chunks, int status = 200, int delayMs = 20)
{
    FakeHttpResponse r = AIStandIn::json(status, {});
    r.chunks = chunks;
    r.chunkDelayMs = delayMs;
    return r;
}

/// The items of the page's check-list and its states, read back as a reader of the page would.
struct Page {
    // Stays false until the whole page has been read without an XML error.
    bool wellFormed = false;
    QString title;
    QString states;
    QStringList items;
    QString link;
};

// Walks the direct children of the root element. Each branch must consume its element to the end
// tag, or the next readNextStartElement() would go down into it and stop the loop early.
Page readPage(const QString& xml)
{
    Page page;
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement()) {
        // The root itself: going on without consuming it makes the next call step into its
        // children.
        if (reader.name() == u"xml")
            continue;
        if (reader.name() == u"title") {
            page.title = reader.readElementText();
        } else if (reader.name() == u"mslist") {
            // The attributes have to be read before the text, because readElementText() moves the
            // reader on to the end tag.
            page.states = reader.attributes().value(u"states"_qs).toString();
            // The position in this list is the row number used in the states: "10=1" says that
            // items[10] is checked.
            page.items = reader.readElementText().split(u';');
        } else {
            page.link = reader.attributes().value(u"link"_qs).toString();
            reader.skipCurrentElement();
        }
    }
    // The loop ends in the same way at the end of the root and at an error, so only this check
    // tells the two apart.
    page.wellFormed = !reader.hasError();
    return page;
}

} // namespace

class TestOllamaConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row. The model list is global, so it is emptied here even if an
    // earlier test left something in it.
    void init()
    {
        SetInternetSettings({});
        SetOllamaModels({});
    }
    void pullReader_data();
    void pullReader();
    void texts();
    void optionPage_data();
    void optionPage();
    void answer_data();
    void answer();
    void configure_data();
    void configure();
    void refusedPullInstallsNothing();
    void confirmingThePageDeletesOnlyWhatWasUnchecked_data();
    void confirmingThePageDeletesOnlyWhatWasUnchecked();
    void emptyChoiceDeletesEverything();
    void failedDeleteKeepsTheModel();
    void cancelDuringSlowStream_data();
    void cancelDuringSlowStream();
    void allInstalledIsNotConfigurable();
    void hangingServerCheckEndsOnCancel();
};

// Each row gives the pieces as they arrive, the percentages expected from them and the expected
// error, empty if none.
void TestOllamaConfig::pullReader_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<QString>("error");
    const QByteArray manifest = R"({"status":"pulling manifest"})"
                                "\n";
    // 100 of 400 gives 25 and 400 of 400 gives 100; the manifest and success lines have no total
    // and report nothing.
    QTest::newRow("lines in one piece")
        << QList<QByteArray>{manifest + R"({"status":"pulling abc","total":400,"completed":100})"
                                        "\n"
                                        R"({"status":"pulling abc","total":400,"completed":400})"
                                        "\n"
                                        R"({"status":"success"})"
                                        "\n"}
        << QList<int>{25, 100} << QString();
    // The cut falls inside the number: "40" and "0" must be joined to 400 before parsing. The
    // values are also JSON strings here instead of numbers, and still give 100 of 400 = 25.
    QTest::newRow("a progress line split in two")
        << QList<QByteArray>{R"({"status":"downloading","total":"40)", R"(0","completed":"100"})"
                                                                      "\n"}
        << QList<int>{25} << QString();
    // With no total there is nothing to divide by, so no percentage is reported, and this is no
    // error.
    QTest::newRow("pulling without total") << QList<QByteArray>{R"({"status":"pulling abc","completed":5})"
                                                                "\n"}
                                           << QList<int>{} << QString();
    QTest::newRow("an error line") << QList<QByteArray>{manifest, R"({"error":"pull model manifest: file does not exist"})"
                                                                  "\n"}
                                   << QList<int>{} << u"pull model manifest: file does not exist"_qs;
    QTest::newRow("an error line split in two")
        << QList<QByteArray>{manifest + R"({"err)", R"(or":"no space left"})"
                                                    "\n"}
        << QList<int>{} << u"no space left"_qs;
    // No line feed ever completes this line, so the error comes out only if finish() handles the
    // rest of the buffer.
    QTest::newRow("the last line without its line feed") << QList<QByteArray>{manifest, R"({"error":"gone"})"}
                                                         << QList<int>{} << u"gone"_qs;
    // Plain text, an array and an empty line are passed over without failing the download; the
    // object after them still counts, 1 of 2 = 50.
    QTest::newRow("lines that are no object are skipped")
        << QList<QByteArray>{"garbage\n[1,2]\n\n" R"({"status":"pulling x","total":2,"completed":1})"
                             "\n"}
        << QList<int>{50} << QString();
}

// Feeds the pieces one by one, as a transfer would. failed() has to agree with error(): it is true
// exactly when there is a text.
void TestOllamaConfig::pullReader()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<int>, percents);
    QFETCH(QString, error);
    TOllamaPullReader reader;
    QList<int> seen;
    reader.onProgress = [&](int percent) { seen << percent; };
    for (const QByteArray& chunk : chunks)
        reader.feed(chunk);
    reader.finish();
    QCOMPARE(seen, percents);
    QCOMPARE(reader.failed(), !error.isEmpty());
    QCOMPARE(reader.error(), error);
}

// The first argument picks the language, here 0 for English and 7 for German; the second picks the
// text.
void TestOllamaConfig::texts()
{
    QCOMPARE(OllamaText(0, 1), u"Deleting…"_qs);
    QCOMPARE(OllamaText(7, 1), u"Lösche…"_qs);
    QCOMPARE(OllamaText(7, 6), u"Mehr Modelle…"_qs);
    QVERIFY(OllamaText(0, 5).startsWith(u"This extension requires installation of the \"Ollama\" component.\r\r"_qs));
    QVERIFY(OllamaText(7, 8).startsWith(u"Kein Sprachmodell wurde ausgewählt.\r\r"_qs));
    QVERIFY(OllamaText(0, 9).startsWith(u"https://"_qs));
    QCOMPARE(OllamaText(0, 4), QString());

    OllamaStandIn standIn;
    TOllamaAIEngine engine;
    QString uri, msg;
    // Both output strings are filled even though the check succeeds.
    QVERIFY(engine.IsNeededAppInstalled(7, uri, msg));
    QCOMPARE(msg, OllamaText(7, 5));
    QVERIFY(uri.startsWith(u"https://"_qs));
}

// The page lists 31 catalogue rows, numbered 0 to 30, and then one row for each installed model
// that matches none of them. Those extra rows are numbered from 31 in the order of installation,
// so two of them give 31 and 32.
void TestOllamaConfig::optionPage_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("extraItems");
    QTest::addColumn<QStringList>("checkedPairs");

    // "llama3.2:latest" is catalogue row 10 and ticks it; "qwen3:8b" has no row there, so it is
    // added as row 31 under a readable name, "Qwen3 8b".
    QTest::newRow("a catalogue model and another one")
        << QStringList{u"llama3.2:latest"_qs, u"qwen3:8b"_qs} << QStringList{u"Qwen3 8b"_qs}
        << QStringList{u"10=1"_qs, u"31=1"_qs};
    // The server's name holds the characters of the markup: they stay the name's own.
    QTest::newRow("a name with markup characters")
        << QStringList{uR"(x<&\"y:1)"_qs} << QStringList{uR"(X<&"y 1)"_qs} << QStringList{u"31=1"_qs};
    QTest::newRow("nothing installed") << QStringList{} << QStringList{} << QStringList{};
    // A catalogue id with another tag is no catalogue row: it gets a row of its own, checked.
    QTest::newRow("tagged models")
        << QStringList{u"llama3.1:8b"_qs, u"mistral-nemo:latest"_qs, u"llama3.2:latest"_qs}
        << QStringList{u"Llama3.1 8b"_qs, u"Mistral-nemo latest"_qs} << QStringList{u"10=1"_qs, u"31=1"_qs, u"32=1"_qs};
}

void TestOllamaConfig::optionPage()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, extraItems);
    QFETCH(QStringList, checkedPairs);
    Fixture f(installed);
    QVERIFY(f.standIn.ok());

    const Page page = readPage(f.engine.GetOptsUI(0));
    QVERIFY(page.wellFormed);
    QCOMPARE(page.title, OllamaText(0, 7));
    QCOMPARE(page.link, OllamaText(0, 9));
    // Fixed numbers on purpose: a change to the catalogue's length or to the place of Llama 3.2
    // must be carried over here and to the pairs in the table.
    QCOMPARE(page.items.size(), 31 + extraItems.size());
    QCOMPARE(page.items.at(10), u"Llama 3.2"_qs);
    QCOMPARE(page.items.mid(31), extraItems);
    // Only the checked pairs are compared; they come in row order, so 10 stands before 31 whatever
    // the order of installation.
    QStringList checked;
    for (const QString& pair : page.states.split(u';'))
        if (pair.endsWith(u"=1"_qs))
            checked << pair;
    QCOMPARE(checked, checkedPairs);
}

// In an answer, "|" separates the pairs and ";" the names within one. Pair 1 holds the chosen
// models.
void TestOllamaConfig::answer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("selected");
    // Without a pair 1 the answer is still accepted, and the selection is empty.
    QTest::newRow("no list pair") << u"2=x"_qs << QStringList{};
    QTest::newRow("empty answer") << QString() << QStringList{};
    // Three ways to resolve a name: "llama 3.2" matches an installed model regardless of case and
    // gives its full id, "Mistral" gives the catalogue id, and "my:model" matches nothing and is
    // taken as it stands.
    QTest::newRow("installed name, catalogue name, other text")
        << u"1=llama 3.2;Mistral;my:model|2=0"_qs << QStringList{u"llama3.2:latest"_qs, u"mistral"_qs, u"my:model"_qs};
    // Inside the outer quotes "|" is an ordinary character and a doubled quote stands for one. The
    // value is therefore a|b;c" and splits at the semicolon into a|b and c".
    QTest::newRow("a quoted pair") << u"\"1=a|b;c\"\"\""_qs << QStringList{u"a|b"_qs, u"c\""_qs};
}

void TestOllamaConfig::answer()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, selected);
    // The default fixture has llama3.2:latest installed, which the row with the installed name
    // relies on.
    Fixture f;
    QVERIFY(f.engine.SetOptsValues(answer));
    QCOMPARE(f.engine.SelectedModels(), selected);
}

void TestOllamaConfig::configure_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<FakeHttpResponse>("pull");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<QString>("error");
    // How many download requests the server must have seen; a failed download counts too.
    QTest::addColumn<int>("pulls");

    const QStringList installedOnly{u"llama3.2:latest"_qs};
    // A downloaded model is listed under the id that was requested, without a tag.
    const QStringList added{u"llama3.2:latest"_qs, u"mistral"_qs};
    // The second progress line is cut inside the key "completed". Once joined it gives 100 of 400
    // = 25, then 400 of 400 = 100.
    QTest::newRow("a chunked download")
        << u"1=Llama 3.2;Mistral"_qs
        << stream({R"({"status":"pulling manifest"})"
                   "\n"
                   R"({"status":"pulling 6a0746a1ec1a","total":400,"comp)",
                   R"(leted":100})"
                   "\n",
                   R"({"status":"pulling 6a0746a1ec1a","total":400,"completed":400})"
                   "\n"
                   R"({"status":"success"})"
                   "\n"})
        << added << QList<int>{25, 100} << QString() << 1;
    // The download succeeds without a single percentage: the model is added, and the progress list
    // stays empty.
    QTest::newRow("pulling without total") << u"1=Llama 3.2;Mistral"_qs
                                           << stream({R"({"status":"pulling abc"})"
                                                      "\n",
                                                      R"({"status":"success"})"
                                                      "\n"})
                                           << added << QList<int>{} << QString() << 1;
    // The HTTP status is 200 here, so the failure shows only in the body. The model must not be
    // added.
    QTest::newRow("an error line split over two pieces")
        << u"1=Llama 3.2;Mistral"_qs << stream({R"({"status":"pulling manifest"})"
                                                "\n"
                                                R"({"error":"pull model)",
                                                R"( manifest: file does not exist"})"
                                                "\n"})
        << installedOnly << QList<int>{} << u"pull model manifest: file does not exist"_qs << 1;
    // For an error status the message comes from the "error" member of the JSON body.
    QTest::newRow("status 500") << u"1=Llama 3.2;Mistral"_qs << AIStandIn::json(500, R"({"error":"boom"})")
                                << installedOnly << QList<int>{} << u"boom"_qs << 1;
    QTest::newRow("status 400") << u"1=Llama 3.2;Mistral"_qs << AIStandIn::json(400, R"({"error":"invalid model name"})")
                                << installedOnly << QList<int>{} << u"invalid model name"_qs << 1;
    // The display name leads to the installed model, so nothing is downloaded and the reply in
    // this row is never used.
    QTest::newRow("the installed model chosen by its name") << u"1=Llama 3.2"_qs << AIStandIn::json(200, "")
                                                            << installedOnly << QList<int>{} << QString() << 0;
}

// ConfigurePython() returns true in the failing rows as well. Whether a download worked shows only
// in the model list and in the last error.
void TestOllamaConfig::configure()
{
    QFETCH(QString, answer);
    QFETCH(FakeHttpResponse, pull);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, percents);
    QFETCH(QString, error);
    QFETCH(int, pulls);
    Fixture f;
    QVERIFY(f.standIn.ok());
    f.standIn.server.route("POST", "/api/pull", pull);

    QVERIFY(f.engine.SetOptsValues(answer));
    QVERIFY(f.engine.ConfigurePython());
    QCOMPARE(f.ids(), after);
    QCOMPARE(f.progress(), percents);
    QCOMPARE(f.engine.GetLastEngineError(), error);
    // Every answer in the table keeps Llama 3.2, the one installed model, so there is nothing to
    // delete.
    QCOMPARE(f.requests("DELETE").size(), 0);
    const QList<QByteArray> bodies = f.requests("POST");
    QCOMPARE(bodies.size(), pulls);
    // The guard is needed because front() must not be called on an empty list.
    if (pulls > 0)
        QCOMPARE(bodies.front(), QByteArray(R"({"name":"mistral"})"));
}

void TestOllamaConfig::refusedPullInstallsNothing()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    // Set only after the fixture has read the installed models, so the connection is refused for
    // the download and not for that first read.
    const qv::test::ScopedAIServiceBase nowhere(u"Ollama"_qs,
                                                u"http://127.0.0.1:%1"_qs.arg(qv::test::closedLoopbackPort()));
    QVERIFY(f.engine.SetOptsValues(u"1=Llama 3.2;Mistral"_qs));
    QVERIFY(f.engine.ConfigurePython());
    QCOMPARE(f.ids(), QStringList{u"llama3.2:latest"_qs});
    QVERIFY(!f.engine.GetLastEngineError().isEmpty());
}

// The first column holds names as shown on the page, the second the ids that must reach the
// server.
void TestOllamaConfig::confirmingThePageDeletesOnlyWhatWasUnchecked_data()
{
    QTest::addColumn<QStringList>("unchecked"); // rows the user unticks
    QTest::addColumn<QStringList>("deleted");
    QTest::newRow("unchanged") << QStringList{} << QStringList{};
    QTest::newRow("a tagged model unchecked") << QStringList{u"Mistral-nemo latest"_qs}
                                              << QStringList{u"mistral-nemo:latest"_qs};
    QTest::newRow("a catalogue row unchecked") << QStringList{u"Llama 3.2"_qs} << QStringList{u"llama3.2:latest"_qs};
}

// Plays a full round: read the page, untick some rows, send the rest back as the answer. The names
// on the page must lead back to the same ids, or a model the user kept would be deleted or
// downloaded again.
void TestOllamaConfig::confirmingThePageDeletesOnlyWhatWasUnchecked()
{
    QFETCH(QStringList, unchecked);
    QFETCH(QStringList, deleted);
    const QStringList installed{u"llama3.1:8b"_qs, u"mistral-nemo:latest"_qs, u"llama3.2:latest"_qs};
    Fixture f(installed);
    QVERIFY(f.standIn.ok());
    // The wizard's answer: the names of the rows that are still checked.
    const Page page = readPage(f.engine.GetOptsUI(0));
    QStringList checked;
    for (const QString& pair : page.states.split(u';')) {
        // For "10=1" the part before the equals sign is 10, and items[10] is "Llama 3.2".
        const QString name = page.items.at(pair.section(u'=', 0, 0).toInt());
        if (pair.endsWith(u"=1"_qs) && !unchecked.contains(name))
            checked << name;
    }
    QVERIFY(f.engine.SetOptsValues(u"1="_qs + checked.join(u';')));
    QVERIFY(f.engine.ConfigurePython());
    QList<QByteArray> bodies;
    QStringList left = installed;
    for (const QString& id : deleted) {
        // Builds the exact body expected for each delete, such as {"name":"mistral-nemo:latest"},
        // while `left` keeps the other ids in their order.
        bodies << R"({"name":")" + id.toUtf8() + R"("})";
        left.removeOne(id);
    }
    QCOMPARE(f.requests("DELETE"), bodies);
    QCOMPARE(f.requests("POST").size(), 0); // what is installed is not downloaded again
    QCOMPARE(f.ids(), left);
}

void TestOllamaConfig::emptyChoiceDeletesEverything()
{
    Fixture f({u"llama3.2:latest"_qs, u"qwen3:8b"_qs});
    QVERIFY(f.standIn.ok());
    (void)f.engine.GetOptsUI(0);
    // There is no pair 1 in this answer, so nothing is selected and both installed models count as
    // unchecked.
    QVERIFY(f.engine.SetOptsValues(u"2=1"_qs));
    // With no model left the result is false, unlike a failed download or delete, which still
    // returns true.
    QVERIFY(!f.engine.ConfigurePython());
    QCOMPARE(f.engine.GetLastEngineError(), OllamaText(0, 8));
    // From the last to the first.
    QCOMPARE(f.requests("DELETE"),
             (QList<QByteArray>{R"({"name":"qwen3:8b"})", R"({"name":"llama3.2:latest"})"}));
    QCOMPARE(f.standIn.last().header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(f.ids(), QStringList{});
}

void TestOllamaConfig::failedDeleteKeepsTheModel()
{
    Fixture f({u"llama3.2:latest"_qs, u"qwen3:8b"_qs});
    QVERIFY(f.standIn.ok());
    // Replaces the fixture's successful answer to deletes.
    f.standIn.server.route("DELETE", "/api/delete", AIStandIn::json(500, R"({"error":"busy"})"));
    (void)f.engine.GetOptsUI(0);
    QVERIFY(f.engine.SetOptsValues(u"1=Llama 3.2"_qs));
    QVERIFY(f.engine.ConfigurePython());
    QCOMPARE(f.requests("DELETE"), QList<QByteArray>{R"({"name":"qwen3:8b"})"});
    // The model leaves the list only if the server confirms the delete; after the error 500 both
    // are still there.
    QCOMPARE(f.ids(), (QStringList{u"llama3.2:latest"_qs, u"qwen3:8b"_qs}));
}

void TestOllamaConfig::cancelDuringSlowStream_data()
{
    QTest::addColumn<bool>("withdrawFirst");
    QTest::newRow("callback set") << false;
    // As the wizard closes: the callback goes first, and the transfer still stops.
    QTest::newRow("callback withdrawn first") << true;
}

// The reply has 52 pieces at 500 ms each, about 26 s, more than the two waits of 10 s together. If
// the task ends in time, it was the cancel that ended it and not the end of the stream.
void TestOllamaConfig::cancelDuringSlowStream()
{
    QFETCH(bool, withdrawFirst);
    Fixture f;
    QVERIFY(f.standIn.ok());
    QList<QByteArray> chunks{R"({"status":"pulling abc","total":100,"completed":1})"
                             "\n"};
    for (int i = 0; i < 50; ++i)
        chunks << R"({"status":"pulling abc","total":100,"completed":2})"
                  "\n";
    chunks << R"({"status":"success"})"
              "\n";
    f.standIn.server.route("POST", "/api/pull", stream(chunks, 200, 500));

    QVERIFY(f.engine.SetOptsValues(u"1=Llama 3.2;Mistral"_qs));
    // ConfigurePython() blocks until the download is over, so it gets its own thread. The future
    // is declared after the fixture and waits for the task in its destructor; even if a check
    // below fails, the fixture outlives the thread.
    auto task = std::async(std::launch::async, [&] { return f.engine.ConfigurePython(); });
    // The first percentage proves that the transfer is running, so the cancel hits it in the
    // middle and not before the start.
    QTRY_VERIFY_WITH_TIMEOUT(!f.progress().isEmpty(), 10000);
    if (withdrawFirst)
        f.engine.SetProgressCallback({}, 0);
    f.engine.CancelConfigurationTask();
    // Polls without blocking, so this thread goes on handling events while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(task.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
    // A cancelled download gives true as well; that nothing was installed shows only in the list
    // below.
    QVERIFY(task.get());
    QCOMPARE(f.ids(), QStringList{u"llama3.2:latest"_qs});
}

void TestOllamaConfig::allInstalledIsNotConfigurable()
{
    QStringList all;
    for (const TOllamaCatalogueRow& row : OllamaCatalogue())
        all << QString::fromUtf16(row.id);
    // 30 of the 31 catalogue models: one is still left to download, so there is something to
    // configure.
    Fixture f(all.mid(0, 30));
    QVERIFY(f.engine.IsConfigurable());
    // The first fixture is still alive and its models are in the global list, so they are cleared
    // before the second one loads all 31.
    SetOllamaModels({});
    Fixture full(all);
    QVERIFY(!full.engine.IsConfigurable());
}

void TestOllamaConfig::hangingServerCheckEndsOnCancel()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    // The fixture's read and the engine's queued first read are answered before the server starts to hang.
    QTRY_VERIFY_WITH_TIMEOUT(f.standIn.server.requests().size() >= 2, 10000);
    // From here on a request for the model list gets no answer.
    f.standIn.server.route("GET", "/api/tags", AIStandIn::hanging());
    auto check = std::async(std::launch::async, [&] {
        QString uri, msg;
        return f.engine.IsNeededAppInstalled(0, uri, msg);
    });
    // The third request is the check itself; cancelling before it arrives would not test a check
    // that is already waiting.
    QTRY_VERIFY_WITH_TIMEOUT(f.standIn.server.requests().size() >= 3, 10000); // then the check
    f.engine.CancelConfigurationTask();
    QTRY_VERIFY_WITH_TIMEOUT(check.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 3000);
    QVERIFY(!check.get());
    // Comes after the result has been read: an earlier release could let the answer end the check
    // in place of the cancel.
    f.standIn.server.releaseHanging();
}

QTEST_GUILESS_MAIN(TestOllamaConfig)
#include "TestOllamaConfig.moc"
