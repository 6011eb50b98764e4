// pavento ui --db FILE [--port N]: the company's windows in a browser. The
// host's main window offers every list service and parameter object the
// modules register; each opens as the host opens it, and the page drives
// the windows through the UI driver (platform/ui/web).
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "base/service/service.h"
#include "base/service/view.h"
#include "host/help.h"
#include "host/itf/item.h"
#include "host/payroll/sql.h"
#include "host/period.h"
#include "host/window.h"
#include "payroll/params/params.h"
#include "place/payroll/implementation.h"
#include "place/vedor_ids.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/driver.h"
#include "platform/ui/web/server.h"
#include "varimo/rtinstance.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

using com::ComPtr;
using com::Variant;

constexpr const char* kUsage = "(usage: ui --db FILE [--port N])";

constexpr const wchar_t* kMonths[] = {L"Styczeń", L"Luty",     L"Marzec",   L"Kwiecień",    L"Maj",      L"Czerwiec",
                                  L"Lipiec",  L"Sierpień", L"Wrzesień", L"Październik", L"Listopad", L"Grudzień"};

// What the host offers in its main window: a list service, or an entry of
// a list window's parameter menu (opened through that menu).
struct Offered {
  std::string name;     // the list service's ProgID; for an entry, the entry class's and its parameter
  std::wstring text;    // the window's title, the entry's text
  std::wstring group;
  CLSID service{};      // the list service (of the entry)
  std::string serviceProgid;
  int entry = -1;       // the entry's place in the parameter menu; -1: the list window itself
  CLSID object{};       // a parameter object no menu offers (service GUID_NULL): opened by itself
  CLSID shown{};        // an implementation-data object: its window opened by its Show
};

std::wstring ModuleName(const std::wstring& file) {
  std::wstring name = file.substr(file.find_last_of(L'/') + 1);
  if (name.rfind(L"lib", 0) == 0) name.erase(0, 3);
  if (const size_t dot = name.find(L'.'); dot != std::wstring::npos) name.erase(dot);
  if (!name.empty()) name[0] = com::to_upper(name[0]);
  return name.empty() ? L"Pavento" : name;
}

std::string ProgidOf(REFCLSID clsid) {
  LPOLESTR text = nullptr;
  std::string out;
  if (SUCCEEDED(ProgIDFromCLSID(clsid, &text)) && text) out = com::to_utf8(text);
  CoTaskMemFree(text);
  return out.empty() ? com::to_utf8(com::to_wstring(clsid)) : out;
}

std::wstring StripAmpersands(std::wstring text) {
  text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
  return text;
}

// A list window as the host opens it: the service made, initialised, its
// window made in the host's window and activated.
struct ListWindow {
  ComPtr<IUnknown> made;
  ComPtr<IPtxServiceView> view;
  CPtxServiceView* wnd = nullptr;
  std::wstring title;
  host::HostInstance* instance = nullptr;
  DWORD watch = 0;

  ListWindow(pavento::CompanySession& session, REFCLSID clsid, const std::string& progid) {
    made = pavento::make_module_object(clsid, IID_IPtxService, "opening the list window");
    auto service = made.query<IPtxService>();
    view = made.query<IPtxServiceView>();
    if (!service || !view) throw std::runtime_error(progid + " gives no list window");
    HRESULT hr = service->Init(session.provider(), Variant());
    if (SUCCEEDED(hr)) hr = view->CreateView(static_cast<IPtxWnd*>(&session.instance().window()), session.provider());
    if (FAILED(hr)) throw std::runtime_error(pavento::failure_text(("opening " + progid).c_str(), hr));
    view->Activate();
    auto* svc = dynamic_cast<CComPtxService*>(made.get());
    wnd = svc ? svc->GetView() : nullptr;
    if (!wnd) {
      view->CloseView();
      throw std::runtime_error(progid + " made no list window");
    }
    // The host tells an open list of every object change; the window picks its own classes.
    if (auto refresh = made.query<IPtxRefresh>()) {
      instance = &session.instance();
      watch = instance->watch(GUID_NULL, refresh.get());
    }
    title = wnd->GetCaptionText();
    if (title.empty()) title = wnd->GetWindowText();
    if (title.empty()) title = com::from_utf8(progid);
    if (wnd->GetWindowText().empty()) wnd->SetWindowText(title);
  }
  ~ListWindow() {
    if (watch) instance->unwatch(watch);
    if (view) {
      view->Deactivate();
      view->CloseView();
    }
  }
  CComPtxService* service() const { return dynamic_cast<CComPtxService*>(made.get()); }
};

// A parameter object's row 1. The host keeps no parameter register, so it
// puts no register id: an object with a register column addresses its row by
// its key then.
HRESULT LoadParameters(IPtxItem& item, IUnknown* provider) { return item.Load(provider, Variant(int32_t{1})); }

// Every registered list service, and the entries of their windows'
// parameter menus (each once), read from the windows opened once.
std::vector<Offered> OfferedWindows(const std::filesystem::path& db) {
  auto& s = settings::store();
  pavento::CompanySession session(db, pavento::CompanySession::Reading);
  ui::DefaultDriver quiet([](const std::wstring&) {});
  ui::DriverScope scope(quiet);
  std::vector<Offered> lists, params;
  std::set<std::string> seen;
  std::vector<std::pair<CLSID, std::wstring>> objects;
  for (const auto& key : s.subkeys(settings::Root::ClassesRoot, L"CLSID").value_or(std::vector<std::wstring>{})) {
    const std::wstring base = L"CLSID\\" + key;
    auto module = s.get_string(settings::Root::ClassesRoot, base + L"\\InprocServer32", L"");
    CLSID clsid{};
    if (!module || FAILED(CLSIDFromString(key.c_str(), &clsid))) continue;
    {
      ComPtr<IUnknown> made;
      if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, made.put_void())) || !made) continue;
      if (!made.query<IPtxServiceView>() || !made.query<IPtxService>()) {
        // A parameter object with its own window, kept for after the menus.
        if (made.query<IPtxParameterItem>() && made.query<IPtxItemView>() && made.query<IPtxItem>())
          objects.push_back({clsid, ModuleName(*module)});
        // A module's implementation data, whose window the host opens by its Show.
        if (made.query<IDaneWdrozeniowePQV>() || made.query<IDaneWdrozeniowe>()) {
          Offered o;
          o.name = ProgidOf(clsid) + "#Show";
          o.text = L"Dane wdrożeniowe";
          o.group = ModuleName(*module) + L": parametry";
          o.shown = clsid;
          params.push_back(std::move(o));
        }
        continue;
      }
    }
    const std::string progid = ProgidOf(clsid);
    const std::wstring moduleName = ModuleName(*module);
    try {
      ListWindow w(session, clsid, progid);
      lists.push_back({progid, StripAmpersands(w.title), moduleName + L": listy", clsid, progid, -1});
      const auto& entries = w.service()->ParameterEntries();
      for (size_t i = 0; i < entries.size(); ++i) {
        const PTX_PARAM_MENU_ENTRY& e = entries[i];
        std::string name = ProgidOf(e.clsid);
        com::Variant text;
        if (e.parameter.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&text, &e.parameter, 0, VT_BSTR)))
          name += "#" + com::to_utf8(std::wstring(text.bstrVal, SysStringLen(text.bstrVal)));
        if (!seen.insert(name).second) continue;
        params.push_back({name, StripAmpersands(e.lpszText ? e.lpszText : L""), moduleName + L": parametry i słowniki",
                          clsid, progid, static_cast<int>(i)});
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pavento ui: %s is left out: %s\n", progid.c_str(), e.what());
    }
  }
  // The parameter objects no menu offers, by their row 1.
  for (const auto& [clsid, moduleName] : objects) {
    const std::string progid = ProgidOf(clsid);
    if (!seen.insert(progid + "#1").second) continue;
    std::wstring title = com::from_utf8(progid);
    ComPtr<IUnknown> made;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, made.put_void())) || !made) continue;
    // One that has no row 1 is reached through another object's windows only.
    HRESULT hr = LoadParameters(*made.query<IPtxItem>(), session.provider());
    if (FAILED(hr)) {
      std::fprintf(stderr, "pavento ui: %s is left out: %s\n", progid.c_str(),
                   pavento::failure_text("it has no row 1", hr).c_str());
      continue;
    }
    if (auto text = made.query<IPtxText>()) {
      BSTR t = nullptr;
      if (SUCCEEDED(text->GetText(0, &t)) && t && SysStringLen(t)) title.assign(t, SysStringLen(t));
      SysFreeString(t);
    }
    Offered o;
    o.name = progid + "#1";
    o.text = title;
    o.group = moduleName + L": parametry";
    o.object = clsid;
    params.push_back(std::move(o));
  }
  session.undo_user();
  auto order = [](const Offered& a, const Offered& b) { return std::tie(a.group, a.text) < std::tie(b.group, b.text); };
  std::sort(lists.begin(), lists.end(), order);
  std::sort(params.begin(), params.end(), order);
  lists.insert(lists.end(), params.begin(), params.end());
  return lists;
}

// One clerk's company: a host session of its own, its list windows.
class CompanyOffice : public ui::web::Office {
 public:
  CompanyOffice(const std::filesystem::path& db, const std::vector<Offered>& offered)
      : session_(db, pavento::CompanySession::Steps), offered_(offered) {
    namespace hp = host::payroll;
    auto rows = hp::open_rows(session_.connection(), L"SELECT pd_Nazwa FROM pd__Podmiot WHERE pd_Typ = 0");
    if (!rows->EndOfFile()) company_ = hp::text(rows, L"pd_Nazwa");
    try {
      const host::OpenMonth m = host::first_open_month(session_.connection());
      if (m.month >= 1 && m.month <= 12) period_ = std::wstring(kMonths[m.month - 1]) + L" " + std::to_wstring(m.year);
    } catch (const std::exception&) {
    }
    for (const Offered& o : offered_) entries_.push_back({o.name, o.text, o.group});
    // The running instance the windows' code reaches, while none is.
    if (!CRtInstance::GetInstance()) {
      CRtInstance::SetInstance(static_cast<IPtxInstance*>(&session_.instance()));
      running_ = true;
    }
  }

  ~CompanyOffice() override {
    open_.clear();
    if (running_ && CRtInstance::GetInstance().get() == static_cast<IPtxInstance*>(&session_.instance()))
      CRtInstance::SetInstance(nullptr);
  }

  std::vector<std::wstring> Messages() const override {
    std::vector<std::wstring> out;
    for (const auto& m : session_.instance().sink().messages()) {
      std::wstring line = m.title;
      if (!m.text.empty()) line += (line.empty() ? L"" : L": ") + m.text;
      out.push_back(std::move(line));
    }
    return out;
  }

  std::wstring Company() const override { return company_; }
  std::wstring Period() const override { return period_; }
  std::vector<ui::web::Entry> Entries() const override { return entries_; }

  std::optional<Opened> Open(const std::string& name) override {
    auto it = std::find_if(offered_.begin(), offered_.end(), [&](const Offered& o) { return o.name == name; });
    if (it == offered_.end()) throw std::runtime_error("no window " + name);
    if (it->shown != GUID_NULL) {
      ComPtr<IUnknown> obj = pavento::make_module_object(it->shown, IID_IUnknown, "opening the implementation data");
      OleRun(obj.get());
      IUnknown* instance = static_cast<IPtxInstance*>(&session_.instance());
      HRESULT hr = E_NOINTERFACE;
      if (auto data = obj.query<IDaneWdrozeniowePQV>()) hr = data->Show(instance);
      else if (auto basic = obj.query<IDaneWdrozeniowe>()) hr = basic->Show(instance);
      if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("opening the implementation data", hr));
      return std::nullopt;
    }
    if (it->object != GUID_NULL) {
      ComPtr<IUnknown> obj = pavento::make_module_object(it->object, IID_IUnknown, "opening the parameters");
      OleRun(obj.get());
      auto param = obj.query<IPtxParameterItem>();
      auto item = obj.query<IPtxItem>();
      auto view = obj.query<IPtxItemView>();
      if (!param || !item || !view) throw std::runtime_error(it->name + " gives no window");
      HRESULT hr = LoadParameters(*item, session_.provider());
      if (SUCCEEDED(hr))
        hr = view->OpenView(static_cast<IPtxWnd*>(&session_.instance().window()), session_.provider());
      if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("opening the parameters", hr));
      return std::nullopt;
    }
    if (it->entry < 0) {
      auto w = std::make_unique<ListWindow>(session_, it->service, it->serviceProgid);
      ui::CWnd* wnd = w->wnd;
      Opened opened{wnd, w->title};
      open_[wnd] = std::move(w);
      return opened;
    }
    // The entry of the parameter menu, chosen in its list window as the
    // user does (the window's right is asked first); the list window is
    // closed again when the entry's window ends.
    ListWindow w(session_, it->service, it->serviceProgid);
    w.wnd->SendCommand(ID_PTX_PARAM_FIRST + static_cast<UINT>(it->entry));
    return std::nullopt;
  }

  void Close(ui::CWnd* window) override { open_.erase(window); }

 private:
  pavento::CompanySession session_;
  const std::vector<Offered>& offered_;
  std::wstring company_, period_;
  std::vector<ui::web::Entry> entries_;
  std::map<ui::CWnd*, std::unique_ptr<ListWindow>> open_;
  bool running_ = false;
};

}  // namespace

PAVENTO_HELP(cmd_ui, {.name = "ui",
                      .group = ::pavento::Group::Tools,
                      .line = "shows the company's windows in a browser",
                      .options = "--db\tthe company database\n"
                                 "--port\tthe port on 127.0.0.1 (default: one the system picks)\n",
                      .example = "pavento ui --db firma.db\n",
                      .notes = "Prints the address to open (with the session's key); serves until stopped "
                               "(Ctrl+C). Only this computer can connect."});

PAVENTO_COMMAND(cmd_ui, "ui", "--db FILE [--port N]", "serves the company's windows to a browser on this computer") {
  auto o = pavento::parse_options(args, {"--db", "--port"}, {}, kUsage);
  pavento::require_options(o, {"--db"}, kUsage);
  const std::filesystem::path db = std::filesystem::absolute(o["--db"]);
  unsigned short port = 0;
  if (o.count("--port")) {
    const LONG p = pavento::parse_whole(o["--port"], "the port");
    if (p < 0 || p > 65535) throw pavento::usage_error("the port " + o["--port"] + " is not 0 to 65535");
    port = static_cast<unsigned short>(p);
  }
  pavento::open_database(db);  // bad input before anything is served
  pavento::check_settings();
  // The modules registered, as any command that needs them.
  pavento::make_module_object(CLSID_CoWyplatySvc, IID_IUnknown, "registering the modules");
  const std::vector<Offered> offered = OfferedWindows(db);

  // Ctrl+C and a terminating signal end the serving.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  const std::filesystem::path help = host::help_page(L"index").parent_path();
  ui::web::Server server(ui::web::ServerOptions{
      port, [&] { return std::make_unique<CompanyOffice>(db, offered); }, help});
  std::printf("pavento ui: %zu windows of %s at %s\n", offered.size(), db.string().c_str(), server.Address().c_str());
  std::fflush(stdout);
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stop, &sig);
    server.Stop();
  });
  server.Run();
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}
