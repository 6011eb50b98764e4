// Making a bill: the creation-parameter objects, the branches of the
// creation argument, the creation dialog's rules, a bill from a schedule
// row, and the settlements with the host's stand-ins' records.
#include "payroll/bills/bills_testing.h"
#include "payroll/bills/paramdlg.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"

namespace payroll::bills::testing {
namespace {

using ui::CDialog;
using ui::testing::ScriptedUser;
using PD = CRachunek_ParamTworzeniaDlg;

class BillCreation : public BillFixture {
 protected:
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
  static Variant unk(IUnknown* p) {
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = p;
    p->AddRef();
    return Variant::attach(v);
  }
  // New with the argument; the bill.
  ComPtr<CCoRachunekDoUmowyCPPQV> made(const Variant& argument, HRESULT expected = S_OK) {
    auto b = bill();
    EXPECT_EQ(b->GetItem()->New(provider(), argument), expected) << b->Errors().Text();
    return b;
  }
  static bool flag(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    bool v = false;
    EXPECT_EQ(b.GetFieldBool(column, &v), S_OK);
    return v;
  }
  static int64_t money(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    CY v{0};
    EXPECT_EQ(b.GetFieldCurrency(column, &v), S_OK) << com::to_utf8(column);
    return v.int64 / 100;
  }
  static DATE date(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    Variant v;
    EXPECT_EQ(b.GetFieldVariant(column, &v), S_OK);
    return v.vt == VT_DATE ? v.date : 0;
  }
  // A piece-work (1) or commission (2) record of employee 7.
  void record(LONG id, LONG kind, int64_t grosze, const wchar_t* day) {
    exec(L"INSERT INTO kp_NaliczeniePotracenie (nalp_Id, nalp_IdPracownika, nalp_Rodzaj, nalp_Data, nalp_Kwota) "
         L"VALUES (?, 7, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{kind}), Variant(day), Variant(zl(grosze))});
  }
  std::wstring settled() {
    std::wstring r;
    auto rs = connection->Execute(L"SELECT nalr_IdNaliczenia, nalr_IdRachunku FROM kp_NaliczenieRachunek ORDER BY 1");
    for (; !rs->EndOfFile(); rs->MoveNext())
      r += rs->Fields()->Item(LONG{0})->Value().to_wstring() + L":" + rs->Fields()->Item(LONG{1})->Value().to_wstring() +
           L" ";
    return r;
  }
};

TEST_F(BillCreation, FreshParameterObjects) {
  auto p = params();
  VARIANT_BOOL b = VARIANT_TRUE;
  LONG n = 0;
  ASSERT_EQ(p->get_UmowaDostepna(&b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  EXPECT_EQ(p->get_Umowa(&n), E_FAIL);
  ASSERT_EQ(p->PodajRozliczanieECP(&b, &n), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(p->PodajRozliczanieEwidGodzPracy(&b, &n), S_OK);
  EXPECT_EQ(n, 0);
  DATE d = 0;
  ASSERT_EQ(p->get_DataRachunku(&d), S_OK);
  EXPECT_EQ(d, GetDateOnly(GDO_DATE, com::local_now()));
  EXPECT_EQ(p->get_Umowa(nullptr), E_INVALIDARG);
  EXPECT_EQ(p->PodajRozliczanieECP(&b, nullptr), E_INVALIDARG);
  // Any id is a contract, 0 too; a switch is normalised.
  ASSERT_EQ(p->put_Umowa(0), S_OK);
  ASSERT_EQ(p->get_UmowaDostepna(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  ASSERT_EQ(p->put_RozliczanieAkordow(5), S_OK);
  ASSERT_EQ(p->get_RozliczanieAkordow(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // Edit needs the host instance.
  EXPECT_EQ(p->Edit(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(p->Edit(p.get(), 0), E_INVALIDARG);

  auto h = schedule();
  LONG row = 0;
  ASSERT_EQ(h->get_Harmonogram(&row), S_OK);
  EXPECT_EQ(row, -1);
  ASSERT_EQ(h->get_DataRachunku(&d), S_OK);
  EXPECT_EQ(d, 0.0);
  ASSERT_EQ(h->get_DataPlanowana(&d), S_OK);
  EXPECT_EQ(d, 0.0);
}

TEST_F(BillCreation, TheBranchesOfTheCreationArgument) {
  exec(L"UPDATE plb_UmowaCP SET ucp_Kwota = 10000 WHERE ucp_Id = 3");
  // A contract id: nothing settled, today's bill.
  {
    auto b = made(Variant(int32_t{3}));
    EXPECT_FALSE(flag(*b, L"ru_RozliczaAkordy"));
    EXPECT_FALSE(flag(*b, L"ru_RozliczaECP"));
    EXPECT_EQ(date(*b, L"ru_DataWystawienia"), GetDateOnly(GDO_DATE, com::local_now()));
    EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), 0);
  }
  exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_KwotaRachunku) "
       L"VALUES (50, 3, N'R/50', '20240201', 4000)");
  // A parameter object: its date and switches, the amount the contract has left.
  auto p = params_of(day(2024, 5, 20));
  ASSERT_EQ(p->UstawRozliczanieEwidGodzPracy(VARIANT_TRUE, 1), S_OK);
  {
    auto b = made(unk(p.get()));
    EXPECT_EQ(date(*b, L"ru_DataWystawienia"), day(2024, 5, 20));
    EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), 600000);
    EXPECT_TRUE(flag(*b, L"ru_RozliczaEwGodz"));
    EXPECT_EQ(date(*b, L"ru_GodzinyPracyMiesiac"), day(2024, 4, 1));
  }
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_KwotaRachunku = 12000 WHERE ru_Id = 50");
  EXPECT_EQ(money(*made(unk(p.get())), L"ru_KwotaRachunku"), 0);
  // Forced edit: the dialog shows, and its cancel makes no bill.
  ASSERT_EQ(p->put_WymusEdycje(VARIANT_TRUE), S_OK);
  {
    ScriptedUser user;
    user.Cancel();
    made(unk(p.get()), RU_E_CREATIONCANCELLED);
  }
  // No contract in the parameters; an object of neither kind.
  made(unk(params().get()), E_FAIL);
  made(unk(connection.get()), E_INVALIDARG);
}

TEST_F(BillCreation, WithoutAnArgumentTheDialogMakesTheBill) {
  exec(L"UPDATE plb_UmowaCP SET ucp_Kwota = 2500 WHERE ucp_Id = 3");
  ScriptedUser user;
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
  VARIANT_BOOL on = VARIANT_FALSE;
  ASSERT_EQ(b->GetRozliczaProwizje(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  EXPECT_EQ(b->GetRozliczaEwGodz(nullptr), E_INVALIDARG);
}

TEST_F(BillCreation, TheDialogsRules) {
  exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, "
       L"ucp_KontrolujStawkeMinimalna) VALUES (4, 7, 2, N'UZ/2/2024', '20240110', 1)");
  CreationParams p;
  p.contract = Variant(int32_t{3});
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
              EXPECT_TRUE(d.IsRunning());
              EXPECT_TRUE(static_cast<CPtxDialog&>(d).HasErrorMark(PD::kDate));
            })
        .Type(PD::kDate, L"1900-01-01")
        .Press(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(p.contract.to_long(), 4);
  EXPECT_TRUE(p.hours);
  EXPECT_EQ(p.hoursMonths, 0);
  EXPECT_TRUE(p.timeRecords);
  EXPECT_EQ(p.billDate, 2.0);
  {
    // No contract chosen.
    PD dlg(provider(), p, nullptr);
    ScriptedUser user;
    user.Type(PD::kContract, L"nie ma takiej")
        .Press(IDOK)
        .Do(L"refused", [](CDialog& d) { EXPECT_TRUE(d.IsRunning()); })
        .Cancel();
    EXPECT_NE(dlg.DoModal(), IDOK);
  }
  // Operation 181 refused: working hours stay off whatever the contract.
  refuse(0, PD::kHoursOperation);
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

TEST_F(BillCreation, AScheduleRowOverTheContract) {
  exec(L"INSERT INTO plb_UmowaCPHarmonogram (uch_Id, uch_IdUmowy, uch_DataPlanowana, uch_RozliczAkordy, "
       L"uch_RozliczEwidGodzinPracy, uch_RozliczEwidGodzinPracyMiesiac, uch_Ryczalt, uch_RodzajPrzychodu, "
       L"uch_IdSzablonuWydruku, uch_KwotaRachunku, uch_KwotaPotracen, uch_KwotaDodatkowNieopodatkowanych, "
       L"uch_KwotaZasilkuRodzinnego, uch_KwotaDodatkuRodzinnego, uch_KwotaZasilkuPielegnacyjnego) VALUES "
       L"(9, 3, '20240310', 1, 1, 2, 0, 5, 2, 150, 10, 20, 30, 40, 50)");
  exec(L"INSERT INTO sl_PavTrescDok (td_Id, td_Nazwa) VALUES (2, N'Inny')");
  record(1, 1, 12345, L"2024-03-01");
  auto h = schedule();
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

TEST_F(BillCreation, PeriodsAndTheTimeRecordLock) {
  auto b = new_bill(day(2024, 3, 15));
  DATE first = 0, last = 0;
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
  const Case cases[] = {
      {L"2024-02-05", L"2024-02-10", 1, true},   // inside the month
      {L"2024-01-01", L"2024-03-31", 1, true},   // covering it whole
      {L"2024-01-20", L"2024-02-02", 1, true},   // starting before it
      {L"2024-02-29", L"2024-03-05", 1, true},   // ending after it
      {L"2024-01-01", L"2024-01-31", 1, false},  // another month
      {L"2024-02-05", L"2024-02-10", 2, false},  // another kind of object
  };
  for (const Case& c : cases) {
    exec(L"DELETE FROM ecp_Blokada");
    exec(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) VALUES (1, 7, 1, ?, ?, ?)",
         {Variant(int32_t{c.kind}), Variant(c.from), Variant(c.to)});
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
  EXPECT_FALSE(flag(*locked, L"ru_RozliczaECP"));
  EXPECT_EQ(money(*locked, L"ru_ZasilekChorobowy"), 0);
  // An open month asks for the benefits, which are not reckoned yet.
  exec(L"DELETE FROM ecp_Blokada");
  made(unk(p.get()), E_NOTIMPL);
}

TEST_F(BillCreation, PieceworkAndCommissionAreSettledByTheNewBillAndReleasedByItsDeletion) {
  record(1, 1, 30000, L"2024-03-01");
  record(2, 1, -50000, L"2024-03-02");
  record(3, 2, 20000, L"2024-03-03");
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
  for (const hp::Call& c : hp::calls(CLSID_HostSettlementRecords)) log += std::to_wstring(c.slot) + L"(" + c.arguments + L") ";
  EXPECT_EQ(log.substr(0, 2), L"3(");
  EXPECT_NE(log.find(L"8("), std::wstring::npos);
  EXPECT_NE(log.find(L"9("), std::wstring::npos);
  EXPECT_EQ(settled(), L"");
  ASSERT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  const std::wstring id = std::to_wstring(b->GetObjectIdLong());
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
  EXPECT_EQ(money(*next, L"ru_Prowizja"), 0);
  // The deletion opens exactly this bill's records again.
  exec(L"INSERT INTO kp_NaliczenieRachunek (nalr_IdNaliczenia, nalr_IdRachunku) VALUES (4, 999)");
  const LONG billId = b->GetObjectIdLong();
  again.reset();
  b.reset();
  auto gone = loaded(billId);
  const HRESULT deleted = gone->GetItem()->Delete(provider(), Variant(int32_t{billId}));
  ASSERT_EQ(deleted, S_OK) << gone->Errors().Text() << com::to_utf8(com::take_error_description());
  EXPECT_EQ(settled(), L"4:999 ");
}

}  // namespace
}  // namespace payroll::bills::testing
