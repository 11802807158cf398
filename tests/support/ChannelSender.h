// SPDX-License-Identifier: GPL-3.0-or-later
// A second process for tests of the start-up channel: the test program started again with
// "--send <socket> <text>", which sends the text and ends with 0 when it was taken, 1 otherwise.
//
//   int main(int argc, char** argv)
//   {
//       if (const std::optional<int> sent = qv::test::runChannelSender(argc, argv))
//           return *sent;
//       ...
//   }
//
// Header-only; a test using it links qv_platform. Main thread.
#pragma once

#include "platform/desktop/GetUrlChannel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <optional>

namespace qv::test {

/// Runs the sender process and returns its exit code (-1 when it did not finish), while this process keeps
/// serving its event loop.
inline int sendFromAnotherProcess(const QString& socketPath, const QString& text)
{
    QProcess sender;
    sender.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--send"), socketPath, text});
    if (!sender.waitForStarted(10000))
        return -1;
    (void)QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 20000);
    return sender.state() == QProcess::NotRunning && sender.exitStatus() == QProcess::NormalExit ? sender.exitCode()
                                                                                                 : -1;
}

/// In the sender process: sends and returns the exit code. std::nullopt in the test process itself.
inline std::optional<int> runChannelSender(int argc, char** argv)
{
    if (argc != 4 || qstrcmp(argv[1], "--send") != 0)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    return platform::GetUrlChannel::send(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}

} // namespace qv::test
