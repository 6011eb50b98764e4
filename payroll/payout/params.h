// The creation-parameter objects of a payout: CCoWyplataPQVParam (list,
// contract, pay-set template) and CCoWyplataPQVParamSP (list, contract and
// an explicit list of components with their values); both hold a prepared
// script runner.
#pragma once

#include <vector>

#include "payroll/generators/faces.h"
#include "payroll/payout/faces.h"
#include "platform/com/object.h"

namespace payout {

// List and contract ids and the runner, shared by both objects.
class PayoutCreationData {
 public:
  HRESULT GetIdLP(LONG* pVal) const;
  HRESULT GetIdUmowy(LONG* pVal) const;
  void SetIdLP(LONG v) { id_lp_ = v; }
  void SetIdUmowy(LONG v) { id_umowy_ = v; }
  // The runner's IUnknown; noRunner is the result without one.
  HRESULT GetRunner(IUnknown** pVal, HRESULT noRunner) const;
  void SetRunner(IUnknown* runner);

 private:
  LONG id_lp_ = 0;
  LONG id_umowy_ = 0;
  com::ComPtr<IUnknown> runner_;
};

// Also a pay-set generator's face to the payout it is given to: the list,
// the pay set as the current object, the runner, and the month and
// time-record answers of the generator that made it (attached through
// putref_Instance; without one the month is 0 and time records are refused).
class CCoWyplataPQVParam final
    : public com::Object<IWyplataPQVParam, IGeneratorWyplat_Base, IGeneratorWyplat_FromZP> {
 public:
  // IGeneratorWyplat_Base
  HRESULT putref_Instance(IUnknown* maker) override;
  HRESULT GetInstance(IUnknown** instance) override;
  HRESULT get_IdBiezacegoObiektu(LONG* id) override { return get_IdZP(id); }
  HRESULT get_IdListyPlac(LONG* id) override { return get_IdLP(id); }
  HRESULT put_IdListyPlac(LONG id) override { return put_IdLP(id); }
  HRESULT GetMonth(DATE* month) override;
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* allowed) override;

  // IWyplataPQVParam
  HRESULT get_IdLP(LONG* pVal) override { return data_.GetIdLP(pVal); }
  HRESULT put_IdLP(LONG value) override { return data_.SetIdLP(value), S_OK; }
  HRESULT get_IdUmowy(LONG* pVal) override { return data_.GetIdUmowy(pVal); }
  HRESULT put_IdUmowy(LONG value) override { return data_.SetIdUmowy(value), S_OK; }
  HRESULT get_IdZP(LONG* pVal) override;
  HRESULT put_IdZP(LONG value) override { return id_zp_ = value, S_OK; }
  // S_FALSE and null without a runner.
  HRESULT get_ScriptsRunner(IUnknown** pVal) override { return data_.GetRunner(pVal, S_FALSE); }
  HRESULT put_ScriptsRunner(IUnknown* value) override { return data_.SetRunner(value), S_OK; }

 private:
  PayoutCreationData data_;
  LONG id_zp_ = 0;
  com::ComPtr<IGeneratorWyplat_Base> maker_;
};

// One explicit component: id, definition switch and value.
struct WYPS_INFO {
  LONG id;
  VARIANT_BOOL bDef;
  CY value;
};

class CCoWyplataPQVParamSP final : public com::Object<IWyplataPQVParamSP> {
 public:
  HRESULT get_IdLP(LONG* pVal) override { return data_.GetIdLP(pVal); }
  HRESULT put_IdLP(LONG value) override { return data_.SetIdLP(value), S_OK; }
  HRESULT get_IdUmowy(LONG* pVal) override { return data_.GetIdUmowy(pVal); }
  HRESULT put_IdUmowy(LONG value) override { return data_.SetIdUmowy(value), S_OK; }
  HRESULT get_LiczbaSkladnikow(LONG* pVal) override;
  // E_POINTER without a runner.
  HRESULT get_ScriptsRunner(IUnknown** pVal) override { return data_.GetRunner(pVal, E_POINTER); }
  HRESULT put_ScriptsRunner(IUnknown* value) override { return data_.SetRunner(value), S_OK; }
  HRESULT DodajSP(LONG lId, VARIANT_BOOL bDef, CY cyVal) override;
  HRESULT DaneSP(LONG lIndex, LONG* pId, VARIANT_BOOL* pDef, CY* pVal) override;

 private:
  PayoutCreationData data_;
  std::vector<WYPS_INFO> components_;
};

HRESULT CreateWyplataParam(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateWyplataParamSP(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payout
