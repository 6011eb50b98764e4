// Window-world types and the numeric codes that the system's windows use:
// dialog results, message box styles, window messages, notifications, styles.
#pragma once

#include <cstdint>

#include "platform/com/types.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using COLORREF = uint32_t;

// Gives the UI model its vocabulary: opaque handles, small plain structs for rectangles, points
// and messages, and the numeric codes of the Win32 API. The codes come in shapes that must be read
// differently: single bits to combine and test with &, numbered choices inside a masked field to
// compare after masking, and plain numbers such as message and result ids. A handle points to a
// struct that is declared but not defined here, so it can be passed and compared, not
// dereferenced.
struct HWND__;
using HWND = HWND__*;
// A struct of its own makes HTREEITEM a different type from HWND, so the compiler rejects one
// passed for the other.
struct TreeItem__;
using HTREEITEM = TreeItem__*;

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  // right lies just past the last column: left 10 and right 110 give a width of 100. Nothing is
  // clamped, so swapped edges give a negative width.
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  friend bool operator==(const RECT&, const RECT&) = default;
};
struct POINT {
  LONG x = 0, y = 0;
};

// The header of a notification (the lParam of WM_NOTIFY).
struct NMHDR {
  // These fields have no initial values, unlike those of MSG, so the sender has to fill them in.
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// A message as the thread's pump takes it from the queue.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Virtual keys.
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;  // Alt
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;

// Modifier keys held with a key press.
constexpr UINT MOD_ALT = 0x0001;
// Single bits, so they combine: Ctrl+Shift is 2 | 4 = 6.
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
// lParam bit of a WM_SYSKEYDOWN pressed with Alt held.
constexpr LPARAM KF_ALTDOWN_LPARAM = LPARAM{1} << 29;

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits above the lower 32 are dropped, even where uintptr_t has 64.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// hi is widened before the shift; as a plain int, a value of 0x8000 or more would run into the
// sign bit. MAKEWPARAM(2001, EN_CHANGE) gives 0x030007D1.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return (static_cast<WPARAM>(hi) << 16) | lo; }

// Dialog and message box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;
// Shared by controls that need no id of their own, so it does not single one out.
constexpr UINT IDC_STATIC = static_cast<UINT>(-1);

// Message box styles.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
// Cuts out the button set, a number and not a set of bits. A style of 0x124 splits into 0x4
// (MB_YESNO), 0x20 (MB_ICONQUESTION) and 0x100 (MB_DEFBUTTON2).
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x20;
// Holds the bits of both MB_ICONERROR and MB_ICONQUESTION, so an icon must be compared after
// MB_ICONMASK, not tested with &.
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFBUTTON4 = 0x300;
constexpr UINT MB_DEFMASK = 0xF00;

// Stock icon ids.
constexpr UINT IDI_HAND = 32513;
constexpr UINT IDI_QUESTION = 32514;
constexpr UINT IDI_EXCLAMATION = 32515;
constexpr UINT IDI_ASTERISK = 32516;

// Window messages.
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NOTIFY = 0x004E;
// A right click: wParam the window clicked; a child's goes on to its parent.
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
// Numbers from WM_USER up belong to the window class that receives them: PBM_ codes make sense to
// a progress bar and PSM_ codes to a property sheet.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_SETHEADERSUBTITLE = WM_USER + 127;

// Notification codes: WM_COMMAND ones are 0 or above, WM_NOTIFY ones below 0.
constexpr int BN_CLICKED = 0;
// Codes repeat between control kinds: 5 is also CBN_EDITCHANGE. The sending control has to be
// known before the code is read.
constexpr int BN_DOUBLECLICKED = 5;
constexpr int EN_SETFOCUS = 0x0100;
constexpr int EN_KILLFOCUS = 0x0200;
constexpr int EN_CHANGE = 0x0300;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_DBLCLK = 2;
constexpr int CBN_EDITCHANGE = 5;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int TVN_SELCHANGED = -451;
constexpr int TCN_SELCHANGE = -551;
constexpr int TCN_SELCHANGING = -552;
constexpr int HLN_CLICKED = -5071;     // a hyperlink (or combo-hyperlink) was clicked
constexpr int GN_ROWCHANGED = -5200;   // the grid's current row changed
// The code of a command-state update in OnCmdMsg.
constexpr int CN_COMMAND = 0;
// Negative, so it cannot be taken for CN_COMMAND, which is 0 like BN_CLICKED.
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Window styles.
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
// The low word of a style belongs to the control's class: 0x4 is ES_MULTILINE for an edit and
// BS_RADIOBUTTON for a button.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
// Button types are numbers: BS_AUTOCHECKBOX (3) is not BS_DEFPUSHBUTTON with BS_CHECKBOX. Mask
// first, then compare.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD CBS_SIMPLE = 0x1;
constexpr DWORD CBS_DROPDOWN = 0x2;
// Also a number, although it equals CBS_SIMPLE | CBS_DROPDOWN.
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_SORT = 0x100;
constexpr DWORD LBS_SORT = 0x2;
constexpr DWORD LBS_MULTIPLESEL = 0x8;
constexpr DWORD LBS_EXTENDEDSEL = 0x800;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;

// Index 0 is a valid item, hence -1 for no selection or failure.
constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;

// Menus.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
// An item counts as enabled when neither this bit nor MF_DISABLED is set; MF_ENABLED is 0 and
// cannot be tested for.
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT ID_SEPARATOR = 0;

// Tree insertion places.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
// Marker values, to be compared and not followed. They are const rather than constexpr because a
// reinterpret_cast is no constant expression.
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;

// Property sheets and wizards.
constexpr DWORD PSWIZB_BACK = 0x1;
// Flags to combine, unlike the PSBTN_ codes below, which are numbers naming one button.
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr UINT AFX_IDC_TAB_CONTROL = 12320;
constexpr UINT ID_APPLY_NOW = 12321;
constexpr UINT ID_WIZBACK = 12323;
constexpr UINT ID_WIZNEXT = 12324;
constexpr UINT ID_WIZFINISH = 12325;
