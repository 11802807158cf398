// SPDX-License-Identifier: GPL-3.0-or-later
// Makes every file write of this process fail beyond a size, for as long as the guard lives: the soft
// RLIMIT_FSIZE is lowered and SIGXFSZ ignored, so that a write past the limit fails with EFBIG (also for
// root, whom a read-only folder does not stop). Header-only; the whole process is affected, so keep the
// guard's scope to the write under test.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace qv::test {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (!m_active)
            return;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    [[nodiscard]] bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};

} // namespace qv::test
