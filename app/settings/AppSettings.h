// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings in "config.xml": one table of every key (section, key, type, default, direction,
// secret), one struct holding every value, and the loader and saver over TXMLConfigFile. Links no widgets:
// the main window applies the struct to itself, the Player and the Recorder; the process-wide values (proxy
// record, AI time-outs and texts, client id, API keys, picture-search defaults) are set by ApplyProcessWide.
//
// A file that does not parse is copied to "config.xml.bad" (mode 0600) before anything is written, so the
// next save cannot silently lose it. Secrets go through an ISecretStore when one is given (see SecretStore.h),
// else they are stored scrambled with the per-user key. The file lists the secrets the keyring holds
// ("Keyring"/"Entries"): loading never asks the keyring, it marks those secrets pending (PendingSecrets.h) and
// TakeSecret puts each in place once read; saving asks the keyring only for a secret that changed. Main
// thread only.
#pragma once

#include "model/ExShortcuts.h"
#include "model/MacroTypes.h"

#include <QHash>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

class IDialogService;
class ISecretStore;
class TTranslator;
class TXMLConfigFile;

/// The settings file's name inside AppDataPath and its template for a file that does not exist yet.
inline constexpr QLatin1String kSettingsFileName("config.xml");
inline constexpr QLatin1String kBrokenSettingsSuffix(".bad");
/// At most this many recent files are kept.
inline constexpr int kMaxRecentFiles = 10;

/// Window bounds and whether the window opens maximized. Left and top are the place of the window's frame
/// (where the window manager draws it, title bar included), width and height the size of its client area:
/// what the user sees stays where it was, with or without a frame around it.
struct TWindowPlacement {
    QRect Bounds;
    bool Maximized = false;
    bool operator==(const TWindowPlacement&) const = default;
};

/// Every value of the settings file. The initial values are the defaults of a missing key ("current" defaults
/// are taken from the process-wide targets by CurrentAppSettings).
struct TAppSettings {
    // "File"
    QString LastDocument;
    QStringList RecentFiles;
    // "UI"
    bool StayOnTop = false;
    bool ShowBubbleHints = true;
    bool ShowWaitTipps = true;
    bool ShowMousePathVis = true;
    bool ShowVariables = false;
    bool ShowLineNumbers = false;
    bool VarPreviewWrap = true;
    bool VarPreviewLast = false;
    bool VarsOnTop = false;
    bool StartMinimized = false;
    bool MinimizeToTray = false;
    bool MinimizeOnRecord = false;
    bool MinimizeOnPlay = false;
    bool ShowDepActs = false;
    bool ShowDelDlg = true;
    int Language = 0; ///< 0 follows the system; N selects the translator's language N - 1
    // "Main Window"
    TWindowPlacement Window;
    int ColWidth2 = 0;
    int ColWidth3 = 0;
    int ColWidth4 = 0;
    // "Recording"
    int MinSleepInterval = 500;
    int MouseMoveInterval = 200;
    int MouseMoveDelta = 5;
    bool MouseUpDownSleep = true;
    bool KeysAsChars = true;
    bool CharsAsText = true;
    bool NoModifierDownCount = true;
    bool CleanUp = true;
    bool DefaultSaveMousePath = true;
    bool CountSameActions = false;
    bool UseGreyScaleForClicks = false;
    int DefaultClickColorTolerance = 0;
    int DefaultImgSearchAlgo = 1; ///< read only
    // "Dialogs"
    bool ShowDialogPrivacy = false; ///< written only, always "0"
    bool ShowUpdateDlg = true;
    bool NoUpdates = false;         ///< read only; default: not DoUpdatesNag
    // "Playback"
    bool PauseOnMouse = false;
    bool PauseOnKeys = true;
    bool BlockInput = false;
    bool AlwaysUseVK = false;
    bool RestoreMousePos = true;
    bool FixWindowRect = true;
    bool RelativeMouseMove = false;
    bool ResetState = true;
    // "Hotkeys" (TExShortcut words)
    int RecordStartStop = 0;
    int NewRecord = 0;
    int PlayPause = 0;
    int PlayPos = 0;
    int PlaySel = 0;
    int Stop = 53;         ///< Escape
    int RecordAction = 49; ///< Space: the editors' capture key
    // "Updates"
    bool CheckUpdates = true;
    bool ShowBetaUpdates = false;
    TDateTime NextUpdate = 0;        ///< default: now + 24 hours
    TDateTime LastUpdateSuccess = 0; ///< default: now - 4296 hours
    int oldVersion = 0;
    QString InstallFilePath;
    std::uint64_t LastInstallCRC = 0; ///< stored as decimal text; text that is no number reads as 0
    bool SilentUpdates = false;
    // "Proxy"
    int ProxyEnabled = 0; ///< kept in 8 bits
    QString ProxyAddr;
    int ProxyPort = 80;
    QString ProxyUser;
    QString ProxyPassword; ///< secret
    // "AI"
    QString DefAITextEngine;
    QString DefAICUAEngine;
    QString TextInfoInstruction;
    QString AnswerInstruction;
    /// (provider name, API key) of every registered engine, in registration order; secrets.
    std::vector<std::pair<QString, QString>> APIKeys;
    int ConnectTimeout = 1000;
    int ReadTimeout = 120000;
    int WriteTimeout = 60000;
    QString ClientID;
    /// The local model server's base address (CurrentAppSettings gives the table's default).
    QString OllamaURL;
    // "Keyring"
    /// Entries of the secrets that the keyring holds (the settings file keeps them empty).
    QStringList KeyringEntries;

    // ---- State of one run, not stored ----
    /// The command line's "-noupdatenag" cleared it; LoadSettings sets it to not NoUpdates.
    bool DoUpdatesNag = true;
    /// Secret entries whose keyring read failed: never written back to the keyring in this run.
    QSet<QString> UnknownSecrets;
    /// Secret entries the keyring holds that have not been read yet (TakeSecret takes them).
    QSet<QString> PendingSecrets;
    /// What the keyring holds for the entries this run read or wrote (a digest of the value), so that a save
    /// asks the keyring only for a secret that changed.
    QHash<QString, QByteArray> KeyringDigests;
    /// The key of the legacy OpenAI place, kept while the keyring may hold a newer one (a file that does not
    /// list the keyring's entries); taken when the keyring has none.
    QString LegacyOpenAIKey;
    /// The settings file could not be read and every setting took its default: where the old file is kept
    /// (config.xml.bad, or config.xml itself when it could not be copied; then no save replaces it).
    QString BrokenFileKept;
};

/// The value kinds of the key table.
enum class TSettingType : std::uint8_t { Bool, Int, Text, DateTime, UInt64Text, RecentList };

/// What happens to a key besides its plain read and write.
enum TSettingFlag : std::uint8_t {
    sfNone = 0,
    sfReadOnly = 1,  ///< read, never written
    sfWriteOnly = 2, ///< written, never read
    sfSecret = 4,    ///< kept in the secret store, or scrambled in the file
    sfPlacement = 8, ///< read by LoadWindowSettings
};

/// One key of the settings file. The default is the initial value of its TAppSettings member.
struct TSettingKey {
    const char16_t* Section;
    const char16_t* Key;
    TSettingType Type;
    std::uint8_t Flags;
};

/// Every fixed key, in the order SaveSettings writes them (the per-engine API keys follow "AnswerInstruction").
[[nodiscard]] const std::vector<TSettingKey>& SettingKeys();

/// The defaults with the "current" values of the process-wide targets (proxy record, AI connect and write
/// time-outs, picture-search defaults) and the date-time defaults relative to now.
[[nodiscard]] TAppSettings CurrentAppSettings(TDateTime now);

/// Everything the loader needs from the world, passed in so that tests can fake it.
struct TSettingsContext {
    QString FileName;                ///< AppDataPath + "config.xml"
    QString ScrambleKey;             ///< key of the scrambled secrets
    ISecretStore* Secrets = nullptr; ///< null: secrets stay scrambled in the file
    QRectF WorkArea;                 ///< of the display that shows the window
    IDialogService* Dialogs = nullptr;
    TLxbShiftState Modifiers = 0;    ///< held at start: Option and Control ask whether to reset
    QStringList EngineProviders;     ///< EngineProviderName of every engine, registration order
};

/// The start document of LoadSettings, and whether the start-up options ask to open or play.
struct TStartDocument {
    QString CurrentFileName; ///< a file named on the command line; cleared when taken
    bool OpenOrPlayRequested = false;
};

/// Reads the file into `settings` (whose values are the defaults of missing keys): the reset question, the
/// broken-file copy, every key, placement and secrets. Returns the document to open, which is empty unless
/// the start-up options ask to open or play; otherwise the start document went to the front of the recent
/// list. The start document is the named file, or the last document when none was named; a named file that
/// does not exist gives none. Missing recent files are removed.
QString LoadSettings(TAppSettings& settings, const TSettingsContext& context, TStartDocument& start);

/// Writes every written key and saves the file with mode 0600. `skipLastDocument` (the document lies in the
/// export folder): LastDocument is not written. Secrets that the store takes are written empty into the file;
/// the store is asked only for a secret that is new, changed or cleared. False when the file cannot be saved
/// (the old one stays), with the system's reason in `error`.
bool SaveSettings(TAppSettings& settings, const TSettingsContext& context, bool skipLastDocument = false,
                  QString* error = nullptr);

/// A secret the keyring gave for a pending entry, or none (`value` empty: the read failed; the entry is then
/// unknown for this run). Becomes the setting's value unless a value was set meanwhile (which stands; the
/// legacy OpenAI key only stands in until the keyring answers); the keyring's list and digests follow what it
/// holds. False when the setting did not take the value; else `replaced` is what the setting held before.
bool TakeSecret(TAppSettings& settings, const QString& entry, const std::optional<QString>& value,
                QString* replaced = nullptr);
/// Puts the secret of `entry` from the settings where it is used (the proxy record's password, the engine's
/// key) when that still holds `replaced`, what the setting held before TakeSecret.
void ApplySecret(const TAppSettings& settings, const QString& entry, const QString& replaced);

/// Window bounds from the "Main Window" keys and the work area (left, top, width, height as floats).
[[nodiscard]] TWindowPlacement LoadWindowSettings(const TXMLConfigFile& config, const QRectF& workArea);

// ---- The "Recent" text: entries joined by "|"; an entry holding "|" or a double quote is quoted, inner
// quotes doubled. ----
[[nodiscard]] QString RecentFilesText(const QStringList& files);
[[nodiscard]] QStringList ParseRecentFilesText(const QString& text);
/// Puts `file` at the front unless the list already has it (compared without case); keeps at most 10.
void AddRecentFile(QStringList& files, const QString& file);
/// Removes every entry whose file does not exist, walking from the last entry to the first.
void RemoveMissingRecentFiles(QStringList& files);

/// The "Language" value into the translator: N > 0 makes language N - 1 current. Returns whether the program
/// follows the system language (`fDefLang`: true for 0).
bool ApplyLanguageSetting(TTranslator& translator, int stored);
/// The "Language" value to store: 0 when following the system, else the current language index + 1.
[[nodiscard]] int LanguageSettingValue(const TTranslator& translator, bool followsSystem);

/// Sets the process-wide targets from the settings: the internet record's proxy (its time-outs stay those of
/// web extraction and the update check), the AI time-outs, picture-search defaults, AI texts, default engines,
/// client id and every engine's API key.
void ApplyProcessWide(const TAppSettings& settings);
/// Takes the process-wide values back into the settings before a save (the preferences may have changed them).
void CaptureProcessWide(TAppSettings& settings);
/// Provider names of the registered engines, in registration order.
[[nodiscard]] QStringList RegisteredEngineProviders();
/// Calls Init on every registered engine, in registration order.
void InitAIEngines();

} // namespace qv
