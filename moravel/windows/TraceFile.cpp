/*
 * Writes trace text to a file and swaps the file for a new one when its size reaches the limit.
 * Printf formats and hands over to Puts, which writes and then checks the size; Open makes the
 * same check on a file it appends to. If the new file cannot be opened after a swap, m_file is
 * null and writing does nothing until Open succeeds.
 */
#include "moravel/windows/TraceFile.h"

#include <cstdarg>
#include <cstring>

CTraceFile::CTraceFile(const char* name, long limit) : m_name(name), m_limit(limit) {}

CTraceFile::~CTraceFile()
{
    Close();
}

bool CTraceFile::Open(bool fresh)
{
    Close();
    m_file = std::fopen(m_name.c_str(), fresh ? "w" : "a");
    m_written = 0;
    if (m_file && !fresh && std::fseek(m_file, 0, SEEK_END) == 0) {
        m_written = std::ftell(m_file);
        KeepSmall();
    }
    return m_file != nullptr;
}

void CTraceFile::Printf(const char* format, ...)
{
    if (!m_file)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof line) {
        Puts(line);
        return;
    }
    // vsnprintf reports the full length without the terminator: 511 characters fit into line, 512
    // come here. The argument list is started again because the first call used it up.
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(&longer[0], longer.size(), format, args);
    va_end(args);
    longer.resize(static_cast<size_t>(n));
    Puts(longer.c_str());
}

void CTraceFile::Puts(const char* text)
{
    if (!m_file || std::fputs(text, m_file) < 0)
        return;
    // The position tells the size as the file holds it, line ends and all.
    const long at = std::ftell(m_file);
    m_written = at >= 0 ? at : m_written + static_cast<long>(std::strlen(text));
    KeepSmall();
}

void CTraceFile::Flush()
{
    if (m_file)
        std::fflush(m_file);
}

void CTraceFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void CTraceFile::KeepSmall()
{
    if (m_written < m_limit)
        return;
    // Windows refuses to rename an open file or to rename onto an existing one, so closing and
    // removing come first.
    std::fclose(m_file);
    const std::string old = OldName();
    std::remove(old.c_str());
    // A file that cannot be put aside is started again rather than grown.
    if (std::rename(m_name.c_str(), old.c_str()) != 0)
        std::remove(m_name.c_str());
    m_file = std::fopen(m_name.c_str(), "w");
    m_written = 0;
}
