// CConfigDoc: the configuration program's document, which holds nothing:
// the single-document template needs one to make the frame and its panes.
#pragma once

#include "framework/Framework.h"

class CConfigDoc : public CDocument {
    DECLARE_DYNCREATE(CConfigDoc)
public:
    CConfigDoc();
    ~CConfigDoc() override;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
};
