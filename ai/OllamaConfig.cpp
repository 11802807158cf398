// SPDX-License-Identifier: GPL-3.0-or-later
// The Ollama engine's side of the plug-in wizard: the option page of the model check-list, the answer, and the
// configuration task that deletes and downloads models on the local server.
//
// Threads: SetProgressCallback(), GetOptsUI() and SetOptsValues() come from the main thread; ConfigurePython(),
// Pull() and DeleteModel() run on the wizard's task and call the progress callback there (it may block until the
// main thread has shown the progress). CancelConfigurationTask() only raises the flag and aborts the
// configuration's transfer, so it never waits for the task.
#include "ai/OllamaEngine.h"

#include "ai/AIOptions.h"
#include "ai/AIServiceAddresses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace qv {

namespace {

const QString kProvider = QStringLiteral("Ollama");
constexpr int kChoiceID = 1;

QByteArray nameBody(const QString& id)
{
    OrderedJson body = OrderedJson::object();
    body.add(u"name"_qs, id);
    return body.toJson();
}

/// A member read as text and converted to a 64-bit integer; 0 when absent or not a number.
qint64 int64Member(const QJsonObject& object, const QString& name)
{
    const QJsonValue v = object.value(name);
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

QString OllamaText(int ALang, int kind)
{
    const bool de = ALang == 7;
    switch (kind) {
    case 1:
        return de ? u"Lösche…"_qs : u"Deleting…"_qs;
    case 2:
        return de ? u"Lade %1. Das kann eine Weile dauern…"_qs : u"Downloading %1. This can take some time…"_qs;
    case 5:
        return de ? u"Diese Erweiterung erfordert die Komponente \"Ollama\", die kostenlos erhältlich ist.\r\r"
                    u"Klicken Sie \"Weiter\", um die Web Seite nun zu öffnen und laden/installieren Sie die "
                    u"Komponente…"_qs
                  : u"This extension requires installation of the \"Ollama\" component.\r\rPress \"Next\" to open "
                    u"the Web Site to download && install the required component."_qs;
    case 6:
        return de ? u"Mehr Modelle…"_qs : u"More Models…"_qs;
    case 7:
        return de ? u"Wählen Sie AI Modelle, die heruntergeladen und installiert werden sollen."_qs
                  : u"Select AI models to download and install."_qs;
    case 8:
        return de ? u"Kein Sprachmodell wurde ausgewählt.\r\rBitte wählen Sie ein Sprachmodell aus der Liste aus "
                    u"oder wählen Sie \"Abbrechen\"."_qs
                  : u"No language model has been selected.\r\rPlease select a language model from the list or "
                    u"press \"Cancel\"."_qs;
    case 9:
        // The model library is the documentation the "More Models…" link leads to, in every language.
        return AIServiceAddressOf(kProvider).webURL + u"/library"_qs;
    default:
        return {};
    }
}

// ---- The pull answer ----

void TOllamaPullReader::feed(const QByteArray& chunk)
{
    m_pending += chunk;
    qsizetype start = 0;
    for (qsizetype lf = m_pending.indexOf('\n'); lf >= 0; lf = m_pending.indexOf('\n', start)) {
        readLine(m_pending.mid(start, lf - start));
        start = lf + 1;
    }
    m_pending.remove(0, start);
}

void TOllamaPullReader::finish()
{
    if (!m_pending.trimmed().isEmpty())
        readLine(m_pending);
    m_pending.clear();
}

void TOllamaPullReader::readLine(const QByteArray& line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return; // not a JSON object: skipped
    const QJsonObject object = doc.object();
    const QJsonValue status = object.value(u"status"_qs);
    if (!status.isString()) {
        if (const QJsonValue error = object.value(u"error"_qs); error.isString()) {
            m_error = error.toString();
            m_failed = true;
        }
        return;
    }
    const QString text = status.toString();
    if (!text.contains(u"downloading"_qs) && !text.contains(u"pulling"_qs))
        return;
    const qint64 total = int64Member(object, u"total"_qs);
    const qint64 completed = int64Member(object, u"completed"_qs);
    if (total != 0 && onProgress)
        onProgress(int(completed * 100 / total));
}

// ---- The engine's configuration ----

bool TOllamaAIEngine::IsNeededAppInstalled(int ALang, QString& InstURI, QString& MsgText)
{
    InstURI = AIServiceAddressOf(kProvider).webURL + u"/download"_qs;
    MsgText = OllamaText(ALang, 5);
    // The wizard polls this on its task: a server that accepts and never answers must neither hold the poll for
    // the engine's hour-long read limit nor keep a closing wizard waiting, so the probe is the configuration's
    // own request (a cancel aborts it) with a short limit.
    return !m_configHttp.Send(probeCall()).body.isEmpty();
}

bool TOllamaAIEngine::IsConfigurable()
{
    return OllamaModels().size() < OllamaCatalogue().size();
}

bool TOllamaAIEngine::SetProgressCallback(TExternalProgressCallback ACallback, int ALang)
{
    const std::lock_guard lock(m_configMutex);
    m_progressCallback = std::move(ACallback);
    m_progressLang = ALang;
    return true;
}

void TOllamaAIEngine::progress(int APos, int AMax, const QString& ATitle)
{
    TExternalProgressCallback callback;
    {
        const std::lock_guard lock(m_configMutex);
        callback = m_progressCallback;
    }
    // Called outside the lock: the callback may block until the main thread has shown the progress, and the
    // main thread may withdraw the callback meanwhile.
    if (callback)
        (void)callback(APos, AMax, ATitle);
}

QString TOllamaAIEngine::GetOptsUI(int ALang)
{
    const std::vector<TOllamaModel> installed = OllamaModels();
    std::vector<bool> shown(installed.size(), false);
    std::vector<std::pair<QString, QStringList>> page;
    QStringList names;
    QStringList states;
    int k = 0;
    for (const TOllamaCatalogueRow& row : OllamaCatalogue()) {
        const QString name = QString::fromUtf16(row.name);
        QStringList ids;
        for (std::size_t i = 0; i < installed.size(); ++i)
            if (IsInstalledAs(installed[i].ID, QString::fromUtf16(row.id))) {
                ids << installed[i].ID;
                shown[i] = true;
            }
        names << name;
        states << u"%1=%2"_qs.arg(k++).arg(ids.isEmpty() ? 0 : 1);
        if (!ids.isEmpty())
            page.emplace_back(name, ids);
    }
    // A tagged model (llama3.1:8b, mistral-nemo:latest) gets a row of its own: the page shows every installed
    // model, so that confirming it unchanged deletes nothing.
    for (std::size_t i = 0; i < installed.size(); ++i) {
        if (shown[i])
            continue;
        names << installed[i].Name;
        states << u"%1=1"_qs.arg(k++);
        page.emplace_back(installed[i].Name, QStringList{installed[i].ID});
    }
    {
        const std::lock_guard lock(m_configMutex);
        m_pageModels = std::move(page);
    }
    // The names come from the server: escaped, so that no name can end an attribute or add an element.
    return u"<xml>\r <title>%1</title>\r <mslist id=\"1\" bottomoffset=\"21\" states=\"%2\">%3</mslist>\r"
           u" <lbl link=\"%4\" name=\"%5\"></lbl>\r</xml>"_qs
        .arg(OllamaText(ALang, 7).toHtmlEscaped(), states.join(u';'), names.join(u';').toHtmlEscaped(),
             OllamaText(ALang, 9).toHtmlEscaped(), OllamaText(ALang, 6).toHtmlEscaped());
}

QString TOllamaAIEngine::ModelIdFromName(const QString& Name)
{
    const QString lower = AsciiLower(Name);
    for (const TOllamaModel& m : OllamaModels())
        if (AsciiLower(m.Name) == lower)
            return m.ID;
    for (const TOllamaCatalogueRow& row : OllamaCatalogue())
        if (AsciiLower(QString::fromUtf16(row.name)) == lower)
            return QString::fromUtf16(row.id);
    return Name;
}

bool TOllamaAIEngine::SetOptsValues(const QString& Value)
{
    OptionList answer;
    answer.setDelimitedText(Value, u'|');
    const QString chosen = answer.StringValue(QString::number(kChoiceID), {});
    const QStringList parts = chosen.isEmpty() ? QStringList() : chosen.split(u';');
    QStringList ids;
    QSet<QString> checkedNames;
    for (const QString& part : parts) {
        ids << ModelIdFromName(part);
        checkedNames.insert(AsciiLower(part));
    }
    const std::lock_guard lock(m_configMutex);
    m_selectedModels = std::move(ids);
    // A model shown in two rows (bakllava:latest under "LLaVA" and "BakLLaVA") stays while one is checked.
    QSet<QString> shown;
    QSet<QString> kept;
    for (const auto& [name, shownIds] : m_pageModels) {
        shown.unite(QSet<QString>(shownIds.begin(), shownIds.end()));
        if (checkedNames.contains(AsciiLower(name)))
            kept.unite(QSet<QString>(shownIds.begin(), shownIds.end()));
    }
    m_uncheckedModels.clear();
    for (const TOllamaModel& m : OllamaModels())
        if (shown.contains(m.ID) && !kept.contains(m.ID))
            m_uncheckedModels << m.ID;
    return true;
}

QStringList TOllamaAIEngine::SelectedModels() const
{
    const std::lock_guard lock(m_configMutex);
    return m_selectedModels;
}

QStringList TOllamaAIEngine::UncheckedModels() const
{
    const std::lock_guard lock(m_configMutex);
    return m_uncheckedModels;
}

bool TOllamaAIEngine::ConfigurePython()
{
    m_configCanceled = false;
    int lang = 0;
    {
        const std::lock_guard lock(m_configMutex);
        lang = m_progressLang;
    }
    const QStringList selected = SelectedModels();
    const QStringList unchecked = UncheckedModels();
    // Unchecking every row removes every installed model before the empty choice is refused: the only way to
    // remove them all.
    const std::vector<TOllamaModel> installed = OllamaModels();
    for (int i = int(installed.size()) - 1; i >= 0; --i) {
        if (!unchecked.contains(installed[std::size_t(i)].ID))
            continue;
        progress(0, 0, OllamaText(lang, 1));
        DeleteModel(i);
        if (m_configCanceled)
            return true;
    }
    if (selected.isEmpty()) {
        progress(0, 0, {});
        SetLastError(OllamaText(lang, 8));
        return false;
    }
    for (const QString& id : selected) {
        if (IsModelInstalled(id))
            continue;
        m_progressTitle = OllamaText(lang, 2).arg(DisplayName(id));
        Pull(id);
        if (m_configCanceled)
            break;
    }
    return true;
}

bool TOllamaAIEngine::CancelConfigurationTask()
{
    m_configCanceled = true;
    // Also after the callback was withdrawn: a download nobody waits for stops instead of running to its end.
    m_configHttp.CancelRunning();
    return true;
}

void TOllamaAIEngine::DeleteModel(int Index)
{
    const std::vector<TOllamaModel> before = OllamaModels();
    if (Index < 0 || std::size_t(Index) >= before.size())
        return;
    const QString id = before[std::size_t(Index)].ID;
    AIHttpCall call = CallFor(QByteArrayLiteral("DELETE"), u"delete"_qs);
    call.body = nameBody(id);
    call.contentType = QByteArrayLiteral("application/json");
    const net::HttpResult result = m_configHttp.Send(call);
    if (!result.answered() || result.status >= 500)
        return;
    std::vector<TOllamaModel> after = OllamaModels();
    if (const auto it = std::find_if(after.begin(), after.end(), [&](const TOllamaModel& m) { return m.ID == id; });
        it != after.end())
        after.erase(it);
    SetOllamaModels(std::move(after));
}

void TOllamaAIEngine::Pull(const QString& ID)
{
    m_configCanceled = false;
    SetLastError({});
    TOllamaPullReader reader;
    const QString title = m_progressTitle;
    reader.onProgress = [&](int percent) { progress(percent, 100, title); };
    AIHttpCall call = CallFor(QByteArrayLiteral("POST"), u"pull"_qs);
    call.body = nameBody(ID);
    call.contentType = QByteArrayLiteral("application/json");
    call.onData = [&](const QByteArray& chunk) {
        if (m_configCanceled)
            return false; // closes the connection
        reader.feed(chunk);
        return true;
    };
    const net::HttpResult result = m_configHttp.Send(call);
    if (result.ok())
        reader.finish();
    if (reader.failed()) {
        SetLastError(reader.error());
        return;
    }
    // A refused, aborted or failed transfer installs nothing.
    if (!result.ok()) {
        SetStatusCode(result.status);
        SetLastError(result.status >= 400 ? OllamaErrorText(result.body, result.errorText) : result.errorText);
        return;
    }
    if (m_configCanceled)
        return;
    std::vector<TOllamaModel> models = OllamaModels();
    models.push_back({ID, DisplayName(ID)});
    SetOllamaModels(std::move(models));
}

} // namespace qv
