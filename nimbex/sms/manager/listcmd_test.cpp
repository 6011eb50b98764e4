// The SMS list windows' row commands over chosen rows, and the recipients'
// host objects with their phone numbers.
#include <gtest/gtest.h>

#include <memory>

#include "host/payroll/components.h"
#include "host/sync/objects.h"
#include "host/tags/objects.h"
#include "nimbex/sms/manager/listcmd.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/driver.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;

// A grid whose chosen rows are given.
class ChosenRows final : public CBaseCnt {
 public:
  HRESULT GetSelectedRowIDs(std::vector<LONG>& ids) const override {
    ids = rows;
    return S_OK;
  }
  std::vector<LONG> rows;
};

// A list service that records its refresh switches and what the mark was
// meanwhile.
class Service final : public com::Object<IPtxRefresh> {
 public:
  // Keeps the switches in order, so a test can tell that refresh went off before it came on again.
  // A guarded command leaves exactly FALSE, TRUE.
  HRESULT SetAutoRefresh(BOOL on) override {
    switches.push_back(on);
    return S_OK;
  }
  HRESULT ObjectChanged(REFCLSID, LONG, VARIANT) override { return S_OK; }
  std::vector<BOOL> switches;
};

// Sets up a command context over a fake grid, a fake list service and the gateway's database.
// Window and site stay null, so messages go through the running instance, whose sink shown()
// reads.
class SmsListCommandTest : public testing::SmsGatewayTest {
 protected:
  void SetUp() override {
    // The message and manager classes are offered before the commands run, because those create
    // both by class id through CoCreateInstance.
    UseSmsMessages();
    UseSmsManager();
    SmsGatewayTest::SetUp();
    classes_ = register_classes_in_process();
    service = com::make<Service>();
    context.grid = &grid;
    context.running = &running;
    context.service = service.get();
  }
  void TearDown() override {
    for (DWORD c : classes_) com::revoke_class(c);
    SmsGatewayTest::TearDown();
  }
  LONG add(LONG status) {
    // Ids start at 5001 and grow by one, so 4999 is never given out here and can stand for a
    // message that is gone.
    const LONG id = scalar(L"SELECT COALESCE(MAX(smsm_Id), 5000) + 1 FROM sms_Messages WHERE smsm_Id > 5000");
    exec(L"INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_Resend, "
         L"smsm_Diacritics, smsm_Flash, smsm_CheckStatusCount, smsm_MinuteDiffCheckSend, smsm_TariffId, "
         L"smsm_Characters, smsm_Parts, smsm_CreatorId, smsm_Created) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(status) + L", N'Tekst', N'600100200', 0, 0, 0, 0, 0, 1, 5, 1, 1, "
         L"'2026-12-18 09:00:00')");
    return id;
  }
  LONG status(LONG id) { return scalar(L"SELECT smsm_CurrentStatus FROM sms_Messages WHERE smsm_Id = " + std::to_wstring(id)); }
  LONG count() { return scalar(L"SELECT COUNT(*) FROM sms_Messages"); }
  std::vector<std::wstring> shown() {
    std::vector<std::wstring> out;
    for (const auto& m : instance->sink().messages()) out.push_back(m.title + L": " + m.text);
    // Emptying the sink makes each call return only what was shown since the previous one; a later
    // check is not disturbed by earlier messages.
    instance->sink().clear();
    return out;
  }

  ChosenRows grid;
  bool running = false;
  ComPtr<Service> service;
  SmsListCommandContext context;
  std::vector<DWORD> classes_;
};

// The same operation is run over one row, two rows and none. The single row must leave no summary
// and no refresh switches, since it does not go through the manager.
TEST_F(SmsListCommandTest, OneRowGoesThroughTheMessageSeveralThroughTheManagerUnderTheGuard) {
  const LONG a = add(sms::Draft), b = add(sms::Draft), c = add(sms::Draft);
  grid.rows = {a};
  EXPECT_EQ(RunSmsListCommand(context, &ISMS::SubmitMessage, &ISMSManager::SubmitSpecificMessages), S_OK);
  EXPECT_EQ(status(a), sms::PendingSend);
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(service->switches.empty());  // no guard for one row
  EXPECT_FALSE(running);

  grid.rows = {b, c};
  EXPECT_EQ(RunSmsListCommand(context, &ISMS::SubmitMessage, &ISMSManager::SubmitSpecificMessages), S_OK);
  EXPECT_EQ(status(b), sms::PendingSend);
  EXPECT_EQ(status(c), sms::PendingSend);
  // Both drafts were passed on, so the manager counts 2 of 2, and the guard around it has switched
  // refresh off and on once.
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"Informacja: Przekazano do wysyłki 2 z 2 wiadomości."});
  EXPECT_EQ(service->switches, (std::vector<BOOL>{FALSE, TRUE}));
  EXPECT_FALSE(running);

  grid.rows = {};
  EXPECT_EQ(RunSmsListCommand(context, &ISMS::WithdrawMessage, &ISMSManager::WithdrawSpecificMessages), S_OK);
  // With nothing chosen the command must not reach back to an earlier row: the message submitted
  // first is still waiting to be sent.
  EXPECT_EQ(status(a), sms::PendingSend);
  EXPECT_TRUE(shown().empty());
}

// Covers an error raised while loading, shown once by Command, and the missing account, which must
// stay silent on both the single and the collective path.
TEST_F(SmsListCommandTest, FailuresAreShownButNotTheMissingAccountAndTheMarkIsClearedOnEveryPath) {
  // A message that is gone: the load's error is shown and returned.
  grid.rows = {4999};
  HRESULT hr = RunSmsListCommand(context, &ISMS::SubmitMessage, &ISMSManager::SubmitSpecificMessages);
  EXPECT_LT(hr, 0);
  auto messages = shown();
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 tests only the start of the text, so the check holds the title and
  // leaves the wording of the load error free.
  EXPECT_EQ(messages[0].rfind(L"Informacja: ", 0), 0u);
  EXPECT_FALSE(running);

  // Without the customer account: the window tells, the command does not.
  exec(L"DELETE FROM ca_ClientAccountParams");
  const LONG a = add(sms::PendingSend), b = add(sms::PendingSend);
  grid.rows = {a};
  EXPECT_EQ(RunSmsListCommand(context, &ISMS::SendMessage, &ISMSManager::SendSpecificMessages),
            static_cast<HRESULT>(0x800418CCL));
  grid.rows = {a, b};
  EXPECT_EQ(RunSmsListCommand(context, &ISMS::SendMessage, &ISMSManager::SendSpecificMessages),
            static_cast<HRESULT>(0x800418CCL));
  // Read after both calls: neither the single failure in Told nor the manager's summary may have
  // put a message in the sink.
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(status(a), sms::PendingSend);
  EXPECT_FALSE(running);
  // One pair for two commands, as only the second had several rows. The refresh must come back on
  // even though the operation failed.
  EXPECT_EQ(service->switches, (std::vector<BOOL>{FALSE, TRUE}));
}

// Goes through a refused and an accepted question for two rows and then the single row's own
// confirmation, checking the number of stored messages after each.
TEST_F(SmsListCommandTest, DeletingAsksOnceForOneRowAndWithTheCountForSeveral) {
  const LONG a = add(sms::Draft), b = add(sms::Draft), c = add(sms::Draft);
  const LONG before = count();
  {
    ui::ScriptDriver script;
    // The count in brackets is enough to recognise the question. After the No nothing is deleted,
    // no summary appears and the guard was never taken.
    script.Answer(IDNO, L"(2)");
    ui::DriverScope scope(script);
    grid.rows = {a, b};
    EXPECT_EQ(DeleteSelectedSmsMessages(context), S_OK);
    EXPECT_TRUE(script.TakeFailures().empty());
  }
  EXPECT_EQ(count(), before);
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(service->switches.empty());
  {
    ui::ScriptDriver script;
    // The question is answered first and the summary after it, in the order in which the command
    // shows them. The summary is also checked through the sink below.
    script.Answer(IDYES, L"Czy chcesz usunąć wybrane pozycje (2) ?").Answer(IDOK, L"Usunięto 2 z 2");
    ui::DriverScope scope(script);
    EXPECT_EQ(DeleteSelectedSmsMessages(context), S_OK);
    EXPECT_TRUE(script.TakeFailures().empty());
  }
  EXPECT_EQ(count(), before - 2);
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"Informacja: Usunięto 2 z 2 wiadomości."});
  EXPECT_EQ(service->switches, (std::vector<BOOL>{FALSE, TRUE}));
  {
    ui::ScriptDriver script;
    // One row brings up the message's own confirmation and not the question with a count, and no
    // summary follows it.
    script.Answer(IDYES, L"Czy na pewno usunąć");
    ui::DriverScope scope(script);
    grid.rows = {c};
    EXPECT_EQ(DeleteSelectedSmsMessages(context), S_OK);
    EXPECT_TRUE(script.TakeFailures().empty());
  }
  EXPECT_EQ(count(), before - 3);
  EXPECT_FALSE(running);
}

// Registers the host's tag, institution, payroll and sync classes, which together offer every
// class in the table of recipient kinds, and revokes each by its cookie at the end.
class SmsRecipientObjectTest : public testing::SmsGatewayTest {
 protected:
  void SetUp() override {
    SmsGatewayTest::SetUp();
    for (DWORD c : host::tags::register_tag_objects()) cookies.push_back(c);
    cookies.push_back(host::tags::register_party_institution());
    for (DWORD c : host::payroll::register_payroll_classes()) cookies.push_back(c);
    for (DWORD c : host::sync::register_objects()) cookies.push_back(c);
  }
  void TearDown() override {
    for (DWORD c : cookies) com::revoke_class(c);
    SmsGatewayTest::TearDown();
  }
  // The argument order differs from the column order: type goes to adr_TypAdresu and objectType to
  // adr_TypObiektu, although the insert lists the object type first. Swapped arguments would still
  // insert without complaint.
  void address(LONG id, LONG object, LONG type, LONG objectType) {
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(object) + L", " + std::to_wstring(objectType) + L", " +
         std::to_wstring(type) + L", N'A')");
  }
  // Each number is built from the phone's id to be distinct and nine digits long: id 100 gives
  // 600101100.
  void phone(LONG id, LONG address) {
    exec(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer) VALUES (" + std::to_wstring(id) + L", " +
         std::to_wstring(address) + L", N'60010" + std::to_wstring(1000 + id) + L"')");
  }
  std::vector<DWORD> cookies;
};

TEST_F(SmsRecipientObjectTest, EachKindGivesItsObjectWithTheAddressAndPhonesOfItsAddressType) {
  exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (10, N'K')");
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (10, N'Jan', N'Pracowity')");
  exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol) VALUES (10, N'US')");
  exec(L"INSERT INTO pd_Wspolnik (pw_Id, pw_Imie, pw_Nazwisko) VALUES (10, N'Anna', N'Wspólna')");
  exec(L"INSERT INTO kh_Pracownik (pk_Id, pk_IdKh, pk_Imie, pk_Nazwisko) VALUES (10, 10, N'Marek', N'Nowak')");
  exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko) VALUES (10, N'ewa', N'Ewa', N'L')");
  // Every party is number 10; each has its address with two phones, and one
  // more phone on an address of another type that must not show.
  struct Case {
    // What goes into the address row, then the two data set numbers that CreateRecipientObject
    // must answer. Address type and object type are kept apart because they differ for kinds 1 and
    // 2.
    LONG kind, addressType, objectType, first, phones;
  };
  // The payroll's employee reads its address by adr_TypObiektu 1.
  const Case cases[] = {{1, 1, 0, 1, 3}, {2, 3, 1, 1, 8}, {3, 5, 5, 1, 2},
                        {4, 6, 6, 1, 2}, {5, 12, 12, 1, 2}, {6, 15, 15, 2, 3}};
  LONG tel = 100;
  // The address ids are the kinds times ten, 10 to 60, and the phones run from 100 to 111, two for
  // each address. The later checks find the expected address again by the same product.
  for (const Case& c : cases) {
    address(c.kind * 10, 10, c.addressType, c.objectType);
    phone(tel++, c.kind * 10);
    phone(tel++, c.kind * 10);
  }
  // Belongs to the same number 10 but to an address type that none of the cases uses. An object
  // that looked up addresses by owner alone would return this row too.
  address(99, 10, 2, 2);
  phone(tel++, 99);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ComPtr<IPtxItem> item;
    // -5 is no data set number, so it shows whether the outputs were written at all.
    LONG first = -5, phones = -5;
    CreateRecipientObject(c.kind, std::addressof(item), &first, &phones);
    ASSERT_TRUE(item);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(phones, c.phones);
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
    ASSERT_EQ(item->Load(factory.get(), Variant(int32_t{10})), S_OK) << com::to_utf8(com::take_error_description());
    ComPtr<IPtxData> data = item.query<IPtxData>();
    ComPtr<IUnknown> unk;
    ASSERT_EQ(data->GetRecordset(first, unk.put()), S_OK) << com::to_utf8(com::take_error_description());
    auto address_rows = unk.query<db::Recordset>();
    // Seven inserted addresses carry the owner 10; the object must pick the single one of its own
    // type.
    ASSERT_EQ(address_rows->RecordCount(), 1);
    EXPECT_EQ(address_rows->Fields()->Item(L"adr_Id")->Value().to_long(), c.kind * 10);
    ASSERT_EQ(data->GetRecordset(phones, unk.put()), S_OK) << com::to_utf8(com::take_error_description());
    auto phone_rows = unk.query<db::Recordset>();
    // Exactly two phones, both on the object's own address, proves that the data set number in the
    // table leads to phones and not to some other rows of that class.
    ASSERT_EQ(phone_rows->RecordCount(), 2);
    for (phone_rows->MoveFirst(); !phone_rows->EndOfFile(); phone_rows->MoveNext())
      EXPECT_EQ(phone_rows->Fields()->Item(L"tel_IdAdresu")->Value().to_long(), c.kind * 10);
  }
  // The values just outside 1 to 6 and a negative one must create nothing and leave the outputs
  // untouched, without raising an error.
  for (LONG kind : {0, 7, -1}) {
    ComPtr<IPtxItem> item;
    LONG first = -5, phones = -5;
    CreateRecipientObject(kind, std::addressof(item), &first, &phones);
    EXPECT_FALSE(item);
    EXPECT_EQ(first, -5);
    EXPECT_EQ(phones, -5);
  }
}

}  // namespace
}  // namespace nimbex
