// CFilterOkresImpl: the date-period part of a list window's filter panel.
// The owner gives the dialog control that shows the periods (a list of
// period kinds whose item data is the kind) and the kinds it offers, a bit
// set of the kinds below. The filter computes the first and last day of the
// chosen kind from today (or from the days chosen in a dialog), gives the SQL
// condition on a date column and keeps its choice in a state stream.
//
// The condition holds the column expression the owner gives (SQL of the
// system) and dates that the filter formats itself as date literals; no text
// a user typed goes into it.
//
// State stream: the kind as 4 bytes; for "dowolny okres" and "dowolny
// miesiąc" also the first and last day, each an 8-byte OLE date and a 4-byte
// status. Loading and saving answer false on a stream error (the kind may
// have been read already).
//
// Kinds 2 and 1024 need the host's financial year and lock date
// (IHostFinancialYear, IHostLockDate of host/itf/periods.h): without them
// kind 2 gives no condition and kind 1024 today to today.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/itf/itf.h"
#include "host/itf/periods.h"
#include "platform/com/ptr.h"
#include "platform/ui/wnd.h"
#include "varimo/dates.h"
#include "platform/com/slots.h"

namespace nimbex {

namespace period {
inline constexpr LONG kNone = 1;            // "(nieokreślony)"
inline constexpr LONG kUnlocked = 2;        // "niezablokowany"
inline constexpr LONG kDay = 4;
inline constexpr LONG kWeek = 8;
inline constexpr LONG kMonth = 16;
inline constexpr LONG kQuarter = 32;
inline constexpr LONG kYear = 64;
inline constexpr LONG kLast7Days = 128;
inline constexpr LONG kLast30Days = 256;
inline constexpr LONG kAnyPeriod = 512;
inline constexpr LONG kFinancialYear = 1024;
inline constexpr LONG kPreviousMonth = 2048;
inline constexpr LONG kAnyMonth = 4096;
// Every kind but 2 and 1024: the synchronisation's lists.
inline constexpr LONG kSyncKinds = 7165;
// The host operation that choosing "dowolny miesiąc" requires.
inline constexpr LONG kAnyMonthRight = 28;
// Messages to the period list: after kind 1 is added, and after the filling.
inline constexpr UINT kMsgHasNone = 0x8050;
inline constexpr UINT kMsgFilled = 0x8029;
}  // namespace period

// The host's module interface: a host that has it keeps a lock date.
inline constexpr IID IID_IHostModuleWindows = iid_of<IHostRightsBypass>();

// Today for every period filter of the process; tests set their own day
// (an empty function goes back to the local date).
void SetPeriodToday(std::function<DATE()> today);
DATE PeriodToday();

class CFilterOkresImpl {
 public:
  CFilterOkresImpl(UINT controlId, LONG offered);
  virtual ~CFilterOkresImpl();
  CFilterOkresImpl(const CFilterOkresImpl&) = delete;
  CFilterOkresImpl& operator=(const CFilterOkresImpl&) = delete;

  // After the entries were added; an owner may add its own.
  virtual void OnAfterFill(ui::CWnd& /*list*/) {}
  // Fills the dialog's period list with the offered kinds, the current one selected.
  virtual void FillPeriodCombo(ui::CWnd& dialog);
  // The condition of the current kind on the column; empty for none.
  virtual std::wstring Apply(std::wstring_view column);
  // For kind 2 "column>value"; for every other kind Apply.
  virtual std::wstring GetCondition(std::wstring_view column, std::wstring_view value);
  virtual std::wstring GetPeriodName(LONG kind) const;
  // The kind's condition with "%s" for the column and the days.
  virtual std::wstring GetSqlFormat(LONG kind) const;
  virtual bool LoadState(IStream* stream);
  virtual bool SaveState(IStream* stream);
  // The first and last day of the current kind.
  virtual void GetPeriodBounds(DATE* first, DATE* last);

  // The user picked a kind: the dialogs of kinds 512 and 4096 (cancel or a
  // refused right: false, nothing changes); on success the kind becomes
  // current and its text is shown.
  bool OnPeriodCommand(LONG kind, ui::CWnd& dialog);
  // Shows the current period's text in the filter's control.
  void FormatPeriodText(ui::CWnd& dialog);
  // A panel's load of the filter: the list filled, the current text shown.
  void ShowInPanel(ui::CWnd& dialog);
  // A panel's reading of the filter: the kind the user picked in the list
  // becomes current through OnPeriodCommand; a separator, a cancelled
  // dialog or a refused right shows the current text again.
  void TakeChoice(ui::CWnd& dialog);

  UINT GetControlId() const { return controlId_; }
  LONG GetOffered() const { return offered_; }
  LONG GetKind() const { return kind_; }
  void SetKind(LONG kind) { kind_ = kind; }
  const CBroOleDateTime& GetChosenFirst() const { return first_; }
  const CBroOleDateTime& GetChosenLast() const { return last_; }
  void SetChosenDays(const CBroOleDateTime& first, const CBroOleDateTime& last) {
    first_ = first;
    last_ = last;
  }
  // The text FormatPeriodText showed last.
  const std::wstring& GetPeriodText() const { return text_; }
  IPtxInstance* GetHostInstance() const { return instance_.get(); }

 private:
  // Kind 2 from the host: the bounds (false when the host cannot give them),
  // and whether the first day is excluded.
  bool UnlockedBounds(DATE* first, DATE* last, bool* lockDateWay) const;

  CBroOleDateTime first_;
  CBroOleDateTime last_;
  com::ComPtr<IPtxInstance> instance_;
  UINT controlId_;
  LONG kind_ = period::kYear;
  LONG offered_;
  std::wstring text_;
};

// A period of the synchronisation's lists: the kinds 7165, "bieżący miesiąc" at start.
class CSyncPeriodFilter : public CFilterOkresImpl {
 public:
  explicit CSyncPeriodFilter(UINT controlId) : CFilterOkresImpl(controlId, period::kSyncKinds) {
    SetKind(period::kMonth);
  }
};

}  // namespace nimbex
