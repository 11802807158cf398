// SPDX-License-Identifier: GPL-3.0-or-later
// Drives action editors in tests the way a user would, through the two routines the program opens them with.
// The harness puts a modal runner into the editor context that shows the editor, runs the next scripted step
// on it (fill controls by objectName, then press OK or Cancel), and waits out the deferred close in a nested
// event loop; an editor opened from inside a step (a nested run) takes the next script. An editor that is
// still open after the wait fails the test and is closed as cancelled.
//
// Round trips are tables: a preset action, fill steps, and the expected members in the JSON form of
// ActionJson.h, compared by name. Main thread only; `widgets` tests (offscreen).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace qv {
class TMacroAction;
class TMacroDlg;
} // namespace qv

namespace qv::test {

/// One control set as a user would: a spin box or slider gets the number, a check box or radio button the boolean, a
/// combo the text (editable) or the item index (an int, read-only combo), a line edit or memo the text, a
/// rich-text field the text with "{#get NAME}" placeholders (shown as variable labels).
struct Fill {
    QString name;
    QVariant value;
};
using Fills = std::vector<Fill>;

/// A JSON array of numbers (the "params" member), without the literal-0 ambiguity of QJsonArray{0, ...}.
[[nodiscard]] inline QJsonArray ints(std::initializer_list<int> values)
{
    QJsonArray out;
    for (const int v : values)
        out.append(v);
    return out;
}

class EditorHarness
{
public:
    using Step = std::function<void(TMacroDlg& editor)>;

    /// Installs the runner; the destructor removes it.
    EditorHarness();
    ~EditorHarness();
    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    using DialogStep = std::function<void(QDialog& dialog)>;

    /// The step of the next editor run; a run without a step presses Cancel.
    void script(Step step);
    /// The step of the next run of a dialog that is not an editor (the sub-action list).
    void scriptDialog(DialogStep step);
    /// A step that applies the fills, then presses OK (or Cancel).
    [[nodiscard]] static Step fillAndClose(Fills fills, bool ok = true);

    /// ExecuteNewActionDialog with a script of fills then OK / Cancel.
    std::unique_ptr<TMacroAction> runNew(int kind, const Fills& fills, bool ok = true, bool isDev = false);
    /// ExecuteEditActionDialog on `action` with a script of fills then OK / Cancel.
    bool runEdit(TMacroAction& action, const Fills& fills, bool ok = true, const QString& caption = QString(),
                 bool isDev = false);

    /// Sets one control of `root` by objectName; false (with a test warning) when there is none or its type
    /// takes no such value.
    static bool apply(QWidget& root, const Fill& fill);
    /// Clicks the named button of the editor.
    static void click(QWidget& root, const QString& name);

    /// The members of `expected` that differ from the action's JSON form, as "name: got, want" lines; empty
    /// when all match.
    [[nodiscard]] static QString mismatches(const TMacroAction& action, const QJsonObject& expected);

    /// Editors run so far, and what the last one looked like when its step started.
    [[nodiscard]] int runs() const { return m_runs; }
    [[nodiscard]] const QString& lastTitle() const { return m_lastTitle; }
    [[nodiscard]] const QString& lastClassName() const { return m_lastClass; }
    [[nodiscard]] const QString& lastHelpKeyword() const { return m_lastKeyword; }
    /// Whether the last editor was still open when the wait ran out.
    [[nodiscard]] bool lastTimedOut() const { return m_timedOut; }

private:
    int run(QDialog& dialog);

    std::deque<DialogStep> m_steps;
    int m_runs = 0;
    QString m_lastTitle;
    QString m_lastClass;
    QString m_lastKeyword;
    bool m_timedOut = false;
};

} // namespace qv::test
