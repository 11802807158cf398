// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the settings tests: a scripted secret store, a file writer and xmllint's verdict.
#pragma once

#include "app/settings/AppSettings.h"
#include "app/settings/SecretStore.h"
#include "model/settings/XMLConfigFile.h"

#include <QMap>
#include <QProcess>

namespace qv::test {

/// Secrets in a map; reads or writes fail on request. Counts every call, available() included (a keyring
/// that is looked for on the bus).
class FakeSecretStore final : public ISecretStore
{
public:
    bool available() override
    {
        ++looks;
        return true;
    }
    std::optional<QString> read(const QString& entry) override
    {
        ++reads;
        if (failReads)
            return std::nullopt;
        return entries.value(entry);
    }
    bool write(const QString& entry, const QString& value) override
    {
        ++writes;
        if (failWrites)
            return false;
        if (value.isEmpty())
            entries.remove(entry);
        else
            entries.insert(entry, value);
        return true;
    }
    QMap<QString, QString> entries;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int writes = 0;
    int looks = 0;
};

/// What the keyring gives for every pending secret of `settings`, taken at once (as the reader does when the
/// answers come).
inline void takePendingSecrets(TAppSettings& settings, ISecretStore& store)
{
    for (const QString& entry : QSet<QString>(settings.PendingSecrets))
        TakeSecret(settings, entry, store.read(entry));
}

/// A settings file with the given section/key/value triples.
inline void writeSettingsFile(const QString& path, const QList<std::array<QString, 3>>& values)
{
    TXMLConfigFile cfg(path, QString::fromUtf16(kSettingsTemplate), QStringLiteral("utf-8"));
    for (const auto& [section, key, value] : values)
        cfg.WriteString(section, key, value);
    cfg.UpdateFile(false);
}

inline QString readSetting(const QString& path, const QString& section, const QString& key)
{
    TXMLConfigFile cfg(path, QString::fromUtf16(kSettingsTemplate), QStringLiteral("utf-8"));
    return cfg.ValueExists(section, key) ? cfg.ReadString(section, key, QString()) : QStringLiteral("<missing>");
}

inline bool xmllintAccepts(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace qv::test
