/*
 * Works on the class records: creates objects from them and answers type questions by following
 * the base class links.
 */
#include "framework/Framework.h"

#include <new>

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject)
        return nullptr;
    // Only running out of memory becomes null; other exceptions from a constructor reach the
    // caller.
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Records are compared by address, and a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == base)
            return TRUE;
    }
    return FALSE;
}

CObject* AfxDynamicDownCast(const CRuntimeClass* target, CObject* object)
{
    return object && object->IsKindOf(target) ? object : nullptr;
}
