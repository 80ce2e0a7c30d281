#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testsupport {

/// Lets the process (and the programs it starts from now on) write regular
/// files of at most `bytes` bytes, with SIGXFSZ ignored so that a write past
/// the limit fails with EFBIG as on a full disk. The previous limit and signal
/// disposition come back when the object goes, also when an assertion leaves
/// the test early.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_previousLimit) != 0)
            return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (sigaction(SIGXFSZ, &ignore, &m_previousAction) != 0)
            return;
        struct rlimit small = m_previousLimit;
        small.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &small) == 0;
        if (!m_active)
            sigaction(SIGXFSZ, &m_previousAction, nullptr);
    }
    ~ScopedFileSizeLimit()
    {
        if (!m_active)
            return;
        setrlimit(RLIMIT_FSIZE, &m_previousLimit);
        sigaction(SIGXFSZ, &m_previousAction, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

    /// False when the limit could not be set (the test should say so).
    bool active() const { return m_active; }

private:
    struct rlimit m_previousLimit {};
    struct sigaction m_previousAction {};
    bool m_active = false;
};

} // namespace testsupport
