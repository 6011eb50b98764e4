// Recordset helpers: opening a query, finding a row, keeping and restoring a
// position, copying structure and rows, values as text, and the cash
// denominations of a column.
//
// The functions return an HRESULT and catch the data layer's errors: the
// failure's code is returned and its description is left as the thread's
// error information. The keepers never throw.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/db/ado.h"

// Opens the text into the recordset on a client-side cursor. Reads use a
// static cursor with lockType db::adLockReadOnly; recordsets kept in memory and
// written back later use db::adLockBatchOptimistic. An open recordset is not
// reopened (the data layer's ADO_E_ILLEGALOPERATION). A text that gives no
// rows (an UPDATE, say) leaves the recordset closed and returns S_OK.
PAVENTO_API HRESULT OpenRS(db::Connection* connection, db::Recordset* rs, std::wstring_view sql,
                           LONG cursorType = db::adOpenStatic, LONG lockType = db::adLockReadOnly);
// A query with each "?" of the text bound to the next parameter, into a new
// client-side static recordset. lockType db::adLockReadOnly gives the rows as
// read; any other lock type gives a copy of them, attached to the connection,
// that can be changed and written back with UpdateBatch. A text that gives no
// rows sets *rs to null and returns S_OK. *rs receives a reference the
// caller releases (ComPtr::put()).
PAVENTO_API HRESULT OpenRS(db::Connection* connection, db::Recordset** rs, std::wstring_view sql,
                           const std::vector<com::Variant>& params, LONG lockType = db::adLockReadOnly);

// Moves to the first visible row (filter applied) whose field equals the
// value and returns S_OK. Values of different types are compared after the
// value is converted to the field's type; texts compare without regard to
// case, as the data layer's Find does; NULL equals nothing. When no row
// matches the recordset is left at EOF and the result is
// varimo::BRO_E_DB_NORECORD; a missing field gives the data layer's
// ADO_E_ITEMNOTFOUND.
PAVENTO_API HRESULT FindInRs(db::Recordset* rs, const wchar_t* field, const VARIANT& value);

namespace varimo {

// A recordset's position (and with it, optionally, its filter), saved and
// put back.
class PAVENTO_API RsPosition {
 public:
  RsPosition() = default;
  RsPosition(db::Recordset* rs, bool withFilter);
  // Puts the filter back first (when saved and changed), then the row: the
  // same row by its bookmark; when that row is gone, the same ordinal
  // position, or EOF when there are fewer rows. BOF and EOF are put back as
  // BOF and EOF. A recordset closed since does nothing (S_FALSE).
  HRESULT Restore();
  bool Saved() const { return rs_ != nullptr; }

 private:
  enum class Where { Row, Bof, Eof };
  com::ComPtr<db::Recordset> rs_;
  bool with_filter_ = false;
  com::Variant filter_;
  Where where_ = Where::Eof;
  com::Variant bookmark_;
  LONG ordinal_ = 0;
};

}  // namespace varimo

// Saves a recordset's position, and with mode 1 also its filter; puts them
// back with Restore or, when Restore was not called, on destruction (also
// when the scope is left by an exception). Mode 0 keeps the position only.
class PAVENTO_API CBroRsPosKeeper {
 public:
  explicit CBroRsPosKeeper(db::Recordset* rs, int mode = 1);
  ~CBroRsPosKeeper();
  CBroRsPosKeeper(const CBroRsPosKeeper&) = delete;
  CBroRsPosKeeper& operator=(const CBroRsPosKeeper&) = delete;

  // Whether the state could be read (a closed recordset has none to keep).
  bool IsValid() const { return saved_.Saved(); }
  // Puts the state back; later calls put it back again.
  HRESULT Restore();

 private:
  varimo::RsPosition saved_;
  bool restored_ = false;
};

// Remembers the current row of a recordset and returns to it on destruction
// (or with Restore). The filter is not touched.
class PAVENTO_API CRecordsetBookmark {
 public:
  explicit CRecordsetBookmark(db::Recordset* rs);
  ~CRecordsetBookmark();
  CRecordsetBookmark(const CRecordsetBookmark&) = delete;
  CRecordsetBookmark& operator=(const CRecordsetBookmark&) = delete;

  bool IsValid() const { return saved_.Saved(); }
  HRESULT Restore();

 private:
  varimo::RsPosition saved_;
  bool restored_ = false;
};

// Gives target, a recordset made in memory, the fields of source (names,
// types, sizes, attributes) and opens it with no rows. An open target is
// closed first and loses its rows.
PAVENTO_API HRESULT ExCopyRsStructure(db::Recordset* source, db::Recordset* target);
// Appends to target a copy of every visible row of source (filter applied),
// field by field by name; fields of target that source lacks stay NULL.
// replace first deletes every row of target, whatever its filter. The
// position of source is kept; target is left on its first row.
PAVENTO_API HRESULT ExCopyRsRecords(db::Recordset* source, db::Recordset* target, bool replace = false);
// The same for the visible rows of source whose field equals the value (as
// FindInRs compares).
PAVENTO_API HRESULT ExCopyRsExactRecords(db::Recordset* source, db::Recordset* target, const wchar_t* field,
                                         const VARIANT& value);

// A value as text, at most maxLength characters (no limit when maxLength is 0
// or less); flags has no meaning yet (0). The forms:
//   VT_EMPTY, VT_NULL, VT_ERROR, objects ...  "" (empty text)
//   texts                                    the text itself
//   integers                                 decimal: "-42"
//   VT_R4, VT_R8, VT_DECIMAL                 '.' decimal separator, no grouping: "0.5", "1E+20"
//   VT_CY                                    up to four decimals, trailing zeros dropped: "12.5", "-3"
//   VT_DATE                                  "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD" at midnight
//   VT_BOOL                                  "1" or "0"
//   bytes (VT_ARRAY | VT_UI1)                upper-case hexadecimal, two digits a byte
// Values by reference are read through the reference.
PAVENTO_API std::wstring VariantToStr(const VARIANT& value, int flags = 0, int maxLength = 1024);

// The cash denominations (money.h) needed to pay out the column's amounts
// over all visible rows of the recordset, each row separately; a NULL amount
// needs none. The recordset's position is kept. DISP_E_TYPEMISMATCH when a
// value is not an amount.
PAVENTO_API HRESULT RozbicieNaNominaly(db::Recordset* rs, const wchar_t* column, std::span<LONG, 14> counts);
