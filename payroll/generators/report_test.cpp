/*
 * Drives the generation report through its interface with a stub generator and compares the
 * recorded pairs of description and result. The fixture's SetUp makes one pay set and initialises
 * the report, which has to come before any row; each test then adds list and payout rows with
 * chosen result codes. The thread's error information is shared state: a text left there wins over
 * the message of the code, so tests that expect the code's text clear it first. The window runner
 * and the shell opener are hooks that outlive a test object, so the test that sets them puts the
 * defaults back.
 */
#include "payroll/generators/generators_testing.h"
#include "platform/settings/settings.h"

namespace payroll::generators::testing {
namespace {

// A generator that answers what the report reads: the list number, the
// month, the list and the source; a pay-set one also IGeneratorWyplat_FromZP.
class StubGenerator final : public com::Object<IGeneratorWyplat_Base, IGeneratorWyplat_FromZP> {
 public:
  // The number is kept as a bare pointer, so it must outlive the stub; the tests pass literals.
  // Null stands for a list without a number.
  StubGenerator(bool paySets, LONG list, LONG source, DATE month, const wchar_t* number)
      : paySets_(paySets), list_(list), source_(source), month_(month), number_(number) {}
  // The class derives from both interfaces, so the inherited lookup would find the pay-set one for
  // every stub. Refusing it here lets one class play both kinds of generator.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == iid_of<IGeneratorWyplat_FromZP>() && !paySets_) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, ppv);
  }
  HRESULT get_IdBiezacegoObiektu(LONG* id) override { return Give(id, source_); }
  HRESULT get_ScriptsRunner(IUnknown** r) override {
    *r = nullptr;
    return S_OK;
  }
  HRESULT get_IdListyPlac(LONG* id) override { return Give(id, list_); }
  HRESULT GetListNumber(BSTR* n) override {
    // Fails without touching the out parameter, to show that the report passes the code on and
    // records nothing.
    if (failNumber) return E_UNEXPECTED;
    *n = number_ ? SysAllocString(number_) : nullptr;
    return S_OK;
  }
  HRESULT GetMonth(DATE* m) override {
    *m = month_;
    return S_OK;
  }
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* on) override {
    *on = VARIANT_TRUE;
    return S_OK;
  }
  bool failNumber = false;

 private:
  static HRESULT Give(LONG* out, LONG v) {
    *out = v;
    return S_OK;
  }
  bool paySets_;
  LONG list_, source_;
  DATE month_;
  const wchar_t* number_;
};

class GenerationReport : public GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    // The same id serves as the source of pay-set and contract stubs alike, so both kinds lead to
    // one employee's description.
    contract = PaySet(L"Nowak", 0);
    report = NewReport();
    ASSERT_EQ(report->Inicjuj(provider(), 3, Day(2025, 3, 31)), S_OK);
  }
  // A month of 0 stands for 31 March 2025, the month the report itself was initialised with.
  IUnknown* Stub(bool paySets, LONG source, DATE month = 0, const wchar_t* number = L"LP/7") {
    // The vector keeps a reference for the life of the fixture; the pointer handed out below is
    // borrowed and would dangle without it.
    stubs.push_back(com::make<StubGenerator>(paySets, 12, source, month ? month : Day(2025, 3, 31), number));
    return static_cast<IGeneratorWyplat_Base*>(stubs.back().get());
  }
  // Needs at least one recorded row, since it reads the last one.
  std::wstring LastResult() { return Rows(*report).back().second; }
  std::wstring LastOpis() { return Rows(*report).back().first; }

  LONG contract = 0;
  ComPtr<CCoWyplatyGenRaport> report;
  std::vector<ComPtr<StubGenerator>> stubs;
};

TEST_F(GenerationReport, ListRowsNameTheListAndTheMonthOfGeneration) {
  EXPECT_EQ(report->DodajLP(Stub(true, contract, Day(2024, 12, 31), L"LP/7/12"), S_OK), S_OK);
  EXPECT_EQ(Rows(*report).back(), std::make_pair(std::wstring(L"Lista płac:  LP/7/12 (Grudzień 2024)"),
                                                 std::wstring(L"OK")));
  // With no number the two blanks after the colon meet the one before the bracket, hence three in
  // the expected text. A list failure gets the "Błąd: " prefix, which payout rows do not have.
  EXPECT_EQ(report->DodajLP(Stub(true, contract, 0, nullptr), GEN_E_LOCKED), S_OK);
  EXPECT_EQ(LastOpis(), L"Lista płac:   (Marzec 2025)");
  EXPECT_EQ(LastResult(), L"Błąd: " + CGetErrorInfo(GEN_E_LOCKED).Description());
  // A failing read of the generator adds no row and is returned.
  auto failing = com::make<StubGenerator>(true, 1, 1, Day(2025, 3, 31), L"x");
  // Made by hand, not through Stub, because the flag must be set on the typed object.
  failing->failNumber = true;
  EXPECT_EQ(report->DodajLP(static_cast<IGeneratorWyplat_Base*>(failing.get()), S_OK), E_UNEXPECTED);
  EXPECT_EQ(report->DodajLP(nullptr, S_OK), E_POINTER);
  // Four calls, two rows: the failing generator and the null one left nothing behind.
  EXPECT_EQ(Rows(*report).size(), 2u);
  EXPECT_EQ(report->Mode(), 3);
  EXPECT_EQ(report->Month(), Day(2025, 3, 31));
}

TEST_F(GenerationReport, PayoutRowsByTheirOutcome) {
  struct Case {
    const char* name;
    bool paySets;
    LONG source;
    HRESULT hr;
    std::wstring opis, wynik;
  };
  const std::wstring employment = L"  - Wypłata:  Nowak Jan (U/1)";
  // The no-main-payout case expects the link text glued to the description; the window later
  // splits the two at the line break. Source 999 matches no contract, so the row falls back to the
  // bare ids, list 12 and source 999.
  const std::vector<Case> cases = {
      {"a pay set", true, contract, S_OK, employment, L"OK"},
      {"a contract", false, contract, S_OK, employment, L"OK"},
      {"locked", true, contract, GEN_E_LOCKED, employment, L"Dane do wypłaty są zablokowane."},
      {"no main payout", true, contract, GEN_E_NOMAINPAYOUT, employment,
       CGetErrorInfo(GEN_E_NOMAINPAYOUT).Description() + kNoMainPayoutLink},
      {"another failure", true, contract, GEN_E_CONTRACTSTART, employment,
       CGetErrorInfo(GEN_E_CONTRACTSTART).Description()},
      {"a pay set without its contract in the view", true, 999, S_OK, L"  - Wypłata:  dla LP:12, z idu:999", L"OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An error text left by an earlier case would otherwise replace the message of this case's
    // code.
    SetErrorInfo(0, nullptr);
    ASSERT_EQ(report->DodajWyplate(Stub(c.paySets, c.source), c.hr), S_OK);
    EXPECT_EQ(LastOpis(), c.opis);
    EXPECT_EQ(LastResult(), c.wynik);
  }
}

TEST_F(GenerationReport, TaxSwitchesAreCheckedOnlyWhenTheHostSaysSoFrom2017) {
  ASSERT_EQ(report->DodajWyplate(Stub(true, contract, Day(2016, 12, 31)), S_OK), S_OK);
  EXPECT_EQ(LastResult(), L"OK");
  // From here on the check is in force, yet the next row stays OK because its month, December
  // 2016, lies before 2017. The row after it takes the default March 2025 and gets the warning.
  refuse(1, 184);
  const std::wstring warning = L"OK (brak aktywnych parametrów podatkowych).";
  ASSERT_EQ(report->DodajWyplate(Stub(true, contract, Day(2016, 12, 31)), S_OK), S_OK);
  EXPECT_EQ(LastResult(), L"OK");  // before 2017
  ASSERT_EQ(report->DodajWyplate(Stub(true, contract), S_OK), S_OK);
  EXPECT_EQ(LastResult(), warning);  // the relief deducted
  // Relief off and individual scale on gives a plain OK. Setting the scale back to 0 below, with
  // the relief still off, brings the warning back.
  exec(L"UPDATE plb_Umowa SET up_CzyOdliczacUlge = 0, up_IndywidSkalaPodatk = 1");
  ASSERT_EQ(report->DodajWyplate(Stub(false, contract), S_OK), S_OK);
  EXPECT_EQ(LastResult(), L"OK");
  exec(L"UPDATE plb_Umowa SET up_IndywidSkalaPodatk = 0");
  ASSERT_EQ(report->DodajWyplate(Stub(false, contract), S_OK), S_OK);
  EXPECT_EQ(LastResult(), warning);
}

TEST_F(GenerationReport, AListNotSavedIsNotOK) {
  ASSERT_EQ(report->DodajLP(Stub(true, contract), S_OK), S_OK);
  ASSERT_EQ(report->DodajWyplate(Stub(true, contract), GEN_E_LOCKED), S_OK);
  ASSERT_EQ(report->WynikLP(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Rows(*report)[0].second, L"OK");
  // The result goes to the last list row, not to the last row: a payout row was added after it and
  // must stay as it was.
  ASSERT_EQ(report->WynikLP(VARIANT_FALSE), S_OK);
  const ReportRows rows = Rows(*report);
  EXPECT_EQ(rows[0].second, kListNotSaved);
  EXPECT_EQ(rows[1].second, L"Dane do wypłaty są zablokowane.");  // payout rows keep theirs
  // A list that failed keeps its own error.
  ASSERT_EQ(report->DodajLP(Stub(true, contract), GEN_E_LOCKED), S_OK);
  ASSERT_EQ(report->WynikLP(VARIANT_FALSE), S_OK);
  EXPECT_EQ(LastResult(), L"Błąd: " + CGetErrorInfo(GEN_E_LOCKED).Description());
}

// The help address in the machine's settings, removed after.
class HelpAddressSetting {
 public:
  explicit HelpAddressSetting(const wchar_t* address) {
    settings::store().set_string(settings::Root::LocalMachine, kHelpAddressKey, kHelpAddressValue, address);
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so the address
  // does not reach other tests.
  ~HelpAddressSetting() { settings::store().delete_value(settings::Root::LocalMachine, kHelpAddressKey, kHelpAddressValue); }
};

TEST_F(GenerationReport, TheWindowShowsTheRowsAndItsLinkOpensTheHelpPage) {
  const HelpAddressSetting setting(L"https://pomoc.example/brak-wyplaty-glownej");
  std::vector<std::pair<std::wstring, std::wstring>> opened;
  // The recorder takes the place of the default opener, so no program is started. It refers to a
  // local vector, hence the reset further down.
  SetShellOpen([&](const std::wstring& verb, const std::wstring& target) { opened.emplace_back(verb, target); });
  ASSERT_EQ(report->DodajLP(Stub(true, contract), S_OK), S_OK);
  SetErrorInfo(0, nullptr);  // as the generator leaves it before a payout
  ASSERT_EQ(report->DodajWyplate(Stub(true, contract), GEN_E_NOMAINPAYOUT), S_OK);
  ASSERT_EQ(report->DodajWyplate(Stub(true, 999), GEN_E_LOCKED), S_OK);

  // Counts the runner's calls; without it a window that was not shown would pass, as the checks
  // inside the lambda would not run.
  int shown = 0;
  SetReportWindowRunner([&](CWyplatyGenRaportDlg& dlg) {
    ++shown;
    EXPECT_EQ(std::wstring(dlg.Caption()), L"Raport z naliczania wypłat");
    EXPECT_EQ(std::wstring(dlg.HelpTopic()), L"G_LP_Wyplaty_raport");
    EXPECT_EQ(dlg.Columns(), (std::vector<std::wstring>{L"Opis", L"Wynik"}));
    EXPECT_EQ(dlg.Mode(), 3);
    EXPECT_EQ(dlg.Month(), Day(2025, 3, 31));
    // Row 0 is the header and is not counted: row 1 is the list, rows 2 and 3 the payouts.
    ASSERT_EQ(dlg.RowCount(), 3);
    EXPECT_EQ(dlg.Opis(1), L"Lista płac:  LP/7 (Marzec 2025)");
    // The code's text up to its line break shown, the rest the link.
    const std::wstring description = CGetErrorInfo(GEN_E_NOMAINPAYOUT).Description();
    EXPECT_EQ(dlg.Wynik(2).shown, description.substr(0, description.find(L'\n')));
    EXPECT_EQ(dlg.Wynik(2).link, kNoMainPayoutLink);
    EXPECT_TRUE(dlg.Wynik(3).link.empty());
    // Clicks off a link, on the header, past the rows: nothing.
    EXPECT_FALSE(dlg.ClickCell(2, 0));
    EXPECT_FALSE(dlg.ClickCell(3, 1));
    EXPECT_FALSE(dlg.ClickCell(0, 1));
    EXPECT_FALSE(dlg.ClickCell(4, 1));
    dlg.OnLinkNotify(L"Inny tekst");
    EXPECT_TRUE(opened.empty());
    // The click raises the link notification, which reads the configured address and passes it to
    // the recorder. It is the one click that may open something, so exactly one entry is expected
    // below.
    EXPECT_TRUE(dlg.ClickCell(2, 1));
    dlg.Close();
  });
  EXPECT_EQ(report->Pokaz(), S_OK);
  SetReportWindowRunner({});
  SetShellOpen({});
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_pair(std::wstring(L"open"), std::wstring(L"https://pomoc.example/brak-wyplaty-glownej")));
}

TEST_F(GenerationReport, ByItsClassIdWithoutAggregation) {
  auto r = Make<IWyplatyGenRaport>(CLSID_CoWyplatyGenRaport);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Inicjuj(provider(), 0, Day(2025, 3, 31)), S_OK);
  EXPECT_EQ(r->DodajWyplate(Stub(true, contract), S_OK), S_OK);
  CLSID clsid{};
  // The ProgID must lead to the same class as the class id used above.
  EXPECT_EQ(CLSIDFromProgID(L"Pavento.GeneratorWyplatRaport", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoWyplatyGenRaport);
  // Rows before Inicjuj: refused, no crash.
  auto fresh = NewReport();
  EXPECT_TRUE(FAILED(fresh->DodajLP(Stub(true, contract), S_OK)));
  EXPECT_EQ(fresh->Pokaz(), S_OK);
}

}  // namespace
}  // namespace payroll::generators::testing
