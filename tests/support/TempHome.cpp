// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempHome.h"

#include <QDir>

namespace qv::test {

// Saves each of five environment variables before redirecting it into the temporary folder; the
// destructor replays that saved list.
TempHome::TempHome()
{
    const QByteArray home = QFile::encodeName(m_dir.path());
    const std::pair<const char*, QByteArray> vars[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_STATE_HOME", home + "/.local/state"},
    };
    // The set flag is stored because qgetenv returns an empty array for unset and empty variables
    // alike.
    for (const auto& [name, value] : vars) {
        m_saved.push_back({name, {qEnvironmentVariableIsSet(name), qgetenv(name)}});
        QDir().mkpath(QFile::decodeName(value));
        qputenv(name, value);
    }
}

TempHome::~TempHome()
{
    // A previously unset variable is removed, since an empty HOME differs from none.
    for (const auto& [name, old] : m_saved) {
        if (old.first)
            qputenv(name.constData(), old.second);
        else
            qunsetenv(name.constData());
    }
}

} // namespace qv::test
