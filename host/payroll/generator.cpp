/*
 * Answers the questions a payout asks while it is created, and drives that creation up to the
 * save. make_payout_generator copies a GeneratorSettings into a Generator, whose way decides which
 * interfaces it offers; its put methods change that copy alone. generate_payout hands the
 * generator to the payout's New within a transaction, commits it, and then calls Save. For the
 * chosen-components way the recordset must exist before the generator is made;
 * make_chosen_components creates it and add_chosen_component fills it.
 */
#include "host/payroll/generator.h"

#include <optional>

#include "base/object/connection.h"
#include "platform/db/transaction.h"

#include "host/payroll/components.h"
#include "payroll/generators/faces.h"

namespace host::payroll {

namespace {

// Converts explicitly because VARIANT_TRUE is -1, while a C++ true would become 1.
HRESULT give_bool(VARIANT_BOOL* out, bool on) {
  if (!out) return E_INVALIDARG;
  *out = on ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT give_long(LONG* out, LONG value) {
  if (!out) return E_INVALIDARG;
  *out = value;
  return S_OK;
}

class Generator : public com::Object<IGeneratorWyplat_Base, IGeneratorWyplat_FromZP, IGeneratorWyplat_FromSP,
                                     IGeneratorWyplat4, IHostCalculatorDay> {
 public:
  explicit Generator(const GeneratorSettings& s) : s_(s) {}

  // The answers depend on way and calculatorDay, which no method changes. COM requires this: an
  // interface granted or refused once must stay so for the object's life.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // A generator answers the interface of its way only.
    if (riid == iid_of<IGeneratorWyplat_FromZP>() && s_.way != GeneratorWay::PaySet) return no(ppv);
    if ((riid == iid_of<IGeneratorWyplat_FromSP>() || riid == iid_of<IGeneratorWyplat4>()) &&
        s_.way != GeneratorWay::ChosenComponents)
      return no(ppv);
    // A calculator without a day of its own refuses this interface, so get_Dzien is not reached
    // with the 0 that stands for the clock.
    if (riid == iid_of<IHostCalculatorDay>() && (s_.way != GeneratorWay::Calculator || s_.calculatorDay == 0))
      return no(ppv);
    return Object::QueryInterface(riid, ppv);
  }

  // IGeneratorWyplat_Base
  HRESULT get_IdBiezacegoObiektu(LONG* id) override {
    // The "current object" is the pay set in the pay-set way and the contract in the other two.
    return give_long(id, s_.way == GeneratorWay::PaySet ? s_.paySet : s_.contract);
  }
  HRESULT get_ScriptsRunner(IUnknown** runner) override {
    if (!runner) return E_INVALIDARG;
    // The caller receives a reference of its own and must release it, hence the AddRef.
    if (s_.runner) {
      *runner = s_.runner.get();
      (*runner)->AddRef();
    }
    return S_OK;
  }
  HRESULT get_IdListyPlac(LONG* id) override { return give_long(id, s_.list); }
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* allowed) override { return give_bool(allowed, s_.allowTimeRecords); }
  HRESULT putref_Instance(IUnknown* instance) override {
    instance_ = instance;
    return S_OK;
  }
  HRESULT put_IdListyPlac(LONG id) override {
    s_.list = id;
    return S_OK;
  }

  // IGeneratorWyplat4
  HRESULT put_IdUmowy(LONG id) override {
    s_.contract = id;
    return S_OK;
  }
  HRESULT get_IdUmowy(LONG* id) override { return give_long(id, s_.contract); }
  HRESULT put_Ekzo(IUnknown* runner) override {
    s_.runner = runner;
    return S_OK;
  }

  // IGeneratorWyplat_FromSP
  HRESULT get_WybraneSkladniki(IUnknown** recordset) override {
    if (!recordset) return E_INVALIDARG;
    *recordset = nullptr;
    if (!s_.chosen) return E_POINTER;
    // Hands out the stored recordset itself, not a copy, so its rows and cursor position are
    // shared with whoever filled it.
    return s_.chosen->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(recordset));
  }
  // The index follows the order given at GeneratorSettings::switches; each getter and its setter
  // must use the same one.
  HRESULT get_RozliczacECP(VARIANT_BOOL* on) override { return give_bool(on, s_.switches[0]); }
  HRESULT get_RozliczacNadgodziny(VARIANT_BOOL* on) override { return give_bool(on, s_.switches[1]); }
  HRESULT get_RozliczacAkordy(VARIANT_BOOL* on) override { return give_bool(on, s_.switches[2]); }
  HRESULT get_RozliczacProwizje(VARIANT_BOOL* on) override { return give_bool(on, s_.switches[3]); }
  HRESULT get_RozliczacNalPotr(VARIANT_BOOL* on) override { return give_bool(on, s_.switches[4]); }
  HRESULT get_RozliczacPotKom(VARIANT_BOOL* on) override { return give_bool(on, s_.switches[5]); }
  HRESULT put_RozliczacECP(VARIANT_BOOL on) override { return set(0, on); }
  HRESULT put_RozliczacNadgodziny(VARIANT_BOOL on) override { return set(1, on); }
  HRESULT put_RozliczacAkordy(VARIANT_BOOL on) override { return set(2, on); }
  HRESULT put_RozliczacProwizje(VARIANT_BOOL on) override { return set(3, on); }
  HRESULT put_RozliczacNalPotr(VARIANT_BOOL on) override { return set(4, on); }
  HRESULT put_RozliczacPotKom(VARIANT_BOOL on) override { return set(5, on); }
  HRESULT get_UzupelniacDoMinimalnej(VARIANT_BOOL* on) override { return give_bool(on, s_.switches[6]); }
  HRESULT put_UzupelniacDoMinimalnej(VARIANT_BOOL on) override { return set(6, on); }

  // IHostCalculatorDay
  HRESULT get_Dzien(DATE* day) override {
    if (!day) return E_INVALIDARG;
    *day = s_.calculatorDay;
    return S_OK;
  }

 private:
  // COM expects the output pointer to be null when an interface is refused.
  static HRESULT no(void** ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT set(int i, VARIANT_BOOL on) {
    // Any value other than VARIANT_FALSE switches on, so a caller passing 1 in place of -1 is
    // understood.
    s_.switches[static_cast<size_t>(i)] = on != VARIANT_FALSE;
    return S_OK;
  }
  // A copy of the settings, though runner and chosen are COM pointers, so those two objects stay
  // shared with the caller's settings.
  GeneratorSettings s_;
  com::ComPtr<IUnknown> instance_;
};

}  // namespace

com::ComPtr<IUnknown> make_payout_generator(const GeneratorSettings& settings) {
  // Checked here so that the failure comes at creation and not later, when a payout asks for the
  // components. A recordset without rows is accepted.
  if (settings.way == GeneratorWay::ChosenComponents && !settings.chosen)
    com::throw_error(E_INVALIDARG, L"a generator of chosen components needs its components");
  auto g = com::make<Generator>(settings);
  // Generator has several interface bases, each with its own IUnknown, so the conversion must name
  // one of them to be unambiguous.
  return com::ComPtr<IUnknown>(static_cast<IGeneratorWyplat_Base*>(g.get()));
}

// The list and contract start at 0 and are filled in through the put methods. The guard turns a
// thrown com_error into the returned HRESULT.
HRESULT create_chosen_components_generator(REFIID riid, void** ppv) {
  return com::guard([&]() -> HRESULT {
    GeneratorSettings s;
    s.way = GeneratorWay::ChosenComponents;
    s.chosen = make_chosen_components();
    return make_payout_generator(s)->QueryInterface(riid, ppv);
  });
}

HRESULT generate_payout(IUnknown* generator, IPtxItem* payout, IUnknown* provider) {
  if (!generator || !payout) return E_POINTER;
  // The variant borrows the generator without AddRef, so it must not be cleared with VariantClear,
  // and the caller must keep its reference until New returns.
  VARIANT creation;
  creation.vt = VT_UNKNOWN;
  creation.punkVal = generator;
  // The payout is made inside a transaction of the company's connection, so
  // that its many reads see one state of the database and take no lock
  // each; making it writes nothing. It is saved in its own transaction.
  com::ComPtr<db::Connection> c = pavento::FactoryConnection(provider);
  // Optional because without a connection from the provider New simply runs outside a transaction.
  std::optional<db::TransactionScope> reading;
  HRESULT hr = com::guard([&] {
    if (c) reading.emplace(*c);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  hr = payout->New(provider, creation);
  // Returning here destroys the transaction scope without a Commit, and Save is not reached.
  if (FAILED(hr)) return hr;
  if (reading) {
    hr = com::guard([&] {
      reading->Commit();
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    // Ends the scope before Save, which runs in a transaction of its own.
    reading.reset();
  }
  return payout->Save();
}

// The recordset has no connection behind it; its fields have to be appended before Open, which
// fixes the columns.
com::ComPtr<db::Recordset> make_chosen_components() {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"IdUmowy", db::adInteger);
  rs->Fields()->Append(L"IdSkladnika", db::adInteger);
  rs->Fields()->Append(L"Skladnik", db::adVarWChar, 100);
  rs->Fields()->Append(L"Status", db::adInteger);
  rs->Fields()->Append(L"Wartosc", db::adCurrency);
  rs->Open();
  return rs;
}

// The new row is pending until Update. CY holds ten-thousandths in int64, so 12.50 arrives as
// 125000 and is passed on unscaled.
void add_chosen_component(db::Recordset& rs, LONG contract, LONG component, const wchar_t* name, LONG status,
                          CY value) {
  rs.AddNew();
  rs.Fields()->Item(L"IdUmowy")->Value(com::Variant(int32_t{contract}));
  rs.Fields()->Item(L"IdSkladnika")->Value(com::Variant(int32_t{component}));
  rs.Fields()->Item(L"Skladnik")->Value(com::Variant(name));
  rs.Fields()->Item(L"Status")->Value(com::Variant(int32_t{status}));
  rs.Fields()->Item(L"Wartosc")->Value(com::Variant::currency(value.int64));
  rs.Update();
}

}  // namespace host::payroll
