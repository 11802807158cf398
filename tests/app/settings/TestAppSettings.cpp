// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: defaults, a round trip of every key, window placement, the recent-files form, keys read
// or written only, the legacy OpenAI key, the update nag, the reset question, a broken file and the secrets
// (scrambled in the file, or moved into a store).
#include "ai/AIHttpClient.h"
#include "ai/AIPresets.h"
#include "ai/AIServiceAddresses.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SecretArrivals.h"
#include "model/Log.h"
#include "model/settings/PendingSecrets.h"
#include "model/MacroActions.h"
#include "model/i18n/Translator.h"
#include "model/net/Internet.h"
#include "tests/app/SettingsFixture.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSslSocket>
#include <QTest>

#include <unistd.h>

using namespace qv;
using test::FakeSecretStore;
using test::readSetting;
using test::writeSettingsFile;

namespace {

// A fixed moment instead of the clock, so that date defaults can be compared exactly: with
// 46000.25, NextUpdate comes out as 46001.25 and LastUpdateSuccess as 45821.25.
constexpr TDateTime kNow = 46000.25;
// The same key goes into the context and into the tests' own EncodeSecretSetting and
// DecodeSecretSetting calls; with different keys the values put into the file by hand could not be
// read back.
const QString kKey = u"user-key"_qs;

// One test's private world: a temporary home, a settings file name inside it and the context that
// LoadSettings and SaveSettings work with. The file does not exist until a test writes or saves
// it. Dialogs and Secrets are set by the tests that need them and point to objects on the test's
// stack, which must outlive the last load or save.
struct Env {
    test::TempHome home;
    TSettingsContext ctx;
    Env()
    {
        ctx.FileName = home.filePath(u"config.xml"_qs);
        ctx.ScrambleKey = kKey;
        ctx.WorkArea = QRectF(0, 0, 1920, 1080);
        // The order matters: tests reach the engines' keys by position, APIKeys[0] for OpenAI and
        // APIKeys[1] for Anthropic (Claude). The name also gives the key in the file, so the
        // second one is stored as AnthropicClaudeAPIKey.
        ctx.EngineProviders = {u"OpenAI"_qs, u"Anthropic (Claude)"_qs};
    }
    // Starts from newly built settings on each call, so nothing from an earlier load carries over
    // except through the file, the store or process-wide state. The document that LoadSettings
    // wants opened is handed out through `opened` when the caller passes it.
    TAppSettings load(TStartDocument start = {}, QString* opened = nullptr)
    {
        TAppSettings s = CurrentAppSettings(kNow);
        const QString doc = LoadSettings(s, ctx, start);
        if (opened)
            *opened = doc;
        return s;
    }
    // Reads the file on disk and not the settings in memory, so it shows what a save really wrote.
    // A key that is not in the file comes back as "<missing>", which keeps it apart from a key
    // stored empty.
    QString value(const QString& section, const QString& key) const
    {
        return readSetting(ctx.FileName, section, key);
    }
    /// The store holds the proxy password `password`, and the settings file says the keyring holds it.
    void keyringHoldsProxyPassword(FakeSecretStore& store, const QString& password)
    {
        store.entries.insert(u"Proxy/Password"_qs, password);
        // Listing the entry under Keyring/Entries makes the next load treat the password as
        // pending instead of as not set.
        writeSettingsFile(ctx.FileName, {{u"Keyring"_qs, u"Entries"_qs, u"Proxy/Password"_qs}});
        ctx.Secrets = &store;
    }
};

} // namespace

// Most tests follow one path: put keys into a settings file, load them through Env, compare the
// fields, save, and read the file again. ApplyProcessWide carries loaded values on to the proxy,
// the AI time-outs, the default engines and the server address, and CaptureProcessWide brings them
// back. Secrets take a path of their own, either scrambled in the file or held in a store and
// fetched later. Process-wide state outlives a test, so tests that change the proxy settings or
// the time-outs put them back.
class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void noFileGivesDefaults();
    void everyKeySurvivesRoundTrip();
    void windowPlacement_data();
    void windowPlacement();
    void recentFilesText_data();
    void recentFilesText();
    void recentListRules();
    void startDocument_data();
    void startDocument();
    void languageValue();
    void readOnlyAndWriteOnlyKeys();
    void installCrc_data();
    void installCrc();
    void updateNag_data();
    void updateNag();
    void legacyOpenAIKeyMigrates();
    void processWideTargets();
    void localServerAddress_data();
    void localServerAddress();
    void eachRecordKeepsItsTimeOuts();
    void switchedOffProxyKeepsItsEntries();
    void resetQuestion_data();
    void resetQuestion();
    void brokenFileIsKept();
    void scrambledSecretsInFile();
    void secretsMoveIntoStore();
    void noSecretNeverAsksTheKeyring();
    void olderFileLetsTheKeyringDecide();
    void secretSetWhilePendingStands();
    void failedStoreLosesNothing();
    void arrivalsWaitWhileHeld();
    void unsavableFileIsTold_data();
    void unsavableFileIsTold();
    void refusingKeyringIsAskedOnce();
};

void TestAppSettings::noFileGivesDefaults()
{
    Env e;
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    TAppSettings s = e.load();
    // The sink holds a reference to the local list and goes back before the checks, since a failed
    // check leaves the function at once.
    SetLogSink(previous);
    QVERIFY(log.contains(u"[DEBUG] Quorvel configuration file does not exist!"_qs));
    QVERIFY(log.contains(u"[DEBUG] Quorvel checking configuration!"_qs));

    const TAppSettings d = CurrentAppSettings(kNow);
    QCOMPARE(s.ShowBubbleHints, true);
    QCOMPARE(s.StayOnTop, false);
    QCOMPARE(s.MinSleepInterval, 500);
    QCOMPARE(s.Stop, 53);
    QCOMPARE(s.RecordAction, 49);
    QCOMPARE(s.ReadTimeout, 120000);
    QCOMPARE(s.ConnectTimeout, 1000);
    QCOMPARE(s.WriteTimeout, 60000);
    QCOMPARE(s.OllamaURL, u"http://127.0.0.1:11434"_qs);
    QCOMPARE(s.NextUpdate, kNow + 1.0);
    QCOMPARE(s.LastUpdateSuccess, kNow - 179.0);
    QCOMPARE(s.ProxyPort, d.ProxyPort);
    // The default window of 860 x 680 is centred in the 1920 x 1080 work area: (1920 - 860) / 2 =
    // 530 and (1080 - 680) / 2 = 200.
    QCOMPARE(s.Window, (TWindowPlacement{QRect(530, 200, 860, 680), false}));
    // A new id is made when the file has none: 36 characters in upper case with dashes, the length
    // of a UUID written without braces.
    QCOMPARE(s.ClientID.size(), 36);
    QVERIFY(s.ClientID.contains(u'-'));
    QCOMPARE(s.ClientID, s.ClientID.toUpper());
    ApplyProcessWide(s);
    QCOMPARE(AIClientID(), s.ClientID);

    QVERIFY(SaveSettings(s, e.ctx));
    // The file can hold scrambled secrets, so only its owner may read and write it. The mask
    // leaves out the digit in which Qt repeats the current user's rights.
    QCOMPARE(QFileInfo(e.ctx.FileName).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(test::xmllintAccepts(e.ctx.FileName));
    QCOMPARE(e.value(u"MainWindow"_qs, u"Width"_qs), u"860"_qs);
    QCOMPARE(e.value(u"AI"_qs, u"ClientID"_qs), s.ClientID);
    // A second load keeps the id.
    QCOMPARE(e.load().ClientID, s.ClientID);
}

void TestAppSettings::everyKeySurvivesRoundTrip()
{
    Env e;
    // The defaults as written, then every key changed to a value that is not its default.
    TAppSettings d = e.load();
    QVERIFY(SaveSettings(d, e.ctx));
    const QString defaultsFile = e.home.filePath(u"defaults.xml"_qs);
    // Moves the saved defaults aside, so that they can still be looked up by key while the changed
    // values are written under the original name.
    QVERIFY(QFile::rename(e.ctx.FileName, defaultsFile));

    // The three names hold what the list's text form has to cope with: the bar that separates
    // entries, quotes, and characters outside ASCII.
    const QStringList recent = {e.home.filePath(u"a|b.qvf"_qs), e.home.filePath(u"say \"hi\".qvf"_qs),
                                e.home.filePath(u"Grüße €.qvf"_qs)};
    for (const QString& f : recent) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QList<std::array<QString, 3>> fixture;
    // Walks the table of keys itself, so a key added there is covered without a change here. Keys
    // that are only read or only written cannot make the round trip and are tested in
    // readOnlyAndWriteOnlyKeys.
    for (const TSettingKey& k : SettingKeys()) {
        if (k.Flags & (sfReadOnly | sfWriteOnly))
            continue;
        // The table may spell a section with a space, but the element in the file has none: "Main
        // Window" is stored as MainWindow.
        const QString section = QString::fromUtf16(k.Section).remove(u' ');
        const QString key = QString::fromUtf16(k.Key);
        const QString def = readSetting(defaultsFile, section, key);
        QString changed;
        if (key == u"Maximized")
            continue; // true would skip the bounds; placement has its own cases
        // Each type gets a valid value that differs from its default, for example 507 for a stored
        // 500. LastDocument takes a name that is already in the recent list, because a load
        // without a start document puts it into that list; a new name would change the list
        // compared below.
        if (key == u"LastDocument")
            changed = recent[1];
        else if (k.Flags & sfSecret)
            changed = EncodeSecretSetting(u"pä$$wörd"_qs, kKey);
        else if (k.Type == TSettingType::Bool)
            changed = def == u"1" ? u"0"_qs : u"1"_qs;
        else if (k.Type == TSettingType::Int || k.Type == TSettingType::UInt64Text)
            changed = QString::number(def.toLongLong() + 7);
        else if (k.Type == TSettingType::DateTime)
            changed = u"45000,5"_qs;
        else if (k.Type == TSettingType::RecentList)
            changed = RecentFilesText(recent);
        else
            changed = key + u" \"ü\" | <&>"_qs;
        // A value equal to the default would survive even if the key were never read, and the
        // round trip would prove nothing.
        QVERIFY2(changed != def, qPrintable(key));
        fixture.append({section, key, changed});
    }
    // The engines' keys get their names from the provider list in the context, so they are added
    // here separately.
    for (const QString& provider : e.ctx.EngineProviders)
        fixture.append({u"AI"_qs, MakeValidXMLName(provider) + u"APIKey"_qs, EncodeSecretSetting(provider, kKey)});
    writeSettingsFile(e.ctx.FileName, fixture);

    // The first load and save prove that each value reaches its field and returns to the file. The
    // second pair proves that saving again without changes gives the same bytes.
    TAppSettings first = e.load();
    QCOMPARE(first.RecentFiles, recent);
    QCOMPARE(first.ProxyPassword, u"pä$$wörd"_qs);
    QCOMPARE(first.APIKeys.size(), std::size_t(2));
    QCOMPARE(first.APIKeys[1].second, u"Anthropic (Claude)"_qs);
    QVERIFY(SaveSettings(first, e.ctx));
    for (const auto& [section, key, value] : fixture) {
        const QString saved = e.value(section, key);
        // Secrets are compared by what they decode to; other values must come back letter for
        // letter.
        if (section == u"Proxy" || key.endsWith(u"APIKey"))
            QCOMPARE(DecodeSecretSetting(saved, kKey), DecodeSecretSetting(value, kKey));
        else
            QCOMPARE(saved, value);
    }
    TAppSettings second = e.load();
    QCOMPARE(second.RecentFiles, recent);
    QCOMPARE(second.Window, first.Window);
    QCOMPARE(second.APIKeys, first.APIKeys);
    // Has to be read before the second save replaces the file. A failed open gives an empty array,
    // which then differs from the saved bytes below.
    const QByteArray before = [&] {
        QFile f(e.ctx.FileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(SaveSettings(second, e.ctx));
    QFile f(e.ctx.FileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // The scrambled texts are the same for the same key and value, so the whole file repeats.
    QCOMPARE(after, before);
}

void TestAppSettings::windowPlacement_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<bool>("maximized");
    const QRectF big(0, 0, 1920, 1080);
    QTest::newRow("defaults centred") << big << QStringList() << QRect(530, 200, 860, 680) << false;
    // The work area's own origin is added to the centred position: 100 + 530 = 630 and 50 + 200 =
    // 250.
    QTest::newRow("offset work area") << QRectF(100, 50, 1920, 1080) << QStringList() << QRect(630, 250, 860, 680)
                                      << false;
    // An area smaller than 860 x 680 limits the default size, so the window fills it from its
    // corner.
    QTest::newRow("small area: its size") << QRectF(0, 0, 800, 600) << QStringList() << QRect(0, 0, 800, 600)
                                          << false;
    // A stored width is not cut down to the area. Centring 2000 in 800 would give -600, so the
    // left edge stops at the area's edge, 0.
    QTest::newRow("800 wide, Width 2000 kept") << QRectF(0, 0, 800, 600) << QStringList{u"Width=2000"_qs}
                                               << QRect(0, 0, 2000, 600) << false;
    // The minimum height is applied before centring: (900 - 300) / 2 = 300 for the top and (1440 -
    // 860) / 2 = 290 for the left.
    QTest::newRow("Height 100 becomes 300") << QRectF(0, 0, 1440, 900) << QStringList{u"Height=100"_qs}
                                            << QRect(290, 300, 860, 300) << false;
    // The minimum width of 180 moves the left edge too: (1920 - 180) / 2 = 870.
    QTest::newRow("Width 100 becomes 180") << big << QStringList{u"Width=100"_qs} << QRect(870, 200, 180, 680)
                                           << false;
    QTest::newRow("Left -50 becomes 0") << big << QStringList{u"Left=-50"_qs} << QRect(0, 200, 860, 680) << false;
    // The limit is the work area's top edge and not 0, so a stored 10 becomes 30.
    QTest::newRow("Top above area") << QRectF(0, 30, 1920, 1050) << QStringList{u"Top=10"_qs}
                                    << QRect(530, 30, 860, 680) << false;
    // Half of the one spare pixel is 0.5, which goes to the even neighbour 0. The next row has
    // three spare pixels, and its 1.5 goes to 2.
    QTest::newRow("tie rounds to even, down") << QRectF(0, 0, 861, 681) << QStringList() << QRect(0, 0, 860, 680)
                                              << false;
    QTest::newRow("tie rounds to even, up") << QRectF(0, 0, 863, 683) << QStringList() << QRect(2, 2, 860, 680)
                                            << false;
    // Left=5 is stored as well, yet the bounds stay a null rectangle: once Maximized is set, the
    // other keys are not used.
    QTest::newRow("maximized reads nothing else") << big << QStringList{u"Maximized=1"_qs, u"Left=5"_qs} << QRect()
                                                  << true;
}

void TestAppSettings::windowPlacement()
{
    QFETCH(QRectF, area);
    QFETCH(QStringList, keys);
    QFETCH(QRect, bounds);
    QFETCH(bool, maximized);
    // Starts from the settings template in memory, so no file is needed, and each row adds only
    // the keys it is about.
    TXMLConfigFile cfg(QString::fromUtf16(kSettingsTemplate));
    // Splits at the first equals sign, so "Left=-50" writes the text "-50" under the key Left.
    for (const QString& kv : keys)
        QVERIFY(cfg.WriteString(u"Main Window"_qs, kv.section(u'=', 0, 0), kv.section(u'=', 1)));
    const TWindowPlacement placed = LoadWindowSettings(cfg, area);
    QCOMPARE(placed.Bounds, bounds);
    QCOMPARE(placed.Maximized, maximized);
}

void TestAppSettings::recentFilesText_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("text");
    // An empty list and an empty text belong together; the text must not be read as one file
    // without a name.
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("plain") << QStringList{u"/a.qvf"_qs, u"/b c.qvf"_qs} << u"/a.qvf|/b c.qvf"_qs;
    // Only a name that contains the separator or a quote needs quoting, so "/c" stays bare next to
    // the quoted one, as does the name with a space in the row above.
    QTest::newRow("bar quoted") << QStringList{u"/a|b"_qs, u"/c"_qs} << u"\"/a|b\"|/c"_qs;
    // The name is put in quotes and each quote inside it is doubled: /say "hi" becomes "/say
    // ""hi""".
    QTest::newRow("quote doubled") << QStringList{u"/say \"hi\""_qs} << u"\"/say \"\"hi\"\"\""_qs;
    QTest::newRow("non-ASCII") << QStringList{u"/Grüße/€.qvf"_qs} << u"/Grüße/€.qvf"_qs;
}

void TestAppSettings::recentFilesText()
{
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    // Both directions use the same row, so the writer and the reader cannot drift apart unnoticed.
    QCOMPARE(RecentFilesText(files), text);
    QCOMPARE(ParseRecentFilesText(text), files);
}

void TestAppSettings::recentListRules()
{
    QStringList files{u"/A.qvf"_qs};
    // Names are compared without regard to case, and the spelling that is already in the list
    // stays.
    AddRecentFile(files, u"/a.QVF"_qs);
    QCOMPARE(files, QStringList{u"/A.qvf"_qs});
    // New names go to the front and the oldest drop off the end. After /f0 to /f11 the list runs
    // from /f11 back to /f2, ten names, and both /A.qvf and the first two additions are gone.
    for (int i = 0; i < 12; ++i)
        AddRecentFile(files, u"/f%1"_qs.arg(i));
    QCOMPARE(files.size(), kMaxRecentFiles);
    QCOMPARE(files.first(), u"/f11"_qs);
    QCOMPARE(files.last(), u"/f2"_qs);
    // Broken quoting loses nothing that follows.
    QCOMPARE(ParseRecentFilesText(u"\"/open|x|/next"_qs), QStringList{u"/open|x|/next"_qs});
    // Empty fields between, before or after the bars give no entries.
    QCOMPARE(ParseRecentFilesText(u"||/a||"_qs), QStringList{u"/a"_qs});

    test::TempHome home;
    const QString kept = home.filePath(u"kept.qvf"_qs);
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Missing files on both sides of the existing one check that removing an entry does not make
    // the loop skip its neighbour.
    QStringList mixed{home.filePath(u"gone1"_qs), kept, home.filePath(u"gone2"_qs)};
    RemoveMissingRecentFiles(mixed);
    QCOMPARE(mixed, QStringList{kept});
}

void TestAppSettings::startDocument_data()
{
    QTest::addColumn<QString>("named"); // empty: no file named
    QTest::addColumn<bool>("openOrPlay");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("recentFirst");
    // Without a request to open, the last document is not lost: it goes to the front of the recent
    // list, ahead of "other".
    QTest::newRow("last document goes to the list") << QString() << false << QString() << u"last"_qs;
    // When the last document is opened, it is handed to the caller and the front of the list stays
    // as stored.
    QTest::newRow("last document opened on request") << QString() << true << u"last"_qs << u"other"_qs;
    QTest::newRow("named file opened on request") << u"named"_qs << true << u"named"_qs << u"other"_qs;
    QTest::newRow("named file goes to the list") << u"named"_qs << false << QString() << u"named"_qs;
    // Naming a file that does not exist must not open something else in its place. Nothing is
    // opened, and the missing name does not lead the list.
    QTest::newRow("named file gone: not the last document") << u"gone"_qs << true << QString() << u"other"_qs;
}

void TestAppSettings::startDocument()
{
    QFETCH(QString, named);
    QFETCH(bool, openOrPlay);
    QFETCH(QString, opened);
    QFETCH(QString, recentFirst);
    Env e;
    // "gone" is left out on purpose; it is the name whose file does not exist.
    for (const char* n : {"last", "other", "named"}) {
        QFile f(e.home.filePath(QString::fromLatin1(n)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    writeSettingsFile(e.ctx.FileName, {{u"File"_qs, u"LastDocument"_qs, e.home.filePath(u"last"_qs)},
                                       {u"File"_qs, u"Recent"_qs, e.home.filePath(u"other"_qs)}});
    TStartDocument start;
    start.OpenOrPlayRequested = openOrPlay;
    // With no name in the row, CurrentFileName keeps its default, which stands for a start without
    // a file.
    if (!named.isEmpty())
        start.CurrentFileName = e.home.filePath(named);
    QString doc;
    const TAppSettings s = e.load(start, &doc);
    // The empty case is handled separately because filePath() would turn an empty name into a path
    // to the home folder.
    QCOMPARE(doc, opened.isEmpty() ? QString() : e.home.filePath(opened));
    QCOMPARE(s.RecentFiles.first(), e.home.filePath(recentFirst));
}

void TestAppSettings::languageValue()
{
    // Supplies the language list and a minimal text table from memory, so the positions checked
    // below depend only on the order of these three lines.
    TTranslator tr([](const QString& name, QStringList& lines) {
        if (name == u"LANGUAGES_FILE")
            lines = {u"English|$09|EN"_qs, u"Deutsch|$07|DE"_qs, u"Français|$0C|FR"_qs};
        else
            lines = {u"1=x"_qs};
        return true;
    });
    // The stored value counts from 1 and the translator's index from 0, so 3 selects index 2,
    // Français.
    QCOMPARE(ApplyLanguageSetting(tr, 3), false);
    QCOMPARE(tr.CurrentLanguage(), 2);
    QCOMPARE(LanguageSettingValue(tr, false), 3);
    // 0 selects no entry: the call returns true and the current language stays. Passing that true
    // to LanguageSettingValue gives 0 again, while false gives the position, 3.
    QCOMPARE(ApplyLanguageSetting(tr, 0), true);
    QCOMPARE(tr.CurrentLanguage(), 2);
    QCOMPARE(LanguageSettingValue(tr, true), 0);
}

void TestAppSettings::readOnlyAndWriteOnlyKeys()
{
    Env e;
    TAppSettings fresh = e.load();
    QVERIFY(SaveSettings(fresh, e.ctx));
    // Keys that are only read do not appear in a newly saved file, while ShowDialogPrivacy, which
    // is only written, does.
    QCOMPARE(e.value(u"Recording"_qs, u"DefaultImgSearchAlgo"_qs), u"<missing>"_qs);
    QCOMPARE(e.value(u"Dialogs"_qs, u"NoUpdates"_qs), u"<missing>"_qs);
    QCOMPARE(e.value(u"Dialogs"_qs, u"ShowDialogPrivacy"_qs), u"0"_qs);

    writeSettingsFile(e.ctx.FileName, {{u"Recording"_qs, u"DefaultImgSearchAlgo"_qs, u"3"_qs},
                                       {u"Dialogs"_qs, u"NoUpdates"_qs, u"1"_qs},
                                       {u"Dialogs"_qs, u"ShowDialogPrivacy"_qs, u"1"_qs}});
    TAppSettings s = e.load();
    QCOMPARE(s.DefaultImgSearchAlgo, 3);
    // Both fields are changed after loading to show that a save leaves the file's own 3 and 1
    // alone. ShowDialogPrivacy goes the other way: the 1 in the file is ignored and 0 is written
    // over it.
    s.DefaultImgSearchAlgo = 5;
    s.NoUpdates = false;
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(e.value(u"Recording"_qs, u"DefaultImgSearchAlgo"_qs), u"3"_qs);
    QCOMPARE(e.value(u"Dialogs"_qs, u"NoUpdates"_qs), u"1"_qs);
    QCOMPARE(e.value(u"Dialogs"_qs, u"ShowDialogPrivacy"_qs), u"0"_qs);
    // The former place of the OpenAI key is not written by a save.
    QCOMPARE(e.value(u"OpenAI"_qs, u"APIKey"_qs), u"<missing>"_qs);
}

void TestAppSettings::installCrc_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<quint64>("crc");
    QTest::newRow("not a number") << u"abc"_qs << quint64(0);
    // The largest value of 64 unsigned bits, 2^64 - 1, has to survive; a signed conversion would
    // lose it.
    QTest::newRow("64 bits") << u"18446744073709551615"_qs << quint64(18446744073709551615ULL);
    // One more than the largest value gives 0, neither wrapped round nor cut to the maximum.
    QTest::newRow("too large") << u"18446744073709551616"_qs << quint64(0);
    QTest::newRow("plain") << u"3735928559"_qs << quint64(3735928559ULL);
}

void TestAppSettings::installCrc()
{
    QFETCH(QString, stored);
    QFETCH(quint64, crc);
    Env e;
    writeSettingsFile(e.ctx.FileName, {{u"Updates"_qs, u"LastInstallCRC"_qs, stored}});
    TAppSettings s = e.load();
    QCOMPARE(quint64(s.LastInstallCRC), crc);
    QVERIFY(SaveSettings(s, e.ctx));
    // The parsed number is written back and not the stored text, so "abc" in the file turns into
    // "0".
    QCOMPARE(e.value(u"Updates"_qs, u"LastInstallCRC"_qs), QString::number(crc));
}

void TestAppSettings::updateNag_data()
{
    QTest::addColumn<QString>("noUpdates");
    QTest::addColumn<bool>("nagBefore");
    QTest::addColumn<bool>("nagAfter");
    // nagBefore is the state before the file is read. Without a NoUpdates key it passes through
    // unchanged; with one the file decides, and the meaning is reversed: 1 switches the nag off
    // and 0 switches it on.
    QTest::newRow("no key, no switch") << QString() << true << true;
    QTest::newRow("no key, -noupdatenag") << QString() << false << false;
    QTest::newRow("NoUpdates 1 without switch") << u"1"_qs << true << false;
    QTest::newRow("NoUpdates 0 beats the switch") << u"0"_qs << false << true;
}

void TestAppSettings::updateNag()
{
    QFETCH(QString, noUpdates);
    QFETCH(bool, nagBefore);
    QFETCH(bool, nagAfter);
    Env e;
    if (!noUpdates.isEmpty())
        writeSettingsFile(e.ctx.FileName, {{u"Dialogs"_qs, u"NoUpdates"_qs, noUpdates}});
    // Env::load() cannot be used here, because DoUpdatesNag has to be set between building the
    // settings and reading the file.
    TAppSettings s = CurrentAppSettings(kNow);
    s.DoUpdatesNag = nagBefore;
    TStartDocument start;
    LoadSettings(s, e.ctx, start);
    QCOMPARE(s.DoUpdatesNag, nagAfter);
}

void TestAppSettings::legacyOpenAIKeyMigrates()
{
    Env e;
    // The second provider has no stored key. It still gets an entry, with an empty value, so the
    // positions in APIKeys match the provider list.
    e.ctx.EngineProviders = {u"OpenAI"_qs, u"Ollama"_qs};
    writeSettingsFile(e.ctx.FileName, {{u"OpenAI"_qs, u"APIKey"_qs, EncodeSecretSetting(u"sk-old"_qs, kKey)}});
    TAppSettings s = e.load();
    QCOMPARE(s.APIKeys[0], std::make_pair(u"OpenAI"_qs, u"sk-old"_qs));
    QCOMPARE(s.APIKeys[1], std::make_pair(u"Ollama"_qs, QString()));
    // The save moves the value: it was read from OpenAI/APIKey and now stands under
    // AI/OpenAIAPIKey.
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(DecodeSecretSetting(e.value(u"AI"_qs, u"OpenAIAPIKey"_qs), kKey), u"sk-old"_qs);
    // The engine's own key wins over the former place.
    writeSettingsFile(e.ctx.FileName, {{u"AI"_qs, u"OpenAIAPIKey"_qs, EncodeSecretSetting(u"sk-new"_qs, kKey)}});
    QCOMPARE(e.load().APIKeys[0].second, u"sk-new"_qs);
}

void TestAppSettings::localServerAddress_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("used");
    QTest::addColumn<bool>("refused");
    const QString standard = u"http://127.0.0.1:11434"_qs;
    // A null string means that no file is written at all, so this row takes the default address.
    QTest::newRow("none stored") << QString() << standard << false;
    // The closing slash is taken off, so a request path can be appended without doubling it.
    QTest::newRow("another port") << u"http://127.0.0.1:18080/"_qs << u"http://127.0.0.1:18080"_qs << false;
    // Blanks around the address are trimmed before it is used.
    QTest::newRow("another machine") << u" https://models.example:8443 "_qs << u"https://models.example:8443"_qs
                                     << false;
    QTest::newRow("a path") << u"http://gateway.example/ollama"_qs << u"http://gateway.example/ollama"_qs << false;
    // Edited by hand into something else: the server stays where it is by default, and the log says why.
    QTest::newRow("another scheme") << u"ftp://127.0.0.1:11434"_qs << standard << true;
    QTest::newRow("no server") << u"http://"_qs << standard << true;
    // A query cannot be part of a base address, because request paths are appended to it.
    QTest::newRow("a query") << u"http://127.0.0.1:11434/?x=1"_qs << standard << true;
    QTest::newRow("words") << u"my server"_qs << standard << true;
}

/// The local model server's address: read from "AI", used by the engine's requests, written back as used.
void TestAppSettings::localServerAddress()
{
    QFETCH(QString, stored);
    QFETCH(QString, used);
    QFETCH(bool, refused);
    Env e;
    // Asks for null and not for empty, so that a row could also store an empty address.
    if (!stored.isNull())
        writeSettingsFile(e.ctx.FileName, {{u"AI"_qs, u"OllamaURL"_qs, stored}});
    // The load stays outside the log capture: the address is judged, and a refusal logged, when
    // ApplyProcessWide hands it on.
    TAppSettings s = e.load();
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    ApplyProcessWide(s);
    SetLogSink(previous);
    const QString provider = QString::fromUtf16(kOllamaProvider);
    QCOMPARE(AIServiceAddressOf(provider).baseURL, used);
    QCOMPARE(log.filter(u"AI server address"_qs).size(), refused ? 1 : 0);
    // Capturing returns the address in use, so after a refusal the standard address, and not the
    // refused text, is what a later save would write.
    TAppSettings back = CurrentAppSettings(kNow);
    CaptureProcessWide(back);
    QCOMPARE(back.OllamaURL, used);
    // The address belongs to the process and would otherwise carry over into the next row.
    SetAIServiceBaseURL(provider, {});
}

void TestAppSettings::processWideTargets()
{
    Env e;
    writeSettingsFile(e.ctx.FileName, {{u"AI"_qs, u"ReadTimeout"_qs, u"4321"_qs},
                                       {u"AI"_qs, u"ConnectTimeout"_qs, u"1234"_qs},
                                       {u"AI"_qs, u"WriteTimeout"_qs, u"999"_qs},
                                       {u"AI"_qs, u"DefAICUAEngine"_qs, u"Grounder"_qs},
                                       {u"AI"_qs, u"DefAITextEngine"_qs, u"Writer"_qs},
                                       {u"Proxy"_qs, u"Enabled"_qs, u"257"_qs},
                                       {u"Proxy"_qs, u"Addr"_qs, u"proxy.example"_qs},
                                       {u"Proxy"_qs, u"Password"_qs, EncodeSecretSetting(u"pw"_qs, kKey)},
                                       {u"Recording"_qs, u"DefaultImgSearchAlgo"_qs, u"2"_qs}});
    // Kept so that the proxy and time-outs of the process can be put back at the end.
    const TInternetSettings before = InternetSettings();
    TAppSettings s = e.load();
    // Only the low 8 bits of the stored 257 remain: 257 - 256 = 1, which ApplyProcessWide turns
    // into the manual proxy mode below.
    QCOMPARE(s.ProxyEnabled, 1); // kept in 8 bits
    ApplyProcessWide(s);
    // The "AI" time-outs are the AI engines' own; web extraction and the update check keep theirs.
    const TAITimeouts ai = AITimeouts();
    QCOMPARE(ai.ReadTimeout, 4321);
    QCOMPARE(ai.ConnectTimeout, 1234);
    QCOMPARE(ai.WriteTimeout, 999);
    QCOMPARE(AIReadTimeout(), 4321);
    // The time-outs in the file, 4321 and 1234, must not show up here; the general ones keep 60000
    // and 0, while the proxy fields do come from the file.
    const TInternetSettings net = InternetSettings();
    QCOMPARE(net.ConnectTimeout, 60000);
    QCOMPARE(net.ReadTimeout, 0);
    QCOMPARE(net.Host, u"proxy.example"_qs);
    QCOMPARE(net.Password, u"pw"_qs);
    QCOMPARE(net.Mode, TProxyMode::Manual);
    QCOMPARE(DefAICUAEngine(), u"Grounder"_qs);
    QCOMPARE(DefAITextEngine(), u"Writer"_qs);
    QCOMPARE(int(DefImgSearchAlgo), 2);
    // Goes the other way, from the process back into separate settings, to show that capturing
    // reads the targets and not the object applied before.
    TAppSettings back = CurrentAppSettings(kNow);
    CaptureProcessWide(back);
    QCOMPARE(back.ReadTimeout, 4321);
    QCOMPARE(back.ConnectTimeout, 1234);
    QCOMPARE(back.DefAICUAEngine, u"Grounder"_qs);
    SetInternetSettings(before);
    SetAITimeouts({});
    SetDefAICUAEngine(QString());
    SetDefAITextEngine(QString());
    DefImgSearchAlgo = 1;
}

void TestAppSettings::eachRecordKeepsItsTimeOuts()
{
    // The server speaks TLS, so without a backend in Qt the test is skipped instead of failing.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    const std::optional<test::TestAuthority> authority = test::makeTestAuthority();
    QVERIFY2(authority.has_value(), "the openssl command (a test dependency) could not make a test CA");
    // With the test authority trusted, the certificate is accepted and the only obstacle left is
    // the delay.
    test::trustAuthority(authority->ca);
    // A server whose connection takes 2 s to set up (a slow link or proxy).
    test::FakeHttpServer slow;
    QVERIFY(slow.listenTls(authority->server, authority->serverKey));
    // 2000 ms lies between the two limits: above the AI connect time-out of 1000 ms and well below
    // the general one of 60000 ms. One server can therefore show both results.
    slow.setHandshakeDelayMs(2000);
    slow.route("GET", "/page", test::FakeHttpResponse::text(200, "page"));
    const TInternetSettings before = InternetSettings();
    ApplyProcessWide(CurrentAppSettings(kNow)); // the defaults of a missing settings file

    // Web extraction (and the update check, whose test has a row of its own) waits for it.
    QCOMPARE(HttpGetText(slow.url(u"/page"_qs).toString()), u"page"_qs);
    // An AI request keeps the AI connect limit of 1 s.
    AIHttpClient client("Quorvel-Test");
    AIHttpCall call;
    call.method = "GET";
    call.url = slow.url(u"/page"_qs);
    const net::HttpResult result = client.Send(call);
    // The kind is checked as well as the text, so a refused certificate or another network error
    // cannot pass for the time-out.
    QCOMPARE(result.kind, net::HttpResult::Kind::Timeout);
    QCOMPARE(result.errorText, u"Connection timed out"_qs);
    SetInternetSettings(before);
    SetAITimeouts({});
}

void TestAppSettings::switchedOffProxyKeepsItsEntries()
{
    Env e;
    // The proxy is switched off but its address, user and password are filled in; these are the
    // entries that must outlast the run.
    writeSettingsFile(e.ctx.FileName, {{u"Proxy"_qs, u"Enabled"_qs, u"0"_qs},
                                       {u"Proxy"_qs, u"Addr"_qs, u"127.0.0.1"_qs},
                                       {u"Proxy"_qs, u"User"_qs, u"me"_qs},
                                       {u"Proxy"_qs, u"Password"_qs, EncodeSecretSetting(u"pw"_qs, kKey)}});
    const TInternetSettings before = InternetSettings();
    TAppSettings s = e.load();
    ApplyProcessWide(s);
    // A request in between (web extraction, the update check) goes direct and takes nothing away.
    test::FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/page", test::FakeHttpResponse::text(200, "page"));
    // The page arrives although a proxy address is set, since Enabled is 0 and the request goes
    // straight to the server.
    QCOMPARE(HttpGetText(server.url(u"/page"_qs).toString()), u"page"_qs);
    // Capturing after the request is the point of the test: had the request cleared the
    // process-wide proxy entries, the empty values would come into `s` here and the save would
    // lose them.
    CaptureProcessWide(s);
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(e.value(u"Proxy"_qs, u"Enabled"_qs), u"0"_qs);
    QCOMPARE(e.value(u"Proxy"_qs, u"Addr"_qs), u"127.0.0.1"_qs);
    QCOMPARE(e.value(u"Proxy"_qs, u"User"_qs), u"me"_qs);
    QCOMPARE(DecodeSecretSetting(e.value(u"Proxy"_qs, u"Password"_qs), kKey), u"pw"_qs);
    SetInternetSettings(before);
}

void TestAppSettings::resetQuestion_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("kept");
    const int both = LxbShift::Option | LxbShift::Control;
    QTest::newRow("Yes deletes") << both << mrYes << true << false;
    QTest::newRow("No keeps") << both << mrNo << true << true;
    // The dialog would answer Yes, but Control without Option never brings it up, so the file
    // stays.
    QTest::newRow("Control alone asks nothing") << int(LxbShift::Control) << mrYes << false << true;
    // Further modifiers do not matter as long as Option and Control are both held.
    QTest::newRow("with Shift too") << (both | LxbShift::Shift) << mrYes << true << false;
}

void TestAppSettings::resetQuestion()
{
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, kept);
    Env e;
    test::FakeDialogService dialogs;
    dialogs.answerButtons({answer});
    e.ctx.Dialogs = &dialogs;
    e.ctx.Modifiers = TLxbShiftState(modifiers);
    writeSettingsFile(e.ctx.FileName, {{u"UI"_qs, u"StayOnTop"_qs, u"1"_qs}});
    // The question is asked during the load, before the file is used. After a Yes the file is gone
    // and StayOnTop falls back to its default, false, although the file said 1.
    const TAppSettings s = e.load();
    QCOMPARE(s.StayOnTop, kept);
    QCOMPARE(QFileInfo::exists(e.ctx.FileName), kept);
    // The count also protects front() below, which needs at least one recorded dialog.
    QCOMPARE(dialogs.buttonsDialogs().size(), std::size_t(asked ? 1 : 0));
    if (asked) {
        const ButtonsDlgRequest& r = dialogs.buttonsDialogs().front();
        QCOMPARE(r.Caption, Translator().TranslateStr(21));
        QCOMPARE(r.Text, Translator().TranslateStr(129));
        QCOMPARE(r.ButtonNames, (QStringList{Translator().TranslateStr(12), Translator().TranslateStr(13)}));
        QCOMPARE(r.ButtonValues, (QList<TModalResult>{mrYes, mrNo}));
        // The default answer is No, the one that keeps the file.
        QCOMPARE(r.DefaultResult, mrNo);
        QVERIFY(r.StayOnTop);
    }
}

void TestAppSettings::brokenFileIsKept()
{
    Env e;
    // Cut off in the middle of a closing tag, as after an interrupted write, so the XML cannot be
    // parsed although StayOnTop is readable by eye.
    const QByteArray broken = "<?xml version=\"1.0\"?><xml><qvconfig><UI><StayOnTop>1</Stay";
    {
        // The inner block closes the file and so flushes it before the load reads it.
        QFile f(e.ctx.FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
    }
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    TAppSettings s = e.load();
    SetLogSink(previous);
    QCOMPARE(s.StayOnTop, false);
    const QString bad = e.ctx.FileName + u".bad"_qs;
    QFile kept(bad);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The copy holds the bytes as they were, so settings or secrets in it can still be recovered
    // by hand; for the same reason it is readable by its owner only.
    QCOMPARE(kept.readAll(), broken);
    QCOMPARE(kept.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(log.filter(bad).size(), 1);
    // The settings carry the name of the copy, so code that runs after the load can tell the user
    // where it is.
    QCOMPARE(s.BrokenFileKept, bad);
    QVERIFY(SaveSettings(s, e.ctx));
    QVERIFY(test::xmllintAccepts(e.ctx.FileName));
}

void TestAppSettings::scrambledSecretsInFile()
{
    Env e;
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    TAppSettings s = e.load();
    // The log is captured over both the save and the load, because a secret could leak into it in
    // either direction.
    s.ProxyPassword = u"proxy-Geheimnis"_qs;
    s.APIKeys[0].second = u"sk-abcdef"_qs;
    QVERIFY(SaveSettings(s, e.ctx));
    const TAppSettings back = e.load();
    SetLogSink(previous);
    const QString stored = e.value(u"Proxy"_qs, u"Password"_qs);
    QVERIFY(!stored.isEmpty());
    // Scrambling gives the same text for the same key and value, so the stored text can be
    // compared directly.
    QCOMPARE(stored, EncodeSecretSetting(u"proxy-Geheimnis"_qs, kKey));
    QCOMPARE(back.ProxyPassword, u"proxy-Geheimnis"_qs);
    QCOMPARE(back.APIKeys[0].second, u"sk-abcdef"_qs);
    QFile f(e.ctx.FileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Searching the raw bytes covers the whole file, including places where no key is expected.
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.contains("Geheimnis"));
    QVERIFY(!bytes.contains("sk-abcdef"));
    for (const QString& line : std::as_const(log))
        QVERIFY(!line.contains(u"Geheimnis"_qs) && !line.contains(u"sk-abcdef"_qs));
}

void TestAppSettings::secretsMoveIntoStore()
{
    Env e;
    FakeSecretStore store;
    // An older file with the scrambled form: the values are taken, the next save moves them into the store.
    writeSettingsFile(e.ctx.FileName,
                      {{u"Proxy"_qs, u"Password"_qs, EncodeSecretSetting(u"old-pw"_qs, kKey)},
                       {u"AI"_qs, u"AnthropicClaudeAPIKey"_qs, EncodeSecretSetting(u"ant-key"_qs, kKey)},
                       {u"Keyring"_qs, u"Entries"_qs, QString()}});
    e.ctx.Secrets = &store;
    TAppSettings s = e.load();
    QCOMPARE(s.ProxyPassword, u"old-pw"_qs);
    QCOMPARE(s.APIKeys[1].second, u"ant-key"_qs);
    // Both values came from the file itself and the list of keyring entries is present but empty,
    // so there is nothing left to fetch.
    QVERIFY(s.PendingSecrets.isEmpty());
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(store.entries.value(u"Proxy/Password"_qs), u"old-pw"_qs);
    QCOMPARE(store.entries.value(u"AI/AnthropicClaudeAPIKey"_qs), u"ant-key"_qs);
    // Once the store has accepted the values, the file keeps the keys with empty text, and the
    // list under Keyring/Entries is what records where the secrets are.
    QCOMPARE(e.value(u"Proxy"_qs, u"Password"_qs), QString());
    QCOMPARE(e.value(u"AI"_qs, u"AnthropicClaudeAPIKey"_qs), QString());
    QCOMPARE(ParseRecentFilesText(e.value(u"Keyring"_qs, u"Entries"_qs)),
             (QStringList{u"Proxy/Password"_qs, u"AI/AnthropicClaudeAPIKey"_qs}));

    // Loading asks the keyring nothing: the listed secrets wait until they are read.
    const int reads = store.reads;
    TAppSettings back = e.load();
    QCOMPARE(store.reads, reads);
    QCOMPARE(back.PendingSecrets, (QSet<QString>{u"Proxy/Password"_qs, u"AI/AnthropicClaudeAPIKey"_qs}));
    QCOMPARE(back.ProxyPassword, QString());
    // Plays the part of the later fetch: it reads the pending entries from the store and puts them
    // into the settings.
    test::takePendingSecrets(back, store);
    QCOMPARE(back.ProxyPassword, u"old-pw"_qs);
    QCOMPARE(back.APIKeys[1].second, u"ant-key"_qs);
    QVERIFY(back.PendingSecrets.isEmpty());
    // Unchanged secrets are not written again.
    const int writes = store.writes;
    QVERIFY(SaveSettings(back, e.ctx));
    QCOMPARE(store.writes, writes);
    // A cleared secret leaves the store and the list.
    back.ProxyPassword.clear();
    QVERIFY(SaveSettings(back, e.ctx));
    // Clearing a known secret deletes it from the store. An empty field therefore has two
    // meanings, and the pending and unknown sets are needed to tell "cleared" from "not fetched".
    QVERIFY(!store.entries.contains(u"Proxy/Password"_qs));
    QCOMPARE(e.load().PendingSecrets, QSet<QString>{u"AI/AnthropicClaudeAPIKey"_qs});
}

/// A user who never stored a secret: loading and saving never look for a keyring.
void TestAppSettings::noSecretNeverAsksTheKeyring()
{
    Env e;
    FakeSecretStore store;
    e.ctx.Secrets = &store;
    // The first run starts without a file and the second with the file saved by the first, so both
    // the missing and the written keyring list are covered.
    for (int run = 0; run < 2; ++run) {
        TAppSettings s = e.load();
        QVERIFY(s.PendingSecrets.isEmpty());
        s.StayOnTop = run == 0;
        QVERIFY(SaveSettings(s, e.ctx));
    }
    // The counters only go up, so one sum of 0 covers reads, writes and looks together.
    QCOMPARE(store.reads + store.writes + store.looks, 0);
}

/// A file written before the keyring's entries were listed: every secret it holds empty may be in the keyring.
/// The one the keyring has stays listed; the one it does not have leaves the list.
void TestAppSettings::olderFileLetsTheKeyringDecide()
{
    Env e;
    FakeSecretStore store;
    store.entries.insert(u"AI/OpenAIAPIKey"_qs, u"sk-kept"_qs);
    // There is no Keyring section, and that marks the file as older. An empty list, as in
    // secretsMoveIntoStore, would mean that the keyring holds nothing.
    writeSettingsFile(e.ctx.FileName, {{u"Proxy"_qs, u"Password"_qs, QString()},
                                       {u"AI"_qs, u"OpenAIAPIKey"_qs, QString()},
                                       {u"OpenAI"_qs, u"APIKey"_qs, EncodeSecretSetting(u"sk-legacy"_qs, kKey)}});
    e.ctx.Secrets = &store;
    TAppSettings s = e.load();
    // The Anthropic key is not in the file at all and still counts as pending: without a list, a
    // missing key says as little as an empty one.
    QCOMPARE(s.PendingSecrets, (QSet<QString>{u"Proxy/Password"_qs, u"AI/OpenAIAPIKey"_qs,
                                              u"AI/AnthropicClaudeAPIKey"_qs}));
    test::takePendingSecrets(s, store);
    QCOMPARE(s.APIKeys[0].second, u"sk-kept"_qs); // the keyring's key is newer than the legacy place
    // Asking settles the question: of the three candidates only the entry that was found stays
    // listed, and after the save the next load asks for that one alone.
    QCOMPARE(s.KeyringEntries, QStringList{u"AI/OpenAIAPIKey"_qs});
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(e.load().PendingSecrets, QSet<QString>{u"AI/OpenAIAPIKey"_qs});

    // Without a key in the keyring the legacy place gives it.
    store.entries.clear();
    writeSettingsFile(e.ctx.FileName, {{u"OpenAI"_qs, u"APIKey"_qs, EncodeSecretSetting(u"sk-legacy"_qs, kKey)}});
    // The legacy key has to be kept aside while the keyring is asked, since it may be used only
    // when no newer key turns up there.
    TAppSettings old = e.load();
    test::takePendingSecrets(old, store);
    QCOMPARE(old.APIKeys[0].second, u"sk-legacy"_qs);
}

/// A secret that arrives after the user set another one: the new one stands and is what the next save keeps.
void TestAppSettings::secretSetWhilePendingStands()
{
    Env e;
    FakeSecretStore store;
    e.keyringHoldsProxyPassword(store, u"keyring-pw"_qs);
    TAppSettings s = e.load();
    // A save before it came leaves the keyring's secret alone.
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(store.writes, 0);
    QCOMPARE(store.entries.value(u"Proxy/Password"_qs), u"keyring-pw"_qs);
    s.ProxyPassword = u"typed-pw"_qs;
    // TakeSecret returns false when it does not use the value: the field is no longer empty, so
    // the typed password wins over the late one.
    QVERIFY(!TakeSecret(s, u"Proxy/Password"_qs, store.read(u"Proxy/Password"_qs)));
    QCOMPARE(s.ProxyPassword, u"typed-pw"_qs);
    QVERIFY(SaveSettings(s, e.ctx));
    // The typed value replaces the old entry in the store, so the next run fetches the new
    // password.
    QCOMPARE(store.entries.value(u"Proxy/Password"_qs), u"typed-pw"_qs);
}

void TestAppSettings::failedStoreLosesNothing()
{
    Env e;
    FakeSecretStore store;
    e.keyringHoldsProxyPassword(store, u"kept-pw"_qs);
    // A failed read: unknown for this run, and the store's values are never overwritten.
    store.failReads = true;
    TAppSettings s = e.load();
    test::takePendingSecrets(s, store);
    QCOMPARE(s.ProxyPassword, QString());
    // A failed read is recorded separately from an empty answer. Without that mark the empty
    // password would look like one the user had cleared, and the save would delete the entry from
    // the store.
    QVERIFY(s.UnknownSecrets.contains(u"Proxy/Password"_qs));
    // The store works again before the save, so only the unknown mark, and not a failing store,
    // holds the save back.
    store.failReads = false;
    const int writes = store.writes;
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(store.entries.value(u"Proxy/Password"_qs), u"kept-pw"_qs);
    QCOMPARE(e.value(u"Proxy"_qs, u"Password"_qs), QString());
    QCOMPARE(store.writes, writes); // nothing unknown goes back into the store
    // A failed write keeps the file form.
    TAppSettings t = e.load();
    // A new load starts without the unknown mark, so this time the password is fetched.
    test::takePendingSecrets(t, store);
    QCOMPARE(t.ProxyPassword, u"kept-pw"_qs);
    t.ProxyPassword = u"new-pw"_qs;
    store.failWrites = true;
    // The save still succeeds: the store refuses the new password, so it goes into the file in
    // scrambled form.
    QVERIFY(SaveSettings(t, e.ctx));
    QCOMPARE(DecodeSecretSetting(e.value(u"Proxy"_qs, u"Password"_qs), kKey), u"new-pw"_qs);
    store.failWrites = false;
    // The value comes straight from the file; no fetch is needed as it was for the entry in the
    // store.
    QCOMPARE(e.load().ProxyPassword, u"new-pw"_qs);
}

/// What arrives while the preferences show (held) is put in place when they close, unless a value was typed
/// meanwhile; it reaches the process-wide targets too. The reader asks the store once per secret.
void TestAppSettings::arrivalsWaitWhileHeld()
{
    // Answers nothing by itself: readLater only notes the entry and keeps the callback, so the
    // test decides when each secret arrives. Reading directly gives no value and writing fails.
    struct LateStore final : ISecretStore {
        std::optional<QString> read(const QString&) override { return std::nullopt; }
        bool write(const QString&, const QString&) override { return false; }
        void readLater(const QString& entry, std::function<void(std::optional<QString>)> done) override
        {
            asked.append(entry);
            answers.append(std::move(done));
        }
        QStringList asked;
        QList<std::function<void(std::optional<QString>)>> answers;
    } store;
    Env e;
    writeSettingsFile(e.ctx.FileName, {{u"Keyring"_qs, u"Entries"_qs, u"Proxy/Password|AI/OpenAIAPIKey"_qs}});
    const TInternetSettings savedNet = InternetSettings();
    // A guard and not a last line, so the process-wide settings are restored even when a failed
    // check leaves the test early.
    const auto restore = qScopeGuard([savedNet] { SetInternetSettings(savedNet); });
    TInternetSettings net = savedNet;
    // Cleared first, so that the password found there after Release() can only have come from the
    // arrival.
    net.Password.clear();
    SetInternetSettings(net);
    TAppSettings s = e.load();
    {
        // Works directly on `s` and the store, so the inner block ends its life before theirs. The
        // block also allows a last check that nothing is pending once it is gone.
        TSecretArrivals arrivals(s, &store);
        arrivals.Start();
        PendingSecrets().Need(kProxyPasswordEntry);
        // A second need for the same secret while the first is on its way must not send a second
        // request; the list of entries asked for below has each name once.
        PendingSecrets().Need(kProxyPasswordEntry);
        PendingSecrets().Need(u"AI/OpenAIAPIKey"_qs);
        QCOMPARE(store.asked, (QStringList{u"Proxy/Password"_qs, u"AI/OpenAIAPIKey"_qs}));
        arrivals.Hold();
        // The answer comes in while held: the field stays empty and the entry stays pending, so
        // the open preferences are not changed underneath the user.
        store.answers[0](u"keyring-pw"_qs);
        store.answers[1](u"sk-keyring"_qs);
        QCOMPARE(s.ProxyPassword, QString());
        QVERIFY(PendingSecrets().IsPending(kProxyPasswordEntry));
        s.APIKeys[0].second = u"sk-typed"_qs; // typed in the preferences
        arrivals.Release();
        QCOMPARE(s.ProxyPassword, u"keyring-pw"_qs);
        QCOMPARE(InternetSettings().Password, u"keyring-pw"_qs);
        // An answer had arrived for this key as well, but Release() finds the field filled and
        // drops it.
        QCOMPARE(s.APIKeys[0].second, u"sk-typed"_qs);
        QVERIFY(PendingSecrets().Pending().isEmpty());
    }
    QVERIFY(PendingSecrets().Pending().isEmpty());
}

void TestAppSettings::unsavableFileIsTold_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << u"read-only"_qs;
    QTest::newRow("folder in its place") << u"folder"_qs;
    QTest::newRow("settings folder cannot be made") << u"no folder"_qs;
}

/// A save that cannot write the file says why, and whatever is in the file's place stays as it was.
void TestAppSettings::unsavableFileIsTold()
{
    QFETCH(QString, kind);
    Env e;
    const QByteArray before = "<?xml version=\"1.0\"?>\n<xml><qvconfig><UI><StayOnTop>1</StayOnTop></UI></qvconfig></xml>\n";
    bool immutable = false;
    if (kind == u"read-only") {
        QFile f(e.ctx.FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        // Closed before the rights change, so the text is on disk and the file is no longer open
        // for writing.
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
        // The superuser writes read-only files: only the file system's immutable flag stops it.
        if (::geteuid() == 0) {
            immutable = QProcess::execute(u"chattr"_qs, {u"+i"_qs, e.ctx.FileName}) == 0;
            if (!immutable)
                QSKIP("the superuser writes read-only files and chattr +i is not available here");
        }
    } else if (kind == u"folder") {
        // A folder with the settings file's own name: it exists, but cannot be opened or replaced
        // as a file.
        QVERIFY(QDir().mkpath(e.ctx.FileName));
    } else {
        QFile blocker(e.home.filePath(u"plain-file"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The parent path leads through a plain file, so the settings folder cannot be created.
        e.ctx.FileName = blocker.fileName() + u"/Quorvel/config.xml"_qs;
    }
    // An immutable file cannot be deleted, so the flag has to go on every way out. The guard is
    // declared after `e` and runs before it, in time for the temporary home to be removed.
    const auto unlock = qScopeGuard([&] {
        if (immutable)
            QProcess::execute(u"chattr"_qs, {u"-i"_qs, e.ctx.FileName});
    });
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    TAppSettings s = e.load();
    // A real change, so the save has something to write.
    s.ShowLineNumbers = true;
    QString reason;
    const bool saved = SaveSettings(s, e.ctx, false, &reason);
    SetLogSink(previous);
    QVERIFY(!saved);
    QVERIFY(!reason.isEmpty());
    // The reason given to the caller also appears in the log, and only once.
    QCOMPARE(log.filter(reason).size(), 1);
    // The third kind has nothing in the file's place, so there is nothing to compare for it.
    if (kind == u"read-only") {
        QFile f(e.ctx.FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    } else if (kind == u"folder") {
        QVERIFY(QFileInfo(e.ctx.FileName).isDir());
    }
}

/// A keyring that turns the first request down (its password prompt cancelled) is not asked again in this
/// run: every later save keeps the secrets scrambled in the file without reaching it.
void TestAppSettings::refusingKeyringIsAskedOnce()
{
    Env e;
    auto inner = std::make_unique<FakeSecretStore>();
    // The wrapper takes ownership of the store on the next line; this reference still reaches the
    // same object, to steer it and to read its counters.
    FakeSecretStore& keyring = *inner;
    const std::unique_ptr<ISecretStore> store = AskAtMostOnce(std::move(inner));
    e.ctx.Secrets = store.get();
    TAppSettings s = e.load();
    // Loading found nothing to fetch, so the keyring has not had a chance to refuse yet.
    QVERIFY(!store->refused());
    s.ProxyPassword = u"typed-pw"_qs;
    s.APIKeys[1].second = u"typed-key"_qs;
    keyring.failWrites = true;
    for (int save = 0; save < 3; ++save)
        QVERIFY(SaveSettings(s, e.ctx));
    // Two secrets over three saves would make six attempts. The first refusal stops the second
    // secret of the same save as well as the later saves.
    QCOMPARE(keyring.writes, 1);
    QVERIFY(store->refused());
    QCOMPARE(DecodeSecretSetting(e.value(u"Proxy"_qs, u"Password"_qs), kKey), u"typed-pw"_qs);
    QCOMPARE(DecodeSecretSetting(e.value(u"AI"_qs, u"AnthropicClaudeAPIKey"_qs), kKey), u"typed-key"_qs);
    // Even once it would take them again, this run keeps to the file.
    keyring.failWrites = false;
    QVERIFY(SaveSettings(s, e.ctx));
    QCOMPARE(keyring.writes, 1);
    const int reads = keyring.reads;
    const TAppSettings back = e.load();
    QCOMPARE(back.ProxyPassword, u"typed-pw"_qs);
    // The load also leaves the keyring alone, because both secrets were in the file.
    QCOMPARE(keyring.reads, reads);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "TestAppSettings.moc"
