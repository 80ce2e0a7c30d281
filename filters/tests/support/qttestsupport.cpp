/*
 * Qt and POSIX test helpers. RgbOf, Run and the QString overloads behave as in the Qt-only support
 * file. RunOnTerminal forks the program itself so that its standard error goes to a
 * pseudo-terminal in raw mode, then reads everything the child writes there until the terminal
 * side closes. It collects the exit code only after that reading has finished.
 */
#include "filters/tests/support/qttestsupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace test {

Rgb RgbOf(const QImage &image)
{
    Rgb rgb;
    if (image.isNull())
        return rgb;
    const QImage converted = image.convertToFormat(QImage::Format_RGB888);
    rgb.width = converted.width();
    rgb.height = converted.height();
    for (int y = 0; y < converted.height(); ++y) {
        const uint8_t *line = converted.constScanLine(y);
        rgb.pixels.insert(rgb.pixels.end(), line, line + converted.width() * 3);
    }
    return rgb;
}

RunResult Run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    RunResult result;
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

RunResult RunOnTerminal(const QString &program, const QStringList &arguments)
{
    RunResult result;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return result;
    }
    // Raw mode on the slave stops the terminal from turning each newline into carriage return plus
    // newline, so err holds the bytes exactly as written.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The QByteArrays in args own the strings that argv points into, so args must not change after
    // argv is built.
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        args.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    // In the child, standard input and output go to /dev/null and only standard error reaches the
    // terminal. execv does no PATH search, so program must be a path, and exit code 127 means the
    // exec failed.
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(master);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its slave descriptor, or the master would never report end of data
    // after the child exits and the loop would block.
    close(slave);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EIO once the child's side is closed
        result.err.append(buffer, n);
    }
    close(master);
    int status = 0;
    // Only a normal exit sets exitCode; a fork failure or death by signal leaves it at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

QString FindPeer(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

Bytes ReadFile(const QString &path)
{
    return ReadFile(QFile::encodeName(path).toStdString());
}

void WriteFile(const QString &path, const Bytes &bytes)
{
    WriteFile(QFile::encodeName(path).toStdString(), bytes);
}

} // namespace test
