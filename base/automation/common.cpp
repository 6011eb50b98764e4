/*
 * Gives automation methods common ways to reach a business object, its data and its connection,
 * and to report failures as COM error info. Most paths start from a bare IUnknown: ObjectRef
 * queries its interfaces, ObjectFactory goes from there to the data provider, and ObjectConnection
 * goes on to a connection. These lookups throw on failure, and the field, message and show
 * functions run them inside com::guard. Error text is shared state: ReportError takes whatever
 * description is pending, so code that swallows an exception also takes the description away. The
 * SQL checks at the end stand apart and only accept text or throw.
 */
#include "base/automation/common.h"

#include <cwctype>

#include "base/object/connection.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"

using com::ComPtr;
using com::Variant;

namespace qva {

// A description left pending by the failed call wins over the generic message, because it is
// closer to the cause; args are used only when there is none. The result is always the hr passed
// in, so callers can return this call directly.
HRESULT ReportError(REFIID iid, const CLSID* source, HRESULT hr, std::span<const varimo::MessageArg> args) {
  std::wstring text = com::take_error_description();
  if (text.empty()) {
    CBroSmartMessage message;
    message.Format(hr, args);
    text = message.GetText();
  }
  com::set_error_info(hr, text, iid, com::to_wstring(source ? *source : CLSID_QVAErrorSource));
  return hr;
}

HRESULT ReportServiceError(const CLSID* source, HRESULT hr) { return ReportError(iid_of<QVA::_Modul>(), source, hr); }

// Adds error info only to failures that count as system codes. Success codes and other failures
// pass through unchanged.
HRESULT ReportOwn(REFIID iid, HRESULT hr) {
  if (FAILED(hr) && varimo::is_system_code(hr)) return ReportError(iid, nullptr, hr);
  return hr;
}

// Only the item interface is required, and a null object or one without it throws. The other three
// queries are unchecked, so view, data and support may be empty and must be tested before use.
ObjectRef::ObjectRef(IUnknown* object) {
  if (!object || object->QueryInterface(iid_of<IPtxItem>(), item.put_void()) != S_OK)
    com::throw_error(E_UNEXPECTED, L"The automation object has no business object.");
  object->QueryInterface(iid_of<IPtxItemView>(), view.put_void());
  object->QueryInterface(iid_of<IPtxData>(), data.put_void());
  object->QueryInterface(iid_of<IQVAObjectSupport>(), support.put_void());
}

// A failed query reads as PTX_STATE_NONE, so callers cannot tell it from a real NONE state.
LONG ObjectRef::state() const {
  LONG s = PTX_STATE_NONE;
  if (FAILED(item->GetState(&s))) return PTX_STATE_NONE;
  return s;
}

bool ObjectRef::holds_lock() const {
  LONG locked = 0;
  return data && SUCCEEDED(data->IsLocked(&locked)) && locked != 0;
}

// Without a data interface the result is an empty Variant, whereas a failing GetId throws.
Variant ObjectRef::id() const {
  Variant v;
  if (data) com::throw_if_failed(data->GetId(&v));
  return v;
}

namespace {

// Sets the automation-call mark for the life of the scope.
class AutomationCall {
 public:
  // Keeps a raw pointer without a reference, so the ObjectRef that supplies it must outlive the
  // scope. The pointer may be null, which makes the scope do nothing.
  explicit AutomationCall(IQVAObjectSupport* support) : support_(support) {
    if (support_) support_->SetAutomationCall(TRUE);
  }
  ~AutomationCall() {
    if (support_) support_->SetAutomationCall(FALSE);
  }
  AutomationCall(const AutomationCall&) = delete;
  AutomationCall& operator=(const AutomationCall&) = delete;

 private:
  IQVAObjectSupport* support_;
};

}  // namespace

// Brings a loaded object into editing before a write. ObjectRef can throw here and no guard
// surrounds it, so the caller has to catch. With EditCheck::face, any failure of the right check
// is reported as QVA_E_NORIGHT, whatever code it had.
HRESULT BeginEdit(IUnknown* object, REFIID iid, EditCheck check) {
  ObjectRef obj(object);
  if (check == EditCheck::face && obj.support) {
    HRESULT hr = obj.support->CheckProductRight();
    if (FAILED(hr)) return ReportError(iid, nullptr, QVA_E_NORIGHT);
  }
  // S_OK here means only that there was nothing to switch: any state but LOADED, including the
  // NONE of a failed state query, skips both CanEdit and Edit.
  if (obj.state() != PTX_STATE_LOADED) return S_OK;
  AutomationCall mark(obj.support);
  HRESULT hr = obj.item->CanEdit();
  if (FAILED(hr)) return hr;
  // Only 1 means another user's lock; any other success may edit. Edit
  // also when the object still holds its lock (kept after a save until
  // CancelEdit): the object must enter editing again, and a held lock is
  // not taken twice.
  if (hr != S_FALSE) return obj.item->Edit();
  // The refusal is a failure of the write, also for dataset items, never a
  // success code.
  com::Bstr holder;
  // The holder's name is optional detail; if it cannot be had, the refusal is still reported with
  // an empty name.
  if (obj.support) obj.support->GetLockHolderText(holder.put());
  return ReportErrorWith(iid, QVA_E_LOCKED, holder.str());
}

// Throws instead of returning null, so callers can use the result at once but need a guard around
// the call.
ComPtr<db::Recordset> ObjectRecordset(IUnknown* object, LONG table) {
  ComPtr<IPtxData> data;
  if (!object || object->QueryInterface(iid_of<IPtxData>(), data.put_void()) != S_OK)
    com::throw_error(E_NOINTERFACE, L"The object has no data sets.");
  ComPtr<IUnknown> unknown;
  com::throw_if_failed(data->GetRecordset(table, unknown.put()));
  ComPtr<db::Recordset> rs = unknown.query<db::Recordset>();
  if (!rs) com::throw_error(E_NOINTERFACE, L"The data set is no recordset.");
  return rs;
}

HRESULT GetFieldValue(IUnknown* object, LONG table, std::wstring_view column, VARIANT* out) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs = ObjectRecordset(object, table);
    Variant value = rs->Fields()->Item(column)->Value();
    if (!out) return E_POINTER;
    // Frees what the caller's VARIANT held, so it must be initialised beforehand. This happens
    // after the read has succeeded, so a failed read leaves the old value in place.
    VariantClear(out);
    *out = value.detach();
    return S_OK;
  });
}

HRESULT PutFieldValue(IUnknown* object, LONG table, std::wstring_view column, const VARIANT& value) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs = ObjectRecordset(object, table);
    Variant v;
    // Follows VT_BYREF, so a variable passed by reference is stored as its current value and not
    // as a pointer into the caller's memory.
    com::throw_if_failed(VariantCopyInd(&v, &value));
    rs->Fields()->Item(column)->Value(std::move(v));
    return S_OK;
  });
}

// The type must match exactly and nothing is converted: a column that yields VT_I2 fails with
// E_UNEXPECTED when VT_I4 is asked for, and so does VT_NULL. The value goes through a local first,
// so out changes only on success.
HRESULT GetTypedField(IUnknown* object, LONG table, std::wstring_view column, VARTYPE vt, VARIANT* out) {
  if (!out) return E_INVALIDARG;
  Variant value;
  HRESULT hr = GetFieldValue(object, table, column, &value);
  if (FAILED(hr)) return hr;
  if (value.vt != vt) return E_UNEXPECTED;
  VariantClear(out);
  *out = value.detach();
  return S_OK;
}

ComPtr<IPtxDataFactory> ObjectFactory(IUnknown* object) {
  ObjectRef obj(object);
  ComPtr<IUnknown> provider;
  // The result is not checked, since a missing support interface and a provider that was not
  // delivered both end at the factory test below.
  if (obj.support) obj.support->GetDataProvider(provider.put());
  ComPtr<IPtxDataFactory> factory = provider.query<IPtxDataFactory>();
  if (!factory) com::throw_error(E_UNEXPECTED, L"The business object has no data provider.");
  return factory;
}

ComPtr<db::Connection> AsConnection(IUnknown* connection) {
  ComPtr<db::Connection> c;
  if (connection) connection->QueryInterface(iid_of<db::Connection>(), c.put_void());
  if (!c) com::throw_error(E_NOINTERFACE, L"The data provider gave no connection.");
  return c;
}

// The query flag picks the factory's query connection over its write connection; ShowById uses it
// for display.
ComPtr<db::Connection> ObjectConnection(IUnknown* object, bool query) {
  return pavento::RequireFactoryConnection(ObjectFactory(object).get(),
                                           query ? pavento::ConnectionKind::kQuery : pavento::ConnectionKind::kWrite);
}

ComPtr<IUnknown> OwnerInstance(QVE::IObject* object) {
  if (!object) com::throw_error(E_POINTER);
  ComPtr<IUnknown> instance;
  com::throw_if_failed(object->GetHostInstance(instance.put()));
  if (!instance) com::throw_error(E_POINTER);
  return instance;
}

// Reaches the factory through the host instance, unlike ObjectConnection, which asks a business
// object for its data provider.
ComPtr<db::Connection> GetQVAConnection(QVE::IObject* object) {
  ComPtr<IPtxDataFactory> factory = OwnerInstance(object).query<IPtxDataFactory>();
  if (!factory) com::throw_error(E_NOINTERFACE, L"The host instance is no data factory.");
  return pavento::RequireFactoryConnection(factory.get());
}

ComPtr<db::Connection> OpenReadConnection(db::Connection* shared) {
  if (!shared) com::throw_error(E_POINTER);
  std::wstring source = shared->Properties(L"Data Source").to_wstring();
  // A SQLite in-memory database belongs to its connection, so a second one would see a different,
  // empty database. The caller may therefore get the shared connection itself back, and must not
  // close it or change its settings as if it were private.
  if (source.empty() || source == L":memory:") return ComPtr<db::Connection>(shared);
  ComPtr<db::Connection> c = db::Connection::Create();
  c->BusyTimeout(shared->BusyTimeout());
  c->CommandTimeout(shared->CommandTimeout());
  c->Open(shared->ConnectionString(), shared->Properties(L"User ID").to_wstring());
  // The data layer's form of "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED".
  c->IsolationLevel(db::adXactReadUncommitted);
  c->CursorLocation(db::adUseClient);
  return c;
}

namespace {

// The pointer queried with iid is used as IScriptConnectionInfo, so any iid passed in must name
// that interface or one derived from it.
HRESULT BuildContext(REFCLSID clsid, REFIID iid, db::Connection* connection, IDispatch** out, bool token) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!connection) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::Bstr server(connection->Properties(L"Data Source").to_wstring());
    com::Bstr database(connection->Properties(L"Current Catalog").to_wstring());
    com::Bstr user(connection->Properties(L"User ID").to_wstring());
    com::Bstr password;
    std::wstring pw = connection->Properties(L"Password").to_wstring();
    if (!pw.empty()) password = com::Bstr(pw);
    Variant extended = connection->Properties(L"Extended Properties");
    VARIANT_BOOL trusted = VARIANT_FALSE;
    // The match is literal and case-sensitive: "Trusted_Connection=Yes" sets the flag,
    // "trusted_connection=yes" does not.
    if (extended.vt == VT_BSTR && extended.bstrVal &&
        std::wstring_view(extended.bstrVal).find(L"Trusted_Connection=Yes") != std::wstring_view::npos)
      trusted = VARIANT_TRUE;

    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
    if (FAILED(hr)) return hr;
    OleRun(unknown);
    ComPtr<IScriptConnectionInfo> info;
    if (unknown->QueryInterface(iid, info.put_void()) != S_OK || !info) return E_POINTER;
    hr = info->Create(server, database, trusted, user, password, out);
    if (FAILED(hr) || !token) return hr;

    // A SQL Server bind token lets another session share this connection's transaction and locks,
    // so it has to be fetched on this same connection.
    ComPtr<db::Command> command = db::Command::Create();
    command->ActiveConnection(connection);
    command->CommandType(db::adCmdStoredProc);
    command->CommandTimeout(connection->CommandTimeout());
    command->CommandText(L"sp_getbindtoken");
    command->Parameters()->Append(command->CreateParameter(L"@token", db::adVarChar, db::adParamOutput, 255));
    command->Execute(nullptr, db::adCmdStoredProc);
    com::Bstr value(command->Parameters()->Item(L"@token")->Value().to_wstring());
    return info->SetBindToken(*out, value);
  });
}

}  // namespace

HRESULT BuildScriptConnectionInfo(db::Connection* connection, IDispatch** out, bool token) {
  return BuildContext(CLSID_ScriptConnectionInfo, iid_of<IScriptConnectionInfo>(), connection, out, token);
}

HRESULT BuildScriptConnectionInfo2(db::Connection* connection, IDispatch** out, bool token) {
  return BuildContext(CLSID_ScriptConnectionInfo2, iid_of<IScriptConnectionInfo2>(), connection, out, token);
}

// Has three outcomes. Without a connection nothing is switched and no failure is recorded. With no
// transaction open, a trial one is started and a failure is kept in hr_. With one open, outer_ is
// set and the item is told not to use its own, so that its save runs within the open one.
CQVAOuterTransactionGuard::CQVAOuterTransactionGuard(IUnknown* object) {
  ComPtr<db::Connection> connection;
  ComPtr<IQVAObjectSupport> support;
  try {
    ObjectRef obj(object);
    item_ = obj.item;
    support = obj.support;
    connection = ObjectConnection(object);
  } catch (const com::com_error&) {
    // Drops the pending text, which a later ReportError would otherwise attach to an unrelated
    // failure.
    com::take_error_description();
    return;  // no connection: the object's own save decides
  }
  if (!connection->InTransaction()) {
    // None open: the save is to have one of its own; when none can be
    // opened now, it does not run.
    try {
      // The scope ends with the try block, so the trial transaction is gone before the save begins
      // its own.
      db::TransactionScope probe(*connection);
    } catch (const com::com_error& e) {
      com::take_error_description();
      hr_ = e.hr();
    }
    return;
  }
  outer_ = true;
  // Starts at 1, so an object that cannot answer is taken to use its own transaction.
  LONG on = 1;
  if (support) support->GetOwnTransaction(&on);
  if (on && SUCCEEDED(item_->SetOwnTransaction(0))) switched_ = true;
}

// Turns the setting back on only if the constructor turned it off, so an object that already had
// it off keeps it off.
CQVAOuterTransactionGuard::~CQVAOuterTransactionGuard() {
  if (switched_) item_->SetOwnTransaction(1);
}

namespace {

// Every failure gives a null handle, never an exception, which leaves the caller a single case to
// handle.
HWND HostMainWindow(IUnknown* object) {
  try {
    ComPtr<IPtxDataFactory> factory = ObjectFactory(object);
    ComPtr<IUnknown> host;
    if (FAILED(factory->GetHostObject(host.put())) || !host) return nullptr;
    ComPtr<IOleWindow> window = host.query<IOleWindow>();
    HWND hwnd = nullptr;
    if (window && SUCCEEDED(window->GetWindow(&hwnd))) return hwnd;
  } catch (const com::com_error&) {
    com::take_error_description();
  }
  return nullptr;
}

}  // namespace

HRESULT ShowMessage(IUnknown* object, std::wstring_view text, std::wstring_view title, LONG kind) {
  return com::guard([&]() -> HRESULT {
    ObjectRef obj(object);
    HWND hwnd = nullptr;
    if (obj.support) obj.support->GetWindow(&hwnd);
    ui::CWnd* window = hwnd ? ui::CWnd::FromHandle(hwnd) : nullptr;
    // A window that exists but is hidden counts as missing, and the host's main window takes its
    // place as owner of the box.
    if (!window || !window->IsWindowVisible()) {
      hwnd = HostMainWindow(object);
      window = hwnd ? ui::CWnd::FromHandle(hwnd) : nullptr;
    }
    if (!window) return E_FAIL;
    // Kinds outside 0 to 2 show no icon: 1 gives the warning icon, 5 gives style 0.
    UINT style = kind == 0 ? MB_ICONINFORMATION : kind == 1 ? MB_ICONWARNING : kind == 2 ? MB_ICONERROR : 0;
    ui::ShowMessageBox(window, text, title, style);
    return S_OK;
  });
}

// An empty or null id means the object's own id. The iid serves error reports only; what comes
// back is always an IObjectShow.
HRESULT ShowById(IUnknown* object, REFIID iid, const VARIANT& id, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return com::guard([&]() -> HRESULT {
    ObjectRef obj(object);
    LONG value = 0;
    if (id.vt == VT_EMPTY || id.vt == VT_NULL) {
      if (obj.support) obj.support->GetOwnId(&value);
      // Value is still 0 when there is no support interface or GetOwnId set nothing, so both end
      // here.
      if (value < 1) return ReportError(iid, nullptr, QVA_E_NOOWNID);
    } else {
      Variant v;
      // Accepts whatever converts to a 32-bit integer: the string "42" becomes 42, "0" converts
      // but is refused as a bad id, and "abc" returns the conversion error.
      HRESULT hr = VariantChangeType(&v, &id, 0, VT_I4);
      if (FAILED(hr)) return hr;
      value = v.lVal;
      if (value < 1) return ReportError(iid, nullptr, QVA_E_BADID);
    }
    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_ObjectShow, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
    if (FAILED(hr)) return hr;
    OleRun(unknown);
    ComPtr<IObjectShow> show = unknown.query<IObjectShow>();
    if (!show) return E_NOINTERFACE;
    ComPtr<db::Connection> query = ObjectConnection(object, true);
    hr = show->SetConnection(static_cast<IUnknown*>(query.get()));
    if (FAILED(hr)) return hr;
    hr = show->SetId(value);
    if (FAILED(hr)) return hr;
    // Takes a new reference for the caller; the local pointer releases its own on return.
    return show->QueryInterface(iid_of<IObjectShow>(), reinterpret_cast<void**>(out));
  });
}

namespace {

bool is_name_char(wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'#' || c == L'@' || c == L'$'; }

[[noreturn]] void bad_sql(std::wstring_view what, std::wstring_view text) {
  com::throw_error(E_INVALIDARG, std::wstring(what) + L": \"" + std::wstring(text) + L"\".");
}

}  // namespace

// Checks that a condition stays one closed piece of a larger statement, and throws if not. Quoted
// text and bracketed names are skipped whole, so "a = 'x;y'" passes while a bare semicolon is
// refused. Empty text passes.
void CheckSqlCondition(std::wstring_view text) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\'' || c == L'"' || c == L'[') {
      wchar_t close = c == L'[' ? L']' : c;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= text.size()) bad_sql(L"The condition leaves a literal or name open", text);
        if (text[j] == close) {
          // A doubled closing character stands for itself: in 'it''s' the scan steps over both
          // middle quotes and ends at the last one.
          if (j + 1 < text.size() && text[j + 1] == close) { ++j; continue; }
          break;
        }
      }
      // Leaves i on the closing character, and the outer loop's increment then moves past it.
      i = j;
    } else if (c == L';') {
      bad_sql(L"The condition may not end the statement", text);
    } else if ((c == L'-' && i + 1 < text.size() && text[i + 1] == L'-') ||
               (c == L'/' && i + 1 < text.size() && text[i + 1] == L'*')) {
      bad_sql(L"The condition may not hold a comment", text);
    } else if (c == L'(') {
      ++depth;
    } else if (c == L')') {
      // Tested at each step, not just at the end: "a = 1) OR (b = 2" has matching counts, but its
      // first parenthesis would close one belonging to the surrounding statement.
      if (--depth < 0) bad_sql(L"The condition closes a parenthesis it did not open", text);
    }
  }
  if (depth != 0) bad_sql(L"The condition leaves a parenthesis open", text);
}

// Accepts blank text or a comma-separated list of names, each with an optional ASC or DESC.
// "t.name DESC, [Last Name]" passes; "len(name)" throws, because the parenthesis is neither part
// of a name nor a comma.
void CheckSqlOrder(std::wstring_view text) {
  if (text.find_first_not_of(L" \t\r\n") == std::wstring_view::npos) return;
  size_t i = 0;
  auto skip = [&] { while (i < text.size() && std::iswspace(text[i])) ++i; };
  // Reads one bracketed name or one run of name characters and dots, and moves i past it. An empty
  // result means that no name starts here.
  auto word = [&]() -> std::wstring {
    std::wstring w;
    if (i < text.size() && text[i] == L'[') {
      size_t end = text.find(L']', i + 1);
      if (end == std::wstring_view::npos) bad_sql(L"The order leaves a name open", text);
      w = text.substr(i, end - i + 1);
      i = end + 1;
      return w;
    }
    while (i < text.size() && (is_name_char(text[i]) || text[i] == L'.')) w += text[i++];
    return w;
  };
  for (;;) {
    skip();
    // Also catches a trailing comma: after "a," the loop comes back and finds no name.
    if (word().empty()) bad_sql(L"The order must be a list of columns", text);
    skip();
    size_t at = i;
    std::wstring dir = word();
    if (!dir.empty() && !com::iequals(dir, L"ASC") && !com::iequals(dir, L"DESC")) {
      i = at;
      bad_sql(L"The order must be a list of columns", text);
    }
    skip();
    // The only way out for non-blank text, reached just after a complete entry.
    if (i == text.size()) return;
    if (text[i] != L',') bad_sql(L"The order must be a list of columns", text);
    ++i;
  }
}

}  // namespace qva
