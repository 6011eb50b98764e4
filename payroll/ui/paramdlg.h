// The edit windows of the payroll parameters, each behind its object's
// show-dialog hook. A control whose host operation is not allowed is locked
// with the host's reason beside it, and so is its spin. The spins of the
// years, the insured count and the first overtime hours step within the
// ranges OK checks.
//
// CParamWyplatDlg: how the earlier months of the holiday-pay base are chosen
// (gp_SpNalPodstWynUrl; operation 48).
// CParamPqvDlg: the company switches. While payouts exist the first payout's
// month and year are locked, while payouts or bills exist the start year;
// years are 2005 to 2100; OK without a month or a year of the first payout
// is refused at the month. A changed date tells that the opening data will
// be re-based when the parameters are saved.
// CParamCzasPracyDlg: the working-time parameters; night hours counted from
// the higher of the two rates (value 2) need operation 136.
// CParamStalePlacoweDlg: the salary constants on a day ("Pokaż" shows those
// of another day), each edited in the rates service's editor, and the
// apprentice switch. OK stores the edited rates and the record in one
// transaction, or nothing ("Błąd zapisu parametrów." when the rates fail);
// "Anuluj" stores no rate.
#pragma once

#include <memory>

#include "base/service/objectdlg.h"
#include "base/service/ratebinder.h"
#include "payroll/params/params.h"

namespace payroll::ui {

inline constexpr LONG kOpHolidayBaseMethod = 48;

class CParamWyplatDlg : public CPtxObjectDlg {
 public:
  static constexpr UINT kDialog = 30116, kStrip = 2023, kMethod = 2003;
  CParamWyplatDlg(params::CCoParametryNaliczaniaWyplat& object, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Parametry_naliczania_wynagrodzen"; }
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  params::CCoParametryNaliczaniaWyplat& object_;
};

// One control of a parameter window bound to a column of the record.
struct ParamBinding {
  UINT id;
  ::ui::Kind kind;  // Edit, CurrencyEdit, ComboBox, Button (a check box)
  const wchar_t* label;
  const wchar_t* column;
  VARTYPE vt;                                   // the VARIANT type written
  int (*fill)(CPtxDataExchange&, UINT);         // a list's items; null for others
  LONG right;                                   // the host operation; 0 none
  UINT spin = 0;                                // an edit's spin control; 0 none
};

// The window of a parameter object bound by a table of controls.
class CParamTableDlg : public CPtxObjectDlg {
 public:
  CParamTableDlg(IUnknown* object, ::ui::DialogTemplate tmpl, ::ui::CWnd* parent, const ParamBinding* rows,
                 size_t count);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 protected:
  IUnknown* Provider() const { return provider_.get(); }
  // Whether the control is saved (a locked date is left as it is stored).
  virtual bool Saves(UINT) const { return true; }

 private:
  const ParamBinding* rows_;
  size_t count_;
  com::ComPtr<IUnknown> provider_;
};

class CParamPqvDlg : public CParamTableDlg {
 public:
  static constexpr UINT kDialog = 16671, kStartYear = 2024, kMonth = 2344, kYear = 2025, kInsured = 2026,
                        kBankHidden = 2003, kPaidAbsences = 2007, kCostsMainOnly = 2008, kCoFinancing = 2214,
                        kStartYearSpin = 2120, kYearSpin = 2121, kInsuredSpin = 2122;
  static constexpr LONG kFirstYear = 1900, kLastYear = 2100, kMaxInsured = 32767;
  CParamPqvDlg(params::CCoParametryPavento& object, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Parametry_Pavento"; }
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 protected:
  bool Saves(UINT id) const override;

 private:
  void DatesChanged();
  void Tell(const wchar_t* text);

  params::CCoParametryPavento& object_;
  bool loaded_ = false;
};

class CParamCzasPracyDlg : public CParamTableDlg {
 public:
  static constexpr UINT kDialog = 2051, kNightBasis = 2014, kFirstHours = 2394, kFirstHoursSpin = 2395;
  static constexpr LONG kMaxFirstHours = 24;
  static constexpr LONG kOpHigherNightRate = 136, kHigherNightRate = 2;
  CParamCzasPracyDlg(params::CCoParametryCzasuPracy& object, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Parametry_czasu_pracy"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  void NightBasisChosen();
  // The host's refusal of operation 136 (empty when it is allowed).
  std::wstring HigherNightRateRefusal() const;
};

class CParamStalePlacoweDlg : public CPtxObjectDlg {
 public:
  static constexpr UINT kDialog = 16672, kDate = 1122, kShow = 2263, kApprentices = 2429;
  CParamStalePlacoweDlg(params::CCoParametryStalePlacowe& object, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Stale_placowe"; }
  ~CParamStalePlacoweDlg() override;
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The edited rates and the record in one transaction.
  HRESULT OnUpdate() override;
  // "Błąd zapisu parametrów." when the rates could not be stored.
  PtxErrorList ObjectErrors(HRESULT hr, REFIID iid) override;
  CRateControlsBinder& Binder() { return *binder_; }

 private:
  void OnShow();
  void OnRateControl(UINT id);

  std::unique_ptr<CRateControlsBinder> binder_;
  com::ComPtr<IUnknown> provider_;
  DATE date_;
  bool ratesFailed_ = false;
};

// The rows of the salary constants' controls, in the window's order.
extern const PTX_RATE_CONTROL kSalaryConstantRows[17];

// Puts the windows behind the parameter objects' show-dialog hooks.
void InstallParamWyplatDialog();
void InstallParamDialogs();

}  // namespace payroll::ui
