/*
 * Runs the dialog's SavePositions from loaded positions to stored marks and compares four results:
 * the transfers handed to the host, the files written, the marks on the sources and the messages
 * shown. The host's side is read through host::transfer::recorded(), the calls that mark a source
 * through g_calls and the stored marks through Bits(). These records last for a whole test, so a
 * test that saves more than once clears those it compares between the runs. Failures are set
 * either on the host by slot or on the marking by payout id. The last tests cover the summary
 * texts, the deselecting of settled rows and the reading of a historical address.
 */
#include "payroll/bank/bank_testing.h"

#include <cstdio>

namespace payroll::bank {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

TEST_F(BankRun, TransfersArePrintedOnceThenTheirSourcesMarked) {
  // Three payouts give four positions: one for each payout and a last one for the institution,
  // whose amount belongs to payout 1.
  auto d = Dialog(L"(1,2,3)");
  ASSERT_EQ(d->SavePositions(), S_OK);
  const host::transfer::Record r = host::transfer::recorded();
  EXPECT_EQ(r.starts, 1);
  EXPECT_EQ(r.prints, std::vector<LONG>{9});
  // A fatal check, because given[0] and given[3] are indexed below.
  ASSERT_EQ(r.given.size(), 4u);
  const host::transfer::Transfer& t = r.given[0];
  EXPECT_EQ(t.payee, L"Jan Nowak, Polna 1, 00-001 Warszawa");
  EXPECT_EQ(t.payeeAccount, L"61109010140000071219812874");
  EXPECT_EQ(t.kind, L"P");
  EXPECT_EQ(t.currency, L"PLN");
  // Amounts are CY, scaled by 10,000: 10000000 is 1,000.00 zł, which the transfer file further
  // down writes as 100000 grosze.
  EXPECT_EQ(t.amount.int64, 10000000);
  EXPECT_EQ(t.payerAccount, L"20102055581111123456789012");
  EXPECT_EQ(t.payer, L"Firma Sp. z o.o. Rynek 1 31-001 Kraków");
  EXPECT_EQ(t.date, RunDay(2024, 4, 10));
  EXPECT_EQ(r.given[3].payee, L"ZUS, Szamocka 3, 01-748 Warszawa");
  EXPECT_EQ(r.given[3].payeeAccount, L"83101010230000261395100000");
  // Each row in its own transaction of the caller; the institution's row
  // marks the component row through its payout.
  EXPECT_EQ(g_calls, (Lines{L"payout Own 0", L"payout Load 1", L"payout Mark 4 -1", L"payout Keep -1", L"payout Edit",
                            L"payout Validate", L"payout Save", L"payout CancelEdit", L"payout Own 0", L"payout Load 2",
                            L"payout Mark 4 -1", L"payout Keep -1", L"payout Edit", L"payout Validate", L"payout Save",
                            L"payout CancelEdit", L"payout Own 0", L"payout Load 3", L"payout Mark 4 -1",
                            L"payout Keep -1", L"payout Edit", L"payout Validate", L"payout Save", L"payout CancelEdit",
                            L"payout Own 0", L"payout Load 1", L"payout Mark 4 2", L"payout Keep -1", L"payout Edit",
                            L"payout Validate", L"payout Save", L"payout CancelEdit"}));
  // The list holds payouts 1 to 3, then the payout component behind the institution's row, then
  // the bill. Bit 4 stands for a printed transfer; the bill took no part in this run and stays 0.
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 4, 4, 4, 0}));
  EXPECT_EQ(Messages(), Lines{L"Drukowanie zakończone: Liczba wydrukowanych pozycji: 4 z 4"});
  EXPECT_EQ(d->LastRun().done, 4);
  // The printout and its transfer file in Elixir-O, CP852, CR LF.
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].extension(), ".html");
  EXPECT_EQ(r.files[1].extension(), ".pli");
  // Elixir-O text fields are split by | into lines of at most 35 characters. The first line here
  // has 31 and would reach 38 with the city, so the break falls before it. \xA2 is ó in CP852.
  const std::string payer = "\"Firma Sp. z o.o. Rynek 1 31-001|Krak\xA2w\"";
  // Exactly 35 characters, so the payee still fits on one line and has no |.
  const std::string jan = "\"Jan Nowak, Polna 1, 00-001 Warszawa\"";
  // The first line has 24 characters; the list number would bring it to 36, one too many.
  const std::string title = "\"wynagrodzenie za 3/2024.|LP-12/2024. UM-7.\"";
  // Builds one expected line. The ordering bank's number 10205558 is digits 3 to 10 of the
  // ordering account, and the bank argument is the same cut of the payee's account: 61 10901014
  // 0000... gives 10901014.
  auto order = [&](const char* grosze, const char* account, const std::string& payee, const char* bank,
                   const std::string& text) {
    return std::string("110,20240410,") + grosze + ",10205558,0,\"20102055581111123456789012\",\"" + account + "\"," + payer +
           "," + payee + ",0," + bank + "," + text + ",\"\",\"\",\"51\",\"\"\r\n";
  };
  // The lines follow the order of the positions. The last literal is split after \x88 (ł in CP852)
  // because the letter a that follows would otherwise be read as a further hex digit.
  EXPECT_EQ(Read(r.files[1]), order("100000", "61109010140000071219812874", jan, "10901014", title) +
                                  order("20000", "61109010140000071219812874", jan, "10901014", title) +
                                  order("3050", "61109010140000071219812874", jan, "10901014", title) +
                                  order("4550", "83101010230000261395100000", "\"ZUS, Szamocka 3, 01-748 Warszawa\"", "10101023",
                                        "\"Wp\x88" "ata do funduszu - Jan Nowak\""));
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
  // The total is the same as without merging: 1,000.00 + 200.00 + 30.50 + 45.50 = 1,276.00 zł, or
  // 12760000.
  EXPECT_EQ(r.given[0].amount.int64 + r.given[1].amount.int64, 12760000);
  // Either order of the two transfers is accepted. One must be 1,230.50 zł; given the total above,
  // the other is then the institution's 45.50.
  EXPECT_TRUE(r.given[0].amount.int64 == 12305000 || r.given[1].amount.int64 == 12305000);
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 4, 4, 4, 0}));
  // The message counts transfers, not sources: 2 of 2 although four sources were marked.
  EXPECT_EQ(Messages(), Lines{L"Drukowanie zakończone: Liczba wydrukowanych pozycji: 2 z 2"});
  // Every member of both groups is deselected and flagged printed.
  db::Recordset* m = d->Members();
  // Drops a filter that may still narrow the members to one group, so that the loop visits them
  // all.
  m->Filter(Variant(L""));
  size_t members = 0;
  for (m->MoveFirst(); !m->EndOfFile(); m->MoveNext(), ++members) {
    EXPECT_FALSE(Variant(m->Fields()->Item(L"Wybrany")->Value()).to_bool());
    EXPECT_TRUE(Variant(m->Fields()->Item(L"BylDrukPrzelewu")->Value()).to_bool());
  }
  // Without this count the loop would also pass on an empty set. Three members belong to the
  // merged transfer and one to the institution's.
  EXPECT_EQ(members, 4u);
}

TEST_F(BankRun, ABillIsMarkedThroughTheBillObject) {
  // The second argument makes the ids those of bills instead of payouts.
  auto d = Dialog(L"(1)", true);
  ASSERT_EQ(d->SavePositions(), S_OK);
  // Seven calls against a payout's eight: the bill object has no Keep step, and its Mark takes the
  // bit without a component number. CancelEdit follows Save even when the save succeeds.
  EXPECT_EQ(g_calls, (Lines{L"bill Own 0", L"bill Load 1", L"bill Mark 4", L"bill Edit", L"bill Validate",
                            L"bill Save", L"bill CancelEdit"}));
  EXPECT_EQ(Bits(), (std::vector<LONG>{0, 0, 0, 0, 4}));
}

TEST_F(BankRun, NothingSelectedPrintsNothing) {
  auto d = Dialog(L"(1)");
  // Payout 1 brings two positions, its own and the institution's, so both have to be deselected.
  // The save then still answers S_OK: an empty choice is reported to the user but is not a
  // failure.
  d->SelectPosition(1, VARIANT_FALSE);
  d->SelectPosition(2, VARIANT_FALSE);
  ASSERT_EQ(d->SavePositions(), S_OK);
  EXPECT_EQ(host::transfer::recorded().prints, std::vector<LONG>{});
  EXPECT_TRUE(host::transfer::recorded().given.empty());
  EXPECT_EQ(Messages(), Lines{L"Drukowanie: Nie wybrano żadnej pozycji."});
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(BankRun, AFailingPrintoutMarksNothing) {
  // One failure set on the host. The label shows in the trace, and slot is the number fail_slot
  // takes.
  struct Case {
    const char* what;
    int slot;
  };
  for (const Case c : {Case{"a refused transfer", 5}, Case{"a failing printout", 9}, Case{"no printout", 8}}) {
    SCOPED_TRACE(c.what);
    // The three cases share one test body, so messages, calls and host records are emptied before
    // each; otherwise the single message expected below would become two in the second case.
    instance->sink().clear();
    g_calls.clear();
    host::transfer::clear_record();
    host::transfer::fail_slot(c.slot, E_ACCESSDENIED);
    auto d = Dialog(L"(1,2)");
    EXPECT_EQ(d->SavePositions(), E_ACCESSDENIED);
    // Taken back before the checks, so that the next case starts with its own failure alone.
    host::transfer::clear_failures();
    EXPECT_EQ(Bits(), (std::vector<LONG>{0, 0, 0, 0, 0}));
    // In the case labelled "no printout" not even a marking call may be made. The other two
    // promise only that no mark is left behind.
    if (c.slot == 8) EXPECT_TRUE(g_calls.empty());
    // No printout and no file without the marks.
    EXPECT_TRUE(host::transfer::recorded().files.empty());
    ASSERT_EQ(instance->sink().messages().size(), 1u);
    EXPECT_EQ(instance->sink().messages()[0].title, L"Błąd");
    // Payouts 1 and 2 give three rows with the institution's. The count is searched for inside the
    // message, as the text of the error stands there too.
    EXPECT_NE(instance->sink().messages()[0].text.find(L"Liczba wydrukowanych pozycji: 0 z 3"), std::wstring::npos);
    // Every row stays selected for another try.
    EXPECT_EQ(d->LastRun().done, 0);
  }
}

TEST_F(BankRun, AnUnknownOrderingAccountStopsBeforeAnyTransfer) {
  auto d = Dialog(L"(1)");
  // No account has this id. The lookup must fail before a transfer is built, which the empty list
  // of given transfers shows.
  d->SetAccount(777);
  EXPECT_EQ(d->SavePositions(), E_FAIL);
  EXPECT_TRUE(host::transfer::recorded().given.empty());
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].text,
            L"Nie znaleziono rachunku bankowego o identyfikatorze 777.\nLiczba wydrukowanych pozycji: 0 z 2");
}

// Whether a transfer file holds an amount (in grosze), written either as
// złoty with two decimals or as grosze between field separators.
bool FileHoldsAmount(const std::string& file, int64_t grosze) {
  // The separators belong to the pattern, so that 20000 is not found inside 120000 or an account
  // number. For 4550 the two forms are 45.50 between tabs and 4550 between commas; %02 writes 3005
  // as 30.05.
  char decimal[32];
  std::snprintf(decimal, sizeof decimal, "\t%lld.%02lld\t", static_cast<long long>(grosze / 100),
                static_cast<long long>(grosze % 100));
  return file.find(decimal) != std::string::npos ||
         file.find("," + std::to_string(grosze) + ",") != std::string::npos;
}

// A row whose marking fails is neither printed nor marked; the rows around
// it are printed with their marks, the message names it, and a rerun after
// the failure is mended prints it once. No source is printed twice.
TEST_F(BankRun, ARowWhoseMarkFailsIsLeftOutAndARerunPrintsItOnce) {
  // The edit of payout 2 will fail, which hits the second of the three rows. Row 3 is the
  // institution's and is marked through payout 1, so it still goes through.
  g_failEdit = {2};
  auto d = Dialog(L"(1,2)");
  EXPECT_EQ(d->SavePositions(), E_FAIL);
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 0, 0, 4, 0}));
  const host::transfer::Record first = host::transfer::recorded();
  ASSERT_EQ(first.given.size(), 2u);
  EXPECT_EQ(first.given[0].amount.int64, 10000000);
  EXPECT_EQ(first.given[1].amount.int64, 455000);
  EXPECT_EQ(first.prints, std::vector<LONG>{9});
  ASSERT_EQ(first.files.size(), 2u);
  const std::string file = Read(first.files[1]);
  EXPECT_TRUE(FileHoldsAmount(file, 100000)) << file;
  EXPECT_TRUE(FileHoldsAmount(file, 4550)) << file;
  // 20000 grosze is the 200.00 zł of the row left out; it must be missing from the file as well as
  // from the transfers given.
  EXPECT_FALSE(FileHoldsAmount(file, 20000)) << file;
  EXPECT_EQ(Messages(), Lines{L"Błąd: Nie wydrukowano pozycji 2 (Nowak Jan, 200,00 zł): Obiekt jest edytowany przez "
                              L"innego użytkownika.\nWydrukowano pozycje: 1, 3.\nLiczba wydrukowanych pozycji: 2 z 3"});
  EXPECT_EQ(d->LastRun().done, 2);
  db::Recordset* w = d->Working();
  // Each entry reads position id, selected or not, printed or not: "2 1-" is position 2, still
  // selected and not printed. That is what makes the rerun pick up this row and no other.
  Lines chosen;
  for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext())
    chosen.push_back(std::to_wstring(Variant(w->Fields()->Item(L"IdPozycji")->Value()).to_long()) + L" " +
                     (Variant(w->Fields()->Item(L"Wybrany")->Value()).to_bool() ? L"1" : L"0") +
                     (Variant(w->Fields()->Item(L"BylDrukPrzelewu")->Value()).to_bool() ? L"P" : L"-"));
  EXPECT_EQ(chosen, (Lines{L"1 0P", L"2 1-", L"3 0P"}));

  // The same OK again while the failure lasts prints nothing again.
  instance->sink().clear();
  // The host's record is emptied so that the checks below see this attempt alone. Rows 1 and 3 are
  // no longer selected, so row 2 is tried by itself and fails again.
  host::transfer::clear_record();
  EXPECT_EQ(d->SavePositions(), E_FAIL);
  EXPECT_TRUE(host::transfer::recorded().given.empty());
  EXPECT_TRUE(host::transfer::recorded().files.empty());
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 0, 0, 4, 0}));

  g_failEdit.clear();
  instance->sink().clear();
  host::transfer::clear_record();
  EXPECT_EQ(d->SavePositions(), S_OK);
  const host::transfer::Record second = host::transfer::recorded();
  ASSERT_EQ(second.given.size(), 1u);
  // 200.00 zł, the row left out of the first run.
  EXPECT_EQ(second.given[0].amount.int64, 2000000);
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 4, 0, 4, 0}));
  EXPECT_EQ(Messages(), Lines{L"Drukowanie zakończone: Liczba wydrukowanych pozycji: 1 z 1"});

  // Over the whole run every source was printed once.
  std::multiset<int64_t> printed;
  // A multiset keeps repeats, so a source printed in both runs would show up as a fourth amount.
  for (const auto* r : {&first, &second})
    for (const host::transfer::Transfer& t : r->given) printed.insert(t.amount.int64);
  EXPECT_EQ(printed, (std::multiset<int64_t>{455000, 2000000, 10000000}));
}

// A run whose every mark fails writes no file and no printout.
TEST_F(BankRun, EveryMarkFailingWritesNoFile) {
  // Failing payouts 1 and 2 is enough for all three rows, since the institution's row is marked
  // through payout 1.
  g_failEdit = {1, 2};
  auto d = Dialog(L"(1,2)");
  EXPECT_EQ(d->SavePositions(), E_FAIL);
  EXPECT_EQ(host::transfer::recorded().prints, std::vector<LONG>{});
  EXPECT_TRUE(host::transfer::recorded().files.empty());
  EXPECT_EQ(Bits(), (std::vector<LONG>{0, 0, 0, 0, 0}));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(L"Nie wydrukowano pozycji 1"), std::wstring::npos);
  EXPECT_NE(Messages()[0].find(L"Nie wydrukowano pozycji 2"), std::wstring::npos);
  EXPECT_NE(Messages()[0].find(L"Nie wydrukowano pozycji 3"), std::wstring::npos);
  // With no row printed, the sentence that lists the printed ones is left out altogether.
  EXPECT_EQ(Messages()[0].find(L"Wydrukowano pozycje"), std::wstring::npos);
  EXPECT_NE(Messages()[0].find(L"Liczba wydrukowanych pozycji: 0 z 3"), std::wstring::npos);
}

TEST_F(BankRun, TheFinalMessages) {
  CDopisywanieOperBankDlg cash(kModeCash, host()), bank(kModeBank, host());
  // The mode is passed apart from the dialog and need not be its own: the last case gives the
  // transfer mode to the bank dialog.
  struct Case {
    CDopisywanieOperBankDlg* d;
    LONG done, selected, mode;
    const wchar_t* text;
  };
  // The same E_FAIL goes into all the cases, so the text follows from the counts and the mode.
  // Nothing done out of one is an error in bank mode, whereas nothing done out of three in
  // transfer mode still gets the closing count.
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
  // Each payout carries a different single bit (4 transfer, 2 bank, 1 cash), so each mode should
  // deselect exactly one of them.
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
    // Clearing and then selecting everything gives a known start, whatever the loading had
    // preselected.
    d.DeselectAll();
    d.SelectAll();
    d.DeselectSettled();
    Lines chosen;
    db::Recordset* w = d.Working();
    // Only employee rows are collected, so the list lines up with payouts 1, 2 and 3 even if other
    // rows stand between them.
    for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext())
      if (Variant(w->Fields()->Item(L"Typ")->Value()).to_long() == kPayeeEmployee)
        chosen.push_back(Variant(w->Fields()->Item(L"Wybrany")->Value()).to_bool() ? L"1" : L"0");
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST_F(BankRun, TheHistoricalAddressIsCutToItsColumn) {
  // The name has 150 characters, of which the function should return the first 100.
  exec(L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa) VALUES (7, 1, '20240101', '" +
       std::wstring(150, L'x') + L"')");
  std::wstring text;
  ASSERT_EQ(GetHistoricalAddressData(connection.get(), 7, text), S_OK);
  EXPECT_EQ(text, std::wstring(100, L'x'));
  // There is no history row 8. That is not an error, and the text left from the call before must
  // be emptied.
  ASSERT_EQ(GetHistoricalAddressData(connection.get(), 8, text), S_OK);
  EXPECT_EQ(text, L"");
}

}  // namespace
}  // namespace payroll::bank
