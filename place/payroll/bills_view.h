// CRachunkiSvcView: the window of the bills list "Rachunki do umów
// cywilnoprawnych": the grid over pl_RachunekDoUmowyCP with its contract,
// employee, issuer and category, the title window, the filter panel
// (period, category, employee) and two commands of its own: the bank
// transfer of the current bill (16503, right 4166) and the ZUS transfer
// dates of bills (16543, right 4167).
//
// The panel's condition holds only numbers the user chose in lists and the
// SQL date of a day; no typed text enters it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/titlewnd.h"
#include "platform/com/ptr.h"

namespace db {
class Connection;
}

namespace vedor::payroll {

inline constexpr LONG kRightBillTransfer = 4166, kRightBillZusDate = 4167;
inline constexpr UINT kBillsTitleTemplate = 16512, kBillsFilterTemplate = 16516, kBillsContextMenu = 16524;
inline constexpr UINT kBillsTitleLink = 16508;
inline constexpr UINT kBillsPeriodLink = 16537, kBillsEmployeeLink = 16539, kBillsCategoryLink = 16541;
inline constexpr wchar_t kBillsTitle[] = L"Rachunki do umów cywilnoprawnych";
inline constexpr wchar_t kBillsConfigName[] = L"SerwisRachunkiDoUmowCP";

// The period codes of the panel.
enum BillsPeriod : LONG { kBillsPeriodNone = 0, kBillsMonth = 13, kBillsQuarter = 14, kBillsYear = 15, kBillsAnyMonth = 20 };

class CRachunkiTitleDlg : public CPtxTitleWnd {
 public:
  explicit CRachunkiTitleDlg(ui::CWnd* parent);
};

class CRachunkiFilterDlg : public CPtxFilterDlg {
 public:
  explicit CRachunkiFilterDlg(ui::CWnd* parent);

  // The employee and category lists are read through it.
  void SetConnection(com::ComPtr<db::Connection> connection) { connection_ = std::move(connection); }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  std::wstring GetFilterText() const override;
  void ResetFilter() override;
  // Period, employee, category, 4 bytes each; the chosen month is not kept.
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;

  // A period code chosen in its link: 20 asks for the month first.
  void OnPeriodChosen(LONG code);
  // The period link's text for the state.
  std::wstring PeriodLabel() const;
  // The month chooser of code 20: given the stored month's first day, the
  // chosen month's first day; false when cancelled. A month picker by default.
  void SetMonthChooser(std::function<bool(DATE*)> chooser) { chooser_ = std::move(chooser); }

  LONG period = kBillsPeriodNone;
  LONG employee = -2;
  LONG category = -2;
  DATE month = 0;  // the first day of the chosen month (code 20)

 private:
  // The period link shows the state's entry and label.
  void ShowPeriod();

  com::ComPtr<db::Connection> connection_;
  std::function<bool(DATE*)> chooser_;
  bool filled_ = false;
};

class CRachunkiSvcView : public CPtxGridView {
 public:
  CRachunkiSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);

  std::wstring GetCaptionText() const override;
  const wchar_t* GetHelpTopic() const override { return L"Rachunki_do_umow"; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  std::wstring GetFilterCondition() override;

  CRachunkiFilterDlg* Filter() const { return dynamic_cast<CRachunkiFilterDlg*>(GetFilterPane()); }

  // "Drukuj przelew": the current bill's transfer.
  HRESULT OnPrintTransfer();
  // "Data przekazania składek ZUS": the dates dialog, then the list again.
  HRESULT OnZusDate();
  // The dialog of the ZUS transfer dates, given the host instance, the
  // panel's period code and the owner; the modal result. CDataZusRaDlg by
  // default.
  void SetZusDateDialog(std::function<INT_PTR(IUnknown*, LONG, ui::CWnd*)> dialog) { zusDialog_ = std::move(dialog); }

 private:
  std::function<INT_PTR(IUnknown*, LONG, ui::CWnd*)> zusDialog_;
};

}  // namespace vedor::payroll
