#include "framework/Framework.h"

#include <map>
#include <utility>

namespace {

struct TempEntry {
    const AfxTempKind* kind;
    void* object;
};

typedef std::map<std::pair<const AfxTempKind*, void*>, TempEntry> TempMap;

thread_local TempMap* t_temps = nullptr;

}  // namespace

void* AfxFindTempObject(const AfxTempKind* kind, void* handle)
{
    if (!t_temps)
        return nullptr;
    auto found = t_temps->find({kind, handle});
    return found == t_temps->end() ? nullptr : found->second.object;
}

void AfxAddTempObject(const AfxTempKind* kind, void* handle, void* object)
{
    if (!t_temps)
        t_temps = new TempMap;
    (*t_temps)[{kind, handle}] = TempEntry{kind, object};
}

void AfxDeleteTempObjects()
{
    TempMap* temps = t_temps;
    t_temps = nullptr;
    if (!temps)
        return;
    for (auto& item : *temps)
        item.second.kind->destroy(item.second.object);
    delete temps;
}
