// SPDX-License-Identifier: GPL-3.0-or-later
// Secrets of the settings in a real keyring: gnome-keyring's Secret Service on a private bus of the test's own
// (which starts no service on demand), unlocked with a password on its standard input, in a temporary home.
// Looked up independently with secret-tool; read back as the program does, when first needed. The daemon is
// stopped between a load and a save at the end, and started again.
#include "app/settings/AppSettings.h"
#include "app/settings/SecretArrivals.h"
#include "app/settings/SecretStore.h"
#include "model/Log.h"
#include "model/settings/PendingSecrets.h"
#include "tests/app/SettingsFixture.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempHome.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace qv;

namespace {

const QString kKey = u"user-key"_qs;
const QString kProxyPw = u"keyring-Geheimnis-1"_qs;
const QString kApiKey = u"sk-keyring-2"_qs;

} // namespace

class TestSettingsKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noServiceOnABareBus();
    void savedSecretsLiveInTheKeyring();
    void stoppedDaemonLosesNothing();

private:
    [[nodiscard]] QString lookup(const QString& entry) const;
    void startKeyring();
    /// Loads the settings and reads their pending secrets from the keyring as the window does.
    TAppSettings load();

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<PrivateBus> m_bus;
    QProcess m_keyring;
    std::unique_ptr<ISecretStore> m_store;
    TSettingsContext m_ctx;
    QStringList m_log;
    TLogSink m_previousSink;
};

void TestSettingsKeyring::initTestCase()
{
    if (QStandardPaths::findExecutable(u"gnome-keyring-daemon"_qs).isEmpty()
        || QStandardPaths::findExecutable(u"secret-tool"_qs).isEmpty())
        QSKIP("gnome-keyring and libsecret-tools are not installed");
    m_home = std::make_unique<test::TempHome>();
    const QString runtime = m_home->filePath(u"run"_qs);
    QVERIFY(QDir().mkdir(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY(!m_bus->address().isEmpty());
    // Both Qt's and libsecret's connections read the session bus address from here on first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());

    startKeyring();
    QTRY_VERIFY_WITH_TIMEOUT(SecretServiceAvailable(), 15000);

    m_previousSink = SetLogSink([this](const QString& line) { m_log.append(line); });
    m_store = CreateKeyringStore(5000);
    m_ctx.FileName = m_home->filePath(u"config.xml"_qs);
    m_ctx.ScrambleKey = kKey;
    m_ctx.WorkArea = QRectF(0, 0, 1920, 1080);
    m_ctx.EngineProviders = {u"OpenAI"_qs};
    m_ctx.Secrets = m_store.get();
}

void TestSettingsKeyring::cleanupTestCase()
{
    if (m_previousSink || !m_log.isEmpty())
        SetLogSink(m_previousSink);
    for (const QString& line : std::as_const(m_log))
        QVERIFY2(!line.contains(kProxyPw) && !line.contains(kApiKey) && !line.contains(u"Geheimnis"_qs),
                 "a log line holds a secret");
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        m_keyring.waitForFinished(5000);
    }
    m_store.reset();
}

void TestSettingsKeyring::startKeyring()
{
    m_keyring.start(u"gnome-keyring-daemon"_qs,
                    {u"--foreground"_qs, u"--unlock"_qs, u"--components=secrets"_qs});
    QVERIFY(m_keyring.waitForStarted());
    m_keyring.write("test-login\n");
    m_keyring.closeWriteChannel();
}

QString TestSettingsKeyring::lookup(const QString& entry) const
{
    QProcess tool;
    tool.start(u"secret-tool"_qs, {u"lookup"_qs, u"server"_qs, kSecretServiceName, u"user"_qs, entry});
    if (!tool.waitForFinished(10000))
        return u"<no answer>"_qs;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

TAppSettings TestSettingsKeyring::load()
{
    TAppSettings s = CurrentAppSettings(46000);
    TStartDocument start;
    LoadSettings(s, m_ctx, start);
    TSecretArrivals arrivals(s, m_store.get());
    arrivals.Start();
    for (const QString& entry : QSet<QString>(s.PendingSecrets))
        PendingSecrets().Await(entry);
    return s;
}

void TestSettingsKeyring::noServiceOnABareBus()
{
    PrivateBus empty;
    const QDBusConnection bus = QDBusConnection::connectToBus(empty.address(), u"bare"_qs);
    QVERIFY(bus.isConnected());
    QVERIFY(!SecretServiceAvailable(bus));
    QDBusConnection::disconnectFromBus(u"bare"_qs);
}

void TestSettingsKeyring::savedSecretsLiveInTheKeyring()
{
    // An older file with the scrambled form moves into the keyring at the next save.
    test::writeSettingsFile(m_ctx.FileName, {{u"Proxy"_qs, u"Password"_qs, EncodeSecretSetting(kProxyPw, kKey)}});
    TAppSettings s = load();
    QCOMPARE(s.ProxyPassword, kProxyPw);
    s.APIKeys[0].second = kApiKey;
    QVERIFY(SaveSettings(s, m_ctx));
    QCOMPARE(test::readSetting(m_ctx.FileName, u"Proxy"_qs, u"Password"_qs), QString());
    QCOMPARE(test::readSetting(m_ctx.FileName, u"AI"_qs, u"OpenAIAPIKey"_qs), QString());
    QFile file(m_ctx.FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains(kProxyPw.toUtf8()) && !bytes.contains(kApiKey.toUtf8()));
    QVERIFY(lookup(u"Proxy/Password"_qs) == kProxyPw);
    QVERIFY(lookup(u"AI/OpenAIAPIKey"_qs) == kApiKey);

    const TAppSettings back = load();
    QVERIFY(back.ProxyPassword == kProxyPw);
    QVERIFY(back.APIKeys[0].second == kApiKey);
    QVERIFY(back.UnknownSecrets.isEmpty());
}

void TestSettingsKeyring::stoppedDaemonLosesNothing()
{
    TAppSettings s = load();
    QVERIFY(s.ProxyPassword == kProxyPw);
    m_keyring.terminate();
    QVERIFY(m_keyring.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!SecretServiceAvailable(), 5000);
    s.ProxyPassword = kProxyPw + u"-changed"_qs;
    QVERIFY(SaveSettings(s, m_ctx));
    // The keyring is gone: the changed password is in the file's scrambled form; the unchanged key stays
    // where it is, and the file still says so.
    QVERIFY(DecodeSecretSetting(test::readSetting(m_ctx.FileName, u"Proxy"_qs, u"Password"_qs), kKey)
            == kProxyPw + u"-changed"_qs);
    QCOMPARE(test::readSetting(m_ctx.FileName, u"AI"_qs, u"OpenAIAPIKey"_qs), QString());
    const TAppSettings without = load();
    QVERIFY(without.ProxyPassword == kProxyPw + u"-changed"_qs);
    QVERIFY(without.APIKeys[0].second.isEmpty());
    QVERIFY(without.UnknownSecrets.contains(u"AI/OpenAIAPIKey"_qs));

    // Back again, the keyring still holds the key (asked by a program of its own: this process's keyring
    // client keeps the session of the daemon that went away).
    startKeyring();
    QTRY_VERIFY_WITH_TIMEOUT(SecretServiceAvailable(), 15000);
    QVERIFY(ParseRecentFilesText(test::readSetting(m_ctx.FileName, u"Keyring"_qs, u"Entries"_qs))
                .contains(u"AI/OpenAIAPIKey"_qs));
    QVERIFY(lookup(u"AI/OpenAIAPIKey"_qs) == kApiKey);
}

QTEST_GUILESS_MAIN(TestSettingsKeyring)
#include "TestSettingsKeyring.moc"
