// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/RowPass.h"

#include "engine/play/ActionKindIds.h"
#include "engine/play/Player.h"
#include "model/ActionKinds.h"
#include "model/MacroActions.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace qv {

namespace {

/// How many actions ahead a walk prefetches.
constexpr int kPrefetchActions = 12;
/// Pool threads that walk beside the calling thread at most: more bring no more misses in flight than the
/// memory serves.
constexpr int kHelpers = 3;

/// Where a walk ended: the line after its last action, the rows at its start that took no window of its own
/// (before its first enabled window change), and its last enabled window change.
struct WalkEnd {
    int line = 0;
    int openRows = 0;
    const TMacroAction* lastWindow = nullptr;
};

template <typename Tables>
void clearTables(Tables& t)
{
    t.rows.clear();
    t.lines.clear();
    t.windows.clear();
    t.indexes.clear();
}

/// Walks actions [from, to) into the emptied tables of `out` (RowTables or RowStretch), lines counted from
/// `line`, windows from none.
template <typename Tables>
WalkEnd walk(const MacroActionList& list, std::uint64_t shown, int from, int to, int line, Tables& out)
{
    clearTables(out);
    WalkEnd end;
    const TMacroAction* prev = from > 0 ? list[from - 1] : nullptr;
    const TMacroAction* window = nullptr;
    for (int i = from; i < to; ++i) {
        // Each action is a cache miss of its own: ask for the lines the walk reads of the action
        // kPrefetchActions ahead, from its kind up to the end of its group's text (the shown state and the
        // label lie between). An action starts anywhere in a line, so for some they reach into a third one.
        if (i + kPrefetchActions < to) {
            const TMacroAction* next = list[i + kPrefetchActions];
            const char* ahead = reinterpret_cast<const char*>(next);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(reinterpret_cast<const char*>(&next->fGroup + 1) - 1);
        }
        TMacroAction* act = list[i];
        const int kind = act->ActionType();
        const bool kindShown = kind == -1 || (shown & kindBit(kind)) != 0;
        // Written only when it changes: a line left clean costs no write-back.
        const bool visible = kindShown && !ContinuesMousePath(prev, act);
        if (act->Visible() != visible)
            act->SetVisible(visible);
        if (act->ShowInList()) {
            out.rows.push_back(act);
            out.lines.push_back(line);
            out.windows.push_back(kind == ak::WindowChange ? act : window);
            out.indexes.push_back(i);
            if (!window)
                ++end.openRows;
        }
        if (visible)
            ++line;
        if (kind == ak::WindowChange && act->Enabled())
            window = act;
        prev = act;
    }
    end.line = line;
    end.lastWindow = window;
    return end;
}

/// What the calling thread and its helpers share. A helper that starts after the last stretch was taken
/// finds none left and touches nothing else, so it may outlive the call: it holds the job.
struct Job {
    const MacroActionList* list = nullptr;
    std::uint64_t shown = 0;
    int count = 0;
    int stretch = 0;
    int stretches = 0;
    /// The caller's; touched only for the stretches taken.
    RowStretch* parts = nullptr;
    std::atomic<int> next{0};
    std::atomic<int> done{0};

    /// Walks stretches until none is left.
    void work()
    {
        for (int s = next.fetch_add(1, std::memory_order_relaxed); s < stretches;
             s = next.fetch_add(1, std::memory_order_relaxed)) {
            RowStretch& part = parts[s];
            const int from = s * stretch;
            const WalkEnd end = walk(*list, shown, from, std::min(count, from + stretch), 0, part);
            part.shownCount = end.line;
            part.openRows = end.openRows;
            part.lastWindow = end.lastWindow;
            done.fetch_add(1, std::memory_order_release);
            done.notify_all();
        }
    }
};

template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

void buildRowTables(const MacroActionList& list, std::uint64_t shown, RowTables& out, int stretch)
{
    const int n = list.Count();
    const int stretches = (n + stretch - 1) / stretch;
    if (stretches < 2) {
        out.lineCount = walk(list, shown, 0, n, 1, out).line - 1;
        return;
    }
    auto job = std::make_shared<Job>();
    job->list = &list;
    job->shown = shown;
    job->count = n;
    job->stretch = stretch;
    job->stretches = stretches;
    if (out.stretches.size() < std::size_t(stretches))
        out.stretches.resize(std::size_t(stretches));
    job->parts = out.stretches.data();
    // Helpers only where a pool thread is free now: one queued behind other work would come too late.
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int h = 0; h < std::min(kHelpers, stretches - 1); ++h)
        if (!pool->tryStart([job] { job->work(); }))
            break;
    job->work();
    for (int d = job->done.load(std::memory_order_acquire); d < stretches;
         d = job->done.load(std::memory_order_acquire))
        job->done.wait(d, std::memory_order_acquire);

    // The stretches in order: lines move on by the shown actions before, open rows take the window before.
    clearTables(out);
    int line = 1;
    const TMacroAction* window = nullptr;
    for (int s = 0; s < stretches; ++s) {
        const RowStretch& part = out.stretches[std::size_t(s)];
        const std::size_t first = out.rows.size();
        append(out.rows, part.rows);
        append(out.windows, part.windows);
        append(out.indexes, part.indexes);
        out.lines.resize(first + part.lines.size());
        std::transform(part.lines.begin(), part.lines.end(), out.lines.begin() + std::ptrdiff_t(first),
                       [line](int l) { return l + line; });
        for (std::size_t k = 0; k < std::size_t(part.openRows); ++k)
            if (!out.windows[first + k])
                out.windows[first + k] = window;
        line += part.shownCount;
        if (part.lastWindow)
            window = part.lastWindow;
    }
    out.lineCount = line - 1;
}

} // namespace qv
