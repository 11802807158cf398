// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file is outside input (a user or another program may have edited it): any text must load, read
// every value form and render back without undefined behaviour; the keyed scramble's decoder must stay inside
// any stored text.
#include "model/EncDec.h"
#include "model/settings/XMLConfigFile.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qv::TXMLConfigFile cfg(text);
    for (const QString& section : {QStringLiteral("Main Window"), QStringLiteral("UI"), QStringLiteral("AI")}) {
        for (const QString& key : {QStringLiteral("Left"), QStringLiteral("Language"), QStringLiteral("APIKey")}) {
            (void)cfg.ReadString(section, key, QString());
            (void)cfg.ReadInteger(section, key, 0);
            (void)cfg.ReadBool(section, key, false);
            (void)cfg.ReadFloat(section, key, 0.0);
            (void)cfg.ReadXML(section, key, QString());
            QBuffer sink;
            sink.open(QIODevice::ReadWrite);
            (void)cfg.ReadBinaryStream(section, key, sink);
            (void)qv::DecodeSecretSetting(cfg.ReadString(section, key, QString()), QStringLiteral("fuzz-key"));
        }
    }
    (void)cfg.SelectXPath(QStringLiteral("qvconfig/*/*[2]/text()"));
    (void)cfg.WriteString(QStringLiteral("UI"), QStringLiteral("Fuzz"), QStringLiteral("1"));
    (void)cfg.FileBytes();
    (void)qv::DecodeKeyedText(text, QStringLiteral("k"));
    return 0;
}
