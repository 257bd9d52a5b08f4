// Dialog initialisation data: records of (control id, message, length,
// bytes) that add the items of list and combo boxes, written by resource
// editors beside a dialog template. The lengths come from a file: each is
// checked against the resource's size.
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "protocol/ByteReader.h"

namespace {

constexpr WORD kDialogInitType = 240;
// Item-adding messages as the resource editors store them (16-bit numbers).
constexpr UINT kOldListAddString = 0x0401;
constexpr UINT kOldComboAddString = 0x0403;

}  // namespace

BOOL CWnd::ExecuteDlgInit(LPCSTR lpszResourceName)
{
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, MAKEINTRESOURCEA(kDialogInitType));
    HRSRC found = AfxFindResource(module, lpszResourceName, MAKEINTRESOURCEA(kDialogInitType));
    if (!found)
        return TRUE;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return FALSE;
    CByteReader reader(data, ::SizeofResource(module, found));
    for (;;) {
        uint16_t id = 0;
        if (!reader.GetLE16(id) || id == 0)
            break;
        uint16_t message = 0;
        uint32_t length = 0;
        if (!reader.GetLE16(message) || !reader.GetLE32(length))
            return FALSE;
        const uint8_t* bytes = reader.Take(length);
        if (!bytes)
            return FALSE;
        UINT native = message == kOldListAddString    ? LB_ADDSTRING
                      : message == kOldComboAddString ? CB_ADDSTRING
                                                      : message;
        if (native != LB_ADDSTRING && native != CB_ADDSTRING)
            continue;  // nothing else is stored by the editors we read
        // The text need not end with its zero inside the record.
        uint32_t textLength = 0;
        while (textLength < length && bytes[textLength] != 0)
            ++textLength;
        CString text(reinterpret_cast<LPCSTR>(bytes), static_cast<int>(textLength));
        ::SendDlgItemMessageA(m_hWnd, id, native, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
    }
    return TRUE;
}
