// CFilterEdit: an edit field that drops the characters its mode does not
// allow, silently: mode 0 digits, mode 1 the digits 1 to 4, mode 2 letters,
// digits and # $ ( ) - (telephone numbers, mail box names); any other mode
// takes everything. Backspace always passes.
#pragma once

#include "framework/Framework.h"

class CFilterEdit : public CEdit {
    DECLARE_DYNAMIC(CFilterEdit)
public:
    enum { kDigits = 0, kOneToFour = 1, kDialString = 2 };

    CFilterEdit();
    ~CFilterEdit() override;

    void SetFilterMode(int mode) { m_nFilterMode = mode; }
    int GetFilterMode() const { return m_nFilterMode; }

    // Whether a typed character passes the mode.
    static bool Accepts(int mode, UINT nChar);

protected:
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    int m_nFilterMode = kDigits;
};
