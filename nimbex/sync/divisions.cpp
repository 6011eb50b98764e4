#include "nimbex/sync/divisions.h"

#include <mutex>

#include "nimbex/sync/context.h"
#include "nimbex/sync/params.h"
#include "platform/com/error.h"

namespace nimbex {

namespace {
// Made at first use: the module sets it while the module's statics are
// still being made.
struct AccountSource {
  std::mutex mu;
  AccountIdSource source;
};
AccountSource& account_source() {
  static AccountSource s;
  return s;
}
}  // namespace

void SetSessionAccountIdSource(AccountIdSource source) {
  AccountSource& a = account_source();
  std::lock_guard g(a.mu);
  a.source = std::move(source);
}

HRESULT GetSessionAccountId(LONG* accountId) {
  if (!accountId) return E_POINTER;
  AccountIdSource source;
  {
    AccountSource& a = account_source();
    std::lock_guard g(a.mu);
    source = a.source;
  }
  if (!source) return com::set_error_info(E_FAIL, L"Brak sesji Konta Brontel.", GUID_NULL);
  return source(accountId);
}

HRESULT ListSyncDivisions(std::vector<SyncDivision>& list) {
  list.clear();
  return com::guard([&]() -> HRESULT {
    LONG mode = 0;
    HRESULT hr = ReadSyncPdmType(&mode);
    if (FAILED(hr)) return hr;
    if (mode == pdmHeadOffice) {
      auto rs = db::Recordset::Create();
      rs->Open(L"SELECT * FROM sl_Oddzialy WHERE so_Id <> 1 AND so_IdKonta IS NOT NULL ORDER BY so_Id",
               SyncConnection().get(), db::adOpenStatic, db::adLockReadOnly);
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        auto f = rs->Fields();
        com::Variant account = f->Item(L"so_IdKonta")->Value();
        com::Variant active = f->Item(L"so_Aktywny")->Value();
        list.push_back({f->Item(L"so_Id")->Value().to_long(), account.vt == VT_I4 ? account.lVal : 0,
                        !active.is_empty_or_null() && active.to_bool()});
      }
      return list.empty() ? S_FALSE : S_OK;
    }
    if (mode == pdmBranch) {
      LONG account = 0;
      hr = GetSessionAccountId(&account);
      if (FAILED(hr)) return hr;
      list.push_back({1, account, true});
    }
    return S_OK;
  });
}

}  // namespace nimbex
