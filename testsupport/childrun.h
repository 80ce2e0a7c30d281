#pragma once

#include <QByteArray>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

/// What a piece of work cost when run in a child process of its own: its
/// peak resident memory (including what it shares with the parent), the time
/// it took, and what it reported. The child is killed after TIMEOUT.
struct ChildRun {
    bool finished = false; // false: killed after the timeout
    int exitCode = -1;
    long peakKiB = 0;
    double seconds = 0;
    QByteArray report;
};

inline ChildRun runInChild(const std::function<QByteArray()> &work, std::chrono::seconds timeout)
{
    ChildRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const QByteArray report = work();
        ssize_t written = ::write(pipeFds[1], report.constData(), size_t(report.size()));
        ::_exit(written == report.size() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return run;
    }
    struct rusage usage {};
    int status = 0;
    pid_t done = 0;
    while ((done = ::wait4(child, &status, WNOHANG, &usage)) == 0) {
        if (std::chrono::steady_clock::now() - start > timeout) {
            ::kill(child, SIGKILL);
            done = ::wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.finished = done == child && WIFEXITED(status);
    run.exitCode = run.finished ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.report.append(buffer, n);
    ::close(pipeFds[0]);
    return run;
}

} // namespace testsupport
