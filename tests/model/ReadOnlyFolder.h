// SPDX-License-Identifier: GPL-3.0-or-later
// A folder in which no file can be created or replaced for as long as the guard lives, also for root (who
// ignores permission bits): the permissions are removed, and where that is not enough the folder is made
// immutable. `active()` is false when neither works on this machine.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

namespace qv::test {

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString path) : m_path(std::move(path))
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        if (!canCreate())
            return;
        m_immutable = QProcess::execute(u"chattr"_qs, {u"+i"_qs, m_path}) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(u"chattr"_qs, {u"-i"_qs, m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    [[nodiscard]] bool active() const { return !canCreate(); }

private:
    [[nodiscard]] bool canCreate() const
    {
        QFile probe(m_path + u"/.probe"_qs);
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.remove();
        return true;
    }

    QString m_path;
    bool m_immutable = false;
};

} // namespace qv::test
