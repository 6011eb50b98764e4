// The payouts window's print, e-mail, comment, preview, earlier-payout and
// delete commands over a small company: three employees (one without an
// address) with a payout each on one list, their component rows, and a
// payout object that keeps its comment in the database.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "base/object/connection.h"
#include "base/service/service_testing.h"
#include "host/accounting/accounting.h"
#include "host/cashdoc.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/mail.h"
#include "host/pdftext_testing.h"
#include "host/numbering/numbering.h"
#include "payroll/components/probes.h"
#include "payroll/lists/register.h"
#include "payroll/payout/faces.h"
#include "payroll/payouts/maildlg.h"
#include "payroll/payouts/payouts.h"
#include "payroll/print/payslips.h"
#include "payroll/payouts/pickdlg.h"
#include "payroll/print/hostprint.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/object.h"
#include "platform/ui/testing.h"
#include "platform/xml/dom.h"

namespace payroll::payouts::commands_test {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;
using print::CHostPrintStandIn;
using print::PrintedDocument;
using namespace print;

// Whole days are exact in a DATE, so tests can compare the results with plain equality.
DATE Day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

// Binary mode keeps the bytes as written, which matters for mail files and PDFs. A file that
// cannot be opened reads as an empty string.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::wstring ReadW(const fs::path& file) { return com::from_utf8(Read(file)); }
bool Has(const std::wstring& text, std::wstring_view part) { return text.find(part) != std::wstring::npos; }

// The text of a message's attached PDF, as its recipient reads it.
std::wstring AttachedText(const host::MailMessage& m) {
  if (m.attachments.empty()) return L"";
  // The text extractor wants a path, so the attachment goes through a temporary file. The process
  // id in its name keeps test processes that run side by side apart.
  const fs::path pdf = fs::temp_directory_path() / ("printcmds-" + std::to_string(::getpid()) + ".pdf");
  // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
  // before pdf_text reads them.
  std::ofstream(pdf, std::ios::binary) << m.attachments[0].bytes;
  const std::string text = host::testing::pdf_text(pdf);
  fs::remove(pdf);
  return com::from_utf8(text);
}

// The payout as the window's commands use it: its row, its comment in
// wyp_Opis with flag 2 in wyp_Flagi, its edit mode and month facts.
struct PayoutWorld {
  // Ids for which FakePayout::Load or FakePayout::Delete fails. A test fills the sets before it
  // runs the command.
  static inline std::set<LONG> unloadable, undeletable;
  static inline bool closedMonth = false, lastOfMonth = true;
  // Written by FakePayout::OpenView, so a test can see which payout was opened and in which mode.
  static inline std::vector<std::pair<LONG, LONG>> opened;  // id, edit mode
  static inline std::vector<LONG> deleted;
  // The state is static because the window creates its payout objects itself and a test has no
  // other way to reach them. It outlives a test, so SetUp has to clear it.
  static void Reset() {
    unloadable.clear(), undeletable.clear(), opened.clear(), deleted.clear();
    closedMonth = false, lastOfMonth = true;
  }
};

// Enforces the edit protocol: the comment methods and Save fail with E_UNEXPECTED unless Edit came
// first, and Edit fails unless a row was loaded. A command that skips a step therefore fails its
// test. The text reaches the database only in Save.
class FakePayout final : public com::Object<IPtxItem, IPtxItemView, IWyplataPQV> {
 public:
  // IPtxItem
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  // id_ is set last, so on a new object a failed load leaves 0 and Edit then refuses it.
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    const LONG n = Variant(id).to_long();
    if (PayoutWorld::unloadable.count(n)) return com::set_error_info(E_FAIL, L"Nie można wczytać wypłaty.");
    c_ = pavento::RequireFactoryConnection(provider);
    auto rs = c_->Execute(L"SELECT wyp_Opis, wyp_Flagi FROM plb_Wyplata WHERE wyp_Id = ?", {Variant(int32_t{n})});
    if (rs->EndOfFile()) return E_FAIL;
    const Variant text = rs->Fields()->Item(LONG{0})->Value();
    text_ = text.is_empty_or_null() ? L"" : text.to_wstring();
    flags_ = rs->Fields()->Item(LONG{1})->Value().to_long();
    id_ = n;
    return S_OK;
  }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  // The comma expression sets the flag and yields S_OK; an id of 0 means that nothing was loaded.
  HRESULT Edit() override { return id_ ? (editing_ = true, S_OK) : E_UNEXPECTED; }
  HRESULT CancelEdit() override { return editing_ = false, S_OK; }
  HRESULT Save() override {
    if (!editing_) return E_UNEXPECTED;
    // An empty comment is stored as NULL, which is what the tests look for after a removal.
    c_->Execute(L"UPDATE plb_Wyplata SET wyp_Opis = ?, wyp_Flagi = ? WHERE wyp_Id = ?",
                {text_.empty() ? Variant::null() : Variant(text_), Variant(int32_t{flags_}), Variant(int32_t{id_})});
    editing_ = false;
    return S_OK;
  }
  HRESULT Validate() override { return S_OK; }
  // Works from the id and the provider alone, without a Load before it. The order of the recorded
  // ids is the order of deletion that the tests compare.
  HRESULT Delete(IUnknown* provider, VARIANT id) override {
    const LONG n = Variant(id).to_long();
    if (PayoutWorld::undeletable.count(n)) return com::set_error_info(E_FAIL, L"Wypłata jest zablokowana.");
    pavento::RequireFactoryConnection(provider)->Execute(L"DELETE FROM plb_Wyplata WHERE wyp_Id = ?",
                                                         {Variant(int32_t{n})});
    PayoutWorld::deleted.push_back(n);
    return S_OK;
  }
  HRESULT CanEdit() override { return S_OK; }
  HRESULT CanDelete() override { return S_OK; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG* s) override { return *s = id_ ? 3 : 0, S_OK; }
  HRESULT GetKeptText(BSTR* t) override { return *t = nullptr, S_OK; }
  // IPtxItemView
  HRESULT ShowModalView(IUnknown*, IUnknown*) override { return S_OK; }
  HRESULT OpenView(IUnknown*, IUnknown*) override {
    PayoutWorld::opened.emplace_back(id_, mode_);
    return S_OK;
  }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown* provider) override {
    // The question goes through the message box that a ScriptedUser answers. Anything but Yes
    // gives S_FALSE and leaves the row.
    if (ui::AfxMessageBox(L"Czy na pewno usunąć wypłatę?", MB_YESNO) != IDYES) return S_FALSE;
    return Delete(provider, Variant(int32_t{id_}));
  }
  HRESULT Print(IUnknown*, IUnknown*) override { return S_OK; }
  // IWyplataPQV
  HRESULT Oscylator(LONG, CY) override { return E_NOTIMPL; }
  HRESULT get_EditMode(payout::WyplataEditMode* m) override { return *m = static_cast<payout::WyplataEditMode>(mode_), S_OK; }
  HRESULT put_EditMode(payout::WyplataEditMode m) override { return mode_ = m, S_OK; }
  HRESULT SetHint(payout::WyplataHint) override { return S_OK; }
  HRESULT ClearHint(payout::WyplataHint) override { return S_OK; }
  // Appends on a new line, but without a leading line break when there was no text: "nowy" and
  // "dopisek" give "nowy\r\ndopisek", while an empty comment becomes just "dopisek".
  HRESULT DopiszKomentarz(BSTR t) override {
    if (!editing_) return E_UNEXPECTED;
    text_ += (text_.empty() ? L"" : L"\r\n") + com::Bstr(t).str();
    flags_ |= 2;
    return S_OK;
  }
  HRESULT put_Komentarz(BSTR t) override {
    if (!editing_) return E_UNEXPECTED;
    text_ = com::Bstr(t).str();
    // Flag 2 follows the text: set for a non-empty comment, cleared for an empty one. Other bits
    // of wyp_Flagi are kept.
    flags_ = text_.empty() ? flags_ & ~2 : flags_ | 2;
    return S_OK;
  }
  HRESULT UsunKomentarz() override {
    if (!editing_) return E_UNEXPECTED;
    text_.clear();
    flags_ &= ~2;
    return S_OK;
  }
  HRESULT get_Komentarz(BSTR* t) override { return *t = SysAllocString(text_.c_str()), S_OK; }
  HRESULT get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL*, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_NieZmieniajStatusuKsiegowego(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_NieZmieniajStatusuKsiegowego(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_WyplataZMiesiacaZamknietego(VARIANT_BOOL* v) override {
    return *v = PayoutWorld::closedMonth ? VARIANT_TRUE : VARIANT_FALSE, S_OK;
  }
  HRESULT get_OstatniaWyplataPracownikaWMiesiacu(VARIANT_BOOL* v) override {
    return *v = PayoutWorld::lastOfMonth ? VARIANT_TRUE : VARIANT_FALSE, S_OK;
  }
  HRESULT WyliczBruttoMaleZPrawAutorskich(CY*, CY*, CY*) override { return E_NOTIMPL; }

 private:
  ComPtr<db::Connection> c_;
  // id_ 0 means not loaded. mode_ is the edit mode that OpenView records.
  LONG id_ = 0, flags_ = 0, mode_ = 0;
  std::wstring text_;
  bool editing_ = false;
};

class PayoutCommands : public ::testing::Test {
 protected:
  // Class registrations are made once for the suite; their cookies are kept so that
  // TearDownTestSuite can revoke them.
  static void SetUpTestSuite() {
    host::data::install();
    cookies = lists::register_list_classes();
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::accounting::register_accounting());
    cookies.push_back(host::register_cash_document());
    // Registers FakePayout under the class id of the real payout object, so the window gets the
    // fake without knowing it.
    cookies.push_back(com::register_class(payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<FakePayout>(nullptr, r, p);
    }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
  }
  static inline std::vector<DWORD> cookies;

  void SetUp() override {
    PayoutWorld::Reset();
    // mkdtemp writes the final name into the buffer it is given, which is why the string is
    // mutable and copied to out afterwards.
    std::string templ = (fs::temp_directory_path() / "payslips-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    out = templ;
    // Has to follow the assignment of out, because options without a folder are given that one.
    Print({});
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, 7, N'Wypłaty', "
         L"N'Pavento.Wyplaty.1')");
    Employee(1, L"Jan", L"Kowalski", L"jan@firma.pl");
    Employee(2, L"Anna", L"Nowak", L"anna@firma.pl");
    Employee(3, L"Piotr", L"Wiśniewski", nullptr);
    // The May list is paid on 10 June. This gap lets the tests tell "for the month" from "paid in
    // the month".
    List(10, L"LP/05/2024", Day(2024, 5, 31), Day(2024, 6, 10));
    List(11, L"LP/06/2024", Day(2024, 6, 30), Day(2024, 7, 10));
    // Gross, transfer and cash parts differ per payout.
    Payout(100, 10, 1, 5000, 3000, 600);
    Payout(101, 10, 2, 4200, 3100, 0);
    Payout(102, 10, 3, 3600, 0, 2700);
    // The last argument decides in which payslip source a line ends up, taxed or untaxed.
    Component(1, 100, L"Wynagrodzenie zasadnicze", 4800, true);
    Component(2, 100, L"Premia uznaniowa", 200, true);
    Component(3, 100, L"Ekwiwalent za pranie", 35, false);
    Component(4, 101, L"Wynagrodzenie zasadnicze", 4200, true);
    Component(5, 102, L"Stawka godzinowa", 3600, true);
    Component(6, 102, L"Dieta", 45, false);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    // The view is closed and released before its service, and both before the instance they run
    // on.
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    instance.reset();
    com::revoke_class(printCookie);
    // The editor hook is global; an empty one keeps a test's lambda, which captures locals, from
    // being called later.
    SetPayoutDescriptionEditor({});
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(out, ec);
  }

  void Print(print::HostPrintOptions o) {
    if (printCookie) com::revoke_class(printCookie);
    made.clear();
    if (o.folder.empty()) o.folder = out;
    printCookie = print::InstallHostPrintWith(o, &made);
  }
  void exec(const std::wstring& sql, const std::vector<Variant>& p = {}) {
    if (p.empty()) connection->Execute(sql, nullptr, db::adExecuteNoRecords);
    else connection->Execute(sql, p);
  }
  // The first column of the first row, or an empty Variant when there is no row.
  Variant scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs->EndOfFile() ? Variant() : rs->Fields()->Item(LONG{0})->Value();
  }
  // Uses the one id for the employee, the address entry and the contract, so a payout's contract
  // number is also its employee's number. A null mail is stored as NULL.
  void Employee(LONG id, const wchar_t* first, const wchar_t* last, const wchar_t* mail) {
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko, pr_EMail) VALUES (?, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(first), Variant(last), mail ? Variant(mail) : Variant::null()});
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_Nazwa) VALUES (?, ?, 1, ?)",
         {Variant(int32_t{id}), Variant(int32_t{id}), Variant(std::wstring(last) + L" " + first)});
    exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (?, ?, ?, '2020-01-01')",
         {Variant(int32_t{id}), Variant(int32_t{id}), Variant(L"UP/" + std::to_wstring(id))});
  }
  void List(LONG id, const wchar_t* number, DATE month, DATE paid) {
    // The number also serves as the title, hence the combo text "LP/05/2024 (LP/05/2024)" that the
    // tests choose.
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) VALUES (?, ?, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(number), Variant(number), Variant::from_date(month), Variant::from_date(paid)});
  }
  // Derives the remaining amounts. Payout 100 has gross 5000, transfer 3000 and cash 600, so its
  // net is 3600, its wyp_ZUSPrac 500 and its wyp_ZaliczkaNaPodatek 250.
  void Payout(LONG id, LONG list, LONG contract, LONG gross, LONG transfer, LONG cash) {
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdOsobyWyst, wyp_BruttoDuze, wyp_Netto, "
         L"wyp_PracownikOtrzymuje, wyp_Przelew, wyp_DoReki, wyp_ZUSPrac, wyp_ZaliczkaNaPodatek) "
         L"VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{list}), Variant(int32_t{contract}), Variant(int32_t{gross}),
          Variant(int32_t{transfer + cash}), Variant(int32_t{transfer + cash}), Variant(int32_t{transfer}),
          Variant(int32_t{cash}), Variant(int32_t{gross / 10}), Variant(int32_t{gross / 20})});
  }
  void Component(LONG id, LONG payout, const wchar_t* name, LONG value, bool taxed) {
    exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, wyps_Nazwa, "
         L"wyps_WartoscFin, wyps_Opodatkowany) VALUES (?, ?, ?, 1, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{payout}), Variant(int32_t{id}), Variant(name), Variant(int32_t{value}),
          Variant(taxed)});
  }
  // Withdraws one right. The tests use kind 0 for operation rights and kind 1 for print functions;
  // deleting the rows of host_Uprawnienie allows everything again.
  void Refuse(LONG kind, LONG number) {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (?, ?, 0)",
         {Variant(int32_t{kind}), Variant(int32_t{number})});
  }
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }
  // Called by the tests themselves and not by SetUp, so that they can add rows before the window
  // loads its data.
  void Open() {
    // A fatal assertion in the helper returns from the helper only; this wrapper makes Open stop
    // as well, before the casts below.
    ASSERT_NO_FATAL_FAILURE(service_testing::OpenServiceView<WyplatySvcFactory>(
        provider(), static_cast<IPtxWnd*>(&instance->window()), erp, view));
    list = dynamic_cast<CWyplatyQvSvcView*>(static_cast<CCoWyplatyPQVSvc*>(erp.get())->GetView());
    ASSERT_NE(list, nullptr);
  }
  void Choose(std::vector<LONG> ids) { ASSERT_EQ(list->GetContainer().SelectRowsFromIDs(ids), S_OK); }
  // Every document the print stand-ins kept, in order.
  std::vector<PrintedDocument> Journal() {
    std::vector<PrintedDocument> all;
    for (const auto& p : made) all.insert(all.end(), p->Journal().begin(), p->Journal().end());
    return all;
  }
  // The text of the balloon the window (or the main window) shows.
  std::wstring Balloon() {
    // The window's own balloon comes first; the main window is asked only when the view shows
    // none.
    if (list->GetBalloon().shown) return list->GetBalloon().text;
    ui::CWnd* main = ui::AfxGetMainWnd();
    return main && main->GetBalloon().shown ? main->GetBalloon().text : L"";
  }
  std::vector<std::wstring> Messages() {
    std::vector<std::wstring> texts;
    for (const auto& m : instance->sink().messages()) texts.push_back(m.text);
    return texts;
  }

  fs::path out;
  DWORD printCookie = 0;
  std::vector<ComPtr<CHostPrintStandIn>> made;
  // Declared before connection, whose initialiser uses it; members are built in this order and
  // destroyed in reverse.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  // Not owned: it points into the service held by erp and is valid only while that lives.
  CWyplatyQvSvcView* list = nullptr;
};

// ---- payslips ----

TEST_F(PayoutCommands, OnePayslipCarriesItsSourcesPersonAndOwnLines) {
  Open();
  Choose({100});
  // Without the payslip right nothing is printed.
  Refuse(0, kOpPrintPayslip);
  EXPECT_EQ(list->OnPrintPayslip(), S_FALSE);
  // Stronger than an empty journal: no print component was even created.
  EXPECT_TRUE(made.empty());
  exec(L"DELETE FROM host_Uprawnienie");
  Refuse(1, kFnPrintSeries);  // one payslip does not ask for it
  ASSERT_EQ(list->OnPrintPayslip(), S_OK);
  const auto j = Journal();
  ASSERT_EQ(j.size(), 1u);
  const PrintedDocument& d = j[0];
  EXPECT_EQ(d.definition, 515);
  EXPECT_TRUE(d.dataFactory);
  EXPECT_FALSE(d.inSeries);
  std::vector<std::wstring> names;
  for (const auto& s : d.sources) names.push_back(s.name + L"/" + s.subReport);
  // Name and sub-report of each source, in the order in which the command attached them.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Wyplata/", L"ZUS/SubZUS", L"Netto/SubNetto", L"Brutto/SubBrutto",
                                              L"SkladnikiPlacoweOpodatkowane/SubBrutto",
                                              L"SkladnikiPlacoweNieopodatkowane/SubDoWyplaty",
                                              L"DoWyplaty/SubDoWyplaty"}));
  // The person is employee 1, reached through the contract; the document is the payout id.
  EXPECT_EQ(d.person, 1);
  EXPECT_EQ(d.document, 100);
  // Payout 100 has two taxed components (4800 and 200) and one untaxed (35).
  EXPECT_EQ(d.Source(L"SkladnikiPlacoweOpodatkowane")->rows.size(), 2u);
  EXPECT_EQ(d.Source(L"SkladnikiPlacoweNieopodatkowane")->rows.size(), 1u);
  const std::wstring html = ReadW(d.file);
  for (const wchar_t* part : {L"Jan Kowalski", L"LP/05/2024", L"Wynagrodzenie zasadnicze", L"4 800,00",
                              L"Premia uznaniowa", L"200,00", L"Ekwiwalent za pranie", L"35,00", L"3 000,00", L"600,00"})
    EXPECT_TRUE(Has(html, part)) << ::ui::Utf8(part);
  // "Dieta" belongs to payout 102, so its presence would mean that rows of other payouts had
  // slipped in.
  EXPECT_FALSE(Has(html, L"Dieta"));
}

TEST_F(PayoutCommands, SeveralPayslipsAreOneSeriesThatAsksItsFunction) {
  Open();
  Choose({100, 101, 102});
  Refuse(1, kFnPrintSeries);
  instance->sink().clear();
  // Three payouts make a series, so the refused function now stops the command before anything is
  // printed.
  EXPECT_EQ(list->OnPrintPayslip(), S_FALSE);
  EXPECT_TRUE(Journal().empty());
  exec(L"DELETE FROM host_Uprawnienie");

  // A series start that answers otherwise prints nothing.
  Print({out, true, 0});
  // A failure code and not S_FALSE, so a series that would not start can be told from a command
  // that was not carried out.
  EXPECT_TRUE(FAILED(list->OnPrintPayslip()));
  EXPECT_TRUE(Journal().empty());

  Print({});
  ASSERT_EQ(list->OnPrintPayslip(), S_OK);
  ASSERT_EQ(made.size(), 1u);  // one job
  const auto j = Journal();
  ASSERT_EQ(j.size(), 3u);
  std::set<fs::path> files;
  for (const auto& d : j) {
    EXPECT_TRUE(d.inSeries);
    // Collected in a set, so three entries at the end prove that no document overwrote another.
    files.insert(d.file);
    // Each document holds its own payout's rows only.
    for (const auto& s : d.sources)
      for (const auto& row : s.rows)
        for (size_t i = 0; i < s.columns.size(); ++i)
          if (s.columns[i] == L"ID_WYPLATY") EXPECT_EQ(row[i].to_long(), *d.document);
  }
  EXPECT_EQ(files.size(), 3u);
  const std::wstring third = ReadW(j[2].file);
  EXPECT_TRUE(Has(third, L"Piotr Wiśniewski") && Has(third, L"Stawka godzinowa") && Has(third, L"Dieta"));
  EXPECT_FALSE(Has(third, L"Premia uznaniowa"));
}

TEST_F(PayoutCommands, APayslipSeriesFailingPartWayKeepsTheRestAndTellsWhich) {
  Open();
  // The payout of a contract without its employee has no payslip data.
  exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (9, 99, N'UP/9', '2020-01-01')");
  // Contract 9 names employee 99, who does not exist.
  Payout(103, 10, 9, 1000, 1000, 0);
  // The window was opened before this payout was added, so the grid needs a reload before the row
  // can be chosen.
  list->RefreshView();
  Choose({100, 103, 101});
  instance->sink().clear();
  // S_FALSE although two payslips were printed: a partial series is not reported as a plain
  // success.
  EXPECT_EQ(list->OnPrintPayslip(), S_FALSE);
  const auto j = Journal();
  ASSERT_EQ(j.size(), 2u);
  // The failing payout stood in the middle; the one after it is still printed, and the order is
  // kept.
  EXPECT_EQ(j[0].document, 100);
  EXPECT_EQ(j[1].document, 101);
  const auto m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(Has(m[0], L"Wydrukowano 2 z 3")) << ::ui::Utf8(m[0]);
  EXPECT_TRUE(Has(m[0], L"wypłata 103"));
}

// ---- e-mail ----

TEST_F(PayoutCommands, MailingThreeWithOneWithoutAddressSendsTwoOwnMessages) {
  Open();
  // Two blanks inside the name collapse to one in the subject.
  exec(L"UPDATE pr_Pracownik SET pr_Imie = N'Anna  Maria' WHERE pr_Id = 2");
  Choose({100, 101, 102});
  ui::testing::ScriptedUser user;
  // Runs inside the open dialog and checks the counts the command passed: three chosen, two with
  // an address.
  user.Do(L"labels", [](ui::CDialog& dlg) {
        EXPECT_EQ(dlg.GetDlgItem(CWyslijDokGrupowoEmailemDlg::kChosenLabel)->GetWindowText(),
                  L"Liczba zaznaczonych dokumentów: 3");
        EXPECT_EQ(dlg.GetDlgItem(CWyslijDokGrupowoEmailemDlg::kWithAddressLabel)->GetWindowText(),
                  L"Liczba dokumentów, na których kontrahenci posiadają adres email: 2");
      })
      .Type(CWyslijDokGrupowoEmailemDlg::kBody, L"W załączeniu odcinek.")
      .Press(IDOK);
  ASSERT_EQ(list->OnEmailPayslips(), S_OK);
  const auto j = Journal();
  // Payout 102 belongs to the employee without an address and is left out.
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].to, L"jan@firma.pl");
  EXPECT_EQ(j[0].subject, L"Odcinek z wypłaty Jan Kowalski LP/05/2024");
  EXPECT_EQ(j[1].to, L"anna@firma.pl");
  EXPECT_EQ(j[1].subject, L"Odcinek z wypłaty Anna Maria Nowak LP/05/2024");
  for (const auto& d : j) {
    EXPECT_TRUE(d.sentAutomatically);
    EXPECT_EQ(d.mail.parent_path(), out / "outbox");
    const host::MailMessage m = host::parse_mail(Read(d.mail));
    EXPECT_EQ(m.to, d.to);
    EXPECT_EQ(m.subject, d.subject);
    EXPECT_EQ(m.body, L"W załączeniu odcinek.");
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].content_type, "application/pdf");
    EXPECT_TRUE(Has(AttachedText(m), L"Wynagrodzenie zasadnicze"));
  }
  // Only payout 100 has this component, so the pair of checks shows that each mail carries its own
  // payslip.
  EXPECT_TRUE(Has(AttachedText(host::parse_mail(Read(j[0].mail))), L"Premia uznaniowa"));
  EXPECT_FALSE(Has(AttachedText(host::parse_mail(Read(j[1].mail))), L"Premia uznaniowa"));
}

TEST_F(PayoutCommands, MailOptionsDraftsAndFailures) {
  Open();
  // Not sent automatically, without name and number: drafts with the plain subject.
  Choose({100, 101});
  {
    ui::testing::ScriptedUser user;
    // Unticking name and number leaves the typed subject alone, without additions.
    user.Untick(CWyslijDokGrupowoEmailemDlg::kSendAutomatically)
        .Untick(CWyslijDokGrupowoEmailemDlg::kAddName)
        .Untick(CWyslijDokGrupowoEmailemDlg::kAddNumber)
        .Type(CWyslijDokGrupowoEmailemDlg::kSubject, L"Pasek")
        .Press(IDOK);
    ASSERT_EQ(list->OnEmailPayslips(), S_OK);
  }
  auto j = Journal();
  ASSERT_EQ(j.size(), 2u);
  for (const auto& d : j) {
    EXPECT_FALSE(d.sentAutomatically);
    EXPECT_EQ(d.subject, L"Pasek");
    EXPECT_EQ(d.mail.parent_path(), out / "outbox" / "drafts");
  }

  // Nobody with an address: the warning, no dialog, nothing sent.
  Print({});
  Choose({102});
  {
    ui::testing::ScriptedUser user;
    // The warning is the only box expected; the mail dialog does not open.
    user.Answer(IDOK, kNoAddressWarning);
    EXPECT_EQ(list->OnEmailPayslips(), S_FALSE);
  }
  EXPECT_TRUE(Journal().empty());

  // The second send fails, and an address that is none fails too: the
  // others are sent and the message names both.
  exec(L"UPDATE pr_Pracownik SET pr_EMail = N'piotr(at)firma' WHERE pr_Id = 3");
  // The 2 makes the second send fail. Payout 101 is lost that way and 102 through its malformed
  // address, which is not empty and so passes the window's own filter.
  Print({out, false, 2});
  Choose({100, 101, 102});
  instance->sink().clear();
  {
    ui::testing::ScriptedUser user;
    // The report is also answered as a message box, after the mail dialog has been confirmed.
    user.Press(IDOK).Answer(IDOK, L"Wysłano 1 z 3");
    EXPECT_EQ(list->OnEmailPayslips(), S_FALSE);
  }
  j = Journal();
  // Only the mail that went out is journalled; the two failures show up in the message alone.
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].document, 100);
  const auto m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(Has(m[0], L"Wysłano 1 z 3")) << ::ui::Utf8(m[0]);
  EXPECT_TRUE(Has(m[0], L"wypłata 101") && Has(m[0], L"wypłata 102"));
}

// Needs no window or database, so it is a plain test. The cases cover both switches and show that
// blanks around the name are cut and double blanks inside it reduced to one.
TEST(PayslipSubject, NameAndNumberAsTheOptionsAsk) {
  struct Case {
    bool name, number;
    const wchar_t* employee;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {true, true, L"Jan  Kowalski", L"Odcinek Jan Kowalski LP/1"},
      {true, false, L" Jan Kowalski ", L"Odcinek Jan Kowalski"},
      {false, true, L"Jan Kowalski", L"Odcinek LP/1"},
      {false, false, L"Jan Kowalski", L"Odcinek"},
  };
  for (const Case& c : cases) {
    PayslipMail m;
    m.subject = L"Odcinek";
    m.addEmployeeName = c.name;
    m.addDocumentNumber = c.number;
    EXPECT_EQ(PayslipSubject(m, c.employee, L"LP/1"), c.expected);
  }
}

// ---- summaries, transfers, cash ----

TEST_F(PayoutCommands, SummaryPayslipsAreBlockedByAPayoutOfInvalidStatusInTheChosenColumn) {
  Open();
  Choose({100});
  // A payout of status 1 paid in June, on the list of May.
  exec(L"UPDATE plb_Wyplata SET wyp_Status = 1 WHERE wyp_Id = 101");
  // Runs the command with the given item of the month combo, 0 for "for the month" and 1 for "paid
  // in the month". With 0 the blocking payout raises an error box, which the user must answer as
  // well.
  auto run = [&](int choice) {
    ui::testing::ScriptedUser user;
    user.ChooseIndex(pick_ids::kForMonth, choice).Press(IDOK);
    if (choice == 0) user.Answer(IDOK);
    return list->OnPrintSummaryPayslips();
  };
  instance->sink().clear();
  // The dialog proposes May from payout 100. Payout 101 is not selected but lies on the same May
  // list, and its status is enough to block.
  EXPECT_EQ(run(0), static_cast<HRESULT>(0x800412C2));  // for May
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(instance->sink().messages().size(), 1u);
  // Paid in May: nothing was paid in May, so nothing blocks.
  ASSERT_EQ(run(1), S_OK);
  auto j = Journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].definition, 566);
  std::map<std::wstring, Variant> p(j[0].parameters.begin(), j[0].parameters.end());
  // The month is passed as its first day, although the list carries 31 May.
  EXPECT_EQ(p[L"pMiesiac"].date, Day(2024, 5, 1));
  // False because item 1 was chosen.
  EXPECT_EQ(p[L"pZaMiesiac"].boolVal, VARIANT_FALSE);
  EXPECT_EQ(p[L"pTylkoGlowne"].boolVal, VARIANT_FALSE);
}

TEST_F(PayoutCommands, ListsSummaryGetsTheRangesOfTheChosenRows) {
  Payout(110, 11, 1, 1000, 1000, 0);
  Open();
  // One payout from each list, so that every limit of the range comes from a different row.
  Choose({101, 110});
  ASSERT_EQ(list->OnPrintListsSummary(), S_OK);
  const auto j = Journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].definition, 519);
  EXPECT_EQ(j[0].firstPayDate, Day(2024, 6, 10));
  EXPECT_EQ(j[0].lastPayDate, Day(2024, 7, 10));
  // Months 5 and 6 come from lp_Miesiac; the pay dates above fall in June and July, so mixing up
  // the columns would show.
  EXPECT_EQ(j[0].firstMonth, 5);
  EXPECT_EQ(j[0].lastMonth, 6);
  EXPECT_EQ(j[0].firstYear, 2024);
  EXPECT_EQ(j[0].lastYear, 2024);
  // The stand-in lists the payouts of the range with their amounts.
  const std::wstring html = ReadW(j[0].file);
  // Payout 101 is found by its gross amount, 4200.
  EXPECT_TRUE(Has(html, L"LP/06/2024") && Has(html, L"Anna Nowak") && Has(html, L"4 200,00"));
}

TEST_F(PayoutCommands, ListTransfersHandTheListsTransferPayoutsOver) {
  Open();
  // The record of bank operations is shared between tests, so each use begins by emptying it.
  ClearRecordedBankOperations();
  ui::testing::ScriptedUser user;
  user.Choose(pick_ids::kListCombo, L"LP/05/2024 (LP/05/2024)").Press(IDOK);
  ASSERT_EQ(list->OnPrintListTransfers(), S_OK);
  auto got = RecordedBankOperations();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].mode, 4);
  // Payout 102 transfers nothing and is missing; the brackets and separators are the exact form
  // the bank dialog receives.
  EXPECT_EQ(got[0].ids, L"(100, 101)");
  // A list without transfers opens no dialog.
  exec(L"UPDATE plb_Wyplata SET wyp_Przelew = 0");
  ClearRecordedBankOperations();
  user.Choose(pick_ids::kListCombo, L"LP/05/2024 (LP/05/2024)").Press(IDOK);
  EXPECT_EQ(list->OnPrintListTransfers(), S_FALSE);
  EXPECT_TRUE(RecordedBankOperations().empty());
}

TEST_F(PayoutCommands, CashPayoutPrintsOneCashDocumentPerCashPayout) {
  Open();
  // Nothing chosen: nothing at all.
  list->GetContainer().SelectRowsFromIDs({});
  // The current row is cleared along with the selection, so that no row is left that could count
  // as chosen.
  list->GetGrid()->SetCurrentRow(-1);
  EXPECT_EQ(list->OnPrintCashPayoutOfSelection(), S_FALSE);
  EXPECT_TRUE(made.empty());
  // 101 pays nothing in cash.
  Choose({101, 102, 100});
  ASSERT_EQ(list->OnPrintCashPayoutOfSelection(), S_OK);
  auto j = Journal();
  // 100 and 102 have a cash part, 101 has none.
  ASSERT_EQ(j.size(), 2u);
  std::vector<std::wstring> amounts;
  for (const auto& d : j) {
    EXPECT_EQ(d.definition, 132);
    EXPECT_TRUE(d.inSeries && d.attachedObject);
    const std::wstring html = ReadW(d.file);
    EXPECT_TRUE(Has(html, L"Dowód wypłaty z kasy") && Has(html, L"Kwotę otrzymałem")) << ::ui::Utf8(html);
    // The angle brackets tie the match to a whole table cell, so an amount that merely ends in
    // 600,00 would not count.
    amounts.push_back(Has(html, L">600,00 zł<") ? L"600" : Has(html, L">2 700,00 zł<") ? L"2700" : L"?");
  }
  // In order of payout id, not of selection, which was 101, 102, 100.
  EXPECT_EQ(amounts, (std::vector<std::wstring>{L"600", L"2700"}));
  // Of a list without cash payouts: nothing printed.
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 0");
  Print({});
  ui::testing::ScriptedUser user;
  user.Choose(pick_ids::kListCombo, L"LP/05/2024 (LP/05/2024)").Press(IDOK);
  EXPECT_EQ(list->OnPrintCashPayoutOfList(), S_FALSE);
  EXPECT_TRUE(Journal().empty());
}

// ---- comments ----

TEST_F(PayoutCommands, CommentsReplaceOnOneAndAppendOnSeveral) {
  exec(L"UPDATE plb_Wyplata SET wyp_Opis = N'stary', wyp_Flagi = 2 WHERE wyp_Id IN (100, 101)");
  Open();
  std::vector<std::wstring> proposed;
  std::wstring answer;
  // Stands in for the comment dialog: it notes the text proposed, answers with the test's own and
  // returns true for OK.
  SetPayoutDescriptionEditor([&](IUnknown*, std::wstring& text) {
    proposed.push_back(text);
    text = answer;
    return true;
  });
  Choose({100});
  answer = L"nowy";
  ASSERT_EQ(list->OnSetPayoutComment(), S_OK);
  // With a single payout the new text replaces "stary" altogether.
  EXPECT_EQ(scalar(L"SELECT wyp_Opis FROM plb_Wyplata WHERE wyp_Id = 100").to_wstring(), L"nowy");

  Choose({100, 101, 102});
  answer = L"dopisek";
  ASSERT_EQ(list->OnSetPayoutComment(), S_OK);
  // The old comment is proposed when one payout is chosen; with several the editor starts empty,
  // as their comments may differ.
  EXPECT_EQ(proposed, (std::vector<std::wstring>{L"stary", L""}));
  EXPECT_EQ(scalar(L"SELECT wyp_Opis FROM plb_Wyplata WHERE wyp_Id = 100").to_wstring(), L"nowy\r\ndopisek");
  // Payout 102 had no comment, so the addition stands alone without a line break.
  EXPECT_EQ(scalar(L"SELECT wyp_Opis FROM plb_Wyplata WHERE wyp_Id = 102").to_wstring(), L"dopisek");
  EXPECT_EQ(scalar(L"SELECT wyp_Flagi FROM plb_Wyplata WHERE wyp_Id = 102").to_long(), 2);

  // Removing from two reports once.
  Choose({100, 102});
  instance->sink().clear();
  ASSERT_EQ(list->OnRemovePayoutComment(), S_OK);
  // Two payouts, but a single message.
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Flaga i komentarz zostały usunięte."}));
  EXPECT_TRUE(scalar(L"SELECT wyp_Opis FROM plb_Wyplata WHERE wyp_Id = 102").is_empty_or_null());
  // The flag goes together with the text, so the value is back to 0.
  EXPECT_EQ(scalar(L"SELECT wyp_Flagi FROM plb_Wyplata WHERE wyp_Id = 100").to_long(), 0);
}

TEST_F(PayoutCommands, APayoutThatCannotBeLoadedIsSkippedAndNamed) {
  Open();
  SetPayoutDescriptionEditor([](IUnknown*, std::wstring& text) {
    text = L"sprawdzić";
    return true;
  });
  // The first of the three fails to load, which shows that the command goes on to the others.
  PayoutWorld::unloadable = {100};
  Choose({100, 101, 102});
  instance->sink().clear();
  list->OnSetPayoutComment();
  for (LONG id : {101, 102})
    EXPECT_EQ(scalar(L"SELECT wyp_Opis FROM plb_Wyplata WHERE wyp_Id = " + std::to_wstring(id)).to_wstring(),
              L"sprawdzić");
  EXPECT_TRUE(scalar(L"SELECT wyp_Opis FROM plb_Wyplata WHERE wyp_Id = 100").is_empty_or_null());
  const auto m = Messages();
  // One message for the whole run, and it names the payout that was skipped.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(Has(m[0], L"100")) << ::ui::Utf8(m[0]);
  // Cancelling the dialog changes nothing.
  PayoutWorld::unloadable.clear();
  // false from the editor means cancelled; the command answers S_FALSE.
  SetPayoutDescriptionEditor([](IUnknown*, std::wstring&) { return false; });
  EXPECT_EQ(list->OnSetPayoutComment(), S_FALSE);
  EXPECT_TRUE(scalar(L"SELECT wyp_Opis FROM plb_Wyplata WHERE wyp_Id = 100").is_empty_or_null());
}

// ---- preview and earlier payouts ----

TEST_F(PayoutCommands, ThePreviewIsTheTraceAsADocumentOrNothing) {
  Open();
  Choose({100});
  struct Case {
    const wchar_t* trace;
    BOOL shown;
  };
  // No trace, a trace that is not well-formed XML, and a valid one; only the last may give a
  // document.
  const Case cases[] = {{nullptr, FALSE}, {L"<Sledz><a>", FALSE}, {L"<Sledz><Krok Nr=\"1\"/></Sledz>", TRUE}};
  for (const Case& c : cases) {
    exec(L"UPDATE plb_Wyplata SET wyp_Sledz = ? WHERE wyp_Id = 100", {c.trace ? Variant(c.trace) : Variant::null()});
    Variant document, kind;
    EXPECT_EQ(list->GetRowPreview(&document, &kind), c.shown);
    // The kind is filled in even when there is nothing to show.
    EXPECT_EQ(kind.vt, VT_I4);
    EXPECT_EQ(kind.lVal, 18);
    EXPECT_EQ(document.vt, c.shown ? VT_DISPATCH : VT_EMPTY);
    if (c.shown) {
      ComPtr<IXMLDOMNode> node;
      // A VT_DISPATCH value can be queried through punkVal, since IDispatch derives from IUnknown
      // and both share the union's storage.
      ASSERT_EQ(document.punkVal->QueryInterface(iid_of<IXMLDOMNode>(), node.put_void()), S_OK);
      com::Bstr xml;
      ASSERT_EQ(node->get_xml(xml.put()), S_OK);
      EXPECT_TRUE(Has(xml.str(), L"Krok"));
    }
  }
  Refuse(0, kOpPreview);
  Variant document, kind;
  EXPECT_FALSE(list->GetRowPreview(&document, &kind));
  // Without the right not even the kind is set, unlike the case of a missing trace.
  EXPECT_EQ(kind.vt, VT_EMPTY);
}

TEST_F(PayoutCommands, EditingAnEarlierPayoutWarnsByItsMonth) {
  Open();
  Choose({101});
  const wchar_t* closed = L"przekazane do ZUS i urzędu skarbowego";
  const wchar_t* later = L"złe naliczenie podatków";
  PayoutWorld::closedMonth = true;
  {
    ui::testing::ScriptedUser user;
    // No to the warning about a closed month ends the command, and no payout is opened.
    user.Answer(IDNO, closed);
    EXPECT_EQ(list->OnEditEarlierPayout(), S_FALSE);
  }
  EXPECT_TRUE(PayoutWorld::opened.empty());
  PayoutWorld::closedMonth = false;
  PayoutWorld::lastOfMonth = false;
  {
    ui::testing::ScriptedUser user;
    // With a later payout in the same month the warning is a different one; Yes goes on and opens
    // the payout.
    user.Answer(IDYES, later);
    EXPECT_EQ(list->OnEditEarlierPayout(), S_OK);
  }
  PayoutWorld::lastOfMonth = true;
  EXPECT_EQ(list->OnEditEarlierPayout(), S_OK);  // nothing asked
  // The amounts mode asks nothing, but its own right.
  PayoutWorld::closedMonth = true;
  EXPECT_EQ(list->OnEditSickHolidayAmounts(), S_OK);
  // Mode 1 is the edit of an earlier payout, opened twice above, and mode 2 the edit of the
  // amounts.
  EXPECT_EQ(PayoutWorld::opened,
            (std::vector<std::pair<LONG, LONG>>{{101, 1}, {101, 1}, {101, 2}}));
  Refuse(0, kOpEditSickHoliday);
  EXPECT_EQ(list->OnEditSickHolidayAmounts(), S_FALSE);
  // Still three entries: the refused command did not open the payout.
  EXPECT_EQ(PayoutWorld::opened.size(), 3u);
}

// ---- deleting ----

TEST_F(PayoutCommands, DeletingTheOnlyPayoutOfAListDeletesTheListAfterItsRights) {
  // The only payout on list 11, so deleting it would leave the list empty.
  Payout(110, 11, 1, 1000, 1000, 0);
  Open();
  Choose({110});
  const wchar_t* only = L"Jest to jedyna wypłata na liście płac.";
  Refuse(0, 4124);
  {
    ui::testing::ScriptedUser user;
    // The user agrees first and is then told the number of the missing right.
    user.Answer(IDYES, only).Answer(IDOK, L"4124");
    EXPECT_EQ(list->DeleteSelectedPayouts(0), S_FALSE);
  }
  // The refusal leaves the list in place.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 11").to_long(), 1);
  exec(L"DELETE FROM host_Uprawnienie");
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, only);
    EXPECT_EQ(list->DeleteSelectedPayouts(0), S_OK);
  }
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 11").to_long(), 0);
  EXPECT_EQ(PayoutWorld::deleted, std::vector<LONG>{110});
  // With others on its list the common delete asks its own question.
  list->RefreshView();
  Choose({101});
  {
    ui::testing::ScriptedUser user;
    // This question comes from FakePayout::DeleteWithConfirmation, which shows that the common
    // path was taken.
    user.Answer(IDYES, L"Czy na pewno usunąć wypłatę?");
    list->DeleteSelectedPayouts(0);
  }
  EXPECT_EQ(PayoutWorld::deleted, (std::vector<LONG>{110, 101}));
}

TEST_F(PayoutCommands, DeletingTheTwoOnlyPayoutsOfAListAsksOnceAndNeedsTheListRights) {
  Payout(110, 11, 1, 1000, 1000, 0);
  Payout(111, 11, 2, 1000, 1000, 0);
  Open();
  Choose({110, 111});
  const wchar_t* lists = L"Usuwając je, usuniesz te listy płac.";
  // No to the list question: nothing is deleted.
  {
    ui::testing::ScriptedUser user;
    // Two questions in turn: first for the payouts, then for the lists that would be left empty.
    user.Answer(IDYES, L"Czy chcesz usunąć wybrane wypłaty?").Answer(IDNO, lists);
    EXPECT_EQ(list->DeleteSelectedPayouts(0), S_FALSE);
  }
  // A refused list right: nothing either.
  Refuse(0, 4123);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, L"Czy chcesz usunąć wybrane wypłaty?").Answer(IDYES, lists).Answer(IDOK, L"4123");
    EXPECT_EQ(list->DeleteSelectedPayouts(0), S_FALSE);
  }
  // Holds for both attempts above, the declined and the refused one.
  EXPECT_TRUE(PayoutWorld::deleted.empty());
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_IdListyPlac = 11").to_long(), 2);
  exec(L"DELETE FROM host_Uprawnienie");
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, L"Czy chcesz usunąć wybrane wypłaty?").Answer(IDYES, lists);
    EXPECT_EQ(list->DeleteSelectedPayouts(0), S_OK);
  }
  // Highest id first; the last one takes its list along.
  EXPECT_EQ(PayoutWorld::deleted, (std::vector<LONG>{111, 110}));
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 11").to_long(), 0);
  // The summary counts payouts only, although the list went as well.
  EXPECT_EQ(Balloon(), L"Usunięto 2 z 2 wypłat.");
}

TEST_F(PayoutCommands, AfterAMultipleDeleteTheFailedRowsStayChosen) {
  Open();
  // Payout 101 refuses its deletion, which must not stop the others.
  PayoutWorld::undeletable = {101};
  Choose({100, 101});
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, L"Czy chcesz usunąć wybrane wypłaty?");
    // S_OK despite the failure; how many were deleted is told in the balloon.
    EXPECT_EQ(list->DeleteSelectedPayouts(0), S_OK);
  }
  EXPECT_EQ(PayoutWorld::deleted, std::vector<LONG>{100});
  EXPECT_EQ(Balloon(), L"Usunięto 1 z 2 wypłat.");
  std::vector<LONG> chosen;
  list->GetContainer().GetSelectedRowIDs(chosen);
  // The failed row stays selected, so the user can see it or try again.
  EXPECT_EQ(chosen, std::vector<LONG>{101});
}

}  // namespace
}  // namespace payroll::payouts::commands_test

namespace payroll::payouts::commands_test {
namespace {

// The command of the item reached through a menu's popups by their texts; 0
// when the path leads nowhere.
UINT MenuCommand(const ui::CMenu& menu, std::vector<std::wstring> path) {
  const ui::CMenu* at = &menu;
  for (size_t i = 0; i < path.size(); ++i) {
    const ui::CMenu::Item* found = nullptr;
    for (const auto& item : at->Items())
      if (item.text == path[i]) found = &item;
    // An unknown text ends the search with 0, so a renamed menu item fails the comparison in the
    // caller.
    if (!found) return 0;
    // The last element must be a command; a path that stops at a popup counts as leading nowhere.
    if (i + 1 == path.size()) return found->popup ? 0 : found->id;
    // An element in the middle must be a popup, or there is nothing to go down into.
    if (!found->popup) return 0;
    at = found->popup.get();
  }
  // Reached only with an empty path.
  return 0;
}

// The list commands and the prints of lists and payouts, each reached as a
// user reaches it: by its texts in the module menu, or from the drop-down
// of the title's "Drukuj" link; each does its work.
TEST_F(PayoutCommands, TheListAndPrintCommandsAreReachedFromTheMenusAndDoTheirWork) {
  Open();
  const ui::CMenu& menu = list->GetViewMenu();
  struct Entry {
    std::vector<std::wstring> path;
    UINT command;
  };
  // The numbers are written out instead of using the named ids, so a changed constant fails here.
  const Entry entries[] = {
      {{L"&Lista płac", L"U&suń listę płac"}, 16705},
      {{L"&Lista płac", L"Popra&w listę płac"}, 16513},
      {{L"&Lista płac", L"Pokaż lis&tę płac"}, 16704},
      {{L"&Lista płac", L"Zatwi&erdź listę płac"}, 16697},
      {{L"&Lista płac", L"&Anuluj zatwierdzenie"}, 16698},
      {{L"&Lista płac", L"Ewide&ncja list płac"}, 16699},
      {{L"&Lista płac", L"&Dodaj listę płac", L"Wg definicji w umowie - &zbiorczo\tCtrl+M"}, 13321},
      {{L"&Lista płac", L"&Dodaj listę płac", L"Wg definicji w &umowie\tCtrl+L"}, 13312},
      {{L"&Lista płac", L"&Dodaj listę płac", L"&Dowolną\tCtrl+K"}, 13314},
      {{L"&Lista płac", L"Dru&kuj", L"&Listę płac pełną\tCtrl+P"}, 16712},
      {{L"&Lista płac", L"Dru&kuj", L"Listę płac &kasową"}, 16700},
      {{L"&Lista płac", L"Dru&kuj", L"&Odcinki wypłat"}, 16701},
      {{L"&Lista płac", L"Dru&kuj", L"&Przelewy z wypłat"}, 16702},
      {{L"&Lista płac", L"Dru&kuj", L"&Zbiorcze zestawienie list płac"}, 16713},
      {{L"Wypł&ata", L"&Dodaj wypłaty", L"Wg definicji w &umowie"}, 13313},
      {{L"Wypł&ata", L"&Dodaj wypłaty", L"&Dowolne"}, 13315},
      {{L"Wypł&ata", L"D&rukuj", L"&Odcinek z wypłaty"}, 16708},
      {{L"Wypł&ata", L"D&rukuj", L"&Przelew do wypłaty"}, 16707},
      {{L"Wypł&ata", L"D&rukuj", L"&Sumaryczne odcinki wypłat"}, 16853},
      {{L"Wypł&ata", L"Wyś&lij pocztą elektroniczną odcinek z wypłaty"}, 16860},
      {{L"Wypł&ata", L"Edytuj &wcześniejszą wypłatę"}, 16793},
      {{L"Wypł&ata", L"Edytuj kwoty do cho&robowego i urlopowego"}, 16794},
  };
  // The menu is only read in this loop; some of the commands are then run further down.
  for (const Entry& e : entries) EXPECT_EQ(MenuCommand(menu, e.path), e.command) << e.path.back();

  // The title's "Drukuj" drop-down offers every print and the e-mail.
  CPtxTitleWnd* title = list->GetTitlePane();
  ASSERT_NE(title, nullptr);
  auto* printLink = dynamic_cast<ui::CHyperlink*>(title->GetDlgItem(13360));
  ASSERT_NE(printLink, nullptr);
  std::set<UINT> offered;
  {
    ui::testing::MenuWatchingUser user;
    // Item 0 is none of the prints, so the menu is shown and recorded without starting one.
    user.ChooseMenuItem(0);
    printLink->UserClick();
    ASSERT_EQ(user.shown.size(), 1u);
    // Kept as a set, so neither the order of the items nor further entries matter to the check.
    for (const auto& [id, enabled] : user.shown[0]) offered.insert(id);
  }
  for (UINT id : {16712u, 16700u, 16701u, 16702u, 16713u, 16708u, 16707u, 16853u, 16860u})
    EXPECT_TRUE(offered.count(id)) << id;
  // The user's first step is the drop-down's item; the click opens it.
  auto fromDropDown = [&] { printLink->UserClick(); };

  // 16705 from the module menu: the list picked, the question answered, the list gone.
  {
    ui::testing::ScriptedUser user;
    user.Choose(pick_ids::kListCombo, L"LP/06/2024 (LP/06/2024)").Press(IDOK).Answer(IDYES, L"Czy usunąć listę płac?");
    // The id is looked up by its texts again, so the command run is the one a user would click.
    EXPECT_TRUE(list->SendCommand(MenuCommand(menu, {L"&Lista płac", L"U&suń listę płac"})));
    // Confirms that the scripted steps were carried out.
    EXPECT_TRUE(user.Check());
  }
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 11").to_long(), 0);
  // List 11 is gone from the database; the reload brings the window into line before the next
  // steps.
  list->RefreshView();

  // 16701: the payslips of the picked list (definition 516).
  {
    ui::testing::ScriptedUser user;
    user.ChooseMenuItem(16701).Choose(pick_ids::kListCombo, L"LP/05/2024 (LP/05/2024)").Press(IDOK);
    fromDropDown();
    EXPECT_TRUE(user.Check());
  }
  // From here on Journal grows, since Print is not called again: each step looks at the next
  // index.
  ASSERT_EQ(Journal().size(), 1u);
  EXPECT_EQ(Journal()[0].definition, 516);

  // 16853 from the module menu: the summary payslips of a month (566) of
  // the chosen rows.
  Choose({100, 101});
  {
    ui::testing::ScriptedUser user;
    // Item 1, paid in the month, needs no further answer, because no payout in this test has a
    // blocking status.
    user.ChooseIndex(pick_ids::kForMonth, 1).Press(IDOK);
    EXPECT_TRUE(list->SendCommand(MenuCommand(menu, {L"Wypł&ata", L"D&rukuj", L"&Sumaryczne odcinki wypłat"})));
    EXPECT_TRUE(user.Check());
  }
  ASSERT_EQ(Journal().size(), 2u);
  EXPECT_EQ(Journal()[1].definition, 566);

  // 16713: the summary statement of the chosen rows' lists (519).
  {
    ui::testing::ScriptedUser user;
    // Needs no dialog: the ranges come from payouts 100 and 101, which are still chosen.
    user.ChooseMenuItem(16713);
    fromDropDown();
    EXPECT_TRUE(user.Check());
  }
  ASSERT_EQ(Journal().size(), 3u);
  EXPECT_EQ(Journal()[2].definition, 519);

  // 16702: the picked list's transfers handed to the bank entry.
  ClearRecordedBankOperations();
  {
    ui::testing::ScriptedUser user;
    user.ChooseMenuItem(16702).Choose(pick_ids::kListCombo, L"LP/05/2024 (LP/05/2024)").Press(IDOK);
    fromDropDown();
    EXPECT_TRUE(user.Check());
  }
  // Transfers go to the bank entry and leave no printed document, so the journal still holds
  // three.
  ASSERT_EQ(RecordedBankOperations().size(), 1u);
  EXPECT_EQ(RecordedBankOperations()[0].ids, L"(100, 101)");

  // 16860: the chosen payouts' payslips e-mailed to their employees.
  {
    ui::testing::ScriptedUser user;
    user.ChooseMenuItem(16860).Press(IDOK);
    fromDropDown();
    EXPECT_TRUE(user.Check());
  }
  const auto j = Journal();
  // Three prints and two mails, one for each of the two payouts still chosen.
  ASSERT_EQ(j.size(), 5u);
  EXPECT_EQ(j[3].to, L"jan@firma.pl");
  EXPECT_EQ(j[4].to, L"anna@firma.pl");
}

}  // namespace
}  // namespace payroll::payouts::commands_test
