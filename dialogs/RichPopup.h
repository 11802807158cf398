// SPDX-License-Identifier: GPL-3.0-or-later
// The context menu of the editors' rich-text fields (VarRichEdit): a Variables submenu with one entry per known
// variable and "New variable", then Cut, Copy, Paste, Delete and Select All. Every editor owns one
// (TMacroDlg::RichPopup); PrepareRichEdits gives it to every rich-text field of the editor, so an editor only
// places its fields.
//
// The menu acts on the field it was opened for. Paste and its enabled state ask the platform clipboard service
// of the editor context (no service: Paste is disabled); Cut and Copy write to it too, so the menu's own
// commands use one clipboard. The field's own keys (Ctrl+C, Ctrl+V, ...) use Qt's clipboard, which is the same
// clipboard in the program.
//
// Main thread only.
#pragma once

#include "model/ui/VarRichEdit.h"

#include <QMenu>
#include <QPointer>

namespace qv {

class TRichPopup : public QMenu
{
    Q_OBJECT

public:
    explicit TRichPopup(QWidget* parent = nullptr);

    /// Prepares the menu for Field, as when it opens on it: the edit commands enabled from the field's
    /// selection, its text and the clipboard, the Variables submenu rebuilt from the known names.
    void RichPopupPopup(VarRichEdit* Field);
    /// RichPopupPopup, then shows the menu at the global point Pos (returns at once).
    void PopupFor(VarRichEdit* Field, const QPoint& Pos);
    /// The field the menu was last prepared for; null once that field is gone.
    [[nodiscard]] VarRichEdit* Target() const { return m_target; }

    /// Asks for a new name (1793, 1794); an accepted, non-blank answer is registered at once and inserted into
    /// the target field as a variable label.
    void VarsNewItemClick();

    [[nodiscard]] QMenu* VarsMenu() const { return m_varsMenu; }
    QAction* VarsItem = nullptr;
    QAction* SubVarsSepItem = nullptr;
    QAction* VarsNewItem = nullptr;
    QAction* VarSepItem = nullptr;
    QAction* CutItem = nullptr;
    QAction* CopyItem = nullptr;
    QAction* PasteItem = nullptr;
    QAction* DelItem = nullptr;
    QAction* EditSepItem = nullptr;
    QAction* SelAllItem = nullptr;

private:
    void RebuildVariablesMenu();
    void VarsMenuItemClick(const QString& Name);
    void CopyItemClick();
    void PasteItemClick();

    QMenu* m_varsMenu = nullptr;
    QPointer<VarRichEdit> m_target;
};

} // namespace qv
