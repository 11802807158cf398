// SPDX-License-Identifier: GPL-3.0-or-later
// An Xvfb of a benchmark's own, with the screen size it measures at.
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/// Starts Xvfb with the given screen (and, when fontPath is given, that font path in place of the server's
/// own) and returns its display number, or -1. Every server started so is stopped at exit, after the
/// connections of this thread are closed.
inline int startXvfb(const char* screen, const char* fontPath = nullptr)
{
    static std::vector<pid_t> servers;
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t server = fork();
    if (server == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        if (fontPath)
            execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-fp", fontPath,
                   static_cast<char*>(nullptr));
        else
            execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (server < 0) {
        close(fds[0]);
        return -1;
    }
    if (servers.empty())
        std::atexit([] {
            for (const pid_t pid : servers) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        });
    servers.push_back(server);
    char buffer[32] = {};
    size_t used = 0;
    while (used + 1 < sizeof buffer && std::strchr(buffer, '\n') == nullptr) {
        const ssize_t n = read(fds[0], buffer + used, sizeof buffer - 1 - used);
        if (n <= 0)
            break;
        used += size_t(n);
    }
    close(fds[0]);
    return std::strchr(buffer, '\n') != nullptr ? std::atoi(buffer) : -1;
}
