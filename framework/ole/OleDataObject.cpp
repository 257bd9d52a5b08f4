/*
 * Reads data through an OLE data object that is either attached by the caller or fetched from the
 * clipboard. The attached interface, its format enumerator and the auto-release flag form one
 * state: attaching first lets go of what was held, and letting go also ends a running enumeration.
 * Queries and reads build a format request and pass it to the interface, and without one they fail
 * quietly. BeginEnumFormats must come before GetNextFormat.
 */
#include "framework/Framework.h"

namespace {

FORMATETC GlobalFormat(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    FORMATETC format = {cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // A caller's FORMATETC supplies the aspect, index and target device; its clipboard format and
    // medium are overwritten.
    if (lpFormatEtc) {
        format = *lpFormatEtc;
        format.cfFormat = cfFormat;
        format.tymed = TYMED_HGLOBAL;
    }
    return format;
}

}  // namespace

COleDataObject::~COleDataObject()
{
    Release();
}

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

LPDATAOBJECT COleDataObject::Detach()
{
    // The enumerator came from the interface being given up, so it must not serve the next one.
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    LPDATAOBJECT held = m_lpDataObject;
    m_lpDataObject = nullptr;
    return held;
}

void COleDataObject::Release()
{
    BOOL release = m_bAutoRelease;
    LPDATAOBJECT held = Detach();
    if (held && release)
        held->Release();
    m_bAutoRelease = TRUE;
}

BOOL COleDataObject::AttachClipboard()
{
    LPDATAOBJECT clipboard = nullptr;
    if (FAILED(::OleGetClipboard(&clipboard)) || !clipboard)
        return FALSE;
    Attach(clipboard, TRUE);
    return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC format = GlobalFormat(cfFormat, lpFormatEtc);
    // Without a FORMATETC the question covers other media too, so TRUE here does not promise
    // global data: a format offered only as a stream passes, yet GetGlobalData returns null for
    // it.
    if (!lpFormatEtc)
        format.tymed = TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_FILE | TYMED_GDI | TYMED_MFPICT |
                       TYMED_ENHMF;
    return m_lpDataObject->QueryGetData(&format) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return nullptr;
    FORMATETC format = GlobalFormat(cfFormat, lpFormatEtc);
    STGMEDIUM medium = {};
    if (FAILED(m_lpDataObject->GetData(&format, &medium)))
        return nullptr;
    if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
        ::ReleaseStgMedium(&medium);
        return nullptr;
    }
    // A null pUnkForRelease means the receiver owns the medium, so the handle can go to the caller
    // without a copy.
    if (!medium.pUnkForRelease)
        return medium.hGlobal;  // the reader's own
    // Memory the source keeps: the caller gets a copy of it.
    HGLOBAL copy = AfxCopyGlobalMemory(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return copy;
}

void COleDataObject::BeginEnumFormats()
{
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    if (m_lpDataObject)
        m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc)
{
    if (!m_lpEnumerator || !lpFormatEtc)
        return FALSE;
    FORMATETC format = {};
    ULONG fetched = 0;
    if (m_lpEnumerator->Next(1, &format, &fetched) != S_OK || fetched != 1)
        return FALSE;
    // Target devices are of no use to this program's readers.
    if (format.ptd)
        ::CoTaskMemFree(format.ptd);
    format.ptd = nullptr;
    *lpFormatEtc = format;
    return TRUE;
}
