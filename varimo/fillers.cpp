/*
 * Fills the item lists of a dialog from arrays, recordsets and queries. The fillers add their
 * items through CB_Add, which finds the control by id through the data exchange and attaches the
 * ident. The query form runs its SQL and hands the result to the recordset form, and CB_FillRS
 * does the same after rewinding. Checks for missing or mismatched arguments come before the reset,
 * so those failures leave the old items in place.
 */
#include "varimo/fillers.h"

#include <cwctype>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/messages.h"

namespace {

// Accepts whatever control derives from ui::CItemListWnd, which lets the CB_ and LB_ routines
// share one path; another kind of control throws E_INVALIDARG.
ui::CItemListWnd& Items(CPtxDataExchange& dx, UINT id) {
  ui::CWnd* c = dx.PrepareCtrl(id);
  auto* list = dynamic_cast<ui::CItemListWnd*>(c);
  if (!list) com::throw_error(E_INVALIDARG, c->Describe() + L" has no items");
  return *list;
}

// Going through uint32_t prevents sign extension: -2 is stored as 0xFFFFFFFE even where DWORD_PTR
// has 64 bits.
DWORD_PTR Data(LONG ident) { return static_cast<DWORD_PTR>(static_cast<uint32_t>(ident)); }

std::wstring ItemText(std::wstring_view format, db::Recordset* rs, std::initializer_list<std::wstring_view> columns) {
  std::vector<varimo::MessageArg> args;
  for (std::wstring_view c : columns) {
    com::Variant v = rs->Fields()->Item(c)->Value();
    // A NULL still takes its place as an empty string, so the inserts after it keep their numbers:
    // with a NULL first column, the second is still %2.
    args.emplace_back(v.is_empty_or_null() ? std::wstring() : v.to_wstring());
  }
  return varimo::format_message(format, args, 4096);
}

LONG Ident(const com::Variant& v) {
  if (v.is_empty_or_null()) return PTX_NO_IDENT;
  return v.to_long();
}

// Tells a bare table name from SQL by its characters: "dbo.sl_Kategoria" passes, "SELECT 1" fails
// on the space. A name with brackets or blanks is therefore run as SQL.
bool IsTableName(std::wstring_view s) {
  if (s.empty()) return false;
  for (wchar_t c : s)
    if (!(std::iswalnum(c) || c == L'_' || c == L'.')) return false;
  return true;
}

}  // namespace

int CB_Add(CPtxDataExchange& dx, UINT id, std::wstring_view text, LONG ident) {
  ui::CItemListWnd& list = Items(dx, id);
  int i = list.AddString(text);
  // The data goes to the index AddString returned, as the list may not have put the item last; a
  // negative index means nothing was added.
  if (i >= 0) list.SetItemData(i, Data(ident));
  return i;
}

int CB_Insert(CPtxDataExchange& dx, UINT id, int index, std::wstring_view text, LONG ident) {
  ui::CItemListWnd& list = Items(dx, id);
  // With three items, both -1 and 7 become 3, which appends.
  if (index < 0 || index > list.GetCount()) index = list.GetCount();
  int i = list.InsertString(index, text);
  if (i >= 0) list.SetItemData(i, Data(ident));
  return i;
}

void CB_ResetContent(CPtxDataExchange& dx, UINT id) { Items(dx, id).ResetContent(); }

int CB_GetCount(CPtxDataExchange& dx, UINT id) { return Items(dx, id).GetCount(); }

int CB_Fill(CPtxDataExchange& dx, UINT id, const LBEntry* table, int count, BOOL reset, const LONG* select, int) {
  ui::CItemListWnd& list = Items(dx, id);
  if (reset) list.ResetContent();
  int added = 0;
  // A null table adds nothing. A null text becomes an empty one, because a wstring_view must not
  // be built from a null pointer.
  for (int i = 0; table && i < count; ++i, ++added) CB_Add(dx, id, table[i].lpszText ? table[i].lpszText : L"", table[i].nIdent);
  // Selecting comes last, once the items to match against are in the list.
  if (select) DLX_CBIdent(dx, id, *select);
  return added;
}

int CB_Fill(CPtxDataExchange& dx, UINT id, std::span<const LBEntry> table, BOOL reset) {
  return CB_Fill(dx, id, table.data(), static_cast<int>(table.size()), reset);
}

int LB_Fill(CPtxDataExchange& dx, UINT id, std::span<const std::wstring> texts, std::span<const LONG> idents,
            BOOL reset) {
  if (texts.size() != idents.size()) com::throw_error(E_INVALIDARG, L"Listy tekstów i identyfikatorów różnej długości.");
  if (reset) CB_ResetContent(dx, id);
  for (size_t i = 0; i < texts.size(); ++i) CB_Add(dx, id, texts[i], idents[i]);
  return static_cast<int>(texts.size());
}

int CB_Fill(CPtxDataExchange& dx, UINT id, db::Recordset* rs, std::wstring_view identColumn, std::wstring_view format,
            std::initializer_list<std::wstring_view> textColumns, BOOL reset) {
  if (!rs) com::throw_error(E_POINTER, L"Brak zbioru rekordów.");
  if (reset) CB_ResetContent(dx, id);
  int added = 0;
  // There is no rewind here: a recordset already at its end adds nothing, though the reset has
  // emptied the list by then.
  for (; !rs->EndOfFile(); rs->MoveNext(), ++added)
    CB_Add(dx, id, ItemText(format, rs, textColumns), Ident(rs->Fields()->Item(identColumn)->Value()));
  return added;
}

int CB_Fill(CPtxDataExchange& dx, UINT id, db::Connection* connection, std::wstring_view query,
            std::wstring_view identColumn, std::wstring_view format,
            std::initializer_list<std::wstring_view> textColumns, const std::vector<com::Variant>& params,
            BOOL reset) {
  if (!connection) com::throw_error(E_POINTER, L"Brak połączenia z bazą danych.");
  std::wstring sql = IsTableName(query) ? L"SELECT * FROM " + std::wstring(query) : std::wstring(query);
  // The query runs before any reset, so if it throws, the control keeps its items.
  com::ComPtr<db::Recordset> rs = connection->Execute(sql, params);
  // A statement that yields no recordset counts as an empty result, and the reset is still
  // honoured.
  if (!rs) {
    if (reset) CB_ResetContent(dx, id);
    return 0;
  }
  return CB_Fill(dx, id, rs.get(), identColumn, format, textColumns, reset);
}

int LB_Fill(CPtxDataExchange& dx, UINT id, db::Connection* connection, std::wstring_view query,
            std::wstring_view identColumn, std::wstring_view format,
            std::initializer_list<std::wstring_view> textColumns, const std::vector<com::Variant>& params,
            BOOL reset) {
  return CB_Fill(dx, id, connection, query, identColumn, format, textColumns, params, reset);
}

int CB_FillRS(CPtxDataExchange& dx, UINT id, db::Recordset* rs, std::wstring_view textColumn,
              std::wstring_view identColumn, BOOL reset) {
  if (!rs) com::throw_error(E_POINTER, L"Brak zbioru rekordów.");
  // BOF and end of file together mean there are no rows, and in ADO MoveFirst fails on an empty
  // recordset.
  if (!(rs->BOF() && rs->EndOfFile())) rs->MoveFirst();
  return CB_Fill(dx, id, rs, identColumn, L"%1", {textColumn}, reset);
}
