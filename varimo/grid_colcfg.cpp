/*
 * Reads and writes a user's column entries in vwcg_Kolumna, with section, user and column id as
 * the key. Loading turns each row into an entry and saving writes one entry back, while the find
 * searches entries already in memory and needs no connection.
 */
#include "varimo/grid_colcfg.h"

#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/db/ado.h"

namespace varimo {

std::vector<GridColumnEntry> LoadGridColumnEntries(db::Connection* connection, std::wstring_view name, LONG userId) {
  if (!connection) throw com::com_error(E_POINTER, L"No connection.");
  std::vector<GridColumnEntry> out;
  if (name.empty()) return out;
  auto rs = connection->Execute(
      L"SELECT vwck_IdKolumny, vwck_Klasa, vwck_Nadpisana FROM vwcg_Kolumna WHERE vwck_Section = ? AND vwck_User = ? "
      L"ORDER BY vwck_IdKolumny",
      {com::Variant(name), com::Variant(int32_t{userId})});
  if (!rs || (rs->BOF() && rs->EndOfFile())) return out;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    auto f = rs->Fields();
    GridColumnEntry e;
    // The item numbers follow the order of the SELECT list: 0 is the id, 1 the class, 2 the flag.
    // A change to one must be made in the other.
    e.columnId = f->Item(LONG{0})->Value().to_long();
    com::Variant cls = f->Item(LONG{1})->Value();
    if (!cls.is_empty_or_null()) e.className = cls.to_wstring();
    com::Variant flag = f->Item(LONG{2})->Value();
    // A NULL flag reads as false, as does 0.
    e.override = !flag.is_empty_or_null() && flag.to_long() != 0;
    out.push_back(std::move(e));
  }
  return out;
}

void SaveGridColumnEntry(db::Connection* connection, std::wstring_view name, LONG userId, const GridColumnEntry& e) {
  if (!connection) throw com::com_error(E_POINTER, L"No connection.");
  if (name.empty()) throw com::com_error(E_INVALIDARG, L"The grid has no configuration name.");
  // An empty class name is stored as NULL, which the load reads back as empty.
  const com::Variant cls = e.className.empty() ? com::Variant::null() : com::Variant(e.className);
  const com::Variant flag(e.override);
  LONG affected = 0;
  const LONG options = static_cast<LONG>(db::adCmdText) | db::adExecuteNoRecords;
  connection->Execute(
      L"UPDATE vwcg_Kolumna SET vwck_Klasa = ?, vwck_Nadpisana = ? WHERE vwck_Section = ? AND vwck_User = ? AND "
      L"vwck_IdKolumny = ?",
      {cls, flag, com::Variant(name), com::Variant(int32_t{userId}), com::Variant(int32_t{e.columnId})}, &affected,
      options);
  // No row matched the key, so the user has none for this column yet and it is added with the same
  // values.
  if (affected == 0)
    connection->Execute(
        L"INSERT INTO vwcg_Kolumna (vwck_Section, vwck_User, vwck_IdKolumny, vwck_Klasa, vwck_Nadpisana) VALUES (?, ?, "
        L"?, ?, ?)",
        {com::Variant(name), com::Variant(int32_t{userId}), com::Variant(int32_t{e.columnId}), cls, flag}, nullptr,
        options);
}

const GridColumnEntry* FindGridColumnEntry(const std::vector<GridColumnEntry>& entries, LONG columnId) {
  // The result points into the caller's vector, so it holds only until that vector is changed or
  // destroyed.
  for (const auto& e : entries)
    if (e.columnId == columnId) return &e;
  return nullptr;
}

}  // namespace varimo
