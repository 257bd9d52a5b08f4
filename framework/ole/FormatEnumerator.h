// CFormatEnumerator: the formats a data source offers, enumerated for OLE
// (IEnumFORMATETC) from a copy taken when the enumeration starts.
#pragma once

#include <vector>

#include "framework/Win32.h"

class CFormatEnumerator final : public IEnumFORMATETC {
public:
    // With one reference, which the caller hands on.
    static CFormatEnumerator* Create(const std::vector<FORMATETC>& formats, size_t next = 0);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** ppenum) override;

private:
    CFormatEnumerator(const std::vector<FORMATETC>& formats, size_t next) : m_formats(formats), m_next(next) {}

    LONG m_refs = 1;
    std::vector<FORMATETC> m_formats;  // no target devices: ptd is always null
    size_t m_next;
};
