// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the time from the program's exec to its main window mapped on the X server, for Quorvel beside the
// peer qv-startpeer (a QMainWindow holding one QTableView), both on the same X server, each start in a home of
// its own with no settings (a new user), on two session buses of this bench's own:
//   empty     a bus with no service at all;
//   services  the bus of a desktop whose keyring (org.freedesktop.secrets) and settings portal
//             (org.freedesktop.portal.Desktop) the bus starts on demand but that never answer
//             (tests/scenarios/silent_service.py), and whose notification server answers after 2 s
//             (tests/scenarios/notifyd.py).
// The window counts as mapped when the X server reports the MapNotify of the first top-level window whose
// _NET_WM_PID is the started process's; the process is then ended. Each iteration's time is that span; the
// counters give the median (ms), on which the aims are stated: Quorvel within 2x the peer on each bus.
//
// Needs an X server (scripts/bench starts Xvfb), dbus-daemon and python3 with gi; QV_QUORVEL_PATH,
// QV_STARTPEER_PATH and QV_SCENARIOS_DIR name the programs and the fake services.
#include "bench/BenchRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMapTimeoutMs = 20000;
constexpr int kNotificationDelayS = 2;

std::map<std::string, double> g_medianMs;

const char* const kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  %2
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

/// A process started with an argument list and an environment, ended by its own process id.
class Child
{
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    /// Starts argv[0] with `env` added to this process's environment; stdout into `outFd` when >= 0.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd = -1)
    {
        std::vector<std::string> environment(env);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string key = entry.substr(0, entry.find('='));
            if (std::none_of(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(key + '=', 0) == 0; }))
                environment.push_back(entry);
        }
        std::vector<char*> args, envp;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int devnull = ::open("/dev/null", O_WRONLY);
        posix_spawn_file_actions_adddup2(&actions, outFd >= 0 ? outFd : devnull, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, devnull, STDERR_FILENO);
        const int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(devnull);
        if (rc != 0)
            m_pid = -1;
        return m_pid > 0;
    }
    [[nodiscard]] pid_t pid() const { return m_pid; }
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            ::usleep(10000);
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

/// A private session bus, empty or with the services of a desktop whose keyring and portal never answer.
class Bus
{
public:
    explicit Bus(bool services)
    {
        const QString scenarios = QStringLiteral(QV_SCENARIOS_DIR);
        QString serviceDir;
        if (services) {
            serviceDir = m_dir.filePath(QStringLiteral("services"));
            QDir().mkpath(serviceDir);
            for (const char* name : {"org.freedesktop.secrets", "org.freedesktop.portal.Desktop"}) {
                QFile file(serviceDir + u'/' + QLatin1String(name) + QStringLiteral(".service"));
                if (!file.open(QIODevice::WriteOnly))
                    return;
                file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/usr/bin/python3 %2/silent_service.py %1 %3\n")
                               .arg(QLatin1String(name), scenarios, m_dir.filePath(QStringLiteral("calls.jsonl")))
                               .toUtf8());
            }
        }
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QString::fromLatin1(kBusConfig)
                         .arg(m_dir.path(), serviceDir.isEmpty() ? QString()
                                                                 : QStringLiteral("<servicedir>%1</servicedir>").arg(serviceDir))
                         .toUtf8());
        config.close();
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const bool started = m_daemon.start({"dbus-daemon", "--nofork", "--print-address=1",
                                             "--config-file=" + config.fileName().toStdString()},
                                            {}, fds[1]);
        ::close(fds[1]);
        std::string address;
        char c = 0;
        while (started && ::read(fds[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(fds[0]);
        m_address = address;
        if (services && !m_address.empty()) {
            const std::string log = m_dir.filePath(QStringLiteral("notifications.jsonl")).toStdString();
            m_notifications.start({"/usr/bin/python3", QString(scenarios + QStringLiteral("/notifyd.py")).toStdString(), log,
                                   std::to_string(kNotificationDelayS)},
                                  {"DBUS_SESSION_BUS_ADDRESS=" + m_address});
            // The server owns its name once its log has the "ready" line.
            for (int i = 0; i < 500 && !QFile(QString::fromStdString(log)).exists(); ++i)
                ::usleep(10000);
        }
    }
    ~Bus()
    {
        m_notifications.stop();
        m_daemon.stop();
    }
    [[nodiscard]] const std::string& address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    Child m_daemon;
    Child m_notifications;
    std::string m_address;
};

/// The _NET_WM_PID of a window, or 0.
unsigned long windowPid(Display* display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data != nullptr && count == 1 && format == 32)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        XFree(data);
    return pid;
}

/// Starts `program` in a new home on `bus` and returns the milliseconds until its first top-level window
/// mapped, or nothing after kMapTimeoutMs.
std::optional<double> timeToMapped(Display* display, const std::string& program, const Bus& bus)
{
    QTemporaryDir home;
    const QDir h(home.path());
    for (const char* sub : {"run", "config", "data", "cache"})
        h.mkpath(QLatin1String(sub));
    QFile::setPermissions(h.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner);
    const auto path = [&h](const char* sub) { return h.filePath(QLatin1String(sub)).toStdString(); };
    const std::vector<std::string> env{"HOME=" + home.path().toStdString(), "XDG_RUNTIME_DIR=" + path("run"),
                                       "XDG_CONFIG_HOME=" + path("config"), "XDG_DATA_HOME=" + path("data"),
                                       "XDG_CACHE_HOME=" + path("cache"), "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                       "QT_QPA_PLATFORM=xcb"};
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True); // forget the events of earlier starts
    Child child;
    const Clock::time_point start = Clock::now();
    if (!child.start({program}, env))
        return std::nullopt;
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                windowPid(display, event.xmap.window) == static_cast<unsigned long>(child.pid())) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                child.stop();
                return ms;
            }
        }
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (elapsed > kMapTimeoutMs)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 50);
    }
}

void benchStartup(benchmark::State& state, const std::string& row, const std::string& program, bool services)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("needs an X server");
        return;
    }
    const Bus bus(services);
    if (bus.address().empty()) {
        XCloseDisplay(display);
        state.SkipWithError("no session bus could be started (dbus-daemon installed?)");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const std::optional<double> ms = timeToMapped(display, program, bus);
        if (!ms) {
            state.SkipWithError("the window did not map within 20 s");
            break;
        }
        times.push_back(*ms);
        state.SetIterationTime(*ms / 1000.0);
    }
    XCloseDisplay(display);
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = times.back();
    g_medianMs[row] = median;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string quorvel = QV_QUORVEL_PATH;
    const std::string peer = QV_STARTPEER_PATH;
    for (const bool services : {false, true}) {
        const std::string bus = services ? "services" : "empty";
        for (const auto& [name, program] : {std::pair{"peer", peer}, std::pair{"quorvel", quorvel}}) {
            const std::string row = "startup/" + bus + "/" + name;
            benchmark::RegisterBenchmark(row.c_str(), benchStartup, row, program, services)
                ->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();
    benchmark::Shutdown();
    for (const char* bus : {"empty", "services"}) {
        const std::string prefix = std::string("startup/") + bus + "/";
        const auto peer = g_medianMs.find(prefix + "peer");
        const auto ours = g_medianMs.find(prefix + "quorvel");
        if (peer != g_medianMs.end() && ours != g_medianMs.end() && peer->second > 0)
            qvbench::reportAim(std::string("startup/window mapped, Quorvel to the plain window, ") + bus + " bus",
                               ours->second / peer->second, qvbench::Relation::AtMost, 2, "x");
    }
    return 0;
}
