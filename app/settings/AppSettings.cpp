// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/AppSettings.h"

#include "ai/AIEngine.h"
#include "ai/AIHttpClient.h"
#include "ai/AIPresets.h"
#include "ai/AIServiceAddresses.h"
#include "app/settings/SecretStore.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/i18n/Translator.h"
#include "model/net/Internet.h"
#include "model/settings/PendingSecrets.h"
#include "model/settings/XMLConfigFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <string_view>
#include <variant>

namespace qv {

namespace {

using Member = std::variant<std::monostate, bool TAppSettings::*, int TAppSettings::*, QString TAppSettings::*,
                            TDateTime TAppSettings::*, std::uint64_t TAppSettings::*, QStringList TAppSettings::*>;

// A flag of this file alone, kept in the same byte as the other sf flags, so its bit must differ
// from theirs. The row that carries it marks where the keys of the AI engines are read and
// written.
enum : std::uint8_t { sfThenEngineKeys = 16 };

// Ties a section and key of the file to a member of TAppSettings. The type of the member pointer
// chooses how readKey and writeKey convert the value, so a new row of a known type needs no
// further code.
struct KeyBinding {
    std::u16string_view Section;
    std::u16string_view Key;
    Member Target; ///< monostate: placement, read by LoadWindowSettings
    std::uint8_t Flags = sfNone;
};

using S = TAppSettings;

// The one table of the settings file, in the order SaveSettings writes it. Reads are independent of each other,
// so LoadSettings walks it in the same order.
constexpr KeyBinding kKeys[] = {
    {u"File", u"LastDocument", &S::LastDocument},
    {u"File", u"Recent", &S::RecentFiles},
    {u"UI", u"StayOnTop", &S::StayOnTop},
    {u"UI", u"ShowBubbleHints", &S::ShowBubbleHints},
    {u"UI", u"ShowWaitTipps", &S::ShowWaitTipps},
    {u"UI", u"StartMinimized", &S::StartMinimized},
    {u"UI", u"MinimizeToTray", &S::MinimizeToTray},
    {u"UI", u"MinimizeOnRecord", &S::MinimizeOnRecord},
    {u"UI", u"MinimizeOnPlay", &S::MinimizeOnPlay},
    {u"UI", u"ShowMousePathVis", &S::ShowMousePathVis},
    {u"UI", u"ShowVariables", &S::ShowVariables},
    {u"UI", u"ShowLineNumbers", &S::ShowLineNumbers},
    {u"UI", u"VarPreviewWrap", &S::VarPreviewWrap},
    {u"UI", u"VarPreviewLast", &S::VarPreviewLast},
    {u"UI", u"VarsOnTop", &S::VarsOnTop},
    {u"UI", u"ShowDepActs", &S::ShowDepActs},
    {u"UI", u"ShowDelDlg", &S::ShowDelDlg},
    {u"UI", u"Language", &S::Language},
    {u"Main Window", u"Left", {}, sfPlacement},
    {u"Main Window", u"Top", {}, sfPlacement},
    {u"Main Window", u"Width", {}, sfPlacement},
    {u"Main Window", u"Height", {}, sfPlacement},
    {u"Main Window", u"Maximized", {}, sfPlacement},
    {u"Main Window", u"ColWidth2", &S::ColWidth2},
    {u"Main Window", u"ColWidth3", &S::ColWidth3},
    {u"Main Window", u"ColWidth4", &S::ColWidth4},
    {u"Dialogs", u"ShowDialogPrivacy", &S::ShowDialogPrivacy, sfWriteOnly},
    {u"Dialogs", u"ShowUpdateDlg", &S::ShowUpdateDlg},
    {u"Dialogs", u"NoUpdates", &S::NoUpdates, sfReadOnly},
    {u"Recording", u"MinSleepInterval", &S::MinSleepInterval},
    {u"Recording", u"MouseMoveInterval", &S::MouseMoveInterval},
    {u"Recording", u"MouseMoveDelta", &S::MouseMoveDelta},
    {u"Recording", u"MouseUpDownSleep", &S::MouseUpDownSleep},
    {u"Recording", u"KeysAsChars", &S::KeysAsChars},
    {u"Recording", u"CharsAsText", &S::CharsAsText},
    {u"Recording", u"NoModifierDownCount", &S::NoModifierDownCount},
    {u"Recording", u"CleanUp", &S::CleanUp},
    {u"Recording", u"DefaultSaveMousePath", &S::DefaultSaveMousePath},
    {u"Recording", u"CountSameActions", &S::CountSameActions},
    {u"Recording", u"UseGreyScaleForClicks", &S::UseGreyScaleForClicks},
    {u"Recording", u"DefaultClickColorTolerance", &S::DefaultClickColorTolerance},
    {u"Recording", u"DefaultImgSearchAlgo", &S::DefaultImgSearchAlgo, sfReadOnly},
    {u"Playback", u"PauseOnMouse", &S::PauseOnMouse},
    {u"Playback", u"PauseOnKeys", &S::PauseOnKeys},
    {u"Playback", u"BlockInput", &S::BlockInput},
    {u"Playback", u"AlwaysUseVK", &S::AlwaysUseVK},
    {u"Playback", u"RestoreMousePos", &S::RestoreMousePos},
    {u"Playback", u"FixWindowRect", &S::FixWindowRect},
    {u"Playback", u"RelativeMouseMove", &S::RelativeMouseMove},
    {u"Playback", u"ResetState", &S::ResetState},
    {u"Hotkeys", u"RecordStartStop", &S::RecordStartStop},
    {u"Hotkeys", u"NewRecord", &S::NewRecord},
    {u"Hotkeys", u"PlayPause", &S::PlayPause},
    {u"Hotkeys", u"PlayPos", &S::PlayPos},
    {u"Hotkeys", u"PlaySel", &S::PlaySel},
    {u"Hotkeys", u"Stop", &S::Stop},
    {u"Hotkeys", u"RecordAction", &S::RecordAction},
    {u"Updates", u"CheckUpdates", &S::CheckUpdates},
    {u"Updates", u"ShowBetaUpdates", &S::ShowBetaUpdates},
    {u"Updates", u"NextUpdate", &S::NextUpdate},
    {u"Updates", u"LastUpdateSuccess", &S::LastUpdateSuccess},
    {u"Updates", u"oldVersion", &S::oldVersion},
    {u"Updates", u"InstallFilePath", &S::InstallFilePath},
    {u"Updates", u"LastInstallCRC", &S::LastInstallCRC},
    {u"Updates", u"SilentUpdates", &S::SilentUpdates},
    {u"Proxy", u"Enabled", &S::ProxyEnabled},
    {u"Proxy", u"Addr", &S::ProxyAddr},
    {u"Proxy", u"Port", &S::ProxyPort},
    {u"Proxy", u"User", &S::ProxyUser},
    {u"Proxy", u"Password", &S::ProxyPassword, sfSecret},
    {u"AI", u"DefAITextEngine", &S::DefAITextEngine},
    {u"AI", u"DefAICUAEngine", &S::DefAICUAEngine},
    {u"AI", u"TextInfoInstruction", &S::TextInfoInstruction},
    {u"AI", u"AnswerInstruction", &S::AnswerInstruction, sfThenEngineKeys},
    {u"AI", u"ConnectTimeout", &S::ConnectTimeout},
    {u"AI", u"ReadTimeout", &S::ReadTimeout},
    {u"AI", u"WriteTimeout", &S::WriteTimeout},
    {u"AI", u"ClientID", &S::ClientID},
    {u"AI", u"OllamaURL", &S::OllamaURL},
    // Last: the list follows what the writes of the secrets above left in the keyring.
    {u"Keyring", u"Entries", &S::KeyringEntries},
};

// Two rows with the same section and key would write to the same place, and the later one would
// win. Checked while compiling, by comparing each row with those after it.
constexpr bool keysUnique()
{
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
        for (std::size_t j = i + 1; j < std::size(kKeys); ++j)
            if (kKeys[i].Section == kKeys[j].Section && kKeys[i].Key == kKeys[j].Key)
                return false;
    return true;
}
// Where row i starts another section than row i - 1, the rows before i - 1 are searched for that
// name. With the sections File, UI, File, row 2 finds row 0 and the check fails.
constexpr bool sectionsContiguous()
{
    for (std::size_t i = 1; i < std::size(kKeys); ++i)
        if (kKeys[i].Section != kKeys[i - 1].Section)
            for (std::size_t j = 0; j + 1 < i; ++j)
                if (kKeys[j].Section == kKeys[i].Section)
                    return false;
    return true;
}
// Three rules that readKey and writeKey rely on: a row is not both read-only and write-only, a
// secret is a text, and a row has the placement flag exactly when it has no member.
constexpr bool flagsConsistent()
{
    for (const KeyBinding& k : kKeys) {
        if ((k.Flags & sfReadOnly) && (k.Flags & sfWriteOnly))
            return false;
        if ((k.Flags & sfSecret) && !std::holds_alternative<QString TAppSettings::*>(k.Target))
            return false;
        if (((k.Flags & sfPlacement) != 0) != std::holds_alternative<std::monostate>(k.Target))
            return false;
    }
    return true;
}
static_assert(keysUnique(), "a settings key is listed twice");
static_assert(sectionsContiguous(), "the keys of a section must stand together");
static_assert(flagsConsistent(), "a settings key's flags do not fit its target");

/// The former place of the OpenAI key: read only, when the engine named exactly "OpenAI" has none.
constexpr QLatin1String kLegacyKeySection("OpenAI");
constexpr QLatin1String kLegacyKeyName("APIKey");
constexpr QLatin1String kLegacyKeyProvider("OpenAI");
constexpr QLatin1String kAISection("AI");

QString text(std::u16string_view v)
{
    return QString::fromUtf16(v.data(), qsizetype(v.size()));
}

constexpr QLatin1String kKeyringSection("Keyring");
constexpr QLatin1String kKeyringEntriesKey("Entries");

// Lets writeSecret see whether a secret differs from what the keyring holds without keeping a
// second copy of the secret itself.
QByteArray digestOf(const QString& secret)
{
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

/// The setting that holds the secret of `entry`; null for an entry the settings do not know.
QString* secretOf(TAppSettings& s, const QString& entry)
{
    if (entry == kProxyPasswordEntry)
        return &s.ProxyPassword;
    // The pointer leads into the APIKeys vector and is good only until that vector is changed.
    for (auto& [provider, key] : s.APIKeys)
        if (APIKeySecretEntry(provider) == entry)
            return &key;
    return nullptr;
}

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

/// Opens the settings file; a file that exists but cannot be read is first copied to "config.xml.bad".
/// `kept` (when given): where the unreadable file is now kept, empty when the file was read or is new.
std::unique_ptr<TXMLConfigFile> openSettings(const QString& fileName, QString* kept = nullptr)
{
    auto config = std::make_unique<TXMLConfigFile>(fileName, QString::fromUtf16(kSettingsTemplate),
                                                   u"utf-8"_qs);
    // A folder in the file's place is no file to keep: the save says why it cannot write there.
    if (config->FailedToLoad() && QFileInfo(fileName).isFile()) {
        const QString bad = fileName + kBrokenSettingsSuffix;
        // QFile::copy does not overwrite, so the copy of an earlier failure has to go first.
        QFile::remove(bad);
        // The copy may contain scrambled secrets, so it counts as kept only when its private mode
        // could be set as well.
        const bool copied = QFile::copy(fileName, bad) && QFile::setPermissions(bad, kPrivateFileMode);
        if (copied)
            LogStartupMessage(u"configuration file cannot be read; kept as "_qs + bad);
        else
            LogStartupMessage(u"configuration file cannot be read and could not be kept as "_qs + bad);
        // When the copy failed this is the settings file's own name. SaveSettings recognises that
        // case by comparing the two names and then refuses to write.
        if (kept)
            *kept = copied ? bad : fileName;
    }
    return config;
}

/// A secret from the file, where it is kept scrambled when no keyring took it. A value there is the newer one
/// (an older file, or a run without keyring); the next save moves it. An empty one the keyring may hold: it
/// becomes pending.
QString readSecret(TXMLConfigFile& config, const QString& section, const QString& key, TAppSettings& settings,
                   const TSettingsContext& context, bool keyringUnlisted)
{
    const QString stored = config.ReadString(section, key, QString());
    const QString fileValue = stored.isEmpty() ? QString() : DecodeSecretSetting(stored, context.ScrambleKey);
    if (!fileValue.isEmpty())
        return fileValue;
    const QString entry = SecretEntryName(section, key);
    // Without a list nobody knows what the keyring holds, so each secret that is empty in the file
    // is listed and asked for. TakeSecret takes the entry off again when the keyring has none.
    if (keyringUnlisted && !settings.KeyringEntries.contains(entry))
        settings.KeyringEntries.append(entry);
    // The empty text returned below is provisional: TakeSecret brings the real value once the
    // keyring has answered.
    if (settings.KeyringEntries.contains(entry))
        settings.PendingSecrets.insert(entry);
    return QString();
}

/// Into the file and the keyring. The keyring hears only of a secret that is new, changed or cleared; a
/// pending or unknown one that nobody set stays there as it is.
bool writeSecret(TXMLConfigFile& config, const QString& section, const QString& key, const QString& value,
                 TAppSettings& settings, const TSettingsContext& context)
{
    // The list says that the keyring may hold the entry; a digest says that its value has been
    // seen. The two differ while a secret is pending or could not be read, and the decision below
    // depends on that difference.
    const QString entry = SecretEntryName(section, key);
    const bool listed = settings.KeyringEntries.contains(entry);
    const auto known = settings.KeyringDigests.constFind(entry);
    const bool isKnown = known != settings.KeyringDigests.cend();
    // The legacy key in use while the keyring's own has not been read never replaces it (it stays in its old
    // place meanwhile).
    const bool legacyStandIn = !isKnown && !value.isEmpty() && value == settings.LegacyOpenAIKey &&
                               entry == APIKeySecretEntry(kLegacyKeyProvider) && context.Secrets != nullptr &&
                               context.Secrets->available();
    if (value.isEmpty() ? (!listed || !isKnown) : (legacyStandIn || (isKnown && *known == digestOf(value))))
        return config.WriteString(section, key, QString());
    // The keyring is written first, and the text in the file is emptied only when that worked. The
    // other way round, a refused write could lose the secret.
    if (context.Secrets != nullptr && context.Secrets->write(entry, value)) {
        // Here an empty value means that the secret was cleared, so the entry leaves the list and
        // the next load does not wait for it.
        if (value.isEmpty()) {
            settings.KeyringEntries.removeAll(entry);
            settings.KeyringDigests.remove(entry);
        } else {
            if (!listed)
                settings.KeyringEntries.append(entry);
            // From now on the same value counts as known, and later saves do not bother the
            // keyring with it.
            settings.KeyringDigests.insert(entry, digestOf(value));
        }
        return config.WriteString(section, key, QString());
    }
    // No keyring, or it refused: the value goes scrambled into the file. On the next load
    // readSecret prefers a value found there to the keyring's.
    return config.WriteString(section, key, EncodeSecretSetting(value, context.ScrambleKey));
}

// Each read passes the member's present value as the default, so a key missing from the file
// leaves the setting as the caller prepared it. Secrets and 64-bit numbers are the exceptions.
void readKey(TXMLConfigFile& config, const KeyBinding& k, TAppSettings& s, const TSettingsContext& context,
             bool keyringUnlisted)
{
    const QString section = text(k.Section);
    const QString key = text(k.Key);
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::monostate>) {
            } else if constexpr (std::is_same_v<M, bool S::*>) {
                s.*member = config.ReadBool(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, int S::*>) {
                s.*member = config.ReadInteger(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, QString S::*>) {
                if (k.Flags & sfSecret)
                    s.*member = readSecret(config, section, key, s, context, keyringUnlisted);
                else
                    s.*member = config.ReadString(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, TDateTime S::*>) {
                s.*member = config.ReadDateTime(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, std::uint64_t S::*>) {
                // Stored as decimal text. A missing key or a text that is no number gives 0, not
                // the former value: " 42 " is read as 42, "4x2" as 0.
                bool ok = false;
                const std::uint64_t v = config.ReadString(section, key, u"0"_qs).trimmed().toULongLong(&ok);
                s.*member = ok ? v : 0;
            } else if constexpr (std::is_same_v<M, QStringList S::*>) {
                // The default makes the round trip through text as well, so a missing key keeps
                // the present list.
                s.*member = ParseRecentFilesText(config.ReadString(section, key, RecentFilesText(s.*member)));
            }
        },
        k.Target);
}

bool writeKey(TXMLConfigFile& config, const KeyBinding& k, TAppSettings& s, const TSettingsContext& context)
{
    const QString section = text(k.Section);
    const QString key = text(k.Key);
    return std::visit(
        [&](auto member) -> bool {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::monostate>) {
                // The placement rows have no member and are told apart by the key's name. Whatever
                // is not one of the four names below is written as Maximized, so a further
                // placement row needs a branch of its own here.
                const QRect& b = s.Window.Bounds;
                if (key == u"Left")
                    return config.WriteInteger(section, key, b.left());
                if (key == u"Top")
                    return config.WriteInteger(section, key, b.top());
                if (key == u"Width")
                    return config.WriteInteger(section, key, b.width());
                if (key == u"Height")
                    return config.WriteInteger(section, key, b.height());
                return config.WriteBool(section, key, s.Window.Maximized);
            } else if constexpr (std::is_same_v<M, bool S::*>) {
                return config.WriteBool(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, int S::*>) {
                return config.WriteInteger(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, QString S::*>) {
                // writeSecret also changes the keyring list and the digests in the settings, which
                // is why they are not const here.
                if (k.Flags & sfSecret)
                    return writeSecret(config, section, key, s.*member, s, context);
                return config.WriteString(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, TDateTime S::*>) {
                return config.WriteDateTime(section, key, s.*member);
            } else if constexpr (std::is_same_v<M, std::uint64_t S::*>) {
                return config.WriteString(section, key, QString::number(s.*member));
            } else {
                // Only QStringList is left for this branch. Another type added to Member would
                // land here too unless it gets its own branch above.
                return config.WriteString(section, key, RecentFilesText(s.*member));
            }
        },
        k.Target);
}

// Builds one entry per provider in the order of EngineProviders, also for a provider without a
// key. ApplyProcessWide pairs these entries with the engines by position, so none may be left out.
void readEngineKeys(TXMLConfigFile& config, TAppSettings& s, const TSettingsContext& context, bool keyringUnlisted)
{
    s.APIKeys.clear();
    for (const QString& provider : context.EngineProviders) {
        QString key = readSecret(config, kAISection, APIKeySettingName(provider), s, context, keyringUnlisted);
        // The old place is asked only when the new one gave nothing. If the keyring may still hold
        // a key, the old one is used meanwhile and remembered in LegacyOpenAIKey, so that
        // TakeSecret can tell it from a key the user typed.
        if (key.isEmpty() && provider == kLegacyKeyProvider) {
            const QString stored = config.ReadString(kLegacyKeySection, kLegacyKeyName, QString());
            key = stored.isEmpty() ? QString() : DecodeSecretSetting(stored, context.ScrambleKey);
            // A key the keyring may hold is the newer one: it takes the legacy key's place when it comes.
            if (!key.isEmpty() && s.PendingSecrets.contains(APIKeySecretEntry(provider)))
                s.LegacyOpenAIKey = key;
        }
        s.APIKeys.emplace_back(provider, key);
    }
}

} // namespace

const std::vector<TSettingKey>& SettingKeys()
{
    static const std::vector<TSettingKey> keys = [] {
        std::vector<TSettingKey> out;
        for (const KeyBinding& k : kKeys) {
            // The type is the position in Member less one, as position 0 is the placement
            // alternative: bool at 1 gives 0, the list at 6 gives 5. Placement rows are reported
            // as Int.
            const auto type = k.Target.index() == 0 ? TSettingType::Int : TSettingType(k.Target.index() - 1);
            out.push_back({k.Section.data(), k.Key.data(), type, k.Flags});
        }
        return out;
    }();
    return keys;
}
// Guards the arithmetic in SettingKeys: seven alternatives with monostate first put the list at
// position 6, hence at type 5. A new alternative has to be added to both.
static_assert(std::variant_size_v<Member> == 7 && int(TSettingType::RecentList) == 5,
              "TSettingType follows the alternatives of Member");

// Gives the values that LoadSettings falls back on for keys missing from the file. They come from
// the live process-wide state; members not set here keep the initial values of TAppSettings.
TAppSettings CurrentAppSettings(TDateTime now)
{
    TAppSettings s;
    const TInternetSettings net = InternetSettings();
    s.ProxyEnabled = int(net.Mode);
    s.ProxyAddr = net.Host;
    s.ProxyPort = net.Port;
    s.ProxyUser = net.User;
    const TAITimeouts timeouts = AITimeouts();
    s.ConnectTimeout = timeouts.ConnectTimeout;
    s.WriteTimeout = timeouts.WriteTimeout;
    s.UseGreyScaleForClicks = DefUseGreyScaleForClicks;
    s.DefaultClickColorTolerance = DefClickColorTolerance;
    s.DefaultImgSearchAlgo = DefImgSearchAlgo;
    s.ClientID = AIClientID();
    s.OllamaURL = AIServiceAddressOf(QString::fromUtf16(kOllamaProvider)).baseURL;
    // Dates count in days, so the next update check falls one day from now.
    s.NextUpdate = now + 1.0;
    // 4296 hours are 179 days: without a stored date, the last successful update counts as that
    // long ago.
    s.LastUpdateSuccess = now - 4296.0 / 24.0;
    return s;
}

// The order matters: a reset removes the file before it is opened, the keyring list is read before
// the secrets, and the start document is settled before the recent list is cleaned. Secrets still
// in the keyring are only marked as pending when this returns.
QString LoadSettings(TAppSettings& s, const TSettingsContext& context, TStartDocument& start)
{
    if (!QFileInfo::exists(context.FileName))
        LogStartupMessage(u"configuration file does not exist!"_qs);
    constexpr TLxbShiftState reset = LxbShift::Option | LxbShift::Control;
    // Both modifiers must be held, and others may be held as well. Without a dialog service there
    // is no question and the file stays.
    if ((context.Modifiers & reset) == reset && context.Dialogs) {
        const TTranslator& tr = Translator();
        ButtonsDlgRequest ask;
        ask.Caption = tr.TranslateStr(21);
        ask.Text = tr.TranslateStr(129);
        ask.ButtonNames = {tr.TranslateStr(12), tr.TranslateStr(13)};
        ask.ButtonValues = {mrYes, mrNo};
        // No is the default, so only an explicit Yes deletes the settings.
        ask.DefaultResult = mrNo;
        ask.StayOnTop = true;
        if (context.Dialogs->ShowButtonsDlg(ask) == mrYes)
            QFile::remove(context.FileName);
    }
    // Asked after the reset, so a file just deleted counts as absent and the keyring is not
    // searched for its secrets.
    const bool existed = QFileInfo(context.FileName).isFile();
    // BrokenFileKept must stay in the settings until they are saved: SaveSettings uses it to
    // decide whether it may write.
    const auto config = openSettings(context.FileName, &s.BrokenFileKept);
    // The keyring's list first: the secrets read below look at it.
    const bool listed = config->ValueExists(kKeyringSection, kKeyringEntriesKey);
    s.KeyringEntries = ParseRecentFilesText(config->ReadString(kKeyringSection, kKeyringEntriesKey, QString()));
    // A file without the list (written before it existed, or unreadable) may have left any of its secrets in
    // the keyring.
    const bool keyringUnlisted = existed && !listed;

    QString startDocument;
    // The file stores the opposite of DoUpdatesNag. This turns the present value into the default
    // for the read, and the assignment after the loop turns the result back.
    s.NoUpdates = !s.DoUpdatesNag;
    for (const KeyBinding& k : kKeys) {
        // The keyring list was already read above, and write-only keys keep the value the settings
        // have.
        if ((k.Flags & sfWriteOnly) || k.Section == u"Keyring")
            continue;
        readKey(*config, k, s, context, keyringUnlisted);
        if (k.Flags & sfThenEngineKeys)
            readEngineKeys(*config, s, context, keyringUnlisted);
    }
    // A file named at start-up goes before the last document. Its name is taken out of `start`,
    // whether or not the file exists.
    if (!start.CurrentFileName.isEmpty()) {
        // A named file that is gone opens nothing: "-play=" of a deleted macro must not play the last one.
        if (QFileInfo::exists(start.CurrentFileName))
            startDocument = start.CurrentFileName;
        start.CurrentFileName.clear();
    } else {
        startDocument = s.LastDocument;
    }
    while (s.RecentFiles.size() > kMaxRecentFiles)
        s.RecentFiles.removeLast();
    const TWindowPlacement placed = LoadWindowSettings(*config, context.WorkArea);
    s.Window.Maximized = placed.Maximized;
    // For a maximized window the placement carries no bounds, so the ones already in the settings
    // are kept.
    if (!placed.Maximized)
        s.Window.Bounds = placed.Bounds;
    s.ShowDialogPrivacy = false;
    s.DoUpdatesNag = !s.NoUpdates;
    // Cut to one byte, the same way ApplyProcessWide casts it to the proxy mode: 257 becomes 1.
    s.ProxyEnabled = int(std::uint8_t(s.ProxyEnabled));
    // An empty ID is replaced once; the next save stores the new one, and later runs read it back.
    if (s.ClientID.isEmpty())
        s.ClientID = NewGuidText();
    LogStartupMessage(u"checking configuration!"_qs);

    // Without a request to open or play, the last document is only offered in the recent list and
    // the caller gets an empty name.
    if (!start.OpenOrPlayRequested && !startDocument.isEmpty()) {
        AddRecentFile(s.RecentFiles, startDocument);
        startDocument.clear();
    }
    // Runs after the document was added, so a last document that has been deleted drops out of the
    // list too.
    RemoveMissingRecentFiles(s.RecentFiles);
    return startDocument;
}

// The settings are not const because writing secrets updates the keyring list and digests in them.
// That list is the table's last row, so the file gets its state after this save's keyring writes.
bool SaveSettings(TAppSettings& s, const TSettingsContext& context, bool skipLastDocument, QString* error)
{
    const auto fail = [error](const QString& reason) {
        LogStartupMessage(u"configuration file not saved: "_qs + reason);
        if (error)
            *error = reason;
        return false;
    };
    // An unreadable file that could not be copied aside is never replaced: it may be all the user has.
    if (!s.BrokenFileKept.isEmpty() && s.BrokenFileKept == context.FileName)
        return fail(u"the file that could not be read is kept in its place"_qs);
    const auto config = openSettings(context.FileName);
    s.ShowDialogPrivacy = false;
    for (const KeyBinding& k : kKeys) {
        // A skipped key is not written at all, so this save sets no new value for it.
        if ((k.Flags & sfReadOnly) || (skipLastDocument && k.Key == u"LastDocument"))
            continue;
        writeKey(*config, k, s, context);
        if (k.Flags & sfThenEngineKeys)
            for (auto& [provider, key] : s.APIKeys)
                writeSecret(*config, kAISection, APIKeySettingName(provider), key, s, context);
    }
    // The file may hold scrambled secrets, so its mode is set before the write.
    config->SetFileMode(kPrivateFileMode);
    // The keyring writes above have already happened and are not undone when this fails; the
    // settings in memory still list them for the next save.
    if (!config->UpdateFile(false))
        return fail(config->LastError());
    return true;
}

// Takes the keyring's answer for one pending secret. No value means it could not be read, an empty
// one that there is none. True means the setting changed; the caller then needs `replaced` for
// ApplySecret.
bool TakeSecret(TAppSettings& s, const QString& entry, const std::optional<QString>& value, QString* replaced)
{
    s.PendingSecrets.remove(entry);
    QString* target = secretOf(s, entry);
    if (!value) {
        // No digest is stored, so a save with the setting still empty leaves the keyring's entry
        // alone.
        s.UnknownSecrets.insert(entry);
        return false;
    }
    // The legacy key stood in until the keyring answered; a key the keyring has is the newer one.
    const bool legacyStandIn = entry == APIKeySecretEntry(kLegacyKeyProvider) && target != nullptr &&
                               !target->isEmpty() && *target == s.LegacyOpenAIKey;
    // With this mark gone, a legacy key that stays in use counts as an ordinary key. If the
    // keyring had none, the next save moves it there.
    if (entry == APIKeySecretEntry(kLegacyKeyProvider))
        s.LegacyOpenAIKey.clear();
    if (value->isEmpty()) {
        // The keyring holds none after all.
        s.KeyringEntries.removeAll(entry);
        s.KeyringDigests.remove(entry);
        return false;
    }
    // Recorded even when the setting is not changed below. If the user typed another key
    // meanwhile, its digest differs and the next save writes it to the keyring.
    s.KeyringDigests.insert(entry, digestOf(*value));
    if (!s.KeyringEntries.contains(entry))
        s.KeyringEntries.append(entry);
    if (target == nullptr || (!target->isEmpty() && !legacyStandIn))
        return false;
    // Copied before the overwrite. With legacy key A in use and B from the keyring, `replaced` is
    // A and the setting becomes B.
    if (replaced)
        *replaced = *target;
    *target = *value;
    return true;
}

// Carries a secret taken late into the running program. A live value is exchanged only while it
// still equals `replaced`, so one changed since then stays.
void ApplySecret(const TAppSettings& s, const QString& entry, const QString& replaced)
{
    if (entry == kProxyPasswordEntry) {
        TInternetSettings net = InternetSettings();
        if (net.Password == replaced) {
            net.Password = s.ProxyPassword;
            SetInternetSettings(net);
        }
        return;
    }
    for (const auto& [provider, key] : s.APIKeys) {
        if (APIKeySecretEntry(provider) != entry)
            continue;
        // Does not stop at the first match, so engines that share a provider name each get the
        // key.
        for (const auto& engine : AIEngines())
            if (engine->EngineProviderName() == provider && engine->APIKey() == replaced)
                engine->SetAPIKey(key);
        return;
    }
}

TWindowPlacement LoadWindowSettings(const TXMLConfigFile& config, const QRectF& workArea)
{
    const QString section = u"Main Window"_qs;
    TWindowPlacement placed;
    // A maximized window returns at once, without reading the stored bounds.
    if (config.ReadBool(section, u"Maximized"_qs, false)) {
        placed.Maximized = true;
        return placed;
    }
    const double W = workArea.width(), H = workArea.height(), L = workArea.left(), T = workArea.top();
    int width = 0, height = 0;
    // On a work area smaller than 860 by 680 the window fills the area by default, and no minimum
    // size is applied.
    if (W < 860 || H < 680) {
        width = config.ReadInteger(section, u"Width"_qs, roundEven(W));
        height = config.ReadInteger(section, u"Height"_qs, roundEven(H));
    } else {
        // The minimum of 180 by 300 applies to stored sizes; the defaults are well above it.
        width = qMax(config.ReadInteger(section, u"Width"_qs, 860), 180);
        height = qMax(config.ReadInteger(section, u"Height"_qs, 680), 300);
    }
    // Without a stored position the window is centred. A work area of 1920 by 1080 at 0,0 with the
    // default size gives left (1920 - 860) / 2 = 530 and top (1080 - 680) / 2 = 200.
    int left = config.ReadInteger(section, u"Left"_qs, roundEven((W - width) / 2 + L));
    int top = config.ReadInteger(section, u"Top"_qs, roundEven((H - height) / 2 + T));
    // Keeps the title bar's corner reachable when the stored position lies left of or above the
    // present work area.
    if (left < L)
        left = roundEven(L);
    if (top < T)
        top = roundEven(T);
    placed.Bounds = QRect(left, top, width, height);
    return placed;
}

QString RecentFilesText(const QStringList& files)
{
    QStringList parts;
    for (const QString& f : files) {
        // A bar would split the entry and a quote could be taken for an opening one, so such names
        // are quoted with inner quotes doubled: x"y becomes "x""y". Other names are written as
        // they are.
        if (f.contains(u'|') || f.contains(u'"'))
            parts.append(u'"' + QString(f).replace(u"\""_qs, u"\"\""_qs) + u'"');
        else
            parts.append(f);
    }
    return parts.join(u'|');
}

// Reads back what RecentFilesText writes: "a|b"|c gives the two entries a|b and c. Damaged text is
// accepted too; a quote that is never closed runs to the end.
QStringList ParseRecentFilesText(const QString& text)
{
    QStringList files;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QString entry;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // A doubled quote stands for one quote inside the entry; a single one ends the
                    // quoted part.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
            // Anything between a closing quote and the next bar belongs to the entry as written.
            while (i < n && text[i] != u'|')
                entry += text[i++];
        } else {
            // Quotes have a meaning only at the start of an entry; here they are ordinary
            // characters.
            while (i < n && text[i] != u'|')
                entry += text[i++];
        }
        ++i; // the bar
        // Empty entries are dropped, so a||b gives a and b.
        if (!entry.isEmpty())
            files.append(entry);
    }
    return files;
}

void AddRecentFile(QStringList& files, const QString& file)
{
    // A file already listed, in whatever letter case, keeps its place; it is not moved to the
    // front.
    if (file.isEmpty() || files.contains(file, Qt::CaseInsensitive))
        return;
    files.prepend(file);
    // New files go in at the front, so the ones cut off at the end are those added longest ago.
    while (files.size() > kMaxRecentFiles)
        files.removeLast();
}

void RemoveMissingRecentFiles(QStringList& files)
{
    // Runs backwards, because removing an entry shifts the ones behind it.
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        if (!QFileInfo::exists(files[i]))
            files.removeAt(i);
}

// The stored number is the language's index plus one, which leaves 0 free for "follow the system".
// 3 selects index 2. For 0 the translator is not touched and the result is true.
bool ApplyLanguageSetting(TTranslator& translator, int stored)
{
    if (stored == 0)
        return true;
    translator.SetCurrentLanguage(stored - 1);
    return false;
}

int LanguageSettingValue(const TTranslator& translator, bool followsSystem)
{
    return followsSystem ? 0 : translator.CurrentLanguage() + 1;
}

void ApplyProcessWide(const TAppSettings& s)
{
    // Starts from the live settings, so fields that are not set here keep their values.
    TInternetSettings net = InternetSettings();
    net.Mode = TProxyMode(std::uint8_t(s.ProxyEnabled));
    net.Host = s.ProxyAddr;
    net.Port = s.ProxyPort;
    net.User = s.ProxyUser;
    net.Password = s.ProxyPassword;
    SetInternetSettings(net);
    SetAITimeouts({s.ConnectTimeout, s.ReadTimeout, s.WriteTimeout});
    DefUseGreyScaleForClicks = s.UseGreyScaleForClicks;
    DefClickColorTolerance = s.DefaultClickColorTolerance;
    DefImgSearchAlgo = std::uint8_t(s.DefaultImgSearchAlgo);
    SetDefAITextEngine(s.DefAITextEngine);
    SetDefAICUAEngine(s.DefAICUAEngine);
    SetTextInfoInstruction(s.TextInfoInstruction);
    SetAnswerInstruction(s.AnswerInstruction);
    SetAIClientID(s.ClientID);
    // A stored address that is no address (edited by hand) leaves the server at its default.
    const QString ollama = QString::fromUtf16(kOllamaProvider);
    if (!SetAIServiceBaseURL(ollama, s.OllamaURL)) {
        LogMessage(u"AI server address of "_qs + ollama + u" not used: "_qs + AIServiceBaseURLProblem(s.OllamaURL));
        // The empty address puts the default server back.
        SetAIServiceBaseURL(ollama, {});
    }
    const auto& engines = AIEngines();
    // Pairs engines and keys by position and checks the name as well. Where the lists do not
    // match, the engine keeps the key it has.
    for (std::size_t i = 0; i < engines.size() && i < s.APIKeys.size(); ++i)
        // Only a changed key is set: a connection check of the preferences may still be reading the key.
        if (engines[i]->EngineProviderName() == s.APIKeys[i].first && engines[i]->APIKey() != s.APIKeys[i].second)
            engines[i]->SetAPIKey(s.APIKeys[i].second);
}

// The way back from ApplyProcessWide: collects the live values into the settings. The digests and
// the keyring list are left alone, so writeSecret can still tell which secrets changed.
void CaptureProcessWide(TAppSettings& s)
{
    const TInternetSettings net = InternetSettings();
    s.ProxyEnabled = int(net.Mode);
    s.ProxyAddr = net.Host;
    s.ProxyPort = net.Port;
    s.ProxyUser = net.User;
    s.ProxyPassword = net.Password;
    const TAITimeouts timeouts = AITimeouts();
    s.ConnectTimeout = timeouts.ConnectTimeout;
    s.ReadTimeout = timeouts.ReadTimeout;
    s.WriteTimeout = timeouts.WriteTimeout;
    s.UseGreyScaleForClicks = DefUseGreyScaleForClicks;
    s.DefaultClickColorTolerance = DefClickColorTolerance;
    s.DefAITextEngine = DefAITextEngine();
    s.DefAICUAEngine = DefAICUAEngine();
    s.TextInfoInstruction = TextInfoInstruction();
    s.AnswerInstruction = AnswerInstruction();
    s.ClientID = AIClientID();
    s.OllamaURL = AIServiceAddressOf(QString::fromUtf16(kOllamaProvider)).baseURL;
    // Rebuilt in the order of AIEngines(), the order in which ApplyProcessWide pairs the keys
    // again.
    s.APIKeys.clear();
    for (const auto& engine : AIEngines())
        s.APIKeys.emplace_back(engine->EngineProviderName(), engine->APIKey());
}

// Gives the names in the order of AIEngines(). A key list built from them by readEngineKeys
// therefore lines up with the engines.
QStringList RegisteredEngineProviders()
{
    QStringList names;
    for (const auto& engine : AIEngines())
        names.append(engine->EngineProviderName());
    return names;
}

void InitAIEngines()
{
    for (const auto& engine : AIEngines())
        engine->Init();
}

} // namespace qv
