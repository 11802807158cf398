// SPDX-License-Identifier: GPL-3.0-or-later
// QuorvelUpdater: replaces the installed program with a downloaded version and starts it again.
// Links nothing of Quorvel.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::updater {

/// The command line: one option per argument, its value in the next argument.
struct Arguments {
    qint32 waitPid = 0;
    QString staged;
    QString target;
    QString relaunchArgs;
};

/// Reads "--wait-pid", "--staged-app", "--target-app" and "--relaunch-args" from `args` (args[0] is the
/// program). Values are not skipped, so a value that equals an option name is also taken as that option.
[[nodiscard]] Arguments ParseArguments(const QStringList& args);

} // namespace qv::updater
