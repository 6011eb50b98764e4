// The fixture of the collective-sending tests: a company database with
// contractors, addresses, phones, documents and dues, the message and
// template objects served, the tag objects registered.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/tags/objects.h"
#include "nimbex/account/account_testing.h"
#include "nimbex/sms/collective/collective.h"
#include "nimbex/sms/messages/sms.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex::testing {

// Prepares what the collective-sending tests and the benchmark run on: the message and template
// classes, the account database and the tag objects. Small helpers insert one row each, and
// new_template with set_template_field builds a template in memory without the wizard. The helpers
// that run SQL need the database, so they belong between SetUp and TearDown.
class CollectiveTest : public AccountTest {
 protected:
  void SetUp() override {
    UseSmsMessages();
    UseSmsTemplates();
    AccountTest::SetUp();
    // The values kept here are what TearDown needs to revoke the tag classes, which it does before
    // the base is taken down.
    for (DWORD k : host::tags::register_tag_objects()) tags_.push_back(k);
  }
  void TearDown() override {
    for (DWORD k : tags_) com::revoke_class(k);
    AccountTest::TearDown();
  }
  void contractor(LONG id, const std::wstring& name) {
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie) VALUES (" + std::to_wstring(id) + L", N'K" +
         std::to_wstring(id) + L"', 3, N'" + name + L"')");
  }
  // The address belongs to its owner by number only; tests also add addresses whose owner has no
  // contractor row.
  void address(LONG id, LONG owner, LONG type, const std::wstring& name) {
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(owner) + L", 1, " + std::to_wstring(type) + L", N'" + name +
         L"')");
  }
  void phone(LONG id, LONG address, const std::wstring& number, bool sms, bool fax, bool primary) {
    exec(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS, tel_Faks, tel_Podstawowy) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(address) + L", N'" + number + L"', " + (sms ? L"1" : L"0") +
         L", " + (fax ? L"1" : L"0") + L", " + (primary ? L"1" : L"0") + L")");
  }
  // A new unsaved template with the content, as the content page leaves it.
  com::ComPtr<ISMSTemplate> new_template(const std::wstring& content) {
    com::ComPtr<ISMSTemplate> t;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to give
    // back a template.
    EXPECT_EQ(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, iid_of<ISMSTemplate>(), t.put_void()), S_OK);
    auto item = t.query<IPtxItem>();
    com::ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
    EXPECT_EQ(item->New(factory.get(), com::Variant::null()), S_OK);
    set_template_field(t.get(), L"smstt_Content", com::Variant(content));
    return t;
  }
  static void set_template_field(ISMSTemplate* t, const wchar_t* column, const com::Variant& value) {
    com::ComPtr<IPtxDataSet> data;
    ASSERT_EQ(t->QueryInterface(iid_of<IPtxDataSet>(), data.put_void()), S_OK);
    com::ComPtr<IUnknown> rs;
    ASSERT_EQ(data->GetRecordset(0, rs.put()), S_OK);
    // Changes the template's own record set in memory; the stored row stays as it was until the
    // template is saved.
    rs.query<db::Recordset>()->Fields()->Item(column)->Value(value);
  }
  LONG count(const std::wstring& sql) {
    auto rs = conn()->Execute(sql);
    // Reads the first column of the first row, so it can also fetch an id; the query must give a
    // row.
    return com::Variant(rs->Fields()->Item(LONG{0})->Value()).to_long();
  }

  std::vector<DWORD> tags_;
};

}  // namespace nimbex::testing
