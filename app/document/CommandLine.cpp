// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/CommandLine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

using A = TArgAction;
namespace B = CmdBit;

/// An integer text clamped into [low, high]: digits beyond the 64-bit range count as the nearer end.
/// nullopt when the text is not an integer.
std::optional<qint64> clampedInteger(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return std::clamp(value, low, high);
    const QString digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return text.startsWith(u'-') ? low : high;
}

} // namespace

const std::vector<TCommandLineSwitch>& CommandLineSwitches()
{
    static const std::vector<TCommandLineSwitch> table = {
        {u"-play=", B::Play | B::StartMinimized | B::SilentStart, A::File},
        {u"-play", B::Play, A::None},
        {u"-open=", B::Open, A::File},
        {u"-startat=", B::Play, A::StartAt},
        {u"-close", B::QuitAfterRun, A::None},
        {u"-record", B::Record | B::StartMinimized | B::ForceMinToTray, A::None},
        {u"-stop", B::Stop, A::None},
        {u"-run=", B::Play | B::ForceMinToTray, A::RunFromSibling},
        {u"-repeat=", 0, A::Repeat},
        {u"-programshutdown", 0, A::ProgramShutdown},
        {u"-exit", B::QuitAfterRun, A::None},
        {u"-run", B::Play, A::None},
        {u"-minimized", B::StartMinimized, A::None},
        {u"-shutdown", B::AfterPlayShutdown, A::None},
        {u"-restart", B::AfterPlayRestart, A::None},
        {u"-export", B::ExportAfterRecording, A::None},
        {u"-exportexit", B::ExportAndQuit, A::None},
        {u"-silent", B::SilentStart, A::None},
        {u"-hidden", 0, A::Hidden},
        {u"-screengrasp", 0, A::ScreenGrasp},
        {u"-nohook", 0, A::NoHook},
        {u"-expert", 0, A::Expert},
        {u"-portable", 0, A::Portable},
        {u"-nobeta", 0, A::NoBeta},
        {u"-norec", 0, A::NoRecord},
        {u"-noupdatenag", 0, A::NoUpdateNag},
        {u"-exportpath=", 0, A::ExportPath},
        {u"-lxbver=", 0, A::LxbVersion},
        {u"-debug", 0, A::Debug},
        {u"", B::Open, A::ExistingFile},
    };
    return table;
}

TArgEffect ParseArg(const QString& Arg, const TFileExists& FileExists)
{
    const QString lower = Arg.toLower();
    const std::vector<TCommandLineSwitch>& table = CommandLineSwitches();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TCommandLineSwitch& row = table[i];
        const QString text = QString::fromUtf16(row.Text);
        TArgEffect effect;
        if (row.Action == A::ExistingFile) {
            if (Arg.isEmpty() || !FileExists || !FileExists(Arg))
                return {};
            effect.Value = Arg;
        } else if (text.endsWith(u'=')) {
            if (!lower.startsWith(text))
                continue;
            effect.Value = Arg.mid(text.size());
        } else if (Arg != text) {
            continue;
        }
        effect.Row = int(i) + 1;
        effect.Action = row.Action;
        effect.Bits = row.Bits;
        switch (row.Action) {
        case A::StartAt: {
            bool ok = false;
            const int value = effect.Value.toInt(&ok);
            effect.Number = (ok ? value : 1) - 1;
            break;
        }
        case A::Repeat:
            // The player keeps the count in 16 bits: a larger number means as many as it can hold.
            effect.Number = int(clampedInteger(effect.Value.trimmed(), 0, 65535).value_or(0));
            break;
        case A::LxbVersion:
            effect.Number = int(clampedInteger(effect.Value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max())
                                    .value_or(0));
            break;
        default:
            break;
        }
        return effect;
    }
    return {};
}

QString HandOverText(const QStringList& Arguments, const QString& Folder)
{
    const QDir base(Folder);
    const TFileExists exists = [&base](const QString& path) { return QFileInfo::exists(base.absoluteFilePath(path)); };
    QStringList parts;
    for (const QString& arg : Arguments) {
        const TArgEffect effect = ParseArg(arg, exists);
        const bool named = effect.HasFile() || effect.Action == A::ExportPath;
        if (!named || effect.Value.isEmpty() || QDir::isAbsolutePath(effect.Value)) {
            parts.append(arg);
            continue;
        }
        QString absolute = QDir::cleanPath(base.absoluteFilePath(effect.Value));
        if (effect.Action == A::ExportPath && effect.Value.endsWith(u'/'))
            absolute += u'/';
        parts.append(effect.Action == A::ExistingFile ? absolute : arg.left(arg.size() - effect.Value.size()) + absolute);
    }
    return parts.join(u'|');
}

} // namespace qv
