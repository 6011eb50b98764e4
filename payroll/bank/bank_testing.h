// The bank run's test fixture: a payout and bill stand-in that records what
// the run asks of it, and a small company with payouts, a bill, an
// institution's component row and the company's account.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/object/connection.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/itf/item.h"
#include "host/payroll/calendar.h"
#include "host/transfer/transfer.h"
#include "payroll/bank/positions.h"
#include "payroll/bills/faces.h"
#include "payroll/payout/faces.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/driver.h"
#include "platform/ui/testing.h"

namespace payroll::bank::testing {


namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

// What the source objects were asked, one line per call; the object ids
// whose Edit fails.
inline std::vector<std::wstring> g_calls;
// Only ids are compared, so an entry of 1 fails the Edit of payout 1 and of bill 1 alike. SetUp
// empties this set and the call list before each test.
inline std::set<LONG> g_failEdit;

// A payout or bill as the run marks it: it records each call and, on Save,
// adds the bit to the row's settlement column on the host's write
// connection, so the caller's transaction holds the change.
class FakeSource final : public com::Object<IPtxItem, IWyplataPQV, IRachunekDoUmowyCPPQV> {
 public:
  // The flag is fixed when the object is made and decides two things: the prefix of each logged
  // line and the table that Save updates.
  explicit FakeSource(bool bill) : bill_(bill) {}

  // Methods that answer E_NOTIMPL write no line to the call list and leave their out parameters
  // untouched.
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  // Must come before Edit and Save: Edit looks the id up among the failing ones, and Save takes
  // its connection from the provider kept here.
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    provider_ = provider;
    id_ = Variant(id).to_long();
    Log(L"Load " + std::to_wstring(id_));
    return S_OK;
  }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  // The call is logged before the failure is decided, so a refused Edit still shows in the call
  // list.
  HRESULT Edit() override {
    Log(L"Edit");
    if (g_failEdit.count(id_)) return com::set_error_info(E_FAIL, L"Obiekt jest edytowany przez innego użytkownika.");
    return S_OK;
  }
  // Log returns nothing; the comma operator runs it first and then makes S_OK the value returned.
  HRESULT CancelEdit() override { return Log(L"CancelEdit"), S_OK; }
  HRESULT Save() override {
    Log(L"Save");
    auto c = pavento::RequireFactoryConnection(provider_.get());
    // A caller that saves without an open transaction gets an error instead of a change that a
    // rollback could not undo.
    if (!c->InTransaction()) return com::set_error_info(E_UNEXPECTED, L"no transaction of the caller");
    // The bit is OR-ed in, so earlier marks stay and a repeated save changes nothing: a column at
    // 1 saved with bit 4 becomes 5 and stays 5. COALESCE makes a NULL column count as 0.
    const std::wstring bit = std::to_wstring(bit_);
    // Three targets: a bill by its id, a whole payout by its id when the row is negative,
    // otherwise one component row by the row's own id. In the last case the payout's column is
    // left alone.
    if (bill_)
      c->Execute(L"UPDATE plb_RachunekDoUmowyCP SET ru_BylKWPrzelewWydruk = COALESCE(ru_BylKWPrzelewWydruk, 0) | " +
                     bit + L" WHERE ru_Id = " + std::to_wstring(id_),
                 nullptr, db::adExecuteNoRecords);
    else if (row_ < 0)
      c->Execute(L"UPDATE plb_Wyplata SET wyp_BylKWPrzelewWydruk = COALESCE(wyp_BylKWPrzelewWydruk, 0) | " + bit +
                     L" WHERE wyp_Id = " + std::to_wstring(id_),
                 nullptr, db::adExecuteNoRecords);
    else
      c->Execute(L"UPDATE plb_WyplataSkladnik SET wyps_BylKWPrzelewWydruk = COALESCE(wyps_BylKWPrzelewWydruk, 0) | " +
                     bit + L" WHERE wyps_Id = " + std::to_wstring(row_),
                 nullptr, db::adExecuteNoRecords);
    return S_OK;
  }
  HRESULT Validate() override { return Log(L"Validate"), S_OK; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return S_OK; }
  HRESULT CanDelete() override { return S_OK; }
  HRESULT SetOwnTransaction(LONG on) override { return Log(L"Own " + std::to_wstring(on)), S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG*) override { return E_NOTIMPL; }
  HRESULT GetKeptText(BSTR*) override { return E_NOTIMPL; }

  // The payout.
  HRESULT Oscylator(LONG, CY) override { return E_NOTIMPL; }
  HRESULT get_EditMode(::payout::WyplataEditMode*) override { return E_NOTIMPL; }
  HRESULT put_EditMode(::payout::WyplataEditMode) override { return E_NOTIMPL; }
  HRESULT SetHint(::payout::WyplataHint) override { return E_NOTIMPL; }
  HRESULT ClearHint(::payout::WyplataHint) override { return E_NOTIMPL; }
  HRESULT DopiszKomentarz(BSTR) override { return E_NOTIMPL; }
  HRESULT put_Komentarz(BSTR) override { return E_NOTIMPL; }
  HRESULT UsunKomentarz() override { return E_NOTIMPL; }
  HRESULT get_Komentarz(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL*, LONG, LONG) override { return E_NOTIMPL; }
  // Only remembers the bit and the row; the database changes at Save. Mode 4 with row 2 logs
  // "payout Mark 4 2", and a row of -1 stands for the whole payout.
  HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG mode, LONG row) override {
    bit_ = mode, row_ = row;
    return Log(L"Mark " + std::to_wstring(mode) + L" " + std::to_wstring(row)), S_OK;
  }
  HRESULT get_NieZmieniajStatusuKsiegowego(VARIANT_BOOL*) override { return E_NOTIMPL; }
  // VARIANT_TRUE is -1, and that is what the log shows for it; any other value is logged as 0.
  HRESULT put_NieZmieniajStatusuKsiegowego(VARIANT_BOOL v) override {
    return Log(std::wstring(L"Keep ") + (v == VARIANT_TRUE ? L"-1" : L"0")), S_OK;
  }
  HRESULT get_WyplataZMiesiacaZamknietego(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OstatniaWyplataPracownikaWMiesiacu(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT WyliczBruttoMaleZPrawAutorskich(CY*, CY*, CY*) override { return E_NOTIMPL; }

  // The bill.
  HRESULT get_BruttoUmowa(CY*) override { return E_NOTIMPL; }
  HRESULT get_BruttoZUS(CY*) override { return E_NOTIMPL; }
  HRESULT get_TrescRachunku(LONG*) override { return E_NOTIMPL; }
  HRESULT put_PokazUIDrukowania(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_KwotaRachunku(CY*) override { return E_NOTIMPL; }
  HRESULT put_KwotaRachunku(CY) override { return E_NOTIMPL; }
  HRESULT get_IdUmowy(LONG*) override { return E_NOTIMPL; }
  HRESULT Zatwierdz(IUnknown*, LONG) override { return E_NOTIMPL; }
  HRESULT AnulujZatwierdzenie(IUnknown*, LONG) override { return E_NOTIMPL; }
  HRESULT get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL*, LONG) override { return E_NOTIMPL; }
  // The bill's overload has no row, so its line is shorter: mode 4 logs "bill Mark 4". The row
  // member keeps its value, which does not matter because Save checks for a bill first.
  HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG mode) override {
    bit_ = mode;
    return Log(L"Mark " + std::to_wstring(mode)), S_OK;
  }

 private:
  void Log(const std::wstring& what) { g_calls.push_back(std::wstring(bill_ ? L"bill " : L"payout ") + what); }

  bool bill_;
  ComPtr<IUnknown> provider_;
  // A row of -1 means the whole payout, so Save on a payout that was given no row goes to
  // plb_Wyplata.
  LONG id_ = 0, bit_ = 0, row_ = -1;
};

using Lines = std::vector<std::wstring>;

inline DATE RunDay(int y, int m, int d) { return host::payroll::date_of(host::payroll::make_day(y, m, d)); }

// Jan Nowak (payouts 1 and 2 to account 11, bill 1 to account 12) and the
// institution 50 paid the component row 2 of payout 1; the company's
// address and account 90.
class BankRun : public ::testing::Test {
 protected:
  // Runs once for the suite. The registrations are process-wide, so each cookie is kept for
  // TearDownTestSuite to revoke.
  static void SetUpTestSuite() {
    host::data::install();
    cookies.push_back(host::transfer::register_bank_transfer());
    // Both class ids create the same FakeSource; the last argument, false here and true for the
    // bill below, reaches its constructor.
    cookies.push_back(com::register_class(::payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID riid, void** ppv) {
      return com::create_instance<FakeSource>(nullptr, riid, ppv, false);
    }));
    cookies.push_back(com::register_class(bills::CLSID_CoRachunekDoUmowyCPPQV, L"", L"", [](REFIID riid, void** ppv) {
      return com::create_instance<FakeSource>(nullptr, riid, ppv, true);
    }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    // The list is static and so outlives the suite; emptying it keeps a later suite on this
    // fixture from revoking the same cookies twice.
    cookies.clear();
  }

  // Each test gets its own fixture object and with it a new database, so the fixed ids below
  // cannot collide between tests. The call list, the failing ids and the transfer records are
  // global and have to be reset by hand.
  void SetUp() override {
    g_calls.clear();
    g_failEdit.clear();
    host::transfer::clear_record();
    host::transfer::clear_failures();
    std::string templ = (fs::temp_directory_path() / "bank-run-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string it is given, so it needs the mutable
    // buffer, and the path may be read only afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    host::transfer::set_folder(dir);
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, 'Jan', 'Nowak')");
    // Address 1 belongs to Jan Nowak (object 1), address 5 to the institution (object 50) and
    // address 9 to the company (object 0).
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
         L"adr_Adres, adr_Kod, adr_Miejscowosc) VALUES (1, 1, 1, 3, 'Jan Nowak', 'Jan Nowak', 'Polna 1', '00-001', "
         L"'Warszawa'), (5, 50, 5, 5, 'ZUS', 'ZUS', 'Szamocka 3', '01-748', 'Warszawa'), "
         L"(9, 0, 0, 8, 'Firma', 'Firma Sp. z o.o.', 'Rynek 1', '31-001', 'Kraków')");
    // Only addresses 1 and 5 get a history row; the company's address 9 has none.
    exec(L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa, adrh_Ulica, adrh_NrDomu, "
         L"adrh_Kod, adrh_Miejscowosc) VALUES (2, 1, '20200101', 'Jan Nowak', 'Polna', '1', '00-001', 'Warszawa'), "
         L"(6, 5, '20200101', 'ZUS', 'Szamocka', '3', '01-748', 'Warszawa')");
    // Accounts 11 and 12 are Jan Nowak's, 51 is the institution's and 90 the company's. Only 90
    // has object type 0, the type the dialog's account list asks for.
    exec(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) VALUES "
         L"(11, 1, 1, '61109010140000071219812874', 1, 'N'), (12, 1, 1, '27114020040000300201355387', 0, 'N'), "
         L"(51, 50, 3, '83101010230000261395100000', 1, 'N'), (90, 0, 0, '20102055581111123456789012', 1, 'N')");
    exec(L"INSERT INTO rb_RachBankowyHistoria (rbh_Id, rbh_IdRachunku) VALUES (101, 11), (121, 12), (511, 51)");
    exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol) VALUES (50, 'ZUS')");
    // The institution id on the component is what ties component row 2 of payout 1 to institution
    // 50.
    exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_IdInstytucji) VALUES (900, 'Wpłata do funduszu', 50)");
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_Numer) VALUES (1, '20240331', '12/2024')");
    exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (7, 1, '7', '20200101')");
    // All of contract 7 goes to account 11, so the contract's three payouts share one recipient
    // account, which gives a merge something to join.
    exec(L"INSERT INTO plb_UmowaPrzelewy (uppp_Id, uppp_IdUmowy, uppp_IdRachunku, uppp_Procent, uppp_Kwota, "
         L"uppp_Priorytet) VALUES (1, 7, 11, 100, NULL, 1)");
    // The settlement columns start at 0 and not NULL, so Bits gives five plain zeros before a run.
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Przelew, wyp_DoReki, "
         L"wyp_BylKWPrzelewWydruk) VALUES (1, 1, 7, 1000, 0, 0), (2, 1, 7, 200, 0, 0), (3, 1, 7, 30.5, 0, 0)");
    exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_WartoscFin, "
         L"wyps_BylKWPrzelewWydruk) VALUES (2, 1, 900, 45.5, 0)");
    // This contract also has id 7 but lives in another table than the payouts' contract 7; its
    // transfers go to account 12 instead of 11.
    exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer) VALUES (7, 1, 'UZ/1')");
    exec(L"INSERT INTO plb_UmowaCPPrzelewy (ucpp_Id, ucpp_IdUmowy, ucpp_IdRachunku, ucpp_Procent, ucpp_Kwota, "
         L"ucpp_Priorytet) VALUES (11, 7, 12, 100, NULL, 1)");
    exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_Przelew, ru_DoReki, "
         L"ru_BylKWPrzelewWydruk) VALUES (1, 7, 'R/1', '20240315', 100, 0, 0)");
    // Opened on the database file that already holds the rows inserted above.
    instance = host::HostInstance::Open(db.path(), 1);
  }
  // The instance is released before the folder setting is reset and the folder removed. Passing
  // the error code keeps remove_all from throwing, so a file that cannot be deleted does not fail
  // the test.
  void TearDown() override {
    instance.reset();
    host::transfer::set_folder({});
    host::transfer::clear_failures();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  // The pointer is borrowed: the fixture's instance holds the reference, and TearDown ends it.
  IUnknown* host() { return static_cast<IPtxInstance*>(instance.get()); }
  // Reads the first field of the first row, so the query must return at least one row.
  LONG Long(const std::wstring& sql) { return Variant(connection->Execute(sql)->Fields()->Item(LONG{0})->Value()).to_long(); }
  // The settlement bits of payouts 1 to 3, the component row 2 and bill 1.
  std::vector<LONG> Bits() {
    // The order is fixed, so one comparison checks all five: if only payout 2 was marked with bit
    // 4, the result is {0, 4, 0, 0, 0}.
    return {Long(L"SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 1"),
            Long(L"SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 2"),
            Long(L"SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 3"),
            Long(L"SELECT wyps_BylKWPrzelewWydruk FROM plb_WyplataSkladnik WHERE wyps_Id = 2"),
            Long(L"SELECT ru_BylKWPrzelewWydruk FROM plb_RachunekDoUmowyCP WHERE ru_Id = 1")};
  }
  // Gives each message as "title: text", in the order in which the instance's sink returns them.
  Lines Messages() {
    Lines out;
    for (const host::HostMessage& m : instance->sink().messages()) out.push_back(m.title + L": " + m.text);
    return out;
  }
  // A transfer dialog of the payouts (or bills), loaded, with the members
  // copied and, when asked, merged.
  std::unique_ptr<CDopisywanieOperBankDlg> Dialog(const wchar_t* ids, bool bills = false, bool merge = false) {
    // This constructor loads no rows, so the helper does it. EXPECT is used because the ASSERT
    // macros cannot stand in a function that returns a value.
    auto d = std::make_unique<CDopisywanieOperBankDlg>(kModeTransfers, host(), bills ? 1 : 0);
    EXPECT_EQ(bills ? d->LoadBillPositions(ids) : d->LoadPayoutPositions(ids), S_OK);
    // Has to precede the merge, so that the members receive the single positions and not the
    // merged ones.
    EXPECT_EQ(d->CopyWorkingToMembers(), S_OK);
    if (merge) {
      // The same order as the check box's handler: first the flag, then the step that acts on it.
      d->SetMergeChecked(true);
      d->ApplyMergeOption();
    }
    // No window is opened, so the date and the account are not read from controls and are set
    // here. The fixed day replaces the constructor's today, which keeps results independent of the
    // day the test runs.
    d->SetRunDate(RunDay(2024, 4, 10));
    d->SetAccount(90);
    return d;
  }

  ::ui::DefaultDriver quiet{[](const std::wstring&) {}};
  ::ui::DriverScope quietScope{quiet};
  static inline std::vector<DWORD> cookies;
  fs::path dir;
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

// Binary mode keeps the bytes and line ends as they are in the file. A file that cannot be opened
// gives an empty string.
inline std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace payroll::bank::testing
