/*
 * Routes form a per-thread stack linked through m_pPrevious: the constructor makes a route current
 * and the destructor puts back the one before, so they must end in reverse order of creation.
 * Enter and AskMap consult the innermost route alone, with separate lists.
 */
#include "framework/Framework.h"

namespace {

thread_local CCmdRoute* t_route = nullptr;

}  // namespace

CCmdRoute::CCmdRoute(bool bTrack) : m_bTrack(bTrack), m_pPrevious(t_route)
{
    t_route = this;
}

CCmdRoute::~CCmdRoute()
{
    t_route = m_pPrevious;
}

bool CCmdRoute::Visits::FirstTime(const CCmdTarget* target)
{
    for (int i = 0; i < count; ++i) {
        if (targets[i] == target)
            return false;
    }
    // A chain longer than any the framework builds is not tracked further;
    // its targets are still asked.
    if (count < kMaxTargets)
        targets[count++] = target;
    return true;
}

bool CCmdRoute::FirstTime(Visits CCmdRoute::*visits, const CCmdTarget* target)
{
    CCmdRoute* route = t_route;
    // Without a tracking route, repeat visits are let through.
    if (!route || !route->m_bTrack)
        return true;
    return (route->*visits).FirstTime(target);
}

bool CCmdRoute::Enter(const CCmdTarget* target)
{
    return FirstTime(&CCmdRoute::m_entered, target);
}

bool CCmdRoute::AskMap(const CCmdTarget* target)
{
    return FirstTime(&CCmdRoute::m_asked, target);
}
