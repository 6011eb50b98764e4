/*
 * Opens a company database for one command and creates payroll lists in it through the module's
 * objects. CompanySession holds the connection, the transaction if the mode has one, the user and
 * the host instance; the instance is always let go before the transaction ends. A command works
 * through the session and then commits, undoes, or just lets it be destroyed. Objects come from
 * make_module_object, which registers the modules the first time a class is not found.
 */
#include "tools/pavento/payroll_lists.h"

#include <algorithm>

#include "base/object/errorlist.h"
#include "host/data/instance_part.h"
#include "host/payroll/sql.h"
#include "payroll/components/probes.h"
#include "payroll/lists/faces.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/settings/settings.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "varimo/dates.h"
#include "varimo/messages.h"

namespace pavento {

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

// The object's error entries, one a line; empty when it has none.
std::wstring entries_of(IUnknown* object) {
  ComPtr<IPtxObjectErrors> errors;
  std::vector<PTX_OBJECT_ERROR_INFO> entries;
  HRESULT result = S_OK;
  // A null object, one without the interface and a failed read all give an empty text;
  // add_payroll_list then reports the HRESULT instead.
  if (!object || FAILED(object->QueryInterface(IID_IPtxObjectErrors, errors.put_void())) ||
      FAILED(errors->GetErrorEntries(&entries, &result)))
    return {};
  std::wstring t;
  for (const auto& e : entries) t += (t.empty() ? L"" : L"\n") + e.strMessage;
  return t;
}

// Reads a day code from the first row set of the template; an empty or null column counts as 0.
LONG day_code(IPtxData& templ, const wchar_t* column) {
  ComPtr<IUnknown> unk;
  com::throw_if_failed(templ.GetRecordset(0, unk.put()));
  const Variant v = unk.query<db::Recordset>()->Fields()->Item(column)->Value();
  return v.is_empty_or_null() ? 0 : v.to_long();
}

}  // namespace

CompanySession::CompanySession(const std::filesystem::path& file, Mode mode)
    : connection_(open_database(file, mode == Reading ? Access::Read : Access::Write)) {
  check_settings();
  // A file that cannot be written gets neither a transaction nor a new user, so a user must
  // already be there. COALESCE turns the null MIN of an empty table into 0, which the test below
  // relies on.
  if (mode == Reading && !writable(file)) {
    user_ = hp::integer(hp::open_rows(*connection_, L"SELECT COALESCE(MIN(hus_Id), 0) AS id FROM host_Uzytkownik"), L"id");
    if (user_ == 0)
      throw usage_error(file.string() + " has no user, and a read-only database cannot be given one");
    host::data::install();
    instance_ = host::HostInstance::Open(file, user_, connection_);
    return;
  }
  // Reading on a writable file also runs in a transaction, so that a user added below disappears
  // unless the command commits. The third kind of session has none, and its insert stands at once.
  if (mode == Whole || mode == Reading) {
    // Another command's transaction is waited for, however long its payout.
    connection_->BusyTimeout(std::max<LONG>(connection_->BusyTimeout(), 60000));
    write_records([&] { whole_.emplace(*connection_); });
  }
  // One statement: two sessions at once never both make the user.
  LONG made = 0;
  write_records([&] {
    connection_->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) SELECT 1, N'admin', "
                         L"N'Administrator' WHERE NOT EXISTS (SELECT 1 FROM host_Uzytkownik)",
                         &made, db::adExecuteNoRecords);
  });
  // Set only when this session inserted the row. undo_user and commit_without_user rely on it, so
  // that they never delete a user who was there before.
  made_user_ = made > 0;
  user_ = hp::integer(hp::open_rows(*connection_, L"SELECT MIN(hus_Id) AS id FROM host_Uzytkownik"), L"id");
  host::data::install();
  // With a transaction the instance must share the connection: on another one it would not see the
  // uncommitted user, and its writes would fall outside the transaction.
  instance_ = whole_ ? host::HostInstance::Open(file, user_, connection_) : host::HostInstance::Open(file, user_);
}

// The instance goes first because it may still use the connection the transaction runs on. A
// transaction not committed by now is rolled back.
CompanySession::~CompanySession() {
  instance_.reset();
  whole_.reset();
}

// Rolling back takes the user along with everything else; without a transaction the row is deleted
// by itself. The session has no instance afterwards, so no work can follow.
void CompanySession::undo_user() {
  instance_.reset();
  if (whole_) {
    whole_->Rollback();
    whole_.reset();
  } else if (made_user_) {
    connection_->Execute(L"DELETE FROM host_Uzytkownik WHERE hus_Id = 1", nullptr, db::adExecuteNoRecords);
  }
  made_user_ = false;
}

// The delete has to run before the commit, so that the transaction stores the command's work and
// the removal of the user together.
void CompanySession::commit_without_user() {
  instance_.reset();
  if (made_user_)
    write_records([&] {
      connection_->Execute(L"DELETE FROM host_Uzytkownik WHERE hus_Id = 1", nullptr, db::adExecuteNoRecords);
    });
  made_user_ = false;
  commit();
}

// Without a transaction this only drops the instance. If Commit throws, whole_ stays set and the
// destructor ends the transaction.
void CompanySession::commit() {
  instance_.reset();
  if (whole_) write_records([&] { whole_->Commit(); });
  whole_.reset();
}

// Takes the pending COM error description, so call it straight after the failing call. Payout puts
// a saved one back with SetErrorInfo first.
std::string failure_text(const char* what, HRESULT hr) {
  return std::string(what) + ": " + reason_text(com::take_error_description(), hr);
}

ComPtr<IUnknown> make_module_object(REFCLSID clsid, REFIID iid, const char* what) {
  ComPtr<IUnknown> item;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, item.put_void());
  // Only an unregistered class leads to registration; any other failure goes straight to the check
  // at the end.
  if (hr == REGDB_E_CLASSNOTREG) {
    // Every module in one locked write of the settings, looked at again under
    // the lock: a process registering them at once is waited for, and none
    // sees a part of the registration.
    try {
      settings::Batch batch(settings::store());
      // Another process may have finished registering while this one waited for the lock; then the
      // class is found here and the modules are not registered again.
      hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, item.put_void());
      if (hr == REGDB_E_CLASSNOTREG) {
        for (const auto& module : module_files())
          if (FAILED(hr = com::register_server(module)))
            throw std::runtime_error(failure_text("registering the modules", hr));
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, item.put_void());
      }
      // Reached only if each module registered. A failure in the loop throws past it, and the
      // batch ends without a commit.
      batch.commit();
    } catch (const settings::error& e) {
      throw std::runtime_error(std::string("registering the modules: ") + e.what());
    }
  }
  if (FAILED(hr)) throw std::runtime_error(failure_text(what, hr));
  return item;
}

ComPtr<IPtxItem> make_module_item(REFCLSID clsid, const char* what) {
  return make_module_object(clsid, IID_IPtxItem, what).query<IPtxItem>();
}

std::string day_text(DATE day) { return com::to_utf8(com::date_to_iso(day).substr(0, 10)); }

// Fills a new list object, has it checked and saves it, then returns its id. Nothing is saved
// until the pay day and Validate have both passed. A broken payroll rule is a usage_error, other
// failures a runtime_error.
LONG add_payroll_list(IUnknown* provider, const NewPayrollList& in) {
  auto item = make_module_item(payroll::lists::CLSID_CoListaPlacPQV, "creating a payroll list");
  HRESULT hr = item->New(provider, Variant());
  if (FAILED(hr)) throw std::runtime_error(failure_text("a new payroll list", hr));
  // The transfer days of a new template.
  auto templ = make_module_item(payroll::lists::CLSID_CoSzablonLP, "creating a payroll-list template");
  if (FAILED(hr = templ->New(provider, Variant())))
    throw std::runtime_error(failure_text("a new payroll-list template", hr));
  auto days = templ.query<IPtxData>();
  // A pay day of 0 means none was given: a list for January 2026 is then paid on 2026-01-31. Both
  // transfer days below are counted from this day, so it has to be settled first.
  const DATE pay = in.pay ? in.pay : GetDateOnly(GDO_MONTH_LAST, in.month);
  const DATE contributions = payroll::DateFromDayCode(pay, day_code(*days, L"slp_DataPrzekazaniaSkladek"));
  const DATE advances = payroll::DateFromDayCode(pay, day_code(*days, L"slp_DataPrzekazaniaZaliczek"));

  auto list = item.query<IListaPlacDane>();
  auto face = item.query<IListaPlacPQV>();
  if (!list || !face) throw std::runtime_error("the payroll list gives no IListaPlacDane");
  com::Bstr name(in.name), number(in.number);
  // The braces make the setters run from left to right, and all of them have run before the loop
  // looks at the first result.
  for (HRESULT r : {list->put_Miesiac(in.month), list->put_DataWyplaty(pay), list->put_DataSkladek(contributions),
                    list->put_DataZaliczek(advances), list->put_Tytul(name.get()), list->put_Numer(number.get()),
                    list->put_IdKategorii(in.category.is_empty() ? Variant::null() : in.category),
                    list->put_Automatyczna(0)})  // typed by hand, not automatic
    if (FAILED(r)) throw std::runtime_error(failure_text("filling the payroll list", r));
  DATE from = 0, to = 0;
  // Asked before Validate because this call also hands back the allowed period, which the message
  // shows as "first .. last". Other results go on to Validate.
  if (face->CzyDataWyplatyWDozwolonymOkresie(&from, &to) == payroll::PAY_E_PAYDATEWINDOW)
    throw usage_error(com::to_utf8(varimo::message_text(payroll::PAY_E_PAYDATEWINDOW)) + " (" + day_text(from) +
                      " .. " + day_text(to) + ")");
  hr = item->Validate();
  if (FAILED(hr)) {
    // Error entries mean the list's data was refused, which is the user's to correct; without them
    // the HRESULT is all there is to report.
    const std::wstring entries = entries_of(item.get());
    if (!entries.empty()) throw usage_error(com::to_utf8(entries));
    throw std::runtime_error(failure_text("validating the payroll list", hr));
  }
  if (FAILED(hr = item->Save())) throw std::runtime_error(failure_text("saving the payroll list", hr));
  // The id is read after Save, from the same object, so no query has to look for the new row.
  Variant id;
  if (FAILED(hr = item.query<IPtxData>()->GetId(&id))) throw std::runtime_error(failure_text("the list's id", hr));
  return id.to_long();
}

}  // namespace pavento
