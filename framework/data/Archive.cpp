/*
 * Forwards bytes to a CFile it does not own; calls against the archive's direction or after Close
 * do nothing, and Close leaves the file open.
 */
#include "framework/Framework.h"

CArchive::CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    return m_pFile && IsLoading() ? m_pFile->Read(lpBuf, nMax) : 0;
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (m_pFile && IsStoring())
        m_pFile->Write(lpBuf, nMax);
}

void CArchive::Flush()
{
    if (m_pFile && IsStoring())
        m_pFile->Flush();
}

void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}
