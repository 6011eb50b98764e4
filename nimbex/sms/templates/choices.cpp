/*
 * Loads SMS categories and templates from the database into dialog controls. The plain combos go
 * through fill, which empties the control, adds the rows and then puts "(brak)" on top. The filter
 * list instead collects all rows first and hands them over in one call. Both run under com::guard
 * and return nothing, so the dialog gets no sign of a failed query. OpenSmsTemplateRows has no
 * guard and uses the caller's connection.
 */
#include "nimbex/sms/templates/choices.h"

#include "platform/com/error.h"
#include "varimo/fillers.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::Variant;

namespace {

constexpr wchar_t kActiveCategories[] = L"SELECT * FROM sl_KategorieSMS WHERE slks_Active = 1";

// The query's rows after "(brak)"; "(brak)" alone when the query fails.
void fill(CPtxDataExchange& dx, UINT id, const std::wstring& query, const wchar_t* idColumn,
          const wchar_t* textColumn, const std::vector<Variant>& params) {
  CB_ResetContent(dx, id);
  com::guard([&]() -> HRESULT {
    auto connection = CRtInstance::GetConnection();
    // Without a connection the query is skipped and the control stays empty until the insert
    // below.
    if (connection) CB_Fill(dx, id, connection.get(), query, idColumn, L"%1!ls!", {textColumn}, params, FALSE);
    return S_OK;
  });
  com::take_error_description();
  // Stands outside the guard so that it also runs after a failure, and after the rows so that
  // index 0 is the top however many were added.
  CB_Insert(dx, id, 0, kSmsNoChoiceText, PTX_NO_IDENT);
}

}  // namespace

void FillSmsCategoryCombo(CPtxDataExchange& dx, UINT id) {
  fill(dx, id, kActiveCategories, L"slks_Id", L"slks_CategoryName", {});
}

void FillSmsTemplateCombo(CPtxDataExchange& dx, UINT id, LONG objectType) {
  fill(dx, id, L"SELECT * FROM sms_Templates WHERE smstt_Type=0 OR smstt_Type=?", L"smstt_Id", L"smstt_Name",
       {Variant(int32_t{objectType})});
}

void DdxSmsCategoryFilterCombo(CPtxDataExchange& dx, UINT id) {
  com::guard([&]() -> HRESULT {
    auto connection = CRtInstance::GetConnection();
    if (!connection) return S_OK;
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT * FROM sl_KategorieSMS", connection.get(), db::adOpenStatic, db::adLockReadOnly);
    // Both vectors grow together: the same index in texts and ids means the same row.
    std::vector<std::wstring> texts{L"(dowolna)"};
    std::vector<LONG> ids{kSmsAnyCategory};
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      Variant name(rs->Fields()->Item(L"slks_CategoryName")->Value());
      // A NULL name becomes an empty text, so the row still keeps its place and id.
      texts.push_back(name.is_empty_or_null() ? L"" : name.to_wstring());
      ids.push_back(rs->Fields()->Item(L"slks_Id")->Value().to_long());
    }
    // Reached only after every row was read; an error halfway leaves the control as it was.
    LB_Fill(dx, id, texts, ids);
    return S_OK;
  });
  com::take_error_description();
}

void DdxSmsCategoryCombo(CPtxDataExchange& dx, UINT id, db::Recordset* rs, const wchar_t* column) {
  Variant own;
  if (rs && column) {
    com::guard([&]() -> HRESULT {
      own = Variant(rs->Fields()->Item(column)->Value());
      return S_OK;
    });
    com::take_error_description();
  }
  // own stays empty without a data set or column, or when the read fails; those cases and a NULL
  // get the active categories only. With 7 in the column the condition becomes slks_Active = 1 OR
  // slks_Id=?, with 7 as the parameter.
  if (own.vt == VT_I4)
    fill(dx, id, std::wstring(kActiveCategories) + L" OR slks_Id=?", L"slks_Id", L"slks_CategoryName", {own});
  else
    fill(dx, id, kActiveCategories, L"slks_Id", L"slks_CategoryName", {});
}

std::wstring SmsTemplateTypeCondition(LONG objectType) {
  // The OR is not bracketed, and AND binds tighter in SQL, so a caller adding further conditions
  // must put brackets around it.
  return L"smstt_Type=0 OR smstt_Type=" + std::to_wstring(objectType);
}

com::ComPtr<db::Recordset> OpenSmsTemplateRows(com::ComPtr<db::Connection> connection, LONG objectType) {
  std::wstring sql =
      L"SELECT smstt_Id, smstt_Type, smstt_Name, smstt_Flash, COALESCE(slks_CategoryName, N'') AS slks_CategoryName, "
      L"smstt_Content FROM sms_Templates LEFT JOIN sl_KategorieSMS ON slks_Id = smstt_CategoryId";
  std::vector<Variant> params;
  if (objectType >= 0) {
    sql += L" WHERE smstt_Type=0 OR smstt_Type=?";
    params.push_back(Variant(int32_t{objectType}));
  }
  sql += L" ORDER BY smstt_Id";
  return connection->Execute(sql, params);
}

}  // namespace nimbex
