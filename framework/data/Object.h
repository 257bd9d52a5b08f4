// CObject: the root of the framework's classes that keep a run-time class
// record.
#pragma once

#include "framework/data/RuntimeClass.h"

class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;

    BOOL IsKindOf(const CRuntimeClass* target) const;

protected:
    CObject() = default;

private:
    // Framework objects own handles and registrations: never copied.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};
