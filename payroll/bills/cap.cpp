/*
 * Loads one saved bill, takes its edit lock, and compares the contract's amount with the bill's
 * amount plus the sum of the contract's other bills. The other bills are summed in the database
 * without this bill's row, so the amount read from the loaded object is not counted twice. If the
 * total is higher, the bill's amount is lowered, then validated and saved through the same object.
 * CancelEdit runs after the guarded block whether it saved, declined or failed, so the lock does
 * not outlive the call.
 */
#include "payroll/bills/cap.h"

#include "base/object/errorlist.h"
#include "base/object/sqlhelpers.h"
#include "payroll/bills/bill.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/dialog.h"
#include "varimo/money.h"

namespace payroll::bills {

namespace {

using com::ComPtr;
using com::Variant;

constexpr wchar_t kCaption[] = L"Ostrzeżenie";

std::wstring money(CY v) { return CLocaleInfo::GetTheLocaleInfo().CurrencyToDispText(v, 2, L"", 0); }

// SUM over no rows yields NULL, so a contract whose single bill is this one has 0 for the others.
CY cy_of(const Variant& v) { return v.is_empty_or_null() ? CY{0} : v.to_cy(); }

class CCoRachunekKorekta : public com::Object<IRachunekKorekta, com::SupportErrorInfo<IRachunekKorekta>> {
 public:
  HRESULT KorygujKwoteRachunkuDoKwotyUmowy(IUnknown* spInstance, IUnknown* spConn, LONG lIdRachunku,
                                            VARIANT_BOOL bCzyHarmonogram) override {
    ComPtr<IUnknown> conn(spConn);
    ComPtr<db::Connection> c = conn ? conn.query<db::Connection>() : ComPtr<db::Connection>();
    if (!spInstance || !c) return E_INVALIDARG;
    ComPtr<IPtxItem> item;
    ComPtr<IRachunekDoUmowyCPPQV> bill;
    HRESULT hr = com::guard([&]() -> HRESULT {
      com::throw_if_failed(
          CoCreateInstance(CLSID_CoRachunekDoUmowyCPPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
      com::throw_if_failed(OleRun(item.get()));
      bill = item.query<IRachunekDoUmowyCPPQV>();
      if (!bill) com::throw_error(E_NOINTERFACE);
      // The bill loads without the user-extension events.
      com::throw_if_failed(item->SetLoadOption(1));
      com::throw_if_failed(item->Load(spInstance, Variant(int32_t{lIdRachunku})));
      return S_OK;
    });
    // No edit has begun yet, so this return needs no CancelEdit.
    if (FAILED(hr)) return hr;
    if (FAILED(hr = item->Edit())) return told(hr, L"Rachunek jest zablokowany do edycji.");
    hr = com::guard([&]() -> HRESULT {
      LONG contract = 0;
      com::throw_if_failed(bill->get_IdUmowy(&contract));
      const Variant limit = CSqlScalarQuery(c.get(), VT_BOOL)
                                .Execute(L"SELECT ?=ucp_OgraniczKwoteRachunkow FROM plb_UmowaCP WHERE ucp_Id = ?",
                                         {Variant(int32_t{contract})});
      // A contract whose row is missing counts as limiting.
      if (!limit.is_empty_or_null() && !limit.to_bool()) return S_OK;
      CY current{0};
      com::throw_if_failed(bill->get_KwotaRachunku(&current));
      const CY others = cy_of(CSqlScalarQuery(c.get(), VT_CY)
                                  .Execute(L"SELECT ?=SUM(ru_KwotaRachunku) FROM plb_RachunekDoUmowyCP "
                                           L"WHERE ru_IdUmowy = ? AND ru_Id <> ?",
                                           {Variant(int32_t{contract}), Variant(int32_t{lIdRachunku})}));
      const CY amount = cy_of(CSqlScalarQuery(c.get(), VT_CY)
                                  .Execute(L"SELECT ?=ucp_Kwota FROM plb_UmowaCP WHERE ucp_Id = ?",
                                           {Variant(int32_t{contract})}));
      // CY counts ten-thousandths in an int64, so adding the raw values is exact.
      const CY total{others.int64 + current.int64};
      // A total equal to the contract amount is within the limit.
      if (amount.int64 >= total.int64) return S_OK;
      const bool schedule = bCzyHarmonogram != VARIANT_FALSE;
      if (!schedule) {
        const std::wstring question = L"Zsumowana kwota rachunków (włącznie z bieżącym) wynosi " + money(total) +
                                      L" zł, natomiast kwota umowy wynosi " + money(amount) +
                                      L" zł. \nCzy chcesz aby program automatycznie skorygował kwotę bieżącego "
                                      L"rachunku? ";
        // No is the default button, and any answer but Yes leaves the bill unsaved.
        if (ui::ShowMessageBox(nullptr, question, kCaption, MB_YESNO | MB_DEFBUTTON2) != IDYES) return S_OK;
      }
      // With 10 000 on the contract, 7 000 on the others and 4 000 here, the bill becomes 3 000.
      // With 12 000 on the others the difference is negative and the bill becomes 0.
      const CY lowered{std::max<int64_t>(0, amount.int64 - others.int64)};
      HRESULT r = bill->put_KwotaRachunku(lowered);
      if (FAILED(r)) return told(r, L"Nie udało się przeliczyć rachunku.");
      // The note goes on before Save, so it is stored together with the lowered amount.
      if (bCzyHarmonogram == VARIANT_TRUE)
        bill->DopiszKomentarz(com::Bstr(L"Ograniczono kwotę rachunku z " + money(current) + L" do kwoty " +
                                        money(lowered)));
      // A refusal returns before Save, so the stored row keeps its old amount.
      if (FAILED(r = item->Validate())) return told(r, L"Rachunek nie przeszedł kontroli poprawności.");
      if (FAILED(r = item->Save())) return told(r, L"Nie udało się zapisać rachunku.");
      return S_OK;
    });
    item->CancelEdit();
    return hr;
  }

 private:
  // The failure with the bill's error information, else the given text.
  static HRESULT told(HRESULT hr, const wchar_t* text) {
    // The bill's own description is taken before SetErrorInfoFromCodeV sets the error information
    // for the caller.
    std::wstring why = com::take_error_description();
    if (why.empty()) why = text;
    return SetErrorInfoFromCodeV(L"Dazirizedaror.CoRachunekKorekta.1", iid_of<IRachunekKorekta>(), hr, why);
  }
};

}  // namespace

HRESULT CreateRachunekKorekta(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoRachunekKorekta>(outer, riid, ppv);
}

}  // namespace payroll::bills
