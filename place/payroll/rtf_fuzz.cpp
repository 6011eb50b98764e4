// The RTF tag filler over any template, on the company of its tests (an
// employee with an address and accounts, the tag table of the tests' cases,
// a contract, pay components and a bill handed in): the first byte chooses
// a bill or a contract text, the rest is the template. A fill ends on any
// bytes; a template without "<<" comes back byte for byte up to its first
// NUL; a failure leaves the stream as it was. Then the template's text goes
// through the code-page stream and back.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "place/payroll/records_testing.h"
#include "place/payroll/tag_filler.h"
#include "platform/com/fuzzing.h"
#include "platform/com/stream_bytes.h"
#include "platform/settings/settings.h"

using namespace vedor::payroll;
using com::ComPtr;
using com::Variant;

namespace {

// The fixture that the runs share: a scratch database holding one employee, three accounts and the
// tag table, an open instance over it, and the records handed to the filler. It is built in
// dependency order: the rows first, then the instance on the same database path, then the records
// held in memory.
struct Company {
  Company() {
    // mkdtemp writes over the six X's in place, so templ holds the folder's real name from here
    // on.
    std::string templ = (std::filesystem::temp_directory_path() / "rtf_fuzz_XXXXXX").string();
    if (!mkdtemp(templ.data())) fuzzing::broken("no scratch folder");
    ::setenv("PAVENTO_HOME", templ.c_str(), 1);
    settings::reset_store();
    db = new host::testing::TestDatabase();
    c = db->connect();
    // The values are picked to strain the filler. The company name carries braces and a backslash,
    // which RTF has to escape, and the street contains the text of a tag, which must not be
    // expanded again. Of the three accounts only 222 passes the employee query: 111 has status U
    // and 333 is not primary. pl_Tag is emptied last, so the rows added below can take their ids
    // from 1.
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
             L"UPDATE pd__Podmiot SET pd_Nazwa = N'Firma {Kowal} \\ syn' WHERE pd_Typ = 0",
             L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, N'Jan', N'Żółć')",
             L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_Ulica, "
             L"adr_Miejscowosc) VALUES (1, 1, 1, 3, N'Jan Żółć', N'Łąkowa <<imie>>', N'Łódź')",
             L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) "
             L"VALUES (1, 1, 1, N'111', 1, 'U'), (2, 1, 1, N'222', 1, 'N'), (3, 1, 1, N'333', 0, 'N')",
             L"DELETE FROM pl_Tag",
         })
      c->Execute(sql, nullptr, db::adExecuteNoRecords);
    // One row of the tag table: the tag, the group and item under which its record is added, and
    // the column to read. Groups 9 and -1 have no record behind them, so Source gives null and the
    // tags become empty text.
    struct Row {
      const wchar_t* text;
      LONG group, item;
      const wchar_t* column;
    } rows[] = {
        {L"<<nazwa firmy>>", 0, 0, L"pd_Nazwa"},       {L"<<imie>>", 1, 0, L"pr_Imie"},
        {L"<<nazwisko>>", 1, 0, L"pr_Nazwisko"},       {L"<<pesel>>", 1, 0, L"pr_PESEL"},
        {L"<<ulica>>", 1, 0, L"adr_Ulica"},            {L"<<miejscowość>>", 1, 0, L"adr_Miejscowosc"},
        {L"<<rachunek>>", 1, 0, L"rb_Numer"},          {L"<<numer umowy o prace>>", 2, 0, L"up_Numer"},
        {L"<<Skladnik DAZIRIZEDAROR>>", 2, 1, L"ups_NazwaSkladnika"},
        {L"<<numer umowy>>", 3, 0, L"ucp_Numer"},      {L"<<opis umowy>>", 3, 0, L"ucp_Opis"},
        {L"<<uwagi>>", 3, 0, L"ucp_Uwagi"},            {L"<<kwota zlecenia>>", 3, 0, L"ucp_Kwota"},
        {L"<<KWOTA ZLECENIA>>", 3, 0, L"ucp_Kwota"},   {L"<<poza grupami>>", 9, 0, L"ucp_Numer"},
        {L"<<ujemna grupa>>", -1, 0, L"ucp_Numer"},    {L"<<rachunek nr>>", 4, 0, L"ru_Numer"},
        {L"<<kwota do wyplaty>>", 4, 0, L"ru_Kwota"},  {L"<<zla kolumna>>", 3, 0, L"ucp_Brak"},
    };
    // Incremented before use, so the ids run from 1 in the order of the array.
    LONG id = 0;
    for (const Row& r : rows)
      c->Execute(L"INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES (?, ?, ?, ?, ?)",
                 {Variant(int32_t{++id}), Variant(r.text), Variant(int32_t{r.group}), Variant(int32_t{r.item}),
                  Variant(r.column)});
    host::data::install();
    instance = host::HostInstance::Open(db->path(), 1);
    contract = record({{L"ucp_Numer", Variant(L"UCP/1")},
                       {L"ucp_Kwota", Variant::currency(10000000)},
                       {L"ucp_Opis", Variant::null()},
                       {L"ucp_Uwagi", Variant(L"pierwsza\r\ndruga\nΩ")}});
    // Two rows, so that the component list has more than one line. In CY's ten-thousandths the
    // first is 1500.00 with a factor of 1, the second 123.45 with a factor of 5.
    components = record({{L"ups_NazwaSkladnika", Variant(L"Płaca {zasadnicza}")},
                         {L"ups_Wartosc", Variant::currency(15000000)},
                         {L"ups_Parametr", Variant::currency(10000)}});
    vedor::payroll::testing::AddRow(components.get(),
                                    {Variant(L"Premia"), Variant::currency(1234500), Variant::currency(50000)});
    // A negative amount with four decimals, -9999999.9999, to be shown with two.
    bill = record({{L"ru_Numer", Variant(L"R/1")}, {L"ru_Kwota", Variant::currency(-99999999999)}});
    employment = record({{L"up_Numer", Variant(L"UP/7")}});
  }
  static ComPtr<db::Recordset> record(std::initializer_list<std::pair<const wchar_t*, Variant>> columns) {
    return vedor::payroll::testing::OneRowRecord(columns);
  }
  // The pointer is borrowed: the reference stays with the instance member.
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  host::testing::TestDatabase* db;
  ComPtr<db::Connection> c;
  ComPtr<host::HostInstance> instance;
  ComPtr<db::Recordset> contract, components, bill, employment;
};

// Kept to the end of the process (its files go with tools/fuzz's work folder).
Company& company() {
  // Built at the first call and reused afterwards, so whatever a run does to the records'
  // positions is still there in the next run.
  static Company* c = new Company;
  return *c;
}

ComPtr<IStream> stream_of(const std::string& bytes) { return com::stream_of_bytes(bytes); }

std::string bytes_of(IStream* s) { return com::stream_bytes(s); }

// The templates of the tag filler's tests (the first byte: 1 a bill text, 0 a contract text).
std::vector<std::string> seeds() {
  // Converted first because FillTags looks tags up by their bytes in code page 1250; as UTF-8 the
  // tag with Polish letters would not match its row.
  const std::string cp = com::to_cp1250(L"<<imie>> <<nazwisko>>, <<miejscowość>> {\\rtf1 Zażółć \\'b3}");
  return {"\1<<nazwa firmy>> <<rachunek>> [<<pesel>>][<<opis umowy>>]",
          "\1<<numer umowy>>/<<numer umowy>>/<<numer umowy>> a<<numer umowy o prace>>b",
          "\0<<rachunek nr>>|<<Skladnik DAZIRIZEDAROR>> <<uwagi>>",
          "\1<<kwota zlecenia>> <<KWOTA ZLECENIA>> <<kwota do wyplaty>> [<<poza grupami>>][<<ujemna grupa>>]",
          std::string("\1<<nieznany>> <<imie <<a <<imie>>\0<<imie>>", 41),
          "\1<<ulica>>|<<imie>>|<<nazwa firmy>>",
          "\1<<imie>><<zla kolumna>>",
          '\1' + cp};
}

}  // namespace

PAVENTO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is nothing to choose the sources by.
  if (size == 0) return 0;
  Company& co = company();
  const std::string templ(reinterpret_cast<const char*>(data + 1), size - 1);
  HRESULT hr = S_OK;
  std::string filled;
  {
    // Bit 1 of the first byte picks employee 2, whom the fixture does not insert, so the
    // employee's tags can also meet a query without rows. A first byte of 3 means the bill's
    // sources for employee 2, 0 the contract's for employee 1.
    CRtfTagFiller filler(co.provider(), data[0] & 2 ? 2 : 1);
    // Each branch leaves out a group that the tag table names: group 2 here, group 4 in the other.
    // Tags of the absent group have no source and turn into empty text.
    if (data[0] & 1) {
      filler.AddSource(co.contract.get(), 3, 0);
      filler.AddSource(co.bill.get(), 4, 0);
    } else {
      filler.AddSource(co.employment.get(), 2, 0);
      filler.AddSource(co.components.get(), 2, 1);
      filler.AddSource(co.contract.get(), 3, 0);
    }
    // AddRow leaves the shared record on its new row, so it is put back to the first before a
    // fill.
    co.components->MoveFirst();
    ComPtr<IStream> s = stream_of(templ);
    hr = filler.FillTags(s.get());
    filled = bytes_of(s.get());
  }
  com::take_error_description();
  // FillTags cuts the template at its first NUL, but only when it writes. For the bytes ab, NUL,
  // cd a successful fill is compared with ab, a failed one with all five bytes.
  const std::string text = templ.substr(0, templ.find('\0'));
  if (FAILED(hr) && filled != templ) fuzzing::broken("a failed fill changed the stream");
  if (SUCCEEDED(hr) && text.find("<<") == std::string::npos && filled != text)
    fuzzing::broken("a template without tags came back otherwise");
  // The template's bytes as the contract's column text and back.
  ComPtr<IStream> s;
  // Here the bytes are read as UTF-8, not as code page 1250 as above. The text that comes back is
  // not compared; the calls only have to end.
  if (TextToStream(Variant(com::from_utf8(templ)), s.put()) == S_OK) {
    std::wstring back;
    (void)StreamToText(s.get(), &back);
  }
  (void)FillEmploymentContractText(co.provider(), 1, co.employment.get(), co.components.get(), stream_of(templ).get());
  com::take_error_description();
  return 0;
}
