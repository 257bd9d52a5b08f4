// CCommandLineInfo: what a program's command line asks for, as the
// application's ParseCommandLine reads it: a file to open (else a new
// document), or a switch ("/p" or "-p" print, "/pt" print to a printer,
// "/dde", "/Embedding", "/Automation", "/Unregister").
#pragma once

#include "framework/data/Object.h"
#include "framework/data/String.h"

class CCommandLineInfo : public CObject {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppUnregister,
        FileNothing = -1,
    };

    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;

    // One argument: bFlag when it began with '/' or '-' (given without
    // it), bLast for the last one.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    ShellCommand m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(LPCSTR pszParam);
    void ParseParamNotFlag(LPCSTR pszParam);
};
