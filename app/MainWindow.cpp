// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include <QIcon>

namespace qv {

TqvMainFMX::TqvMainFMX(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvel.png")));
    resize(900, 600);
}

TqvMainFMX::~TqvMainFMX() = default;

} // namespace qv
