/*
 * Serves a list of formats to OLE from its own copy, with one cursor, m_next, as the only state
 * that changes during a walk. Next and Skip move the cursor forward and stop at the end of the
 * list, Reset takes it back to the start, and Clone makes an independent enumerator at the same
 * position. The object deletes itself when its last reference is released.
 */
#include "framework/Framework.h"

#include "framework/ole/FormatEnumerator.h"

CFormatEnumerator* CFormatEnumerator::Create(const std::vector<FORMATETC>& formats, size_t next)
{
    return new CFormatEnumerator(formats, next);
}

HRESULT STDMETHODCALLTYPE CFormatEnumerator::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
        *ppv = static_cast<IEnumFORMATETC*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CFormatEnumerator::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_refs));
}

ULONG STDMETHODCALLTYPE CFormatEnumerator::Release()
{
    LONG refs = ::InterlockedDecrement(&m_refs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

HRESULT STDMETHODCALLTYPE CFormatEnumerator::Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched)
{
    // The count may be left out only when at most one format is asked for, since the return code
    // alone then tells whether it came.
    if (!rgelt || (celt > 1 && !pceltFetched))
        return E_POINTER;
    ULONG fetched = 0;
    while (fetched < celt && m_next < m_formats.size())
        rgelt[fetched++] = m_formats[m_next++];
    if (pceltFetched)
        *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CFormatEnumerator::Skip(ULONG celt)
{
    size_t left = m_formats.size() - m_next;
    // With 5 formats and m_next at 3, Skip(4) finds 2 left, stops at 5 and returns S_FALSE;
    // Skip(2) also ends at 5 but returns S_OK.
    if (celt > left) {
        m_next = m_formats.size();
        return S_FALSE;
    }
    m_next += celt;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFormatEnumerator::Reset()
{
    m_next = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFormatEnumerator::Clone(IEnumFORMATETC** ppenum)
{
    if (!ppenum)
        return E_POINTER;
    *ppenum = Create(m_formats, m_next);
    return S_OK;
}
