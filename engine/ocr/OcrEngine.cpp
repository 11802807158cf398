// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ocr/OcrEngine.h"

#include <QCoreApplication>
#include <QDir>

namespace qv {

// Hands out one function-local static object; the data folder is set during the first call only,
// so a caller's later SetDataPath is kept.
TFOcr& OcrEngine()
{
    static TFOcr engine;
    static const bool configured = [] {
        const QString dir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        engine.SetDataPath(QDir(dir).filePath(QStringLiteral("tessdata")));
        return true;
    }();
    Q_UNUSED(configured);
    return engine;
}

} // namespace qv
