// The shared operations of automation objects over the business object they
// reach: error reporting, begin edit, field access, the connections and the
// connection context, the outer-transaction guard, the message box and show
// by id. Every function takes the business object as an IUnknown and reaches
// it through its host interfaces (IPtxItem, IPtxItemView, IPtxData,
// IPtxDataSet) and IQVAObjectSupport.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/automation/qva.h"
#include "base/automation/support.h"
#include "host/itf/itf.h"
#include "platform/com/variant.h"
#include "platform/db/ado.h"
#include "varimo/messages.h"

namespace qva {

// Sets the error information of hr with interface iid and source (the default
// source when null): the description is the thread's current one, or else
// the system's message text of hr with args. Returns hr.
HRESULT ReportError(REFIID iid, const CLSID* source, HRESULT hr, std::span<const varimo::MessageArg> args = {});
template <class... Args>
HRESULT ReportErrorWith(REFIID iid, HRESULT hr, const Args&... args) {
  const varimo::MessageArg list[] = {varimo::MessageArg(args)...};
  return ReportError(iid, nullptr, hr, list);
}
// The error of a list service's automation module (QVA::Modul): hr with the
// thread's current description, or else the system's message text of hr;
// the source is the class given, or the automation library's module class.
HRESULT ReportServiceError(const CLSID* source, HRESULT hr);
// Reports hr when it is one of the system's own codes; any other code is
// returned as it is, with the error information its source set.
HRESULT ReportOwn(REFIID iid, HRESULT hr);

// The interfaces of a business object; support is null for an object that
// does not answer IQVAObjectSupport. Throws E_UNEXPECTED without IPtxItem.
struct ObjectRef {
  explicit ObjectRef(IUnknown* object);
  com::ComPtr<IPtxItem> item;
  com::ComPtr<IPtxItemView> view;
  com::ComPtr<IPtxData> data;
  com::ComPtr<IQVAObjectSupport> support;
  LONG state() const;
  bool holds_lock() const;
  com::Variant id() const;
};

// The steps before a write.
enum class EditCheck {
  face,  // object faces: the product right first, a lock conflict reported
  item,  // dataset items: neither
};
HRESULT BeginEdit(IUnknown* object, REFIID iid, EditCheck check);

// Fields(column).Value of the current row of data set table.
HRESULT GetFieldValue(IUnknown* object, LONG table, std::wstring_view column, VARIANT* out);
HRESULT PutFieldValue(IUnknown* object, LONG table, std::wstring_view column, const VARIANT& value);
// The value only when it has type vt (E_UNEXPECTED otherwise, NULL included,
// out untouched); E_INVALIDARG for a null out.
HRESULT GetTypedField(IUnknown* object, LONG table, std::wstring_view column, VARTYPE vt, VARIANT* out);

// The recordset of data set table of the object; throws.
com::ComPtr<db::Recordset> ObjectRecordset(IUnknown* object, LONG table);
// The object's data provider as a data factory, and its connections; throw.
com::ComPtr<IPtxDataFactory> ObjectFactory(IUnknown* object);
com::ComPtr<db::Connection> ObjectConnection(IUnknown* object, bool query = false);
// As ado.h's layer hands connections around: an IUnknown to a db::Connection.
com::ComPtr<db::Connection> AsConnection(IUnknown* connection);

// The host instance the owner chain of an automation object gives; throws.
com::ComPtr<IUnknown> OwnerInstance(QVE::IObject* object);
// The database connection of the host instance of the owner chain; throws.
com::ComPtr<db::Connection> GetQVAConnection(QVE::IObject* object);

// A connection for a script's reads at READ UNCOMMITTED with client cursors,
// opened beside the shared query connection on the same database, so that
// the shared one keeps its isolation level. A private in-memory database
// cannot be opened twice: its connection is handed out unchanged.
com::ComPtr<db::Connection> OpenReadConnection(db::Connection* shared);

// The connection-context object of a script (QVA::Obiekt2 slots 9, 10, 19
// and 20): the connection's data handed to the host component, and, when
// asked, its bind token.
HRESULT BuildScriptConnectionInfo(db::Connection* connection, IDispatch** out, bool token);
HRESULT BuildScriptConnectionInfo2(db::Connection* connection, IDispatch** out, bool token);

// Set up before a save or delete through automation, ended after it. When
// the caller holds a transaction open on the object's connection (the
// connection's own state says so), the object's own transaction is switched
// off for the call, so that the save joins the caller's transaction, and on
// again at the end. With none open, the guard tries a transaction scope of
// its own and rolls it back at once: when that fails (the database held by
// another connection, the connection closed), the guard keeps the failure in
// hr() and changes nothing, and the save is not to run.
class CQVAOuterTransactionGuard {
 public:
  explicit CQVAOuterTransactionGuard(IUnknown* object);
  ~CQVAOuterTransactionGuard();
  CQVAOuterTransactionGuard(const CQVAOuterTransactionGuard&) = delete;
  CQVAOuterTransactionGuard& operator=(const CQVAOuterTransactionGuard&) = delete;

  HRESULT hr() const { return hr_; }
  bool outer() const { return outer_; }

 private:
  com::ComPtr<IPtxItem> item_;
  HRESULT hr_ = S_OK;
  bool outer_ = false;
  bool switched_ = false;
};

// QVA::Obiekt2 slot 17: a message box over the object's own window or the
// host's main window; kind 0 information, 1 warning, 2 error.
HRESULT ShowMessage(IUnknown* object, std::wstring_view text, std::wstring_view title, LONG kind);

// ShowById of kinds 1 and 2: the host's object-show component for an id.
HRESULT ShowById(IUnknown* object, REFIID iid, const VARIANT& id, IUnknown** out);

// SQL texts a script gives a collection: a condition and a column order.
// They are checked before they become part of the query (E_INVALIDARG): the
// condition must not end the clause it stands in (no ';', no comment, no
// closing parenthesis without its opening one, literals closed), the order
// must be a list of column names each with an optional ASC or DESC.
void CheckSqlCondition(std::wstring_view text);
void CheckSqlOrder(std::wstring_view text);

}  // namespace qva
