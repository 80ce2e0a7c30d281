/*
 * Runs a private Xvfb server and an openbox window manager as child processes, and queries windows
 * on that display through X command-line tools. start must succeed first, because it sets
 * m_display, which every tool launch puts into DISPLAY. Each tool runs to completion within a
 * 60-second limit, and its text output is parsed with regular expressions. The destructor stops
 * the window manager and then the server.
 */
#include "testsupport/x11session.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace mason::testing {

namespace {

// How long a starting server or window manager, or one of the X tools, may
// take on a loaded machine before the session gives up on it.
constexpr int StartMilliseconds = 60000;

// The number after "label" in xwininfo's report ("  Width: 640").
int xwininfoValue(const QString &report, const QString &label, bool *ok)
{
    // Multiline mode lets ^ and $ match at each line of the report, so a label must fill its own
    // line: '  Width: 640' captures 640, and negative offsets such as -12 are accepted.
    const QRegularExpression line(QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QRegularExpression::escape(label)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(report);
    if (!match.hasMatch()) {
        *ok = false;
        return 0;
    }
    return match.captured(1).toInt(ok);
}

// Reads the process's standard output until a line is complete.
QString readLine(QProcess &process)
{
    const QDeadlineTimer deadline(StartMilliseconds);
    // Waits until a full line is buffered, the process exits or the single deadline runs out; each
    // wait gets only the time that remains.
    while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
        process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    // An incomplete or absent line gives an empty string, which callers treat as failure.
    return process.canReadLine() ? QString::fromLatin1(process.readLine()).trimmed() : QString();
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // kill is used only when the process has not finished ten seconds after terminate.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

} // namespace

X11Session::~X11Session()
{
    // The window manager first: it is a client of the server.
    stop(m_windowManager);
    stop(m_server);
}

bool X11Session::start(QSize screen, QString *error)
{
    if (!m_config.isValid()) {
        *error = QStringLiteral("no temporary folder for the window manager's configuration");
        return false;
    }
    // -displayfd 1: the server takes the first free display number and writes
    // it to standard output once it accepts connections.
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Separate channels keep the display number on standard output apart from standard error,
    // which is discarded.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start();
    if (!m_server.waitForStarted(StartMilliseconds)) {
        *error = QStringLiteral("Xvfb could not be started: ") + m_server.errorString();
        return false;
    }
    // The number read here, e.g. '1', becomes m_display ':1'; anything that is not an integer,
    // including an empty line after a timeout, fails the start.
    const QString number = readLine(m_server);
    bool numbered = false;
    number.toInt(&numbered);
    if (!numbered) {
        *error = QStringLiteral("Xvfb gave no display number");
        return false;
    }
    m_display = u':' + number;

    // The window manager's own configuration: openbox's defaults (smart
    // placement, which honours the position a program asks for), whatever
    // the user's home holds.
    const QString rc = m_config.filePath(QStringLiteral("rc.xml"));
    QFile file(rc);
    if (!file.open(QIODevice::WriteOnly)
        || file.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                      "  <placement><policy>Smart</policy></placement>\n</openbox_config>\n")
            < 0) {
        *error = QStringLiteral("the window manager's configuration could not be written");
        return false;
    }
    file.close();
    // openbox runs on the new display, reads its configuration from the temporary folder, and gets
    // no SESSION_MANAGER to connect to.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setProgram(QStringLiteral("openbox"));
    // openbox runs the start-up command once it manages the screen; its
    // output is openbox's own, read here.
    m_windowManager.setArguments({QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), rc,
                                  QStringLiteral("--startup"), QStringLiteral("echo managing")});
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start();
    if (!m_windowManager.waitForStarted(StartMilliseconds)) {
        *error = QStringLiteral("openbox could not be started: ") + m_windowManager.errorString();
        return false;
    }
    // 'managing' is printed by the --startup echo, so reading it means the screen is managed
    // before start returns true.
    if (readLine(m_windowManager) != QStringLiteral("managing")) {
        *error = QStringLiteral("openbox did not come up on ") + m_display;
        return false;
    }
    return true;
}

QString X11Session::runTool(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    // A timeout, a crash or a nonzero exit all give an empty string, which the parsers below then
    // fail to match.
    if (!tool.waitForFinished(StartMilliseconds) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromLatin1(tool.readAllStandardOutput());
}

X11Session::Placement X11Session::placement(unsigned long window) const
{
    // Window ids go to the tools in hexadecimal, e.g. 4194311 becomes 0x400007.
    const QString id = QStringLiteral("0x") + QString::number(window, 16);
    const QString report = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    bool ok = true;
    const QRect client(xwininfoValue(report, QStringLiteral("Absolute upper-left X"), &ok),
                       xwininfoValue(report, QStringLiteral("Absolute upper-left Y"), &ok),
                       xwininfoValue(report, QStringLiteral("Width"), &ok),
                       xwininfoValue(report, QStringLiteral("Height"), &ok));
    // When ok is false after the four reads, a default Placement with null rectangles is returned.
    if (!ok)
        return {};
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5": left, right, top, bottom.
    const QString extents
        = runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    // Without frame extents, the frame is taken to equal the client rectangle.
    if (!match.hasMatch())
        return {client, client};
    const int left = match.captured(1).toInt(), right = match.captured(2).toInt();
    const int top = match.captured(3).toInt(), bottom = match.captured(4).toInt();
    // The frame grows by each extent: client (100,50 640x480) with extents 1, 1, 20, 5 gives a
    // frame at (99,30) of 642x505.
    return {client, client.adjusted(-left, -top, right, bottom)};
}

bool X11Session::askWindowManager(unsigned long window, const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    // -i makes wmctrl read the -r target as a numeric id, so the caller's arguments apply to that
    // window.
    tool.start(
        QStringLiteral("wmctrl"),
        QStringList{QStringLiteral("-i"), QStringLiteral("-r"), QStringLiteral("0x") + QString::number(window, 16)}
            + arguments);
    return tool.waitForFinished(StartMilliseconds) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QString X11Session::windowState(unsigned long window) const
{
    const QString id = QStringLiteral("0x") + QString::number(window, 16);
    const QString report
        = runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
    // xprop prints 'NAME(ATOM) = A, B'; the text after '=' is kept with spaces removed, giving
    // 'A,B', and a report with no '=' gives an empty string.
    const qsizetype equals = report.indexOf(u'=');
    return equals < 0 ? QString() : report.mid(equals + 1).trimmed().remove(u' ');
}

} // namespace mason::testing
