// A printer of the test's own: Wine's PostScript driver with a small
// printer description (A4, colour, 300 dpi), its jobs spooled into a file
// that the test names. Installed as the default printer while the object
// lives; removed again afterwards.
#pragma once

#include "framework/Framework.h"

#include <string>

class CTestPrinter {
public:
    static constexpr const char* kName = "Brimlet Test Printer";

    // `unixOutput`: the file each job is written to.
    explicit CTestPrinter(const std::string& unixOutput)
    {
        char folder[MAX_PATH] = {};
        DWORD need = 0;
        if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &need))
            return;
        std::string versionFolder = std::string(folder) + "\\3";
        CreateDirectoryA(versionFolder.c_str(), nullptr);
        if (!WriteDescription(versionFolder + "\\" + kDescription))
            return;
        DRIVER_INFO_3A driver = {};
        driver.cVersion = 3;
        driver.pName = const_cast<LPSTR>(kDriver);
        driver.pDriverPath = const_cast<LPSTR>("wineps.drv");
        driver.pDataFile = const_cast<LPSTR>(kDescription);
        driver.pConfigFile = const_cast<LPSTR>("wineps.drv");
        driver.pDefaultDataType = const_cast<LPSTR>("RAW");
        if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver)))
            return;
        // The spooler writes what goes to the port into the file.
        HKEY key = nullptr;
        if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Wine\\Printing\\Spooler", &key) != ERROR_SUCCESS)
            return;
        RegSetValueExA(key, kPort, 0, REG_SZ, reinterpret_cast<const BYTE*>(unixOutput.c_str()),
                       static_cast<DWORD>(unixOutput.size() + 1));
        RegCloseKey(key);
        Remove();  // a printer left by an earlier run
        PRINTER_INFO_2A printer = {};
        printer.pPrinterName = const_cast<LPSTR>(kName);
        printer.pPortName = const_cast<LPSTR>(kPort);
        printer.pDriverName = const_cast<LPSTR>(kDriver);
        printer.pPrintProcessor = const_cast<LPSTR>("WinPrint");
        printer.pDatatype = const_cast<LPSTR>("RAW");
        printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
        if (!added)
            return;
        ClosePrinter(added);
        char previous[256] = {};
        DWORD size = sizeof(previous);
        if (GetDefaultPrinterA(previous, &size))
            m_previousDefault = previous;
        m_ok = SetDefaultPrinterA(kName) != FALSE;
    }

    ~CTestPrinter()
    {
        Remove();
        HKEY key = nullptr;
        if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Wine\\Printing\\Spooler", &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, kPort);
            RegCloseKey(key);
        }
        if (!m_previousDefault.empty())
            SetDefaultPrinterA(m_previousDefault.c_str());
    }

    CTestPrinter(const CTestPrinter&) = delete;
    CTestPrinter& operator=(const CTestPrinter&) = delete;

    bool ok() const { return m_ok; }

private:
    static constexpr const char* kDriver = "Brimlet Test PostScript";
    static constexpr const char* kDescription = "brimlet-test.ppd";
    static constexpr const char* kPort = "LPT3:";

    static void Remove()
    {
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterA(const_cast<LPSTR>(kName), &printer, &access)) {
            DeletePrinter(printer);
            ClosePrinter(printer);
        }
    }

    static bool WriteDescription(const std::string& path)
    {
        static const char kText[] =
            "*PPD-Adobe: \"4.3\"\n"
            "*FormatVersion: \"4.3\"\n"
            "*LanguageVersion: English\n"
            "*LanguageEncoding: ISOLatin1\n"
            "*ModelName: \"Brimlet Test PostScript\"\n"
            "*NickName: \"Brimlet Test PostScript\"\n"
            "*ShortNickName: \"Brimlet Test PostScript\"\n"
            "*PSVersion: \"(3010.000) 0\"\n"
            "*LanguageLevel: \"3\"\n"
            "*ColorDevice: True\n"
            "*DefaultColorSpace: RGB\n"
            "*TTRasterizer: Type42\n"
            "*DefaultResolution: 300dpi\n"
            "*OpenUI *PageSize: PickOne\n"
            "*DefaultPageSize: A4\n"
            "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
            "*CloseUI: *PageSize\n"
            "*DefaultImageableArea: A4\n"
            "*ImageableArea A4/A4: \"18 18 577 824\"\n"
            "*DefaultPaperDimension: A4\n"
            "*PaperDimension A4/A4: \"595 842\"\n"
            "*DefaultFont: Helvetica\n"
            "*Font Helvetica: Standard \"(001.006)\" Standard ROM\n";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        BOOL ok = WriteFile(file, kText, sizeof(kText) - 1, &written, nullptr);
        CloseHandle(file);
        return ok && written == sizeof(kText) - 1;
    }

    bool m_ok = false;
    std::string m_previousDefault;
};

// Where a point of the printed form (0.1 mm, y upward, from the form's
// corner) lands on the A4 page rendered at `dpi`, in pixels from the
// page's top-left: the printable area starts 18 points in, the form 25 mm
// right of and 40 mm below it.
inline POINT PaperPixel(int x, int y, int dpi)
{
    const double inchX = (18.0 + (x + 250) / 254.0 * 72.0) / 72.0;
    const double inchY = (18.0 + (400 - y) / 254.0 * 72.0) / 72.0;
    return {static_cast<LONG>(inchX * dpi), static_cast<LONG>(inchY * dpi)};
}
