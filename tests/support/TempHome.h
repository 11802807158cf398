// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace qv::test {

/// Points HOME and the XDG folders at a fresh temporary folder for the lifetime of the object, so settings,
/// application data and documents written by a test never touch the real ones. Restores the previous values
/// on destruction. Not thread-safe: create it on the main thread before anything reads the paths.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }
    /// The temporary home folder.
    [[nodiscard]] QString path() const { return m_dir.path(); }
    /// `relative` inside the temporary home.
    [[nodiscard]] QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<QByteArray, std::pair<bool, QByteArray>>> m_saved;
};

} // namespace qv::test
