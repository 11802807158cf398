// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RuntimeLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

#ifndef QV_PRIVATE_DIR_FROM_BIN
// Wraps the system's dynamic loader around a single handle, which is null while no library is
// open. besideExecutable only works out a path, which the caller then passes to load.
#define QV_PRIVATE_DIR_FROM_BIN "../lib/quorvel"
#endif

namespace qv {

namespace {

QString lastLoaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

} // namespace

RuntimeLibrary::~RuntimeLibrary()
{
    unload();
}

bool RuntimeLibrary::load(const QString& fileName, QString* error)
{
    // The former library is closed first, so after a failed load the object is empty rather than
    // still holding the old one.
    unload();
    // Reading dlerror() also clears it, so a message read after the call below belongs to that
    // call.
    dlerror();
    m_handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle && error)
        *error = lastLoaderError();
    return m_handle != nullptr;
}

void* RuntimeLibrary::symbol(const char* name, QString* error) const
{
    if (!m_handle) {
        if (error)
            *error = QStringLiteral("library not loaded");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address && error)
        *error = lastLoaderError();
    return address;
}

void RuntimeLibrary::unload() noexcept
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
}

QString RuntimeLibrary::besideExecutable(const QString& fileName)
{
    if (fileName.contains(u'/'))
        return fileName;
    const QDir dir(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
    const QString beside = dir.filePath(fileName);
    if (QFile::exists(beside))
        return beside;
    const QString installed = QDir::cleanPath(dir.filePath(QStringLiteral(QV_PRIVATE_DIR_FROM_BIN "/") + fileName));
    // When neither file exists, the path beside the executable is returned, and loading it then
    // reports the failure.
    return QFile::exists(installed) ? installed : beside;
}

} // namespace qv
