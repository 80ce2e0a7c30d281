// Whole-process CPU time of two or more commands, run in turn so that both
// meet the same machine: a build runs a converter once per asset, so what it
// pays is the process from exec to exit (loading shared libraries included),
// not the conversion alone.
//
//   bench_whole_process [--runs N] [--label NAME] -- COMMAND ARGS... [--vs COMMAND ARGS...]...
//
// Each round starts every command once, in order; after --runs rounds (and
// one unmeasured round first) it prints, per command, the median and the
// lowest CPU time (user + system, from wait4) and the median wall time, and
// the ratio of each median CPU time to the first command's. A command that
// exits with a status other than 0 stops the measurement with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Command {
    std::vector<std::string> argv;
    std::vector<double> cpuMs;
    std::vector<double> wallMs;
};

double milliseconds(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

// Runs one command with its output thrown away; false when it cannot start or fails.
bool runOnce(Command &command, bool measured)
{
    std::vector<char *> argv;
    for (std::string &arg : command.argv)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_whole_process: %s: %s\n", argv[0], std::strerror(spawned));
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_whole_process: %s failed\n", argv[0]);
        return false;
    }
    const auto end = std::chrono::steady_clock::now();
    if (measured) {
        command.cpuMs.push_back(milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime));
        command.wallMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage()
{
    std::fprintf(stderr,
                 "Usage: bench_whole_process [--runs N] [--label NAME] -- COMMAND ARGS... [--vs COMMAND "
                 "ARGS...]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 30;
    std::string label;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--label") == 0 && i + 1 < argc)
            label = argv[++i];
        else
            return usage();
    }
    if (i == argc || runs < 1)
        return usage();
    std::vector<Command> commands(1);
    for (++i; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vs") == 0)
            commands.emplace_back();
        else
            commands.back().argv.push_back(argv[i]);
    }
    for (const Command &command : commands) {
        if (command.argv.empty())
            return usage();
    }
    for (int round = 0; round <= runs; ++round) {
        for (Command &command : commands) {
            if (!runOnce(command, round > 0))
                return 1;
        }
    }
    const double base = median(commands.front().cpuMs);
    for (const Command &command : commands) {
        const double cpu = median(command.cpuMs);
        std::printf("%-28s %-14s cpu median %8.2f ms  min %8.2f ms  wall median %8.2f ms  x%.2f\n", label.c_str(),
                    command.argv.front().substr(command.argv.front().rfind('/') + 1).c_str(), cpu,
                    *std::min_element(command.cpuMs.begin(), command.cpuMs.end()), median(command.wallMs),
                    base > 0 ? cpu / base : 0.0);
    }
    return 0;
}
