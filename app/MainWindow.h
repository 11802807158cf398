// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

namespace qv {

/// The main window of Quorvel. A thin shell: playback, recording and the action-list logic live in the
/// engine and in widget-free controllers that this window drives and observes.
class TqvMainFMX : public QMainWindow
{
    Q_OBJECT

public:
    explicit TqvMainFMX(QWidget* parent = nullptr);
    ~TqvMainFMX() override;
};

} // namespace qv
