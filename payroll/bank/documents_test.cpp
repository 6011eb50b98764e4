#include <gtest/gtest.h>

#include <algorithm>

#include "host/cashdoc.h"
#include "host/itf/cashregister.h"
#include "host/pdftext_testing.h"
#include "host/sync/objects.h"
#include "payroll/bank/bank_testing.h"
#include "payroll/print/hostprint.h"
#include "varimo/dlg_period.h"

namespace payroll::bank {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

// Cash documents and bank operations: the host's documents, the print
// stand-in and the cash registers besides the run's fixture.
class BankDocuments : public BankRun {
 protected:
  static void SetUpTestSuite() {
    BankRun::SetUpTestSuite();
    cookies.push_back(host::register_cash_document());
    cookies.push_back(host::register_bank_operation());
    for (DWORD c : host::sync::register_objects()) cookies.push_back(c);
    std::string templ = (fs::temp_directory_path() / "bank-print-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so printFolder can take the path
    // only after this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    printFolder = templ;
    cookies.push_back(print::InstallHostPrintWith(print::HostPrintOptions{printFolder, false, 0}, &printed));
  }
  static void TearDownTestSuite() {
    BankRun::TearDownTestSuite();
    // With an error code remove_all reports a failure instead of throwing, so a leftover file
    // can't bring down the suite.
    std::error_code ec;
    fs::remove_all(printFolder, ec);
  }
  void SetUp() override {
    BankRun::SetUp();
    printed.clear();
    host::clear_document_failures();
    // Register 1 has no currency row and so is kept in PLN, 2 is kept in EUR alone, and 3 takes
    // many currencies.
    exec(L"INSERT INTO dks_Kasa (ks_Id, ks_Symbol, ks_Nazwa) VALUES (1, N'KAS', N'Kasa główna'), "
         L"(2, N'EUR', N'Kasa walutowa'), (3, N'WIE', N'Kasa wielowalutowa')");
    exec(L"INSERT INTO dks_KasaWaluta (kw_IdKasy, kw_Wielowalutowa, kw_Waluta) VALUES (2, 0, 'EUR'), (3, 1, 'EUR')");
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (3, N'Wynagrodzenia')");
    // These are the amounts paid out in cash, which become the amounts of the cash documents: 100,
    // 100 and 50.
    exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 100 WHERE wyp_Id IN (1, 2)");
    exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 50 WHERE wyp_Id = 3");
  }
  void TearDown() override {
    host::clear_document_failures();
    BankRun::TearDown();
  }

  // Prepares a run without a window. Positions are loaded and copied to the members first, and
  // merging comes after, on top of that copy. The checks are EXPECTs because ASSERT can't be used
  // in a function that returns a value.
  std::unique_ptr<CDopisywanieOperBankDlg> Documents(LONG mode, const wchar_t* ids, bool merge = false) {
    auto d = std::make_unique<CDopisywanieOperBankDlg>(mode, host(), 0);
    EXPECT_EQ(d->LoadPayoutPositions(ids), S_OK);
    EXPECT_EQ(d->CopyWorkingToMembers(), S_OK);
    if (merge) {
      d->SetMergeChecked(true);
      d->ApplyMergeOption();
    }
    d->SetRunDate(RunDay(2024, 4, 10));
    // The account means a cash register in cash mode and a bank account in the others.
    d->SetAccount(mode == kModeCash ? 1 : 90);
    d->SetIssuedBy(L"Administrator");
    d->SetCategory(3);
    // An empty name with the flag set makes the employee the receiver, so the document carries the
    // name of the person paid.
    d->SetReceivedBy(L"", true);
    return d;
  }
  // The documents saved, one line each.
  Lines Saved() {
    Lines out;
    auto rs = connection->Execute(
        L"SELECT hdf_Numer, hdf_Rodzaj, hdf_IdRejestru, hdf_TypPodmiotu, hdf_IdPodmiotu, hdf_Kwota, hdf_IdAdresu, "
        L"hdf_IdAdresuHist, hdf_Wystawil, hdf_IdKategorii, hdf_Przyjal, hdf_IdRachunku, hdf_IdRachunkuHist, "
        L"hdf_Tytulem, hdf_Data FROM host_DokumentFinansowy ORDER BY hdf_Id");
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      std::wstring line;
      for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
        Variant v = rs->Fields()->Item(i)->Value();
        // The bar is written before the check for null, so an empty column still takes its place
        // and the later ones don't shift.
        if (i) line += L"|";
        if (v.is_empty_or_null()) continue;
        // Amounts come out in hundredths: 100.00 is held as 1000000 and is written as 10000.
        if (v.vt == VT_CY) line += std::to_wstring(v.cyVal.int64 / 100);
        else if (v.vt == VT_DATE) line += com::date_to_iso(v.date).substr(0, 10);
        else line += v.to_wstring();
      }
      out.push_back(line);
    }
    return out;
  }
  LONG Documents() { return Long(L"SELECT COUNT(*) FROM host_DokumentFinansowy"); }

  static inline fs::path printFolder;
  static inline std::vector<ComPtr<print::CHostPrintStandIn>> printed;
};

TEST_F(BankDocuments, CashDocumentsAreSavedMarkedAndPrinted) {
  auto d = Documents(kModeCash, L"(1,2,3)");
  ASSERT_EQ(d->SavePositions(), S_OK);
  const std::wstring title = L"wynagrodzenie za 3/2024. LP-12/2024. UM-7.";
  // Kind 1 is a cash document, in register 1. The two empty columns after the receiver are the
  // bank account and its historical copy, which cash does not have.
  EXPECT_EQ(Saved(), (Lines{L"KW/1|1|1|2|1|10000|1|2|Administrator|3|Nowak Jan|||" + title + L"|2024-04-10",
                            L"KW/2|1|1|2|1|10000|1|2|Administrator|3|Nowak Jan|||" + title + L"|2024-04-10",
                            L"KW/3|1|1|2|1|5000|1|2|Administrator|3|Nowak Jan|||" + title + L"|2024-04-10"}));
  // Bit 1 is the mark for cash. The component of payout 1 has no cash row and stays unmarked.
  EXPECT_EQ(Bits(), (std::vector<LONG>{1, 1, 1, 0, 0}));
  EXPECT_EQ(Messages(), Lines{L"Zapisywanie zakończone: Liczba zapisanych pozycji: 3 z 3"});
  // One series of three cash documents, each loaded again by its id.
  ASSERT_EQ(printed.size(), 1u);
  const auto& journal = printed[0]->Journal();
  ASSERT_EQ(journal.size(), 3u);
  for (const auto& doc : journal) {
    EXPECT_EQ(doc.definition, 132);
    EXPECT_TRUE(doc.inSeries);
    EXPECT_TRUE(doc.attachedObject);
  }
  // The second as its reader sees it.
  fs::path pdf = journal[1].file;
  // replace_extension changes the path in place; "pdf" is a copy, so the journal keeps its own
  // file name.
  const std::string text = host::testing::pdf_text(pdf.replace_extension(".pdf"));
  for (const char* part : {"Dowód wypłaty z kasy KW/2", "100,00 zł", "sto złotych", "Nowak Jan", "Administrator",
                           "wynagrodzenie za 3/2024.", "Jan Nowak", "Firma Sp. z o.o."})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(BankDocuments, TheReceiverTypedGoesOnEveryDocument) {
  auto d = Documents(kModeCash, L"(1,3)");
  // Overrides what the helper has set, before SavePositions uses it. The typed name replaces the
  // employee's on both documents, and kNoCategory is stored as NULL.
  d->SetReceivedBy(L"Anna Kowalska", false);
  d->SetCategory(kNoCategory);
  ASSERT_EQ(d->SavePositions(), S_OK);
  EXPECT_EQ(Long(L"SELECT COUNT(*) FROM host_DokumentFinansowy WHERE hdf_Przyjal = 'Anna Kowalska' AND "
                 L"hdf_IdKategorii IS NULL"),
            2);
}

TEST_F(BankDocuments, TheCashRegisters) {
  CDopisywanieOperBankDlg d(kModeCash, host(), L"(1)", nullptr, 0, false, false);
  // Inserted after the dialog is built and still honoured below, so the operator's register is
  // looked up when the window opens and not in the constructor.
  exec(L"INSERT INTO dks_KasaOperatora (kso_IdUzytkownika, kso_IdKasy) VALUES (1, 3)");
  ::ui::testing::ScriptedUser user;
  user.Do(L"registers", [](::ui::CDialog& dlg) {
        Lines texts;
        auto* combo = dlg.GetDlgItemAs<::ui::CComboBox>(bankdlg::kAccount);
        for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetLBText(i));
        // Kept in PLN or in many currencies; the operator's own chosen.
        EXPECT_EQ(texts, (Lines{L"KAS", L"WIE"}));
        EXPECT_EQ(dlg.GetDlgItem(bankdlg::kAccount)->GetWindowText(), L"WIE");
        // The receiver field is locked while the employee box is ticked, which is why the script
        // unticks the box before it types a name.
        EXPECT_FALSE(dlg.GetDlgItem(bankdlg::kReceivedBy)->IsWindowEnabled());
      })
      .Untick(bankdlg::kReceivedByEmployee)
      .Type(bankdlg::kReceivedBy, L"Anna Kowalska")
      .Press(IDOK)
      .Answer(IDOK, L"Liczba zapisanych pozycji: 1 z 1");
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(Saved().size(), 1u);
  EXPECT_EQ(Long(L"SELECT hdf_IdRejestru FROM host_DokumentFinansowy"), 3);
  EXPECT_EQ(Long(L"SELECT COUNT(*) FROM host_DokumentFinansowy WHERE hdf_Przyjal = 'Anna Kowalska'"), 1);

  // Without an operator's row the first register kept in PLN.
  ComPtr<IHostDefaultCashRegister> registers;
  ASSERT_EQ(CoCreateInstance(CLSID_HostCashRegister, nullptr, CLSCTX_ALL, iid_of<IHostDefaultCashRegister>(),
                             registers.put_void()),
            S_OK);
  // Starts at a value that neither call gives, so the 1 and the 0 below are known to have been
  // written by them.
  LONG id = -1;
  EXPECT_EQ(registers->GetDefaultRegister(connection.get(), 2, &id), S_OK);
  EXPECT_EQ(id, 1);
  exec(L"DELETE FROM dks_Kasa");
  // With no registers left the result is S_FALSE, which SUCCEEDED accepts. A caller has to compare
  // with S_OK or look for the id 0.
  EXPECT_EQ(registers->GetDefaultRegister(connection.get(), 1, &id), S_FALSE);
  EXPECT_EQ(id, 0);
}

TEST_F(BankDocuments, AMergedBankOperationMarksEveryPayoutAndAnInstitutionRowItsComponent) {
  auto d = Documents(kModeBank, L"(1,2,3)", true);
  ASSERT_EQ(d->SavePositions(), S_OK);
  const Lines saved = Saved();
  ASSERT_EQ(saved.size(), 2u);
  // The three payouts to account 11 are one operation of their sum.
  EXPECT_EQ(saved[0].substr(0, 38), L"OB/1|2|90|2|1|123050|1|2|Administrator");
  EXPECT_NE(saved[0].find(L"|11|101|"), std::wstring::npos) << saved[0];
  EXPECT_NE(saved[1].find(L"|3|50|4550|5|6|"), std::wstring::npos) << saved[1];
  EXPECT_NE(saved[1].find(L"|51|511|"), std::wstring::npos) << saved[1];
  // Two documents but four marks: the merged one marks its three payouts, the other marks the
  // component of payout 1 and not the payout itself.
  EXPECT_EQ(Bits(), (std::vector<LONG>{2, 2, 2, 2, 0}));
  EXPECT_EQ(Messages(), Lines{L"Zapisywanie zakończone: Liczba zapisanych pozycji: 2 z 2"});
  EXPECT_TRUE(printed.empty());
}

TEST_F(BankDocuments, RefusedDocumentsArePassedOver) {
  // "call" names the step of the document that is made to fail and "skip" how many such calls
  // succeed first. With skip 1 and two payouts the first document is saved and the second refused,
  // hence "1 z 2".
  struct Case {
    const wchar_t *call, *ids;
    int skip;
    Lines messages;
    LONG documents;
  };
  const Case cases[] = {
      {L"New", L"(1,3)", 1, {L"Zapisywanie zakończone: Liczba zapisanych pozycji: 1 z 2"}, 1},
      {L"Validate", L"(3)", 0, {L"Błąd: Kasa zamknięta."}, 0},
      {L"Save", L"(3)", 0, {L"Błąd: Kasa zamknięta."}, 0},
      {L"98", L"(1,3)", 0, {L"Zapisywanie zakończone: Liczba zapisanych pozycji: 0 z 2"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.call));
    // Documents, marks, messages and armed failures of the previous case are cleared, so the
    // counts below belong to this case alone. The new failure has to be armed after the clearing,
    // or it would be wiped out.
    exec(L"DELETE FROM host_DokumentFinansowy");
    exec(L"UPDATE plb_Wyplata SET wyp_BylKWPrzelewWydruk = 0");
    instance->sink().clear();
    host::clear_document_failures();
    host::fail_document_call(c.call, E_FAIL, L"Kasa zamknięta.", c.skip);
    auto d = Documents(kModeCash, c.ids);
    // A refused document does not make the run itself fail: the result is S_OK and the refusal
    // shows in the messages and the counts.
    EXPECT_EQ(d->SavePositions(), S_OK);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(Documents(), c.documents);
    // There are as many marked payouts as documents, so a refused payout stays unmarked and can be
    // taken up by another run.
    EXPECT_EQ(Long(L"SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_BylKWPrzelewWydruk = 1"), c.documents);
  }
}

// A marking that fails on the second row undoes that row's document; the
// first row's document and marks stay, and a rerun makes no second one.
TEST_F(BankDocuments, ADocumentAndItsMarksAreOneTransaction) {
  g_failEdit = {2};
  auto d = Documents(kModeBank, L"(1,2)");
  EXPECT_EQ(d->SavePositions(), E_FAIL);
  // Payouts 1 and 2 give three rows. The run ends at the second, so the third is not tried, unlike
  // in a transfer run, which goes on past a failed row.
  EXPECT_EQ(Documents(), 1);
  EXPECT_EQ(Bits(), (std::vector<LONG>{2, 0, 0, 0, 0}));
  EXPECT_EQ(Messages(), Lines{L"Błąd: Obiekt jest edytowany przez innego użytkownika.\n"
                              L"Liczba zapisanych pozycji: 1 z 3"});
  g_failEdit.clear();
  instance->sink().clear();
  auto again = Documents(kModeBank, L"(1,2)");
  // Rows load as chosen even when they are marked. This clears row 1, which already has its
  // operation, so the rerun adds two documents to the one present and makes three.
  again->DeselectSettled();
  ASSERT_EQ(again->SavePositions(), S_OK);
  EXPECT_EQ(Documents(), 3);
  EXPECT_EQ(Long(L"SELECT COUNT(*) FROM host_DokumentFinansowy WHERE hdf_Kwota = 1000"), 1);
  EXPECT_EQ(Bits(), (std::vector<LONG>{2, 2, 0, 2, 0}));
}

// The period way marks each member through its own object, whatever
// window the dialog came from.
TEST_F(BankDocuments, ThePeriodWayMarksEachMemberByItsKind) {
  auto d = std::make_unique<CDopisywanieOperBankDlg>(kModeBank, host(), 0);
  // Way, period and kinds have to be set before LoadPositions, which builds the rows from them; no
  // list of payout ids is given here.
  d->SetSelectionWay(1);
  d->SetPeriod(RunDay(2024, 3, 1), RunDay(2024, 3, 31));
  d->SetKinds(true, true);
  ASSERT_EQ(d->LoadPositions(), S_OK);
  ASSERT_EQ(d->CopyWorkingToMembers(), S_OK);
  d->SetAccount(90);
  d->SetRunDate(RunDay(2024, 4, 10));
  ASSERT_EQ(d->SavePositions(), S_OK);
  // Three payouts and one bill. In the period way the component of payout 1 gets no row, so the
  // fourth entry of Bits() stays 0.
  EXPECT_EQ(Documents(), 4);
  EXPECT_EQ(Bits(), (std::vector<LONG>{2, 2, 2, 0, 2}));
  // The log of calls shows that the bill was marked through the bill object and the payouts
  // through theirs, once for each.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), L"bill Mark 2"), 1);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), L"payout Mark 2 -1"), 3);
}

// Mode 2 through the window: a month of payouts and bills, saved.
TEST_F(BankDocuments, BankOperationsOfAMonthThroughTheWindow) {
  // The window is opened for payout 1 alone. After the switch to the period way that list no
  // longer counts, and the month brings four positions.
  CDopisywanieOperBankDlg d(kModeBank, host(), L"(1)", nullptr, 0, false, false);
  ::ui::testing::ScriptedUser user;
  user.Radio(bankdlg::kWayPeriod)
      .Choose(bankdlg::kKinds, L"wypłaty i rachunki")
      .Choose(bankdlg::kPeriod, L"dowolny miesiąc")
      .Choose(CDowolnyMiesiacDlg::IDC_MIESIAC, L"Marzec")
      .Type(CDowolnyMiesiacDlg::IDC_ROK, L"2024")
      .Press(IDOK)
      .Do(L"the month", [](::ui::CDialog& dlg) {
        EXPECT_EQ(dlg.GetDlgItem(bankdlg::kPeriod)->GetWindowText(), L"Marzec 2024");
      })
      .Press(bankdlg::kShow)
      .Choose(bankdlg::kCategory, L"Wynagrodzenia")
      .Press(IDOK)
      .Answer(IDOK, L"Liczba zapisanych pozycji: 4 z 4");
  EXPECT_EQ(d.DoModal(), IDOK);
  // The script chooses neither account nor issuer, so 90 and the issuer's name are the values the
  // window opened with.
  EXPECT_EQ(Long(L"SELECT COUNT(*) FROM host_DokumentFinansowy WHERE hdf_Rodzaj = 2 AND hdf_IdRejestru = 90 AND "
                 L"hdf_IdKategorii = 3 AND hdf_Wystawil = 'Administrator'"),
            4);
  EXPECT_EQ(Bits(), (std::vector<LONG>{2, 2, 2, 0, 2}));
}

// Without the transfer printer the run does nothing and says why.
TEST_F(BankDocuments, NoTransferPrinterNoRun) {
  // The front cookie is the transfer printer's. Bank mode prints no transfers, yet its run needs
  // the class as well.
  com::revoke_class(cookies.front());
  auto d = Documents(kModeBank, L"(1)");
  EXPECT_FALSE(SUCCEEDED(d->SavePositions()));
  // Registered again ahead of the checks, and in the same slot, so that a failing ASSERT can't
  // leave later tests without the class.
  cookies.front() = host::transfer::register_bank_transfer();
  EXPECT_EQ(Documents(), 0);
  EXPECT_EQ(Bits(), (std::vector<LONG>{0, 0, 0, 0, 0}));
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].title, L"Błąd");
  // "0 z 2" for one payout, because payout 1 brings its own row and that of its component.
  EXPECT_NE(instance->sink().messages()[0].text.find(L"Liczba zapisanych pozycji: 0 z 2"), std::wstring::npos);
}

TEST_F(BankDocuments, ACashSeriesThatDoesNotStartPrintsNothing) {
  for (const DWORD c : {cookies.back()}) com::revoke_class(c);
  cookies.pop_back();
  cookies.push_back(print::InstallHostPrintWith(print::HostPrintOptions{printFolder, true, 0}, &printed));
  auto d = Documents(kModeCash, L"(1)");
  // The document is saved before printing and stays saved: a series that does not start neither
  // undoes it nor turns the result into a failure.
  ASSERT_EQ(d->SavePositions(), S_OK);
  EXPECT_EQ(Documents(), 1);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(printed[0]->Journal().empty());
  com::revoke_class(cookies.back());
  cookies.pop_back();
  cookies.push_back(print::InstallHostPrintWith(print::HostPrintOptions{printFolder, false, 0}, &printed));
}

}  // namespace
}  // namespace payroll::bank
