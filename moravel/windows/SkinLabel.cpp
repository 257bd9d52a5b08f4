#include "framework/Framework.h"

#include "moravel/windows/SkinLabel.h"

#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/SkinMetrics.h"

#include <string>

BEGIN_MESSAGE_MAP(CSkinLabel, CStatic)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSkinLabel::CSkinLabel() = default;

void CSkinLabel::SetBitmaps(int activeBitmap, int inactiveBitmap)
{
    m_nActiveBitmap = activeBitmap;
    m_nInactiveBitmap = inactiveBitmap;
}

void CSkinLabel::SetActive(int active)
{
    m_nActive = active;
    if (!IsWindow())
        return;
    CClientDC dc(this);
    // The stored text is copied first: painting stores it again.
    std::string text(m_szText);
    PaintLabel(&dc, text.c_str());
}

void CSkinLabel::SetText(const CString& text)
{
    if (!IsWindow()) {
        lstrcpynA(m_szText, text, kTextSize);
        return;
    }
    {
        CClientDC dc(this);
        PaintLabel(&dc, text);
    }
    // The window keeps the text too, so that whoever reads the control's
    // text (another program, an accessibility tool) reads what it shows.
    // Stored by the default procedure: the static control's own handling
    // would paint its plain text over the skin.
    ::DefWindowProcA(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_szText));
}

BOOL CSkinLabel::MakeLabelFont(CFont& font)
{
    return font.CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

void CSkinLabel::PaintLabel(CDC* pDC, const char* text)
{
    CRect client;
    GetClientRect(&client);
    CDibBitmap background;
    if (background.LoadResource(static_cast<UINT>(m_nActive ? m_nActiveBitmap : m_nInactiveBitmap)))
        background.StretchDraw(pDC, 0, 0, client.Width(), client.Height());

    lstrcpynA(m_szText, text ? text : "", kTextSize);

    CFont font;
    MakeLabelFont(font);
    CFont* oldFont = pDC->SelectObject(&font);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColor = pDC->SetTextColor(kTextColor);

    CRect area = client;
    area.DeflateRect(kInset, kInset);
    std::string shown = m_szText;
    if (m_bEllipsis) {
        shown = FitWithEllipsis(shown, area.Width(), [pDC](const std::string& candidate) {
            return static_cast<int>(pDC->GetTextExtent(candidate.c_str(), static_cast<int>(candidate.size())).cx);
        });
    }
    m_strShown = shown;
    pDC->DrawText(shown.c_str(), static_cast<int>(shown.size()), &area, DT_LEFT | DT_TOP | DT_EXPANDTABS);

    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(oldFont);
}

BOOL CSkinLabel::OnEraseBkgnd(CDC* pDC)
{
    std::string text(m_szText);
    PaintLabel(pDC, text.c_str());
    return TRUE;
}

void CSkinLabel::OnPaint()
{
    // Everything is drawn while erasing; painting only validates (through
    // BeginPaint, which sends the erase still pending).
    CPaintDC dc(this);
}

HBRUSH CSkinLabel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_STATIC)
        return CStatic::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkMode(TRANSPARENT);
    return nullptr;
}
