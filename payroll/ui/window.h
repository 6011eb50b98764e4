// The pay-component window: a header (name, type, kind and the value of the
// current definition) over up to six pages: basic data, parameters,
// absences, costs (only when the host answers its cost-card feature), the
// definitions ("Wartości", while the type takes definitions) and the custom
// fields, always last.
//
// Every page reads and writes the component's rows by column and calls the
// component's properties. A handler that changes a property stores every
// page first, changes it, then loads every page again, so that the pages
// show the component's new state and recompute their enabled controls from
// the changeability marks of the type's row of UstawieniaTypuSkladnika.
//
// OK and Cancel are the tabbed object window's: OK stores the header and
// every page, validates the component and saves it.
#pragma once

#include <memory>

#include "base/object/custom.h"
#include "host/itf/instance.h"
#include "host/itf/parameters.h"
#include "base/service/propsheet.h"
#include "payroll/components/skladnik.h"
#include "payroll/ui/defpage.h"
#include "varimo/dlg_addbutton.h"

// The names of the cost coefficients 1 to 10 of the host's object.
struct IHostCostCoefficients : IUnknown {
  // 3: the name of coefficient n; S_FALSE (or a failure) when it has none.
  virtual HRESULT GetCoefficientName(LONG n, BSTR* name) = 0;

 protected:
  ~IHostCostCoefficients() = default;
};
PAVENTO_IID(IHostCostCoefficients, "{E87F0D1E-60A2-4BE5-8626-702A174187DD}");

namespace payroll::ui {

using components::CCoSkladnikPlacowyPQV;

namespace sp_ids {
// The window.
inline constexpr UINT kDialog = 2000, kPageArea = 2023;
inline constexpr UINT kNameLabel = 2192, kName = 2004, kType = 2242, kKind = 2246, kValueLabel = 2053;
inline constexpr UINT kAmount = 2011, kValueText = 2054;
// Basic data.
inline constexpr UINT kBasicPage = 2002;
inline constexpr UINT kPayer = 2029, kCycle = 2024, kDayAttributes = 2009, kHourAttributes = 2011;
inline constexpr UINT kVariability = 2027, kTaxable = 2008, kTaxExempt = 2010, kHealthUnlimited = 2012;
inline constexpr UINT kYouthExempt = 2013, kDescription = 2006, kPrintName = 2005, kInstitution = 2030;
inline constexpr UINT kAddInstitution = 2357;
// Parameters.
inline constexpr UINT kParamPage = 16639;
inline constexpr UINT kPEmRe = 2034, kPChWy = 2035, kPZdr = 2001, kPKwotaChor = 2283, kPKwotaUrl = 2033;
inline constexpr UINT kPJub = 2012, kPWholeMonths = 2023, kPOvertime = 2011, kPNoOvertimeBonus = 2017;
inline constexpr UINT kPNight = 2014, kPCopyright = 2015, kPSkipZero = 2013, kPAutoDeduction = 2016;
inline constexpr UINT kPNoCertificate = 2002, kPNoMinimum = 2003, kPNoGus = 2006;
// Absences.
inline constexpr UINT kAbsPage = 2004;
inline constexpr UINT kAbsTypes = 2007, kAReduce = 2002, kAEmRe = 2034, kAChWy = 2035, kAKwotaChor = 2283, kAZdr = 2006;
// Costs.
inline constexpr UINT kCostsPage = 30120;
inline constexpr UINT kFixedAllocation = 30255, kCostCardAllocation = 30256;
inline constexpr UINT kCostCentreLabel = 2382, kCostCentre = 2380, kAddCostCentre = 16695;
inline constexpr UINT kOrderLabel = 2383, kOrder = 2381, kCoefficientLabel = 2384, kCoefficient = 2030;
// Custom fields.
inline constexpr UINT kCustomPage = 16595, kCustomList = 30115;
}  // namespace sp_ids

// The host operations the window asks about.
inline constexpr LONG kOpOvertimeBonus = 43, kOpSalaryCertificate = 89, kOpTaxExemption = 106;
inline constexpr LONG kOpMinimumWage = 161, kOpGus = 198;

// The host classes the window creates by class id.
inline constexpr CLSID CLSID_HostCostCentre = make_guid("{674A141C-E412-4365-BA90-A4FAD14B463E}");
inline constexpr CLSID CLSID_HostCostCoefficients = make_guid("{00E5BB3E-9080-4DC1-9A89-A56C09B167DE}");



// The host's feature interfaces: the first switches the costs page and the
// hour-attribute check box on; either shows the grade-rate switch.
inline constexpr IID IID_HostFeatureCosts = iid_of<IHostRightsBypass>();
inline constexpr IID IID_HostFeatureGrade = iid_of<IHostKeyRouting>();
// The component's host instance: the one it was given, else its provider.
com::ComPtr<IUnknown> HostOf(CCoSkladnikPlacowyPQV& object);
// Whether the component's host instance answers the interface.
bool HostAnswers(CCoSkladnikPlacowyPQV& object, REFIID iid);

class CSkladnikPlacowyDlg;

// A page of the window: the component, its window and the shared steps.
class CSkladnikPlacowyPage : public CPtxObjectPropertyPage {
 public:
  CSkladnikPlacowyPage(CCoSkladnikPlacowyPQV& object, ::ui::DialogTemplate tmpl);
  CCoSkladnikPlacowyPQV& Object() const { return object_; }
  void SetWindow(CSkladnikPlacowyDlg* dlg) { dlg_ = dlg; }
  CSkladnikPlacowyDlg* Window() const { return dlg_; }

 protected:
  // Stores every page, runs the change, loads every page again.
  template <class F>
  void Change(F&& change);
  // The component row's fields (data set 0).
  CPtxFields Row() const;
  LONG Type() const;
  LONG Kind() const;
  bool Taxable() const;
  LONG Payer() const;
  // The changeability mark of the type's row (false for a type outside the table).
  bool Mark(components::TypeAttribute attribute) const;
  // The host switch of an operation: the warning icon beside the control, disabled when refused.
  bool Allowed(UINT control, LONG operation);
  void Enable(UINT control, bool on);

 private:
  CCoSkladnikPlacowyPQV& object_;
  CSkladnikPlacowyDlg* dlg_ = nullptr;
};

class CSkladnikPlacowyPP_Podst : public CSkladnikPlacowyPage {
 public:
  explicit CSkladnikPlacowyPP_Podst(CCoSkladnikPlacowyPQV& object);
  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void UpdateControlStates();
  void UpdateCycleControls();

 private:
  void OnTaxable();
  void OnTaxExempt();
  void OnPayer();
  void YouthBalloon();
  bool filled_ = false;
  CBroAddButton addInstitution_;
};

class CSkladnikPlacowyPP_Param : public CSkladnikPlacowyPage {
 public:
  explicit CSkladnikPlacowyPP_Param(CCoSkladnikPlacowyPQV& object);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void UpdateControlStates();
};

class CSkladnikPlacowyPP_Abs : public CSkladnikPlacowyPage {
 public:
  explicit CSkladnikPlacowyPP_Abs(CCoSkladnikPlacowyPQV& object);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  LONG CurrentAbsenceType() const { return absence_; }

 private:
  bool FindAbsenceRow();
  void LoadAbsenceRow(CPtxDataExchange& dx);
  void StoreAbsenceRow(CPtxDataExchange& dx);
  void UpdateControlStates();
  void OnAbsenceType();
  bool filled_ = false;
  LONG absence_ = 0;
};

class CSkladnikPlacowyPP_Koszty : public CSkladnikPlacowyPage {
 public:
  explicit CSkladnikPlacowyPP_Koszty(CCoSkladnikPlacowyPQV& object);
  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  void FillCoefficients();
  void OnFixedAllocation();
  void OnCostCardAllocation();
  bool filled_ = false;
  CBroAddButton addCostCentre_;
};

class CSkladnikPlacowyPP_PolaWlasne : public CSkladnikPlacowyPage {
 public:
  explicit CSkladnikPlacowyPP_PolaWlasne(CCoSkladnikPlacowyPQV& object);
  void OnLoadData(CPtxDataExchange& dx) override;
  CPolaWlasneCnt& Fields() { return fields_; }

 private:
  CPolaWlasneCnt fields_;
  bool made_ = false;
};

class CSkladnikPlacowyDlg : public CPtxObjectPropertyDlg {
 public:
  CSkladnikPlacowyDlg(CCoSkladnikPlacowyPQV& object, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"G_Okno_Skladnik_placowy"; }
  ~CSkladnikPlacowyDlg() override;

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL OnInitDialog() override;

  // The value header from the definitions (data set 1, position kept).
  void RefreshValueHeader();
  void SaveAllPages();
  void LoadAllPages();
  // Writes every default of the type's row when the component is new (or
  // nothing is loaded); a loaded or edited component is left as it is.
  void ApplyTypeDefaults(LONG type);

  CCoSkladnikPlacowyPQV& Object() const { return object_; }
  CSkladnikPlacowyPP_Podst basic;
  CSkladnikPlacowyPP_Param parameters;
  CSkladnikPlacowyPP_Abs absences;
  CSkladnikPlacowyPP_Koszty costs;
  CSkladnikPlacowyPP_Def definitions;
  CSkladnikPlacowyPP_PolaWlasne custom;
  bool HasCostsPage() const { return costsShown_; }

 private:
  void OnAmountChanged();
  void OnTypeChanged();
  void OnKindChanged();
  void OnNameChanged();
  int PageIndex(const CPtxObjectPropertyPage& page) const;
  void ShowDefinitionsPage(bool show);

  CCoSkladnikPlacowyPQV& object_;
  bool guard_ = true;   // the window itself writes the header amount
  bool filled_ = false;
  bool hadName_ = false;
  bool costsShown_ = false;
};

// The component's window hook: runs the window modally over the parent.
LONG RunSkladnikPlacowyDlg(CCoSkladnikPlacowyPQV& object, HWND parent);
// Puts the window behind the component's edit-dialog hook.
void InstallComponentWindow();

template <class F>
void CSkladnikPlacowyPage::Change(F&& change) {
  if (dlg_) dlg_->SaveAllPages();
  change();
  if (dlg_) dlg_->LoadAllPages();
}

}  // namespace payroll::ui
