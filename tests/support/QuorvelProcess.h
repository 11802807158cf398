// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests that start the real Quorvel program share: a macro of one click to play, and the process
// environment that keeps its start-up channel among the instances of one test.
#pragma once

#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"

#include <QPoint>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace qv::test {

/// A macro file with one left click at the global point.
inline bool writeClickMacro(const QString& path, QPoint at)
{
    TMacroFile doc;
    auto click = std::make_unique<TMacroAction>(&doc);
    click->SetActionType(TActionType(ak::MouseClick));
    click->SetParam2(1);
    click->SetParam3(at.x());
    click->SetParam4(at.y());
    doc.ActionList().Add(std::move(click));
    QString reason;
    return doc.SaveToFile(path, false, &reason);
}

/// Quorvel's environment: the test's home and a private runtime folder of its own, so its start-up channel
/// meets only the instances of this test.
inline QProcessEnvironment quorvelEnvironment(const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

} // namespace qv::test
