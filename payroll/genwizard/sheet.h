// The payout generation wizard CWyplatyGenSheet: one generator of each kind
// inside, a mode that picks the generator it drives, its pages and its help
// topic, and Finish that runs the generation into a new report and shows it.
//
// Modes: 0 a new list from contract pay sets (generator 1; the new-list page
// and the pay-set page), 1 pay sets into an existing list (generator 3; the
// pay-set page), 9 the lists of a month from the marked list templates
// (generator 0; the template page). Modes 2 and 3 (chosen pay components)
// are not offered yet: their set-up fails with E_NOTIMPL. Any other mode has
// no page and no active generator.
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
#include "platform/ui/sheet.h"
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
}  // namespace ctl

// The help topics of the modes.
const wchar_t* HelpTopicOf(LONG mode);

class CWyplatyGenSheet;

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
  void Report(HRESULT hr, HWND owner = nullptr, IUnknown* object = nullptr, REFIID iid = IID_NULL) const;
  void SetButtons(DWORD flags);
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

 private:
  void Setup();
  template <class I>
  com::ComPtr<I> ActiveAs() const;

  com::ComPtr<IGeneratorWyplat0> g0_;
  com::ComPtr<IGeneratorWyplat1> g1_;
  com::ComPtr<IUnknown> g2_;
  com::ComPtr<IGeneratorWyplat3> g3_;
  com::ComPtr<IGeneratorWyplat4> g4_;
  HRESULT setup_ = S_OK;
  CWyplatyGen_PpSzLP szlp_;
  CWyplatyGen_PpNowaLP nowaLP_;
  CWyplatyGen_PpZP zp1_{false};
  CWyplatyGen_PpZP zp3_{true};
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
