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

namespace payroll::bank {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

// What the source objects were asked, one line per call; the object ids
// whose Edit fails.
std::vector<std::wstring> g_calls;
std::set<LONG> g_failEdit;

// A payout or bill as the run marks it: it records each call and, on Save,
// adds the bit to the row's settlement column on the host's write
// connection, so the caller's transaction holds the change.
class FakeSource final : public com::Object<IPtxItem, IWyplataPQV, IRachunekDoUmowyCPPQV> {
 public:
  explicit FakeSource(bool bill) : bill_(bill) {}

  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    provider_ = provider;
    id_ = Variant(id).to_long();
    Log(L"Load " + std::to_wstring(id_));
    return S_OK;
  }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override {
    Log(L"Edit");
    if (g_failEdit.count(id_)) return com::set_error_info(E_FAIL, L"Obiekt jest edytowany przez innego użytkownika.");
    return S_OK;
  }
  HRESULT CancelEdit() override { return Log(L"CancelEdit"), S_OK; }
  HRESULT Save() override {
    Log(L"Save");
    auto c = pavento::RequireFactoryConnection(provider_.get());
    if (!c->InTransaction()) return com::set_error_info(E_UNEXPECTED, L"no transaction of the caller");
    const std::wstring bit = std::to_wstring(bit_);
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
  HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG mode, LONG row) override {
    bit_ = mode, row_ = row;
    return Log(L"Mark " + std::to_wstring(mode) + L" " + std::to_wstring(row)), S_OK;
  }
  HRESULT get_NieZmieniajStatusuKsiegowego(VARIANT_BOOL*) override { return E_NOTIMPL; }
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
  HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG mode) override {
    bit_ = mode;
    return Log(L"Mark " + std::to_wstring(mode)), S_OK;
  }

 private:
  void Log(const std::wstring& what) { g_calls.push_back(std::wstring(bill_ ? L"bill " : L"payout ") + what); }

  bool bill_;
  ComPtr<IUnknown> provider_;
  LONG id_ = 0, bit_ = 0, row_ = -1;
};

using Lines = std::vector<std::wstring>;

DATE RunDay(int y, int m, int d) { return host::payroll::date_of(host::payroll::make_day(y, m, d)); }

// Jan Nowak (payouts 1 and 2 to account 11, bill 1 to account 12) and the
// institution 50 paid the component row 2 of payout 1; the company's
// address and account 90.
class BankRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies.push_back(host::transfer::register_bank_transfer());
    cookies.push_back(com::register_class(::payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID riid, void** ppv) {
      return com::create_instance<FakeSource>(nullptr, riid, ppv, false);
    }));
    cookies.push_back(com::register_class(bills::CLSID_CoRachunekDoUmowyCPPQV, L"", L"", [](REFIID riid, void** ppv) {
      return com::create_instance<FakeSource>(nullptr, riid, ppv, true);
    }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
  }

  void SetUp() override {
    g_calls.clear();
    g_failEdit.clear();
    host::transfer::clear_record();
    host::transfer::clear_failures();
    std::string templ = (fs::temp_directory_path() / "bank-run-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    host::transfer::set_folder(dir);
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, 'Jan', 'Nowak')");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
         L"adr_Adres, adr_Kod, adr_Miejscowosc) VALUES (1, 1, 1, 3, 'Jan Nowak', 'Jan Nowak', 'Polna 1', '00-001', "
         L"'Warszawa'), (5, 50, 5, 5, 'ZUS', 'ZUS', 'Szamocka 3', '01-748', 'Warszawa'), "
         L"(9, 0, 0, 8, 'Firma', 'Firma Sp. z o.o.', 'Rynek 1', '31-001', 'Kraków')");
    exec(L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa, adrh_Ulica, adrh_NrDomu, "
         L"adrh_Kod, adrh_Miejscowosc) VALUES (2, 1, '20200101', 'Jan Nowak', 'Polna', '1', '00-001', 'Warszawa'), "
         L"(6, 5, '20200101', 'ZUS', 'Szamocka', '3', '01-748', 'Warszawa')");
    exec(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) VALUES "
         L"(11, 1, 1, 'A11', 1, 'N'), (12, 1, 1, 'A12', 0, 'N'), (51, 50, 3, 'I51', 1, 'N'), "
         L"(90, 0, 0, 'PL90', 1, 'N')");
    exec(L"INSERT INTO rb_RachBankowyHistoria (rbh_Id, rbh_IdRachunku) VALUES (101, 11), (121, 12), (511, 51)");
    exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol) VALUES (50, 'ZUS')");
    exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_IdInstytucji) VALUES (900, 'Wpłata do funduszu', 50)");
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_Numer) VALUES (1, '20240331', '12/2024')");
    exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (7, 1, '7', '20200101')");
    exec(L"INSERT INTO plb_UmowaPrzelewy (uppp_Id, uppp_IdUmowy, uppp_IdRachunku, uppp_Procent, uppp_Kwota, "
         L"uppp_Priorytet) VALUES (1, 7, 11, 100, NULL, 1)");
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Przelew, wyp_DoReki, "
         L"wyp_BylKWPrzelewWydruk) VALUES (1, 1, 7, 1000, 0, 0), (2, 1, 7, 200, 0, 0), (3, 1, 7, 30.5, 0, 0)");
    exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_WartoscFin, "
         L"wyps_BylKWPrzelewWydruk) VALUES (2, 1, 900, 45.5, 0)");
    exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer) VALUES (7, 1, 'UZ/1')");
    exec(L"INSERT INTO plb_UmowaCPPrzelewy (ucpp_Id, ucpp_IdUmowy, ucpp_IdRachunku, ucpp_Procent, ucpp_Kwota, "
         L"ucpp_Priorytet) VALUES (11, 7, 12, 100, NULL, 1)");
    exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_Przelew, ru_DoReki, "
         L"ru_BylKWPrzelewWydruk) VALUES (1, 7, 'R/1', '20240315', 100, 0, 0)");
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    instance.reset();
    host::transfer::set_folder({});
    host::transfer::clear_failures();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  IUnknown* host() { return static_cast<IPtxInstance*>(instance.get()); }
  LONG Long(const std::wstring& sql) { return Variant(connection->Execute(sql)->Fields()->Item(LONG{0})->Value()).to_long(); }
  // The settlement bits of payouts 1 to 3, the component row 2 and bill 1.
  std::vector<LONG> Bits() {
    return {Long(L"SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 1"),
            Long(L"SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 2"),
            Long(L"SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 3"),
            Long(L"SELECT wyps_BylKWPrzelewWydruk FROM plb_WyplataSkladnik WHERE wyps_Id = 2"),
            Long(L"SELECT ru_BylKWPrzelewWydruk FROM plb_RachunekDoUmowyCP WHERE ru_Id = 1")};
  }
  Lines Messages() {
    Lines out;
    for (const host::HostMessage& m : instance->sink().messages()) out.push_back(m.title + L": " + m.text);
    return out;
  }
  // A transfer dialog of the payouts (or bills), loaded, with the members
  // copied and, when asked, merged.
  std::unique_ptr<CDopisywanieOperBankDlg> Dialog(const wchar_t* ids, bool bills = false, bool merge = false) {
    auto d = std::make_unique<CDopisywanieOperBankDlg>(kModeTransfers, host(), bills ? 1 : 0);
    EXPECT_EQ(bills ? d->LoadBillPositions(ids) : d->LoadPayoutPositions(ids), S_OK);
    EXPECT_EQ(d->CopyWorkingToMembers(), S_OK);
    if (merge) {
      d->SetMergeChecked(true);
      d->ApplyMergeOption();
    }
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

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(BankRun, TransfersArePrintedOnceThenTheirSourcesMarked) {
  auto d = Dialog(L"(1,2,3)");
  ASSERT_EQ(d->SavePositions(), S_OK);
  const host::transfer::Record r = host::transfer::recorded();
  EXPECT_EQ(r.starts, 1);
  EXPECT_EQ(r.prints, std::vector<LONG>{9});
  ASSERT_EQ(r.given.size(), 4u);
  const host::transfer::Transfer& t = r.given[0];
  EXPECT_EQ(t.payee, L"Jan Nowak, Polna 1, 00-001 Warszawa");
  EXPECT_EQ(t.payeeAccount, L"A11");
  EXPECT_EQ(t.kind, L"P");
  EXPECT_EQ(t.currency, L"PLN");
  EXPECT_EQ(t.amount.int64, 10000000);
  EXPECT_EQ(t.payerAccount, L"PL90");
  EXPECT_EQ(t.payer, L"Firma Sp. z o.o. Rynek 1 31-001 Kraków");
  EXPECT_EQ(t.date, RunDay(2024, 4, 10));
  EXPECT_EQ(r.given[3].payee, L"ZUS, Szamocka 3, 01-748 Warszawa");
  EXPECT_EQ(r.given[3].payeeAccount, L"I51");
  // Each row in its own transaction of the caller; the institution's row
  // marks the component row through its payout.
  EXPECT_EQ(g_calls, (Lines{L"payout Own 0", L"payout Load 1", L"payout Mark 4 -1", L"payout Keep -1", L"payout Edit",
                            L"payout Validate", L"payout Save", L"payout CancelEdit", L"payout Own 0", L"payout Load 2",
                            L"payout Mark 4 -1", L"payout Keep -1", L"payout Edit", L"payout Validate", L"payout Save",
                            L"payout CancelEdit", L"payout Own 0", L"payout Load 3", L"payout Mark 4 -1",
                            L"payout Keep -1", L"payout Edit", L"payout Validate", L"payout Save", L"payout CancelEdit",
                            L"payout Own 0", L"payout Load 1", L"payout Mark 4 2", L"payout Keep -1", L"payout Edit",
                            L"payout Validate", L"payout Save", L"payout CancelEdit"}));
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 4, 4, 4, 0}));
  EXPECT_EQ(Messages(), Lines{L"Drukowanie zakończone: Liczba wydrukowanych pozycji: 4 z 4"});
  EXPECT_EQ(d->LastRun().done, 4);
  // The printout and its transfer file, field by field.
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].extension(), ".html");
  EXPECT_EQ(Read(r.files[1]),
            "Odbiorca\tRachunek odbiorcy\tRodzaj\tWaluta\tKwota\tRachunek zleceniodawcy\tZleceniodawca\tTytułem\tData\n"
            "Jan Nowak, Polna 1, 00-001 Warszawa\tA11\tP\tPLN\t1000.00\tPL90\tFirma Sp. z o.o. Rynek 1 31-001 Kraków\t"
            "wynagrodzenie za 3/2024. LP-12/2024. UM-7.\t2024-04-10\n"
            "Jan Nowak, Polna 1, 00-001 Warszawa\tA11\tP\tPLN\t200.00\tPL90\tFirma Sp. z o.o. Rynek 1 31-001 Kraków\t"
            "wynagrodzenie za 3/2024. LP-12/2024. UM-7.\t2024-04-10\n"
            "Jan Nowak, Polna 1, 00-001 Warszawa\tA11\tP\tPLN\t30.50\tPL90\tFirma Sp. z o.o. Rynek 1 31-001 Kraków\t"
            "wynagrodzenie za 3/2024. LP-12/2024. UM-7.\t2024-04-10\n"
            "ZUS, Szamocka 3, 01-748 Warszawa\tI51\tP\tPLN\t45.50\tPL90\tFirma Sp. z o.o. Rynek 1 31-001 Kraków\t"
            "Wpłata do funduszu - Jan Nowak\t2024-04-10\n");
  // The done rows are deselected and flagged printed.
  db::Recordset* w = d->Working();
  for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext()) {
    EXPECT_FALSE(Variant(w->Fields()->Item(L"Wybrany")->Value()).to_bool());
    EXPECT_TRUE(Variant(w->Fields()->Item(L"BylDrukPrzelewu")->Value()).to_bool());
  }
}

TEST_F(BankRun, AMergedRowIsOneTransferMarkingEveryPayout) {
  auto d = Dialog(L"(1,2,3)", false, true);
  ASSERT_EQ(d->SavePositions(), S_OK);
  const host::transfer::Record r = host::transfer::recorded();
  // The three payouts to account 11 are one transfer of their sum; the
  // institution's row stays its own.
  ASSERT_EQ(r.given.size(), 2u);
  EXPECT_EQ(r.given[0].amount.int64 + r.given[1].amount.int64, 12760000);
  EXPECT_TRUE(r.given[0].amount.int64 == 12305000 || r.given[1].amount.int64 == 12305000);
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 4, 4, 4, 0}));
  EXPECT_EQ(Messages(), Lines{L"Drukowanie zakończone: Liczba wydrukowanych pozycji: 2 z 2"});
}

TEST_F(BankRun, ABillIsMarkedThroughTheBillObject) {
  auto d = Dialog(L"(1)", true);
  ASSERT_EQ(d->SavePositions(), S_OK);
  EXPECT_EQ(g_calls, (Lines{L"bill Own 0", L"bill Load 1", L"bill Mark 4", L"bill Edit", L"bill Validate",
                            L"bill Save", L"bill CancelEdit"}));
  EXPECT_EQ(Bits(), (std::vector<LONG>{0, 0, 0, 0, 4}));
}

TEST_F(BankRun, NothingSelectedPrintsNothing) {
  auto d = Dialog(L"(1)");
  d->SelectPosition(1, VARIANT_FALSE);
  d->SelectPosition(2, VARIANT_FALSE);
  ASSERT_EQ(d->SavePositions(), S_OK);
  EXPECT_EQ(host::transfer::recorded().prints, std::vector<LONG>{});
  EXPECT_TRUE(host::transfer::recorded().given.empty());
  EXPECT_EQ(Messages(), Lines{L"Drukowanie: Nie wybrano żadnej pozycji."});
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(BankRun, AFailingPrintoutMarksNothing) {
  struct Case {
    const char* what;
    int slot;
  };
  for (const Case c : {Case{"a refused transfer", 5}, Case{"a failing printout", 9}, Case{"no printout", 8}}) {
    SCOPED_TRACE(c.what);
    instance->sink().clear();
    host::transfer::fail_slot(c.slot, E_ACCESSDENIED);
    auto d = Dialog(L"(1,2)");
    EXPECT_EQ(d->SavePositions(), E_ACCESSDENIED);
    host::transfer::clear_failures();
    EXPECT_EQ(Bits(), (std::vector<LONG>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(instance->sink().messages().size(), 1u);
    EXPECT_EQ(instance->sink().messages()[0].title, L"Błąd");
    EXPECT_NE(instance->sink().messages()[0].text.find(L"Liczba wydrukowanych pozycji: 0 z 3"), std::wstring::npos);
    // Every row stays selected for another try.
    EXPECT_EQ(d->LastRun().done, 0);
  }
}

TEST_F(BankRun, AnUnknownOrderingAccountStopsBeforeAnyTransfer) {
  auto d = Dialog(L"(1)");
  d->SetAccount(777);
  EXPECT_EQ(d->SavePositions(), E_FAIL);
  EXPECT_TRUE(host::transfer::recorded().given.empty());
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].text,
            L"Nie znaleziono rachunku bankowego o identyfikatorze 777.\nLiczba wydrukowanych pozycji: 0 z 2");
}

// A marking that fails on the second row keeps the first row's marks,
// undoes the second row's, and tells how far the run got; a second run on
// what is left does not mark the first row again.
TEST_F(BankRun, AFailingMarkingStopsTheRunAndARerunGoesOn) {
  g_failEdit = {2};
  auto d = Dialog(L"(1,2)");
  EXPECT_EQ(d->SavePositions(), E_FAIL);
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 0, 0, 0, 0}));
  EXPECT_EQ(Messages(), Lines{L"Błąd: Obiekt jest edytowany przez innego użytkownika.\n"
                              L"Liczba wydrukowanych pozycji: 1 z 3"});
  EXPECT_EQ(d->LastRun().done, 1);
  db::Recordset* w = d->Working();
  Lines chosen;
  for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext())
    chosen.push_back(std::to_wstring(Variant(w->Fields()->Item(L"IdPozycji")->Value()).to_long()) + L" " +
                     (Variant(w->Fields()->Item(L"Wybrany")->Value()).to_bool() ? L"1" : L"0") +
                     (Variant(w->Fields()->Item(L"BylDrukPrzelewu")->Value()).to_bool() ? L"P" : L"-"));
  EXPECT_EQ(chosen, (Lines{L"1 0P", L"2 1-", L"3 1-"}));

  g_failEdit.clear();
  g_calls.clear();
  instance->sink().clear();
  host::transfer::clear_record();
  EXPECT_EQ(d->SavePositions(), S_OK);
  EXPECT_EQ(host::transfer::recorded().given.size(), 2u);
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 4, 0, 4, 0}));
  EXPECT_EQ(Messages(), Lines{L"Drukowanie zakończone: Liczba wydrukowanych pozycji: 2 z 2"});
}

TEST_F(BankRun, TheFinalMessages) {
  CDopisywanieOperBankDlg cash(kModeCash, host()), bank(kModeBank, host());
  struct Case {
    CDopisywanieOperBankDlg* d;
    LONG done, selected, mode;
    const wchar_t* text;
  };
  const Case cases[] = {
      {&cash, 0, 0, kModeCash, L"Zapisywanie: Nie wybrano żadnej pozycji."},
      {&bank, 1, 2, kModeBank, L"Zapisywanie zakończone: Liczba zapisanych pozycji: 1 z 2"},
      {&bank, 0, 1, kModeBank, L"Błąd: "},
      {&bank, 0, 3, kModeTransfers, L"Drukowanie zakończone: Liczba wydrukowanych pozycji: 0 z 3"},
  };
  for (const Case& c : cases) {
    instance->sink().clear();
    c.d->ShowSaveSummary(c.done, c.selected, c.mode, E_FAIL, nullptr);
    EXPECT_EQ(Messages(), Lines{c.text});
  }
}

// "Odznacz Rozliczone" looks at the bit of the dialog's own mode.
TEST_F(BankRun, DeselectingTheSettledTestsTheModesBit) {
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 10, wyp_BylKWPrzelewWydruk = 4 WHERE wyp_Id = 1");
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 10, wyp_BylKWPrzelewWydruk = 2 WHERE wyp_Id = 2");
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 10, wyp_BylKWPrzelewWydruk = 1 WHERE wyp_Id = 3");
  struct Case {
    LONG mode;
    Lines chosen;  // payouts 1, 2, 3
  };
  for (const Case& c : {Case{kModeCash, {L"1", L"1", L"0"}}, Case{kModeBank, {L"1", L"0", L"1"}},
                        Case{kModeTransfers, {L"0", L"1", L"1"}}}) {
    SCOPED_TRACE(c.mode);
    CDopisywanieOperBankDlg d(c.mode, host());
    ASSERT_EQ(d.LoadPayoutPositions(L"(1,2,3)"), S_OK);
    d.DeselectAll();
    d.SelectAll();
    d.DeselectSettled();
    Lines chosen;
    db::Recordset* w = d.Working();
    for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext())
      if (Variant(w->Fields()->Item(L"Typ")->Value()).to_long() == kPayeeEmployee)
        chosen.push_back(Variant(w->Fields()->Item(L"Wybrany")->Value()).to_bool() ? L"1" : L"0");
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST_F(BankRun, TheHistoricalAddressIsCutToItsColumn) {
  exec(L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa) VALUES (7, 1, '20240101', '" +
       std::wstring(150, L'x') + L"')");
  std::wstring text;
  ASSERT_EQ(GetHistoricalAddressData(connection.get(), 7, text), S_OK);
  EXPECT_EQ(text, std::wstring(100, L'x'));
  ASSERT_EQ(GetHistoricalAddressData(connection.get(), 8, text), S_OK);
  EXPECT_EQ(text, L"");
}

}  // namespace
}  // namespace payroll::bank
