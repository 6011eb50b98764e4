#include "payroll/print/listprint.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/pdftext_testing.h"
#include "payroll/print/hostprint.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/settings/settings.h"
#include "platform/ui/testing.h"

namespace payroll::print {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

std::wstring DayText(DATE d) { return com::date_to_iso(d).substr(0, 10); }

// Dates and booleans get a fixed spelling so that the expected texts do not hang on the variant's
// own conversion. A boolean of 1 is written as false, which lets a test see a flag passed on
// unnormalised.
std::wstring Text(const VARIANT& v) {
  if (v.vt == VT_DATE) return DayText(v.date);
  if (v.vt == VT_BOOL) return v.boolVal == VARIANT_TRUE ? L"true" : L"false";
  return Variant(v).to_wstring();
}

// The print component as a journal of its calls, by slot; a call of the slot
// named in fail_slot fails with E_FAIL.
class JournalPrint final : public com::Object<IHostPrintComponent> {
 public:
  static inline std::vector<std::wstring> calls;
  static inline int fail_slot = 0;
  // The entries are the slot number and the arguments, so kind 513 is journaled as "4 513".
  HRESULT SelectDefinition(LONG k) override { return log(4, std::to_wstring(k)); }
  HRESULT SelectDefinitionForKind(LONG k, LONG d) override {
    return log(6, std::to_wstring(k) + L"," + std::to_wstring(d));
  }
  HRESULT PrintToFile(BSTR f) override { return log(16, com::Bstr(f).str()); }
  HRESULT ChooseDefinition(LONG d) override { return log(21, std::to_wstring(d)); }
  HRESULT AddDataSource(IUnknown*, BSTR, BSTR) override { return log(29, L""); }
  HRESULT SetTextParameter(BSTR n, VARIANT v) override { return log(32, com::Bstr(n).str() + L"=" + Text(v)); }
  HRESULT SetParameter(BSTR n, VARIANT v) override { return log(35, com::Bstr(n).str() + L"=" + Text(v)); }
  HRESULT SetDataFactory(IUnknown* h) override { return log(39, h ? L"host" : L"none"); }
  HRESULT Run() override { return log(40, L""); }
  HRESULT SetDateParameter(BSTR n, DATE d) override { return log(43, com::Bstr(n).str() + L"=" + DayText(d)); }
  HRESULT SetObjectId(LONG id) override { return log(62, std::to_wstring(id)); }
  HRESULT SetPrintDate(DATE d) override { return log(65, DayText(d)); }
  // Not journaled, and E_NOTIMPL makes an unexpected call fail.
  HRESULT IsPayComponentUsed(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  // Writes the entry before it decides on failure, so a failing call is itself the last one in the
  // journal. Calls without arguments leave just the number, as "40" for Run.
  HRESULT log(int slot, const std::wstring& args) {
    calls.push_back(std::to_wstring(slot) + (args.empty() ? L"" : L" " + args));
    return slot == fail_slot ? E_FAIL : S_OK;
  }
};

// The wizard and the template choice as journals.
class JournalWizard final : public com::Object<IWyplatyGenWizard> {
 public:
  static inline std::vector<std::wstring> calls;
  static inline HRESULT init_result = S_OK;
  // The entry holds host, mode, template, pay set and skin in this order: "init host 2 [3] [8] 4".
  // Empty brackets stand for an empty variant.
  HRESULT Init(IUnknown* host, LONG mode, VARIANT t, VARIANT s, LONG skin) override {
    calls.push_back(L"init " + std::wstring(host ? L"host" : L"none") + L" " + std::to_wstring(mode) + L" [" +
                    Text(t) + L"] [" + Text(s) + L"] " + std::to_wstring(skin));
    return init_result;
  }
  HRESULT Show(LONG* r) override {
    calls.push_back(L"show");
    *r = IDOK;
    return S_OK;
  }
};

// Serves both choice classes. Which one was wanted shows in the pay set pointer, which is null
// unless a pay set is to be chosen too.
class JournalChoice final : public com::Object<IPayrollTemplateChoice> {
 public:
  static inline HRESULT answer = S_OK;
  static inline std::vector<std::wstring> calls;
  HRESULT Choose(IUnknown*, VARIANT* t, VARIANT* s) override {
    calls.push_back(s ? L"template and set" : L"template");
    if (answer != S_OK) return answer;
    t->vt = VT_I4;
    t->lVal = 3;
    if (s) {
      s->vt = VT_I4;
      s->lVal = 8;
    }
    return S_OK;
  }
};

// List 1 has two payouts of status 0 and prints without a question; list 2 has one of status 1 and
// leads to the question or the block. Jan Nowak's contract 100 has a payout on both lists, which
// lets the PDF test see a payout of the wrong list.
class PayrollListPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    host::data::install();
    connection = db.connect();
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
             L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) "
             L"VALUES (1, N'1/03/2024', N'Lista płac za marzec', '2024-03-01 00:00:00', '2024-04-10 00:00:00')",
             L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) "
             L"VALUES (2, N'2/03/2024', N'Premie', '2024-03-01 00:00:00', '2024-04-15 00:00:00')",
             L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, N'Jan', N'Nowak'), (2, N'Żaneta', N'Łęcka')",
             L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (100, 1, N'U/1', '2020-01-01'), "
             L"(101, 2, N'U/2', '2020-01-01')",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Status, wyp_Netto) "
             L"VALUES (10, 1, 100, 0, 4321.5)",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Status) VALUES (11, 1, 101, 0)",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Status) VALUES (20, 2, 100, 1)",
         })
      exec(sql);
    instance = host::HostInstance::Open(db.path(), 1);
    // These are static and outlive a test, so a leftover failing slot or answer would reach the
    // next one.
    JournalPrint::calls.clear();
    JournalPrint::fail_slot = 0;
    JournalWizard::calls.clear();
    JournalWizard::init_result = S_OK;
    JournalChoice::calls.clear();
    JournalChoice::answer = S_OK;
  }
  void TearDown() override {
    // The registrations belong to the process, not to the fixture; left in place they would answer
    // the next test's CoCreateInstance.
    for (DWORD c : cookies) com::revoke_class(c);
    instance.reset();
  }
  void journal() {
    cookies.push_back(com::register_class(components::CLSID_HostPrint, L"Host.Print.1", L"Host.Print",
                                          [](REFIID r, void** p) { return com::create_instance<JournalPrint>(nullptr, r, p); }));
  }
  void wizard() {
    cookies.push_back(com::register_class(CLSID_WyplatyGenSheet, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<JournalWizard>(nullptr, r, p);
    }));
    for (const CLSID& c : {CLSID_SzablonLpWybor, CLSID_SzablonLpZpWybor})
      cookies.push_back(com::register_class(c, L"", L"", [](REFIID r, void** p) {
        return com::create_instance<JournalChoice>(nullptr, r, p);
      }));
  }
  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  IUnknown* host() { return static_cast<IPtxInstance*>(instance.get()); }
  // The calls a prepared list print makes, in their order: host, kind, list id, the two texts, the
  // two dates. The month is fixed, as both lists of the fixture are for March 2024.
  static std::vector<std::wstring> Header(LONG kind, LONG list, const std::wstring& title, const std::wstring& number,
                                          const std::wstring& pay) {
    return {L"39 host", L"4 " + std::to_wstring(kind), L"62 " + std::to_wstring(list), L"32 pNazwaLP=" + title,
            L"32 pNumerLP=" + number, L"43 pMiesiac=2024-03-01", L"43 pDataWyplaty=" + pay};
  }
  // The range starts and ends in the middle of a month, so widening it to whole months shows at
  // both ends. The definition is left empty, which keeps slot 6 out of the journal.
  static ListaPlacWydrParams Params(LONG kind) {
    ListaPlacWydrParams p{};
    p.lWzorzecTyp = kind;
    VariantInit(&p.vWzorzecId);
    p.dtDataWydruku = Day(2024, 4, 30);
    p.vbDrukujPracZeroKwota = VARIANT_FALSE;
    p.dtOd = Day(2024, 3, 15);
    p.dtDo = Day(2024, 4, 20);
    p.vbSelWgDatyWyplaty = VARIANT_FALSE;
    return p;
  }

  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection;
  ComPtr<host::HostInstance> instance;
  std::vector<DWORD> cookies;
};

TEST_F(PayrollListPrint, AListOfStatusZeroPayoutsPrintsItsHeaderWithoutAQuestion) {
  journal();
  ::ui::testing::ScriptedUser user;  // no message box may come
  for (LONG kind : {kPrintPayrollList, kPrintCashPayrollList, kPrintPayslips}) {
    SCOPED_TRACE(kind);
    JournalPrint::calls.clear();
    ComPtr<IHostPrintComponent> print;
    ASSERT_EQ(PreparePayrollListPrint(print, host(), kind, 1), S_OK);
    EXPECT_NE(print, nullptr);
    // Preparation alone is checked: the journal ends with the pay date and has no "40", since
    // nothing is run yet.
    EXPECT_EQ(JournalPrint::calls, Header(kind, 1, L"Lista płac za marzec", L"1/03/2024", L"2024-04-10"));
  }
}

TEST_F(PayrollListPrint, PayoutsOfAWrongStatusAskOnceOrBlock) {
  journal();
  struct Case {
    const char* name;
    bool blocked;
    int answer;  // 0: no question may come
    HRESULT result;
    bool printed;
  };
  // A block must come without a question, so no answer is scripted for it; with one expected
  // question the other two cases differ only in the reply.
  const Case cases[] = {
      {"answered no", false, IDNO, S_FALSE, false},
      {"answered yes", false, IDYES, S_OK, true},
      {"blocked by the parameters", true, 0, kPrintBlocked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(std::wstring(L"UPDATE plb_Parametr SET gp_BlokujWydrukUjemnejWyplaty = ") + (c.blocked ? L"1" : L"0"));
    JournalPrint::calls.clear();
    ::ui::testing::ScriptedUser user;
    // Ties the answer to the text of the question, so another message box would not be taken for
    // it.
    if (c.answer) user.Answer(c.answer, L"nieprawidłowym statusie");
    EXPECT_EQ(PrintPayrollList(host(), kPrintPayrollList, 2, 0), c.result);
    const bool ran = !JournalPrint::calls.empty() && JournalPrint::calls.back() == L"40";
    EXPECT_EQ(ran, c.printed);
    // Only the host and the kind were handed over: the status check sits before the list id and
    // the header.
    if (!c.printed) EXPECT_EQ(JournalPrint::calls, (std::vector<std::wstring>{L"39 host", L"4 513"}));
  }
}

TEST_F(PayrollListPrint, TheDefinitionIsChosenOnlyWhenItsIdIsNotZero) {
  journal();
  for (LONG definition : {0, 7}) {
    SCOPED_TRACE(definition);
    JournalPrint::calls.clear();
    ASSERT_EQ(PrintPayrollList(host(), kPrintPayrollList, 1, definition), S_OK);
    auto expected = Header(kPrintPayrollList, 1, L"Lista płac za marzec", L"1/03/2024", L"2024-04-10");
    // The choice belongs after the header and right before the run: "21 7", then "40". With 0 slot
    // 21 is not called.
    if (definition) expected.push_back(L"21 7");
    expected.push_back(L"40");
    EXPECT_EQ(JournalPrint::calls, expected);
  }
}

TEST_F(PayrollListPrint, AFailingCallStopsThePrintWithItsResult) {
  journal();
  // Slots 32 and 43 are called twice; the failure hits the first call, so the second text or date
  // must not appear.
  for (int slot : {4, 62, 32, 43, 40}) {
    SCOPED_TRACE(slot);
    JournalPrint::calls.clear();
    JournalPrint::fail_slot = slot;
    EXPECT_EQ(PrintPayrollList(host(), kPrintPayrollList, 1, 0), E_FAIL);
    ASSERT_FALSE(JournalPrint::calls.empty());
    // Nothing after the failing call.
    EXPECT_EQ(JournalPrint::calls.back().rfind(std::to_wstring(slot), 0), 0u) << com::to_utf8(JournalPrint::calls.back());
  }
}

TEST_F(PayrollListPrint, ThePeriodReportWidensToWholeMonthsUnlessByPayDate) {
  journal();
  struct Case {
    VARIANT_BOOL byPayDate;
    const wchar_t* from;
    const wchar_t* to;
    const wchar_t* flag;
  };
  // The same range of 15 March to 20 April goes in both times: by pay date it stays, otherwise it
  // becomes 1 March to 30 April.
  const Case cases[] = {{VARIANT_FALSE, L"2024-03-01", L"2024-04-30", L"false"},
                        {VARIANT_TRUE, L"2024-03-15", L"2024-04-20", L"true"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.flag));
    JournalPrint::calls.clear();
    ListaPlacWydrParams p = Params(kPrintPeriodReport);
    p.vbSelWgDatyWyplaty = c.byPayDate;
    ASSERT_EQ(PrintPayrollListToFile(host(), p, Variant(int32_t{1}), com::Bstr(L"/tmp/okres.html").get()), S_OK);
    // No list id and no header, although a list id is passed in: the period report does not look
    // at it. Its dates go through slot 35 as variants, not through slot 43.
    const std::vector<std::wstring> expected = {L"39 host",
                                                L"4 519",
                                                L"65 2024-04-30",
                                                std::wstring(L"35 pWedlugDatyWyplaty=") + c.flag,
                                                std::wstring(L"35 pDataOd=") + c.from,
                                                std::wstring(L"35 pDataDo=") + c.to,
                                                L"16 /tmp/okres.html"};
    EXPECT_EQ(JournalPrint::calls, expected);
  }
}

TEST_F(PayrollListPrint, ToAFileTheCashListTakesTheZeroAmountFlagAndAnIntegerDefinition) {
  journal();
  struct Case {
    LONG kind;
    VARIANT_BOOL zero;
    Variant definition;
    std::vector<std::wstring> after;  // the calls after the header
  };
  // The second case passes 1, which is not VARIANT_TRUE, and must come out as false. The text "12"
  // selects no definition, the integers 12 and 3 do, through slot 6 before the print date. The
  // zero flag set for the other two kinds is not passed on.
  const std::vector<Case> cases = {
      {kPrintCashPayrollList, VARIANT_TRUE, Variant(), {L"65 2024-04-30", L"35 pBool=true"}},
      {kPrintCashPayrollList, VARIANT_BOOL{1}, Variant(), {L"65 2024-04-30", L"35 pBool=false"}},
      {kPrintCashPayrollList, VARIANT_FALSE, Variant(int32_t{12}), {L"6 514,12", L"65 2024-04-30", L"35 pBool=false"}},
      {kPrintPayrollList, VARIANT_TRUE, Variant(L"12"), {L"65 2024-04-30"}},
      {kPrintPayslips, VARIANT_TRUE, Variant(int32_t{3}), {L"6 516,3", L"65 2024-04-30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    JournalPrint::calls.clear();
    ListaPlacWydrParams p = Params(c.kind);
    p.vbDrukujPracZeroKwota = c.zero;
    VariantCopy(&p.vWzorzecId, &c.definition);
    ASSERT_EQ(PrintPayrollListToFile(host(), p, Variant(int32_t{1}), com::Bstr(L"/tmp/lista.html").get()), S_OK);
    VariantClear(&p.vWzorzecId);
    auto expected = Header(c.kind, 1, L"Lista płac za marzec", L"1/03/2024", L"2024-04-10");
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    expected.push_back(L"16 /tmp/lista.html");
    EXPECT_EQ(JournalPrint::calls, expected);
  }
}

TEST_F(PayrollListPrint, ToAFileAPrintThatCannotRunFailsWithItsReasonAndNoFile) {
  journal();
  struct Case {
    const char* name;
    bool blocked;
    int answer;
    HRESULT result;
  };
  // Here the declined print gives E_ABORT, while PrintPayrollList hands back S_FALSE for the same
  // answer: a caller from automation has to see a failure.
  const Case cases[] = {{"declined", false, IDNO, E_ABORT}, {"blocked", true, 0, kPrintBlocked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(std::wstring(L"UPDATE plb_Parametr SET gp_BlokujWydrukUjemnejWyplaty = ") + (c.blocked ? L"1" : L"0"));
    JournalPrint::calls.clear();
    ::ui::testing::ScriptedUser user;
    if (c.answer) user.Answer(c.answer);
    const HRESULT hr =
        PrintPayrollListToFile(host(), Params(kPrintPayrollList), Variant(int32_t{2}), com::Bstr(L"/tmp/x.html").get());
    EXPECT_EQ(hr, c.result);
    EXPECT_TRUE(FAILED(hr));
    // Slot 16 is the writing to the file; rfind from position 0 asks whether an entry starts with
    // it.
    for (const auto& call : JournalPrint::calls) EXPECT_NE(call.rfind(L"16", 0), 0u);
    ComPtr<IErrorInfo> info;
    // GetErrorInfo takes the error object away as it returns it, so the second case cannot pass on
    // what the first one left.
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    com::Bstr text;
    info->GetDescription(text.put());
    EXPECT_FALSE(text.str().empty());
  }
}

// The host stand-in's printing: a document a person can open.
TEST_F(PayrollListPrint, TheListPrintedToAFileIsADocumentWithItsHeaderAndPayouts) {
  std::string templ = (fs::temp_directory_path() / "lista-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const fs::path dir = templ;
  cookies.push_back(InstallHostPrint());
  const fs::path file = dir / "lista.html";
  ASSERT_EQ(PrintPayrollListToFile(host(), Params(kPrintPayrollList), Variant(int32_t{1}),
                                   com::Bstr(file.wstring()).get()),
            S_OK);
  ASSERT_TRUE(fs::exists(file));
  // What a person reads: the PDF beside.
  const std::string text = host::testing::pdf_text(dir / "lista.pdf");
  for (const char* piece : {"Lista płac 1/03/2024", "Lista płac za marzec", "marzec 2024", "data wypłaty 2024-04-10",
                            "Jan Nowak", "Żaneta Łęcka", "4 321,50", "Razem", "Zatwierdził"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  // Contract 100 also has payout 20 on list 2; a second hit for the name would mean it was printed
  // here too.
  EXPECT_EQ(text.find("Jan Nowak", text.find("Jan Nowak") + 1), std::string::npos) << "a payout of another list";
  for (const char* internal : {"Rodzaj wydruku", "Identyfikator", "Źródło danych"})
    EXPECT_EQ(text.find(internal), std::string::npos) << internal;
  // The cash list: only who is paid in cash, unless those paid nothing are asked for too.
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 1234.56 WHERE wyp_Id = 11");
  const fs::path cash = dir / "kasa.html";
  ASSERT_EQ(PrintPayrollListToFile(host(), Params(kPrintCashPayrollList), Variant(int32_t{1}),
                                   com::Bstr(cash.wstring()).get()),
            S_OK);
  const std::string paid = host::testing::pdf_text(dir / "kasa.pdf");
  for (const char* piece : {"Kasowa lista płac 1/03/2024", "Żaneta Łęcka", "1 234,56", "Podpis pracownika", "Razem"})
    EXPECT_NE(paid.find(piece), std::string::npos) << piece << "\n" << paid;
  // Payout 10 has no wyp_DoReki, so the plain cash list leaves Jan Nowak out; with the zero flag
  // below he is back.
  EXPECT_EQ(paid.find("Jan Nowak"), std::string::npos) << "a payout without cash on the cash list";
  ListaPlacWydrParams all = Params(kPrintCashPayrollList);
  all.vbDrukujPracZeroKwota = VARIANT_TRUE;
  // Prints to the same path again, so the old document has to be replaced for the name to turn up.
  ASSERT_EQ(PrintPayrollListToFile(host(), all, Variant(int32_t{1}), com::Bstr(cash.wstring()).get()), S_OK);
  EXPECT_NE(host::testing::pdf_text(dir / "kasa.pdf").find("Jan Nowak"), std::string::npos);
  // A file that cannot be written fails.
  EXPECT_TRUE(FAILED(PrintPayrollListToFile(host(), Params(kPrintPayrollList), Variant(int32_t{1}),
                                            com::Bstr((dir / "brak" / "x.html").wstring()).get())));
  // A print without a file goes to the prints folder of the configuration folder.
  ::setenv("PAVENTO_HOME", dir.c_str(), 1);
  // The store has to be reset for the changed PAVENTO_HOME to count, and once more after the
  // variable is gone, or later tests would go on using the folder deleted below.
  settings::reset_store();
  EXPECT_EQ(PrintPayrollList(host(), kPrintPayrollList, 1, 0), S_OK);
  EXPECT_TRUE(fs::exists(dir / "wydruki" / "wydruk-513-1.html"));
  ::unsetenv("PAVENTO_HOME");
  settings::reset_store();
  fs::remove_all(dir);
}

TEST_F(PayrollListPrint, TheGenerationWizardStartsWithTheChoiceOfItsMode) {
  wizard();
  // A value for 30011 alone, so 4 in the journal proves that the free list asks for its own key;
  // modes 0 and 9 ask for 30010, find nothing and pass the default -1.
  exec(L"INSERT INTO host_Skorka (hsk_Klucz, hsk_Wartosc) VALUES (30011, 4)");
  struct Case {
    const char* name;
    LONG mode;
    HRESULT choice;
    std::vector<std::wstring> choices;
    std::vector<std::wstring> wizard;
  };
  // A cancelled choice and an unknown mode both end in S_OK without the wizard. Mode 9 skips the
  // choice, so its template and pay set arrive empty.
  const std::vector<Case> cases = {
      {"from contracts", 0, S_OK, {L"template"}, {L"init host 0 [3] [] -1", L"show"}},
      {"from contracts, cancelled", 0, S_FALSE, {L"template"}, {}},
      {"free list", 2, S_OK, {L"template and set"}, {L"init host 2 [3] [8] 4", L"show"}},
      {"without a template", 9, S_OK, {}, {L"init host 9 [] [] -1", L"show"}},
      {"another mode", 5, S_OK, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalChoice::calls.clear();
    JournalWizard::calls.clear();
    JournalChoice::answer = c.choice;
    EXPECT_EQ(RunPayoutGenerationWizard(host(), c.mode), S_OK);
    EXPECT_EQ(JournalChoice::calls, c.choices);
    EXPECT_EQ(JournalWizard::calls, c.wizard);
  }
  // A wizard that cannot start shows nothing.
  JournalWizard::calls.clear();
  JournalWizard::init_result = E_OUTOFMEMORY;
  EXPECT_EQ(RunPayoutGenerationWizard(host(), 9), E_OUTOFMEMORY);
  // The single entry is the init; show must not follow a failed one.
  EXPECT_EQ(JournalWizard::calls.size(), 1u);
  // Operation 28 refused: its refusal, no wizard.
  JournalWizard::calls.clear();
  JournalWizard::init_result = S_OK;
  // Operation 28 is asked about in mode 9 alone, which is why the refusal is tested with that
  // mode.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) "
       L"VALUES (1, 28, 0, N'Funkcja wyłączona.')");
  EXPECT_LT(RunPayoutGenerationWizard(host(), 9), 0);
  EXPECT_TRUE(JournalWizard::calls.empty());
}

}  // namespace
}  // namespace payroll::print
