// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/DevActionsDlg.h"

#include "dialogs/EditorRegistry.h"
#include "dialogs/RowList.h"
#include "model/ActionListTexts.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

constexpr int kTextCaption = 1389;
constexpr int kTextAddProgramming = 1390;
constexpr int kTextEditCaption = 720;
constexpr int kTextOK = 14;
constexpr int kTextCancel = 15;
constexpr int kToolSize = 22;
constexpr int kRowHeight = 28;

/// The add popup: entry, its text, the kind of sub-action it makes.
struct InsertEntry {
    const char* name;
    int textId;
    int kind;
};
// Menu order is the order of this table. Each kind is handed to InsertClick unchanged, and the
// constructor picks out the kind-24 entry to show or hide it later.
constexpr InsertEntry kInsertEntries[]{
    {"SetVarItem", 483, 24},      {"GetVarItem", 480, 25}, {"RndItem", 468, 21},
    {"IncItem", 469, 22},         {"SetFromListItem", 470, 43},
};

/// The owning kinds whose success can set a variable.
constexpr int kSetVarOwners[]{8, 9, 14, 15, 17, 18, 19, 20};

QPushButton* makeButton(QWidget* parent, const char* name, int textId)
{
    auto* button = new QPushButton(UiText(textId), parent);
    button->setObjectName(QLatin1String(name));
    SetTag(button, textId);
    return button;
}

} // namespace

TDevActionsDlg::TDevActionsDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DevActionsDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(380, 356);
    auto* layout = new QVBoxLayout(this);
    m_list = new TRowList(kRowHeight, this);
    m_list->setObjectName(QStringLiteral("ActionList"));
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = makeButton(this, "OKBtn", kTextOK);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(makeButton(this, "CancelBtn", kTextCancel));
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The button is found by the object name makeButton gave it, so the two strings must stay
    // equal.
    connect(findChild<QPushButton*>(QStringLiteral("CancelBtn")), &QPushButton::clicked, this, &QDialog::reject);

    m_insertPopup = new QMenu(this);
    m_insertPopup->setObjectName(QStringLiteral("InsertPopup"));
    for (const InsertEntry& entry : kInsertEntries) {
        QAction* item = m_insertPopup->addAction(UiText(entry.textId));
        item->setObjectName(QLatin1String(entry.name));
        SetTag(item, entry.textId);
        // The kind is copied into the lambda, as triggered carries nothing that tells the entries
        // apart.
        connect(item, &QAction::triggered, this, [this, kind = entry.kind] { InsertClick(kind); });
        if (entry.kind == 24)
            m_setVarItem = item;
    }
    // This needs m_setVarItem, so it comes after the loop that fills the menu. No owner has kind
    // -1, so the kind-24 entry stays hidden until the caller names a real kind.
    SetActionType(-1);
    BuildRows();
}

// Takes deep copies, so edits made here do not reach the caller's list.
void TDevActionsDlg::SetActions(const MacroActionList& list)
{
    m_actions.Clear();
    for (int i = 0; i < list.Count(); ++i) {
        auto copy = std::make_unique<TMacroAction>();
        copy->Assign(list[i]);
        m_actions.Add(std::move(copy));
    }
    BuildRows();
    m_addIndex = 0;
}

void TDevActionsDlg::SetActionType(int kind)
{
    m_actionType = kind;
    // For example, kind 14 is in the table and shows the entry; kind 10 is not and hides it.
    m_setVarItem->setVisible(std::find(std::begin(kSetVarOwners), std::end(kSetVarOwners), kind) !=
                             std::end(kSetVarOwners));
}

// Restores the rule the click handlers rely on: row i shows m_actions[i], and an empty list shows
// one placeholder row instead.
void TDevActionsDlg::BuildRows()
{
    // Removing from the end also takes away a placeholder, which has no action behind it.
    while (m_list->Count() > 0)
        m_list->RemoveRow(m_list->Count() - 1);
    for (int i = 0; i < m_actions.Count(); ++i)
        m_list->InsertRow(i, MakeRow(*m_actions[i]));
    if (m_actions.isEmpty())
        ShowPlaceholder();
}

QWidget* TDevActionsDlg::MakeRow(const TMacroAction& action)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ActionRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(1);
    auto* text = new QLabel(ActionLongDescription(action), row);
    text->setObjectName(QStringLiteral("DescriptionLbl"));
    layout->addWidget(text, 1);
    QToolButton* edit = TRowList::ToolButton(row, TRowIcon::Edit, kToolSize);
    edit->setObjectName(QStringLiteral("EditBtn"));
    QToolButton* remove = TRowList::ToolButton(row, TRowIcon::Remove, kToolSize);
    remove->setObjectName(QStringLiteral("RemoveBtn"));
    QToolButton* add = TRowList::ToolButton(row, TRowIcon::Add, kToolSize);
    add->setObjectName(QStringLiteral("AddBtn"));
    layout->addWidget(edit);
    layout->addWidget(remove);
    layout->addWidget(add);
    // The index is looked up at the click, not when the row is made, because inserting or removing
    // other rows shifts it.
    connect(edit, &QToolButton::clicked, this, [this, edit] { EditClick(TRowList::RowIndex(edit)); });
    connect(remove, &QToolButton::clicked, this, [this, row] { RemoveClick(row); });
    // New actions go below the clicked row: the button in row 2 asks for index 3.
    connect(add, &QToolButton::clicked, this, [this, add] { AddClick(add, TRowList::RowIndex(add) + 1); });
    return row;
}

// While the placeholder is shown, m_list has one row and m_actions none, so InsertClick must
// remove it before the first real row goes in.
void TDevActionsDlg::ShowPlaceholder()
{
    auto* placeholder = new QPushButton(UiText(kTextAddProgramming));
    placeholder->setObjectName(QStringLiteral("AddProgrammingBtn"));
    placeholder->setFlat(true);
    // Push buttons inside a QDialog are auto-default unless told otherwise; turning it off leaves
    // the Enter key to the OK button.
    placeholder->setAutoDefault(false);
    placeholder->setFocusPolicy(Qt::NoFocus);
    QFont font = placeholder->font();
    font.setItalic(true);
    placeholder->setFont(font);
    // Drawn as a row of the list, in the hint colour of the current look.
    placeholder->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 8px; border: none; "
                                              "color: %1; }")
                                   .arg(placeholder->palette().color(QPalette::PlaceholderText).name(QColor::HexArgb)));
    connect(placeholder, &QPushButton::clicked, this, [this, placeholder] { AddClick(placeholder, 0); });
    m_list->InsertRow(0, placeholder);
}

void TDevActionsDlg::AddClick(QWidget* button, int index)
{
    // popup() returns before an entry is chosen, so the position waits in this member until
    // InsertClick reads it.
    m_addIndex = index;
    m_insertPopup->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TDevActionsDlg::InsertClick(int kind)
{
    m_insertPopup->hide();
    bool multi = false;
    // A null result means no action was made; list and rows stay as they are. The value of multi
    // is not used here.
    std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, true);
    if (!action)
        return;
    // This test must come before the insert below, after which the list is no longer empty and the
    // placeholder would stay among the rows.
    if (m_actions.isEmpty())
        m_list->RemoveRow(0); // the placeholder
    // Keeps the remembered position inside the list: with 3 actions, a stored 5 becomes 3, which
    // appends.
    const int index = std::clamp(m_addIndex, 0, m_actions.Count());
    // Ownership moves into the list and leaves the local pointer null, so the row is built from
    // the pointer Insert returns.
    TMacroAction* inserted = m_actions.Insert(index, std::move(action));
    m_list->InsertRow(index, MakeRow(*inserted));
}

void TDevActionsDlg::EditClick(int index)
{
    if (index < 0 || index >= m_actions.Count())
        return;
    TMacroAction* action = m_actions[index];
    // The editor works on a copy, so when it returns false the listed action is unchanged.
    auto copy = std::make_unique<TMacroAction>();
    copy->Assign(action);
    if (!ExecuteEditActionDialog(*copy, UiText(kTextEditCaption), true))
        return;
    // Assigning into the existing object keeps its place in the list, so only the label of its row
    // needs new text.
    action->Assign(copy.get());
    if (auto* text = m_list->Row(index)->findChild<QLabel*>(QStringLiteral("DescriptionLbl")))
        text->setText(ActionLongDescription(*action));
}

void TDevActionsDlg::RemoveClick(QWidget* row)
{
    // The clicked button is a child of this row, and deleting the row at once would destroy the
    // sender during its own signal. The callback receives the row's index and deletes the action
    // at the same position, which keeps rows and actions in step.
    m_list->RemoveRowLater(row, [this](int index) {
        if (index >= 0 && index < m_actions.Count())
            m_actions.Delete(index);
        // Once the last action is gone, the placeholder returns, since no row is left with an add
        // button.
        if (m_actions.isEmpty())
            ShowPlaceholder();
    });
}

} // namespace qv
