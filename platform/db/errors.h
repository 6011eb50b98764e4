// Failure codes of the data layer (the codes an OLE DB provider gives).
#pragma once

#include "platform/com/types.h"

namespace db {

constexpr HRESULT DB_E_ERRORSINCOMMAND = PAVENTO_HR(0x80040E14);    // syntax error, unknown column or table
constexpr HRESULT DB_E_CANTCONVERTVALUE = PAVENTO_HR(0x80040E07);   // value not convertible to the column's type
constexpr HRESULT DB_E_DATAOVERFLOW = PAVENTO_HR(0x80040E57);       // value too long or out of range
constexpr HRESULT DB_E_INTEGRITYVIOLATION = PAVENTO_HR(0x80040E2F); // constraint violation
constexpr HRESULT DB_E_NOTABLE = PAVENTO_HR(0x80040E37);            // unknown table
constexpr HRESULT DB_E_TIMEOUT = PAVENTO_HR(0x80040E31);            // busy / lock wait timed out
constexpr HRESULT DB_E_NOTSUPPORTED = PAVENTO_HR(0x80040E53);       // a construct the dialect adapter cannot translate
constexpr HRESULT DB_E_SYNTAX_TRANSLATION = DB_E_NOTSUPPORTED;
constexpr HRESULT DB_E_CONCURRENCYVIOLATION = PAVENTO_HR(0x80040E38); // row changed or gone since it was read
constexpr HRESULT DB_E_DELETEDROW = PAVENTO_HR(0x80040E23);          // the current row was deleted
constexpr HRESULT DB_E_BADBOOKMARK = PAVENTO_HR(0x80040E0E);         // bookmark of no visible row
constexpr HRESULT DB_E_PARAMNOTOPTIONAL = PAVENTO_HR(0x80040E10);    // no value given for a "?" of the text
constexpr HRESULT XACT_E_XTIONEXISTS = PAVENTO_HR(0x8004D013);      // BeginTrans while a transaction is open
constexpr HRESULT XACT_E_NOTRANSACTION = PAVENTO_HR(0x8004D00E);    // Commit/Rollback without one
constexpr HRESULT ADO_E_ITEMNOTFOUND = PAVENTO_HR(0x800A0CC1);      // field or parameter name not found
constexpr HRESULT ADO_E_BOFEOF = PAVENTO_HR(0x800A0BCD);            // no current record
constexpr HRESULT ADO_E_OBJECTCLOSED = PAVENTO_HR(0x800A0E78);      // operation on a closed object
constexpr HRESULT ADO_E_ILLEGALOPERATION = PAVENTO_HR(0x800A0C93);  // operation not allowed in this context
constexpr HRESULT ADO_E_INVALIDARGUMENT = PAVENTO_HR(0x800A0BB9);   // arguments of wrong type or out of range
constexpr HRESULT ADO_E_READONLY = PAVENTO_HR(0x800A0CB3);          // recordset does not support updating

}  // namespace db
