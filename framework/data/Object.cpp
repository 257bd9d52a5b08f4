/*
 * Defines CObject's own class record and answers kind queries through the virtual GetRuntimeClass,
 * hence for the object's actual class.
 */
#include "framework/Framework.h"

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

BOOL CObject::IsKindOf(const CRuntimeClass* target) const
{
    return GetRuntimeClass()->IsDerivedFrom(target);
}
