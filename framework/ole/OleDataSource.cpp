/*
 * Keeps global memory blocks in a cache and offers them to OLE through a nested IDataObject that
 * forwards its reference counting to the source. CacheGlobalData fills the cache, Lookup answers
 * OLE's queries from it, and GetData hands out copies so that the cached blocks stay with the
 * source. The source starts with its creator's reference and deletes itself when the count reaches
 * zero. SetClipboard gives the creator's reference up, while DoDragDrop leaves it in place, so
 * data must be cached before either call.
 */
#include "framework/Framework.h"

#include "framework/ole/FormatEnumerator.h"

IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

// The source's face to OLE: every reference counts on the source itself.
class COleDataSource::CDataObject final : public IDataObject {
public:
    explicit CDataObject(COleDataSource* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *ppv = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner->InternalRelease(); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        const CacheEntry* entry = m_owner->Lookup(*format);
        if (!entry)
            return DV_E_FORMATETC;
        // The cached block must survive this request, because the same format may be asked for
        // again. The null pUnkForRelease below makes the reader the owner of the copy.
        HGLOBAL copy = AfxCopyGlobalMemory(entry->data);
        if (!copy)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        return m_owner->Lookup(*format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        // Target devices play no part in the lookup, so the request is reported as equivalent to
        // its canonical form and only ptd is cleared.
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (!formats)
            return E_POINTER;
        *formats = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        std::vector<FORMATETC> offered;
        // The enumerator gets a snapshot, so later changes to the cache do not disturb a walk
        // already under way.
        for (const CacheEntry& entry : m_owner->m_cache)
            offered.push_back(entry.format);
        *formats = CFormatEnumerator::Create(offered);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Not counted: the source creates this object and deletes it in its destructor, so the pointer
    // stays valid for as long as this object exists.
    COleDataSource* m_owner;
};

COleDataSource::COleDataSource() : m_pDataObject(new CDataObject(this)) {}

COleDataSource::~COleDataSource()
{
    Empty();
    delete m_pDataObject;
}

LPDATAOBJECT COleDataSource::GetDataObject()
{
    return m_pDataObject;
}

ULONG COleDataSource::InternalAddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_refs));
}

ULONG COleDataSource::InternalRelease()
{
    // The result is kept in a local because m_refs no longer exists once the source has deleted
    // itself.
    LONG refs = ::InterlockedDecrement(&m_refs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc)
{
    FORMATETC format = {cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (lpFormatEtc) {
        format = *lpFormatEtc;
        format.cfFormat = cfFormat;
        format.ptd = nullptr;  // no target devices are kept
        format.tymed = TYMED_HGLOBAL;
    }
    for (CacheEntry& entry : m_cache) {
        // Clipboard format and aspect alone identify an entry here. Caching CF_TEXT twice with the
        // same aspect leaves one entry holding the second block.
        if (entry.format.cfFormat == cfFormat && entry.format.dwAspect == format.dwAspect) {
            // Caching the same handle again must not free it, or the entry would point to released
            // memory.
            if (entry.data != hGlobal)
                ::GlobalFree(entry.data);
            entry.data = hGlobal;
            return;
        }
    }
    m_cache.push_back({format, hGlobal});
}

void COleDataSource::Empty()
{
    for (CacheEntry& entry : m_cache)
        ::GlobalFree(entry.data);
    m_cache.clear();
}

const COleDataSource::CacheEntry* COleDataSource::Lookup(const FORMATETC& wanted) const
{
    // The medium is a set of bits: a request for TYMED_HGLOBAL combined with TYMED_ISTREAM passes,
    // one for TYMED_ISTREAM alone does not.
    if (!(wanted.tymed & TYMED_HGLOBAL))
        return nullptr;
    for (const CacheEntry& entry : m_cache) {
        // An index of -1 asks for the whole content and matches an entry with any index; another
        // value must equal the entry's own.
        if (entry.format.cfFormat == wanted.cfFormat && entry.format.dwAspect == wanted.dwAspect &&
            (wanted.lindex == -1 || wanted.lindex == entry.format.lindex))
            return &entry;
    }
    return nullptr;
}

void COleDataSource::SetClipboard()
{
    // The clipboard's own reference keeps the source; the creator's goes.
    ::OleSetClipboard(GetDataObject());
    // This may delete the source, so no member may be used after it.
    InternalRelease();
}

void PASCAL COleDataSource::FlushClipboard()
{
    ::OleFlushClipboard();
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, COleDropSource* pDropSource)
{
    // The fallback lives on the stack, which suffices because the OLE call returns only when the
    // drag has ended.
    COleDropSource standard;
    COleDropSource* source = pDropSource ? pDropSource : &standard;
    DWORD effect = DROPEFFECT_NONE;
    // The extra reference keeps the source alive through the drag, during which OLE and the target
    // add and release their own.
    InternalAddRef();
    HRESULT result = ::DoDragDrop(GetDataObject(), source->GetDropSource(), dwEffects, &effect);
    InternalRelease();
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}
