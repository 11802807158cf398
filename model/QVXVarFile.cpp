// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/QVXVarFile.h"

#include "model/EncDec.h"
#include "model/LeStream.h"

#include <QFile>
#include <QSaveFile>

namespace qv {

namespace {

/// One block: byte count, then the UTF-16LE text; a block that runs past the end is cut there.
QString readBlock(LeReader& in)
{
    const std::int32_t count = in.take<std::int32_t>();
    // A count of zero or less stands for an empty text, and no text bytes are taken for it.
    if (count <= 0)
        return {};
    const qsizetype bytes = std::min<qsizetype>(count, in.remaining());
    return in.utf16(bytes);
}

} // namespace

void LoadVarFile(const QString& FileName, const TVarFileCallback& Callback)
{
    if (!Callback)
        return;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    LeReader in(file.readAll());
    file.close();
    if (in.size() < 8)
        return;
    in.skip(4); // the writer's version is not checked
    if (in.take<std::int32_t>() > kVarFileVersion)
        return;
    // The count is tested here but does not limit the loop below, which runs to the end of the
    // data.
    if (in.take<std::int32_t>() <= 0)
        return;
    while (!in.atEnd()) {
        // Name and value are read in separate statements because the order of reading matters; as
        // two arguments of one call their order would be unspecified.
        const QString name = AesDecryptText(readBlock(in), kVarFileExchangeKey, {});
        const QString value = AesDecryptText(readBlock(in), kVarFileExchangeKey, {});
        Callback(name, value);
    }
}

bool SaveVarFile(const QString& FileName, const std::map<QString, QString>& Vars)
{
    if (Vars.empty())
        return true;
    LeWriter out;
    // The first number is the writer's version, which LoadVarFile skips; the second is the one it
    // compares with its own.
    out.writeInt(kVarFileVersion);
    out.writeInt(kVarFileVersion);
    out.writeInt(std::int32_t(Vars.size()));
    for (const auto& [name, value] : Vars) {
        out.writeText(AesEncryptText(name, kVarFileExchangeKey, {}));
        out.writeText(AesEncryptText(value, kVarFileExchangeKey, {}));
    }
    // QSaveFile writes to a temporary file, and the old file is replaced at commit. Leaving before
    // that keeps the old one.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(out.data()) != out.data().size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace qv
