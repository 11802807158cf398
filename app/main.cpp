// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainU.h"
#include "platform/Platform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));

    const auto platform = qv::platform::createPlatform();
    qv::TqvMainFMX window;
    window.show();
    return QApplication::exec();
}
