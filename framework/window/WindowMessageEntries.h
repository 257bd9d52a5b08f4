// Message-map entries for the standard window messages: each unpacks the
// message into the arguments its handler takes. Included by MessageMap.h;
// the classes named here (CWnd, CDC, CPoint, CScrollBar) are complete
// wherever a message map is written.
#pragma once

// Unpacks the raw wParam and lParam of standard window messages into typed arguments and calls a
// member with a fixed name on the class that owns the map. CWnd::OnWndMsg finds the entry, fills a
// zeroed AFX_DISPATCH and runs the entry's thunk, so the code in each macro reads from call. Where
// the message needs an answer the macro stores it in call.result, which OnWndMsg copies out;
// otherwise the answer stays 0. The reflected entries at the end listen at WM_REFLECT_BASE plus
// the message, the number under which ReflectChildNotify sends a parent's message through the
// control's own map.
#define AFX_POINT_(lParam) CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))
// Yields the window's own object if it has one, else a temporary one, and null for a null handle.
// Handlers must therefore expect null, and should keep the HWND rather than the pointer if they
// need the window later.
#define AFX_WND_(h) CWnd::FromHandle(reinterpret_cast<HWND>(h))

// Life of the window
#define ON_WM_CREATE() \
    AFX_WM_ENTRY_(WM_CREATE, call.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(call.lParam)))
#define ON_WM_DESTROY() AFX_WM_ENTRY_(WM_DESTROY, self->OnDestroy())
// The object may delete itself in this handler: once the thunk returns, OnWndMsg and WindowProc
// use only locals, and AfxWndProc looks the handle up again instead of using its earlier pointer.
#define ON_WM_NCDESTROY() AFX_WM_ENTRY_(WM_NCDESTROY, self->OnNcDestroy())
#define ON_WM_CLOSE() AFX_WM_ENTRY_(WM_CLOSE, self->OnClose())
#define ON_WM_SHOWWINDOW() \
    AFX_WM_ENTRY_(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(call.wParam), static_cast<UINT>(call.lParam)))
#define ON_WM_ENABLE() AFX_WM_ENTRY_(WM_ENABLE, self->OnEnable(static_cast<BOOL>(call.wParam)))
// The low word of wParam is the activation state and the high word is nonzero when the window is
// minimized. The other window can be null.
#define ON_WM_ACTIVATE()                                                                   \
    AFX_WM_ENTRY_(WM_ACTIVATE, self->OnActivate(LOWORD(call.wParam), AFX_WND_(call.lParam), \
                                                static_cast<BOOL>(HIWORD(call.wParam))))
// The answer matters when bActive is FALSE: returning FALSE then keeps the title bar from being
// drawn as inactive.
#define ON_WM_NCACTIVATE() \
    AFX_WM_ENTRY_(WM_NCACTIVATE, call.result = self->OnNcActivate(static_cast<BOOL>(call.wParam)))
#define ON_WM_ACTIVATEAPP() \
    AFX_WM_ENTRY_(WM_ACTIVATEAPP, self->OnActivateApp(static_cast<BOOL>(call.wParam), static_cast<DWORD>(call.lParam)))
#define ON_WM_MOUSEACTIVATE()                                                             \
    AFX_WM_ENTRY_(WM_MOUSEACTIVATE,                                                       \
                  call.result = self->OnMouseActivate(AFX_WND_(call.wParam), LOWORD(call.lParam), HIWORD(call.lParam)))
// wParam is passed whole, and Windows uses its low four bits internally. A handler must mask with
// 0xFFF0 before comparing with an SC_ constant: dragging by the caption sends 0xF012, which masks
// to SC_MOVE, 0xF010.
#define ON_WM_SYSCOMMAND() \
    AFX_WM_ENTRY_(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(call.wParam), call.lParam))
// The structure and the data it points to are valid only during the call, so a handler copies what
// it wants to keep.
#define ON_WM_COPYDATA()                                                                      \
    AFX_WM_ENTRY_(WM_COPYDATA, call.result = self->OnCopyData(AFX_WND_(call.wParam),          \
                                                              reinterpret_cast<COPYDATASTRUCT*>(call.lParam)))
#define ON_WM_DROPFILES() AFX_WM_ENTRY_(WM_DROPFILES, self->OnDropFiles(reinterpret_cast<HDROP>(call.wParam)))
#define ON_WM_CANCELMODE() AFX_WM_ENTRY_(WM_CANCELMODE, self->OnCancelMode())
#define ON_WM_QUERYDRAGICON() \
    AFX_WM_ENTRY_(WM_QUERYDRAGICON, call.result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))
#define ON_WM_SYSCOLORCHANGE() AFX_WM_ENTRY_(WM_SYSCOLORCHANGE, self->OnSysColorChange())
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY_(WM_GETDLGCODE, call.result = self->OnGetDlgCode())

// Painting and colours
#define ON_WM_PAINT() AFX_WM_ENTRY_(WM_PAINT, self->OnPaint())
// A nonzero answer says the background is done; zero leaves fErase set in the PAINTSTRUCT that
// BeginPaint fills later.
#define ON_WM_ERASEBKGND() \
    AFX_WM_ENTRY_(WM_ERASEBKGND, call.result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(call.wParam))))
// The update region in wParam is not handed to the handler, but Default() still forwards it, since
// it resends the saved message.
#define ON_WM_NCPAINT() AFX_WM_ENTRY_(WM_NCPAINT, self->OnNcPaint())
// One entry serves the whole run of WM_CTLCOLOR messages, so it is matched by its kind and names
// no single message. Subtracting the first of the run gives the CTLCOLOR_ index:
// WM_CTLCOLORSTATIC, 0x0138, less WM_CTLCOLORMSGBOX, 0x0132, is 6, CTLCOLOR_STATIC. Windows does
// not free the returned brush, so its owner must keep it alive and delete it.
#define ON_WM_CTLCOLOR()                                                                        \
    AFX_MSG_ENTRY_(AfxEntryCtlColor, 0, 0, 0, 0, nullptr,                                       \
                   call.result = reinterpret_cast<LRESULT>(self->OnCtlColor(                    \
                       CDC::FromHandle(reinterpret_cast<HDC>(call.wParam)), AFX_WND_(call.lParam), \
                       call.message - WM_CTLCOLORMSGBOX)))
// The handler returns nothing, so TRUE is stored after it as a second statement in the same macro
// argument. If the handler throws, that statement is skipped. The id is 0 when the item belongs to
// a menu.
#define ON_WM_DRAWITEM()                                                                 \
    AFX_WM_ENTRY_(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(call.wParam),           \
                                                reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam)); \
                  call.result = TRUE)
// The handler's real answer is the size it writes into the structure; TRUE only says that the
// message was processed.
#define ON_WM_MEASUREITEM()                                                                    \
    AFX_WM_ENTRY_(WM_MEASUREITEM, self->OnMeasureItem(static_cast<int>(call.wParam),           \
                                                      reinterpret_cast<LPMEASUREITEMSTRUCT>(call.lParam)); \
                  call.result = TRUE)
#define ON_WM_DELETEITEM()                                                                   \
    AFX_WM_ENTRY_(WM_DELETEITEM, self->OnDeleteItem(static_cast<int>(call.wParam),           \
                                                    reinterpret_cast<LPDELETEITEMSTRUCT>(call.lParam)); \
                  call.result = TRUE)
// The int result widens with its sign, so an answer of -1 (sorts before) is still -1 in a 64-bit
// LRESULT.
#define ON_WM_COMPAREITEM()                                                                    \
    AFX_WM_ENTRY_(WM_COMPAREITEM, call.result = self->OnCompareItem(static_cast<int>(call.wParam), \
                                                                    reinterpret_cast<LPCOMPAREITEMSTRUCT>(call.lParam)))
// The redraw flag in lParam is not passed on. The font still belongs to the sender, so the handler
// must not delete it.
#define ON_WM_SETFONT() \
    AFX_WM_ENTRY_(WM_SETFONT, self->OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(call.wParam))))

// Size and position
#define ON_WM_SIZE()                                                                           \
    AFX_WM_ENTRY_(WM_SIZE, self->OnSize(static_cast<UINT>(call.wParam), static_cast<short>(LOWORD(call.lParam)), \
                                        static_cast<short>(HIWORD(call.lParam))))
// The casts to short keep the sign: a window at x = -10 arrives with low word 0xFFF6, which would
// read as 65526 without them.
#define ON_WM_MOVE() \
    AFX_WM_ENTRY_(WM_MOVE, self->OnMove(static_cast<short>(LOWORD(call.lParam)), static_cast<short>(HIWORD(call.lParam))))
#define ON_WM_SIZING() \
    AFX_WM_ENTRY_(WM_SIZING, self->OnSizing(static_cast<UINT>(call.wParam), reinterpret_cast<LPRECT>(call.lParam)))
#define ON_WM_GETMINMAXINFO() \
    AFX_WM_ENTRY_(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(call.lParam)))
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_WM_ENTRY_(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(call.lParam)))
// The default procedure sends WM_SIZE and WM_MOVE from this message, so a handler that does not
// call it stops both.
#define ON_WM_WINDOWPOSCHANGED() \
    AFX_WM_ENTRY_(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(call.lParam)))
// When wParam is FALSE, lParam points to a single RECT, so a handler must test the flag before it
// reads beyond rgrc[0].
#define ON_WM_NCCALCSIZE()                                                                      \
    AFX_WM_ENTRY_(WM_NCCALCSIZE, self->OnNcCalcSize(static_cast<BOOL>(call.wParam),             \
                                                    reinterpret_cast<NCCALCSIZE_PARAMS*>(call.lParam)))

// Timers and scrolling
#define ON_WM_TIMER() AFX_WM_ENTRY_(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(call.wParam)))
// The position is sign-extended before it becomes the handler's UINT: 0xFFFB turns into -5, and
// casting nPos back to int restores it. Only 16 bits arrive, so larger ranges need GetScrollInfo.
// The scroll bar is null when the window's own bar sent the message.
#define ON_WM_HSCROLL()                                                                             \
    AFX_WM_ENTRY_(WM_HSCROLL, self->OnHScroll(LOWORD(call.wParam), static_cast<short>(HIWORD(call.wParam)), \
                                              static_cast<CScrollBar*>(AFX_WND_(call.lParam))))
// The position means something only for SB_THUMBPOSITION and SB_THUMBTRACK.
#define ON_WM_VSCROLL()                                                                             \
    AFX_WM_ENTRY_(WM_VSCROLL, self->OnVScroll(LOWORD(call.wParam), static_cast<short>(HIWORD(call.wParam)), \
                                              static_cast<CScrollBar*>(AFX_WND_(call.lParam))))

// Mouse
#define AFX_MOUSE_ENTRY_(message, memberFxn) \
    AFX_WM_ENTRY_(message, self->memberFxn(static_cast<UINT>(call.wParam), AFX_POINT_(call.lParam)))
// Points are in client coordinates and can be negative while the mouse is captured: lParam
// 0x0014FFFB gives (-5, 20).
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY_(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY_(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY_(WM_LBUTTONUP, OnLButtonUp)
// Double clicks reach only windows whose class has CS_DBLCLKS, as the default class from
// PreCreateWindow does.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY_(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY_(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY_(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY_(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY_(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY_(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_MOUSE_ENTRY_(WM_MBUTTONDBLCLK, OnMButtonDblClk)
// Unlike the button messages, the point is in screen coordinates. The high word of wParam is a
// signed distance: 0xFF88 is -120, one notch towards the user.
#define ON_WM_MOUSEWHEEL()                                                                         \
    AFX_WM_ENTRY_(WM_MOUSEWHEEL, call.result = self->OnMouseWheel(LOWORD(call.wParam),             \
                                                                  static_cast<short>(HIWORD(call.wParam)), \
                                                                  AFX_POINT_(call.lParam)))
// Arrives only after a TrackMouseEvent request, which must be renewed after each leave.
#define ON_WM_MOUSELEAVE() AFX_WM_ENTRY_(WM_MOUSELEAVE, self->OnMouseLeave())
#define ON_WM_CAPTURECHANGED() AFX_WM_ENTRY_(WM_CAPTURECHANGED, self->OnCaptureChanged(AFX_WND_(call.lParam)))
// Answering TRUE ends the processing, so a handler that sets its own cursor must return TRUE.
#define ON_WM_SETCURSOR()                                                                        \
    AFX_WM_ENTRY_(WM_SETCURSOR, call.result = self->OnSetCursor(AFX_WND_(call.wParam), LOWORD(call.lParam), \
                                                                HIWORD(call.lParam)))
// The point is in screen coordinates. A menu asked for from the keyboard has lParam -1, which
// unpacks to (-1, -1), so the handler must choose a position itself.
#define ON_WM_CONTEXTMENU() \
    AFX_WM_ENTRY_(WM_CONTEXTMENU, self->OnContextMenu(AFX_WND_(call.wParam), AFX_POINT_(call.lParam)))

// Non-client area
#define ON_WM_NCHITTEST() AFX_WM_ENTRY_(WM_NCHITTEST, call.result = self->OnNcHitTest(AFX_POINT_(call.lParam)))
// Expands like AFX_MOUSE_ENTRY_, but here wParam is a hit-test code instead of key flags, and the
// point is in screen coordinates.
#define AFX_NCMOUSE_ENTRY_(message, memberFxn) \
    AFX_WM_ENTRY_(message, self->memberFxn(static_cast<UINT>(call.wParam), AFX_POINT_(call.lParam)))
#define ON_WM_NCMOUSEMOVE() AFX_NCMOUSE_ENTRY_(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_NCMOUSE_ENTRY_(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_NCMOUSE_ENTRY_(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_NCMOUSE_ENTRY_(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() AFX_NCMOUSE_ENTRY_(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() AFX_NCMOUSE_ENTRY_(WM_NCRBUTTONUP, OnNcRButtonUp)

// Keyboard and focus
#define AFX_KEY_ENTRY_(message, memberFxn)                                                     \
    AFX_WM_ENTRY_(message, self->memberFxn(static_cast<UINT>(call.wParam), LOWORD(call.lParam), \
                                           HIWORD(call.lParam)))
// The low word of lParam is the repeat count and the high word holds the flags: 0x401E0001 gives
// count 1 and flags 0x401E, scan code 0x1E with the key already down.
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY_(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY_(WM_KEYUP, OnKeyUp)
// The default procedure turns these into system commands such as Alt+F4, so a handler that does
// not call it disables them.
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY_(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_KEY_ENTRY_(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY_(WM_CHAR, OnChar)
#define ON_WM_SYSCHAR() AFX_KEY_ENTRY_(WM_SYSCHAR, OnSysChar)
// The argument is the window losing the focus, null if there was none.
#define ON_WM_SETFOCUS() AFX_WM_ENTRY_(WM_SETFOCUS, self->OnSetFocus(AFX_WND_(call.wParam)))
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY_(WM_KILLFOCUS, self->OnKillFocus(AFX_WND_(call.wParam)))

// Menus
#define ON_WM_INITMENUPOPUP()                                                                  \
    AFX_WM_ENTRY_(WM_INITMENUPOPUP, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(call.wParam)), \
                                                          LOWORD(call.lParam), static_cast<BOOL>(HIWORD(call.lParam))))

// Reflected to the control by its parent
#define ON_WM_CTLCOLOR_REFLECT()                                                                 \
    AFX_WM_ENTRY_(WM_REFLECT_BASE + WM_CTLCOLORSTATIC,                                           \
                  call.result = reinterpret_cast<LRESULT>(self->CtlColor(                        \
                      CDC::FromHandle(reinterpret_cast<HDC>(call.wParam)), static_cast<UINT>(call.lParam))))
// The control id is dropped because self is the control. CWnd declares no DrawItem, so the class
// with the map must supply one.
#define ON_WM_DRAWITEM_REFLECT() \
    AFX_WM_ENTRY_(WM_REFLECT_BASE + WM_DRAWITEM, self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam)); \
                  call.result = TRUE)
// Reached only if the control already has its own object in the handle map when the parent
// reflects; ReflectLastMsg gives up otherwise.
#define ON_WM_MEASUREITEM_REFLECT() \
    AFX_WM_ENTRY_(WM_REFLECT_BASE + WM_MEASUREITEM, self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(call.lParam)); \
                  call.result = TRUE)
// There is no scroll bar argument, since the control that receives the reflected message is the
// one that sent it.
#define ON_WM_HSCROLL_REFLECT() \
    AFX_WM_ENTRY_(WM_REFLECT_BASE + WM_HSCROLL, self->HScroll(LOWORD(call.wParam), static_cast<short>(HIWORD(call.wParam))))
#define ON_WM_VSCROLL_REFLECT() \
    AFX_WM_ENTRY_(WM_REFLECT_BASE + WM_VSCROLL, self->VScroll(LOWORD(call.wParam), static_cast<short>(HIWORD(call.wParam))))
