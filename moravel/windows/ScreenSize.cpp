/*
 * Keeps the primary screen's size and answers from the kept copy.
 */
#include "framework/Framework.h"

#include "moravel/windows/ScreenSize.h"

namespace {

constexpr DWORD kRenewMs = 500;

}  // namespace

void CScreenSize::Renew()
{
    m_nWidth = ::GetSystemMetrics(SM_CXSCREEN);
    m_nHeight = ::GetSystemMetrics(SM_CYSCREEN);
    m_nReadAt = ::GetTickCount();
    m_bRead = true;
}

void CScreenSize::Get(int& width, int& height)
{
    // The unsigned difference stays right when the tick count wraps round.
    if (!m_bRead || ::GetTickCount() - m_nReadAt >= kRenewMs)
        Renew();
    width = m_nWidth;
    height = m_nHeight;
}
