// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/Updater.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const auto args = qv::updater::ParseArguments(QCoreApplication::arguments());
    if (args.staged.isEmpty() || args.target.isEmpty()) {
        std::puts("Updater failed: Missing arguments");
        return 1;
    }
    std::puts("Updater failed: replacing the program is not available yet");
    return 1;
}
