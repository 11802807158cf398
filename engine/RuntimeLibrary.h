// SPDX-License-Identifier: GPL-3.0-or-later
// A shared library opened at run time (the OCR engine, the barcode reader), so the program starts and runs
// without it. Any thread, but one object is not shared between threads without a lock.
#pragma once

#include <QString>

namespace qv {

class RuntimeLibrary
{
public:
    RuntimeLibrary() = default;
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;
    /// Unloads the library.
    ~RuntimeLibrary();

    /// Opens fileName with the system's dynamic loader (a bare name goes through its search path). On failure
    /// false, and *error (when given) receives the loader's own message.
    bool load(const QString& fileName, QString* error = nullptr);
    [[nodiscard]] bool isLoaded() const noexcept { return m_handle != nullptr; }
    /// The address of an exported symbol; null with the loader's message in *error when it is missing.
    [[nodiscard]] void* symbol(const char* name, QString* error = nullptr) const;
    /// Resolves a function symbol into a typed pointer; false (pointer left null) when it is missing.
    template <typename Fn>
    bool resolve(Fn& fn, const char* name, QString* error = nullptr) const
    {
        fn = reinterpret_cast<Fn>(symbol(name, error));
        return fn != nullptr;
    }
    void unload() noexcept;

    /// A bare file name becomes the path of that file beside the running executable, or, when it is not there,
    /// in the private folder of an installed program (lib/quorvel next to its bin folder); a path stays as it is.
    [[nodiscard]] static QString besideExecutable(const QString& fileName);

private:
    void* m_handle = nullptr;
};

} // namespace qv
