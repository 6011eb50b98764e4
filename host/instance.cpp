/*
 * Answers the interfaces modules ask of the host, from one database connection, the signed-in user
 * and a main window. Open builds the object in order: connection, user check, window, then the
 * provider part and the faces, which receive an instance already usable. QueryInterface tries the
 * optional interfaces' switches first, then the object's own interfaces, then the part, then the
 * faces. Rights, functions and features go through a refusal lookup and leave an entry in asked_,
 * while change notices are logged in notices_ before the watching lists hear them. Methods that
 * touch the database run between HR_TRY and HR_CATCH, so a thrown error leaves as an HRESULT.
 */
#include "host/instance.h"

#include <algorithm>
#include <mutex>

#include "host/period.h"
#include "host/provider_faces.h"
#include "host/rights.h"
#include "host/savedfilters.h"
#include "platform/com/error.h"
#include "platform/ui/types.h"
#include "varimo/dlg_tips.h"

namespace host {

namespace {

// A function-local static is built on first use, so a maker can be set even from another file's
// static initialiser. The mutex guards maker() below.
std::mutex& maker_mutex() {
  static std::mutex m;
  return m;
}
DataProviderMaker& maker() {
  static DataProviderMaker m;
  return m;
}

// A table name safe to put into SQL text: letters, digits and '_', not
// starting with a digit.
bool is_identifier(const std::wstring& name) {
  // An empty name has no first character to look at, so this test must come before name[0] is
  // read.
  if (name.empty() || name.size() > 128) return false;
  if (name[0] >= L'0' && name[0] <= L'9') return false;
  // The ranges are plain ASCII, whatever the locale. "sy_SyncParams" passes; "sy_SyncParams;
  // DELETE" fails at the ';', and a dotted or quoted name fails too.
  return std::all_of(name.begin(), name.end(), [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
  });
}

// A column index typed as LONG: Item is also called with a column name, and a bare 0 can convert
// to a pointer as well as to a number.
constexpr LONG kFirst = 0;

// VARIANT_TRUE is -1, so a bool converted directly would give 1 and fail a comparison with
// VARIANT_TRUE.
VARIANT_BOOL vbool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

const wchar_t* kRefusedRightTitle = L"Brak uprawnień";
const wchar_t* kRefusedFunctionTitle = L"Funkcja niedostępna";

}  // namespace

// The instance's own identity pointer. InstancePartOf sends QueryInterface, AddRef and Release
// here, which is what makes part and instance one COM object.
IUnknown* InstancePart::outer() const { return instance_.unknown(); }

// Affects instances opened later. Open copies the maker and runs it once, so an instance already
// open keeps the part it has.
void set_data_provider_maker(DataProviderMaker m) {
  std::lock_guard lock(maker_mutex());
  maker() = std::move(m);
}

com::ComPtr<HostInstance> HostInstance::Open(const std::filesystem::path& database, LONG user) {
  // A file name with '=' would read as a connection string.
  std::wstring source = com::from_utf8(database.string());
  // A name without '=' goes to the connection as it is. "a=b.db" becomes "Data Source=a=b.db".
  if (source.find(L'=') != std::wstring::npos) {
    // With the prefix the name sits inside a connection string, where ';' ends a value, so a name
    // holding both characters cannot be expressed.
    if (source.find(L';') != std::wstring::npos)
      com::throw_error(E_INVALIDARG, L"a database file name cannot hold both '=' and ';': " + source);
    source = L"Data Source=" + source;
  }
  auto connection = db::Connection::Create();
  connection->Open(source);
  return Open(database, user, std::move(connection));
}

com::ComPtr<HostInstance> HostInstance::Open(const std::filesystem::path& database, LONG user,
                                             com::ComPtr<db::Connection> connection) {
  // Held by a ComPtr from the start, so a throw in a later step releases the half-built instance.
  com::ComPtr<HostInstance> self = com::make<HostInstance>();
  self->database_ = database;
  self->connection_ = std::move(connection);
  // The read connection reads uncommitted rows: here it is the writing one,
  // which also keeps one page cache and its table stamps for both.
  self->select_ = self->connection_;

  // The user is checked before the window and the parts are made. No row means E_ACCESSDENIED and
  // no instance.
  auto rs = self->connection_->Execute(L"SELECT hus_Id FROM host_Uzytkownik WHERE hus_Id = ?", {com::Variant(user)});
  if (!rs || rs->EndOfFile())
    com::throw_error(E_ACCESSDENIED, L"user " + std::to_wstring(user) + L" is not a user of the company");
  self->user_ = user;

  // The window must exist before the next two lines, which give its address to the sink, as the
  // place for messages without an owner, and to the progress window as parent.
  self->window_ = com::make<HostWindow>();
  self->sink_.set_fallback(&self->window_->window());
  self->progress_.set_parent(&self->window_->window());

  // The maker is copied under the lock and run after it is released. A maker that itself called
  // set_data_provider_maker would otherwise block on a mutex this thread already holds.
  DataProviderMaker make_part;
  {
    std::lock_guard lock(maker_mutex());
    make_part = maker();
  }
  // An empty std::function throws when called, hence the test. By now connection, user and window
  // are set, so the part may use them while it is constructed.
  if (make_part) self->part_ = make_part(*self);
  self->faces_ = make_provider_faces(*self);
  return self;
}

HostInstance::~HostInstance() {
  // The part may use the instance while it goes.
  part_.reset();
  // Reset here, in the destructor body, while the connection, the window and the other members
  // still exist. Left to member destruction, the watchers would go before the faces and the part.
  faces_.reset();
  watchers_.clear();
}

// The order of the checks matters. The class implements the switched interfaces itself, so the
// base QueryInterface would answer them even when they are not offered.
HRESULT HostInstance::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IHostRightsBypass && !bypass_) return E_NOINTERFACE;
  if (riid == IID_IHostSavedFilters && !saved_filters_) return E_NOINTERFACE;
  if (riid == IID_IHostKeyRouting) {
    if (!key_routing_) return E_NOINTERFACE;
    // Presence only: the interface has no methods of its own.
    *ppv = static_cast<IPtxInstance*>(this);
    AddRef();
    return S_OK;
  }
  // A result other than E_NOINTERFACE is final, so the part and the faces cannot replace an
  // interface the instance answers itself.
  HRESULT hr = Object::QueryInterface(riid, ppv);
  if (hr != E_NOINTERFACE) return hr;
  // The part is asked before the faces and wins if both know riid.
  IUnknown* p = part_ ? part_->find(riid) : nullptr;
  if (!p && faces_) p = faces_->find(riid);
  if (!p) return E_NOINTERFACE;
  // find adds no reference, so the one the caller will release is added here.
  p->AddRef();
  *ppv = p;
  return S_OK;
}

// Cookies start at 1, so 0 tells the caller that a null list was not registered. The watcher keeps
// a ComPtr to the list until unwatch or the end of the instance.
DWORD HostInstance::watch(REFCLSID objectClass, IPtxRefresh* list) {
  if (!list) return 0;
  watchers_.push_back(Watcher{next_cookie_, objectClass, list});
  return next_cookie_++;
}

// An unknown or already removed cookie gives false and changes nothing.
bool HostInstance::unwatch(DWORD cookie) {
  auto it = std::find_if(watchers_.begin(), watchers_.end(), [&](const Watcher& w) { return w.cookie == cookie; });
  if (it == watchers_.end()) return false;
  watchers_.erase(it);
  return true;
}

// ---- IPtxInstance -----------------------------------------------------------

HRESULT HostInstance::NotifyObjectsChanged(REFCLSID objectClass, LONG kind, VARIANT id) {
  // Checked before anything is stored, so a refused kind leaves no notice and reaches no list. The
  // test relies on PTX_CHANGE_REFRESH being the lowest kind and PTX_CHANGE_DELETED the highest.
  if (kind < PTX_CHANGE_REFRESH || kind > PTX_CHANGE_DELETED)
    return com::set_error_info(E_INVALIDARG, L"no change kind " + std::to_wstring(kind), IID_IPtxInstance);
  notices_.push_back(ChangeNotice{objectClass, kind, com::Variant(id)});
  // A list may stop watching while it is told.
  std::vector<Watcher> told = watchers_;
  // The loop runs over the copy, so unwatch inside ObjectChanged cannot invalidate the iterator. A
  // list removed during the round is still told in it, and the copy keeps it alive.
  for (const Watcher& w : told) {
    if (objectClass == GUID_NULL || w.objectClass == GUID_NULL || w.objectClass == objectClass)
      w.list->ObjectChanged(objectClass, kind, id);
  }
  return S_OK;
}

// Works in two steps: host_RekordParametrow maps the kind to a table name, then that table is
// opened as a recordset. An unknown kind gives E_INVALIDARG, a table without rows E_FAIL.
HRESULT HostInstance::record_of(LONG kind, IUnknown** record) {
  if (!record) return E_POINTER;
  *record = nullptr;
  HR_TRY
    auto rs = connection_->Execute(L"SELECT hrp_Tabela FROM host_RekordParametrow WHERE hrp_Rodzaj = ?",
                                   {com::Variant(kind)});
    if (!rs || rs->EndOfFile()) com::throw_error(E_INVALIDARG, L"no parameter record of kind " + std::to_wstring(kind));
    const std::wstring table = rs->Fields()->Item(L"hrp_Tabela")->Value().to_wstring();
    // A table name cannot be bound as a parameter and is joined into the SQL text below, so it
    // must pass as a bare identifier first.
    if (!is_identifier(table))
      com::throw_error(E_INVALIDARG, L"the parameter record of kind " + std::to_wstring(kind) + L" names no table");
    auto data = db::Recordset::Create();
    data->Open(L"SELECT * FROM " + table, connection_.get(), db::adOpenStatic, db::adLockReadOnly);
    if (data->EndOfFile())
      com::throw_error(E_FAIL, L"the parameter record of kind " + std::to_wstring(kind) + L" has no row");
    // QueryInterface adds the caller's reference, which keeps the open recordset alive after the
    // local pointer goes.
    return data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(record));
  HR_CATCH
}

HRESULT HostInstance::GetDataObject(LONG kind, IUnknown** object) { return record_of(kind, object); }

HRESULT HostInstance::GetParameterRecord(LONG kind, IUnknown** record) {
  return record_of(kind, record);
}

// The silent query: the refusal goes back as text and as error information, and nobody is shown
// anything. The text is optional; when given, it is null on an allowed answer and the caller's to
// free on a refusal.
HRESULT HostInstance::ask(int kind, LONG number, BSTR* refusal, REFIID iid) {
  if (refusal) *refusal = nullptr;
  HR_TRY
    auto text = host::refusal(*connection_, static_cast<RightKind>(kind), number);
    // Logged before the branch, so allowed questions are recorded too. The last field is false
    // here and true in tell.
    asked_.push_back(RightAsked{kind, number, text.has_value(), false});
    if (!text) return S_OK;
    if (refusal) *refusal = com::Bstr(*text).detach();
    return com::set_error_info(HOST_E_REFUSED, *text, iid);
  HR_CATCH
}

// Looks the answer up again instead of trusting an earlier ask, and shows a message if it is a
// refusal. S_OK therefore means the report was handled, not that the right is granted.
HRESULT HostInstance::tell(int kind, LONG number, HWND owner) {
  HR_TRY
    auto text = host::refusal(*connection_, static_cast<RightKind>(kind), number);
    asked_.push_back(RightAsked{kind, number, text.has_value(), true});
    if (!text) return S_OK;
    const bool right = kind == static_cast<int>(RightKind::Operation);
    sink_.show(HostMessage{right ? HostMessage::Source::RefusedRight : HostMessage::Source::RefusedFunction,
                           right ? kRefusedRightTitle : kRefusedFunctionTitle, *text, owner,
                           MB_OK | MB_ICONWARNING});
    return S_OK;
  HR_CATCH
}

HRESULT HostInstance::QueryRight(LONG operation, BSTR* refusal) {
  return ask(static_cast<int>(RightKind::Operation), operation, refusal, IID_IPtxInstance);
}

HRESULT HostInstance::ReportRefusedRight(LONG operation, HWND owner) {
  return tell(static_cast<int>(RightKind::Operation), operation, owner);
}

HRESULT HostInstance::QueryFunction(LONG function, BSTR* refusal) {
  return ask(static_cast<int>(RightKind::Function), function, refusal, IID_IPtxInstance);
}

HRESULT HostInstance::ReportRefusedFunction(LONG function, HWND owner) {
  return tell(static_cast<int>(RightKind::Function), function, owner);
}

HRESULT HostInstance::GetIssuerId(LONG* id) {
  if (!id) return E_POINTER;
  *id = user_;
  return S_OK;
}

HRESULT HostInstance::ShowMessage(BSTR title, BSTR text, HWND owner) {
  HR_TRY
    sink_.show(HostMessage{HostMessage::Source::Message, com::Bstr(title).str(), com::Bstr(text).str(), owner,
                           MB_OK | MB_ICONINFORMATION});
    return S_OK;
  HR_CATCH
}

// Goes to the main window through TipMsgBox and adds no entry to sink_. attended_ is not looked at
// here; HasUser reports it.
HRESULT HostInstance::NotifyUser(BSTR title, BSTR text) {
  HR_TRY
    TipMsgBox(&window_->window(), com::Bstr(text).str(), com::Bstr(title).str(), MB_ICONERROR);
    return S_OK;
  HR_CATCH
}

HRESULT HostInstance::HasUser(VARIANT_BOOL* attended) {
  if (!attended) return E_POINTER;
  *attended = attended_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT HostInstance::GetHostObject(IUnknown** object) {
  if (!object) return E_POINTER;
  return window_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
}

// The number in the middle is ignored. The state is kept for component_states() and triggers
// nothing.
HRESULT HostInstance::NotifyComponentState(REFCLSID component, LONG, VARIANT state) {
  states_.push_back(ComponentState{component, com::Variant(state)});
  return S_OK;
}

// ---- IHostUserInfo ------------------------------------------------------------

HRESULT HostInstance::GetDatabaseName(BSTR* name) {
  // The stem drops folder and extension: "firma.db" gives "firma".
  if (!name) return E_POINTER;
  *name = com::Bstr(com::from_utf8(database_.stem().string())).detach();
  return S_OK;
}

HRESULT HostInstance::GetUserId(LONG* id) { return GetIssuerId(id); }

// Features turn the default round: without a row a feature is not offered, whereas a right without
// a row is allowed. The log stores the opposite of offered to fit the refused field.
HRESULT HostInstance::QueryFeature(LONG feature) {
  HR_TRY
    const bool offered = feature_offered(*connection_, feature);
    asked_.push_back(RightAsked{static_cast<LONG>(RightKind::Feature), feature, !offered, false});
    if (offered) return S_OK;
    return com::set_error_info(E_NOTIMPL, default_refusal(RightKind::Feature, feature), IID_IHostUserInfo);
  HR_CATCH
}

// ---- IHostProduct -------------------------------------------------------------

bool HostInstance::product_flag(const wchar_t* column) {
  // One query text serves each flag, so column must be among the four selected here. A missing
  // product row is an error, not a false flag.
  auto rs = connection_->Execute(L"SELECT hpd_ERP, hpd_PK, hpd_LiczbaFlag, hpd_WersjaBazy FROM host_Produkt WHERE hpd_Id = 1");
  if (!rs || rs->EndOfFile()) com::throw_error(E_FAIL, L"the host's product is not set");
  return rs->Fields()->Item(column)->Value().to_bool();
}

HRESULT HostInstance::IsERP(VARIANT_BOOL* erp) {
  if (!erp) return E_POINTER;
  *erp = VARIANT_FALSE;
  HR_TRY
    *erp = vbool(product_flag(L"hpd_ERP"));
    return S_OK;
  HR_CATCH
}

HRESULT HostInstance::IsPK(VARIANT_BOOL* pk) {
  if (!pk) return E_POINTER;
  *pk = VARIANT_FALSE;
  HR_TRY
    *pk = vbool(product_flag(L"hpd_PK"));
    return S_OK;
  HR_CATCH
}

HRESULT HostInstance::GetFlagCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  HR_TRY
    auto rs = connection_->Execute(L"SELECT hpd_LiczbaFlag FROM host_Produkt WHERE hpd_Id = 1");
    if (!rs || rs->EndOfFile()) com::throw_error(E_FAIL, L"the host's product is not set");
    *count = rs->Fields()->Item(kFirst)->Value().to_long();
    return S_OK;
  HR_CATCH
}

HRESULT HostInstance::GetProgramDbVersion(BSTR* version) {
  if (!version) return E_POINTER;
  *version = nullptr;
  HR_TRY
    auto rs = connection_->Execute(L"SELECT hpd_WersjaBazy FROM host_Produkt WHERE hpd_Id = 1");
    if (!rs || rs->EndOfFile()) com::throw_error(E_FAIL, L"the host's product is not set");
    *version = com::Bstr(rs->Fields()->Item(kFirst)->Value().to_wstring()).detach();
    return S_OK;
  HR_CATCH
}

// The entry must match the whole stored name. COUNT(*) gives 0 when nothing matches, so a missing
// entry is VARIANT_FALSE with S_OK.
HRESULT HostInstance::HasProfileEntry(BSTR entry, VARIANT_BOOL* present) {
  if (!present) return E_POINTER;
  *present = VARIANT_FALSE;
  HR_TRY
    auto rs = connection_->Execute(L"SELECT COUNT(*) FROM pd_ProduktProfil WHERE ppr_Skladnik = ?",
                                   {com::Variant(com::Bstr(entry).str())});
    *present = vbool(rs && !rs->EndOfFile() && rs->Fields()->Item(kFirst)->Value().to_long() > 0);
    return S_OK;
  HR_CATCH
}

// ---- IPtxSkin -----------------------------------------------------------------

HRESULT HostInstance::GetValue(LONG key, LONG* value) {
  if (!value) return E_POINTER;
  *value = 0;
  HR_TRY
    auto rs = connection_->Execute(L"SELECT hsk_Wartosc FROM host_Skorka WHERE hsk_Klucz = ?", {com::Variant(key)});
    // A missing key is returned as an error with *value left at 0, so a caller can tell it from a
    // stored 0 by the HRESULT.
    if (!rs || rs->EndOfFile())
      return com::set_error_info(E_INVALIDARG, L"the skin has no value " + std::to_wstring(key), IID_IPtxSkin);
    *value = rs->Fields()->Item(kFirst)->Value().to_long();
    return S_OK;
  HR_CATCH
}

// ---- IPtxPayrollPeriod --------------------------------------------------------

HRESULT HostInstance::GetFirstOpenMonth(LONG* year, LONG* month, VARIANT_BOOL* switchA, VARIANT_BOOL* switchB) {
  if (!year || !month || !switchA || !switchB) return E_POINTER;
  // A month given with set_open_month wins and the table is not read: after set_open_month(2024,
  // 5) the answer is 2024, 5 and both switches false. The outputs are written after the lookup, so
  // a failure leaves them untouched.
  HR_TRY
    OpenMonth m = open_month_ ? OpenMonth{open_year_, open_month_number_, false, false} : first_open_month(*connection_);
    *year = m.year;
    *month = m.month;
    *switchA = vbool(m.switchA);
    *switchB = vbool(m.switchB);
    return S_OK;
  HR_CATCH
}

HRESULT HostInstance::GetMonthInfo(LONG year, LONG month, VARIANT_BOOL* flag, LONG* year2, LONG* month2) {
  if (!flag || !year2 || !month2) return E_POINTER;
  HR_TRY
    MonthInfo m = month_info(*connection_, year, month);
    *flag = vbool(m.flag);
    *year2 = m.year;
    *month2 = m.month;
    return S_OK;
  HR_CATCH
}

// ---- IPtxProgress -------------------------------------------------------------

HRESULT HostInstance::Open() { return progress_.open(); }
// EndFirst, EndSecond and EndLast differ in the number they pass to the same end call: 1, 2 and 3.
HRESULT HostInstance::EndLast() { return progress_.end(3); }
HRESULT HostInstance::SetRange(BSTR label, LONG minimum, LONG maximum) {
  return progress_.set_range(com::Bstr(label).view(), minimum, maximum);
}
HRESULT HostInstance::SetPosition(LONG position) { return progress_.set_position(position); }
HRESULT HostInstance::EndFirst() { return progress_.end(1); }
HRESULT HostInstance::SetCaption(BSTR caption, LONG flag) { return progress_.set_caption(com::Bstr(caption).view(), flag); }
HRESULT HostInstance::EndSecond() { return progress_.end(2); }
HRESULT HostInstance::SetStepText(BSTR text) { return progress_.set_step_text(com::Bstr(text).view()); }

// ---- IHostRightsBypass --------------------------------------------------------

HRESULT HostInstance::CreateWindowObject(REFCLSID serviceClass, IUnknown** window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  HR_TRY
    auto w = com::make<HostWindow>();
    // The loop does not stop at a match, so the latest set_module_of for a class wins: 3 and then
    // 5 gives 5. Without a match the window keeps its initial id.
    for (const auto& [c, id] : modules_)
      if (c == serviceClass) w->set_module_id(id);
    return w->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(window));
  HR_CATCH
}

// ---- IHostSavedFilters -------------------------------------------------------

HRESULT HostInstance::GetSavedFilter(BSTR section, BSTR name, BSTR* condition) {
  if (!condition) return E_POINTER;
  *condition = nullptr;
  HR_TRY
    auto sql = saved_filter(*select_, user_, com::Bstr(section).view(), com::Bstr(name).view());
    // No such filter is S_FALSE with a null condition. SUCCEEDED accepts S_FALSE, so a caller has
    // to look at the code or the pointer.
    if (!sql) return S_FALSE;
    *condition = com::Bstr(*sql).detach();
    return S_OK;
  HR_CATCH
}

}  // namespace host
