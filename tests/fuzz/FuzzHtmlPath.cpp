// SPDX-License-Identifier: GPL-3.0-or-later
// Web pages and user paths are outside input: any page and path must be scanned without a fault. The first
// line of the input is the path, the rest the page.
#include "model/HtmlPathExtract.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(u'\n');
    const QString path = newline < 0 ? input : input.left(newline);
    const QString page = newline < 0 ? QString() : input.mid(newline + 1);
    (void)qv::ExtractHTMLByPath(page, path, false, QString());
    (void)qv::ExtractHTMLByPath(page, path, true, QStringLiteral(","));
    return 0;
}
