#include <gtest/gtest.h>

#include "base/object/lock.h"
#include "base/object/sqlhelpers.h"
#include "host/payroll/calls.h"
#include "host/itf/payroll.h"
#include "payroll/payout/rows_testing.h"

namespace payout::testing {
namespace {

constexpr HRESULT kPositionsLocked = PAVENTO_HR(0x80041470);
constexpr LONG kBailiff = 950, kLoan = 951;

// Payout 10 of employee 7 in edit, settling two bailiff definitions of
// component 950 (priorities 1 and 2) and a loan of component 951.
class Positions : public PayoutRows {
 protected:
  void SetUp() override {
    PayoutRows::SetUp();
    for (const wchar_t* sql : {
             L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (7, N'Anna', N'Nowak')",
             L"UPDATE plb_ListaPlac SET lp_Numer = 'LP/5' WHERE lp_Id = 1",
             L"INSERT INTO kp_KomornikPozyczkaDefinicja (kp_Id, kp_IdPracownika, kp_Rodzaj, kp_IdSkladnika, "
             L"kp_PriorytetPotracenia, kp_Kwota, kp_KwotaRaty) VALUES (1, 7, 0, 950, 1, 5000, 0), "
             L"(2, 7, 0, 950, 2, 5000, 0), (3, 7, 1, 951, 3, 1000, 100)",
         })
      exec(sql);
    add({kBailiff, L"Potrącenie komornicze", 24, 0, 0, 0, false, false, false, false});
    add({kLoan, L"Spłata pożyczki", 24, 0, 0, 0, false, false, false, false});
    host::payroll::clear_calls();
  }
  void Position(LONG id, LONG definition, CY computed, CY deducted, LONG payout = 10) {
    exec(L"INSERT INTO kp_PozycjaDefinicji (kpp_Id, kpp_IdDefinicji, kpp_IdDokumentRozliczajacy, kpp_KwotaWyliczona, "
         L"kpp_KwotaPotracona) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(definition) + L", " + std::to_wstring(payout) + L", " +
         std::to_wstring(computed.int64 / 10000.0) + L", " + std::to_wstring(deducted.int64 / 10000.0) + L")");
  }
  // The payout deducts the amount for the component.
  void Deducts(LONG component, CY amount) {
    ASSERT_EQ(payout().PutComponent(component, -1, amount, amount, amount, amount, amount, amount, FALSE, TRUE, amount),
              S_OK);
  }
  // "id:deducted/computed" of every position, by id.
  std::vector<std::wstring> Stored() {
    std::vector<std::wstring> out;
    auto rs = connection->Execute(L"SELECT kpp_Id, kpp_KwotaPotracona, kpp_KwotaWyliczona FROM kp_PozycjaDefinicji "
                                  L"ORDER BY kpp_Id");
    for (; rs && !rs->EndOfFile(); rs->MoveNext())
      out.push_back(std::to_wstring(rs->Fields()->Item(LONG{0})->Value().to_long()) + L":" +
                    std::to_wstring(rs->Fields()->Item(LONG{1})->Value().to_cy().int64 / 10000) + L"/" +
                    std::to_wstring(rs->Fields()->Item(LONG{2})->Value().to_cy().int64 / 10000));
    return out;
  }
  size_t Saves() { return host::payroll::calls(CLSID_HostSettlementPosition, iid_of<IPtxItem>(), 9).size(); }
};

TEST_F(Positions, AChangedDeductionIsSpreadOverThePositionsByPriority) {
  struct Case {
    const char* what;
    CY deducted1, computed1, deducted2, computed2;
    CY now;  // what the payout deducts now
    std::vector<std::wstring> after;
    size_t saves;
  };
  const Case cases[] = {
      {"rise by 100", Zl(50), Zl(80), Zl(0), Zl(100), Zl(150), {L"1:80/80", L"2:70/100"}, 2},
      {"fall by 60", Zl(80), Zl(80), Zl(50), Zl(100), Zl(70), {L"1:70/80", L"2:0/100"}, 2},
      {"unchanged", Zl(80), Zl(80), Zl(50), Zl(100), Zl(130), {L"1:80/80", L"2:50/100"}, 0},
      // More than every position has room for: the rest is booked to the first.
      {"rise past the room", Zl(50), Zl(80), Zl(0), Zl(100), Zl(250), {L"1:150/150", L"2:100/100"}, 3},
  };
  for (const Case& c : cases) {
    p.reset();
    exec(L"DELETE FROM kp_PozycjaDefinicji");
    Position(1, 1, c.computed1, c.deducted1);
    Position(2, 2, c.computed2, c.deducted2);
    Deducts(kBailiff, c.now);
    host::payroll::clear_calls();
    ASSERT_EQ(payout().SummarizeSettlements(), S_OK) << c.what;
    EXPECT_EQ(Stored(), c.after) << c.what;
    EXPECT_EQ(Saves(), c.saves) << c.what;
  }
}

TEST_F(Positions, AComponentNoLongerDeductedLosesItsPositionsUnlessOneIsLocked) {
  Position(1, 1, Zl(80), Zl(80));
  Position(2, 2, Zl(100), Zl(50));
  Position(3, 3, Zl(100), Zl(100));
  Deducts(kLoan, Zl(100));
  // Someone else holds position 2.
  {
    CObjectLock other;
    ASSERT_EQ(other.Lock(connection.get(), 556, 2), S_OK);
    EXPECT_EQ(payout().SummarizeSettlements(), kPositionsLocked);
    EXPECT_EQ(Stored(), (std::vector<std::wstring>{L"1:80/80", L"2:50/100", L"3:100/100"}));
  }
  ASSERT_EQ(payout().SummarizeSettlements(), S_OK);
  EXPECT_EQ(Stored(), std::vector<std::wstring>{L"3:100/100"});

  // The payout's data set 2 is as it was: same filter, same row.
  ComPtr<db::Recordset> rs = payout().GetRecordset(kSetSkladnikiNieopodatkowane);
  ASSERT_EQ(FindInRs(rs.get(), L"wyps_IdSkladnika", Variant(int32_t{kLoan})), S_OK);
  const Variant filter = rs->Filter();
  CY amount{0};
  bool notFound = true;
  ASSERT_EQ(payout().SumBailiffDeductions(&amount, kLoan, &notFound), S_OK);
  EXPECT_FALSE(notFound);
  EXPECT_EQ(amount.int64, Zl(100).int64);
  EXPECT_EQ(rs->Filter() == filter, true);
  EXPECT_EQ(ReadRecordsetLong(rs.get(), L"wyps_IdSkladnika"), kLoan);
  amount = Zl(7);
  ASSERT_EQ(payout().SumBailiffDeductions(&amount, kBailiff, &notFound), S_OK);
  EXPECT_TRUE(notFound);
  EXPECT_EQ(amount.int64, Zl(7).int64);
}

TEST_F(Positions, ADeletedPayoutRemovesEveryPositionItSettled) {
  Position(1, 1, Zl(80), Zl(80));
  Position(2, 2, Zl(100), Zl(50));
  Position(3, 3, Zl(100), Zl(100));
  Position(4, 3, Zl(100), Zl(100), 99);  // settled by another payout
  {
    CObjectLock other;
    ASSERT_EQ(other.Lock(connection.get(), 556, 3), S_OK);
    EXPECT_EQ(payout().LockSettlementPositions(), kPositionsLocked);
    EXPECT_EQ(Stored().size(), 4u);
  }
  // A removal that fails fails the delete.
  host::payroll::fail_call(CLSID_HostSettlementPosition, iid_of<IPtxItemView>(), 7, E_ACCESSDENIED);
  EXPECT_EQ(payout().LockSettlementPositions(), E_ACCESSDENIED);
  host::payroll::clear_failures();
  EXPECT_EQ(payout().LockSettlementPositions(), S_OK);
  EXPECT_EQ(Stored(), std::vector<std::wstring>{L"4:100/100"});
}

TEST_F(Positions, ANewPayoutGetsAPositionPerSettlementRecord) {
  CCoWyplataPQV& w = payout();
  w.PayoutKeys().paymentDate = Day(2024, 5, 31);
  w.SetState(PTX_STATE_NEW);
  // No records: no positions.
  ASSERT_EQ(w.SummarizeSettlements(), S_OK);
  EXPECT_TRUE(Stored().empty());
  // Net pay 3000 of which 1000 is free: the bailiff takes half the net pay
  // at most, the loan its instalment.
  ISettlementRecords* records = w.SettlementRecords();
  ASSERT_EQ(records->PrepareDeductions(static_cast<IPtxInstance*>(instance.get()), 1, 70, 0, Day(2024, 5, 31), 8,
                                       Zl(3000), Zl(3000), Zl(1000), Zl(0), Zl(0), Zl(0)),
            S_OK);
  ASSERT_EQ(w.SummarizeSettlements(), S_OK);
  auto rs = connection->Execute(L"SELECT kpp_IdDefinicji, kpp_KwotaPotracona, kpp_KwotaWyliczona, kpp_Opis, "
                                L"kpp_Dokument, kpp_IdDokumentRozliczajacy, kpp_Data FROM kp_PozycjaDefinicji "
                                L"ORDER BY kpp_IdDefinicji");
  struct Want {
    LONG definition;
    CY deducted, computed;
  };
  const Want want[] = {{1, Zl(1500), Zl(5000)}, {3, Zl(100), Zl(100)}};
  for (const Want& x : want) {
    ASSERT_FALSE(rs->EndOfFile());
    EXPECT_EQ(ReadRecordsetLong(rs.get(), L"kpp_IdDefinicji"), x.definition);
    EXPECT_EQ(ReadRecordsetCurrency(rs.get(), L"kpp_KwotaPotracona").int64, x.deducted.int64);
    EXPECT_EQ(ReadRecordsetCurrency(rs.get(), L"kpp_KwotaWyliczona").int64, x.computed.int64);
    EXPECT_EQ(ReadRecordsetText(rs.get(), L"kpp_Opis"), L"Rozliczona przez: LP/5");
    EXPECT_EQ(ReadRecordsetText(rs.get(), L"kpp_Dokument"), L"LP/5");
    EXPECT_EQ(ReadRecordsetLong(rs.get(), L"kpp_IdDokumentRozliczajacy"), 10);
    EXPECT_EQ(ReadRecordsetVariant(rs.get(), L"kpp_Data").to_date(), Day(2024, 5, 31));
    rs->MoveNext();
  }
  EXPECT_TRUE(rs->EndOfFile());
}

// The positions' text names the list's number as it stands at each summary.
TEST_F(Positions, ThePositionsTextNamesTheListsNumberOfTheTime) {
  CCoWyplataPQV& w = payout();
  w.PayoutKeys().paymentDate = Day(2024, 5, 31);
  w.SetState(PTX_STATE_NEW);
  // Changed through the payout's own connection, whose stamps tell each table apart.
  const auto change = [&](const std::wstring& sql) {
    instance->connection().Execute(sql, nullptr, db::adExecuteNoRecords);
  };
  for (const wchar_t* number : {L"LP/5", L"LP/6", L"LP/5"}) {
    change(L"DELETE FROM kp_PozycjaDefinicji WHERE kpp_Id > 0");
    change(std::wstring(L"UPDATE plb_ListaPlac SET lp_Numer = '") + number + L"' WHERE lp_Id = 1");
    ASSERT_EQ(w.SettlementRecords()->PrepareDeductions(static_cast<IPtxInstance*>(instance.get()), 1, 70, 0,
                                                       Day(2024, 5, 31), 8, Zl(3000), Zl(3000), Zl(1000), Zl(0), Zl(0),
                                                       Zl(0)),
              S_OK);
    ASSERT_EQ(w.SummarizeSettlements(), S_OK);
    auto rs = connection->Execute(L"SELECT kpp_Opis FROM kp_PozycjaDefinicji");
    ASSERT_FALSE(rs->EndOfFile()) << number;
    for (; !rs->EndOfFile(); rs->MoveNext())
      EXPECT_EQ(ReadRecordsetText(rs.get(), L"kpp_Opis"), std::wstring(L"Rozliczona przez: ") + number);
  }
}

}  // namespace
}  // namespace payout::testing
