// A top-level window with a title, standing in for another program of the
// suite: it records every text command (WM_COPYDATA with dwData 0) that it
// receives, with its sender, and keeps a copy of any other WM_COPYDATA.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <string>
#include <vector>

class CTitledWnd : public CWnd {
public:
    // A window of the suite's frame class, as the programs' frames are.
    BOOL Make(LPCSTR title);
    // A window of another class with the same title, as any program could
    // make one.
    BOOL MakeForeign(LPCSTR title);
    // A child of parent, as a program's panel would be.
    BOOL MakeChild(CWnd* parent);

    std::vector<std::string> m_texts;  // up to the zero or the sent size
    std::vector<DWORD> m_sizes;
    std::vector<HWND> m_senders;  // wParam of each text command
    // Every other WM_COPYDATA: its dwData and its bytes.
    struct Data {
        ULONG_PTR kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<Data> m_data;

protected:
    afx_msg BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);
    DECLARE_MESSAGE_MAP()
};

// Starts a program of the build's bin folder (Winelib: its .so) with the
// arguments and answers messages until it ends; false when it could not
// start or did not end within guardMs (it is then ended).
bool RunProgramToEnd(const char* program, const std::string& arguments, DWORD guardMs = 60000);
