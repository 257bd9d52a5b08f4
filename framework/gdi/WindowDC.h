// CWindowDC: the whole window's DC (non-client area included) for the
// object's life.
#pragma once

#include "framework/gdi/DC.h"

class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};
