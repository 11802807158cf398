// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/DesktopServices.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace qv::platform {

namespace {

/// QDesktopServices needs the GUI application's platform services; without them (a console run) the
/// desktop's own opener takes the address as one argument.
bool openWithDesktop(const QUrl& url)
{
    // Checked before either way of opening, so both refuse a relative address alike.
    if (!url.isValid() || url.isRelative())
        return false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        return QDesktopServices::openUrl(url);
    // True here means that xdg-open was started, not that it found a handler for the address.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    return openWithDesktop(url);
}

bool DesktopWorkspace::openDocument(const QString& path)
{
    // A relative path is resolved against this process's current folder before it becomes a file
    // address.
    return !path.isEmpty() && openWithDesktop(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopWorkspace::startProgram(const QString& program, const QStringList& arguments, QString* error)
{
    // Stores the reason if the caller wants one and yields false, so each failure below leaves in
    // a single return.
    auto failed = [error](const QString& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (program.isEmpty())
        return failed(QStringLiteral("no program is named"));
    QString path = program;
    // A slash makes it a path, taken as it stands: "./tool" is checked as a file, while "tool" is
    // searched for in PATH.
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return failed(QStringLiteral("no folder of PATH holds a program of that name"));
    } else if (const QFileInfo info(program); !info.exists()) {
        return failed(QStringLiteral("there is no such file"));
    } else if (info.isDir() || !info.isExecutable()) {
        // Folders are ruled out by name of kind because they usually carry the execute permission
        // too and would pass isExecutable().
        return failed(QStringLiteral("it is not a program that this user may run"));
    }
    // An object rather than the static call, since errorString() is needed when the start fails.
    // The detached program lives on after this object is destroyed.
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    return process.startDetached() || failed(process.errorString());
}

// Walks /proc, where Linux shows each process as a folder named by its id, and collects the names
// of those that belong to this user.
QStringList DesktopWorkspace::runningApplications()
{
    QStringList names;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        // /proc also holds folders that are not processes, such as sys; only fully numeric names
        // are ids.
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        struct stat info {};
        const QByteArray folder = QFile::encodeName(proc.filePath(pid));
        // The folder's owner tells whose process it is. A process that ended since the listing
        // makes stat fail and is skipped.
        if (::stat(folder.constData(), &info) != 0 || info.st_uid != ::geteuid())
            continue;
        // The kernel ends the name with a newline, hence the trimming, and cuts it to 15
        // characters, so a longer program name appears shortened.
        QFile comm(proc.filePath(pid) + u"/comm"_qs);
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    // Several processes of one program give one entry.
    names.removeDuplicates();
    return names;
}

namespace {

// Milliseconds, given to the channel both for sending a request and for asking whether anybody
// answers.
constexpr int kSiblingTimeoutMs = 2000;

} // namespace

// An empty folder selects the user's runtime folder, so a caller can name another one instead.
LocalSiblingLink::LocalSiblingLink(QString runtimeFolder) : m_folder(std::move(runtimeFolder))
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool LocalSiblingLink::openUrlWithApp(const QString& bundleId, const QString& url)
{
    const QString folder = channelFolder(bundleId);
    // An empty text means that the folder passed. The check precedes sending, so the request does
    // not go to a socket in a folder that failed it.
    if (const QString problem = GetUrlChannel::checkPrivateFolder(folder); !problem.isEmpty()) {
        writeSystemLog(u"no application "_qs + bundleId + u" for the request "_qs + url + u": "_qs + problem);
        return false;
    }
    if (GetUrlChannel::send(GetUrlChannel::socketPathIn(folder), url, kSiblingTimeoutMs))
        return true;
    writeSystemLog(u"the application "_qs + bundleId + u" did not take the request "_qs + url);
    return false;
}

bool LocalSiblingLink::isRunning(const QString& bundleId)
{
    const QString folder = channelFolder(bundleId);
    // The order matters here as well: the socket is not tried unless the folder passes.
    return GetUrlChannel::checkPrivateFolder(folder).isEmpty() &&
           GetUrlChannel::answers(GetUrlChannel::socketPathIn(folder), kSiblingTimeoutMs);
}

// Looks for a program first, then for a desktop entry. For the name "Foo" it tries the programs
// Foo and foo, then the entry named after bundleId and foo.desktop.
bool LocalSiblingLink::isInstalled(const QString& bundleId, const QString& appName)
{
    const QString lower = appName.toLower();
    if (!QStandardPaths::findExecutable(appName).isEmpty() || !QStandardPaths::findExecutable(lower).isEmpty())
        return true;
    for (const QString& entry : QStringList{bundleId + u".desktop"_qs, lower + u".desktop"_qs})
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry).isEmpty())
            return true;
    return false;
}

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
// Group and key serve twice: to ask for the first value and to pick the matching change signals
// out of all those the portal sends.
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
/// How long the portal has to answer the first read; the start never waits for it.
constexpr int kPortalReadMs = 25000;

/// The number inside a portal value (older portals wrap the value in a second variant); -1 for anything else.
int schemeOf(QVariant value)
{
    // Unwraps to whatever depth: a 1 inside two variants comes out as 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // 0, 1 and 2 are kept; 3 or a text gives -1, the same as not having heard from the portal.
    return ok && scheme <= 2 ? int(scheme) : -1;
}

} // namespace

PaletteAppearance::PaletteAppearance(const QDBusConnection& bus) : m_bus(bus)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (m_bus.isConnected()) {
        // Subscribed before the first question, so a change that falls between the two is not
        // missed.
        if (!m_bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"),
                           QStringLiteral("ssv"), this, SLOT(portalSettingChanged(QDBusMessage))))
            qWarning("appearance: the portal's setting changes cannot be followed");
        // Asked without waiting: the look follows the answer when it comes, as it follows a change.
        QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                           QStringLiteral("Read"));
        read << kAppearanceGroup << kColorScheme;
        if (!m_bus.callWithCallback(read, this, SLOT(portalAnswered(QDBusMessage)), SLOT(portalFailed(QDBusError)),
                                    kPortalReadMs))
            qWarning("appearance: the portal cannot be asked");
    }
    // The starting point for report(), which speaks up only when the look differs from m_last.
    m_last = isLight();
}

void PaletteAppearance::portalAnswered(const QDBusMessage& answer)
{
    // A change that came first is newer than this answer.
    if (m_scheme != -1 || answer.arguments().isEmpty())
        return;
    m_scheme = schemeOf(answer.arguments().constFirst());
    report();
}

// Nothing to do: m_scheme stays as it was, and while it is -1 the palette decides in isLight().
// The slot exists because the call above needs one for errors.
void PaletteAppearance::portalFailed(const QDBusError& /*error*/) {}

PaletteAppearance::~PaletteAppearance()
{
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool PaletteAppearance::isLight()
{
    // The portal's explicit choice, 1 for dark and 2 for light, comes before the palette; 0 and -1
    // fall through to it.
    if (m_scheme == 1 || m_scheme == 2)
        return m_scheme == 2;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return true;
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of #202020 has
    // 32 and counts as dark, #f0f0f0 has 240 and counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() >= 128;
}

void PaletteAppearance::setChangedHandler(std::function<void(bool light)> handler)
{
    m_handler = std::move(handler);
    // Taken anew so that the new handler hears of changes from now on, not of one that happened
    // before it was set.
    m_last = isLight();
}

// Portal answers, portal changes and palette events all end here, so two sources telling of the
// same switch cause one call.
void PaletteAppearance::report()
{
    const bool light = isLight();
    if (light == m_last)
        return;
    // Stored before the handler runs, so a report() set off from inside it finds nothing new.
    m_last = light;
    if (m_handler)
        m_handler(light);
}

void PaletteAppearance::portalSettingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The signal carries group, key and value, and comes for other settings too.
    if (arguments.size() != 3 || arguments[0].toString() != kAppearanceGroup || arguments[1].toString() != kColorScheme)
        return;
    m_scheme = schemeOf(arguments[2]);
    report();
}

bool PaletteAppearance::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees the events of other objects as well, hence the test
    // on watched.
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        report();
    // The event is only observed; the base class returns false, which lets it go on to its
    // receiver.
    return QObject::eventFilter(watched, event);
}

LocalStartupEvents::LocalStartupEvents(const QString& folder)
    : m_channel(std::make_unique<GetUrlChannel>(folder.isEmpty() ? GetUrlChannel::defaultFolder() : folder))
{
}

// On failure the reason goes to the system log, as the caller gets only false.
bool LocalStartupEvents::listen(Handler handler)
{
    if (m_channel->listen(std::move(handler)))
        return true;
    writeSystemLog(u"start-up channel: "_qs + m_channel->errorString());
    return false;
}

StartupAnswer LocalStartupEvents::sendToRunning(const QString& params, bool waitForEnd)
{
    // Needs only the socket's path, so a second process can send without ever calling listen().
    return GetUrlChannel::request(m_channel->socketPath(), params, waitForEnd);
}

// Call it once the application object exists: PaletteAppearance installs its event filter while
// being built and skips that without one.
void addDesktopServices(PlatformServices& services)
{
    services.workspace = std::make_unique<DesktopWorkspace>();
    services.siblingLink = std::make_unique<LocalSiblingLink>();
    services.appearance = std::make_unique<PaletteAppearance>();
    services.startupEvents = std::make_unique<LocalStartupEvents>();
}

void writeSystemLog(const QString& line)
{
    // openlog runs once, at the first line written, even when several threads log at the same
    // time.
    static std::once_flag opened;
    // A user who started the program from a terminal reads the lines there too, also where no log daemon runs.
    std::call_once(opened, [] { ::openlog("Quorvel", LOG_PID | (::isatty(STDERR_FILENO) ? LOG_PERROR : 0), LOG_USER); });
    ::syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}

} // namespace qv::platform
