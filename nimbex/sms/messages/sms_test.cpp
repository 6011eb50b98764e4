/*
 * Checks the SMS message object on its own, before anything is loaded or saved. A small holder
 * keeps one reference to a new object for the length of a test. One test reads the table, rights
 * and initial state that the object is set up with, and the other hands it services with different
 * class ids and reads back which list it came from.
 */
#include "nimbex/sms/messages/sms.h"

#include <gtest/gtest.h>

#include "base/object/custom.h"
#include "nimbex/sms/messages/message_testing.h"
#include "platform/com/object.h"

namespace nimbex {
namespace {

// A message made as the module makes it; the object itself.
struct Made {
  // Takes the one reference that the destructor gives back. Copying is forbidden because two
  // holders would release it twice.
  Made() : sms(new CPtxComObject<CCoSMS>()) { sms->AddRef(); }
  ~Made() { sms->Release(); }
  Made(const Made&) = delete;
  CCoSMS* sms;
};

using FakeService = testing::ListServiceStub;

TEST(SmsMessage, TheSetUpOfANewMessage) {
  Made m;
  CCoSMS* sms = m.sms;
  ASSERT_NE(sms, nullptr);
  ASSERT_EQ(sms->GetDataSetCount(), 1);
  const PTX_TABLE_DESCRIPTOR& d = sms->GetTableDescriptor(0);
  EXPECT_STREQ(d.alias, L"Wiadomości");
  EXPECT_STREQ(d.table, L"sms_Messages");
  EXPECT_STREQ(d.key, L"smsm_Id");
  EXPECT_STREQ(d.columns, L"*");
  EXPECT_EQ(sms->GetImageIds()[3], 9812);
  // The operations the rights check asks the host: add, edit, delete, show.
  const LONG rights[] = {9810, 9811, 9813, 9812, 0};
  // The fifth index lies past the four operations and gives 0.
  for (LONG i = 0; i < 5; ++i) EXPECT_EQ(sms->GetOperationRightId(i), rights[i]) << i;
  for (const com::Variant* v : {&sms->RememberedClientId(), &sms->RememberedAddressId(), &sms->RememberedClientType()})
    EXPECT_EQ(v->vt, VT_EMPTY);
  EXPECT_TRUE(sms->StampSwitch());
  EXPECT_FALSE(sms->RecipientRemembered());
  CLSID clsid{};
  EXPECT_EQ(sms->GetClassId(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoSMS);
}

TEST(SmsMessage, TheListItComesFrom) {
  struct Case {
    CLSID service;
    LONG kind;
  };
  const Case cases[] = {{CLSID_CoSMSDraftsSvc, kSmsFromDrafts},
                        {CLSID_CoSMSOutboxSvc, kSmsFromOutbox},
                        {CLSID_CoSMSSentSvc, kSmsFromSent},
                        {CLSID_CoSMS, kSmsFromNone}};
  Made m;
  CCoSMS* sms = m.sms;
  ASSERT_NE(sms, nullptr);
  EXPECT_EQ(sms->GetSmsSourceKind(), kSmsFromNone);  // made outside the lists
  // One object goes through all the cases, so each service replaces the one before. The last class
  // id belongs to no list and must bring the kind back to none.
  for (const Case& c : cases) {
    com::ComPtr<FakeService> s(new FakeService(c.service));
    sms->SetSourceService(s.get());
    EXPECT_EQ(sms->GetSmsSourceKind(), c.kind);
  }
  sms->SetSourceService(nullptr);
  EXPECT_EQ(sms->GetSmsSourceKind(), kSmsFromNone);
}

}  // namespace
}  // namespace nimbex
