// COleDataSource: data offered to OLE, for the clipboard or a drag. Its
// data is global memory cached per clipboard format; OLE gets a copy of it
// for each request. A source is made with new: once it is on the
// clipboard, the clipboard owns it and deletes it when it lets it go.
#pragma once

#include <vector>

#include "framework/ole/OleInit.h"
#include "framework/window/CmdTarget.h"

class COleDropSource;

class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    ~COleDataSource() override;

    // The source takes the memory over and frees it with itself; the
    // format replaces an earlier one of the same kind.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
    void Empty();

    // Hands the source to the clipboard; the caller must not touch it
    // afterwards. When OLE refuses it, the source is deleted at once.
    void SetClipboard();
    // Leaves the data on the clipboard after this program's OLE ends.
    static void PASCAL FlushClipboard();

    // Runs an OLE drag of the data; the effect the drop target chose, or
    // DROPEFFECT_NONE when the drag was cancelled or nobody took it. The
    // caller keeps the source.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          COleDropSource* pDropSource = nullptr);

    // The interface OLE sees (no reference added).
    LPDATAOBJECT GetDataObject();
    ULONG InternalAddRef();
    // Deletes the source when the last reference goes.
    ULONG InternalRelease();

private:
    struct CacheEntry {
        FORMATETC format;
        HGLOBAL data;
    };
    class CDataObject;  // the IDataObject of this source

    const CacheEntry* Lookup(const FORMATETC& wanted) const;

    std::vector<CacheEntry> m_cache;
    LONG m_refs = 1;  // the creator's
    CDataObject* m_pDataObject;
};
