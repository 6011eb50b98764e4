// The edit window of one basic payout ("Wypłata") with its five pages
// (gross, tax, contributions, net, pay-component rows) and the row dialog.
// Every editable amount of a page is written when its box loses the focus
// and the payout is recalculated from the stage that the amount feeds; the
// window itself edits only the transfer part. In a read-only payout the
// page links stay active and open read-only pages.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "base/service/objectdlg.h"
#include "place/payroll/page_base.h"
#include "varimo/grid_cnt.h"

namespace vedor::payroll {

class CCoWyplata;

namespace wyplata_ids {
constexpr UINT kWindow = 16618, kGross = 16630, kTax = 16631, kContributions = 16632, kNet = 16633,
               kComponents = 16634, kRow = 16794;
constexpr UINT kPanel = 16572, kRowPanel = 16740;
// The window's links.
constexpr UINT kLinkGross = 16555, kLinkComponents = 16558, kLinkNet = 16561, kLinkEmployerZus = 16563,
               kLinkEmployeeZus = 16564, kLinkTax = 16565;
constexpr UINT kEmployee = 16644, kContract = 16645, kList = 16665, kMonth = 16666, kTransfer = 16674,
               kReceived = 16673;
// The component page.
constexpr UINT kFromContract = 16579, kAdd = 16580, kEdit = 16582, kDelete = 16584, kGrid = 16738;
constexpr UINT kGridAdd = 0x3400, kGridDelete = 0x3420;
// The row dialog.
constexpr UINT kRowName = 16796, kRowValue = 16735, kRowParam = 16736;
}  // namespace wyplata_ids

inline constexpr wchar_t kReceivedNegative[] = L"Kwota do wypłaty nie może byc mniejsza od 0zł.";
inline constexpr wchar_t kRowValueNegative[] = L"Należy podać dodatnią wartość składnika.";
inline constexpr wchar_t kRowParamNegative[] = L"Należy podać dodatnią wartość parametru składnika.";

// One amount of a page: its box, label, column and the stage a change is
// recalculated from (-1: read-only, no exchange; a read-only box with a
// stage still has its exchange, which finds no change).
struct PayoutPageField {
  UINT control;
  const wchar_t* label;
  const wchar_t* column;
  LONG stage;
  bool readOnly = false;
};

// A page of amounts over the payout's main record.
class CWyplataAmountsDlg : public CPlaceUtDlg {
 public:
  CWyplataAmountsDlg(CCoWyplata& payout, UINT templateId, std::span<const PayoutPageField> fields, ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  CCoWyplata& Payout() const { return payout_; }
  std::span<const PayoutPageField> Fields() const { return fields_; }
  static constexpr const wchar_t* kHelpTopic = L"Okno_WYPLATA";
  const wchar_t* GetHelpTopic() const override { return kHelpTopic; }

 private:
  CCoWyplata& payout_;
  std::span<const PayoutPageField> fields_;
};

class CWyplata_BruttoDlg : public CWyplataAmountsDlg {
 public:
  CWyplata_BruttoDlg(CCoWyplata& payout, ui::CWnd* parent);
  static std::span<const PayoutPageField> Table();
};
class CWyplata_NettoDlg : public CWyplataAmountsDlg {
 public:
  CWyplata_NettoDlg(CCoWyplata& payout, ui::CWnd* parent);
  static std::span<const PayoutPageField> Table();
};
class CWyplata_SkladkiDlg : public CWyplataAmountsDlg {
 public:
  CWyplata_SkladkiDlg(CCoWyplata& payout, ui::CWnd* parent);
  static std::span<const PayoutPageField> Table();
};
class CWyplata_PodatekDlg : public CWyplataAmountsDlg {
 public:
  CWyplata_PodatekDlg(CCoWyplata& payout, ui::CWnd* parent);
  static std::span<const PayoutPageField> Table();
  // 16694: the health base less its exempt part.
  void OnLoadData(CPtxDataExchange& dx) override;
};

// "Dane składnika wypłaty": name, value and parameter of one row; writes
// nothing into the payout.
class CDaneSkladnikaWyplDlg : public CPtxObjectDlg {
 public:
  CDaneSkladnikaWyplDlg(IUnknown* payout, ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  HRESULT Validate() override { return S_OK; }
  static constexpr const wchar_t* kHelpTopic = L"Dane_skladnika_wyplaty";
  const wchar_t* GetHelpTopic() const override { return kHelpTopic; }

  std::wstring m_strNazwa;
  CY m_cyWartosc{};
  CY m_cyParametr{};
};

// "Składniki wypłaty": the payout's rows (data set 1) in a grid, taken from
// the contract, added through the template selection list, edited and
// deleted; "Przelicz i zamknij" recalculates from stage 0.
class CWyplata_SkladnikiDlg : public CPlaceUtDlg {
 public:
  CWyplata_SkladnikiDlg(CCoWyplata& payout, ui::CWnd* parent);
  ~CWyplata_SkladnikiDlg() override;
  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange&) override {}
  // The recalculation of "Przelicz i zamknij".
  BOOL BeforeUpdate() override;
  // A template chosen in the selection list (id, name).
  HRESULT OnTemplateChosen(IUnknown* row);
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }
  static constexpr const wchar_t* kHelpTopic = L"Skladniki_wyplaty";
  const wchar_t* GetHelpTopic() const override { return kHelpTopic; }
  static constexpr const wchar_t* kConfigName = L"Wyplata_SkladnikiGrid";

  void FromContract();
  void Add();
  void Edit();
  void Delete();

 private:
  CCoWyplata& payout_;
  CBaseCnt cnt_;
  com::ComPtr<IUnknown> callback_;
};

class CWyplataDlg : public CPtxObjectDlg {
 public:
  CWyplataDlg(IUnknown* payout, ui::CWnd* parent);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL OnSetCtrlsReadOnly(ui::CWnd* ctrl, BOOL readOnly) override;
  CCoWyplata& Payout() const { return *payout_; }
  static constexpr const wchar_t* kHelpTopic = L"Okno_WYPLATA";
  const wchar_t* GetHelpTopic() const override { return kHelpTopic; }

  // Opens a page modally and reloads the window.
  template <class Page>
  void OpenPage() {
    Page page(*payout_, this);
    page.DoModal();
    LoadData();
  }
  void OpenComponents();

 private:
  void FillHeader();
  CCoWyplata* payout_;
};

// Runs the payout's window over the parent: its result.
INT_PTR RunWyplataDlg(IUnknown* payout, ui::CWnd* parent);

// The payout of an object's IUnknown (null when it is none).
CCoWyplata* PayoutOf(IUnknown* object);

}  // namespace vedor::payroll
