// The audit trail: rows of bro_Szpieg with an XML snapshot of the object's
// tables.
//
// Snapshot: <obiekt typ="509" id="12" wersja="1"> holding one element per
// table (named by the table), one "wiersz" element per row, one element per
// column (named by the column) with the value as text. A name that is no XML
// name has each character that may not stand there written as _xHHHH_ (and
// an underscore that would read as such a sequence as _x005F_), so names read
// back exactly. Values are escaped by the writer; a character XML cannot
// carry becomes U+FFFD. NULL is an empty element, as an empty text is.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/db/ado.h"
#include "platform/xml/textwriter.h"

// Appends one table to the writer: an element named by the table with one
// row element per row of the recordset that its filter lets through, from
// the first; the recordset's position is kept. Failures are raised as com::com_error.
void WriteAuditTablesXml(xml::TextWriter& writer, db::Recordset* recordset, std::wstring_view table,
                         std::wstring_view row = L"wiersz");

namespace pavento::audit {

constexpr LONG kAdded = 1, kChanged = 2, kDeleted = 3, kPrinted = 4;
constexpr LONG kSnapshotVersion = 1;

std::wstring encode_name(std::wstring_view name);
std::wstring decode_name(std::wstring_view name);

// The snapshot of tables (name, recordset); tables without rows (as their
// filters leave them) are left out.
std::wstring snapshot(LONG objectType, LONG objectId,
                      const std::vector<std::pair<std::wstring, db::Recordset*>>& tables);
// The same text, kept so that write_entry binds it without a copy.
com::LendableText lendable_snapshot(LONG objectType, LONG objectId,
                                    const std::vector<std::pair<std::wstring, db::Recordset*>>& tables);

struct Table {
  std::wstring name;
  std::vector<std::vector<std::pair<std::wstring, std::wstring>>> rows;  // (column, text) in column order
};
struct Snapshot {
  LONG type = 0, id = 0, version = 0;
  std::vector<Table> tables;
};
// Reads a snapshot back; throws com::com_error for text that is not one.
Snapshot read_snapshot(std::wstring_view xml);

// Writes one row of bro_Szpieg on the connection (the caller's transaction,
// when one is open); the snapshot may be empty.
void write_entry(db::Connection& connection, LONG objectType, LONG objectId, LONG operation, const com::Variant& userId,
                 std::wstring_view user, com::LendableText& snapshot, std::wstring_view description = {});

}  // namespace pavento::audit
