// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/EditorHarness.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroActions.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/ActionJson.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace qv::test {

namespace {
/// Longest wait for an editor to close after its step: far beyond the 100 ms deferred close.
constexpr int kCloseWaitMs = 5000;

// QJsonDocument takes only an array or object at the top, so the value is wrapped in a one-element
// array and the brackets are cut off again: 5 becomes "[5]", then "5".
QString jsonText(const QJsonValue& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
} // namespace

// The runner captures this, so the harness must outlive every editor opened through the context.
// The destructor sets the runner to null and does not restore an earlier one, so harnesses should
// not overlap.
EditorHarness::EditorHarness()
{
    EditorContext().RunModal = [this](QDialog& dialog) { return run(dialog); };
}

EditorHarness::~EditorHarness()
{
    EditorContext().RunModal = nullptr;
}

// Wraps the editor step as a dialog step, so both kinds share one queue and run in the order they
// were scripted. If the next dialog is not a TMacroDlg, the step is used up without running and
// the dialog is rejected.
void EditorHarness::script(Step step)
{
    m_steps.push_back([step = std::move(step)](QDialog& dialog) {
        if (auto* editor = qobject_cast<TMacroDlg*>(&dialog))
            step(*editor);
        else
            dialog.reject();
    });
}

void EditorHarness::scriptDialog(DialogStep step)
{
    m_steps.push_back(std::move(step));
}

// The fills are moved into the returned step, which may run long after this call. They are applied
// in order, since one control may change another. A fill that fails only warns, and the button is
// still pressed.
EditorHarness::Step EditorHarness::fillAndClose(Fills fills, bool ok)
{
    return [fills = std::move(fills), ok](TMacroDlg& editor) {
        for (const Fill& fill : fills)
            apply(editor, fill);
        click(editor, ok ? QStringLiteral("OKBtn") : QStringLiteral("CancelBtn"));
    };
}

int EditorHarness::run(QDialog& dialog)
{
    ++m_runs;
    m_timedOut = false;
    // The dialog is shown without exec(), so control comes back here to run the step.
    dialog.setModal(true);
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        qWarning("EditorHarness: the editor did not become active");
    // Recorded before the step, which may change or close the dialog. The help keyword keeps its
    // former value when the dialog is not an editor.
    m_lastTitle = dialog.windowTitle();
    m_lastClass = QString::fromLatin1(dialog.metaObject()->className());
    if (const auto* editor = qobject_cast<TMacroDlg*>(&dialog))
        m_lastKeyword = editor->HelpKeyword();
    DialogStep step;
    if (!m_steps.empty()) {
        // Taken off the queue before it runs, so that an editor opened inside the step finds the
        // next script at the front, not this one again.
        step = std::move(m_steps.front());
        m_steps.pop_front();
    }
    if (step)
        step(dialog);
    else
        dialog.reject();
    // A click may only schedule the close, so events are processed until the dialog hides or the
    // time is up.
    const QDeadlineTimer deadline(kCloseWaitMs);
    while (dialog.isVisible() && !deadline.hasExpired())
        QTest::qWait(5);
    if (dialog.isVisible()) {
        m_timedOut = true;
        qWarning("EditorHarness: the editor did not close");
        // The qualified call skips any override of done(), so the editor's own closing logic
        // cannot keep it open.
        dialog.QDialog::done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return dialog.result();
}

// The script joins the back of the queue, so a step left over from before would be taken by this
// editor instead.
std::unique_ptr<TMacroAction> EditorHarness::runNew(int kind, const Fills& fills, bool ok, bool isDev)
{
    script(fillAndClose(fills, ok));
    bool multi = false;
    return ExecuteNewActionDialog(TActionType(kind), multi, isDev);
}

bool EditorHarness::runEdit(TMacroAction& action, const Fills& fills, bool ok, const QString& caption, bool isDev)
{
    script(fillAndClose(fills, ok));
    return ExecuteEditActionDialog(action, caption, isDev);
}

bool EditorHarness::apply(QWidget& root, const Fill& fill)
{
    auto* widget = root.findChild<QWidget*>(fill.name);
    if (!widget) {
        qWarning("EditorHarness: no control %s", qPrintable(fill.name));
        return false;
    }
    // Taking the focus makes the control filled before lose it, so its focus-out handling runs as
    // it would for a user.
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        spin->setValue(fill.value.toInt());
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setValue(fill.value.toInt());
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setChecked(fill.value.toBool());
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        radio->setChecked(fill.value.toBool());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // The type of the value decides: on an editable combo the string "2" becomes the text,
        // while the int 2 selects the third item.
        if (combo->isEditable() && fill.value.typeId() == QMetaType::QString)
            combo->setEditText(fill.value.toString());
        else
            combo->setCurrentIndex(fill.value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Typed as key events, so validators and edit signals act as they do for real input.
        edit->clear();
        QTest::keyClicks(edit, fill.value.toString());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
        memo->setPlainText(fill.value.toString());
    } else if (auto* rich = qobject_cast<VarRichEdit*>(widget)) {
        rich->SetTextWithVariables(fill.value.toString());
    } else {
        qWarning("EditorHarness: control %s takes no value", qPrintable(fill.name));
        return false;
    }
    return true;
}

void EditorHarness::click(QWidget& root, const QString& name)
{
    if (auto* button = root.findChild<QAbstractButton*>(name))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        qWarning("EditorHarness: no button %s", qPrintable(name));
}

// Only the keys in expected are checked, but each value is compared whole, so an expected
// sub-action must list all its members. The action is converted without a list, so groupLeader
// can't be tested here.
QString EditorHarness::mismatches(const TMacroAction& action, const QJsonObject& expected)
{
    const QJsonObject got = actionJson(action);
    QString out;
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (got.value(it.key()) != it.value())
            out += QStringLiteral("%1: got %2, want %3\n").arg(it.key(), jsonText(got.value(it.key())), jsonText(it.value()));
    return out;
}

} // namespace qv::test
