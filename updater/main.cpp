// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/Updater.h"

#include <QCoreApplication>

// Runs the updater with the platform's tools; its result becomes the exit status.
int main(int argc, char* argv[])
{
    // Must be constructed first, because arguments() needs a live application object.
    QCoreApplication app(argc, argv);
    return qv::updater::RunUpdater(QCoreApplication::arguments(),
                                   qv::updater::Environment(qv::updater::NativeTools()));
}
