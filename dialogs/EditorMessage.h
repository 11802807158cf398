// SPDX-License-Identifier: GPL-3.0-or-later
// A plain message of an action editor (an input it refuses, a hint the user clicked): one OK button, the
// editor's title as caption, asked through the editor context's dialog service. Without a service nothing
// shows. Main thread only; modal.
#pragma once

class QString;
class QWidget;

namespace qv {

void ShowEditorMessage(const QWidget& Editor, const QString& Text);

} // namespace qv
