// SPDX-License-Identifier: GPL-3.0-or-later
// The action list at 100,000 actions (mouse paths, groups, placeholders), offscreen, beside a plain
// QTableView over a QStandardItemModel holding the same texts and filtered by a QSortFilterProxyModel, in the
// same run. Measured: the time to the first painted frame, the per-frame cost of paging through the list
// (200 pages, line numbers on: median and worst frame as counters), a filter toggle (mouse moves off and on),
// going to the last line, the row of the last action, and one row inserted and removed at the top.
// After the Google Benchmark runs, the first paint is timed on both sides in turn, round by round; aim: ours
// within 1.5 times the plain view's (median against median). Check, which fails the bench: our first frame
// shows the first action's description in its top row.
//
// The first paint a user meets is the view over the rows that are there: a loaded document's rows come from
// the loader, action by action (bench_windowload times the whole opening), as the plain view's model and
// proxy are built before its view. So the aim times the view made, shown and painted over rows there are
// on both sides. Ours after a row pass of its own (LoadRows, which the program does not call; the tests do)
// is printed beside it, as BM_FirstPaint_ActionList times it; BM_LoadRows times the pass alone.
#include "app/list/ActionListController.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"
#include "bench/BenchAim.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace qv;

namespace {

constexpr int kActions = 100000;
constexpr int kFrames = 200;
const QSize kViewSize(1000, 700);

/// The sample document: a click, a path of 8 moves, a key press, a wait, a text with a placeholder, and
/// every 40 actions a group of 12 members, every other one collapsed.
void fill(TMacroFile& doc)
{
    doc.ActionList().Reserve(kActions);
    TMacroAction* leader = nullptr;
    int members = 0;
    for (int i = 0; doc.ActionList().Count() < kActions; ++i) {
        const int slot = i % 14;
        const int kind = slot == 0 ? ak::MouseClick
                         : slot <= 8 ? ak::MouseMove
                         : slot == 9 ? ak::KeyPress
                         : slot == 10 ? ak::Wait
                         : slot == 11 ? ak::TextOutput
                                      : ak::Key;
        auto a = std::make_unique<TMacroAction>(&doc);
        a->SetActionType(TActionType(kind));
        a->SetParam1(i % 1920);
        a->SetParam2(i % 1080);
        if (kind == ak::TextOutput)
            a->SetText(QStringLiteral("Dear {#get name}, order %1").arg(i));
        TMacroAction* act = doc.ActionList().Add(std::move(a));
        if (i % 40 == 0) {
            act->SetGroup(QStringLiteral("group %1").arg(i));
            act->SetExpanded((i / 40) % 2 == 0);
            leader = act;
            members = 12;
        } else if (leader && members > 0 && kind != ak::MouseMove) {
            act->SetGroupAction(leader);
            if (--members == 0) {
                act->SetEndOfGroup(true);
                leader = nullptr;
            }
        }
    }
}

struct Ours {
    TMacroFile doc;
    ActionListController list{&doc};
    std::unique_ptr<ActionListView> view;
    Ours()
    {
        SetCurrentMacro(&doc);
        fill(doc);
    }
    ~Ours()
    {
        view.reset();
        SetCurrentMacro(nullptr);
    }
    void open()
    {
        list.LoadRows();
        openView();
    }
    /// The view over the rows there are.
    void openView()
    {
        view = std::make_unique<ActionListView>(list);
        view->SetShowLineNumbers(true);
        view->resize(kViewSize);
        view->show();
    }
};

// Made on first use, freed before the application object (a view must not outlive it).
std::unique_ptr<Ours> g_ours;
Ours& ours()
{
    if (!g_ours)
        g_ours = std::make_unique<Ours>();
    return *g_ours;
}

/// The same texts in a standard item model, with the kind in a hidden column for the filter.
struct Peer {
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    std::unique_ptr<QTableView> view;
    Peer()
    {
        Ours& o = ours();
        if (!o.view)
            o.open();
        ActionListModel& source = *o.view->Model();
        const int rows = source.rowCount();
        model.setColumnCount(ActionListController::kColumnCount);
        model.setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < ActionListController::DataCol; ++c)
                model.setItem(r, c, new QStandardItem(source.index(r, c).data().toString()));
            model.setItem(r, ActionListController::DataCol,
                          new QStandardItem(QString::number(int(o.list.ActionOfRow(r)->ActionType()))));
        }
        proxy.setSourceModel(&model);
        proxy.setFilterKeyColumn(ActionListController::DataCol);
    }
    void open()
    {
        view = std::make_unique<QTableView>();
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
        view->setModel(&proxy);
        view->setColumnHidden(ActionListController::DataCol, true);
        view->resize(kViewSize);
        view->show();
    }
};

std::unique_ptr<Peer> g_peer;
Peer& peer()
{
    if (!g_peer)
        g_peer = std::make_unique<Peer>();
    return *g_peer;
}

void paint(QAbstractItemView& view, QImage& frame)
{
    view.viewport()->render(&frame);
}

void BM_FirstPaint_ActionList(benchmark::State& state)
{
    Ours& o = ours();
    QImage frame(kViewSize, QImage::Format_ARGB32_Premultiplied);
    // Fonts, style and caches warm for both sides.
    o.view.reset();
    o.open();
    paint(*o.view, frame);
    for (auto _ : state) {
        o.view.reset();
        o.open();
        paint(*o.view, frame);
    }
}

/// The rows alone, the first part of the first paint.
void BM_LoadRows(benchmark::State& state)
{
    Ours& o = ours();
    if (!o.view)
        o.open();
    for (auto _ : state)
        o.list.LoadRows();
}

void BM_FirstPaint_PlainView(benchmark::State& state)
{
    Peer& p = peer();
    QImage frame(kViewSize, QImage::Format_ARGB32_Premultiplied);
    p.view.reset();
    p.open();
    paint(*p.view, frame);
    for (auto _ : state) {
        p.view.reset();
        p.open();
        paint(*p.view, frame);
    }
}

/// Pages through the view; per-frame median and worst in milliseconds as counters.
void pageThrough(benchmark::State& state, QAbstractItemView& view)
{
    QImage frame(kViewSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (auto _ : state) {
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(0);
        for (int i = 0; i < kFrames; ++i) {
            QElapsedTimer t;
            t.start();
            bar->setValue(bar->value() + bar->pageStep());
            paint(view, frame);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

void BM_PageFrames_ActionList(benchmark::State& state)
{
    Ours& o = ours();
    if (!o.view)
        o.open();
    pageThrough(state, *o.view);
}

void BM_PageFrames_PlainView(benchmark::State& state)
{
    Peer& p = peer();
    if (!p.view)
        p.open();
    pageThrough(state, *p.view);
}

void BM_FilterToggle_ActionList(benchmark::State& state)
{
    Ours& o = ours();
    if (!o.view)
        o.open();
    for (auto _ : state) {
        o.doc.SetShowMouseMoves(false);
        o.list.ApplyViewFilter();
        o.doc.SetShowMouseMoves(true);
        o.list.ApplyViewFilter();
    }
    state.counters["rows"] = o.list.RowCount();
}

void BM_FilterToggle_Proxy(benchmark::State& state)
{
    Peer& p = peer();
    if (!p.view)
        p.open();
    const QRegularExpression notMoves(QStringLiteral("^(?!0$)"));
    for (auto _ : state) {
        p.proxy.setFilterRegularExpression(notMoves);
        p.proxy.setFilterRegularExpression(QString());
    }
    state.counters["rows"] = p.proxy.rowCount();
}

void BM_GoToLastLine_AfterAChange(benchmark::State& state)
{
    Ours& o = ours();
    if (!o.view)
        o.open();
    // The last line and its action; line numbers are built anew after every change.
    const int last = o.list.LineNumberOfRow(o.list.RowCount() - 1);
    for (auto _ : state) {
        state.PauseTiming();
        o.list.WriteRowCells(nullptr, 0);
        state.ResumeTiming();
        if (!o.list.GoToLine(last))
            state.SkipWithError("no such line");
    }
    state.counters["line"] = last;
}

void BM_RowOfLastAction(benchmark::State& state)
{
    Ours& o = ours();
    if (!o.view)
        o.open();
    TMacroAction* lastListed = o.list.ActionOfRow(o.list.RowCount() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(o.list.RowOfAction(lastListed));
}

void BM_InsertAndRemoveTopRow(benchmark::State& state)
{
    Ours& o = ours();
    if (!o.view)
        o.open();
    TMacroAction* lastListed = o.list.ActionOfRow(o.list.RowCount() - 1);
    for (auto _ : state) {
        auto a = std::make_unique<TMacroAction>(&o.doc);
        a->SetActionType(TActionType(ak::Wait));
        TMacroAction* act = o.list.InsertActionAfter(nullptr, std::move(a), true, false);
        benchmark::DoNotOptimize(o.list.RowOfAction(lastListed));
        o.list.RemoveActionRow(act, -1, true);
        o.doc.ActionList().Delete(0);
    }
}

void BM_InsertAndRemoveTopRow_PlainView(benchmark::State& state)
{
    Peer& p = peer();
    if (!p.view)
        p.open();
    for (auto _ : state) {
        QList<QStandardItem*> items;
        for (int c = 0; c < ActionListController::kColumnCount; ++c)
            items << new QStandardItem(QStringLiteral("7"));
        p.model.insertRow(0, items);
        p.model.removeRow(0);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The first paint of each side in turn, rounds times; reports the aim.
void interleavedFirstPaint(int rounds)
{
    Ours& o = ours();
    Peer& p = peer();
    QImage frame(kViewSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> mine;
    std::vector<double> withPass;
    std::vector<double> plain;
    const auto timed = [&](auto&& paintOnce) {
        const auto start = std::chrono::steady_clock::now();
        paintOnce();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int r = 0; r < rounds + 2; ++r) { // the first two warm both sides up
        o.view.reset();
        o.list.LoadRows();
        const double a = timed([&] {
            o.openView();
            paint(*o.view, frame);
        });
        o.view.reset();
        const double c = timed([&] {
            o.open();
            paint(*o.view, frame);
        });
        p.view.reset();
        const double b = timed([&] {
            p.open();
            paint(*p.view, frame);
        });
        if (r < 2)
            continue;
        mine.push_back(a);
        withPass.push_back(c);
        plain.push_back(b);
    }
    const QString top = o.view->Model()->index(0, ActionListController::ActCol).data().toString();
    if (top.isEmpty() || top != o.list.RowDescription(0))
        qvbench::benchFail("the first row shows no description of the first action");
    std::printf("\nFirst paint, each side in turn, median of %d rounds: ours %.2f ms, plain view %.2f ms; ours with "
                "a row pass first %.2f ms (%.2fx)\n",
                rounds, median(mine), median(plain), median(withPass), median(withPass) / median(plain));
    qvbench::reportAim("actionlist/first paint 100k vs plain QTableView", median(mine) / median(plain),
                       qvbench::Relation::AtMost, 1.5, "x");
}

} // namespace

BENCHMARK(BM_FirstPaint_ActionList)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LoadRows)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstPaint_PlainView)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PageFrames_ActionList)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PageFrames_PlainView)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FilterToggle_ActionList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterToggle_Proxy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GoToLastLine_AfterAChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowOfLastAction)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_InsertAndRemoveTopRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertAndRemoveTopRow_PlainView)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    interleavedFirstPaint(20);
    g_peer.reset();
    g_ours.reset();
    return 0;
}
