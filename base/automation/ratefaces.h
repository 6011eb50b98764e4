// The rate properties of a static face: a statutory rates service of the
// face's own (made with the face; a face whose service cannot be made is not
// made), a rate handed out and taken as its dated value list (IRateValueList),
// and the save that stores the replaced lists together with the face's record.
//
// A rate's get and put put the rate name and the connection of the face's
// host instance into the service first; the service's failures are returned
// as they are (E_POINTER without a service, a service that gave no list, or
// a null out). Replaced lists stay in the service until the face saves.
//
// SaveWithRates validates the record first (nothing is stored when it
// fails), then, in one transaction on the object's connection (a savepoint
// in the caller's when one is open), commits the service and saves the
// record. The first failure rolls both back and is returned; the replaced
// lists are then given back to the service, so that a later save stores
// them again.
#pragma once

#include <functional>
#include <span>

#include "base/automation/static.h"
#include "host/itf/rates.h"

namespace qva {

// The service (context 0x17, OleRun, the rates interface); null when it
// lacks the rates interface. Any other failure is raised as com_error.
com::ComPtr<IStatutoryRates> MakeRatesService();

HRESULT GetRateList(IStatutoryRates* rates, QVE::IObject* face, const wchar_t* name, IDispatch** out);
HRESULT PutRateList(IStatutoryRates* rates, QVE::IObject* face, const wchar_t* name, IDispatch* list);

// The steps of SaveWithRates after the validation: names are the rates the
// face offers (their lists are kept to be given back on a failure); save
// saves the record inside the transaction.
HRESULT CommitRatesWithRecord(IStatutoryRates* rates, IUnknown* object, std::span<const wchar_t* const> names,
                              const std::function<HRESULT()>& save);

template <class T, class Itf, class Biz>
class RateFace : public _ObiektImpl<T, Itf, Biz> {
  using Base = _ObiektImpl<T, Itf, Biz>;

 public:
  // A face whose service cannot be made is not made, unless made with
  // required false: its rate properties and save then fail with E_POINTER.
  explicit RateFace(bool required = true) {
    try {
      rates_ = MakeRatesService();
    } catch (const com::com_error&) {
      if (required) throw;
    }
  }

 protected:
  HRESULT GetRate(const wchar_t* name, IDispatch** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return entry(static_cast<T&>(*this), [&] { return GetRateList(rates_.get(), this, name, out); });
  }
  HRESULT PutRate(const wchar_t* name, IDispatch* list) {
    return entry(static_cast<T&>(*this), [&] { return PutRateList(rates_.get(), this, name, list); });
  }
  HRESULT SaveWithRates(std::span<const wchar_t* const> names) {
    return entry(static_cast<T&>(*this), [&]() -> HRESULT {
      if (!rates_) return E_POINTER;
      IUnknown* object = this->qva_object();
      HRESULT hr = BeginEdit(object, T::qva_iid(), EditCheck::face);
      if (FAILED(hr)) return hr;
      hr = ObjectRef(object).item->Validate();
      if (FAILED(hr)) return hr;
      return CommitRatesWithRecord(rates_.get(), object, names, [&] { return Base::Save(); });
    });
  }
  IStatutoryRates* Rates() const { return rates_.get(); }

 private:
  com::ComPtr<IStatutoryRates> rates_;
};

}  // namespace qva
