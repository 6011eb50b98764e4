// The interfaces of the running host instance and its data factory, as the
// system calls them.
#pragma once

#include "host/itf/constants.h"
#include "platform/com/slots.h"

// The running host instance.
struct IPtxInstance : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 4)
  // 5: objects of a class changed (PTX_CHANGE_...); list windows showing the
  // class refresh. GUID_NULL, kind 0 and a null id refresh every list.
  virtual HRESULT NotifyObjectsChanged(REFCLSID objectClass, LONG kind, VARIANT id) = 0;
  // 6: the data object of a kind (153 the company, 296 SMS parameters) as a
  // recordset; the same answer as slot 7.
  virtual HRESULT GetDataObject(LONG kind, IUnknown** object) = 0;
  // 7: the current record of the parameter object of a kind, as a recordset.
  virtual HRESULT GetParameterRecord(LONG kind, IUnknown** record) = 0;
  PAVENTO_RESERVED_SLOTS(8, 11)
  // 12: may the user run the host operation: S_OK or the refusing HRESULT,
  // with the refusal text when asked (null: no text); no message.
  virtual HRESULT QueryRight(LONG operation, BSTR* refusal) = 0;
  // 13: tells the user that the operation is refused.
  virtual HRESULT ReportRefusedRight(LONG operation, HWND owner) = 0;
  // 14: is the host function or switch on: 0 or more on, negative off, with
  // the refusal text when asked (null: no text); no message.
  virtual HRESULT QueryFunction(LONG function, BSTR* refusal) = 0;
  PAVENTO_RESERVED_SLOTS(15, 15)
  // 16: tells the user that the function is refused.
  virtual HRESULT ReportRefusedFunction(LONG function, HWND owner) = 0;
  PAVENTO_RESERVED_SLOTS(17, 21)
  // 22: the id of the issuing person, the signed-in user.
  virtual HRESULT GetIssuerId(LONG* id) = 0;
  PAVENTO_RESERVED_SLOTS(23, 23)
  // 24: shows a message to the user.
  virtual HRESULT ShowMessage(BSTR title, BSTR text, HWND owner) = 0;
  PAVENTO_RESERVED_SLOTS(25, 33)
  // 34: the host's window object for the module windows (IPtxWnd; also the
  // operation runner and the SMS timer).
  virtual HRESULT GetHostObject(IUnknown** object) = 0;
  // 35 (own position): a component's state changed (for the account connector: connected
  // as a VT_BOOL).
  virtual HRESULT NotifyComponentState(REFCLSID component, LONG unused, VARIANT state) = 0;
 protected:
  ~IPtxInstance() = default;
};
PAVENTO_IID(IPtxInstance, "{A77B4B28-58E5-46AC-9858-C4050FA96FC3}");
inline constexpr IID IID_IPtxInstance = iid_of<IPtxInstance>();

// Answered by a host instance that handles the Esc and Ctrl+Enter keys of
// the object windows' field editors itself (presence only).
struct IHostKeyRouting : IUnknown {
 protected:
  ~IHostKeyRouting() = default;
};
PAVENTO_IID(IHostKeyRouting, "{761C717A-5104-4A80-9937-FA9673FA234C}");
inline constexpr IID IID_IHostKeyRouting = iid_of<IHostKeyRouting>();

// The signed-in user and session, on the host instance and its data provider.
struct IHostUserInfo : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 17)
  // 18: the name of the company database.
  virtual HRESULT GetDatabaseName(BSTR* name) = 0;
  PAVENTO_RESERVED_SLOTS(19, 21)
  // 22: the signed-in user's id.
  virtual HRESULT GetUserId(LONG* id) = 0;
  PAVENTO_RESERVED_SLOTS(23, 45)
  // 46: succeeds when the host offers the feature (16: the CRM).
  virtual HRESULT QueryFeature(LONG feature) = 0;
 protected:
  ~IHostUserInfo() = default;
};
PAVENTO_IID(IHostUserInfo, "{2385D85D-1C9C-4D43-A1EB-7D38EFCE3C67}");
inline constexpr IID IID_IHostUserInfo = iid_of<IHostUserInfo>();

// The host data provider: the connections and new record ids. It is the
// same object as the host instance.
struct IPtxDataFactory : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 10)
  // 11: the database connection.
  virtual HRESULT GetConnection(IUnknown** connection) = 0;
  // 12: the query (read) connection.
  virtual HRESULT GetQueryConnection(IUnknown** connection) = 0;
  PAVENTO_RESERVED_SLOTS(13, 14)
  // 15: reserves count consecutive new ids of a table; gives the first.
  virtual HRESULT ReserveIds(BSTR table, LONG count, LONG* firstId) = 0;
  PAVENTO_RESERVED_SLOTS(16, 34)
  // 35: the host object that is the context of extensions and leads to the
  // host's main window.
  virtual HRESULT GetHostObject(IUnknown** object) = 0;
 protected:
  ~IPtxDataFactory() = default;
};
PAVENTO_IID(IPtxDataFactory, "{86F7EE76-062A-4759-BE24-F39E504B926A}");
inline constexpr IID IID_IPtxDataFactory = iid_of<IPtxDataFactory>();

// The host's skin.
struct IPtxSkin : IUnknown {
  // 3: the 32-bit value stored under a key.
  virtual HRESULT GetValue(LONG key, LONG* value) = 0;
 protected:
  ~IPtxSkin() = default;
};
PAVENTO_IID(IPtxSkin, "{1819271D-AFA5-4F0C-9D92-1930670B3BD4}");
inline constexpr IID IID_IPtxSkin = iid_of<IPtxSkin>();

// The host's progress window. It is closed by slots 7, 9 and 4 in this order.
struct IPtxProgress : IUnknown {
  // 3: opens the window.
  virtual HRESULT Open() = 0;
  // 4: the last closing call.
  virtual HRESULT EndLast() = 0;
  // 5: the label and the range.
  virtual HRESULT SetRange(BSTR label, LONG minimum, LONG maximum) = 0;
  // 6: the position within the range.
  virtual HRESULT SetPosition(LONG position) = 0;
  // 7: the first closing call.
  virtual HRESULT EndFirst() = 0;
  // 8: the caption, with a flag (0 or 1).
  virtual HRESULT SetCaption(BSTR caption, LONG flag) = 0;
  // 9: the second closing call.
  virtual HRESULT EndSecond() = 0;
  // 10: the text of the current step.
  virtual HRESULT SetStepText(BSTR text) = 0;
 protected:
  ~IPtxProgress() = default;
};
PAVENTO_IID(IPtxProgress, "{51A08CB3-776A-4694-8C36-7CA84B6D953D}");
inline constexpr IID IID_IPtxProgress = iid_of<IPtxProgress>();

// The host's payroll period.
struct IPtxPayrollPeriod : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: the first open payroll month and the period's two switches.
  virtual HRESULT GetFirstOpenMonth(LONG* year, LONG* month, VARIANT_BOOL* switchA,
                                    VARIANT_BOOL* switchB) = 0;
  // 5: the further values of a month: a switch, a year and a month.
  virtual HRESULT GetMonthInfo(LONG year, LONG month, VARIANT_BOOL* flag, LONG* year2,
                               LONG* month2) = 0;
 protected:
  ~IPtxPayrollPeriod() = default;
};
PAVENTO_IID(IPtxPayrollPeriod, "{05156425-44CE-4B6D-B335-E56292CEDEBD}");

// The host's own addition: the day a payroll-calculator payout takes as
// "now" (its month the calculator's month); a payout whose host does not
// answer it, or answers 0, takes the clock.
struct IHostCalculatorDay : IUnknown {
  virtual HRESULT get_Dzien(DATE* day) = 0;
 protected:
  ~IHostCalculatorDay() = default;
};
PAVENTO_IID(IHostCalculatorDay, "{3C0B52E4-7A1D-4E5B-9C2F-6D8E41A7B903}");
inline constexpr IID IID_IPtxPayrollPeriod = iid_of<IPtxPayrollPeriod>();

// Offered by a host instance whose list windows need no opening right; it
// also makes window objects of list services.
struct IHostRightsBypass : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 9)
  // 10: a window object for the list service of that class.
  virtual HRESULT CreateWindowObject(REFCLSID serviceClass, IUnknown** window) = 0;
 protected:
  ~IHostRightsBypass() = default;
};
PAVENTO_IID(IHostRightsBypass, "{ED22CEFF-C8F2-4714-9AB0-21B8BC1A397A}");
inline constexpr IID IID_IHostRightsBypass = iid_of<IHostRightsBypass>();
