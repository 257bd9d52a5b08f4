/*
 * Holds at most one GDI handle per object: Attach takes a handle only while the object is empty,
 * Detach gives it up undeleted, and DeleteObject and the destructor free it.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

HGDIOBJ AfxSafeGdiHandle(const CGdiObject* object)
{
    return object ? object->m_hObject : nullptr;
}

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return hObject ? AfxTempObject<CGdiObject>(hObject) : nullptr;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject || m_hObject)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ hObject = m_hObject;
    m_hObject = nullptr;
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach clears m_hObject first, so a second call finds null and returns FALSE.
    BOOL deleted = ::DeleteObject(Detach());
    return deleted;
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    // Stock objects are never deleted: keep them without owning them.
    m_hObject = ::GetStockObject(nIndex);
    return m_hObject != nullptr;
}
