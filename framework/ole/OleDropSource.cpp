/*
 * Steers an OLE drag from the source's side. OLE calls a nested IDropSource, which forwards each
 * question to the virtual methods of its owner, so a derived class can change the answers. The
 * nested object is created and deleted with the owner, which must therefore outlive the drag.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)

// OLE holds it only while a drag runs, inside the owner's lifetime: the
// references are not counted.
class COleDropSource::CDropSource final : public IDropSource {
public:
    explicit CDropSource(COleDropSource* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
            *ppv = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override
    {
        // A C++ exception must not pass through OLE's drag loop, so a failing override ends the
        // drag as cancelled.
        try {
            return m_owner->QueryContinueDrag(escapePressed, keyState);
        } catch (...) {
            ::OutputDebugStringA("framework: exception escaped QueryContinueDrag\n");
            return DRAGDROP_S_CANCEL;
        }
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override
    {
        try {
            return m_owner->GiveFeedback(effect);
        } catch (...) {
            // Feedback affects only the cursor, so a failure here falls back to the standard
            // cursors and lets the drag go on.
            return DRAGDROP_S_USEDEFAULTCURSORS;
        }
    }

private:
    COleDropSource* m_owner;
};

COleDropSource::COleDropSource() : m_pDropSource(new CDropSource(this)) {}

COleDropSource::~COleDropSource()
{
    delete m_pDropSource;
}

LPDROPSOURCE COleDropSource::GetDropSource()
{
    return m_pDropSource;
}

SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState)
{
    // Escape is tested first, so it cancels even when the buttons are released at the same moment.
    if (bEscapePressed)
        return DRAGDROP_S_CANCEL;
    // The drop waits until all three buttons are up: with left and right held, releasing only the
    // left one continues the drag.
    if (!(dwKeyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}
