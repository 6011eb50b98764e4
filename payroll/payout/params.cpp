/*
 * Holds what a payout is created from: the list and contract ids, a script runner, and either a
 * maker that is asked for the instance and month or a list of components with their values. The
 * getters check their out pointers and answer E_INVALIDARG for null. Components are added one by
 * one, then read back by count and index.
 */
#include "payroll/payout/params.h"

namespace payout {

HRESULT PayoutCreationData::GetIdLP(LONG* pVal) const {
  if (!pVal) return E_INVALIDARG;
  *pVal = id_lp_;
  return S_OK;
}

HRESULT PayoutCreationData::GetIdUmowy(LONG* pVal) const {
  if (!pVal) return E_INVALIDARG;
  *pVal = id_umowy_;
  return S_OK;
}

// The caller chooses through noRunner whether a missing runner is an error. A returned runner
// carries its own reference, which the caller releases.
HRESULT PayoutCreationData::GetRunner(IUnknown** pVal, HRESULT noRunner) const {
  if (!pVal) return E_INVALIDARG;
  *pVal = nullptr;
  if (!runner_) return noRunner;
  return runner_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pVal));
}

void PayoutCreationData::SetRunner(IUnknown* runner) {
  if (runner_.get() != runner) runner_ = runner;
}

HRESULT CCoWyplataPQVParam::get_IdZP(LONG* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = id_zp_;
  return S_OK;
}

// The old maker is dropped before the new one is queried, so a failed query leaves none. Null
// simply detaches.
HRESULT CCoWyplataPQVParam::putref_Instance(IUnknown* maker) {
  maker_.reset();
  if (!maker) return S_OK;
  return maker->QueryInterface(iid_of<IGeneratorWyplat_Base>(), maker_.put_void());
}

HRESULT CCoWyplataPQVParam::GetInstance(IUnknown** instance) {
  if (!instance) return E_INVALIDARG;
  *instance = nullptr;
  // A missing maker is an error here, while the month and the permission below fall back to 0 and
  // VARIANT_FALSE with S_OK.
  return maker_ ? maker_->GetInstance(instance) : E_POINTER;
}

HRESULT CCoWyplataPQVParam::GetMonth(DATE* month) {
  if (!month) return E_INVALIDARG;
  *month = 0;
  return maker_ ? maker_->GetMonth(month) : S_OK;
}

HRESULT CCoWyplataPQVParam::get_PozwolRozliczacECP(VARIANT_BOOL* allowed) {
  if (!allowed) return E_INVALIDARG;
  *allowed = VARIANT_FALSE;
  return maker_ ? maker_->get_PozwolRozliczacECP(allowed) : S_OK;
}

HRESULT CCoWyplataPQVParamSP::get_LiczbaSkladnikow(LONG* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = static_cast<LONG>(components_.size());
  return S_OK;
}

HRESULT CCoWyplataPQVParamSP::DodajSP(LONG lId, VARIANT_BOOL bDef, CY cyVal) {
  // Growing the vector can throw, and the guard keeps the exception from crossing the COM
  // boundary. A repeated id is kept as a further entry.
  return com::guard([&]() -> HRESULT {
    components_.push_back({lId, bDef, cyVal});
    return S_OK;
  });
}

// Indexes start at 0: with three components, 2 is the last valid one and 3 is refused. On failure
// no output is written.
HRESULT CCoWyplataPQVParamSP::DaneSP(LONG lIndex, LONG* pId, VARIANT_BOOL* pDef, CY* pVal) {
  if (lIndex < 0 || static_cast<size_t>(lIndex) >= components_.size()) return E_INVALIDARG;
  if (!pId || !pDef || !pVal) return E_INVALIDARG;
  const WYPS_INFO& w = components_[static_cast<size_t>(lIndex)];
  *pId = w.id;
  *pDef = w.bDef;
  *pVal = w.value;
  return S_OK;
}

HRESULT CreateWyplataParam(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoWyplataPQVParam>(outer, riid, ppv);
}

HRESULT CreateWyplataParamSP(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoWyplataPQVParamSP>(outer, riid, ppv);
}

}  // namespace payout
