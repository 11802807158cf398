// SPDX-License-Identifier: GPL-3.0-or-later
// Small documents for the action list tests, written as a line of tokens, and the row invariant every test
// of the list ends with.
//
// A token is a kind letter with marks: m mouse move, c click, b mouse button, k key, p key press, w wait,
// f window change, x pixel colour, i image search, e embedded macro, t text. Marks: a leading G starts a
// collapsed group, g an expanded one (the action leads it); * makes the action a member of the last group,
// $ closes the group; r relative (mouse moves), l a label "L<index>", d disabled, B breakpoint.
#pragma once

#include "app/list/ActionListController.h"
#include "model/MacroActions.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace qv::test {

inline int tokenKind(QChar c)
{
    switch (c.toLatin1()) {
    case 'm': return 0;
    case 'b': return 1;
    case 'c': return 3;
    case 'k': return 4;
    case 'p': return 5;
    case 'w': return 7;
    case 'f': return 8;
    case 'x': return 9;
    case 't': return 10;
    case 'i': return 17;
    case 'e': return 32;
    default: return -1;
    }
}

/// A new action of `kind` owned by `doc`, not yet in its list.
inline std::unique_ptr<TMacroAction> makeAction(TMacroFile& doc, int kind, int param1 = 0, int param2 = 0)
{
    auto a = std::make_unique<TMacroAction>(&doc);
    a->SetActionType(TActionType(kind));
    a->SetParam1(param1);
    a->SetParam2(param2);
    return a;
}

/// Appends the actions of `spec` to `doc` (the rows are not touched: call LoadRows).
inline void buildDocument(TMacroFile& doc, const QString& spec)
{
    TMacroAction* leader = nullptr;
    int index = doc.ActionList().Count();
    for (const QString& token : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString t = token;
        const bool leads = t.startsWith(QLatin1Char('G')) || t.startsWith(QLatin1Char('g'));
        const bool collapsed = t.startsWith(QLatin1Char('G'));
        if (leads)
            t.remove(0, 1);
        // Moves get distinct positions; the others keep their first parameter (the button of clicks) 0.
        const int kind = tokenKind(t.at(0));
        auto a = kind == 0 ? makeAction(doc, kind, 10 * index, 10 * index + 1) : makeAction(doc, kind);
        TMacroAction* act = a.get();
        doc.ActionList().Add(std::move(a));
        if (leads) {
            act->SetGroup(QStringLiteral("grp%1").arg(index));
            act->SetExpanded(!collapsed);
            leader = act;
        }
        if (t.contains(QLatin1Char('*')))
            act->SetGroupAction(leader);
        if (t.contains(QLatin1Char('$')))
            act->SetEndOfGroup(true);
        if (t.contains(QLatin1Char('r')))
            act->SetParam5(1);
        if (t.contains(QLatin1Char('l')))
            act->SetLabelName(QStringLiteral("L%1").arg(index));
        if (t.contains(QLatin1Char('d')))
            act->SetEnabled(false);
        if (t.contains(QLatin1Char('B')))
            act->SetIsBreakpoint(true);
        ++index;
    }
}

/// The document indexes of the rows.
inline QList<int> rowIndexes(const ActionListController& list)
{
    QList<int> indexes;
    for (int r = 0; r < list.RowCount(); ++r)
        indexes << list.Document()->ActionList().IndexOf(list.ActionOfRow(r));
    return indexes;
}

/// The row invariant: the rows are exactly the document's actions that show in the list, in order; the
/// binding works both ways; line numbers and the line search agree with the document's own; the selection
/// names existing rows.
inline void checkRowInvariant(const ActionListController& list)
{
    const TMacroFile* doc = list.Document();
    QVERIFY(doc);
    std::vector<const TMacroAction*> shown;
    for (const auto& a : doc->ActionList()) {
        if (a->ShowInList())
            shown.push_back(a.get());
        else
            QCOMPARE(list.RowOfAction(a.get()), -1);
    }
    QCOMPARE(list.RowCount(), int(shown.size()));
    for (int r = 0; r < list.RowCount(); ++r) {
        QCOMPARE(list.ActionOfRow(r), shown[std::size_t(r)]);
        QCOMPARE(list.RowOfAction(shown[std::size_t(r)]), r);
        QCOMPARE(list.LineNumberOfRow(r), shown[std::size_t(r)]->LineNumber());
    }
    for (int line = 0; line <= doc->ActionList().Count() + 1; ++line)
        QCOMPARE(list.FindActionAtLineNumber(line), doc->FindActionAtLineNumber(line));
    for (int r : list.SelectedRows())
        QVERIFY2(r >= 0 && r < list.RowCount(), "a selected row that does not exist");
    QVERIFY(list.GridRow() >= -1 && list.GridRow() < list.RowCount());
}

} // namespace qv::test

/// Ends a test with the row invariant.
#define CHECK_ROWS(list)                                                                                      \
    do {                                                                                                      \
        qv::test::checkRowInvariant(list);                                                                   \
        if (QTest::currentTestFailed())                                                                       \
            return;                                                                                           \
    } while (false)
