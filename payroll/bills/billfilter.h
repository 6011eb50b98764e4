// The bills window's filter panel and title window.
//
// CRachDoUCPFiltrWnd (template 2021) is a one-line sentence of link choices:
// the period of the bill date, the kind of contract, the category and the
// flag. Its condition is the flag's ("flw_IdFlagi ..."), then " AND" and
// " (...)" for each further restriction: the period on the bill date column,
// the contract kind on the kind column (the filter's "zlecenia" is a mandate,
// code 2; "o dzieło" a contract for specific work, code 1; "kontrakt" 3), the
// category on the category column (IS NULL for bills without one). Without a
// flag condition the text begins with a blank; an empty text restricts
// nothing. The state stream holds the period code, the two period dates
// (an 8-byte date and a 4-byte status each), the kind, the category and, from
// version 2 on, the flag; a stream that ends early or holds values out of
// range changes nothing. A period dialog the user cancels leaves the choice
// as it was.
//
// CRachDoUCPTitleWnd (template 2022): the title link "Rachunki" and the links
// new, edit, show and print; print drops down the menu 2053.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/service/filterpanel.h"
#include "base/service/titlewnd.h"
#include "platform/com/ptr.h"
#include "platform/db/ado.h"
#include "varimo/dates.h"

namespace db {
class Connection;
}

namespace payroll::bills {

namespace filter_ids {
inline constexpr UINT kFilterTemplate = 2021, kTitleTemplate = 2022;
inline constexpr UINT kPeriod = 2016, kKind = 2246, kCategory = 2247, kFlag = 2248;
inline constexpr UINT kTitle = 2014, kNew = 13312, kEdit = 13328, kShow = 13376, kPrint = 13360;
inline constexpr UINT kPrintMenu = 2053, kPrintList = 16579, kPrintTransfer = 16574, kPrintLabels = 16796;
}  // namespace filter_ids

// Period codes.
inline constexpr LONG kPeriodNone = 0, kPeriodMonth = 13, kPeriodQuarter = 14, kPeriodYear = 15,
                      kPeriodAnyPeriod = 18, kPeriodAnyMonth = 20;
// Kind and category choices: all, and (category) bills without one.
inline constexpr LONG kChoiceAll = -2;
inline constexpr LONG kChoiceNone = static_cast<LONG>(0x80000000u);
// The kind choices of the filter.
inline constexpr LONG kKindMandate = 1, kKindWork = 2, kKindManagement = 3;
// The filter state version that stores the flag.
inline constexpr LONG kBillFilterStateVersion = 2;

struct BillFilterState {
  LONG period = kPeriodNone;
  LONG kind = kChoiceAll;
  LONG category = kChoiceAll;
  CBroOleDateTime from, to;  // code 18
  int year = 0, month = 0;   // code 20
};

class CRachDoUCPFiltrWnd : public CPtxFilterDlg {
 public:
  explicit CRachDoUCPFiltrWnd(ui::CWnd* parent);

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The condition as of today.
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;

  // The condition as of the day given (the current periods are the day's).
  std::wstring BuildCondition(DATE today);
  // The text the period link shows.
  std::wstring PeriodText() const;
  // The user chooses a period code: codes 18 and 20 ask their dialog first.
  // 0 when the choice is taken; -1 when it is refused (a cancelled dialog,
  // an unknown code), the previous choice then shown again.
  LONG OnPeriodChosen(LONG code);

  // The columns the conditions are on and the categories' connection, set by
  // the list window.
  void SetColumns(std::wstring kind, std::wstring category, std::wstring date);
  void SetConnection(com::ComPtr<db::Connection> connection) { connection_ = std::move(connection); }
  CFilterFlagaImpl& Flag() { return flag_; }
  BillFilterState& State() { return state_; }
  const BillFilterState& State() const { return state_; }

 private:
  BillFilterState state_;
  CFilterFlagaImpl flag_;
  std::wstring kindColumn_, categoryColumn_, dateColumn_;
  com::ComPtr<db::Connection> connection_;
  bool filled_ = false;
};

// Registers the print drop-down, menu 2053 (once).
void RegisterBillPrintMenu();

class CRachDoUCPTitleWnd : public CPtxTitleWnd {
 public:
  explicit CRachDoUCPTitleWnd(ui::CWnd* parent);
  BOOL OnInitDialog() override;
};

}  // namespace payroll::bills
