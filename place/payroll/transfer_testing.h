// Test fixture of the bank transfers: payouts and bills calculated for real,
// the host's bank transfer component registered and writing its files into
// a folder of the test's own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/transfer/transfer.h"
#include "place/payroll/payroll_testing.h"

namespace vedor::payroll::testing {

class TransferFixture : public CalculatedPayrollFixture {
 protected:
  // name: the folder's, pavento-<name>-<process>-<test>.
  explicit TransferFixture(std::string name) : name_(std::move(name)) {}

  static void SetUpTestSuite() {
    CalculatedPayrollFixture::SetUpTestSuite();
    transfer_cookie = host::transfer::register_bank_transfer();
  }
  static void TearDownTestSuite() {
    com::revoke_class(transfer_cookie);
    CalculatedPayrollFixture::TearDownTestSuite();
  }
  static inline DWORD transfer_cookie = 0;

  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("pavento-" + name_ + "-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    host::transfer::set_folder(folder);
    host::transfer::clear_record();
    host::transfer::clear_failures();
  }
  void TearDown() override {
    host::transfer::clear_failures();
    host::transfer::set_folder({});
    std::filesystem::remove_all(folder);
    CalculatedPayrollFixture::TearDown();
  }

  // A primary bank account of the owner (kind: the owner's object type).
  void account(LONG id, LONG kind, LONG owner, const wchar_t* number, const wchar_t* status = L"N") {
    connection->Execute(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, "
                        L"rb_Status) VALUES (?, ?, ?, ?, 1, ?)",
                        {com::Variant(int32_t{id}), com::Variant(int32_t{owner}), com::Variant(int32_t{kind}),
                         com::Variant(number), com::Variant(status)});
  }

  std::filesystem::path folder;

 private:
  std::string name_;
};

}  // namespace vedor::payroll::testing
