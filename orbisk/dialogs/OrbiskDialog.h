// A dialog of the site-explorer library: its template, strings and images
// come from the library's module whichever program hosts it, so its public
// entries (DoModal, Create) run in the library's resource scope; the
// window and its loop keep that scope.
#pragma once

#include "framework/Framework.h"
#include "orbisk/OrbiskResources.h"

class COrbiskDialog : public CDialog {
public:
    explicit COrbiskDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : CDialog(nIDTemplate, pParentWnd) {}

    INT_PTR DoModal() override
    {
        COrbiskScope scope;
        return CDialog::DoModal();
    }
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override
    {
        COrbiskScope scope;
        return CDialog::Create(nIDTemplate, pParentWnd);
    }
    using CDialog::Create;
};
