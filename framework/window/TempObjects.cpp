/*
 * Keeps each thread's temporary wrappers in a stack of levels, one for the outermost loop and one
 * more for each modal loop entered. Lookups search the whole stack, while additions and idle
 * release touch the innermost level only. Entering and leaving levels must be paired, since
 * leaving hands the remaining wrappers outward.
 */
#include "framework/Framework.h"

#include <map>
#include <utility>
#include <vector>

int AfxWindowProcDepth();

namespace {

struct TempEntry {
    const AfxTempKind* kind;
    void* object;
};

// The kind is part of the key, so one handle can have wrappers of different classes at once.
typedef std::map<std::pair<const AfxTempKind*, void*>, TempEntry> TempMap;

struct TempLevel {
    TempMap objects;
    int procDepth;  // window procedures running when the level began
};

// The thread's levels, outermost (its message loop's) first.
thread_local std::vector<TempLevel>* t_levels = nullptr;

std::vector<TempLevel>& Levels()
{
    if (!t_levels)
        t_levels = new std::vector<TempLevel>{TempLevel{TempMap(), 0}};
    return *t_levels;
}

void Destroy(TempMap& objects)
{
    // A wrapper's release may make others: take the map out first.
    TempMap doomed;
    doomed.swap(objects);
    for (auto& item : doomed)
        item.second.kind->destroy(item.second.object);
}

}  // namespace

void* AfxFindTempObject(const AfxTempKind* kind, void* handle)
{
    if (!t_levels)
        return nullptr;
    for (auto level = t_levels->rbegin(); level != t_levels->rend(); ++level) {
        auto found = level->objects.find({kind, handle});
        if (found != level->objects.end())
            return found->second.object;
    }
    return nullptr;
}

void AfxAddTempObject(const AfxTempKind* kind, void* handle, void* object)
{
    // AfxTempObject gets here only after a search of all levels found nothing.
    Levels().back().objects[{kind, handle}] = TempEntry{kind, object};
}

void AfxDeleteTempObjects()
{
    std::vector<TempLevel>* levels = t_levels;
    if (!levels)
        return;
    for (auto& level : *levels)
        Destroy(level.objects);
    // A modal loop still running keeps its level (now empty).
    if (levels->size() == 1) {
        t_levels = nullptr;
        delete levels;
    }
}

void AfxReleaseTempObjectsWhenIdle()
{
    if (!t_levels)
        return;
    TempLevel& level = t_levels->back();
    // A loop entered at depth 1 frees its wrappers only when the depth is 1 again; at 2, a window
    // procedure inside the loop may still hold one.
    if (AfxWindowProcDepth() == level.procDepth)
        Destroy(level.objects);
}

void AfxEnterTempObjectLevel()
{
    Levels().push_back(TempLevel{TempMap(), AfxWindowProcDepth()});
}

void AfxLeaveTempObjectLevel()
{
    std::vector<TempLevel>& levels = Levels();
    // The outermost level is not removed here.
    if (levels.size() < 2)
        return;
    TempMap left;
    left.swap(levels.back().objects);
    levels.pop_back();
    levels.back().objects.insert(left.begin(), left.end());
}

int AfxTempObjectCount()
{
    if (!t_levels)
        return 0;
    size_t count = 0;
    for (const auto& level : *t_levels)
        count += level.objects.size();
    return static_cast<int>(count);
}
