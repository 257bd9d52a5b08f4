// CDocTemplate: binds a document class, a frame class and a view class under
// one resource number, whose string describes the document in parts split
// by "\n" (window title, document name, new-file name, file filter, file
// extension, file type id, file type name). It makes the document, its
// frame and the frame's views when a document is created or opened.
#pragma once

#include "framework/window/CmdTarget.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    ~CDocTemplate() override;

    // Reads the resources' string (once; AddDocTemplate does it).
    virtual void LoadTemplate();
    // FALSE when the part is empty or missing.
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;

    // A new document when lpszPathName is null, else the file opened; the
    // frame is shown when bMakeVisible. Null when it failed (the user was
    // told, and what was made for it is gone).
    virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    virtual CDocument* CreateNewDocument();
    // A frame for the document, loaded from the resources; null when it
    // refused to be made (it has deleted itself).
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;

protected:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    BOOL m_bLoaded = FALSE;
};
