#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

CPoint ClientPoint(HWND hWnd, POINTL screen)
{
    POINT point = {screen.x, screen.y};
    ::ScreenToClient(hWnd, &point);
    return CPoint(point.x, point.y);
}

// The one effect a drop takes among those the target named and the
// source allows: a move before a copy before a link.
DROPEFFECT FilterEffect(DROPEFFECT effect, DROPEFFECT allowed)
{
    effect &= allowed;
    if (effect & DROPEFFECT_MOVE)
        return DROPEFFECT_MOVE;
    if (effect & DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    if (effect & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

}  // namespace

// The target's face to OLE. OLE holds it while it is registered, within
// the owner's lifetime: the references are not counted. Each drag reads
// its data through one data object that lives from the entry to the
// leave or the drop.
class COleDropTarget::CDropTarget final : public IDropTarget {
public:
    explicit CDropTarget(COleDropTarget* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *ppv = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL at, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        Hold(data);
        m_lastEffect = Ask([&](CWnd* wnd, CPoint point) {
            return m_owner->OnDragEnter(wnd, &m_data, keyState, point);
        }, at);
        *effect = FilterEffect(m_lastEffect, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL at, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        m_lastEffect = Ask([&](CWnd* wnd, CPoint point) {
            return m_owner->OnDragOver(wnd, &m_data, keyState, point);
        }, at);
        *effect = FilterEffect(m_lastEffect, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        if (CWnd* wnd = CWnd::FromHandle(m_owner->m_hWnd)) {
            try {
                m_owner->OnDragLeave(wnd);
            } catch (...) {
                ::OutputDebugStringA("framework: exception escaped OnDragLeave\n");
            }
        }
        m_data.Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL at, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        (void)keyState;  // the effect was chosen while the drag moved
        Hold(data);
        DROPEFFECT allowed = *effect;
        DROPEFFECT chosen = FilterEffect(m_lastEffect, allowed);
        DROPEFFECT result = Ask([&](CWnd* wnd, CPoint point) -> DROPEFFECT {
            DROPEFFECT taken = m_owner->OnDropEx(wnd, &m_data, chosen, allowed, point);
            if (taken != static_cast<DROPEFFECT>(-1))
                return taken;
            if (chosen == DROPEFFECT_NONE)
                return DROPEFFECT_NONE;
            return m_owner->OnDrop(wnd, &m_data, chosen, point) ? chosen : DROPEFFECT_NONE;
        }, at);
        *effect = result & allowed;
        m_data.Release();
        return S_OK;
    }

private:
    void Hold(IDataObject* data)
    {
        m_data.Release();
        if (data) {
            data->AddRef();
            m_data.Attach(data, TRUE);
        }
    }

    // Calls a handler of the owner; nothing may cross back into OLE.
    template <class Handler>
    DROPEFFECT Ask(Handler handler, POINTL at)
    {
        HWND hWnd = m_owner->m_hWnd;
        CWnd* wnd = CWnd::FromHandle(hWnd);
        if (!wnd)
            return DROPEFFECT_NONE;
        try {
            return handler(wnd, ClientPoint(hWnd, at));
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
        ::OutputDebugStringA("framework: exception escaped a drop target's handler\n");
        return DROPEFFECT_NONE;
    }

    COleDropTarget* m_owner;
    COleDataObject m_data;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

COleDropTarget::COleDropTarget() : m_pDropTarget(new CDropTarget(this)) {}

COleDropTarget::~COleDropTarget()
{
    Revoke();
    delete m_pDropTarget;
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    HWND hWnd = pWnd->GetSafeHwnd();
    if (!hWnd || m_hWnd)
        return FALSE;
    if (FAILED(::RegisterDragDrop(hWnd, m_pDropTarget)))
        return FALSE;
    // OLE must let go of the target before the window goes: a target left
    // registered would be released by OLE after its owner is deleted.
    if (!::SetWindowSubclass(hWnd, &COleDropTarget::WindowGoing, 0, reinterpret_cast<DWORD_PTR>(this))) {
        ::RevokeDragDrop(hWnd);
        return FALSE;
    }
    m_hWnd = hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!m_hWnd)
        return;
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    ::RevokeDragDrop(hWnd);
    ::RemoveWindowSubclass(hWnd, &COleDropTarget::WindowGoing, 0);
}

LRESULT CALLBACK COleDropTarget::WindowGoing(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR data)
{
    if (message == WM_NCDESTROY)
        reinterpret_cast<COleDropTarget*>(data)->Revoke();
    return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*)
{
}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint)
{
    return static_cast<DROPEFFECT>(-1);
}
