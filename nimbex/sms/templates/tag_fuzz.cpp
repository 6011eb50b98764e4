// The SMS tag filler over any text, on the company of the tag filler's
// tests (its parties, dues, documents, CRM task and transaction). The first
// byte chooses the objects the message is about, the rest is the text. A
// fill ends on any text and leaves a text without a "[" as it was.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "host/sync/objects.h"
#include "host/tags/objects.h"
#include "nimbex/sms/templates/tagfiller.h"
#include "platform/com/datetime.h"
#include "platform/com/fuzzing.h"
#include "platform/settings/settings.h"
#include "varimo/rtinstance.h"

using namespace nimbex::sms;

namespace {

// The company's objects, kept to the end of the process.
db::Connection* c_ = nullptr;
host::testing::TestDatabase* db_ = nullptr;
host::HostInstance* instance_ = nullptr;

void exec(const std::wstring& sql) { c_->Execute(sql, nullptr, db::adExecuteNoRecords); }

void address(LONG id, LONG object, LONG type, const std::wstring& rest_columns, const std::wstring& rest_values,
                    LONG objectType = -1) {
  exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu" + rest_columns +
       L") VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(object) + L", " +
       std::to_wstring(objectType < 0 ? type : objectType) + L", " + std::to_wstring(type) + rest_values + L")");
}

void Fixture() {
  exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
  exec(L"INSERT INTO sl_Wojewodztwo VALUES (1, N'mazowieckie')");
  exec(L"INSERT INTO sl_Wojewodztwo VALUES (2, N'małopolskie')");
  exec(L"INSERT INTO sl_Panstwo VALUES (1, N'Polska')");
  exec(L"INSERT INTO sl_CrmRegion VALUES (1, N'Centrum')");
  exec(L"INSERT INTO sl_Rabat VALUES (1, N'Stały klient')");
  exec(L"INSERT INTO sl_Gmina VALUES (1, N'Gmina Wola')");
  exec(L"INSERT INTO sl_Kategoria VALUES (1, N'Sprzedaż')");
  exec(L"INSERT INTO sl_CRMPodTypZadania VALUES (1, N'Telefon')");
  exec(L"UPDATE kh_ParametrG SET khp_Nazwa1 = N'Kolor'");
  // Users: the signed-in one (1) and the account manager (2).
  exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko, uz_EMail) "
       L"VALUES (1, N'jkow', N'Jan', N'Kowal', N'jan@firma.pl')");
  exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko) VALUES (2, N'ewa', N'Ewa', N'Opiekun')");
  address(1, 1, 15, L", adr_Nazwa, adr_Adres, adr_Miejscowosc, adr_IdWojewodztwo",
          L", N'Jan Kowal', N'ul. Biurowa 3', N'Łódź', NULL");
  address(2, 2, 15, L", adr_Nazwa", L", N'Ewa Opiekun'");
  // Contractor 10 with a correspondence address, its main contact person 30.
  exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie, kh_Nazwisko, kh_IdRegion, kh_Regon, kh_EMail, "
       L"kh_IdRabat, kh_Powitanie, kh_IdOpiekun, kh_IdOsobaKontaktowa, kh_AdresKoresp, kh_AdresDostawy, kh_Pole1) "
       L"VALUES (10, N'KOW', 3, N'Adam', N'Kowalski', 1, N'123456785', N'adam@kowalski.pl', 1, N'Szanowny Panie', 2, "
       L"30, 1, 0, N'niebieski')");
  address(100, 10, 1,
          L", adr_Nazwa, adr_NazwaPelna, adr_Adres, adr_Kod, adr_Miejscowosc, adr_IdWojewodztwo, adr_IdPanstwo, "
          L"adr_Telefon, adr_NIP",
          L", N'Kowalski & Syn; Sp', N'Kowalski i Syn Spółka', N'ul. Długa 1\r\nlokal 2', "
          L"N'00-001', N'Warszawa', 1, 1, N'22 111 22 33', N'5260001122'");
  address(101, 10, 2, L", adr_Nazwa, adr_Adres, adr_Kod, adr_Miejscowosc, adr_IdWojewodztwo, adr_IdPanstwo",
          L", N'Kowalski - korespondencja', N'ul. Krótka 5', N'30-001', N'Kraków', 2, 1");
  exec(L"INSERT INTO kh_Pracownik (pk_Id, pk_IdKh, pk_IdOpiekun, pk_Imie, pk_Nazwisko, pk_Powitanie) "
       L"VALUES (30, 10, 2, N'Marek', N'Nowak', N'Panie Marku')");
  address(300, 30, 12, L", adr_Nazwa, adr_Miejscowosc", L", N'Marek Nowak', N'Radom'");
  // Contractor 11 named with a tag's full text, no correspondence address;
  // contractor 12 of a client kind the view does not know.
  exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ) VALUES (11, N'TAG', 1)");
  address(110, 11, 1, L", adr_Nazwa, adr_Adres", L", N'[Firma::Nazwa] Sp. j.', N'ul.\tPolna   7'");
  exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ) VALUES (12, N'X', 5)");
  address(120, 12, 1, L", adr_Nazwa", L", N'Nieznany'");
  // A partner, an institution and an employee.
  exec(L"INSERT INTO pd_Wspolnik (pw_Id, pw_Imie, pw_Nazwisko, pw_DataUrodzenia, pw_Pesel, pw_Udzial) "
       L"VALUES (40, N'Anna', N'Wspólna', '1980-05-17 00:00:00', N'80051712345', 33.3333)");
  address(400, 40, 6, L", adr_Nazwa, adr_NazwaPelna, adr_Poczta, adr_IdWojewodztwo",
          L", N'Anna Wspólna', N'Anna Maria Wspólna', N'Piaseczno', 1");
  exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol, is_Email) VALUES (50, N'US', N'us@mf.gov.pl')");
  address(500, 50, 5, L", adr_Nazwa, adr_Miejscowosc", L", N'Urząd Skarbowy', N'Płock'");
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko, pr_DataUrodzenia, pr_PESEL, pr_EMail) "
       L"VALUES (20, N'Piotr', N'Pracowity', '1990-01-31 00:00:00', N'90013112345', N'piotr@firma.pl')");
  address(200, 20, 3, L", adr_Nazwa, adr_NazwaPelna, adr_Poczta", L", N'Piotr Pracowity', N'Piotr Pracowity', N'Ursus'",
          1);
  // Dues: 60 with two payments, 61 without payments or term.
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny, nzf_Data, nzf_TerminPlatnosci, nzf_Wartosc, "
       L"nzf_IdWaluty, nzf_WartoscPierwotna) VALUES (60, 39, N'FS 1/2025', '2025-03-01 00:00:00', "
       L"'2025-03-15 00:00:00', 1234.5, 1, 1500)");
  exec(L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu, nzs_Data, nzs_WartoscWaluta, nzs_IdWaluty) "
       L"VALUES (1, 0, 60, '2025-03-20 00:00:00', 200.5, N'EUR')");
  exec(L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu, nzs_Data, nzs_WartoscWaluta, nzs_IdWaluty) "
       L"VALUES (2, 0, 60, '2025-03-10 00:00:00', 100, N'PLN')");
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny) VALUES (61, 39, N'FS 2/2025')");
  // Documents: 70 paid by transfer with two corrections, 73 by card and
  // cash, 74 unpaid; 73 has no category and no recipient address.
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_DataWyst, dok_WartBrutto, dok_KatId, "
       L"dok_KwPrzelew, dok_OdbiorcaId, dok_OdbiorcaAdreshId, dok_Uwagi) VALUES (70, 2, 0, "
       L"N'FS 7/2025', '2025-04-02 00:00:00', 123, 1, 123, 11, 110, N'Kowalski & Syn; Sp')");
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_DoDokId) VALUES (71, 6, 0, N'KFS 1', 70)");
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_DoDokId) VALUES (72, 6, 0, N'KFS 2', 70)");
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_KwKarta, dok_KwGotowka, "
       L"dok_OdbiorcaId, dok_KwGotowkaPrzedplata, dok_KwPrzelewPrzedplata) VALUES (73, 2, 0, N'FS 8/2025', 10, 5, 11, 20, 5)");
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny) VALUES (74, 2, 0, N'FS 9/2025')");
  exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol, tw_Nazwa) VALUES (1, N'MLOT', N'Młotek')");
  exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol, tw_Nazwa) VALUES (2, N'KL', N'Klucz <10> & co')");
  exec(L"INSERT INTO dok_Pozycja VALUES (1, 70, 5, 1, N'2 szt.', 10, 0, 23, 20, 24.6)");
  exec(L"INSERT INTO dok_Pozycja VALUES (2, 70, 7, 2, N'1 szt.', NULL, NULL, 23, 1234.5, 1518.44)");
  // The company.
  exec(L"UPDATE pd__Podmiot SET pd_Regon = N'140000000', pd_FormaPrawna = 5 WHERE pd_Id = 1");
  address(10000, 1, 0, L", adr_Nazwa, adr_Gmina, adr_IdWojewodztwo, adr_IdPanstwo",
          L", N'Firma Testowa', N'Wola', 1, 1");
  // CRM tasks: 80 from a Wednesday to a Thursday with two clients, one of
  // them unknown; 81 without dates, of kind 4, without subtype.
  exec(L"INSERT INTO crm_Zadanie (zd_Id, zd_Rodzaj, zd_IdPodtypu, zd_Start, zd_Koniec, zd_Temat, zd_IdOsobyAdres, "
       L"zd_Priorytet, zd_Status, zd_MaDaty) VALUES (80, 1, 1, '2025-06-04 09:30:00', '2025-06-05 11:35:00', "
       L"N'Rozmowa', 300, 2, 3, 1)");
  exec(L"INSERT INTO crm_ZadanieKlient VALUES (1, 80, 1, 100)");
  exec(L"INSERT INTO crm_ZadanieKlient VALUES (2, 80, 2, 999)");
  exec(L"INSERT INTO crm_Zadanie (zd_Id, zd_Rodzaj, zd_Temat, zd_Status, zd_MaDaty) VALUES (81, 4, N'Notatka', 12, 0)");
  // A transaction offering document 70, to be handled by contact person 30.
  exec(L"INSERT INTO tr__Transakcja (tr_Id, tr_Nazwa, tr_Status, tr_DataZamkniecia, tr_Oferta, "
       L"tr_DokZamowienieSymbol, tr_MaObsluzycOdKlienta, tr_DataOtwarcia) VALUES (90, N'Wdrożenie', 0, "
       L"'2025-07-01 00:00:00', 70, N'', 300, '2025-05-02 00:00:00')");
  exec(L"INSERT INTO tr_Opis VALUES (90, N'Opis transakcji')");
}


// The company, made once and kept to the end of the process.
void company() {
  static bool made = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "tag_fuzz_XXXXXX").string();
    if (!mkdtemp(templ.data())) fuzzing::broken("no scratch folder");
    ::setenv("PAVENTO_HOME", templ.c_str(), 1);
    settings::reset_store();
    db_ = new host::testing::TestDatabase();
    c_ = db_->connect().detach();
    Fixture();
    host::data::install();
    instance_ = host::HostInstance::Open(db_->path(), 1).detach();
    CRtInstance::SetInstance(instance_);
    host::sync::register_objects();
    host::tags::register_tag_objects();
    host::tags::register_party_institution();
    host::payroll::register_payroll_classes();
    return true;
  }();
  (void)made;
}

struct Objects {
  std::vector<std::pair<LONG, LONG>> set;
};
const Objects kObjects[] = {
    {{}},
    {{{kTagClientAddress, 100}}},
    {{{kTagClientAddress, 110}}},
    {{{kTagClientAddress, 300}}},
    {{{kTagClientAddress, 1}}},
    {{{kTagPartner, 40}}},
    {{{kTagInstitution, 50}}},
    {{{kTagEmployee, 20}}},
    {{{kTagClientAddress, 100}, {kTagDue, 60}}},
    {{{kTagDue, 61}}},
    {{{kTagDocument, 70}}},
    {{{kTagDocument, 73}}},
    {{{kTagCrmTask, 80}}},
    {{{kTagCrmTask, 81}}},
    {{{kTagTransaction, 90}}},
    {{{kTagClientAddress, 999}, {kTagDocument, 999}}},
};
constexpr size_t kSets = sizeof(kObjects) / sizeof(kObjects[0]);

// Texts of the tag filler's tests, each with the objects it was filled for.
std::vector<std::string> seeds() {
  const std::pair<int, const char*> texts[] = {
      {1, "[Adresat::Nazwa]|[Adresat::Ulica]"},
      {1, "[Adresat::Imie] [Adresat::Nazwisko] [Adresat::Symbol]"},
      {1, "[Adresat::AdresKorespondencyjny] [Adresat::KorespMiejscowosc] [Adresat::KorespWojewodztwo]"},
      {2, "[Adresat::AdresKorespondencyjny][Adresat::KorespNazwa]"},
      {3, "[Adresat::Imie] [Adresat::KontrahentNazwa] [Adresat::Opiekun] [Adresat::Powitanie]"},
      {4, "[Adresat::Imie] [Adresat::Symbol] [Adresat::AdresDostawy] [Adresat::Uwagi] [Adresat::Miejscowosc]"},
      {5, "[Adresat::Nazwa]|[Wspolnik::NazwaPelna]|[Wspolnik::DataUrodzenia]|[Wspolnik::Udzial]"},
      {6, "[Adresat::Nazwa]|[Instytucja::Nazwa]|[Instytucja::Email]|[Adresat::Uwagi]"},
      {7, "[Pracownik::Imie] [Pracownik::Pesel] [Adresat::Poczta]"},
      {8, "[Naleznosc::Numer] z [Naleznosc::Data], termin [Naleznosc::TerminPlatnosci] [Naleznosc::KontrahentNazwa]"},
      {9, "[Naleznosc::KwotaOstatniejSplaty][Naleznosc::WalutaOstatniejSplaty][Naleznosc::DniSpoznienia]"},
      {10, "[Dokument::Numer] [Dokument::Towary] [Dokument::Kategoria]"},
      {12, "[Zadanie::DataRozpoczecia] [Zadanie::GodzinaRozpoczecia] - [Zadanie::DataZakonczenia] "
           "[Zadanie::GodzinaZakonczenia] ([Zadanie::CzasTrwania])"},
      {14, "[Transakcja::Oferta]|[Transakcja::Obsluguje]|[Transakcja::Opis]"},
      {0, "<[Firma::Email]> [Teraz::Data] [Teraz::Godzina] [Ab::Cd] [Adresat::Imie"},
      {0, "Dzie\xc5\x84 dobry, bez znacznik\xc3\xb3w."},
  };
  std::vector<std::string> out;
  for (const auto& [set, text] : texts) out.push_back(char(set) + std::string(text));
  return out;
}

DATE now() {
  DATE r = 0;
  com::date_from_parts(2025, 6, 4, 14, 5, 0, &r);
  return r;
}

}  // namespace

PAVENTO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  company();
  const std::wstring text = fuzzing::text_of(data + 1, size - 1);
  CSMSTagFiller f;
  f.SetClock(now);
  for (auto [kind, id] : kObjects[data[0] % kSets].set) f.SetObject(kind, id);
  f.SetText(text);
  const std::wstring result = f.GetResult();
  if (text.find(L'[') == std::wstring::npos && result != text) fuzzing::broken("a text without tags was changed");
  com::take_error_description();
  return 0;
}
