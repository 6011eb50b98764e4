// Command with positional parameters, output assignments and C++ stored procedures.
#include "platform/db/internal.h"

namespace db {

using detail::fail;

// ---- Parameter

com::ComPtr<Parameter> Parameter::Create(std::wstring_view name, LONG type, LONG direction, LONG size,
                                         const com::Variant& value) {
  // The direction constants run in sequence from 0 (adParamUnknown) to 4 (adParamReturnValue), so
  // one range test accepts 0 to 4 and refuses -1 or 5.
  if (direction < adParamUnknown || direction > adParamReturnValue)
    fail(ADO_E_INVALIDARGUMENT, L"Unknown parameter direction " + std::to_wstring(direction) + L".");
  if (type != adEmpty) detail::type_from_ado(type, size);  // rejects an unknown type
  com::ComPtr<Parameter> p(new Parameter());
  p->name_ = name;
  p->type_ = type;
  p->direction_ = direction;
  p->size_ = size;
  p->value_ = value;
  return p;
}

HRESULT Parameter::QueryInterface(REFIID riid, void** ppv) { return query(riid, iid_of<Parameter>(), ppv); }

// ---- Parameters

HRESULT Parameters::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == iid_of<db::Parameters>()) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
// The collection has no count of its own. References to it are counted on the owning command, so a
// caller who still holds the collection also keeps the command alive.
ULONG Parameters::AddRef() { return owner_->AddRef(); }
ULONG Parameters::Release() { return owner_->Release(); }

void Parameters::Append(Parameter* parameter) {
  if (!parameter) fail(ADO_E_INVALIDARGUMENT, L"No parameter to append.");
  items_.emplace_back(parameter);
}

// Builds the shortened list aside and swaps it in, so a failed allocation leaves the collection as
// it was. Later parameters move down one place: after Delete(1) on three parameters, the former
// number 2 answers to index 1.
void Parameters::Delete(LONG index) {
  if (index < 0 || index >= Count())
    fail(ADO_E_ITEMNOTFOUND, L"Item cannot be found in the collection: no parameter at position " + std::to_wstring(index) + L".");
  std::vector<com::ComPtr<Parameter>> kept;
  for (LONG i = 0; i < Count(); ++i)
    if (i != index) kept.push_back(items_[static_cast<size_t>(i)]);
  items_.swap(kept);
}

com::ComPtr<Parameter> Parameters::Item(LONG index) const {
  if (index < 0 || index >= Count())
    fail(ADO_E_ITEMNOTFOUND, L"Item cannot be found in the collection: no parameter at position " + std::to_wstring(index) + L".");
  return items_[static_cast<size_t>(index)];
}

// Takes the first match in the order of appending. Append refuses no duplicate names, so a second
// parameter of the same name is reached by its index.
com::ComPtr<Parameter> Parameters::Item(std::wstring_view name) const {
  for (const auto& p : items_)
    if (detail::iequal(p->Name(), name)) return p;
  fail(ADO_E_ITEMNOTFOUND, L"Item cannot be found in the collection: no parameter '" + std::wstring(name) + L"'.");
}

// ---- Command

com::ComPtr<Command> Command::Create() { return com::ComPtr<Command>(new Command()); }
Command::Command() : params_(new db::Parameters(this)) {}
Command::~Command() = default;

HRESULT Command::QueryInterface(REFIID riid, void** ppv) { return query(riid, iid_of<Command>(), ppv); }

void Command::ActiveConnection(Connection* connection) { connection_ = connection; }

void Command::CommandType(LONG type) {
  if (type != adCmdText && type != adCmdStoredProc && type != adCmdUnknown && type != adCmdUnspecified)
    fail(ADO_E_INVALIDARGUMENT, L"CommandType must be adCmdText or adCmdStoredProc.");
  type_ = type;
}

com::ComPtr<db::Parameters> Command::Parameters() { return com::ComPtr<db::Parameters>(params_.get()); }

com::ComPtr<Parameter> Command::CreateParameter(std::wstring_view name, LONG type, LONG direction, LONG size,
                                                const com::Variant& value) {
  return Parameter::Create(name, type, direction, size, value);
}

namespace {
// Reduces a call text to the bare name for find_procedure. Leading spaces go, the text is cut at
// the first space or parenthesis, then the square brackets are dropped: " [dbo].[GetItems](?)"
// gives "dbo.GetItems". With nothing to cut at, the whole text is the name.
std::wstring procedure_name(std::wstring_view text) {
  std::wstring_view s = text;
  while (!s.empty() && s.front() == L' ') s.remove_prefix(1);
  size_t end = s.find_first_of(L" (");
  std::wstring name(s.substr(0, end));
  std::wstring r;
  for (wchar_t c : name)
    if (c != L'[' && c != L']') r += c;
  return r;
}
}  // namespace

com::ComPtr<Recordset> Command::Execute(LONG* recordsAffected, LONG options) {
  if (!connection_) fail(ADO_E_ILLEGALOPERATION, L"The command has no active connection.");
  detail::ConnectionState& c = connection_->state();
  c.require_open();
  if (text_.empty()) fail(ADO_E_ILLEGALOPERATION, L"The command has no text.");
  // adOptionUnspecified is -1, which has every bit set, so without the first comparison the
  // default option would read as adExecuteNoRecords.
  bool no_records = options != adOptionUnspecified && (options & adExecuteNoRecords);
  if (recordsAffected) *recordsAffected = 0;
  if (type_ == adCmdStoredProc) {
    std::wstring name = procedure_name(text_);
    const Procedure* proc = c.find_procedure(name);
    if (!proc) fail(DB_E_ERRORSINCOMMAND, L"Could not find stored procedure '" + name + L"'.");
    // A C++ procedure receives the live parameter collection, without the conversions made below
    // for texts, and can assign outputs in it directly. On this path recordsAffected keeps the 0
    // set above.
    com::ComPtr<Recordset> rs = (*proc)(*connection_, *params_);
    return no_records ? nullptr : rs;
  }
  // Values in the parameters' declared types; output-only parameters pass NULL.
  std::vector<com::Variant> values(params_->items_.size());
  // These pointers aim into values, which has its final size already. Growing values after this
  // point would leave them dangling.
  std::vector<const VARIANT*> ptrs;
  ptrs.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    Parameter& p = *params_->items_[i];
    if (p.Direction() == adParamOutput || p.Direction() == adParamReturnValue) {
      values[i] = com::Variant::null();
    } else if (p.Type() == adEmpty) {
      values[i] = p.Value();
    } else {
      const detail::TypeInfo t = detail::type_from_ado(p.Type(), p.Size());
      // The quiet conversion is tried first. When it fails or the result is too long, the value
      // goes through convert_for_column with a column that carries the parameter's name, or its
      // position counted from 1 when it has none.
      if (FAILED(detail::convert(p.Value(), t, values[i])) || !detail::fits_size(values[i], t)) {
        detail::Column col;  // named for the failure
        col.name = p.Name().empty() ? L"parameter " + std::to_wstring(i + 1) : p.Name();
        col.t = t;
        detail::convert_for_column(p.Value(), col, values[i]);
      }
    }
    ptrs.push_back(&values[i]);
  }
  detail::RunResult r = c.run(text_, ptrs, !no_records);
  // Output indexes count from 0 in the order of params_. One that matches no parameter is skipped,
  // and a parameter without a declared type takes the value as it was read.
  for (auto& [index, value] : r.outputs) {
    if (index < 0 || index >= params_->Count()) continue;
    Parameter& p = *params_->items_[static_cast<size_t>(index)];
    if (p.Type() == adEmpty) {
      p.Value(value);
      continue;
    }
    detail::Column col;
    col.name = p.Name().empty() ? L"parameter " + std::to_wstring(index + 1) : p.Name();
    col.t = detail::type_from_ado(p.Type(), 0);  // an output takes the whole value
    com::Variant out;
    detail::convert_for_column(value, col, out);
    p.Value(out);
  }
  if (recordsAffected) *recordsAffected = r.affected;
  // There is no table when the text returned no rows or when adExecuteNoRecords was given; the
  // caller then gets a null recordset.
  if (!r.rows) return nullptr;
  com::ComPtr<Recordset> rs = Recordset::Create();
  detail::RecordsetState& s = rs->state();
  s.table = std::move(r.rows);
  s.connection = connection_;
  s.cursor_location = adUseClient;
  s.cursor_type = adOpenStatic;
  s.lock_type = adLockReadOnly;
  s.open = true;
  s.rebuild(false);
  return rs;
}

}  // namespace db
