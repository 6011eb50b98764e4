// The bailiff and loan settlement positions of a payout (kp_PozycjaDefinicji,
// through the host's settlement-position object): made for a new payout from
// the settlement records, kept in step with a stored payout's deductions by
// priority, and removed under locks with a deleted payout. Every position is
// written inside the payout's own transaction.
#include "base/object/lock.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/payroll.h"
#include "payroll/payout/queries.h"
#include "payroll/payout/wyplata.h"
#include "platform/db/stamped_cache.h"
#include "varimo/recordset.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

constexpr LONG kPositionLockType = 556;
// Returned when the positions of a payout cannot be locked, so that callers can tell this from
// other failures.
constexpr HRESULT kPositionsLocked = PAVENTO_HR(0x80041470);

// The amounts of one stored position while a change is spread: deducted is what has been taken so
// far, computed is the ceiling it is filled up to.
struct Position {
  LONG id = 0;
  CY deducted{}, computed{};
};

// A settlement-position object and its faces.
struct PositionObject {
  ComPtr<IPtxItem> item;
  ComPtr<IPtxItemView> view;
  ComPtr<ISettlementPositionData> data;
};

// E_FAIL when the host gives no settlement-position object.
HRESULT MakePosition(PositionObject& p) {
  // The object is brought to its running state before the two other interfaces are queried from it
  // below.
  if (FAILED(CoCreateInstance(CLSID_HostSettlementPosition, nullptr, 0x17, iid_of<IPtxItem>(), p.item.put_void())) ||
      FAILED(OleRun(p.item.get())))
    return E_FAIL;
  p.view = p.item.query<IPtxItemView>();
  p.data = p.item.query<ISettlementPositionData>();
  return p.view && p.data ? S_OK : E_FAIL;
}

}  // namespace

// The texts are kept across calls in one static cache keyed by the list id and tied to
// plb_ListaPlac; the query runs only when the cache has no usable entry. The shared pointer keeps
// the texts alive for the caller.
std::shared_ptr<const ListTexts> ListTextsOf(db::Connection* c, LONG list) {
  static db::StampedCache<LONG, ListTexts> kept({L"plb_ListaPlac"}, 64);
  return kept.get(c, list, [&] {
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(OpenRS(c, rs.put(), L"SELECT lp_Numer, lp_Tytul FROM plb_ListaPlac WHERE lp_Id = ?",
                                {Variant(int32_t{list})}));
    ListTexts t;
    // A list that is not found gives empty texts, not an error.
    if (rs && !rs->EndOfFile()) {
      t.number = ReadRecordsetText(rs.get(), L"lp_Numer");
      t.title = ReadRecordsetText(rs.get(), L"lp_Tytul");
    }
    return t;
  });
}

// The payout's state decides the work. A new payout creates one position for each settlement
// record; an edited one compares its current deductions with the stored positions, component by
// component; in another state nothing is done.
HRESULT CCoWyplataPQV::SummarizeSettlements() {
  return com::guard([&]() -> HRESULT {
    Variant payoutId;
    com::throw_if_failed(GetFieldVariant(L"wyp_Id", &payoutId, kSetWyplata));
    ComPtr<db::Connection> c = GetReadConnection();
    const auto list = ListTextsOf(c.get(), keys_.listId);
    const std::wstring& number = list->number;
    const std::wstring settledBy = L"Rozliczona przez: " + number;
    // The payout's own instance is preferred as host of the positions, with the provider as the
    // fallback when there is no instance.
    IUnknown* host = GetInstanceUnknown() ? GetInstanceUnknown().get() : GetProviderUnknown().get();

    if (GetState() == PTX_STATE_NEW) {
      // A missing records object matters only if the bailiff settlement is switched on: then the
      // stored creation result is returned, otherwise there is nothing to settle.
      if (!settlement_records_) return RegisterBool(slot::kSettleBailiff, kGenRegister) ? settlement_records_hr_ : S_OK;
      settlement_records_->StartPositions();
      for (;;) {
        LONG unused = 0, definition = 0;
        CY deducted{}, due{}, remaining{};
        // S_OK brings a position, another success code ends the list and a failure is passed on.
        // Positions saved before a failure are left to the payout's transaction.
        const HRESULT next = settlement_records_->NextPosition(&unused, &deducted, &due, &remaining, &definition);
        if (FAILED(next)) return next;
        if (next != S_OK) break;
        PositionObject p;
        com::throw_if_failed(MakePosition(p));
        if (FAILED(p.item->New(host, Variant(int32_t{definition})))) return E_FAIL;
        // This must come before Save: with its own transaction the position would not be taken
        // back together with the payout.
        com::throw_if_failed(p.item->SetOwnTransaction(0));
        com::throw_if_failed(p.data->PutDate(keys_.paymentDate));
        com::throw_if_failed(p.data->PutText(com::Bstr(settledBy).get()));
        com::throw_if_failed(p.data->PutComputed(due));
        com::throw_if_failed(p.data->PutDeducted(deducted));
        com::throw_if_failed(p.data->PutDocument(com::Bstr(number).get()));
        com::throw_if_failed(p.data->PutSettlingDocument(payoutId));
        com::throw_if_failed(p.data->PutStatus(0));
        com::throw_if_failed(p.data->PutExtra(remaining));
        com::throw_if_failed(p.item->Validate());
        com::throw_if_failed(p.item->Save());
      }
      return S_OK;
    }
    if (GetState() != PTX_STATE_EDIT) return S_OK;

    ComPtr<db::Recordset> groups;
    // One row for each component that has positions settled by this payout, with the totals as
    // they are stored now. Components without a stored position do not appear, so an edit creates
    // no new positions.
    com::throw_if_failed(OpenRS(
        c.get(), groups.put(),
        pavento::format_printf(
            L"SELECT SUM(kpp_KwotaPotracona) AS SumKwotaPotracona, SUM(kpp_KwotaWyliczona) AS SumKwotaWyliczona \n, "
            L"kp_IdSkladnika, (SELECT sp_Nazwa FROM plb_Skladnik WHERE sp_Id=kp_IdSkladnika) AS Nazwa \nFROM "
            L"kp_PozycjaDefinicji \nINNER JOIN kp_KomornikPozyczkaDefinicja ON kp_Id=kpp_IdDefinicji WHERE "
            L"kpp_IdDokumentRozliczajacy=%ld \nGROUP BY kp_IdSkladnika",
            std::array{varimo::MessageArg(payoutId.to_long())}),
        {}));
    if (!groups) return S_OK;
    for (; !groups->EndOfFile(); groups->MoveNext()) {
      const CY deducted = ReadRecordsetCurrency(groups.get(), L"SumKwotaPotracona");
      const CY computed = ReadRecordsetCurrency(groups.get(), L"SumKwotaWyliczona");
      const LONG component = ReadRecordsetLong(groups.get(), L"kp_IdSkladnika");
      // The zero stands when no deduction row matches, because SumBailiffDeductions then leaves
      // the amount untouched and only raises notFound.
      CY amount{0};
      bool notFound = false;
      com::throw_if_failed(SumBailiffDeductions(&amount, component, &notFound));
      com::throw_if_failed(SettleBailiffAndLoanPositions(component, amount, deducted, computed, notFound, payoutId));
    }
    return S_OK;
  });
}

// Narrows the untaxed components to the bailiff deduction row of the component and reads its final
// value from the first match. *amount is written only when a row is found, so the caller has to
// initialise it.
HRESULT CCoWyplataPQV::SumBailiffDeductions(CY* amount, LONG component, bool* notFound) {
  if (!amount || !notFound) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs = GetRecordset(kSetSkladnikiNieopodatkowane);
    // The keeper is taken before the filter and MoveFirst below, as both disturb the position of
    // the payout's own recordset.
    CBroRsPosKeeper keep(rs.get(), 1);
    rs->Filter(Variant(pavento::format_printf(L"wyps_IdSkladnika=%ld AND wyps_CzyPotracenieKomornicze=1",
                                              std::array{varimo::MessageArg(component)})));
    *notFound = rs->EndOfFile() && rs->BOF();
    if (!*notFound) {
      rs->MoveFirst();
      *amount = ReadRecordsetCurrency(rs.get(), L"wyps_WartoscFin");
    }
    return S_OK;
  });
}

// Brings the stored positions of one component in line with the payout's current deduction.
// Without a deduction row they are all deleted; otherwise only the difference to deductedBefore is
// spread, upwards in priority order and downwards in reverse.
HRESULT CCoWyplataPQV::SettleBailiffAndLoanPositions(LONG component, CY amount, CY deductedBefore, CY,
                                                     bool notFound, const VARIANT& payoutId) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(OpenRS(
        GetReadConnection().get(), rs.put(),
        pavento::format_printf(L"SELECT * FROM kp_PozycjaDefinicji \nINNER JOIN kp_KomornikPozyczkaDefinicja ON "
                               L"kp_Id=kpp_IdDefinicji \nWHERE kpp_IdDokumentRozliczajacy = %ld AND kp_IdSkladnika=%ld "
                               L"\nORDER BY kp_PriorytetPotracenia ASC",
                               std::array{varimo::MessageArg(Variant(payoutId).to_long()),
                                          varimo::MessageArg(component)}),
        {}));
    std::vector<Position> positions;
    if (rs)
      for (; !rs->EndOfFile(); rs->MoveNext())
        positions.push_back({ReadRecordsetLong(rs.get(), L"kpp_Id"), ReadRecordsetCurrency(rs.get(), L"kpp_KwotaPotracona"),
                             ReadRecordsetCurrency(rs.get(), L"kpp_KwotaWyliczona")});
    if (positions.empty()) return S_OK;

    // A removed deduction row takes its positions with it. All are locked before the first is
    // deleted, so a position held elsewhere stops the work while nothing has changed. A row that
    // exists with amount zero goes through the reduction below instead and keeps its positions.
    if (notFound) {
      CObjectLockSet locks;
      com::throw_if_failed(locks.Init(GetProviderUnknown().get(), kPositionLockType));
      if (FAILED(locks.LockRecordset(rs.get()))) return kPositionsLocked;
      for (const Position& p : positions) com::throw_if_failed(DeleteSettlementPosition(Variant(int32_t{p.id}), true));
      return locks.UnlockAll();
    }

    // Equal sums give zero, and then no position is loaded or written.
    int64_t d = amount.int64 - deductedBefore.int64;
    if (d > 0) {
      // Each position is filled up to its computed amount before the next one gets anything. With
      // 100 of 150 and 50 of 80 deducted, a rise of 70 gives 50 to the first and 20 to the second,
      // which ends at 70.
      for (Position& p : positions) {
        if (d == 0) break;
        if (p.deducted.int64 >= p.computed.int64) continue;
        const int64_t room = p.computed.int64 - p.deducted.int64;
        const int64_t taken = room > d ? d : room;
        p.deducted.int64 += taken;
        d -= taken;
        com::throw_if_failed(UpdateSettlementPositionAmount(p.id, p.deducted, true));
      }
      // What no position has room for is booked to the first one, whose
      // computed amount grows with it: nothing deducted goes unrecorded.
      if (d > 0) {
        // In the same example a rise of 100 fills both positions and leaves 20, so the first is
        // written again with 170 as both its deducted and its computed amount.
        Position& first = positions.front();
        first.deducted.int64 += d;
        com::throw_if_failed(WriteSettlementPosition(first.id, first.deducted, &first.deducted, true));
      }
    } else if (d < 0) {
      d = -d;
      // Reductions start from the last position in the priority order, so the first ones keep
      // their money longest. With 100 and 50 deducted, a fall of 70 empties the second and leaves
      // 80 on the first. Taking at most what is deducted keeps a position from going below zero.
      for (auto p = positions.rbegin(); p != positions.rend() && d != 0; ++p) {
        const int64_t taken = p->deducted.int64 > d ? d : p->deducted.int64;
        p->deducted.int64 -= taken;
        d -= taken;
        com::throw_if_failed(UpdateSettlementPositionAmount(p->id, p->deducted, true));
      }
    }
    return S_OK;
  });
}

// The null leaves the computed amount of the position as it is stored.
HRESULT CCoWyplataPQV::UpdateSettlementPositionAmount(LONG positionId, CY deducted, bool joinTransaction) {
  return WriteSettlementPosition(positionId, deducted, nullptr, joinTransaction);
}

// Loads the position into a fresh object, takes it into edit, sets the amounts and saves. The
// order matters: the amounts go in after Edit, and the transaction is joined before Save. A null
// computed changes the deducted amount alone.
HRESULT CCoWyplataPQV::WriteSettlementPosition(LONG positionId, CY deducted, const CY* computed, bool joinTransaction) {
  PositionObject p;
  HRESULT hr = MakePosition(p);
  if (FAILED(hr)) return hr;
  IUnknown* host = GetInstanceUnknown() ? GetInstanceUnknown().get() : GetProviderUnknown().get();
  if (FAILED(hr = p.item->Load(host, Variant(int32_t{positionId})))) return hr;
  // Without its edit lock the position is not written.
  if (FAILED(hr = p.item->Edit())) return hr;
  if (computed && FAILED(hr = p.data->PutComputed(*computed))) return hr;
  if (FAILED(hr = p.data->PutDeducted(deducted))) return hr;
  if (joinTransaction && FAILED(hr = p.item->SetOwnTransaction(0))) return hr;
  if (FAILED(hr = p.item->Validate())) return hr;
  if (FAILED(hr = p.item->Save())) return hr;
  // Reached only after a successful Save; it ends the edit that was opened above.
  p.item->CancelEdit();
  return S_OK;
}

// The removal fields and the transaction choice are set on the loaded object before the delete
// call, whose result is the result of the method. It takes no position lock itself; both callers
// here lock the whole set first.
HRESULT CCoWyplataPQV::DeleteSettlementPosition(const VARIANT& positionId, bool joinTransaction) {
  PositionObject p;
  HRESULT hr = MakePosition(p);
  if (FAILED(hr)) return hr;
  IUnknown* host = GetInstanceUnknown() ? GetInstanceUnknown().get() : GetProviderUnknown().get();
  if (FAILED(hr = p.item->Load(host, positionId))) return hr;
  if (FAILED(hr = p.data->PutRemovalStatus(0))) return hr;
  if (FAILED(hr = p.data->PutRemoving(-1))) return hr;
  if (joinTransaction && FAILED(hr = p.item->SetOwnTransaction(0))) return hr;
  return p.view->DeleteWithConfirmation(nullptr, GetProviderUnknown().get());
}

// Does more than lock: it also removes every position settled by this payout, inside the payout's
// transaction.
HRESULT CCoWyplataPQV::LockSettlementPositions() {
  return com::guard([&]() -> HRESULT {
    LONG id = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_Id", &id, kSetWyplata));
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(OpenRS(GetReadConnection().get(), rs.put(),
                                L"SELECT kpp_Id FROM kp_PozycjaDefinicji WHERE kpp_IdDokumentRozliczajacy = ?",
                                {Variant(int32_t{id})}));
    // A payout without positions succeeds at once and no lock set is created.
    if (!rs || rs->EndOfFile()) return S_OK;
    CObjectLockSet locks;
    com::throw_if_failed(locks.Init(GetProviderUnknown().get(), kPositionLockType));
    // The whole set is locked before the first removal, so a position in use elsewhere refuses the
    // delete with kPositionsLocked and none has been removed yet.
    if (FAILED(locks.LockRecordset(rs.get()))) return kPositionsLocked;
    // A position that cannot be removed fails the delete: the payout's
    // transaction then takes back the removals before it.
    for (; !rs->EndOfFile(); rs->MoveNext())
      com::throw_if_failed(DeleteSettlementPosition(Variant(int32_t{ReadRecordsetLong(rs.get(), L"kpp_Id")}), true));
    return locks.UnlockAll();
  });
}

}  // namespace payout
