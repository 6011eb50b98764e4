// Making a bill: the creation-parameter objects, the branches of the
// creation argument, the creation dialog's rules, a bill from a schedule
// row, and the settlements with the host's stand-ins' records.
#include "payroll/bills/bills_testing.h"
#include "host/itf/lookup.h"
#include "payroll/bills/paramdlg.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"

#include <functional>

namespace payroll::bills::testing {
namespace {

using ui::CDialog;
using ui::testing::ScriptedUser;
using PD = CRachunek_ParamTworzeniaDlg;

// Fixture of the creation tests: it makes parameter objects through COM, runs New with one of them
// and reads fields of the resulting bill back as plain numbers, flags and dates. The helpers that
// return a value check with EXPECT, because a gtest ASSERT can stand only in a function returning
// void; after a failed check the test therefore goes on with what the helper returned.
class BillCreation : public BillFixture {
 protected:
  // A plain parameter object with nothing set, created by its class id, so the class's
  // registration is exercised along with the object.
  ComPtr<IParamTworzeniaRach> params() {
    ComPtr<IParamTworzeniaRach> p;
    EXPECT_EQ(CoCreateInstance(CLSID_CoParamTworzeniaRach, nullptr, CLSCTX_ALL, iid_of<IParamTworzeniaRach>(),
                               p.put_void()),
              S_OK);
    return p;
  }
  ComPtr<IParamTworzeniaRachHarmonogram> schedule() {
    ComPtr<IParamTworzeniaRachHarmonogram> p;
    EXPECT_EQ(CoCreateInstance(CLSID_CoParamTworzeniaRachHarmonogram, nullptr, CLSCTX_ALL,
                               iid_of<IParamTworzeniaRachHarmonogram>(), p.put_void()),
              S_OK);
    return p;
  }
  // Parameters of a bill of contract 3 dated d.
  ComPtr<IParamTworzeniaRach> params_of(DATE d) {
    auto p = params();
    EXPECT_EQ(p->put_Umowa(3), S_OK);
    EXPECT_EQ(p->put_DataRachunku(d), S_OK);
    return p;
  }
  // Wraps an interface pointer as a VT_UNKNOWN argument for New. The AddRef gives the variant a
  // reference of its own, apart from the one the caller's ComPtr holds. p is dereferenced, so it
  // must not be null.
  static Variant unk(IUnknown* p) {
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = p;
    p->AddRef();
    return Variant::attach(v);
  }
  // New with the argument; the bill.
  ComPtr<CCoRachunekDoUmowyCPPQV> made(const Variant& argument, HRESULT expected = S_OK) {
    // The bill comes back even when New was expected to fail, so callers testing a failure just
    // drop it. An unexpected code prints the bill's own error text.
    auto b = bill();
    EXPECT_EQ(b->GetItem()->New(provider(), argument), expected) << b->Errors().Text();
    return b;
  }
  static bool flag(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    bool v = false;
    EXPECT_EQ(b.GetFieldBool(column, &v), S_OK);
    return v;
  }
  // A currency column in grosze. CY counts ten-thousandths of the unit, so 6000.00 is stored as
  // 60000000 and comes out as 600000; anything below a grosz is cut off by the integer division.
  static int64_t money(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    CY v{0};
    EXPECT_EQ(b.GetFieldCurrency(column, &v), S_OK) << com::to_utf8(column);
    return v.int64 / 100;
  }
  // A date column, or 0 when the field holds something other than a date, NULL for instance.
  // Comparing with a real day then fails instead of reading the wrong union member.
  static DATE date(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    Variant v;
    EXPECT_EQ(b.GetFieldVariant(column, &v), S_OK);
    return v.vt == VT_DATE ? v.date : 0;
  }
  // A piece-work (1) or commission (2) record of employee 7.
  void record(LONG id, LONG kind, int64_t grosze, const wchar_t* day) {
    // The employee is fixed at 7 in the statement, and a negative amount is allowed: a test uses
    // one to bring a sum below zero.
    exec(L"INSERT INTO kp_NaliczeniePotracenie (nalp_Id, nalp_IdPracownika, nalp_Rodzaj, nalp_Data, nalp_Kwota) "
         L"VALUES (?, 7, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{kind}), Variant(day), Variant(zl(grosze))});
  }
  // The links between settled records and bills as one string, "record:bill " for each row, sorted
  // by record id so that it can be compared whole. An empty table gives an empty string.
  std::wstring settled() {
    std::wstring r;
    auto rs = connection->Execute(L"SELECT nalr_IdNaliczenia, nalr_IdRachunku FROM kp_NaliczenieRachunek ORDER BY 1");
    for (; !rs->EndOfFile(); rs->MoveNext())
      r += rs->Fields()->Item(LONG{0})->Value().to_wstring() + L":" + rs->Fields()->Item(LONG{1})->Value().to_wstring() +
           L" ";
    return r;
  }
};

// Checks the defaults and argument checks of both parameter objects, then the owner window of the
// dialog that Edit opens.
TEST_F(BillCreation, FreshParameterObjects) {
  auto p = params();
  VARIANT_BOOL b = VARIANT_TRUE;
  LONG n = 0;
  // Whether a contract was given is a state of its own: before the first put_Umowa the flag is
  // false and reading the contract is an error, not a 0.
  ASSERT_EQ(p->get_UmowaDostepna(&b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  EXPECT_EQ(p->get_Umowa(&n), E_FAIL);
  // The two switches differ in their default month offset: 1 month back for the time records, 0
  // for the working hours below.
  ASSERT_EQ(p->PodajRozliczanieECP(&b, &n), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(p->PodajRozliczanieEwidGodzPracy(&b, &n), S_OK);
  EXPECT_EQ(n, 0);
  DATE d = 0;
  ASSERT_EQ(p->get_DataRachunku(&d), S_OK);
  // The default is today's date with the time of day dropped, so it equals whole-day dates.
  EXPECT_EQ(d, GetDateOnly(GDO_DATE, com::local_now()));
  EXPECT_EQ(p->get_Umowa(nullptr), E_INVALIDARG);
  EXPECT_EQ(p->PodajRozliczanieECP(&b, nullptr), E_INVALIDARG);
  // Any id is a contract, 0 too; a switch is normalised.
  ASSERT_EQ(p->put_Umowa(0), S_OK);
  ASSERT_EQ(p->get_UmowaDostepna(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // VARIANT_TRUE is -1, so a 5 handed back as given would fail the comparison below.
  ASSERT_EQ(p->put_RozliczanieAkordow(5), S_OK);
  ASSERT_EQ(p->get_RozliczanieAkordow(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // Edit needs the host instance.
  EXPECT_EQ(p->Edit(nullptr, 0), E_INVALIDARG);
  // The parameter object is a valid COM object but not the host instance, so a non-null pointer
  // alone does not satisfy Edit.
  EXPECT_EQ(p->Edit(p.get(), 0), E_INVALIDARG);
  // The dialog is owned by the window hParentWnd names; a handle that is no
  // window gives none.
  ::ui::CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, L"Okno", 0, RECT{0, 0, 100, 100}));
  // Edit takes the window as a LONG, so the handle is narrowed to 32 bits here.
  const LONG handle = static_cast<LONG>(reinterpret_cast<uintptr_t>(owner.GetSafeHwnd()));
  for (const auto& [given, expected] : {std::pair{handle, &owner}, std::pair{LONG{0x7FFFFFF0}, (::ui::CWnd*)nullptr}}) {
    ScriptedUser user;
    ::ui::CWnd* parent = reinterpret_cast<::ui::CWnd*>(1);
    // parent starts as an address that neither case expects. A script step that never ran would
    // thus fail both comparisons, and the null of the second case must really come from the
    // dialog.
    user.Do(L"its parent", [&](CDialog& d) { parent = d.GetParent(); }).Cancel();
    // Cancelling the dialog is a success code, S_FALSE, not an error.
    EXPECT_EQ(p->Edit(provider(), given), S_FALSE);
    EXPECT_EQ(parent, expected);
  }
  owner.DestroyWindow();

  // Unlike the plain object, whose date starts as today, the schedule object starts with row -1
  // and both dates 0.
  auto h = schedule();
  LONG row = 0;
  ASSERT_EQ(h->get_Harmonogram(&row), S_OK);
  EXPECT_EQ(row, -1);
  ASSERT_EQ(h->get_DataRachunku(&d), S_OK);
  EXPECT_EQ(d, 0.0);
  ASSERT_EQ(h->get_DataPlanowana(&d), S_OK);
  EXPECT_EQ(d, 0.0);
}

// Takes the argument of New through its kinds: a bare contract id, a parameter object without and
// with forced editing, a parameter object lacking its contract, and a foreign object.
TEST_F(BillCreation, TheBranchesOfTheCreationArgument) {
  exec(L"UPDATE plb_UmowaCP SET ucp_Kwota = 10000 WHERE ucp_Id = 3");
  // A contract id: nothing settled, today's bill.
  {
    // A bare id proposes no amount: the bill stays at 0 although the contract is worth 10000.00.
    // The parameter object further down does propose one.
    auto b = made(Variant(int32_t{3}));
    EXPECT_FALSE(flag(*b, L"ru_RozliczaAkordy"));
    EXPECT_FALSE(flag(*b, L"ru_RozliczaECP"));
    EXPECT_EQ(date(*b, L"ru_DataWystawienia"), GetDateOnly(GDO_DATE, com::local_now()));
    EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), 0);
  }
  // An earlier bill uses up 4000.00 of the contract's 10000.00, so 6000.00, that is 600000 grosze,
  // is left for the next one.
  exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_KwotaRachunku) "
       L"VALUES (50, 3, N'R/50', '20240201', 4000)");
  // A parameter object: its date and switches, the amount the contract has left.
  auto p = params_of(day(2024, 5, 20));
  // One month back from the bill's date of 20 May gives April, stored as the first day of that
  // month.
  ASSERT_EQ(p->UstawRozliczanieEwidGodzPracy(VARIANT_TRUE, 1), S_OK);
  {
    auto b = made(unk(p.get()));
    EXPECT_EQ(date(*b, L"ru_DataWystawienia"), day(2024, 5, 20));
    EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), 600000);
    EXPECT_TRUE(flag(*b, L"ru_RozliczaEwGodz"));
    EXPECT_EQ(date(*b, L"ru_GodzinyPracyMiesiac"), day(2024, 4, 1));
  }
  // The earlier bill now exceeds the contract: 10000.00 - 12000.00 is negative, and the proposed
  // amount stops at 0. The same parameter object serves again, as New does not use it up.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_KwotaRachunku = 12000 WHERE ru_Id = 50");
  EXPECT_EQ(money(*made(unk(p.get())), L"ru_KwotaRachunku"), 0);
  // Forced edit: the dialog shows, and its cancel makes no bill.
  ASSERT_EQ(p->put_WymusEdycje(VARIANT_TRUE), S_OK);
  {
    ScriptedUser user;
    // The script's single step cancels the dialog. New reports this with a code of its own, so a
    // caller can tell a user's cancel from a failure.
    user.Cancel();
    made(unk(p.get()), RU_E_CREATIONCANCELLED);
  }
  // No contract in the parameters; an object of neither kind.
  made(unk(params().get()), E_FAIL);
  // The connection is an object but has neither parameter interface, so it is a bad argument;
  // parameters that merely lack a contract are E_FAIL above.
  made(unk(connection.get()), E_INVALIDARG);
}

// With an empty argument New shows the dialog itself, and what is typed there reaches the bill
// just as a parameter object's values would.
TEST_F(BillCreation, WithoutAnArgumentTheDialogMakesTheBill) {
  exec(L"UPDATE plb_UmowaCP SET ucp_Kwota = 2500 WHERE ucp_Id = 3");
  ScriptedUser user;
  // The contract is typed by its number, and the dialog finds its id, 3, which is what the bill
  // must hold. Commission is the one settlement ticked, so a piece-work flag set on the bill would
  // mean mixed-up switches.
  user.Type(PD::kContract, L"UZ/1/2024").Type(PD::kDate, L"2024-06-28").Tick(PD::kCommission).Press(IDOK);
  auto b = made(Variant());
  Variant v;
  ASSERT_EQ(b->GetFieldVariant(L"ru_IdUmowy", &v), S_OK);
  EXPECT_EQ(v.to_long(), 3);
  EXPECT_EQ(date(*b, L"ru_DataWystawienia"), day(2024, 6, 28));
  EXPECT_TRUE(flag(*b, L"ru_RozliczaProwizje"));
  EXPECT_FALSE(flag(*b, L"ru_RozliczaAkordy"));
  // What the contract amount leaves: all of it.
  EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), 250000);
  // The bill's getter must agree with the column read above, and the getters refuse a null
  // pointer.
  VARIANT_BOOL on = VARIANT_FALSE;
  ASSERT_EQ(b->GetRozliczaProwizje(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  EXPECT_EQ(b->GetRozliczaEwGodz(nullptr), E_INVALIDARG);
}

// Follows the dialog through a change of contract, a date out of range, an unknown contract and a
// refused operation. One CreationParams object passes through all three dialogs, so later blocks
// start from what the first accepted.
TEST_F(BillCreation, TheDialogsRules) {
  // Contract 4 is marked for the minimum-rate check, which is the difference that matters to the
  // working-hours switch.
  exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, "
       L"ucp_KontrolujStawkeMinimalna) VALUES (4, 7, 2, N'UZ/2/2024', '20240110', 1)");
  CreationParams p;
  p.contract = Variant(int32_t{3});
  // Working hours are asked for, two months back, with contract 3, which is not under the minimum
  // rate. The dialog has to override this request and show the box clear and disabled.
  p.hours = true;
  p.hoursMonths = 2;
  p.billDate = day(2024, 3, 15);
  {
    PD dlg(provider(), p, nullptr);
    ScriptedUser user;
    user.Do(L"a contract without the minimum rate",
            [](CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Parametry generowania rachunku do umowy cywilnoprawnej");
              EXPECT_EQ(d.GetDlgItemText(PD::kContract), L"UZ/1/2024");
              EXPECT_EQ(d.IsDlgButtonChecked(PD::kHours), 0u);
              EXPECT_FALSE(d.GetDlgItem(PD::kHours)->IsWindowEnabled());
              EXPECT_FALSE(d.GetDlgItem(PD::kTimeRecordMonths)->IsWindowEnabled());
            })
        .Type(PD::kContract, L"UZ/2/2024")
        .Do(L"one under it",
            [](CDialog& d) {
              // Changing to a contract under the minimum rate ticks the working hours by itself;
              // the script never touches that box.
              EXPECT_EQ(d.IsDlgButtonChecked(PD::kHours), 1u);
              EXPECT_TRUE(d.GetDlgItem(PD::kHours)->IsWindowEnabled());
              EXPECT_TRUE(static_cast<PD&>(static_cast<CPtxDialog&>(d)).MinimumRate());
            })
        .Tick(PD::kTimeRecords)
        .Do(L"months of the absences",
            [](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(PD::kTimeRecordMonths)->IsWindowEnabled()); })
        .Type(PD::kDate, L"1899-12-31")
        .Press(IDOK)
        .Do(L"a date before 1900",
            [](CDialog& d) {
              // OK with a bad date must leave the dialog open and mark the field, or the script
              // could not go on to type a valid date.
              EXPECT_TRUE(d.IsRunning());
              EXPECT_TRUE(static_cast<CPtxDialog&>(d).HasErrorMark(PD::kDate));
            })
        .Type(PD::kDate, L"1900-01-01")
        .Press(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(p.contract.to_long(), 4);
  EXPECT_TRUE(p.hours);
  // The 2 months asked for at the start are gone: hours switched on by the contract are those of
  // the bill's own month, offset 0.
  EXPECT_EQ(p.hoursMonths, 0);
  EXPECT_TRUE(p.timeRecords);
  // OLE dates count days from 1899-12-30, so 1900-01-01 is 2.0. It is accepted while the day
  // before it was refused, which puts the limit exactly between the two.
  EXPECT_EQ(p.billDate, 2.0);
  {
    // No contract chosen.
    PD dlg(provider(), p, nullptr);
    // Text that matches no contract counts as no choice, so OK is refused and the script has to
    // end the dialog with a cancel.
    ScriptedUser user;
    user.Type(PD::kContract, L"nie ma takiej")
        .Press(IDOK)
        .Do(L"refused", [](CDialog& d) { EXPECT_TRUE(d.IsRunning()); })
        .Cancel();
    EXPECT_NE(dlg.DoModal(), IDOK);
  }
  // Operation 181 refused: working hours stay off whatever the contract.
  refuse(0, PD::kHoursOperation);
  // The accepted dialog left contract 4 with hours on, which would tick the box again, so a clear
  // and disabled box can come only from the refused operation.
  refuse(1, PD::kHoursOperation);
  PD dlg(provider(), p, nullptr);
  ScriptedUser user;
  user.Do(L"refused", [](CDialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(PD::kHours), 0u);
        EXPECT_FALSE(d.GetDlgItem(PD::kHours)->IsWindowEnabled());
      })
      .Cancel();
  EXPECT_NE(dlg.DoModal(), IDOK);
}

// The contract edit's list is the host's civil-law contract selection list:
// a contract chosen there is the edit's as if typed, a cancel changes nothing.
TEST_F(BillCreation, TheContractListIsTheHostsSelectionList) {
  exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, "
       L"ucp_KontrolujStawkeMinimalna) VALUES (4, 7, 2, N'UZ/2/2024', '20240110', 1)");
  // The dialog starts with contract 3 and without working hours, so a ticked box later must result
  // from choosing contract 4.
  CreationParams p;
  p.contract = Variant(int32_t{3});
  p.billDate = day(2024, 3, 15);
  PD dlg(provider(), p, nullptr);
  // The script hands over the dialog as a plain CDialog. The casts down hold because the dialog
  // running here is dlg.
  auto edit = [](CDialog& d) -> CContractSenseSub& { return static_cast<PD&>(static_cast<CPtxDialog&>(d)).ContractEdit(); };
  ScriptedUser user;
  user.Do(L"the list cancelled",
          [&](CDialog& d) {
            // No value stands for the user closing the list; a vector holds the ids chosen.
            hp::choose_selection(CLSID_HostCivilContractSelection, std::nullopt);
            EXPECT_FALSE(edit(d).ShowDictWnd());
            // A cancel returns false and keeps the id that was there before.
            EXPECT_EQ(edit(d).GetId().to_long(), 3);
          })
      .Do(L"contract 4 chosen",
          [&](CDialog& d) {
            hp::choose_selection(CLSID_HostCivilContractSelection, std::vector<LONG>{4});
            EXPECT_TRUE(edit(d).ShowDictWnd());
            EXPECT_EQ(d.GetDlgItemText(PD::kContract), L"UZ/2/2024");
            // under the minimum rate: its working hours of the bill's month
            EXPECT_EQ(d.IsDlgButtonChecked(PD::kHours), 1u);
          })
      .Do(L"the list failing",
          [&](CDialog& d) {
            // A failure inside the list looks like a cancel to the edit: false, with the last good
            // choice, 4, kept.
            hp::fail_call(CLSID_HostCivilContractSelection, IID_IPtxView, 5, E_FAIL);
            EXPECT_FALSE(edit(d).ShowDictWnd());
            EXPECT_EQ(edit(d).GetId().to_long(), 4);
          })
      .Press(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // Takes the choice of contract 4 back, so a list opened afterwards does not still answer with
  // it.
  hp::choose_selection(CLSID_HostCivilContractSelection, std::nullopt);
  EXPECT_EQ(p.contract.to_long(), 4);
  EXPECT_TRUE(p.hours);
  const auto init = hp::calls(CLSID_HostCivilContractSelection, IID_IPtxLookup, 5);
  // One initialisation for each of the three openings: cancelled, chosen and failed. The failing
  // one is counted too, because its failure comes in a later call.
  ASSERT_EQ(init.size(), 3u);
  EXPECT_EQ(init[0].arguments, L"instance, empty");
}

// Checks that a schedule row supplies the bill's settings and amounts on top of what the contract
// gives, and that the dates come from the parameter object.
TEST_F(BillCreation, AScheduleRowOverTheContract) {
  // The six amounts of the row all differ, so a value copied to the wrong bill column shows in the
  // comparison below. Commission has no column in this statement, and the bill's commission flag
  // has to stay off.
  exec(L"INSERT INTO plb_UmowaCPHarmonogram (uch_Id, uch_IdUmowy, uch_DataPlanowana, uch_RozliczAkordy, "
       L"uch_RozliczEwidGodzinPracy, uch_RozliczEwidGodzinPracyMiesiac, uch_Ryczalt, uch_RodzajPrzychodu, "
       L"uch_IdSzablonuWydruku, uch_KwotaRachunku, uch_KwotaPotracen, uch_KwotaDodatkowNieopodatkowanych, "
       L"uch_KwotaZasilkuRodzinnego, uch_KwotaDodatkuRodzinnego, uch_KwotaZasilkuPielegnacyjnego) VALUES "
       L"(9, 3, '20240310', 1, 1, 2, 0, 5, 2, 150, 10, 20, 30, 40, 50)");
  exec(L"INSERT INTO sl_PavTrescDok (td_Id, td_Nazwa) VALUES (2, N'Inny')");
  // The row switches piece-work on, so this record of 123.45 must reach ru_Akord, an amount the
  // row itself does not hold.
  record(1, 1, 12345, L"2024-03-01");
  auto h = schedule();
  // No contract is given here: the row names contract 3 itself.
  ASSERT_EQ(h->put_Harmonogram(9), S_OK);
  ASSERT_EQ(h->put_DataRachunku(day(2024, 3, 15)), S_OK);
  ASSERT_EQ(h->put_DataPlanowana(day(2024, 3, 10)), S_OK);
  auto b = made(unk(h.get()));
  Variant v;
  ASSERT_EQ(b->GetFieldVariant(L"ru_RodzajPrzychodu", &v), S_OK);
  EXPECT_EQ(v.to_long(), 5);  // the contract's 8 overwritten
  ASSERT_EQ(b->GetFieldVariant(L"ru_IdTresciRachunku", &v), S_OK);
  EXPECT_EQ(v.to_long(), 2);
  ASSERT_EQ(b->GetFieldVariant(L"ru_IdHarmonogramu", &v), S_OK);
  EXPECT_EQ(v.to_long(), 9);
  EXPECT_EQ(date(*b, L"ru_DataHarm"), day(2024, 3, 10));
  EXPECT_EQ(date(*b, L"ru_DataWystawienia"), day(2024, 3, 15));
  // The row's amounts in grosze, 150.00 becoming 15000 and so on; the last pair is the piece-work
  // record.
  for (const auto& [column, grosze] : {std::pair{L"ru_KwotaRachunku", 15000}, {L"ru_PotraceniaNetto", 1000},
                                       {L"ru_DodatkiNieopodatkowane", 2000}, {L"ru_ZasilekRodzinny", 3000},
                                       {L"ru_DodatekRodzinny", 4000}, {L"ru_ZasilekPielegnacyjny", 5000},
                                       {L"ru_Akord", 12345}})
    EXPECT_EQ(money(*b, column), grosze) << com::to_utf8(column);
  EXPECT_TRUE(flag(*b, L"ru_RozliczaAkordy"));
  EXPECT_FALSE(flag(*b, L"ru_RozliczaProwizje"));
  // Two months back, as the row says.
  EXPECT_EQ(date(*b, L"ru_GodzinyPracyMiesiac"), day(2024, 1, 1));
  // A row that is not there.
  ASSERT_EQ(h->put_Harmonogram(99), S_OK);
  made(unk(h.get()), E_INVALIDARG);
}

// Checks the month a settlement covers, the test for a lock on it, and then how New acts on both.
TEST_F(BillCreation, PeriodsAndTheTimeRecordLock) {
  auto b = new_bill(day(2024, 3, 15));
  DATE first = 0, last = 0;
  // The offset counts whole months back from the bill's date, whatever its day: 15 March with 1
  // gives February, up to the 29th as 2024 is a leap year.
  b->GetSettlementPeriod(1, &first, &last);
  EXPECT_EQ(first, day(2024, 2, 1));
  EXPECT_EQ(last, day(2024, 2, 29));
  b->GetSettlementPeriod(2, &first, &last);
  EXPECT_EQ(first, day(2024, 1, 1));
  struct Case {
    const wchar_t* from;
    const wchar_t* to;
    LONG kind;
    bool locked;
  };
  // A lock counts when it shares at least one day with February and is of kind 1: it starts no
  // later than the month's last day and ends no earlier than its first. The lock from 20 January
  // to 2 February shares two days, the one ending 31 January none.
  const Case cases[] = {
      {L"2024-02-05", L"2024-02-10", 1, true},   // inside the month
      {L"2024-01-01", L"2024-03-31", 1, true},   // covering it whole
      {L"2024-01-20", L"2024-02-02", 1, true},   // starting before it
      {L"2024-02-29", L"2024-03-05", 1, true},   // ending after it
      {L"2024-01-01", L"2024-01-31", 1, false},  // another month
      {L"2024-02-05", L"2024-02-10", 2, false},  // another kind of object
  };
  for (const Case& c : cases) {
    // Every case inserts a lock with id 1, so the previous one has to go first; a leftover lock
    // would also decide the next case.
    exec(L"DELETE FROM ecp_Blokada");
    exec(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) VALUES (1, 7, 1, ?, ?, ?)",
         {Variant(int32_t{c.kind}), Variant(c.from), Variant(c.to)});
    // Starts as the opposite of the expected answer, so a call that succeeds without setting it
    // fails the check.
    bool locked = !c.locked;
    ASSERT_EQ(b->IsTimeRecordPeriodLocked(7, day(2024, 2, 1), day(2024, 2, 29), &locked), S_OK);
    EXPECT_EQ(locked, c.locked) << com::to_utf8(c.from) << " " << com::to_utf8(c.to);
  }
  // A locked month is not settled: the bill is made without it.
  exec(L"DELETE FROM ecp_Blokada");
  exec(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) "
       L"VALUES (1, 7, 1, 1, '2024-01-01', '2024-03-31')");
  auto p = params_of(day(2024, 3, 15));
  ASSERT_EQ(p->UstawRozliczanieECP(VARIANT_TRUE, 1), S_OK);
  auto locked = made(unk(p.get()));
  // A locked month is no error: New succeeds and switches the settlement off, so the flag on the
  // bill, not the one in the parameters, tells what was settled.
  EXPECT_FALSE(flag(*locked, L"ru_RozliczaECP"));
  EXPECT_EQ(money(*locked, L"ru_ZasilekChorobowy"), 0);
  // An open month is settled.
  exec(L"DELETE FROM ecp_Blokada");
  // The same parameters settle the month once the lock is gone, so New had left their switch as it
  // was.
  auto open = made(unk(p.get()));
  EXPECT_TRUE(flag(*open, L"ru_RozliczaECP"));
  EXPECT_EQ(date(*open, L"ru_ECPMiesiac"), day(2024, 2, 1));
}

// Follows the records through a bill's life: New adds them up, the first save links them to the
// bill, a later save leaves them alone and the deletion unlinks them.
TEST_F(BillCreation, PieceworkAndCommissionAreSettledByTheNewBillAndReleasedByItsDeletion) {
  record(1, 1, 30000, L"2024-03-01");
  // Makes the piece-work sum negative: 300.00 - 500.00 = -200.00.
  record(2, 1, -50000, L"2024-03-02");
  record(3, 2, 20000, L"2024-03-03");
  // With a bill dated 31 March this commission is left out, so the commission is record 3 alone,
  // 200.00.
  record(4, 2, 10000, L"2024-04-02");  // after the bill's date
  record(5, 0, 7000, L"2024-03-01");   // a payout's charge
  auto p = params_of(day(2024, 3, 31));
  ASSERT_EQ(p->put_RozliczanieAkordow(VARIANT_TRUE), S_OK);
  ASSERT_EQ(p->put_RozliczanieProwizji(VARIANT_TRUE), S_OK);
  auto b = made(unk(p.get()));
  // Piece-work 300 - 500 is negative: 0.
  EXPECT_EQ(money(*b, L"ru_Akord"), 0);
  EXPECT_EQ(money(*b, L"ru_Prowizja"), 20000);
  std::wstring log;
  // Writes the calls as "slot(arguments) " in the order made. Slot 3 must come first; for slots 8
  // and 9 it is enough that they occur.
  for (const hp::Call& c : hp::calls(CLSID_HostSettlementRecords)) log += std::to_wstring(c.slot) + L"(" + c.arguments + L") ";
  EXPECT_EQ(log.substr(0, 2), L"3(");
  EXPECT_NE(log.find(L"8("), std::wstring::npos);
  EXPECT_NE(log.find(L"9("), std::wstring::npos);
  // New reads the records but links none, so a bill that is dropped unsaved leaves them open.
  EXPECT_EQ(settled(), L"");
  ASSERT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  const std::wstring id = std::to_wstring(b->GetObjectIdLong());
  // Records 1 and 2 are linked as well, although together they put 0 on the bill: being settled
  // does not depend on the resulting amount.
  EXPECT_EQ(settled(), L"1:" + id + L" 2:" + id + L" 3:" + id + L" ");
  // A saved bill saved again records nothing.
  hp::clear_calls();
  auto again = loaded(b->GetObjectIdLong());
  ASSERT_EQ(again->GetItem()->Edit(), S_OK);
  ASSERT_EQ(again->PutFieldString(L"ru_Numer", L"R/2"), S_OK);
  ASSERT_EQ(again->GetItem()->Save(), S_OK) << again->Errors().Text();
  EXPECT_TRUE(hp::calls(CLSID_HostSettlementRecords).empty());
  // What it settled is not offered to the next bill.
  auto next = made(unk(p.get()));
  // Record 3 is taken and record 4 is dated after the bill, so nothing is left to pay.
  EXPECT_EQ(money(*next, L"ru_Prowizja"), 0);
  // The deletion opens exactly this bill's records again.
  exec(L"INSERT INTO kp_NaliczenieRachunek (nalr_IdNaliczenia, nalr_IdRachunku) VALUES (4, 999)");
  // The id is read while the bill still exists. Both open objects are then let go and a freshly
  // loaded bill does the deletion, which must therefore work from stored data.
  const LONG billId = b->GetObjectIdLong();
  again.reset();
  b.reset();
  auto gone = loaded(billId);
  const HRESULT deleted = gone->GetItem()->Delete(provider(), Variant(int32_t{billId}));
  ASSERT_EQ(deleted, S_OK) << gone->Errors().Text() << com::to_utf8(com::take_error_description());
  // The link of record 4 to bill 999 survives, so the deletion picks links by bill and does not
  // empty the table.
  EXPECT_EQ(settled(), L"4:999 ");
}

// Benefits from the time records of employee 7: absences written as the
// host keeps them, earlier bills of his other contracts (5 insured for
// sickness, 6 not), and a bill of contract 3 dated 2024-03-15 settling the
// month before.
class BillBenefits : public BillCreation {
 protected:
  // Contracts 5 and 6 ended in 2010, so they do not adjoin contract 3 and cannot lengthen its
  // insurance; bills attached to them can still feed the daily base. The 3000 on contract 3 is the
  // amount that base falls back on when there are no such bills.
  void SetUp() override {
    BillCreation::SetUp();
    plain_mandate();
    exec(L"UPDATE plb_UmowaCP SET ucp_Kwota = 3000 WHERE ucp_Id = 3");
    exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, ucp_DataDo, "
         L"ucp_SkladkaUbezpChor) VALUES (5, 7, 2, N'UZ/5', '20100101', '20101231', 1), "
         L"(6, 7, 2, N'UZ/6', '20100101', '20101231', 0)");
  }
 public:
  // An absence of employee 7 (ecp__Zapis with its ecp_Absencja row).
  void absence(const wchar_t* from, const wchar_t* to, LONG kind, const wchar_t* code, int percent,
               bool occupational = false, int rehabilitation = 0) {
    // This and earlier() are public because the case tables call them from lambdas through a
    // BillBenefits reference, which protected access would refuse from the derived test class. The
    // counter runs on even after a test clears the tables, so ids do not repeat.
    const LONG id = ++absences_;
    exec(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu) VALUES (?, 7, ?, ?, 1)",
         {Variant(int32_t{id}), Variant(from), Variant(to)});
    // The record and its absence row share one id. Percentages are stored as currency, 80 as
    // 80.00. A non-zero rehabilitation sets the flag and puts its percentage in ecpa_Kwota; a null
    // code is stored as NULL.
    exec(L"INSERT INTO ecp_Absencja (ecpa_Id, ecpa_IdZapis, ecpa_Rodzaj, ecpa_Kod, ecpa_Procent, ecpa_Zawodowa, "
         L"ecpa_Flaga, ecpa_Kwota) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{id}), Variant(int32_t{kind}), code ? Variant(code) : Variant::null(),
          Variant(zl(percent * 100)), Variant(occupational), Variant(rehabilitation != 0),
          Variant(zl(rehabilitation * 100))});
  }
  // An earlier bill: its contract, issue date, ru_BruttoMale, the month
  // its time records settled and its sickness, maternity, care and
  // rehabilitation benefits (grosze).
  void earlier(LONG contract, const wchar_t* issued, int64_t gross, const wchar_t* month = nullptr,
               int64_t sickness = 0, int64_t maternity = 0, int64_t care = 0, int64_t rehabilitation = 0) {
    // Ids start at 101 and also make the number, such as R/101. Without a month ru_ECPMiesiac is
    // NULL: the bill settled no time records.
    const LONG id = 100 + ++bills_;
    exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_BruttoMale, "
         L"ru_ECPMiesiac, ru_ZasilekChorobowy, ru_ZasilekMacierzynski, ru_ZasilekOpiekunczy, ru_SwiadczenieRehab) "
         L"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{contract}), Variant(L"R/" + std::to_wstring(id)), Variant(issued),
          Variant(zl(gross)), month ? Variant(month) : Variant::null(), Variant(zl(sickness)), Variant(zl(maternity)),
          Variant(zl(care)), Variant(zl(rehabilitation))});
  }
  // Parameters of the bill of 15 March with an offset of 1, so February is settled. With false the
  // switch is off but the rest is the same, for bills that must not touch the time records.
  ComPtr<IParamTworzeniaRach> settling(bool time = true) {
    auto p = params_of(day(2024, 3, 15));
    EXPECT_EQ(p->UstawRozliczanieECP(time ? VARIANT_TRUE : VARIANT_FALSE, 1), S_OK);
    return p;
  }

 protected:
  // The four benefits of one bill, in grosze.
  struct Amounts {
    int64_t sickness, maternity, care, rehabilitation;
  };
  static Amounts benefits(CCoRachunekDoUmowyCPPQV& b) {
    return {money(b, L"ru_ZasilekChorobowy"), money(b, L"ru_ZasilekMacierzynski"), money(b, L"ru_ZasilekOpiekunczy"),
            money(b, L"ru_SwiadczenieRehab")};
  }
  LONG absences_ = 0, bills_ = 0;
};

// Each day of February by its kind, percent and code: N = 110.00 from the
// insured bills of December and January, (3000.00 + 3600.00) / (2 x 30).
TEST_F(BillBenefits, BenefitsAreReckonedDayByDayWithTheirCodes) {
  // These two are the bills that count: 6600.00 over two months of 30 days gives 110.00 a day.
  // Each of the next three has a large amount, so letting one in would visibly change the base.
  earlier(5, L"2023-12-15", 300000);
  earlier(5, L"2024-01-20", 360000);
  earlier(6, L"2024-01-25", 999900);  // not insured
  earlier(5, L"2023-01-31", 888800);  // before the twelve months
  earlier(5, L"2024-02-10", 777700);  // in the month itself
  // The absences on both sides of February check that days are taken by their own date: neither
  // 29-31 January nor 1 March may add anything.
  absence(L"2024-01-29", L"2024-01-31", 0, L"331", 80);  // before the month
  absence(L"2024-02-05", L"2024-02-09", 0, L"331", 80);  // 5 x 88.00
  absence(L"2024-02-12", L"2024-02-13", 0, L"331", 100, true);  // occupational: 2 x 110.00
  absence(L"2024-02-14", L"2024-02-14", 0, L"322", 80, false, 90);  // 88.00 x 90 %: 79.20
  absence(L"2024-02-15", L"2024-02-15", 0, L"321", 90);  // 99.00 x 100 %
  absence(L"2024-02-19", L"2024-02-20", 2, nullptr, 100);  // 2 x 110.00
  absence(L"2024-02-21", L"2024-02-21", 8, nullptr, 80);  // 88.00
  absence(L"2024-02-22", L"2024-02-22", 1, nullptr, 100);  // holiday: nothing
  absence(L"2024-03-01", L"2024-03-01", 0, L"331", 80);  // after the month
  auto b = made(unk(settling().get()));
  const Amounts a = benefits(*b);
  // Sickness is 5 x 88.00 + 2 x 110.00 = 660.00. Rehabilitation is 79.20 + 99.00 = 178.20: the day
  // with code 322 takes the stored 90 %, the one with 321 has no flag and counts in full.
  EXPECT_EQ(a.sickness, 66000);
  EXPECT_EQ(a.rehabilitation, 17820);
  EXPECT_EQ(a.maternity, 22000);
  EXPECT_EQ(a.care, 8800);
  EXPECT_TRUE(flag(*b, L"ru_RozliczaECP"));
  EXPECT_EQ(date(*b, L"ru_ECPMiesiac"), day(2024, 2, 1));
  const auto opened = hp::calls(CLSID_HostWorkCalendar, IID_IWorkCalendar, 3);
  // The calendar is opened once for the whole month, and the call in slot 62 is then made 29
  // times, the number of days in February 2024.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].arguments, L"7, 2024-02-01, 2024-02-29");
  EXPECT_EQ(hp::calls(CLSID_HostWorkCalendar, IID_IWorkCalendar, 62).size(), 29u);

  // A month without absences reckons nothing and asks no day.
  exec(L"DELETE FROM ecp_Absencja");
  exec(L"DELETE FROM ecp__Zapis");
  hp::clear_calls();
  const Amounts none = benefits(*made(unk(settling().get())));
  EXPECT_EQ(none.sickness + none.maternity + none.care + none.rehabilitation, 0);
  EXPECT_TRUE(hp::calls(CLSID_HostWorkCalendar, IID_IWorkCalendar, 62).empty());
}

// The daily base, for one sickness day of February at 80 %.
TEST_F(BillBenefits, TheDailyBaseFallsBackMonthByMonthThenToTheYearThenToTheBillItself) {
  // One way of finding the daily base: setup writes the bills and absences it needs, and sickness
  // is the benefit expected in grosze, 80 % of that base because one day is paid.
  struct Case {
    const char* what;
    std::function<void(BillBenefits&)> setup;
    int64_t sickness;
  };
  // The cases run from the first choice to the last resort. Where a benefit bill is found, the
  // base is its benefit x 100 / (days x percent), with the days read from the absences of the
  // month it settled.
  const Case cases[] = {
      // 400.00 for five January days at 80 %: 400.00 x 100 / 400 = 100.00.
      {"a benefit bill of the month before",
       [](BillBenefits& t) {
         // The month settled, January, makes this the month before; the issue date in February
         // does not matter here.
         t.earlier(5, L"2024-02-10", 600000, L"2024-01-01", 40000);
         t.absence(L"2024-01-10", L"2024-01-14", 0, L"331", 80);
       },
       8000},
      // Care of 300.00 for three December days at 80 %: 125.00.
      {"two months before",
       [](BillBenefits& t) {
         // The bill's gross of 6000.00 must not be used: by the rule for the year's bills it would
         // give 200.00 a day and a benefit of 160.00 instead of 100.00.
         t.earlier(5, L"2024-01-10", 600000, L"2023-12-01", 0, 0, 30000);
         t.absence(L"2023-12-04", L"2023-12-06", 8, nullptr, 80);
       },
       10000},
      // Maternity of 1500.00 for ten November days at 100 %: 150.00.
      {"three months before",
       [](BillBenefits& t) {
         t.earlier(5, L"2023-12-10", 600000, L"2023-11-01", 0, 150000);
         t.absence(L"2023-11-01", L"2023-11-10", 2, nullptr, 100);
       },
       12000},
      // Neither a bill with rehabilitation only nor one of an uninsured
      // contract counts: (6000.00 + 3300.00) / (2 x 30) = 155.00.
      {"the insured bills of the twelve months before",
       [](BillBenefits& t) {
         // The rehabilitation bill is passed over as a benefit bill, yet its gross of 6000.00
         // counts among the year's bills. The bill of contract 6 counts in neither way.
         t.earlier(5, L"2024-01-20", 600000, L"2024-01-01", 0, 0, 0, 50000);
         t.earlier(5, L"2023-11-30", 330000);
         t.earlier(6, L"2024-01-25", 100000, L"2024-01-01", 99900);
       },
       12400},
      // 3000.00 less 9.76 %, 1.5 % and 2.45 % (292.80 + 45.00 + 73.50):
      // 2588.70 / 30 = 86.29.
      {"the bill's own amount", [](BillBenefits&) {}, 6903},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from empty tables, since a bill left by an earlier case would be found
    // first. The February day to be paid is written before the setup adds its own absences.
    exec(L"DELETE FROM plb_RachunekDoUmowyCP");
    exec(L"DELETE FROM ecp_Absencja");
    exec(L"DELETE FROM ecp__Zapis");
    absence(L"2024-02-06", L"2024-02-06", 0, L"331", 80);
    c.setup(*this);
    auto b = made(unk(settling().get()));
    // For the last case 86.29 x 80 % = 69.032, which is rounded to 69.03.
    EXPECT_EQ(money(*b, L"ru_ZasilekChorobowy"), c.sickness);
  }
}

// Sickness days (not occupational) after the waiting days of continuous
// sickness insurance; occupational days under the contract's accident
// insurance. N = 100.00 (an insured bill of 3000.00 in January).
TEST_F(BillBenefits, TheInsuranceContinuityChainDecidesTheFirstDayPaid) {
  // One state of contract 3 and of contract 5 before it, with the benefit that results. The
  // absences are the same in all cases, so a difference in the amount comes from the insurance
  // alone.
  struct Case {
    const char* what;
    const wchar_t* from;
    const wchar_t* to;  // null: none
    bool sickness, accident;
    // With insurance from 20 January and 30 waiting days, 12 days pass in January and 18 in
    // February, so 19 February is the first day paid.
    LONG waiting;
    // the contract before it (5): its end, whether it has sickness insurance
    const wchar_t* beforeTo;
    bool beforeSickness;
    // In grosze. All 14 sick days and the occupational one give 14 x 80.00 + 100.00 = 1220.00.
    // From 19 February it is 7 x 80.00 + 100.00 = 660.00, and from the 29th 80.00 + 100.00 =
    // 180.00: the waiting days do not hold back the occupational day.
    int64_t paid;
  };
  // Sick 12-23 and 28-29 February at 80.00 a day, occupational 26 February at 100.00.
  const Case cases[] = {
      {"insured long before", L"2023-06-01", nullptr, true, true, 30, nullptr, false, 122000},
      {"the waiting days end in the month", L"2024-01-20", nullptr, true, true, 30, nullptr, false, 66000},
      {"continuous with an insured contract before", L"2024-01-20", nullptr, true, true, 30, L"2024-01-19", true, 122000},
      {"a day's gap breaks the chain", L"2024-01-20", nullptr, true, true, 30, L"2024-01-18", true, 66000},
      {"a contract before without sickness insurance", L"2024-01-20", nullptr, true, true, 30, L"2024-01-19", false,
       66000},
      {"no sickness insurance: occupational days only", L"2023-06-01", nullptr, false, true, 0, nullptr, false, 10000},
      {"no accident insurance: no occupational days", L"2023-06-01", nullptr, true, false, 0, nullptr, false, 112000},
      {"the first day paid is the month's last", L"2024-01-30", nullptr, true, true, 30, nullptr, false, 18000},
      {"the contract ended before the month", L"2023-06-01", L"2024-01-31", true, true, 0, nullptr, false, 0},
  };
  // The bill behind the daily base belongs to contract 6, which is made insured next. Contract 5
  // changes its insurance from case to case, and a bill of its own would drop in and out of the
  // base with it.
  earlier(6, L"2024-01-15", 300000);
  exec(L"UPDATE plb_UmowaCP SET ucp_SkladkaUbezpChor = 1 WHERE ucp_Id = 6");
  absence(L"2024-02-12", L"2024-02-23", 0, L"331", 80);
  absence(L"2024-02-26", L"2024-02-26", 0, L"331", 100, true);
  absence(L"2024-02-28", L"2024-02-29", 0, L"331", 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = ?, ucp_DataDo = ?, ucp_SkladkaUbezpChor = ?, ucp_SkladkaUbezpWyp = ?, "
         L"ucp_DniOczekiwania = ? WHERE ucp_Id = 3",
         {Variant(c.from), c.to ? Variant(c.to) : Variant::null(), Variant(c.sickness), Variant(c.accident),
          Variant(int32_t{c.waiting})});
    // Without a contract before, contract 5 is moved back to 2010, where it cannot adjoin contract
    // 3. Both contracts are rewritten in full for every case, so nothing carries over.
    exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = ?, ucp_DataDo = ?, ucp_SkladkaUbezpChor = ?, ucp_DniOczekiwania = 30 "
         L"WHERE ucp_Id = 5",
         {Variant(c.beforeTo ? L"2023-06-01" : L"2010-01-01"), Variant(c.beforeTo ? c.beforeTo : L"2010-12-31"),
          Variant(c.beforeSickness)});
    hp::clear_calls();
    auto b = made(unk(settling().get()));
    EXPECT_EQ(money(*b, L"ru_ZasilekChorobowy"), c.paid);
  }
  // The last case but four went back over contract 5 to the day before it.
  std::wstring asked;
  exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = '20240120', ucp_DataDo = NULL, ucp_SkladkaUbezpChor = 1 WHERE ucp_Id = 3");
  exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = '20230601', ucp_DataDo = '20240119', ucp_SkladkaUbezpChor = 1 WHERE ucp_Id = 5");
  // Leaves only the questions asked by the New that follows.
  hp::clear_calls();
  made(unk(settling().get()));
  for (const hp::Call& c : hp::calls(CLSID_HostInsuranceTitles, IID_IInsuranceTitles, 5))
    asked += c.arguments + L":" + c.answer + L" ";
  // The walk asks about the day before contract 3 starts, is answered with contract 5, then asks
  // about the day before that one starts. The empty answer for 31 May 2023 ends it.
  EXPECT_EQ(asked, L"2024-01-19:5 2023-05-31: ");
  EXPECT_EQ(hp::calls(CLSID_HostInsuranceTitles, IID_IInsuranceTitles, 3).size(), 2u);
}

// A mandate right after an employment contract with sickness insurance
// carries the insurance on: the employment's period counts towards the
// mandate's 30 waiting days. Mandate from 20 January 2024: alone its first
// day paid is 19 February (5 + 2 days at 80.00 and the occupational 100.00
// = 660.00); after employment from 1 June 2023 every sick day is paid
// (14 at 80.00 + 100.00 = 1220.00).
TEST_F(BillBenefits, AnEmploymentContractBeforeTheMandateCarriesTheSicknessInsuranceOn) {
  // One employment contract before the mandate. It starts on 1 June 2023 in all cases that have
  // one, so only its end, its dissolution and its insurance vary.
  struct Case {
    const char* what;
    const wchar_t* employedTo;  // null: no employment contract
    bool sickness;
    const wchar_t* dissolved;  // null: not dissolved
    int64_t paid;
  };
  // In the last case the contract runs to the end of 2024 but was dissolved on 17 January. The
  // dissolution date decides, leaving 18 and 19 January uncovered and breaking the chain. An
  // employment still in force overlaps the mandate and carries the insurance on as well.
  const Case cases[] = {
      {"no employment before", nullptr, true, nullptr, 66000},
      {"employed up to the day before", L"2024-01-19", true, nullptr, 122000},
      {"employment still in force", nullptr, true, L"", 122000},
      {"a day's gap", L"2024-01-18", true, nullptr, 66000},
      {"employment without sickness insurance", L"2024-01-19", false, nullptr, 66000},
      {"dissolved two days before", L"2024-12-31", true, L"2024-01-17", 66000},
  };
  exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = '20240120', ucp_DataDo = NULL, ucp_SkladkaUbezpChor = 1, "
       L"ucp_SkladkaUbezpWyp = 1, ucp_DniOczekiwania = 30 WHERE ucp_Id = 3");
  // Contract 5 is kept in 2010, so an employment contract is the one thing that can lengthen the
  // insurance here.
  exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = '20100101', ucp_DataDo = '20101231' WHERE ucp_Id = 5");
  earlier(6, L"2024-01-15", 300000);
  exec(L"UPDATE plb_UmowaCP SET ucp_SkladkaUbezpChor = 1 WHERE ucp_Id = 6");
  absence(L"2024-02-12", L"2024-02-23", 0, L"331", 80);
  absence(L"2024-02-26", L"2024-02-26", 0, L"331", 100, true);
  absence(L"2024-02-28", L"2024-02-29", 0, L"331", 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row has the fixed id 70 and must go before the next case inserts its own, or before the
    // case that needs none.
    exec(L"DELETE FROM plb_Umowa");
    // A non-null dissolved is enough to insert the row, even with no end date; text without a
    // first character is stored as NULL. That is how the contract still in force is written. The
    // employee is copied from contract 3, so both contracts belong to the same person.
    if (c.employedTo || c.dissolved)
      exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd, up_DataDo, up_DataRozwiazania, "
           L"up_CzyNaliczacChor) SELECT 70, ucp_IdPracownika, 'UP/70', '20230601', ?, ?, ? FROM plb_UmowaCP "
           L"WHERE ucp_Id = 3",
           {c.employedTo ? Variant(c.employedTo) : Variant::null(),
            c.dissolved && *c.dissolved ? Variant(c.dissolved) : Variant::null(), Variant(c.sickness)});
    auto b = made(unk(settling().get()));
    EXPECT_EQ(money(*b, L"ru_ZasilekChorobowy"), c.paid);
  }
}

// Follows the time-record lock through a bill's life: New places none, the first save does, a
// later save does not repeat it, and the deletion removes this bill's lock and no other.
TEST_F(BillBenefits, TheNewBillMarksItsMonthAndItsDeletionReleasesExactlyThat) {
  absence(L"2024-02-05", L"2024-02-09", 0, L"331", 80);
  auto b = made(unk(settling().get()));
  EXPECT_GT(money(*b, L"ru_ZasilekChorobowy"), 0);
  // After New the month is still unmarked, so an unsaved bill blocks nothing.
  EXPECT_TRUE(hp::calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 4).empty());
  ASSERT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  const LONG id = b->GetObjectIdLong();
  const auto marked = hp::calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 4);
  ASSERT_EQ(marked.size(), 1u);
  std::wstring number;
  ASSERT_EQ(b->GetNumber(&number), S_OK);
  // The mark carries the period, the kind 1, the bill's id and its number. The number is read
  // after the save, when the bill has its final one.
  EXPECT_EQ(marked[0].arguments,
            L"2024-02-01, 2024-02-29, 1, " + std::to_wstring(id) + L", 0, 0, \"" + number + L"\", 0");
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 1 AND ecpb_IdObiektu = " +
                 std::to_wstring(id)),
            L"1");
  // The month is settled: the next bill is made without it.
  auto next = made(unk(settling().get()));
  // The lock the first bill placed is what stops the second: New finds the month locked and
  // switches the settlement off without an error, as with a lock placed by hand.
  EXPECT_FALSE(flag(*next, L"ru_RozliczaECP"));
  EXPECT_EQ(money(*next, L"ru_ZasilekChorobowy"), 0);
  // A stored bill saved again marks nothing.
  hp::clear_calls();
  auto again = loaded(id);
  ASSERT_EQ(again->GetItem()->Edit(), S_OK);
  ASSERT_EQ(again->PutFieldString(L"ru_Numer", L"R/2"), S_OK);
  ASSERT_EQ(again->GetItem()->Save(), S_OK) << again->Errors().Text();
  EXPECT_TRUE(hp::calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 4).empty());
  // A payout's lock of the same id stays when the bill goes.
  exec(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) "
       L"VALUES (900, 7, ?, 0, '2023-01-01', '2023-01-31')",
       {Variant(int32_t{id})});
  again.reset();
  b.reset();
  // As the kind 0 lock has the same object id, the deletion must select by kind as well as id. A
  // freshly loaded bill does it, so it cannot lean on what New remembered.
  auto gone = loaded(id);
  ASSERT_EQ(gone->GetItem()->Delete(provider(), Variant(int32_t{id})), S_OK) << gone->Errors().Text();
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 1"), L"0");
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 0"), L"1");
  const auto released = hp::calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 6);
  ASSERT_EQ(released.size(), 1u);
  // The release names the kind and the bill's id, the same pair the mark was placed with. The
  // settlement records are not called below, as this bill settled neither piece-work nor
  // commission.
  EXPECT_EQ(released[0].arguments, L"1, " + std::to_wstring(id));
  EXPECT_TRUE(hp::calls(CLSID_HostSettlementRecords, IID_ISettlementRecords, 7).empty());

  // A bill of working hours only: neither release.
  auto p = settling(false);
  // Working hours are read from the same calendar but place no lock, so the deletion of such a
  // bill has nothing to release.
  ASSERT_EQ(p->UstawRozliczanieEwidGodzPracy(VARIANT_TRUE, 0), S_OK);
  auto hours = made(unk(p.get()));
  ASSERT_EQ(hours->GetItem()->Save(), S_OK) << hours->Errors().Text();
  const LONG hoursId = hours->GetObjectIdLong();
  hours.reset();
  // Cleared after the save, so the two empty lists below speak of the deletion.
  hp::clear_calls();
  auto hoursGone = loaded(hoursId);
  ASSERT_EQ(hoursGone->GetItem()->Delete(provider(), Variant(int32_t{hoursId})), S_OK);
  EXPECT_TRUE(hp::calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 6).empty());
  EXPECT_TRUE(hp::calls(CLSID_HostSettlementRecords, IID_ISettlementRecords, 7).empty());
}

// A failing call of the host's components fails the New, or the save,
// with its code.
TEST_F(BillBenefits, EveryComponentsFailureFailsTheBill) {
  // An absence is needed: a month without one asks the calendar for no day, and a failure set on
  // slot 62 would never be met.
  absence(L"2024-02-05", L"2024-02-09", 0, L"331", 80);
  struct Failure {
    const CLSID* clsid;
    const IID* iid;
    int slot;
  };
  // Calls that New makes on its way to the benefits, in the calendar and the insurance titles. The
  // code used for all of them, E_ACCESSDENIED, must come out of New unchanged.
  const Failure fails[] = {{&CLSID_HostWorkCalendar, &IID_IWorkCalendar, 3},
                           {&CLSID_HostWorkCalendar, &IID_IWorkCalendar, 61},
                           {&CLSID_HostWorkCalendar, &IID_IWorkCalendar, 62},
                           {&CLSID_HostInsuranceTitles, &IID_IInsuranceTitles, 3},
                           {&CLSID_HostInsuranceTitles, &IID_IInsuranceTitles, 5}};
  for (const Failure& f : fails) {
    SCOPED_TRACE(f.slot);
    hp::fail_call(*f.clsid, *f.iid, f.slot, E_ACCESSDENIED);
    made(unk(settling().get()), E_ACCESSDENIED);
    // Without this the next New would stop at the earlier failure again and its own would go
    // untested.
    hp::clear_failures();
  }
  // With no failure set New succeeds, so the failure set next is met in the save, where the month
  // is marked.
  auto b = made(unk(settling().get()));
  hp::fail_call(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 4, E_ACCESSDENIED);
  EXPECT_EQ(b->GetItem()->Save(), E_ACCESSDENIED);
  // The save is all or nothing: when the mark fails, the bill's row must not stay behind, and no
  // lock may be left that belongs to no bill.
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP"), L"0");
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM ecp_Blokada"), L"0");
}

}  // namespace
}  // namespace payroll::bills::testing
