// Test fixtures of the payout generators: a company database with a user and
// a payroll period, list templates, employees with contracts and pay sets,
// the host instance over it, the list, numbering, generator and report
// classes in the program's class table, and a payout class that records
// what it read of the generator and can be told to fail, or to fail half-way
// through its save, per pay set.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/object/connection.h"
#include "host/accounting/accounting.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/numbering/numbering.h"
#include "host/payroll/calls.h"
#include "host/payroll/records.h"
#include "payroll/generators/faces.h"
#include "payroll/generators/generators.h"
#include "payroll/generators/report.h"
#include "varimo/errors.h"
#include "payroll/lists/faces.h"
#include "payroll/lists/register.h"
#include "payroll/payout/faces.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/object.h"

namespace payroll::generators::testing {

using com::Bstr;
using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

inline DATE Day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}
// The quotes are part of the result, so it can be pasted into SQL text: SqlDay(2025, 3, 7) gives
// '2025-03-07 00:00:00', 21 characters in a buffer of 40.
inline std::wstring SqlDay(int y, int m, int d) {
  wchar_t t[40];
  swprintf(t, 40, L"'%04d-%02d-%02d 00:00:00'", y, m, d);
  return t;
}

// What a payout does in New, Validate and Save, by its pay set.
struct PayoutBehaviour {
  // The defaults describe a payout that succeeds, so a test lists just the pay sets that should
  // fail.
  HRESULT newResult = S_OK;
  HRESULT validateResult = S_OK;
  HRESULT saveResult = S_OK;
  // Matters only together with a failing saveResult; with a successful one the row is written
  // either way.
  bool halfSave = false;  // writes its row, then fails with saveResult
};
// What a payout read of its generator.
struct PayoutMade {
  // source is the generator's current object: a pay set's id, or the contract's id when the payout
  // is made of chosen components.
  LONG list = 0, source = 0;
  bool runner = false, fromZp = false, ownTransaction = true;
  bool fromSp = false;
  // of chosen components: the value rows of its contract in order, as
  // "component:name:status:amount" (the amount only for status 1), and the
  // seven switches as seven 0s and 1s
  std::vector<std::wstring> values;
  std::wstring switches;
};

// Writes t_Wyplata (tw_Lista, tw_Zrodlo) on the provider's connection.
class FakePayout final : public com::Object<IPtxItem> {
 public:
  // Static, because the generators create the payouts through the class table and a test has no
  // pointer to them. The key is the source id. SetUp clears both containers, or one test would see
  // the payouts of another.
  static inline std::map<LONG, PayoutBehaviour> behaviours;
  // One entry for each New that got as far as reading the generator, in the order of the calls,
  // those told to fail included.
  static inline std::vector<PayoutMade> made;

  // Reads all it needs from the generator while New runs and keeps just the provider, which Save
  // needs for its connection.
  HRESULT New(IUnknown* provider, VARIANT creation) override {
    provider_ = provider;
    if (creation.vt != VT_UNKNOWN || !creation.punkVal) return E_INVALIDARG;
    ComPtr<IGeneratorWyplat_Base> g = ComPtr<IUnknown>(creation.punkVal).query<IGeneratorWyplat_Base>();
    if (!g) return E_NOINTERFACE;
    g->get_IdListyPlac(&me_.list);
    g->get_IdBiezacegoObiektu(&me_.source);
    ComPtr<IUnknown> runner;
    g->get_ScriptsRunner(runner.put());
    me_.runner = static_cast<bool>(runner);
    // Which interfaces the creation object answers to tells the kinds of generator apart, so a
    // test can check which kind made the payout.
    me_.fromZp = static_cast<bool>(ComPtr<IUnknown>(creation.punkVal).query<IGeneratorWyplat_FromZP>());
    if (auto sp = ComPtr<IUnknown>(creation.punkVal).query<IGeneratorWyplat_FromSP>()) ReadChosen(*sp);
    // Takes the setting as it stands when New is called, so SetOwnTransaction has to come before
    // New to show up here.
    me_.ownTransaction = own_;
    // Recorded before the told result is looked up, so that a payout whose New fails still appears
    // in the list.
    made.push_back(me_);
    // A source without an entry gets a default one here, which means success in all three steps.
    b_ = behaviours[me_.source];
    // New leaves a description with its error, while Validate and Save fail with the bare code; a
    // test can thus check the report's text in both cases.
    if (FAILED(b_.newResult)) return com::set_error_info(b_.newResult, L"New failed");
    return b_.newResult;
  }
  HRESULT Validate() override { return b_.validateResult; }
  HRESULT Save() override {
    // A plain failure writes nothing. With halfSave the row goes in first and the error comes
    // after: for E_FAIL the row is there until the generator rolls back its savepoint, so counting
    // t_Wyplata shows whether it did.
    if (FAILED(b_.saveResult) && !b_.halfSave) return b_.saveResult;
    // The row must go through the provider's connection, since only there does it belong to the
    // generator's transaction and vanish with it.
    auto c = pavento::RequireFactoryConnection(provider_.get());
    c->Execute(L"INSERT INTO t_Wyplata (tw_Lista, tw_Zrodlo) VALUES (?, ?)",
               {Variant(int32_t{me_.list}), Variant(int32_t{me_.source})});
    return b_.saveResult;
  }
  HRESULT SetOwnTransaction(LONG on) override {
    own_ = on != 0;
    return S_OK;
  }
  // The methods that answer E_NOTIMPL make a test fail visibly if a generator starts to call them
  // on a new payout.
  HRESULT Load(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return E_NOTIMPL; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return E_NOTIMPL; }
  HRESULT CanDelete() override { return E_NOTIMPL; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG* s) override {
    *s = 1;
    return S_OK;
  }
  HRESULT GetKeptText(BSTR* t) override {
    *t = nullptr;
    return S_OK;
  }

 private:
  void ReadChosen(IGeneratorWyplat_FromSP& sp) {
    me_.fromSp = true;
    // The order of these calls is the order of the digits that tests compare: with just the first
    // and the last switch on, the text is 1000001.
    VARIANT_BOOL on[7] = {};
    sp.get_RozliczacECP(&on[0]);
    sp.get_RozliczacNadgodziny(&on[1]);
    sp.get_RozliczacAkordy(&on[2]);
    sp.get_RozliczacProwizje(&on[3]);
    sp.get_RozliczacNalPotr(&on[4]);
    sp.get_RozliczacPotKom(&on[5]);
    sp.get_UzupelniacDoMinimalnej(&on[6]);
    for (VARIANT_BOOL b : on) me_.switches += b ? L"1" : L"0";
    ComPtr<IUnknown> unk;
    // Without a recordset the values stay empty, but the switches read above are kept.
    if (FAILED(sp.get_WybraneSkladniki(unk.put())) || !unk) return;
    auto rs = unk.query<db::Recordset>();
    // The recordset holds the rows of several contracts; the filter narrows it to the contract
    // that is the current source.
    rs->Filter(Variant(L"IdUmowy=" + std::to_wstring(me_.source)));
    // MoveFirst on an empty ADO recordset is an error, and BOF together with EOF is the test for
    // empty.
    if (!(rs->BOF() && rs->EndOfFile()))
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
        auto f = rs->Fields();
        const LONG status = f->Item(L"Status")->Value().to_long();
        // The amount is added just for status 1: component 12 named Premia gives 12:Premia:0 with
        // status 0, and a fourth part follows with status 1.
        me_.values.push_back(f->Item(L"IdSkladnika")->Value().to_wstring() + L":" +
                             f->Item(L"Skladnik")->Value().to_wstring() + L":" + std::to_wstring(status) +
                             (status == 1 ? L":" + f->Item(L"Wartosc")->Value().to_wstring() : L""));
      }
    rs->Filter(Variant(L""));
  }

  ComPtr<IUnknown> provider_;
  PayoutMade me_;
  PayoutBehaviour b_;
  // True until told otherwise, so a generator that forgets SetOwnTransaction shows up as
  // ownTransaction in the record.
  bool own_ = true;
};

// One row of the report: Opis, Wynik.
using ReportRows = std::vector<std::pair<std::wstring, std::wstring>>;

class GeneratorFixture : public ::testing::Test {
 protected:
  // The classes are registered once for the suite, while the database and the instance are made
  // anew for each test.
  static void SetUpTestSuite() {
    host::data::install();
    // Assigned and not appended, so the vector starts afresh; the other cookies are added behind
    // it for TearDownTestSuite to revoke.
    cookies = payroll::lists::register_list_classes();
    for (DWORD c : register_generator_classes()) cookies.push_back(c);
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::accounting::register_accounting());
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
  }
  static inline std::vector<DWORD> cookies;

  // Puts back the state that outlives a test, then fills the rows the instance is to work on
  // before it is opened.
  void SetUp() override {
    SetErrorInfo(0, nullptr);  // no description left by an earlier case
    FakePayout::behaviours.clear();
    FakePayout::made.clear();
    hp::clear_calls();
    hp::clear_failures();
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"CREATE TABLE t_Wyplata (tw_Lista int, tw_Zrodlo int)");
    // The starting period is March 2025 with switch A on and B off; a test that needs another
    // calls period again.
    period(2025, 3, true, false);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    hp::clear_failures();
    // Zero means that the test did not call FakePayouts and there is nothing to revoke. Left
    // registered, the fake would stand in for the payout class in later tests.
    if (payout_cookie) com::revoke_class(payout_cookie);
    payout_cookie = 0;
    instance.reset();
  }
  // The payouts made by FakePayout.
  void FakePayouts() {
    // Call it at most once in a test: one cookie is kept, and a second call would overwrite the
    // first.
    payout_cookie = com::register_class(payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<FakePayout>(nullptr, r, p);
    });
  }

  void exec(const std::wstring& sql, const std::vector<Variant>& params = {}) {
    if (params.empty()) connection->Execute(sql, nullptr, db::adExecuteNoRecords);
    else connection->Execute(sql, params);
  }
  Variant scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    // No row gives an empty Variant rather than an error.
    return rs->EndOfFile() ? Variant() : Variant(rs->Fields()->Item(LONG{0})->Value());
  }
  LONG count(const std::wstring& sql) { return scalar(sql).to_long(); }
  std::wstring text(const std::wstring& sql) {
    const Variant v = scalar(sql);
    // A NULL and a missing row both read as (null), so a test that must tell them apart has to
    // count the rows as well.
    return v.is_empty_or_null() ? L"(null)" : v.to_wstring();
  }
  void period(LONG y, LONG m, bool a, bool b) {
    // The old row is deleted first, so the table holds one period with id 1 however often a test
    // calls this.
    exec(L"DELETE FROM host_OkresPlacowy");
    exec(L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) VALUES "
         L"(1, ?, ?, ?, ?)",
         {Variant(int32_t{y}), Variant(int32_t{m}), Variant(int32_t{a ? 1 : 0}), Variant(int32_t{b ? 1 : 0})});
  }
  void refuse(LONG kind, LONG number) {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (?, ?, 0)",
         {Variant(int32_t{kind}), Variant(int32_t{number})});
  }
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  // A list template: number format 5, name format 6, the day codes given.
  void Template(LONG id, const wchar_t* name, LONG payCode, LONG contributionsCode, LONG advancesCode,
                const Variant& category = Variant::null()) {
    exec(L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa, slp_Opis, slp_IdKategorii, slp_IdSzablonuNazwyLP, "
         L"slp_IdSzablonuNumeruLP, slp_DataWyplaty, slp_DataPrzekazaniaSkladek, slp_DataPrzekazaniaZaliczek) VALUES "
         L"(?, ?, ?, ?, 6, 5, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(name), Variant(std::wstring(L"Opis ") + name), category,
          Variant(int32_t{payCode}), Variant(int32_t{contributionsCode}), Variant(int32_t{advancesCode})});
  }
  // An employee with a contract from the day given and its pay set of the
  // template (0: none); the pay set's id is the contract's.
  LONG PaySet(const wchar_t* surname, LONG templateId, DATE from = 0) {
    hp::EmployeeData e;
    e.first_name = L"Jan";
    e.surname = surname;
    e.born = hp::day_of(Day(1985, 5, 10));
    const LONG employee = hp::add_employee(*connection, e);
    hp::ContractData k;
    k.employee = employee;
    // The counter belongs to the fixture object, which is new for each test, so the numbers start
    // at U/1 every time.
    k.number = L"U/" + std::to_wstring(++contracts);
    // Zero stands for 1 January 2024, which is before the starting period, so such a contract is
    // already running in March 2025.
    k.from = hp::day_of(from ? from : Day(2024, 1, 1));
    const LONG id = hp::add_contract(*connection, k);
    // The same id for contract and pay set lets a test pass the returned number to Terminated as a
    // contract and to NotPaidIn as a pay set. It works because each contract gets one set here.
    exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa, upz_IdSzablonuLP) VALUES (?, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{id}), Variant(L"Zestaw " + std::to_wstring(id)),
          templateId ? Variant(int32_t{templateId}) : Variant::null()});
    return id;
  }
  void Terminated(LONG contract, const std::wstring& sqlDay) {
    // The day is pasted into the statement as it is, so it must come with its quotes, as SqlDay
    // gives it.
    exec(L"UPDATE plb_Umowa SET up_DataRozwiazania = " + sqlDay + L" WHERE up_Id = " + std::to_wstring(contract));
  }
  void NotPaidIn(LONG paySet, int month) {
    // The month is part of the column name and must be 1 to 12: NotPaidIn(5, 3) sets
    // upz_McWyplacania3 to 0 for pay set 5.
    exec(L"UPDATE plb_UmowaZestaw SET upz_McWyplacania" + std::to_wstring(month) + L" = 0 WHERE upz_Id = " +
         std::to_wstring(paySet));
  }

  // The pay-set data set's rows as "id:status".
  static std::vector<std::wstring> PaySetStatuses(IGeneratorWyplat_FromZP& zp) {
    std::vector<std::wstring> out;
    ComPtr<IUnknown> unk;
    EXPECT_EQ(zp.GetPaySets(unk.put()), S_OK);
    auto rs = unk.query<db::Recordset>();
    if (!rs) return out;
    // The cursor may stand anywhere when the recordset arrives, so it is moved to the start, but
    // not when there are no rows.
    if (rs->RecordCount() > 0) rs->MoveFirst();
    for (; !rs->EndOfFile(); rs->MoveNext())
      out.push_back(rs->Fields()->Item(L"Id")->Value().to_wstring() + L":" +
                    rs->Fields()->Item(L"Status")->Value().to_wstring());
    return out;
  }
  // Builds the expected value in the form PaySetStatuses returns: Row(4, 1) is 4:1.
  static std::wstring Row(LONG id, LONG status) { return std::to_wstring(id) + L":" + std::to_wstring(status); }

  template <class Itf>
  ComPtr<Itf> Make(REFCLSID clsid) {
    ComPtr<Itf> p;
    // A failed creation is noted but does not stop the test, which goes on with a null pointer.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<Itf>(), p.put_void()), S_OK);
    return p;
  }
  ComPtr<CCoWyplatyGenRaport> Report() { return com::make<CCoWyplatyGenRaport>(); }
  ComPtr<CCoWyplatyGenRaport> NewReport() { return Report(); }
  static ReportRows Rows(CCoWyplatyGenRaport& r) {
    ReportRows out;
    db::Recordset* rs = r.Rows();
    // A report that was not begun and one without rows both give an empty list.
    if (!rs || rs->State() == db::adStateClosed) return out;
    if (rs->RecordCount() > 0) rs->MoveFirst();
    for (; !rs->EndOfFile(); rs->MoveNext())
      out.emplace_back(rs->Fields()->Item(L"Opis")->Value().to_wstring(),
                       rs->Fields()->Item(L"Wynik")->Value().to_wstring());
    return out;
  }
  static std::string Narrow(const ReportRows& rows) {
    // One line for each row with a tab between the two columns, in UTF-8, for use in a failure
    // message.
    std::wstring t;
    for (const auto& [o, w] : rows) t += o + L"\t" + w + L"\n";
    return com::to_utf8(t);
  }

  // The order matters: connection is opened from db, and all three members that follow are
  // destroyed before it.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  DWORD payout_cookie = 0;
  LONG contracts = 0;
};

}  // namespace payroll::generators::testing
