// CDocument: the data a program's views show. It keeps its views, its
// title and file name, and whether it has changed; it opens, saves and
// closes itself through Serialize. Commands reach it after its views (a
// view passes on what it does not take) and before the frame.
#pragma once

#include "framework/data/Lists.h"
#include "framework/window/CmdTarget.h"

class CArchive;
class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    // Takes itself out of its template.
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    // Also the title of the frames that show it (those that add it).
    virtual void SetTitle(LPCSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // The full path; the title becomes the file's name.
    virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views
    void AddView(CView* pView);
    // When the last view goes and the document deletes itself
    // (m_bAutoDelete), it closes.
    void RemoveView(CView* pView);
    virtual POSITION GetFirstViewPosition() const;
    virtual CView* GetNextView(POSITION& rPosition) const;
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    // Overridables
    virtual void DeleteContents();
    // A new, empty document: TRUE to go on, FALSE refuses it.
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
    // Destroys the frames of its views, then the document itself (when
    // m_bAutoDelete).
    virtual void OnCloseDocument();
    virtual void Serialize(CArchive& ar);
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    // Asks the user to save a changed document: FALSE when they cancel or
    // the save failed.
    virtual BOOL SaveModified();
    virtual void PreCloseFrame(CFrameWnd* pFrame);
    virtual void OnChangedViewList();

    // Its own map, then its template's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL m_bAutoDelete = TRUE;  // deleted when its last view goes

protected:
    // Saves under the path, asking for one when there is none (or to
    // save under another name).
    virtual BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE);

    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    CPtrList m_viewList;
    BOOL m_bModified = FALSE;

    friend class CDocTemplate;
};
