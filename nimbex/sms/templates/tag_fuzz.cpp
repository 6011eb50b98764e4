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
#include "nimbex/sms/templates/tagcompany_testing.h"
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

// The company, made once and kept to the end of the process.
void company() {
  static bool made = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "tag_fuzz_XXXXXX").string();
    if (!mkdtemp(templ.data())) fuzzing::broken("no scratch folder");
    ::setenv("PAVENTO_HOME", templ.c_str(), 1);
    settings::reset_store();
    db_ = new host::testing::TestDatabase();
    c_ = db_->connect().detach();
    tag_company::Make(*c_);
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
