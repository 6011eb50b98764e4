// What the components paid by another payer amount to on their own: a
// temporary payout of the same list and contract, made by the generator of
// chosen components, holding only that payer's components of this payout
// and of the employee's other payouts of the month, calculated in full and
// read through its script variables. It is never saved.
#include "base/object/sqlhelpers.h"
#include "payroll/generators/faces.h"
#include "payroll/payout/wyplata.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

constexpr LONG kBailiffType = 24;

CY Variable(IScriptsCtx* ctx, const wchar_t* name) {
  CY v{};
  com::throw_if_failed(ctx->WartoscZmiennejCy(com::Bstr(name).get(), &v));
  return v;
}

}  // namespace

HRESULT CCoWyplataPQV::SettleComponentsPaidByOthers(LONG payer, CY* reliefUsed, CY* net, CY* bigGross) {
  if (!reliefUsed || !net || !bigGross) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<IGeneratorWyplat_Base> generator;
    HRESULT hr = CoCreateInstance(CLSID_CoGeneratorWyplat4, nullptr, 0x17, iid_of<IGeneratorWyplat_Base>(),
                                  generator.put_void());
    if (FAILED(hr)) return hr;
    com::throw_if_failed(OleRun(generator.get()));
    // What attaching and choosing the list answer is not looked at: the
    // payout is only made from the generator, never saved.
    generator->putref_Instance(GetInstanceUnknown().get());
    generator->put_IdListyPlac(keys_.listId);
    ComPtr<IGeneratorWyplat4> chosen = generator.query<IGeneratorWyplat4>();
    ComPtr<IGeneratorWyplat_FromSP> switches = generator.query<IGeneratorWyplat_FromSP>();
    if (!chosen || !switches) return E_NOINTERFACE;
    com::throw_if_failed(chosen->put_IdUmowy(keys_.contractId));
    for (auto put : {&IGeneratorWyplat_FromSP::put_RozliczacAkordy, &IGeneratorWyplat_FromSP::put_RozliczacPotKom,
                     &IGeneratorWyplat_FromSP::put_RozliczacECP, &IGeneratorWyplat_FromSP::put_RozliczacNadgodziny,
                     &IGeneratorWyplat_FromSP::put_RozliczacNalPotr, &IGeneratorWyplat_FromSP::put_RozliczacProwizje,
                     &IGeneratorWyplat_FromSP::put_UzupelniacDoMinimalnej})
      com::throw_if_failed((switches.get()->*put)(VARIANT_FALSE));
    com::throw_if_failed(chosen->put_Ekzo(script_runner_.get()));

    ComPtr<IWyplataPQV> face;
    hr = CoCreateInstance(CLSID_CoWyplataPQV, nullptr, 0x17, iid_of<IWyplataPQV>(), face.put_void());
    if (FAILED(hr)) return hr;
    com::throw_if_failed(OleRun(face.get()));
    ComPtr<IPtxItem> item = face.query<IPtxItem>();
    if (!item) return E_NOINTERFACE;
    hr = item->New(GetProviderUnknown().get(), Variant(static_cast<IUnknown*>(generator.get())));
    if (FAILED(hr)) return hr;
    CCoWyplataPQV& temporary = *static_cast<CCoWyplataPQV*>(face.get());

    // This payout's components of the payer, each into the data set it is in here.
    db::Recordset* cache = components_.get();
    if (cache->State() != db::adStateClosed && !(cache->BOF() && cache->EndOfFile())) {
      CBroRsPosKeeper keep(cache, 0);
      std::vector<LONG> ids;
      for (cache->MoveFirst(); !cache->EndOfFile(); cache->MoveNext())
        if (ReadRecordsetLong(cache, L"sp_PlatnyPrzez") == payer) ids.push_back(ReadRecordsetLong(cache, L"sp_Id"));
      for (LONG id : ids)
        for (LONG set : {kSetSkladnikiOpodatkowane, kSetSkladnikiNieopodatkowane, kSetSkladnikiTyp2}) {
          ComPtr<db::Recordset> rows = GetRecordset(set);
          CBroRsPosKeeper rowKeep(rows.get(), 0);
          if (FindInRs(rows.get(), L"wyps_IdSkladnika", Variant(int32_t{id})) != S_OK) continue;
          CY value{};
          com::throw_if_failed(GetFieldCurrency(L"wyps_WartoscFin", &value, set));
          com::throw_if_failed(temporary.PutComponentValueForward(id, set, value));
          break;
        }
    }

    // The payer's components of the employee's other payouts of the month;
    // a stored payout's own rows are counted above, not twice.
    std::wstring sql = pavento::format_printf(
        L"SELECT wyps_IdSkladnika AS Id, ISNULL(SUM(wyps_WartoscFin),0) AS Wartosc, sp_PlatnyPrzez AS PlatnyPrzez FROM "
        L"plb_WyplataSkladnik INNER JOIN plb_Wyplata ON wyps_IDWyplaty=wyp_Id INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id "
        L"INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id INNER JOIN plb_Skladnik ON wyps_IdSkladnika=sp_Id WHERE "
        L"DateDiff(month, lp_Miesiac, %ls)=0 AND up_IdPracownika=%ld AND sp_Typ<>%ld%ls GROUP BY wyps_IdSkladnika, "
        L"sp_PlatnyPrzez",
        std::array{varimo::MessageArg(SqlOkDateW(keys_.payoutMonth)), varimo::MessageArg(keys_.employeeId),
                   varimo::MessageArg(kBailiffType),
                   varimo::MessageArg(IsStored() ? L" AND wyp_Id<>" + std::to_wstring(GetId().to_long())
                                                 : std::wstring())});
    ComPtr<db::Recordset> month;
    com::throw_if_failed(OpenRS(GetReadConnection().get(), month.put(), sql, {}));
    for (; month && !month->EndOfFile(); month->MoveNext()) {
      if (ReadRecordsetVariant(month.get(), L"PlatnyPrzez").is_empty_or_null() ||
          ReadRecordsetLong(month.get(), L"PlatnyPrzez") != payer)
        continue;
      com::throw_if_failed(temporary.PutComponentValueForward(ReadRecordsetLong(month.get(), L"Id"),
                                                              kSetSkladnikiOpodatkowane,
                                                              ReadRecordsetCurrency(month.get(), L"Wartosc")));
    }

    com::throw_if_failed(temporary.ClearYearToDateSums());
    CY relief = temporary.RegisterCurrency(slot::kMonthlyTaxRelief, kGenRegister);
    relief.int64 -= reliefUsed->int64;
    com::throw_if_failed(temporary.SetRegister(slot::kMonthlyTaxRelief, relief, kGenRegister));
    temporary.SetPaidByOthers(RegisterBool(slot::kSettleTimeRecords, kGenRegister) != 0);

    // The temporary payout's figures count only when it is calculated.
    hr = temporary.Recalculate(0, TRUE);
    if (FAILED(hr)) return hr;
    ComPtr<IScriptsCtx> ctx = face.query<IScriptsCtx>();
    if (!ctx) return E_NOINTERFACE;
    net->int64 = Variable(ctx.get(), L"Wypłata - netto").int64 -
                 Variable(ctx.get(), L"Wypłata - ubezpieczenie zdrowotne nieodliczane od podatku").int64;
    *bigGross = Variable(ctx.get(), L"Wypłata - brutto duże");
    reliefUsed->int64 += Variable(ctx.get(), L"Wypłata - ulga miesięczna").int64;
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::ClearYearToDateSums() {
  const auto& clear = CurrentPayoutHooks().clear_month_sums;
  return clear ? clear(*this) : S_OK;
}

}  // namespace payout
