// The running host instance: the object the host hands to the modules. It
// answers IPtxInstance, the user information (IHostUserInfo), the product
// (IHostProduct), IPtxSkin, IPtxPayrollPeriod, IPtxProgress, the notices
// to the user (IHostUserNotify), the users'
// saved grid filters (IHostSavedFilters, offered at first) and, when
// offered, the rights bypass (IHostRightsBypass). Its write connection and
// read connection are open on one company database; rights, switches,
// parameter records, the product, the payroll period, users and skin values
// come from the host tables of that database.
//
// The data provider (IPtxDataFactory) is a part of the instance made by the
// maker set with set_data_provider_maker: see InstancePart. Without a maker
// the instance answers E_NOINTERFACE for IPtxDataFactory. The interfaces
// that tell the provider's kind of company follow the product profile: see
// host/provider_faces.h.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/itf/itf.h"
#include "host/progress.h"
#include "host/sink.h"
#include "host/window.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

namespace host {

class HostInstance;

// A part of the instance that answers interfaces of its own for it (the data
// provider). It is the same COM object as the instance: its QueryInterface,
// AddRef and Release go to the instance, so a client holding one of its
// interfaces holds the instance, and QueryInterface for IUnknown on it gives
// the instance's. The instance makes it once, when it opens, asks it for
// every interface the instance does not answer itself, and destroys it with
// itself. Derive from InstancePartOf<Interfaces...>:
//
//   class DataProvider : public host::InstancePartOf<IPtxDataFactory> {
//    public:
//     using InstancePartOf::InstancePartOf;
//     HRESULT GetConnection(IUnknown** c) override { ... instance().connection() ... }
//   };
//   host::set_data_provider_maker([](host::HostInstance& i) { return std::make_unique<DataProvider>(i); });
class InstancePart {
 public:
  explicit InstancePart(HostInstance& instance) : instance_(instance) {}
  virtual ~InstancePart() = default;
  InstancePart(const InstancePart&) = delete;
  InstancePart& operator=(const InstancePart&) = delete;

  // The part's interface for riid, with no reference added; null when none.
  virtual IUnknown* find(REFIID riid) = 0;
  HostInstance& instance() const { return instance_; }

 protected:
  IUnknown* outer() const;

 private:
  HostInstance& instance_;
};

template <class... Itfs>
class InstancePartOf : public InstancePart, public Itfs... {
 public:
  using InstancePart::InstancePart;
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return outer()->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return outer()->AddRef(); }
  ULONG Release() override { return outer()->Release(); }
  IUnknown* find(REFIID riid) override {
    void* p = nullptr;
    if (riid == IID_IUnknown) return nullptr;
    (com::detail::find_interface<Itfs>(this, riid, &p) || ...);
    return static_cast<IUnknown*>(p);
  }
};

// Makes the data provider of an instance; called once by each instance as it
// opens. The maker is the process's: set it before instances are opened; an
// empty one clears it.
using DataProviderMaker = std::function<std::unique_ptr<InstancePart>(HostInstance& instance)>;
void set_data_provider_maker(DataProviderMaker maker);

// A change notification as the instance received it (slot 5).
struct ChangeNotice {
  CLSID objectClass;
  LONG kind;
  com::Variant id;
};

// A right, switch or feature the instance was asked about.
struct RightAsked {
  LONG kind;    // RightKind: 0 operation, 1 function or switch, 2 feature
  LONG number;
  bool refused;
  bool told;    // slot 13 or 16: the user was told
};

// A component-state notification (NotifyComponentState).
struct ComponentState {
  CLSID component;
  com::Variant state;
};

class HostInstance
    : public com::Object<IPtxInstance, IHostUserInfo, IHostProduct, IPtxSkin, IPtxPayrollPeriod, IPtxProgress,
                         IHostRightsBypass, IHostSavedFilters, IHostUserNotify, IHostCalculatorDay,
                         com::SupportErrorInfo<IPtxInstance, IHostUserInfo, IHostProduct, IPtxSkin,
                                               IPtxPayrollPeriod, IPtxProgress, IHostRightsBypass,
                                               IHostSavedFilters, IHostUserNotify>> {
 public:
  // Opens the instance on a company database file for a user of
  // host_Uzytkownik. Throws com::com_error: the data layer's failure to open
  // the file, E_ACCESSDENIED for a user the table does not hold.
  static com::ComPtr<HostInstance> Open(const std::filesystem::path& database, LONG user);
  // The same on a connection already open on that database (its open
  // transaction, if any, is the instance's too).
  static com::ComPtr<HostInstance> Open(const std::filesystem::path& database, LONG user,
                                        com::ComPtr<db::Connection> connection);
  ~HostInstance() override;

  // The connections of the instance: writing and reading (one connection,
  // so reads see the instance's own uncommitted rows). The data provider
  // hands out these.
  db::Connection& connection() const { return *connection_; }
  db::Connection& connection_select() const { return *select_; }
  LONG user() const { return user_; }
  const std::filesystem::path& database() const { return database_; }

  MessageSink& sink() { return sink_; }
  HostWindow& window() { return *window_; }
  Progress& progress() { return progress_; }

  // List windows watching a class: each notification of that class (or of
  // GUID_NULL, which is every class) reaches them. Returns a cookie.
  DWORD watch(REFCLSID objectClass, IPtxRefresh* list);
  bool unwatch(DWORD cookie);
  const std::vector<ChangeNotice>& notices() const { return notices_; }
  const std::vector<RightAsked>& rights_asked() const { return asked_; }
  const std::vector<ComponentState>& component_states() const { return states_; }

  // The module that serves a list service's class in the current
  // composition, told by the window objects CreateWindowObject makes (none
  // at first: 0).
  void set_module_of(REFCLSID serviceClass, LONG moduleId) { modules_.push_back({serviceClass, moduleId}); }
  // Whether the instance answers IHostRightsBypass (off at first).
  void offer_rights_bypass(bool offer) { bypass_ = offer; }
  // Whether the instance answers IHostKeyRouting (off at first); the same
  // interface tells the extended payroll's windows of a host feature.
  void offer_key_routing(bool offer) { key_routing_ = offer; }
  // Whether the instance answers IHostSavedFilters (on at first).
  void offer_saved_filters(bool offer) { saved_filters_ = offer; }
  // Whether a user sits at the instance's windows (at first yes; not in a
  // service's process).
  void set_attended(bool attended) { attended_ = attended; }
  // The first open payroll month answered in place of host_OkresPlacowy's
  // row, for a session that works in one month it is given.
  void set_open_month(LONG year, LONG month) {
    open_month_ = true;
    open_year_ = year;
    open_month_number_ = month;
  }
  // The day a calculator payout takes as "now" (IHostCalculatorDay); 0 the clock.
  void set_calculator_day(DATE day) { calculator_day_ = day; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IPtxInstance
  HRESULT NotifyObjectsChanged(REFCLSID objectClass, LONG kind, VARIANT id) override;
  HRESULT GetDataObject(LONG kind, IUnknown** object) override;
  HRESULT GetParameterRecord(LONG kind, IUnknown** record) override;
  HRESULT QueryRight(LONG operation, BSTR* refusal) override;
  HRESULT ReportRefusedRight(LONG operation, HWND owner) override;
  HRESULT QueryFunction(LONG function, BSTR* refusal) override;
  HRESULT ReportRefusedFunction(LONG function, HWND owner) override;
  HRESULT GetIssuerId(LONG* id) override;
  HRESULT ShowMessage(BSTR title, BSTR text, HWND owner) override;
  HRESULT GetHostObject(IUnknown** object) override;
  HRESULT NotifyComponentState(REFCLSID component, LONG unused, VARIANT state) override;

  // IHostUserInfo
  HRESULT GetDatabaseName(BSTR* name) override;
  HRESULT GetUserId(LONG* id) override;
  HRESULT QueryFeature(LONG feature) override;

  // IHostProduct
  HRESULT IsERP(VARIANT_BOOL* erp) override;
  HRESULT IsPK(VARIANT_BOOL* pk) override;
  HRESULT GetFlagCount(LONG* count) override;
  HRESULT GetProgramDbVersion(BSTR* version) override;
  HRESULT HasProfileEntry(BSTR entry, VARIANT_BOOL* present) override;

  // IPtxSkin: the value of host_Skorka; E_INVALIDARG for a key it lacks.
  HRESULT GetValue(LONG key, LONG* value) override;

  // IPtxPayrollPeriod
  HRESULT GetFirstOpenMonth(LONG* year, LONG* month, VARIANT_BOOL* switchA, VARIANT_BOOL* switchB) override;
  HRESULT GetMonthInfo(LONG year, LONG month, VARIANT_BOOL* flag, LONG* year2, LONG* month2) override;

  // IPtxProgress
  HRESULT Open() override;
  HRESULT EndLast() override;
  HRESULT SetRange(BSTR label, LONG minimum, LONG maximum) override;
  HRESULT SetPosition(LONG position) override;
  HRESULT EndFirst() override;
  HRESULT SetCaption(BSTR caption, LONG flag) override;
  HRESULT EndSecond() override;
  HRESULT SetStepText(BSTR text) override;

  // IHostRightsBypass: 10 makes a window object for a list service.
  HRESULT CreateWindowObject(REFCLSID serviceClass, IUnknown** window) override;

  // IHostSavedFilters: the signed-in user's rows of host_FiltrZapisany.
  HRESULT GetSavedFilter(BSTR section, BSTR name, BSTR* condition) override;

  // IHostUserNotify: the notice is a balloon at the main window (in its
  // shown log).
  HRESULT NotifyUser(BSTR title, BSTR text) override;
  HRESULT HasUser(VARIANT_BOOL* attended) override;

  // IHostCalculatorDay
  HRESULT get_Dzien(DATE* day) override {
    if (!day) return E_INVALIDARG;
    *day = calculator_day_;
    return S_OK;
  }


  // Made by Open.
  HostInstance() = default;

 private:

  HRESULT ask(int kind, LONG number, BSTR* refusal, REFIID iid);
  HRESULT tell(int kind, LONG number, HWND owner);
  HRESULT record_of(LONG kind, IUnknown** record);
  bool product_flag(const wchar_t* column);

  std::filesystem::path database_;
  LONG user_ = 0;
  com::ComPtr<db::Connection> connection_;
  com::ComPtr<db::Connection> select_;
  com::ComPtr<HostWindow> window_;
  std::vector<std::pair<CLSID, LONG>> modules_;
  MessageSink sink_;
  Progress progress_;
  std::unique_ptr<InstancePart> part_;
  std::unique_ptr<InstancePart> faces_;
  bool bypass_ = false;
  bool saved_filters_ = true;
  bool key_routing_ = false;
  bool attended_ = true;
  bool open_month_ = false;
  LONG open_year_ = 0, open_month_number_ = 0;
  DATE calculator_day_ = 0;

  struct Watcher {
    DWORD cookie;
    CLSID objectClass;
    com::ComPtr<IPtxRefresh> list;
  };
  std::vector<Watcher> watchers_;
  DWORD next_cookie_ = 1;
  std::vector<ChangeNotice> notices_;
  std::vector<RightAsked> asked_;
  std::vector<ComponentState> states_;
};

}  // namespace host
