// Message maps: a class lists the messages, commands and notifications it
// handles in a static table chained to its base class's table. Each entry
// carries a small thunk that unpacks the message into the handler's typed
// arguments, so a handler with the wrong signature fails to compile.
#pragma once

#include "framework/Win32.h"

class CCmdTarget;
class CCmdUI;

#define afx_msg

// Messages that a parent sends back to the child control that caused them.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// The framework's own messages.
// Sent on idle to the main window and its descendants (wParam TRUE): time
// to bring the user interface up to date through the update handlers.
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
// Sent to every view of a frame once its document is ready.
constexpr UINT WM_INITIALUPDATE = 0x0364;
// Sent to a modal dialog when its loop is idle (wParam MSGF_DIALOGBOX,
// lParam the count of idle calls since the last message); TRUE asks for more.
constexpr UINT WM_KICKIDLE = 0x036A;

// Codes of command routing (OnCmdMsg): a command, or the update of its
// user-interface element. Notifications from WM_NOTIFY travel as
// MAKELONG(code, WM_NOTIFY) with an AFX_NOTIFY as the extra argument.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

// What a thunk sees of the message it dispatches.
struct AFX_DISPATCH {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;             // command or control id
    CCmdUI* pCmdUI;       // update of a command's user-interface element
    NMHDR* pNMHDR;        // notification header
    LRESULT* pNotifyResult;
    LRESULT result;       // what the window procedure returns
};

// Calls the handler; returns FALSE only when an _EX handler declines.
typedef BOOL (*AFX_MSGTHUNK)(CCmdTarget* target, AFX_DISPATCH& call);

enum AfxEntryKind : UINT {
    AfxEntryEnd,
    AfxEntryMessage,          // window or thread message
    AfxEntryRegistered,       // message number known only at run time
    AfxEntryCtlColor,         // every WM_CTLCOLORxxx
    AfxEntryCommand,          // WM_COMMAND from menus, accelerators and controls
    AfxEntryUpdateUI,         // CN_UPDATE_COMMAND_UI
    AfxEntryNotify,           // WM_NOTIFY
    AfxEntryReflectCommand,   // WM_COMMAND reflected to the control
    AfxEntryReflectNotify,    // WM_NOTIFY reflected to the control
};

struct AFX_MSGMAP_ENTRY {
    AfxEntryKind kind;
    UINT message;             // message number (message kinds)
    UINT code;                // notification code (command and notify kinds)
    UINT firstId;
    UINT lastId;
    const UINT* registered;   // AfxEntryRegistered
    AFX_MSGTHUNK thunk;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                               \
    {                                                                             \
        typedef theClass ThisClass;                                               \
        typedef baseClass TheBaseClass;                                           \
        static_assert(sizeof(ThisClass) > 0, "complete class");                   \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                          \
            {AfxEntryEnd, 0, 0, 0, 0, nullptr, nullptr}};                          \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
        return &map;                                                               \
    }

// An entry whose handler runs as `body` with `self` the object and `call`
// the message; the thunk reports the message handled.
#define AFX_MSG_ENTRY_(kind, message, code, first, last, registered, body)         \
    {kind, message, code, first, last, registered,                                 \
     [](CCmdTarget* target, AFX_DISPATCH& call) -> BOOL {                          \
         ThisClass* self = static_cast<ThisClass*>(target);                        \
         (void)self;                                                               \
         (void)call;                                                               \
         body;                                                                     \
         return TRUE;                                                              \
     }},

#define AFX_WM_ENTRY_(message, body) \
    AFX_MSG_ENTRY_(AfxEntryMessage, message, 0, 0, 0, nullptr, body)

// General messages
#define ON_MESSAGE(message, memberFxn) \
    AFX_WM_ENTRY_(message, call.result = self->memberFxn(call.wParam, call.lParam))
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn)                      \
    AFX_MSG_ENTRY_(AfxEntryRegistered, 0, 0, 0, 0, &(messageVariable),         \
                   call.result = self->memberFxn(call.wParam, call.lParam))
#define ON_THREAD_MESSAGE(message, memberFxn) \
    AFX_WM_ENTRY_(message, self->memberFxn(call.wParam, call.lParam))
#define ON_REGISTERED_THREAD_MESSAGE(messageVariable, memberFxn)               \
    AFX_MSG_ENTRY_(AfxEntryRegistered, 0, 0, 0, 0, &(messageVariable),         \
                   self->memberFxn(call.wParam, call.lParam))

// Commands
#define ON_COMMAND(id, memberFxn) \
    AFX_MSG_ENTRY_(AfxEntryCommand, 0, CN_COMMAND, id, id, nullptr, self->memberFxn())
#define ON_COMMAND_RANGE(firstId, lastId, memberFxn)                            \
    AFX_MSG_ENTRY_(AfxEntryCommand, 0, CN_COMMAND, firstId, lastId, nullptr,    \
                   self->memberFxn(call.nID))
#define ON_COMMAND_EX(id, memberFxn)                                                    \
    {AfxEntryCommand, 0, CN_COMMAND, id, id, nullptr,                                   \
     [](CCmdTarget* target, AFX_DISPATCH& call) -> BOOL {                               \
         return static_cast<ThisClass*>(target)->memberFxn(call.nID) ? TRUE : FALSE;    \
     }},
#define ON_COMMAND_EX_RANGE(firstId, lastId, memberFxn)                                 \
    {AfxEntryCommand, 0, CN_COMMAND, firstId, lastId, nullptr,                          \
     [](CCmdTarget* target, AFX_DISPATCH& call) -> BOOL {                               \
         return static_cast<ThisClass*>(target)->memberFxn(call.nID) ? TRUE : FALSE;    \
     }},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                             \
    AFX_MSG_ENTRY_(AfxEntryUpdateUI, 0, static_cast<UINT>(CN_UPDATE_COMMAND_UI), id, id, \
                   nullptr, self->memberFxn(call.pCmdUI))
#define ON_UPDATE_COMMAND_UI_RANGE(firstId, lastId, memberFxn)                          \
    AFX_MSG_ENTRY_(AfxEntryUpdateUI, 0, static_cast<UINT>(CN_UPDATE_COMMAND_UI), firstId, \
                   lastId, nullptr, self->memberFxn(call.pCmdUI))

// Control notifications through WM_COMMAND
#define ON_CONTROL(code, id, memberFxn) \
    AFX_MSG_ENTRY_(AfxEntryCommand, 0, static_cast<UINT>(code), id, id, nullptr, self->memberFxn())
#define ON_CONTROL_RANGE(code, firstId, lastId, memberFxn)                                  \
    AFX_MSG_ENTRY_(AfxEntryCommand, 0, static_cast<UINT>(code), firstId, lastId, nullptr,   \
                   self->memberFxn(call.nID))

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// Notifications through WM_NOTIFY
#define ON_NOTIFY(code, id, memberFxn)                                               \
    AFX_MSG_ENTRY_(AfxEntryNotify, 0, static_cast<UINT>(code), id, id, nullptr,      \
                   self->memberFxn(call.pNMHDR, call.pNotifyResult))
#define ON_NOTIFY_RANGE(code, firstId, lastId, memberFxn)                               \
    AFX_MSG_ENTRY_(AfxEntryNotify, 0, static_cast<UINT>(code), firstId, lastId, nullptr, \
                   self->memberFxn(call.nID, call.pNMHDR, call.pNotifyResult))
#define ON_NOTIFY_EX(code, id, memberFxn)                                                 \
    {AfxEntryNotify, 0, static_cast<UINT>(code), id, id, nullptr,                         \
     [](CCmdTarget* target, AFX_DISPATCH& call) -> BOOL {                                 \
         return static_cast<ThisClass*>(target)->memberFxn(call.nID, call.pNMHDR,         \
                                                           call.pNotifyResult) ? TRUE : FALSE; \
     }},

// Reflected to the control that sent them. The plain forms keep the
// notification from the parent; the _EX forms pass it on when the handler
// returns FALSE.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                            \
    AFX_MSG_ENTRY_(AfxEntryReflectNotify, 0, static_cast<UINT>(code), 0, 0, nullptr,  \
                   self->memberFxn(call.pNMHDR, call.pNotifyResult))
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                            \
    {AfxEntryReflectNotify, 0, static_cast<UINT>(code), 0, 0, nullptr,                   \
     [](CCmdTarget* target, AFX_DISPATCH& call) -> BOOL {                                \
         return static_cast<ThisClass*>(target)->memberFxn(call.pNMHDR, call.pNotifyResult) \
                    ? TRUE : FALSE;                                                      \
     }},
#define ON_CONTROL_REFLECT(code, memberFxn)                                           \
    AFX_MSG_ENTRY_(AfxEntryReflectCommand, 0, static_cast<UINT>(code), 0, 0, nullptr, \
                   self->memberFxn())
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                       \
    {AfxEntryReflectCommand, 0, static_cast<UINT>(code), 0, 0, nullptr,              \
     [](CCmdTarget* target, AFX_DISPATCH& call) -> BOOL {                            \
         (void)call;                                                                 \
         return static_cast<ThisClass*>(target)->memberFxn() ? TRUE : FALSE;         \
     }},

#include "framework/window/WindowMessageEntries.h"
