// The implementation-data windows.
//
// CDaneWdrozenioweDlg: the employees' opening balances with their start-year
// totals, the twelve-month period before the first payout month, "Zmień"
// (the period dialog) and "Popraw" (one employee's opening balances, edited
// under the employee's lock; the list is read again when that window saved).
// CDaneWdrozenioweDPWDlg: the period as start and end month; moving one end
// moves the other. OK stores the month after the chosen end as the company's
// first payout month (which re-bases every employee's opening data), refused
// with the parameters' reason while payouts exist.
#pragma once

#include <vector>

#include "base/service/propsheet.h"
#include "payroll/ui/timegrid.h"
#include "platform/com/ptr.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

namespace payroll::ui {

// The period's texts for a first payout month: "<nieokreślony>" for both
// without a month (0); else the month a year before and the month before
// it ("Marzec 2023", "Luty 2024").
struct PeriodTexts {
  std::wstring from, to;
};
PeriodTexts PeriodTextsFor(int year, int month);

class CDaneWdrozenioweDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 16657, kGroup = 2023, kFrom = 2031, kTo = 2032, kChange = 2257, kEdit = 2256,
                        kGrid = 2027, kPanel = 2177;
  CDaneWdrozenioweDlg(IUnknown* instance, ::ui::CWnd* parent);
  void AddFlexConstraints() override;
  const wchar_t* GetHelpTopic() const override { return L"Dane_wdrozeniowe_PQV"; }
  BOOL OnInitDialog() override;

  CBaseGrid* Grid() const { return cnt_.GetGrid(); }

 private:
  ::ui::FlexLayout flex_;
  void ShowPeriod();
  void ChangePeriod();
  void EditSelected();

  com::ComPtr<IUnknown> instance_;
  CListCnt cnt_;
};

class CDaneWdrozenioweDPWDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 16658, kStartMonth = 2269, kStartYear = 2297, kEndMonth = 2273, kEndYear = 2298;
  CDaneWdrozenioweDPWDlg(IUnknown* instance, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Miesiac_pierwszej_wyplaty"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  // The first payout month the selection stands for.
  int Year() const { return year_; }
  int Month() const { return month_; }

 private:
  int Selected(UINT id) const;  // the item data of the selection; 0 without one
  void Select();
  void StartChanged();
  void EndChanged();

  com::ComPtr<IUnknown> instance_;
  int year_ = 0, month_ = 0;
};

// Show of the implementation-data object opens CDaneWdrozenioweDlg.
void InstallOpeningDialogs();

}  // namespace payroll::ui

namespace payroll::params {
class CCoDaneWdrozeniowePracownikaPQV;
}

namespace payroll::ui {

// One employee's opening balances, on four pages: the sick-pay base months
// and the illness of the last three months, the holiday-pay base months,
// the start-year totals and the rest (sickness days, used leave in days,
// hours and minutes against the daily norm, benefit continuation,
// non-contributory periods). Month rows follow the first payout month; with
// none set their labels stay empty. OK asks before saving monthly data that
// lie before the employee's first contract.
class CDaneWdrozeniowePracDlg;

class CDaneWdrozeniowePracPage : public CPtxObjectPropertyPage {
 public:
  CDaneWdrozeniowePracPage(CDaneWdrozeniowePracDlg& window, params::CCoDaneWdrozeniowePracownikaPQV& object,
                           ::ui::DialogTemplate tmpl);

 protected:
  CPtxFields Row() const;
  // Month labels and year labels of rows 1..12, and the header of the first payout month.
  void ShowMonths(const UINT* names, const UINT* years, UINT header);
  CDaneWdrozeniowePracDlg& window_;
  params::CCoDaneWdrozeniowePracownikaPQV& object_;
};

class CDaneWdrozeniowePracPPChorobowe : public CDaneWdrozeniowePracPage {
 public:
  static constexpr UINT kDialog = 16661, kHeader = 2345, kIll = 2131, kLastMonth = 2122, kIllBase = 2365;
  static const UINT kNames[12], kYears[12], kAmounts[12], kInBase[12];
  CDaneWdrozeniowePracPPChorobowe(CDaneWdrozeniowePracDlg& window, params::CCoDaneWdrozeniowePracownikaPQV& object);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  void EnableIllness();
};

class CDaneWdrozeniowePracPPUrlopowe : public CDaneWdrozeniowePracPage {
 public:
  static constexpr UINT kDialog = 16660, kHeader = 2345;
  static const UINT kNames[12], kYears[12], kFixed[12], kVariable[12], kHours[12], kMinutes[12];
  CDaneWdrozeniowePracPPUrlopowe(CDaneWdrozeniowePracDlg& window, params::CCoDaneWdrozeniowePracownikaPQV& object);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
};

class CDaneWdrozeniowePracPPRoczne : public CDaneWdrozeniowePracPage {
 public:
  static constexpr UINT kDialog = 16667, kStartYear = 2346;
  CDaneWdrozeniowePracPPRoczne(CDaneWdrozeniowePracDlg& window, params::CCoDaneWdrozeniowePracownikaPQV& object);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
};

class CDaneWdrozeniowePracPPInne : public CDaneWdrozeniowePracPage {
 public:
  static constexpr UINT kDialog = 30115, kStartYear = 2346, kSickDays = 2124, kDays = 30176, kHours = 30177,
                        kMinutes = 30178, kNorm = 2423, kContinuation = 2364, kPeriods = 2125, kLeave = 1008,
                        kLeaveDays = 2460;
  CDaneWdrozeniowePracPPInne(CDaneWdrozeniowePracDlg& window, params::CCoDaneWdrozeniowePracownikaPQV& object);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  LONG shown_[3] = {};  // days, hours and minutes as loaded
  LONG norm_ = 0;       // the daily norm as loaded
  void ShowLeaveDays();
  void EditLeave();
};

// The unpaid-leave periods of the opening balances (data set 1), changed in
// the object at once. A period that overlaps another (its start not after
// the other's end and its end not before the other's start) is refused on
// add and on change alike; "Cancel" puts the periods back as they were when
// the dialog opened. A time typed into a time cell of the grid goes into the
// period's row at once too. Nothing is done while the object is only loaded.
class CDaneWdrozenioweUrlopBezplatnyDlg : public CPtxObjectDlg {
 public:
  static constexpr UINT kDialog = 8, kAdd = 1007, kEdit = 1008, kDelete = 1009, kGrid = 2027, kLine = 2462,
                        kCount = 2459, kPanel = 2177;
  CDaneWdrozenioweUrlopBezplatnyDlg(params::CCoDaneWdrozeniowePracownikaPQV& object, ::ui::CWnd* parent);
  ~CDaneWdrozenioweUrlopBezplatnyDlg() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  BOOL HandleCancel() override;

  // The days of all periods of the object, each counted with both ends.
  static LONG DayCount(params::CCoDaneWdrozeniowePracownikaPQV& object);
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }

  struct Period {
    com::Variant id;
    DATE from = 0, to = 0;
  };

 private:
  bool Editable() const;
  void Add();
  void Change();
  void Remove();
  void ShowCount();
  // Whether the period overlaps another one (itself aside).
  bool Overlaps(const Period& period, bool adding);
  // The period dialog until its period overlaps no other or the user stops
  // (false); a refused period is offered again.
  bool AskPeriod(Period& period, bool adding);

  params::CCoDaneWdrozeniowePracownikaPQV& object_;
  CTimeDGMListGrid grid_;  // before the container, which lets go of it first
  CListCnt cnt_;
  std::vector<Period> opened_;  // the periods as the dialog found them
};

class CDaneWdrozeniowePracDlg : public CPtxObjectPropertyDlg {
 public:
  static constexpr UINT kDialog = 16662, kPageArea = 2023;
  CDaneWdrozeniowePracDlg(params::CCoDaneWdrozeniowePracownikaPQV& object, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Dane_wdrozeniowe_pracownika_PQV"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  // The contract-start check.
  HRESULT Validate() override;
  // The information strip: "Uwaga", the warning, InfoText.
  std::wstring GetInfoTitle() override { return L"Uwaga"; }
  std::wstring GetInfoText() override { return info_; }
  UINT GetInfoType() override { return MB_ICONWARNING; }
  PtxErrorList ObjectErrors(HRESULT hr, REFIID iid) override;

  // The first payout month (0 when not set) and the start year, read at load.
  int FirstYear() const { return firstYear_; }
  int FirstMonth() const { return firstMonth_; }
  LONG StartYear() const { return startYear_; }
  // "Dla tego pracownika są już naliczone wypłaty." or empty.
  const std::wstring& InfoText() const { return info_; }

  CDaneWdrozeniowePracPPChorobowe sick;
  CDaneWdrozeniowePracPPUrlopowe holiday;
  CDaneWdrozeniowePracPPRoczne yearly;
  CDaneWdrozeniowePracPPInne other;

 private:
  params::CCoDaneWdrozeniowePracownikaPQV& object_;
  int firstYear_ = 0, firstMonth_ = 0;
  LONG startYear_ = 0;
  std::wstring info_;
  bool declined_ = false;
};

}  // namespace payroll::ui
