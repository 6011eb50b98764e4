/*
 * Builds and runs the window of the online synchronisation settings: three pages edit the same
 * row, data set 0 of the parameter object given to the window. Loading moves columns into controls
 * and then enables those that depend on others; saving moves them back, and a com_error ends
 * either step quietly. The basic page also writes a changed mode to the row at once, where the
 * extra page reads it when it becomes active. Its links write the service's start file or run the
 * service program. Templates are registered before the first dialog or page that needs them is
 * built.
 */
#include "nimbex/ui/settingswnd.h"

#include <algorithm>
#include <mutex>

#include "base/object/sqlhelpers.h"
#include "host/itf/sync.h"
#include "nimbex/account/session.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/params.h"
#include "nimbex/ui/servicectl.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "varimo/dates.h"
#include "varimo/dlg_tips.h"
#include "varimo/fillers.h"
#include "varimo/rs_stream.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace ids = params_ids;
using ::ui::DialogItem;
using ::ui::Kind;

namespace {

DialogItem label(std::wstring text) { return {Kind::Static, IDC_STATIC, std::move(text)}; }
DialogItem check(UINT id, std::wstring text) { return {Kind::Button, id, std::move(text), BS_AUTOCHECKBOX | WS_TABSTOP}; }
// WS_GROUP on the first button starts a new group. Without it the receive and send pairs would
// form one group, and choosing a button in one pair would clear the other pair.
DialogItem radio(UINT id, std::wstring text, bool first) {
  return {Kind::Button, id, std::move(text), BS_AUTORADIOBUTTON | WS_TABSTOP | (first ? WS_GROUP : 0u)};
}
DialogItem edit(UINT id, DWORD style = 0) { return {Kind::Edit, id, L"", WS_TABSTOP | style}; }
DialogItem combo(UINT id) { return {Kind::ComboBox, id, L"", CBS_DROPDOWNLIST | WS_TABSTOP}; }
DialogItem link(UINT id, std::wstring text) { return {Kind::Hyperlink, id, std::move(text), WS_TABSTOP}; }

void register_templates() {
  static std::once_flag once;
  // Each page and window constructor comes through here, so the registration must do nothing after
  // the first time.
  std::call_once(once, [] {
    ::ui::DialogTemplate w;
    w.caption = L"Synchronizacja on-line";
    w.controls = {{Kind::Static, ids::kBackground, L""},
                  {Kind::Tab, AFX_IDC_TAB_CONTROL},
                  {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
                  {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP},
                  {Kind::Button, static_cast<UINT>(IDHELP), L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP}};
    ::ui::RegisterDialogTemplate(ids::kDialog, std::move(w));

    ::ui::DialogTemplate b;
    b.caption = L"Podstawowe";
    // Keep the two buttons of each radio pair together and in this order: the first one opens the
    // group, and loading and saving name the pair by the first one's id.
    b.controls = {label(L"Tryb pracy podmiotu:"), combo(ids::kPdmType),
                  check(ids::kEnabled, L"Synchronizacja włączona"),
                  label(L"Odbieranie danych"), radio(ids::kReceiveEvery, L"Co", true),
                  radio(ids::kReceiveDaily, L"Codziennie o godzinie:", false), edit(ids::kReceiveInterval),
                  label(L"minut"),
                  {Kind::TimeEdit, ids::kReceiveHour, L"", WS_TABSTOP}, label(L"+- 10 minut"),
                  label(L"Wysyłanie danych"), radio(ids::kSendEvery, L"Co", true),
                  radio(ids::kSendDaily, L"Codziennie o godzinie:", false), edit(ids::kSendInterval), label(L"minut"),
                  {Kind::TimeEdit, ids::kSendHour, L"", WS_TABSTOP}, label(L"+- 10 minut"),
                  label(L"Wykonywanie poleceń:"), combo(ids::kCmdTaskMode),
                  link(ids::kSaveStartFile, L"Zapisz plik startowy dla usługi"),
                  link(ids::kInstall, L"Utwórz usługę"), link(ids::kStart, L"Uruchom usługę"),
                  link(ids::kStop, L"Zatrzymaj usługę"), link(ids::kRemove, L"Usuń usługę"),
                  check(ids::kBlockMag, L"Włącz blokadę magazynów synchronizowanych z innymi oddziałami"),
                  check(ids::kBlockKasa, L"Włącz blokadę kas synchronizowanych z innymi oddziałami")};
    ::ui::RegisterDialogTemplate(ids::kBasicPage, std::move(b));

    ::ui::DialogTemplate x;
    x.caption = L"Dodatkowe";
    x.controls = {label(L" Ceny"),
                  check(ids::kPriceSend, L"Synchronizuj aktualizacje cen towarów przy wysyłce"),
                  check(ids::kPriceReceive, L"Synchronizuj aktualizacje cen towarów przy odbiorze"),
                  check(ids::kPriceBlock, L"Blokuj edycję cen towarów (nie dotyczy Centrali)"),
                  label(L"Stany magazynowe"),
                  check(ids::kStockEnabled, L"Wysyłaj informacje o stanach magazynowych do oddziałów co:"),
                  edit(ids::kStockPeriod), label(L"godzin")};
    ::ui::RegisterDialogTemplate(ids::kExtraPage, std::move(x));

    ::ui::DialogTemplate e;
    e.caption = L"Obsługa błędów";
    e.controls = {check(ids::kLogging, L"Włącz logowanie błędów"),
                  check(ids::kBlockSave, L"Wstrzymaj zapis kolejnych dokumentów sprzedażowych po błędnym zapisie"),
                  label(L"Powiadomienia o błędach"), label(L"Powiadamiaj o błędzie za pomocą:"), combo(ids::kInfoType),
                  label(L"Powiadamiaj użytkowników:"), link(ids::kInfoUsers, kUsersAll),
                  label(L"Dodatkowa treść komunikatu:"), edit(ids::kInfoText, ES_MULTILINE),
                  label(L"Podgląd komunikatu:"), edit(ids::kPreview, ES_MULTILINE | ES_READONLY)};
    ::ui::RegisterDialogTemplate(ids::kErrorsPage, std::move(e));
  });
}

// Used inside the constructors' base class arguments, so the templates exist before the base class
// receives the id.
UINT registered(UINT id) {
  register_templates();
  return id;
}

// The parameter object's row (data set 0).
com::ComPtr<db::Recordset> record_of(IUnknown* object) {
  return DataSetRecordset(object, 0, L"data set 0 is no recordset");
}

void enable(::ui::CWnd& page, UINT id, bool on) {
  // An id that the page does not have is passed over.
  if (::ui::CWnd* c = page.GetDlgItem(id)) c->EnableWindow(on ? TRUE : FALSE);
}
bool checked(const ::ui::CWnd& page, UINT id) { return page.IsDlgButtonChecked(id) == BST_CHECKED; }

// Gives the number attached to the chosen entry, not its position. A missing list counts as no
// selection, so the fallback is returned before the list pointer is used.
LONG chosen_ident(const ::ui::CWnd& page, UINT id, LONG fallback) {
  auto* list = page.GetDlgItemAs<::ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(list->GetItemData(sel));
}

LONG to_long(const com::Variant& v) { return v.is_empty_or_null() ? 0 : v.to_long(); }

// An interval column (seconds, or minutes for the stock period) shown in the
// next unit up.
void load_interval(CPtxDataExchange& dx, UINT id, const com::Variant& v) {
  // A null column leaves the field empty, which keeps "not set" apart from 0. Otherwise whole
  // units are shown: 600 seconds appear as 10 minutes.
  if (v.is_empty_or_null()) DLX_Text(dx, id, L"");
  else DLX_Text(dx, id, LONG{to_long(v) / 60});
}
void save_interval(CPtxDataExchange& dx, UINT id, const CPtxFields& f, const wchar_t* column) {
  LONG n = 0;
  // The reverse of load_interval: 10 entered is stored as 600. When the exchange gives no number
  // the column keeps its old value.
  if (DSX_Text(dx, id, n)) f.Put(column, com::Variant(int32_t{n * 60}));
}

// The time of day of an hour column into a time edit; nothing for no valid time.
void load_hour(CBroTimeEdit& edit, const com::Variant& v) {
  // Returning without a message leaves the edit as it was.
  if (v.is_empty_or_null()) return;
  const CBroOleDateTime d(v);
  if (!d.IsValid()) return;
  // Minutes since midnight: 14:30 becomes 870.
  LONG m = d.GetHour() * 60 + d.GetMinute();
  if (m >= 1440) m -= 1440;
  edit.SendMessage(CBroTimeEdit::kSetMinutes, static_cast<WPARAM>(m));
}
void save_hour(CBroTimeEdit& edit, const CPtxFields& f, const wchar_t* column) {
  const auto m = static_cast<LONG>(edit.SendMessage(CBroTimeEdit::kGetMinutes));
  // The day is a fixed filler, since load_hour reads back only the hour and minute; 870 minutes
  // become 14:30 on 1 January 1900.
  f.Put(column, com::Variant::from_date(CBroOleDateTime(1900, 1, 1, m / 60, m % 60, 0)));
}

// The database file of a connection string ("Data Source=path;..." or a path).
std::filesystem::path DatabaseFile(db::Connection& c) {
  const std::wstring s = c.ConnectionString();
  const std::wstring key = L"Data Source=";
  // From "Mode=1;Data Source=/a/b.db;X=2" this takes "/a/b.db". Without a semicolon after the path
  // it runs to the end, and without the key the whole string is the path. The key is matched with
  // exactly this spelling and case.
  const size_t at = s.find(key);
  if (at == std::wstring::npos) return com::to_utf8(s);
  const size_t from = at + key.size();
  return com::to_utf8(s.substr(from, s.find(L';', from) == std::wstring::npos ? std::wstring::npos : s.find(L';', from) - from));
}

// One record that a head office must have: the class that creates it, the table and key column in
// which number 1 is looked for, and the column values of a new row.
struct HeadOfficeObject {
  CLSID clsid;
  const wchar_t* table;
  const wchar_t* key;
  std::vector<std::pair<const wchar_t*, com::Variant>> values;
};

}  // namespace

// Lets load_hour and save_hour pass the time as minutes of the day through SendMessage; other
// messages go on to the base class.
LRESULT CBroTimeEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kSetMinutes) {
    SetTime(static_cast<LONG>(wParam));
    return 0;
  }
  if (msg == kGetMinutes) {
    LONG m = 0;
    // The return value has no room for "no time", so an edit without a readable time answers 0,
    // the same as midnight.
    return GetTime(m) ? m : 0;
  }
  return CTimeEdit::WindowProc(msg, wParam, lParam);
}

// ---- Podstawowe

CSyncParamsPodstawowe::CSyncParamsPodstawowe(IUnknown* object) : CPtxObjectPropertyPage(object, registered(ids::kBasicPage)) {
  MapControl(ids::kEnabled, BN_CLICKED, [this] { EnableSchedule(); });
  for (UINT id : {ids::kReceiveEvery, ids::kReceiveDaily}) MapControl(id, BN_CLICKED, [this] { EnableReceive(); });
  for (UINT id : {ids::kSendEvery, ids::kSendDaily}) MapControl(id, BN_CLICKED, [this] { EnableSend(); });
  MapControl(ids::kPdmType, CBN_SELCHANGE, [this] { OnModeChange(); });
  // The id is captured by value because the handlers run long after this loop has ended.
  for (UINT id : {ids::kSaveStartFile, ids::kInstall, ids::kStart, ids::kStop, ids::kRemove})
    MapNotify(id, HLN_CLICKED, [this, id] {
      OnServiceLink(id);
      return LRESULT{0};
    });
}

// Must run before OnLoadData: load_hour sends its minutes as a message that CBroTimeEdit handles,
// so the edits have to be attached by then.
void CSyncParamsPodstawowe::SubclassControls() {
  receiveHour_.SubclassDlgItem(ids::kReceiveHour, this);
  sendHour_.SubclassDlgItem(ids::kSendHour, this);
}

void CSyncParamsPodstawowe::EnableSchedule() {
  const bool on = checked(*this, ids::kEnabled);
  // The mode list, the two blocking check boxes and the service links are not listed, so they stay
  // usable while synchronisation is off.
  for (UINT id : {ids::kReceiveEvery, ids::kReceiveDaily, ids::kSendEvery, ids::kSendDaily, ids::kReceiveInterval,
                  ids::kSendInterval, ids::kReceiveHour, ids::kSendHour, ids::kCmdTaskMode})
    enable(*this, id, on);
  // Switched on, each group shows only what its radio button chooses.
  if (on) {
    EnableReceive();
    EnableSend();
  }
}

// A switched-off page keeps the schedule disabled whatever the buttons say.
void CSyncParamsPodstawowe::EnableReceive() {
  // With synchronisation on and the daily button chosen, the interval is disabled and the hour
  // enabled; with it off both are disabled.
  const bool on = checked(*this, ids::kEnabled), every = checked(*this, ids::kReceiveEvery);
  enable(*this, ids::kReceiveInterval, on && every);
  enable(*this, ids::kReceiveHour, on && !every);
}

void CSyncParamsPodstawowe::EnableSend() {
  const bool on = checked(*this, ids::kEnabled), every = checked(*this, ids::kSendEvery);
  enable(*this, ids::kSendInterval, on && every);
  enable(*this, ids::kSendHour, on && !every);
}

void CSyncParamsPodstawowe::OnLoadData(CPtxDataExchange& dx) {
  try {
    // The lists are filled first because DLX_CBIdent below selects among their entries.
    CB_FillSyncPdmTypes(dx, ids::kPdmType);
    CB_FillSyncCmdTaskModes(dx, ids::kCmdTaskMode);
    auto rs = record_of(GetObject());
    const CPtxFields f(rs.get());
    DLX_CBIdent(dx, ids::kPdmType, f, L"syp_PdmType");
    DLX_CBIdent(dx, ids::kCmdTaskMode, f, L"syp_CmdTaskMode");
    DLX_Check(dx, ids::kEnabled, f, L"syp_Enabled");
    DLX_Check(dx, ids::kBlockMag, f, L"syp_BlockMag");
    DLX_Check(dx, ids::kBlockKasa, f, L"syp_BlockKasa");
    DLX_Radio(dx, ids::kReceiveEvery, f, L"syp_ReceiveTimeoutType");
    DLX_Radio(dx, ids::kSendEvery, f, L"syp_SendTimeoutType");
    load_interval(dx, ids::kReceiveInterval, f.Get(L"syp_ReceiveInterval"));
    load_interval(dx, ids::kSendInterval, f.Get(L"syp_SendInterval"));
    load_hour(receiveHour_, f.Get(L"syp_ReceiveHour"));
    load_hour(sendHour_, f.Get(L"syp_SendHour"));
    com::ComPtr<IHostUserInfo> info;
    // Without a host, or when it cannot tell the name, database_ keeps its former value; the
    // service links hand that value on.
    if (auto host = CRtInstance::GetInstance();
        host && SUCCEEDED(host->QueryInterface(IID_IHostUserInfo, info.put_void())) && info) {
      com::Bstr name;
      if (SUCCEEDED(info->GetDatabaseName(name.put()))) database_ = name.str();
    }
    // Reads the check box and radio buttons from the page, so it has to follow their loading. It
    // also comes before the account session, so a failure there leaves the controls correctly
    // enabled.
    EnableSchedule();
    if (auto session = NewClientAccountSession()) {
      LONG role = 0;
      // Any role that is not positive is kept as -1, so it cannot equal the 1 that OnModeChange
      // compares with. A failed call leaves role_ unchanged.
      if (SUCCEEDED(session->get_AccountRole(0, &role))) role_ = role > 0 ? role : -1;
    }
  } catch (const com::com_error&) {
    // The page keeps what it loaded.
  }
}

void CSyncParamsPodstawowe::OnSaveData(CPtxDataExchange& dx) {
  try {
    auto rs = record_of(GetObject());
    const CPtxFields f(rs.get());
    DSX_CBIdent(dx, ids::kPdmType, f, L"syp_PdmType");
    DSX_CBIdent(dx, ids::kCmdTaskMode, f, L"syp_CmdTaskMode");
    DSX_Check(dx, ids::kEnabled, f, L"syp_Enabled");
    DSX_Check(dx, ids::kBlockMag, f, L"syp_BlockMag");
    DSX_Check(dx, ids::kBlockKasa, f, L"syp_BlockKasa");
    DSX_Radio(dx, ids::kReceiveEvery, f, L"syp_ReceiveTimeoutType");
    DSX_Radio(dx, ids::kSendEvery, f, L"syp_SendTimeoutType");
    save_interval(dx, ids::kReceiveInterval, f, L"syp_ReceiveInterval");
    save_interval(dx, ids::kSendInterval, f, L"syp_SendInterval");
    save_hour(receiveHour_, f, L"syp_ReceiveHour");
    save_hour(sendHour_, f, L"syp_SendHour");
    // The mode is read back from the row just written. This comes last, so a failure while
    // creating the objects leaves all the columns above stored, and nothing is created while the
    // page has input errors.
    if (!dx.HasErrors() && to_long(f.Get(L"syp_PdmType")) == 1) EnsureHeadOfficeObjects();
  } catch (const com::com_error&) {
    // The page counts as saved; what it stored stays.
  }
}

// Writes the mode to the row without waiting for the save, because
// CSyncParamsDodatkowe::OnSetActive reads it from there when the user changes tabs.
void CSyncParamsPodstawowe::OnModeChange() {
  const LONG mode = chosen_ident(*this, ids::kPdmType, 0);
  try {
    auto rs = record_of(GetObject());
    CPtxFields(rs.get()).Put(L"syp_PdmType", com::Variant(int32_t{mode}));
  } catch (const com::com_error&) {
  }
  // Only a warning: the chosen mode stays, in the list and in the row.
  if (mode == 1 && role_ != 1) ShowBaloonWithInfo(GetDlgItem(ids::kPdmType), kModeWarningTitle, kModeWarning, IDI_EXCLAMATION);
}

// Makes sure that the warehouse, cash desk and user with number 1 exist. An object is saved before
// the next is tried, so after a failure the earlier ones remain and the next save in this mode
// goes on with those still missing.
void CSyncParamsPodstawowe::EnsureHeadOfficeObjects() {
  auto c = CRtInstance::GetConnection();
  if (!c) com::throw_error(E_FAIL, L"no connection");
  // The host's stand-in objects have no setters of their own: the values go
  // into their rows.
  const HeadOfficeObject objects[] = {
      {host::sync::CLSID_Magazyn, L"sl_Magazyn", L"mag_Id", {{L"mag_Symbol", com::Variant(L"MAG")}, {L"mag_Nazwa", com::Variant(L"Główny")}}},
      {host::sync::CLSID_Kasa, L"dks_Kasa", L"ks_Id", {{L"ks_Symbol", com::Variant(L"KAS")}, {L"ks_Nazwa", com::Variant(L"Kasa główna")}}},
      {host::sync::CLSID_Uzytkownik, L"pd_Uzytkownik", L"uz_Id",
       {{L"uz_Identyfikator", com::Variant(L"SF")}, {L"uz_Nazwisko", com::Variant(L"Szef")}, {L"uz_Program", com::Variant(int32_t{0})}}},
  };
  bool told = false;
  for (const HeadOfficeObject& o : objects) {
    // Only the fixed table and key names from the array above are joined into the statement, never
    // user input.
    auto rs = c->Execute(std::wstring(L"select * from ") + o.table + L" where " + o.key + L" = 1");
    // An existing row is left untouched, whatever its values, so saving again creates no
    // duplicates.
    if (rs && !rs->EndOfFile()) continue;
    // The message appears once, before the first object created: with the warehouse present and
    // the other two missing, it comes at the cash desk.
    if (!told) {
      MessageBox(kHeadOfficeObjectsMessage, {}, MB_OK | MB_ICONINFORMATION);
      told = true;
    }
    com::ComPtr<IUnknown> unk;
    com::throw_if_failed(CoCreateInstance(o.clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()));
    OleRun(unk.get());
    auto item = unk.query<IPtxItem>();
    auto setup = unk.query<IPtxDataSetup>();
    auto data = unk.query<IPtxData>();
    // All three interfaces are needed below; lacking one stops the whole run before anything of
    // this object is stored.
    if (!item || !setup || !data) com::throw_error(E_FAIL);
    // The number has to be set before New creates the row; the query above looks for exactly this
    // number on the next save.
    com::throw_if_failed(setup->SetPresetId(1));
    com::throw_if_failed(item->New(CRtInstance::GetDataFactory().get(), com::Variant()));
    com::ComPtr<IUnknown> rowUnk;
    com::throw_if_failed(data->GetRecordset(0, rowUnk.put()));
    auto row = rowUnk.query<db::Recordset>();
    if (!row) com::throw_error(E_FAIL);
    for (const auto& [column, value] : o.values) row->Fields()->Item(column)->Value(value);
    // Saved before its window opens: a host object without a window of its
    // own would otherwise be lost.
    com::throw_if_failed(item->Save());
    // The view is optional: an object without one is already saved and simply opens no window.
    if (auto view = unk.query<IPtxItemView>()) view->OpenView(nullptr, CRtInstance::GetInstance().get());
  }
}

void CSyncParamsPodstawowe::OnServiceLink(UINT id) {
  try {
    if (id == ids::kSaveStartFile) {
      // Without a connection there is no database path to write, so no start file is written.
      if (auto c = CRtInstance::GetConnection()) WriteSyncServiceStartFile(database_, DatabaseFile(*c));
    } else if (id == ids::kInstall) {
      RunSyncServiceExe(kOpInstall, database_, this);
    } else if (id == ids::kRemove) {
      RunSyncServiceExe(kOpRemove, database_, this);
    } else {
      // The constructor maps five links and three are handled above, so what is not start here is
      // stop. A new link needs its own branch, or it would stop the service.
      const wchar_t* word = id == ids::kStart ? kOpStart : kOpStop;
      RunAndReport({GetSyncServiceExePath().string(), "sync-control", com::to_utf8(word), com::to_utf8(database_)}, word,
                   this);
    }
  } catch (const com::com_error&) {
    // Only the outcomes of the programs are told.
  }
}

// ---- Dodatkowe

CSyncParamsDodatkowe::CSyncParamsDodatkowe(IUnknown* object) : CPtxObjectPropertyPage(object, registered(ids::kExtraPage)) {
  MapControl(ids::kStockEnabled, BN_CLICKED, [this] { EnablePeriod(); });
}

// The period can be edited only while the check box above it is ticked.
void CSyncParamsDodatkowe::EnablePeriod() { enable(*this, ids::kStockPeriod, checked(*this, ids::kStockEnabled)); }

void CSyncParamsDodatkowe::OnLoadData(CPtxDataExchange& dx) {
  try {
    auto rs = record_of(GetObject());
    const CPtxFields f(rs.get());
    DLX_Check(dx, ids::kPriceSend, f, L"syp_SyncPriceSend");
    DLX_Check(dx, ids::kPriceReceive, f, L"syp_SyncPriceReceive");
    DLX_Check(dx, ids::kPriceBlock, f, L"syp_SyncPriceEditionBlockage");
    DLX_Check(dx, ids::kStockEnabled, f, L"syp_TwStanRefreshEnabled");
    // This column holds minutes, so the same division by 60 gives hours: 120 shows as 2.
    load_interval(dx, ids::kStockPeriod, f.Get(L"syp_TwStanRefreshTimeout"));
    EnablePeriod();
  } catch (const com::com_error&) {
  }
}

void CSyncParamsDodatkowe::OnSaveData(CPtxDataExchange& dx) {
  try {
    auto rs = record_of(GetObject());
    const CPtxFields f(rs.get());
    DSX_Check(dx, ids::kPriceSend, f, L"syp_SyncPriceSend");
    DSX_Check(dx, ids::kPriceReceive, f, L"syp_SyncPriceReceive");
    DSX_Check(dx, ids::kPriceBlock, f, L"syp_SyncPriceEditionBlockage");
    DSX_Check(dx, ids::kStockEnabled, f, L"syp_TwStanRefreshEnabled");
    save_interval(dx, ids::kStockPeriod, f, L"syp_TwStanRefreshTimeout");
  } catch (const com::com_error&) {
  }
}

// Reads the mode afresh at each activation, so a choice made on the basic page takes effect here
// before anything is saved. If it cannot be read it counts as 0 and the stock controls are
// disabled.
BOOL CSyncParamsDodatkowe::OnSetActive() {
  LONG mode = 0;
  try {
    mode = to_long(CPtxFields(record_of(GetObject()).get()).Get(L"syp_PdmType"));
  } catch (const com::com_error&) {
  }
  enable(*this, ids::kStockEnabled, mode == 1);
  // The period is touched only when the box is ticked; otherwise the state set by EnablePeriod
  // stands, and mode 1 alone does not enable it.
  if (checked(*this, ids::kStockEnabled)) enable(*this, ids::kStockPeriod, mode == 1);
  return TRUE;
}

// ---- Obsługa błędów

CSyncParamsBledy::CSyncParamsBledy(IUnknown* object) : CPtxObjectPropertyPage(object, registered(ids::kErrorsPage)) {
  MapControl(ids::kInfoType, CBN_SELCHANGE, [this] { EnableInfo(); });
  // The preview follows the text with each change, without waiting for a save.
  MapControl(ids::kInfoText, EN_CHANGE, [this] { SetDlgItemText(ids::kPreview, PreviewText()); });
  MapNotify(ids::kInfoUsers, HLN_CLICKED, [this] {
    ChooseUsers();
    return LRESULT{0};
  });
}

void CSyncParamsBledy::EnableInfo() {
  // 0 is the entry "brak", no notification, which needs neither recipients nor a text; it is also
  // the answer when nothing is selected.
  const bool on = chosen_ident(*this, ids::kInfoType, 0) != 0;
  enable(*this, ids::kInfoUsers, on);
  enable(*this, ids::kInfoText, on);
}

std::wstring CSyncParamsBledy::PreviewText() const {
  return std::wstring(kPreviewFirstLine) + L"\r\n" + GetDlgItemText(ids::kInfoText);
}

std::wstring CSyncParamsBledy::UsersLinkText() const {
  const auto n = std::count_if(users_.begin(), users_.end(), [](const WybraneEntry& e) { return e.ticked != 0; });
  // The empty list must be tested first: zero ticked of zero users would otherwise pass the next
  // test and read as all users.
  if (users_.empty()) return kUsersNone;
  // A stored list that was empty means everyone until the user confirms a choice. Otherwise the
  // count decides: three ticked of three gives all, two gives some, none gives none.
  if ((storedEmpty_ && !chosen_) || n == static_cast<long>(users_.size())) return kUsersAll;
  return n == 0 ? kUsersNone : kUsersSome;
}

void CSyncParamsBledy::OnLoadData(CPtxDataExchange& dx) {
  try {
    CB_ResetContent(dx, ids::kInfoType);
    // The numbers 0 to 2 are what the row stores, so the entries may be reworded but not
    // renumbered.
    CB_Add(dx, ids::kInfoType, L"brak", 0);
    CB_Add(dx, ids::kInfoType, L"dymek", 1);
    CB_Add(dx, ids::kInfoType, L"komunikat", 2);
    auto rs = record_of(GetObject());
    const CPtxFields f(rs.get());
    DLX_Check(dx, ids::kLogging, f, L"syp_Logowanie");
    DLX_Check(dx, ids::kBlockSave, f, L"syp_BlokujZapis");
    DLX_CBIdent(dx, ids::kInfoType, f, L"syp_ErrorInfoType");
    DLX_Text(dx, ids::kInfoText, f, L"syp_ErrorInfoText");
    EnableInfo();
    // Set here directly, so the preview is right after loading even if no change notification came
    // for the text.
    SetDlgItemText(ids::kPreview, PreviewText());

    com::ComPtr<IStream> stream;
    com::throw_if_failed(StreamFromRs(rs.get(), L"syp_ErrorInfoUsers", stream.put()));
    std::vector<uint8_t> bytes;
    uint8_t buf[256];
    // A stream can report success with nothing left to read, so the loop below also ends at a
    // count of zero.
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got > 0) bytes.insert(bytes.end(), buf, buf + got);
    const std::vector<LONG> stored = ReadErrorInfoUsers(bytes);
    // Remembered because the ticks alone cannot tell an empty stored list from one that names
    // every user.
    storedEmpty_ = stored.empty();
    chosen_ = false;
    // Cleared before filling, so loading the page again does not list the users twice.
    users_.clear();
    auto c = CRtInstance::GetConnection();
    if (!c) com::throw_error(E_FAIL);
    auto list = c->Execute(
        L"SELECT uz_Id, LTRIM(RTRIM(uz_Imie + ' ' + uz_Nazwisko)) AS uz_ImieNazwisko, uz_Identyfikator FROM pd_Uzytkownik");
    for (; list && !list->EndOfFile(); list->MoveNext()) {
      const LONG id = list->Fields()->Item(L"uz_Id")->Value().to_long();
      std::wstring text = list->Fields()->Item(L"uz_ImieNazwisko")->Value().to_wstring();
      // A user without a first name: the identifier rather than an empty line.
      if (text.empty()) text = list->Fields()->Item(L"uz_Identyfikator")->Value().to_wstring();
      // An empty stored list ticks everyone. With 2 and 5 stored and users 1, 2 and 3 in the
      // table, only 2 is ticked, and 5 is not carried into users_.
      const bool chosen = storedEmpty_ || std::find(stored.begin(), stored.end(), id) != stored.end();
      users_.push_back({text, chosen ? 1 : 0, L"", false, id});
    }
    SetDlgItemText(ids::kInfoUsers, UsersLinkText());
  } catch (const com::com_error&) {
  }
}

void CSyncParamsBledy::ChooseUsers() {
  // The dialog gets a raw pointer into users_ and its length, so the vector must not be reloaded
  // or resized while the dialog is open.
  CWybraneDlg dlg(L"Użytkownicy", users_.data(), static_cast<int>(users_.size()), this);
  if (dlg.DoModal() != IDOK) return;
  // Set only after OK. From then on the ticks count, even if the stored list was empty, and saving
  // writes the ticked ids.
  chosen_ = true;
  SetDlgItemText(ids::kInfoUsers, UsersLinkText());
}

void CSyncParamsBledy::OnSaveData(CPtxDataExchange& dx) {
  try {
    auto rs = record_of(GetObject());
    const CPtxFields f(rs.get());
    DSX_Check(dx, ids::kLogging, f, L"syp_Logowanie");
    DSX_Check(dx, ids::kBlockSave, f, L"syp_BlokujZapis");
    DSX_CBIdent(dx, ids::kInfoType, f, L"syp_ErrorInfoType");
    DSX_Text(dx, ids::kInfoText, f, L"syp_ErrorInfoText");
    // This local shares its name with the namespace alias; `ids::` still finds the namespace,
    // because a name before `::` is looked up only among namespaces and types.
    std::vector<LONG> ids;
    // An empty list nobody changed keeps telling every user.
    if (!(storedEmpty_ && !chosen_))
      for (const WybraneEntry& e : users_)
        if (e.ticked) ids.push_back(e.data);
    const std::vector<uint8_t> bytes = WriteErrorInfoUsers(ids);
    com::ComPtr<IStream> stream;
    // TRUE lets the stream free its memory when the last reference is released, so nothing has to
    // be freed by hand.
    com::throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
    ULONG done = 0;
    com::throw_if_failed(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done));
    // Writing leaves the position at the end; without going back, the copy into the column would
    // start after the last byte.
    com::throw_if_failed(stream->Seek(0, STREAM_SEEK_SET, nullptr));
    com::throw_if_failed(StreamToRs(rs.get(), L"syp_ErrorInfoUsers", stream.get()));
  } catch (const com::com_error&) {
  }
}

// ---- the window

CSyncParamsDlg::CSyncParamsDlg(IUnknown* params, ::ui::CWnd* parent)
    : CPtxObjectPropertyDlg(params, registered(ids::kDialog), parent, 0, ids::kBackground),
      basic_(params),
      extra_(params),
      errors_(params) {
  // The pages are members of the window, built on the same parameter object, so the pointers
  // handed over stay valid for the window's whole life.
  AttachPage(&basic_);
  AttachPage(&extra_);
  AttachPage(&errors_);
  SetColorWindowBkgnd(ids::kBackground);
}

// A null parent opens the window without an owner. The result is the modal dialog's own, such as
// IDOK.
LONG RunSyncParamsDlg(IUnknown* params, HWND parent) {
  CSyncParamsDlg dlg(params, parent ? ::ui::CWnd::FromHandle(parent) : nullptr);
  return static_cast<LONG>(dlg.DoModal());
}

namespace {
// Passes itself as the parameter object, so the window edits the very object on which ShowDialog
// was called.
class CCoSyncParamsWnd : public CCoSyncParams {
 public:
  LONG ShowDialog(HWND parent) override { return RunSyncParamsDlg(GetUnknown(), parent); }
};
}  // namespace

// Ties the class id to the variant that has a window; call it before creating the parameter object
// whose ShowDialog is to open it.
void UseSyncParamsWindow() { ServeClass(CLSID_CoSyncParams, &CPtxComObject<CCoSyncParamsWnd>::CreateInstance); }

}  // namespace nimbex
