// The chosen-components data sets of generators 2 and 4: the contracts, the
// components and the values (one row for each contract and component, how
// the component is valued in that contract's payout), in memory only; the
// adding and removing of contracts and components that keeps the values
// whole, and the loading of a pay-set template.
#pragma once

#include <array>

#include "payroll/generators/core.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace payroll::generators {

class ChosenTables {
 public:
  ChosenTables();
  // The three data sets with their fields, empty; made anew when prepared.
  HRESULT Prepare();
  bool Prepared() const;
  db::Recordset& contracts() { return *contracts_; }
  db::Recordset& components() { return *components_; }
  db::Recordset& values() { return *values_; }
  static HRESULT Give(db::Recordset& rs, IUnknown** out);

  // A contract of the vwPavUmowy view: refused when it has no start or
  // starts after the month's last day, or is chosen already; status 1 when
  // it ended before the month's first day.
  HRESULT AddContract(db::Connection& c, LONG id, DATE month);
  HRESULT AddComponent(db::Connection& c, LONG id);
  HRESULT RemoveContract(LONG id);
  HRESULT RemoveComponent(LONG id);
  HRESULT RemoveContracts();
  HRESULT RemoveComponents();
  // The components of a plb_SzablonZP template (one chosen already is
  // kept as it is) and its six switches into *switches.
  HRESULT LoadTemplate(db::Connection& c, LONG id, std::array<VARIANT_BOOL, 7>& switches);

 private:
  HRESULT AddValueRows(bool forContract, LONG id);
  HRESULT RemoveRows(db::Recordset& rs, LONG id, const wchar_t* valueField);
  // Every value row, then every row of the data set.
  HRESULT RemoveAll(db::Recordset& rows);

  com::ComPtr<db::Recordset> contracts_, components_, values_;
};

}  // namespace payroll::generators

namespace payroll::generators {

// IGeneratorWyplat_FromSP over the chosen-components data sets, for a
// generator Base that holds it among its faces: the contracts' start is
// compared with the generator's month; IsReady tells when the data sets may
// be read.
template <class Base>
class ChosenSource : public Base {
 public:
  ChosenSource() { this->scriptsWithoutDotNetCheck_ = true; }
  HRESULT get_Umowy(IUnknown** out) override { return GiveTable(out, &ChosenTables::contracts); }
  HRESULT get_Skladniki(IUnknown** out) override { return GiveTable(out, &ChosenTables::components); }
  HRESULT get_WybraneSkladniki(IUnknown** out) override { return GiveTable(out, &ChosenTables::values); }
  HRESULT DodajUmowe(LONG id) override {
    if (!tables_.Prepared() || !this->connection_) return E_FAIL;
    return tables_.AddContract(*this->connection_, id, this->month_);
  }
  HRESULT UsunUmowe(LONG id) override { return tables_.RemoveContract(id); }
  HRESULT UsunUmowy() override { return tables_.RemoveContracts(); }
  HRESULT DodajSkladnik(LONG id) override {
    if (!tables_.Prepared() || !this->connection_) return E_FAIL;
    return tables_.AddComponent(*this->connection_, id);
  }
  HRESULT UsunSkladnik(LONG id) override { return tables_.RemoveComponent(id); }
  HRESULT UsunSkladniki() override { return tables_.RemoveComponents(); }
  HRESULT get_RozliczacECP(VARIANT_BOOL* on) override { return Switch(0, on); }
  HRESULT get_RozliczacNadgodziny(VARIANT_BOOL* on) override { return Switch(1, on); }
  HRESULT get_RozliczacAkordy(VARIANT_BOOL* on) override { return Switch(2, on); }
  HRESULT get_RozliczacProwizje(VARIANT_BOOL* on) override { return Switch(3, on); }
  HRESULT get_RozliczacNalPotr(VARIANT_BOOL* on) override { return Switch(4, on); }
  HRESULT get_RozliczacPotKom(VARIANT_BOOL* on) override { return Switch(5, on); }
  HRESULT get_UzupelniacDoMinimalnej(VARIANT_BOOL* on) override { return Switch(6, on); }
  HRESULT put_RozliczacECP(VARIANT_BOOL on) override { return Set(0, on); }
  HRESULT put_RozliczacNadgodziny(VARIANT_BOOL on) override { return Set(1, on); }
  HRESULT put_RozliczacAkordy(VARIANT_BOOL on) override { return Set(2, on); }
  HRESULT put_RozliczacProwizje(VARIANT_BOOL on) override { return Set(3, on); }
  HRESULT put_RozliczacNalPotr(VARIANT_BOOL on) override { return Set(4, on); }
  HRESULT put_RozliczacPotKom(VARIANT_BOOL on) override { return Set(5, on); }
  HRESULT put_UzupelniacDoMinimalnej(VARIANT_BOOL on) override { return Set(6, on); }
  HRESULT get_IdSzablonuZP(VARIANT* id) override {
    if (!id) return E_INVALIDARG;
    VariantInit(id);
    return VariantCopy(id, &paySetTemplate_);
  }
  HRESULT put_IdSzablonuZP(VARIANT id) override {
    paySetTemplate_ = com::Variant(id);
    if (id.vt != VT_I4 || id.lVal <= 0) return S_OK;
    if (!tables_.Prepared() || !this->connection_) return E_FAIL;
    return tables_.LoadTemplate(*this->connection_, id.lVal, switches_);
  }

 protected:
  virtual bool IsReady() const = 0;
  ChosenTables tables_;

 private:
  HRESULT GiveTable(IUnknown** out, db::Recordset& (ChosenTables::*table)()) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!IsReady()) return E_FAIL;
    return ChosenTables::Give((tables_.*table)(), out);
  }
  HRESULT Switch(size_t i, VARIANT_BOOL* on) const {
    if (!on) return E_INVALIDARG;
    *on = switches_[i];
    return S_OK;
  }
  HRESULT Set(size_t i, VARIANT_BOOL on) {
    switches_[i] = on != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  std::array<VARIANT_BOOL, 7> switches_{};
  com::Variant paySetTemplate_;
};

}  // namespace payroll::generators
