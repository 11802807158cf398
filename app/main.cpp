// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"
#include "app/ProcessHooks.h"
#include "platform/Platform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));

    const auto platform = qv::platform::createPlatform();
    qv::BindProcessHooks(*platform);
    int status = 0;
    {
        qv::TqvMainFMX window;
        window.show();
        status = QApplication::exec();
    }
    qv::UnbindProcessHooks();
    return status;
}
