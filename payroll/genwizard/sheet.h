// The payout generation wizard CWyplatyGenSheet: one generator of each kind
// inside, a mode that picks the generator it drives, its pages and its help
// topic, and Finish that runs the generation into a new report and shows it.
//
// Modes: 0 a new list from contract pay sets (generator 1; the new-list page
// and the pay-set page), 1 pay sets into an existing list (generator 3; the
// pay-set page), 9 the lists of a month from the marked list templates
// (generator 0; the template page), 2 a new list from chosen pay components
// (generator 2; the new-list, parameters, contracts, components and values
// pages), 3 chosen components into an existing list (generator 4; the same
// pages without the new-list one). Any other mode has no page and no active
// generator.
//
// Ids of 0, below 0 or 0x80000000 reach the generator as VT_NULL. Nothing is
// written before Finish. A run that fails after saving part of its work
// (the list exists, or payouts were saved) shows the error, then the report
// of what was saved, and ends the wizard as finished, so that a second
// Finish cannot repeat what was saved; a run that saved nothing leaves the
// wizard open on its last page.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/itf/itf.h"
#include "payroll/generators/faces.h"
#include "payroll/lists/faces.h"
#include "platform/com/error.h"
#include "platform/com/ptr.h"
#include "platform/ui/menu.h"
#include "platform/ui/sheet.h"
#include "varimo/dialog.h"
#include "varimo/dlg_exchange.h"
#include "varimo/grid_cnt.h"

namespace db {
class Connection;
class Recordset;
}

namespace payroll::genwizard {

inline constexpr LONG kNoId = static_cast<LONG>(0x80000000u);
inline constexpr wchar_t kCaption[] = L"Generator wypłat ";
inline constexpr INT_PTR kFinished = 12325;  // ID_WIZFINISH

namespace ctl {
inline constexpr UINT kTemplateName = 2042, kList = 2015, kMonth = 2045, kGrid = 2027, kEditLink = 2256;
inline constexpr UINT kPayDate = 1122, kOtherYear = 2002, kIncomeYear = 2471, kSpin = 2472, kYearLabel = 2475,
                      kName = 2028, kNameLabel = 2192, kNameLink = 2329, kNumber = 2014, kNumberLabel = 2193,
                      kNumberLink = 2328, kCategory = 2247;
inline constexpr UINT kAddAll = 2337, kAdd = 2255, kRemove = 2258, kRemoveAll = 2333, kShowContract = 2263;
// The parameters page's check boxes.
inline constexpr UINT kMainPayout = 2002, kOvertime = 2003, kPieceWork = 2004, kCommission = 2005, kCharges = 2006,
                      kBailiff = 2020, kMinimum = 2007;
// The "Dodaj umowy" dialog.
inline constexpr UINT kAllDepartments = 2005, kOneDepartment = 2006, kDepartment = 2030, kAllContracts = 2338,
                      kWithoutPayout = 2022;
}  // namespace ctl

// The commands of the list pages (their links, grid menus and requests).
namespace cmd {
inline constexpr UINT kAdd = 13312, kAddAll = 13313, kRemove = 13344, kRemoveAll = 13345, kShow = 13376;
}  // namespace cmd

// A list page's grid menu by its name: "WypGenZP" (the pay sets),
// "WypGenUP" (the contracts), "WypGenSP" (the components); empty for
// another name.
::ui::CMenu PageMenu(std::wstring_view name);

// The statuses of a value row: the component's own definition, the amount
// given, left out.
inline constexpr LONG kValueDefinition = 0, kValueAmount = 1, kValueNone = 2;
inline constexpr UINT kStatusControl = 2056;

// The help topics of the modes.
const wchar_t* HelpTopicOf(LONG mode);

class CWyplatyGenSheet;

namespace detail {
// A page's dialog template with its caption and controls.
::ui::DialogTemplate Page(const wchar_t* caption, std::vector<::ui::DialogItem> controls);
// The data set given as a db::Recordset; E_NOINTERFACE when it is none.
com::ComPtr<db::Recordset> AsRecordset(IUnknown* u);
}  // namespace detail

// The base of the pages: loads on every visit, saves on Next (the first
// error stops Next in a message box), and reaches the active generator.
class CWyplatyGen_PpBase : public ::ui::CPropertyPage {
 public:
  explicit CWyplatyGen_PpBase(::ui::DialogTemplate t);

  CWyplatyGenSheet* GetGenSheet() const;
  const std::wstring& HelpTopic() const;

  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;
  virtual void OnLoadData(CPtxDataExchange&) {}
  virtual void OnSaveData(CPtxDataExchange&) {}

 protected:
  com::ComPtr<IUnknown> Generator() const;
  // The active generator as I; null for E_NOINTERFACE, a COM error for
  // another failure.
  template <class I>
  com::ComPtr<I> Face() const;
  com::ComPtr<IPtxInstance> Instance() const;
  com::ComPtr<IUnknown> DataFactory() const;
  com::ComPtr<db::Connection> Connection() const;
  // "number (Month year)"; "(błąd)" when the generator cannot tell.
  std::wstring ListText() const;
  // The list template's name; "(brak)" without one, "(błąd)" on a failure.
  std::wstring TemplateText() const;
  // The months the generator offers, item data year * 65536 + month.
  void FillMonths(CPtxDataExchange& dx, UINT id);
  // The template text and the list text into their labels.
  void ShowLabels(CPtxDataExchange& dx);
  void Report(HRESULT hr, HWND owner = nullptr, IUnknown* object = nullptr, REFIID iid = IID_NULL) const;
  void SetButtons(DWORD flags);
  // Opens the selection list of the class id: S_OK with the id of its
  // first chosen row, S_FALSE without a choice; a failure is reported.
  HRESULT ChooseFromList(REFCLSID clsid, LONG* id);
  // Opens the window of the business object of the class id with the id;
  // a failure is reported.
  void ShowObject(REFCLSID clsid, LONG id);
  // A right click on the container's grid opens the named page menu;
  // remove, remove all and show are grayed without a current row. The
  // chosen command is sent to the page.
  void SetGridMenu(CListCnt& cnt, std::wstring_view name);
};

// The list-template page of mode 9: the month and the templates to make
// lists from, ticked in the grid.
class CWyplatyGen_PpSzLP : public CWyplatyGen_PpBase {
 public:
  CWyplatyGen_PpSzLP();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnMonthChanged();
  // The user ticks (or clears) the template of the grid row.
  HRESULT Tick(int row, bool on);
  CEditCnt& Container() { return cnt_; }

 private:
  CEditCnt cnt_;
};

// The header of the new list (modes 0 and 2): month, pay date, name, number,
// category and the income year.
class CWyplatyGen_PpNowaLP : public CWyplatyGen_PpBase {
 public:
  CWyplatyGen_PpNowaLP();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void OnMonthChanged();
  void OnOtherYear();
  // Item 0 or 1: the field's edit method; item 2: shows the predicted text.
  void OnLinkChosen(bool number, int item);

 private:
  void UpdateLinks();
  void ShowYearRow();
};

// The pay sets to generate (mode 0: after the new list; mode 1: into the
// list given).
class CWyplatyGen_PpZP : public CWyplatyGen_PpBase {
 public:
  explicit CWyplatyGen_PpZP(bool intoList);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  void OnAdd();
  void OnAddAll();
  void OnRemove();
  void OnRemoveAll();
  void OnShowContract();
  CListCnt& Container() { return cnt_; }

 private:
  com::ComPtr<db::Recordset> PaySets() const;
  // The pay-set data set as the grid's rows; the grid made at the first call.
  void Bind();
  bool CurrentValue(const wchar_t* field, LONG* value) const;
  HRESULT Reread();

  bool intoList_;
  bool created_ = false;
  CListCnt cnt_;
};
using CWyplatyGen_PpZP1 = CWyplatyGen_PpZP;
using CWyplatyGen_PpZP3 = CWyplatyGen_PpZP;

// The payout parameters of the chosen components (modes 2 and 3).
class CWyplatyGen_PpParam : public CWyplatyGen_PpBase {
 public:
  CWyplatyGen_PpParam();
  BOOL OnSetActive() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The overtime box follows the main-payout box.
  void OnMainPayout();
};

// "Dodaj umowy": which contracts of the month "Dodaj zbiorczo" adds.
class CWyplatyGen_DodajUpDlg : public CPtxDialog {
 public:
  static constexpr wchar_t kHelpTopic[] = L"G_LP_wybor_umow_zbiorczy";
  CWyplatyGen_DodajUpDlg(IUnknown* instance, bool mainPayout, ::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  LONG departmentMode = 0;  // 0 all, 1 one department
  LONG department = kNoId;
  LONG way = 0;  // 0 all contracts, 1 those without a payout of the kind
  bool mainPayout = true;

 private:
  void EnableDepartment(bool on);
  com::ComPtr<IUnknown> instance_;
};

// The query of "Dodaj zbiorczo": the contracts active in the month, of one
// department, without a payout of the kind in it.
std::wstring AddContractsQuery(DATE month, LONG departmentMode, LONG department, LONG way, bool mainPayout);

// The grid pages of the chosen components: contracts and components, each
// with add, remove, remove all and show; the contracts also with "Dodaj
// zbiorczo".
class CWyplatyGen_PpChosen : public CWyplatyGen_PpBase {
 public:
  explicit CWyplatyGen_PpChosen(bool contracts);
  BOOL OnSetActive() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  void OnAdd();
  void OnAddAll();
  void OnRemove();
  void OnRemoveAll();
  void OnShow();
  CListCnt& Container() { return cnt_; }

 private:
  com::ComPtr<IGeneratorWyplat_FromSP> Source() const;
  com::ComPtr<db::Recordset> Rows() const;
  void Reread();

  bool contracts_;
  bool created_ = false;
  CListCnt cnt_;
};
using CWyplatyGen_PpUP = CWyplatyGen_PpChosen;
using CWyplatyGen_PpSP = CWyplatyGen_PpChosen;

class CWyplatyGen_PpSpWartosci;

// The values grid's container: its grid CWyplatyGen_PpUpSp_Grid hands the
// edits and keys to the page.
class CWyplatyGen_PpSpWartosci_Cnt : public CEditCnt {
 public:
  explicit CWyplatyGen_PpSpWartosci_Cnt(CWyplatyGen_PpSpWartosci* page) : page_(page) {}

 protected:
  std::unique_ptr<CBaseGrid> MakeGrid() const override;

 private:
  CWyplatyGen_PpSpWartosci* page_;
};

// The value of each chosen component for each contract. The values grid's
// rules: an amount typed makes the row status 1; a status other than 0, 1
// or 2 is refused; other columns cannot be changed; Insert (on a row left
// out), Delete and Home set the status.
class CWyplatyGen_PpSpWartosci : public CWyplatyGen_PpBase {
 public:
  CWyplatyGen_PpSpWartosci();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  // Ends an edit of the row's cell (column ids: 6 Status, 7 Wartosc) with
  // the text; FALSE keeps the cell in edit, with the tip shown.
  BOOL EndEdit(int row, LONG columnId, std::wstring_view text);
  // A key on the grid's current row; TRUE when the grid consumed it.
  BOOL OnKeyDown(UINT vk);
  CEditCnt& Container() { return cnt_; }

 private:
  // The values data set at the record of the grid row; null when none.
  db::Recordset* RecordOf(int row);
  void Write(int row, LONG status, const VARIANT& amount);
  CWyplatyGen_PpSpWartosci_Cnt cnt_{this};
};
class CWyplatyGenSheet : public ::ui::CPropertySheet {
 public:
  CWyplatyGenSheet(LONG mode, com::ComPtr<IUnknown> instance, LONG listId, LONG templateId, LONG paySetTemplateId,
                   ::ui::CWnd* parent = nullptr, UINT firstPage = 0, LONG watermark = -1);
  ~CWyplatyGenSheet() override;

  HRESULT GetSetupResult() const { return setup_; }
  LONG GetMode() const { return mode_; }
  const std::wstring& GetHelpTopic() const { return help_; }
  LONG GetWatermark() const { return watermark_; }
  com::ComPtr<IUnknown> GetActiveGenerator() const;
  IUnknown* GetInstance() const { return instance_.get(); }
  BOOL OnInitDialog() override;

  // Finish: the generation into a new report. TRUE ends the wizard.
  BOOL Finish(CWyplatyGen_PpBase& page);

  CWyplatyGen_PpSzLP& TemplatesPage() { return szlp_; }
  CWyplatyGen_PpNowaLP& NewListPage() { return nowaLP_; }
  CWyplatyGen_PpZP& PaySetsPage() { return mode_ == 1 ? zp3_ : zp1_; }
  CWyplatyGen_PpParam& ParamsPage() { return param_; }
  CWyplatyGen_PpChosen& ContractsPage() { return up_; }
  CWyplatyGen_PpChosen& ComponentsPage() { return sp_; }
  CWyplatyGen_PpSpWartosci& ValuesPage() { return spw_; }

 private:
  void Setup();
  template <class I>
  com::ComPtr<I> ActiveAs() const;

  com::ComPtr<IGeneratorWyplat0> g0_;
  com::ComPtr<IGeneratorWyplat1> g1_;
  com::ComPtr<IGeneratorWyplat2> g2_;
  com::ComPtr<IGeneratorWyplat3> g3_;
  com::ComPtr<IGeneratorWyplat4> g4_;
  HRESULT setup_ = S_OK;
  CWyplatyGen_PpSzLP szlp_;
  CWyplatyGen_PpNowaLP nowaLP_;
  CWyplatyGen_PpZP zp1_{false};
  CWyplatyGen_PpZP zp3_{true};
  CWyplatyGen_PpParam param_;
  CWyplatyGen_PpChosen up_{true};
  CWyplatyGen_PpChosen sp_{false};
  CWyplatyGen_PpSpWartosci spw_;
  com::ComPtr<IUnknown> instance_;
  LONG mode_;
  LONG listId_, templateId_, paySetTemplateId_;
  LONG watermark_;
  std::wstring help_;
};

// Registers the wizard's class id (IWyplatyGenWizard) in this process; the
// cookie for com::revoke_class.
DWORD RegisterGenerationWizard();
HRESULT CreateGenerationWizard(IUnknown* outer, REFIID riid, void** ppv);

template <class I>
com::ComPtr<I> CWyplatyGen_PpBase::Face() const {
  com::ComPtr<IUnknown> g = Generator();
  if (!g) return nullptr;
  com::ComPtr<I> face;
  const HRESULT hr = g->QueryInterface(iid_of<I>(), face.put_void());
  if (hr == E_NOINTERFACE) return nullptr;
  com::throw_if_failed(hr);
  return face;
}

}  // namespace payroll::genwizard
