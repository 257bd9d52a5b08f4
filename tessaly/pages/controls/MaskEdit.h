// CMaskEdit: the edit field of the dial-up settings that was meant to hold
// an input mask. No mask is ever set on it, so it keeps the plain edit
// field's input: every character goes through.
#pragma once

#include "framework/Framework.h"

class CMaskEdit : public CEdit {
    DECLARE_DYNAMIC(CMaskEdit)
public:
    CMaskEdit();
    ~CMaskEdit() override;

    // Empty: no field of the program sets a mask.
    const CString& GetMask() const { return m_strMask; }

private:
    CString m_strMask;
};
