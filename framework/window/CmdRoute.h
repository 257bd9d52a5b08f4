// CCmdRoute: one routing of a command (or of its update, or of a
// notification) through the targets that OnCmdMsg passes it on to. While it
// lives, each target passes the command on at most once and its own map is
// asked at most once, however the overrides of OnCmdMsg chain (a view that
// hands what it does not take to its frame, a frame that hands commands to
// a window it holds): no target handles a command twice and no ring of
// targets runs forever. The framework starts one for each WM_COMMAND,
// WM_NOTIFY and update it routes; a handler runs outside it, so the
// commands it sends are routed afresh.
#pragma once

class CCmdTarget;

class CCmdRoute {
public:
    // bTrack FALSE suspends the enclosing route (inside a handler).
    explicit CCmdRoute(bool bTrack = true);
    ~CCmdRoute();
    CCmdRoute(const CCmdRoute&) = delete;
    CCmdRoute& operator=(const CCmdRoute&) = delete;

    // An override of OnCmdMsg that passes the command on to other targets
    // asks this first: FALSE when the target has passed it on already on
    // this route (it then answers FALSE at once).
    static bool Enter(const CCmdTarget* target);
    // FALSE when the target's own map was asked already on this route.
    static bool AskMap(const CCmdTarget* target);

private:
    static constexpr int kMaxTargets = 16;
    struct Visits {
        const CCmdTarget* targets[kMaxTargets];
        int count;
        bool FirstTime(const CCmdTarget* target);
    };
    static bool FirstTime(Visits CCmdRoute::*visits, const CCmdTarget* target);

    bool m_bTrack;
    Visits m_entered = {};
    Visits m_asked = {};
    CCmdRoute* m_pPrevious;
};
