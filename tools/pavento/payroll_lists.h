// What the commands that make payroll lists share (list add, payout, demo):
// the company's user and host instance, the modules' classes, and a list
// made through the list object.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/instance.h"
#include "platform/com/variant.h"
#include "platform/db/transaction.h"

namespace pavento {

// The company's first user signed in through the host instance; a company
// without a user gets its administrator (user 1), taken back by undo_user.
// In one transaction (Whole) everything the session writes, the user too,
// is one transaction on the instance's connection, begun before anything is
// read: another command's waits for it, and only commit() keeps it.
class CompanySession {
 public:
  // Reading: a session that keeps nothing it writes (its transaction is
  // always rolled back); on a database this process cannot write it opens
  // the file for reading only and signs in its first user (usage_error
  // when it has none).
  enum Mode { Steps, Whole, Reading };
  explicit CompanySession(const std::filesystem::path& file, Mode mode = Steps);
  ~CompanySession();
  CompanySession(const CompanySession&) = delete;
  CompanySession& operator=(const CompanySession&) = delete;

  IUnknown* provider() const { return static_cast<IPtxInstance*>(instance_.get()); }
  host::HostInstance& instance() const { return *instance_; }
  db::Connection& connection() const { return *connection_; }
  // The instance's connection, on which its objects write.
  db::Connection& instance_connection() const { return instance_->connection(); }
  LONG user() const { return user_; }
  // Closes the instance and takes away the user made for the session; in one
  // transaction, rolls all of it back.
  void undo_user();
  // Commits the session's transaction (Whole) and closes the instance.
  void commit();
  // Commits what the session wrote but the user made for it (Whole).
  void commit_without_user();
  void close() { instance_.reset(); }

 private:
  com::ComPtr<db::Connection> connection_;
  std::optional<db::TransactionScope> whole_;
  com::ComPtr<host::HostInstance> instance_;
  LONG user_ = 0;
  bool made_user_ = false;
};

// A business object of the modules by its class id; the modules are
// registered first when the class is not. runtime_error naming what.
com::ComPtr<IPtxItem> make_module_item(REFCLSID clsid, const char* what);
// The same for any interface of the class (held as its IUnknown).
com::ComPtr<IUnknown> make_module_object(REFCLSID clsid, REFIID iid, const char* what);

// The failure of an object's step as one text: its error entries, one a
// line, else its error information, else the code.
std::string failure_text(const char* what, HRESULT hr);

struct NewPayrollList {
  DATE month = 0;  // any day of the month
  std::wstring name, number;
  DATE pay = 0;    // 0: the month's last day
  com::Variant category;  // empty: none
};

// Makes and saves a payroll list through the list object, its transfer dates
// the day codes of a new list template against the pay date. usage_error
// with the object's messages for what it refuses (a pay date outside the
// month's window, a number of another list), runtime_error when the save
// fails. The list's id.
LONG add_payroll_list(IUnknown* provider, const NewPayrollList& list);

// "2024-02-29".
std::string day_text(DATE day);

// pavento list sums (list_sums.cpp): the list's sums, or one amount split
// over cost centres and orders, as tab-separated rows under a header.
int list_sums(const std::vector<std::string>& args);

}  // namespace pavento
