// CGdiObject: an owned GDI handle (pen, brush, font, bitmap, region,
// palette), deleted with the object unless detached.
#pragma once

#include "framework/Win32.h"
#include "framework/data/Object.h"

class CGdiObject;
HGDIOBJ AfxSafeGdiHandle(const CGdiObject* object);

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    ~CGdiObject() override;

    operator HGDIOBJ() const { return m_hObject; }
    // The handle, or null when called through a null pointer.
    HGDIOBJ GetSafeHandle() const { return AfxSafeGdiHandle(this); }

    // A temporary wrapper (see TempObjects.h) for a handle nobody owns here.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);

    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();

    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
    UINT GetObjectType() const { return ::GetObjectType(m_hObject); }
    BOOL CreateStockObject(int nIndex);
    BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
};

