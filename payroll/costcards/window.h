// The windows of a salary cost card: the card window (the employee and month
// above an editable grid of its positions, whose coefficient columns take
// their captions and decimals from kw_Parametr) and the new-card dialog (the
// employee and month of a new card).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/service/objectdlg.h"
#include "payroll/costcards/card.h"
#include "varimo/dlg_sense.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

namespace payroll::costcards {

// Controls of the card window (template 30122) and of its grid cells.
inline constexpr UINT kCardBackground = 2282;
inline constexpr UINT kCostCentreCell = 2065, kOrderCell = 2066;
// The grid's column ids: positions' id, card, description, cost centre,
// order, then the ten coefficients from kFirstCoefficientColumn.
inline constexpr LONG kDescriptionColumn = 3, kCostCentreColumn = 4, kOrderColumn = 5, kFirstCoefficientColumn = 6;
inline constexpr wchar_t kGridConfigName[] = L"Dazirizedaror.KartaKosztowWynagrodzen";
inline constexpr wchar_t kCardCaption[] = L"Karta kosztów wynagrodzeń";

// The list of a drop-down cell: a query of the program, loaded once on the
// card's connection into a disconnected recordset.
class CAdoRsComboBoxDataSet : public CCBRecordsetDataSrc {
 public:
  CAdoRsComboBoxDataSet(CCoKartaKosztowWynagrodzen* card, std::wstring sql) : card_(card), sql_(std::move(sql)) {}
  void Init() override;
  bool IsInitialized() const override { return card_ && rs_; }
  db::Recordset* GetRecordset() const override { return rs_.get(); }
  com::ComPtr<db::Connection> GetConnection() const override;
  const std::wstring& GetSql() const { return sql_; }

 private:
  CCoKartaKosztowWynagrodzen* card_;
  std::wstring sql_;
  com::ComPtr<db::Recordset> rs_;
};

// Cost centres and orders, each led by "(brak)" with the id kNoneMarker.
class CMPKCBDataSet : public CAdoRsComboBoxDataSet {
 public:
  explicit CMPKCBDataSet(CCoKartaKosztowWynagrodzen* card);
};
class CZlecenieCBDataSet : public CAdoRsComboBoxDataSet {
 public:
  explicit CZlecenieCBDataSet(CCoKartaKosztowWynagrodzen* card);
};

// The grid of positions: the cost-centre column a drop-down list, the order
// column a drop-down that also searches the orders with their contractors,
// editable when the card's host instance answers {ED22CEFF-...}.
class CKartaKosztowWynagrodzenEditGrid : public CEditGrid {
 public:
  explicit CKartaKosztowWynagrodzenEditGrid(CCoKartaKosztowWynagrodzen& card);
  CMPKCBDataSet& CostCentres() { return mpk_; }
  CZlecenieCBDataSet& Orders() { return orders_; }

 protected:
  void CustomizeColumn(const varimo::GridColumnDef& column, ui::CellStyle& style) override;
  void RegisterUserControls() override;

 private:
  CCoKartaKosztowWynagrodzen& card_;
  CMPKCBDataSet mpk_;
  CZlecenieCBDataSet orders_;
};

using CKartaKosztowWynagrodzenCnt = CEditCnt;

// The grid's configuration: 15 columns over kw_Pozycja, the coefficients'
// captions "i. <name>" and decimals from the company's kw_Parametr row.
class CKartaKosztowWynagrodzenCfg {
 public:
  CKartaKosztowWynagrodzenCfg();
  // Reads kw_Parametr row 1; without it the captions stay empty and the
  // coefficients show four decimals.
  void Load(db::Connection& connection);
  const CBroListInfo& List() const { return list_; }
  const CBroTableInfo* Tables() const { return &table_; }
  const CBroColInfo* Columns() const { return columns_.data(); }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const std::wstring& Caption(int i) const { return captions_[i]; }
  const std::wstring& Header(int i) const { return headers_[i]; }
  LONG FormatCode(int i) const { return formats_[i]; }
  // The display format of a code: 0 to 4 decimals; any other code four.
  static const wchar_t* FormatOf(LONG code);

 private:
  void Build();
  std::wstring blank_ = L" ";
  std::array<std::wstring, 10> captions_, headers_;
  std::array<LONG, 10> formats_{};
  std::array<bool, 10> set_{};
  CBroListInfo list_{};
  CBroTableInfo table_{};
  std::vector<CBroColInfo> columns_;
};

class CKartaKosztowWynagrodzenDlg : public CPtxObjectDlg {
 public:
  CKartaKosztowWynagrodzenDlg(CCoKartaKosztowWynagrodzen& card, ::ui::CWnd* parent);
  void AddFlexConstraints() override;
  const wchar_t* GetHelpTopic() const override { return L"Okno_Karta_wynagrodzen"; }
  ~CKartaKosztowWynagrodzenDlg() override;

  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  CKartaKosztowWynagrodzenCnt& Container() { return cnt_; }
  CKartaKosztowWynagrodzenEditGrid& Grid() { return grid_; }
  const CKartaKosztowWynagrodzenCfg& Config() const { return cfg_; }

 private:
  ::ui::FlexLayout flex_;
  CCoKartaKosztowWynagrodzen& card_;
  CKartaKosztowWynagrodzenCfg cfg_;
  CKartaKosztowWynagrodzenCnt cnt_;
  CKartaKosztowWynagrodzenEditGrid grid_;
};

class CKartaKosztowWynagrodzenParamDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30121, kEmployee = 30001, kMonth = 2045, kYear = 2024, kYearSpin = 2120;
  static constexpr int kMinYear = 1900, kMaxYear = 2100;
  CKartaKosztowWynagrodzenParamDlg(CCoKartaKosztowWynagrodzen& card, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Okno_Karta_wybor"; }
  ~CKartaKosztowWynagrodzenParamDlg() override;

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  // Valid after OK.
  LONG Year() const { return year_; }
  LONG Month() const { return month_; }
  LONG EmployeeId() const { return employee_; }
  CBroSenseSub& EmployeeEdit() { return employeeEdit_; }

 private:
  CCoKartaKosztowWynagrodzen& card_;
  CBroSenseSub employeeEdit_;
  LONG year_ = 0, month_ = 0, employee_ = 0;
};

}  // namespace payroll::costcards
