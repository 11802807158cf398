// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/Updater.h"

namespace qv::updater {

Arguments ParseArguments(const QStringList& args)
{
    Arguments result;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            break;
        const QString& option = args.at(i);
        const QString& value = args.at(i + 1);
        if (option == u"--wait-pid") {
            bool ok = false;
            const qint32 pid = value.toInt(&ok);
            result.waitPid = ok ? pid : 0;
        } else if (option == u"--staged-app") {
            result.staged = value;
        } else if (option == u"--target-app") {
            result.target = value;
        } else if (option == u"--relaunch-args") {
            result.relaunchArgs = value;
        }
    }
    return result;
}

} // namespace qv::updater
