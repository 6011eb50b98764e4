// The SMS template object over a company database: its defaults, checks,
// duplicate hook, comparison and copy, and the messages it generates.
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sms/templates/choices.h"

#include <gtest/gtest.h>

#include "host/tags/objects.h"
#include "nimbex/account/account_testing.h"
#include "platform/com/error.h"
#include "platform/ui/ui.h"
#include "varimo/rtinstance.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;

// One template object as the module makes it.
struct Tpl {
  // The wrapper holds one reference from here until its destructor releases it. Copying is deleted
  // because two wrappers would release the same reference twice.
  Tpl() : o(new CPtxComObject<CCoSMSTemplate>()) { o->AddRef(); }
  ~Tpl() { o->Release(); }
  Tpl(const Tpl&) = delete;
  Tpl& operator=(const Tpl&) = delete;
  IPtxItem* item() { return o->GetItem(); }
  ISMSTemplate* tpl() { return static_cast<ISMSTemplate*>(o); }
  CCoSMSTemplate* o;
};

DATE clock_at(int hour) {
  DATE d = 0;
  com::date_from_parts(2026, 12, 18, hour, 0, 0, &d);
  return d;
}

// Runs each test on an account database with two categories and two contractors, a fixed clock and
// the SMS classes registered. The helpers build a template, read a field of a template or a
// message, set the tariff and collect the whole outcome of one GenerateMessage call.
class SmsTemplateTest : public testing::AccountTest {
 protected:
  // The SMS classes join the module before the base sets up the account; the inserts need the
  // database, so they follow the base's part. The tag registrations are remembered for TearDown to
  // revoke.
  void SetUp() override {
    UseSmsMessages();
    UseSmsTemplates();
    AccountTest::SetUp();
    for (DWORD k : host::tags::register_tag_objects()) tags_.push_back(k);
    SetSmsClock([] { return clock_at(10); });
    // Category 5 is active and category 6 is not; the last column is slks_Active. The duplicate
    // and list tests rest on this difference.
    exec(L"INSERT INTO sl_KategorieSMS VALUES (5, N'Przypomnienia', 1)");
    exec(L"INSERT INTO sl_KategorieSMS VALUES (6, N'Stara', 0)");
    // Contractor 10 with its main address (type 1) 100.
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie) VALUES (10, N'KOW', 3, N'Adam')");
    // The recipient's entry is found by its owner and address type, 10 and 1 in to_adam, and not
    // by adr_Id 100.
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES (100, 10, 1, 1, N'Adam')");
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie) VALUES (11, N'NOW', 3, N'Ewa')");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES (101, 11, 1, 1, N'Ewa')");
  }
  void TearDown() override {
    for (DWORD k : tags_) com::revoke_class(k);
    SetSmsClock({});
    AccountTest::TearDown();
  }
  IUnknown* factory() {
    if (!factory_) factory_ = CRtInstance::GetDataFactory().query<IUnknown>();
    return factory_.get();
  }
  // A null name or content leaves the column as New set it, which is how validation gets its NULL
  // case. ASSERT_EQ in a helper ends the helper alone, so after a failed New the calling test
  // still runs on.
  void make(Tpl& t, const wchar_t* name, const wchar_t* content) {
    ASSERT_EQ(t.item()->New(factory(), Variant()), S_OK) << com::to_utf8(com::take_error_description());
    if (name) ASSERT_EQ(t.o->PutFieldString(L"smstt_Name", name), S_OK);
    if (content) ASSERT_EQ(t.o->PutFieldString(L"smstt_Content", content), S_OK);
  }
  Variant field(Tpl& t, const wchar_t* column) {
    Variant v;
    EXPECT_EQ(t.o->GetFieldVariant(column, &v), S_OK);
    return v;
  }
  // A missing message is recorded as a failure and answered with an empty Variant, so the test
  // goes on to its next check instead of calling through a null pointer.
  static Variant field_of(ISMS* sms, const wchar_t* column) {
    ComPtr<IPtxDataSet> data;
    if (!sms || FAILED(sms->QueryInterface(iid_of<IPtxDataSet>(), data.put_void())) || !data) {
      ADD_FAILURE() << "no message";
      return Variant();
    }
    ComPtr<IUnknown> rs;
    EXPECT_EQ(data->GetRecordset(0, rs.put()), S_OK);
    return Variant(rs.query<db::Recordset>()->Fields()->Item(column)->Value());
  }
  // The recipient contractor 10 on a valid number, waiting to be sent.
  static TextMessageData to_adam() {
    TextMessageData d;
    d.CurrentStatus = 2;
    d.ClientId = 10;
    d.ClientAddressId = 1;
    d.ClientType = 1;
    d.ClientPhoneId = 7;
    d.ClientPhoneNo = com::Bstr(L"600100200");
    return d;
  }
  // There is no WHERE, so every tariff row gets these limits, whichever is current. The limits
  // with and without Polish letters are equal, so the letters flag alone does not move the limit.
  void tariff(bool letters, int chars, int parts) {
    exec(L"UPDATE sms_TariffHist SET smst_DiacriticsAllowed = " + std::to_wstring(letters ? 1 : 0) +
         L", smst_MaxCharacters = " + std::to_wstring(chars) + L", smst_MaxCharactersWithDiacritics = " +
         std::to_wstring(chars) + L", smst_MaxParts = " + std::to_wstring(parts) +
         L", smst_MaxPartsWithDiacritics = " + std::to_wstring(parts));
  }
  // The flags start at 7, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that
  // leaves them unwritten fails a comparison with either value.
  struct Generated {
    HRESULT hr = E_UNEXPECTED;
    VARIANT_BOOL trimmed = 7, flattened = 7;
    ComPtr<ISMS> sms;
  };
  Generated generate(Tpl& t, const TextMessageData& d) {
    Generated g;
    g.hr = t.tpl()->GenerateMessage(d, &g.trimmed, &g.flattened, g.sms.put());
    return g;
  }

  std::vector<DWORD> tags_;
  ComPtr<IUnknown> factory_;
};

// The defaults are taken while New runs, so sms_Params is changed before make, and the nulls keep
// make from writing over anything. GetOperationRightId takes 0 for add, 2 for delete and 3 for
// show.
TEST_F(SmsTemplateTest, ANewTemplateTakesTypeOneAndTheParametersDefaults) {
  exec(L"UPDATE sms_Params SET sms_Diacriticts = 1, sms_FlashMessages = 1, sms_CategoryId = 5");
  Tpl t;
  make(t, nullptr, nullptr);
  EXPECT_EQ(field(t, L"smstt_Type").to_long(), 1);
  EXPECT_TRUE(field(t, L"smstt_Diacritics").to_bool());
  EXPECT_TRUE(field(t, L"smstt_Flash").to_bool());
  EXPECT_EQ(field(t, L"smstt_CategoryId").to_long(), 5);
  EXPECT_EQ(t.o->GetOperationRightId(0), 9820);
  EXPECT_EQ(t.o->GetOperationRightId(2), 9823);
  EXPECT_EQ(t.o->GetOperationRightId(3), 9822);
}

// One Validate reports both fields in a single error description. Each case therefore searches
// that text for each message separately, which also proves that a good field is not complained
// about.
TEST_F(SmsTemplateTest, ValidationAsksForANameAndAContent) {
  const std::wstring name = kSmsTemplateNameRequired, content = kSmsTemplateContentRequired;
  struct Case {
    const wchar_t* name;
    const wchar_t* content;
    bool nameError, contentError;
  } cases[] = {
      {L"Przypomnienie", L"Dzień dobry", false, false},
      {L"  \t ", L"Dzień dobry", true, false},
      {L"Przypomnienie", L"", false, true},
      {L" ", L" \r\n", true, true},
      {nullptr, nullptr, true, true},  // never written: NULL
  };
  for (const Case& c : cases) {
    Tpl t;
    make(t, c.name, c.content);
    const HRESULT hr = t.item()->Validate();
    const std::wstring text = com::take_error_description();
    EXPECT_EQ(hr, c.nameError || c.contentError ? E_FAIL : S_OK) << com::to_utf8(text);
    EXPECT_EQ(text.find(name) != std::wstring::npos, c.nameError) << com::to_utf8(text);
    EXPECT_EQ(text.find(content) != std::wstring::npos, c.contentError) << com::to_utf8(text);
  }
  Tpl saved;
  make(saved, L"Przypomnienie", L"Dzień dobry [Adresat::Imie]");
  ASSERT_EQ(saved.item()->Save(), S_OK) << com::to_utf8(com::take_error_description());
  auto rs = conn()->Execute(L"SELECT smstt_Name, smstt_Type FROM sms_Templates");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(Variant(rs->Fields()->Item(LONG{0})->Value()).to_wstring(), L"Przypomnienie");
}

TEST_F(SmsTemplateTest, ADuplicateDropsAnInactiveCategory) {
  // The hook works on the category the object already holds, so it can be called with no source: 5
  // stays, the inactive 6 becomes NULL.
  for (auto [category, kept] : {std::pair{5, true}, std::pair{6, false}}) {
    Tpl t;
    make(t, L"A", L"B");
    ASSERT_EQ(t.o->PutFieldLong(L"smstt_CategoryId", category), S_OK);
    ASSERT_EQ(t.o->CopyDataFrom(nullptr), S_OK);
    const Variant v = field(t, L"smstt_CategoryId");
    if (kept) EXPECT_EQ(v.to_long(), category);
    else EXPECT_TRUE(v.is_null()) << category;
  }
  // Through the base's duplicate of a saved template.
  Tpl saved;
  make(saved, L"Stara kategoria", L"B");
  ASSERT_EQ(saved.o->PutFieldLong(L"smstt_CategoryId", 5), S_OK);
  ASSERT_EQ(saved.item()->Save(), S_OK) << com::to_utf8(com::take_error_description());
  // The category goes inactive after the save, so the stored template still points at 5 and the
  // drop happens in the copy; the name is carried over all the same.
  exec(L"UPDATE sl_KategorieSMS SET slks_Active = 0 WHERE slks_Id = 5");
  Tpl copy;
  ASSERT_EQ(copy.item()->CopyAsNew(factory(), saved.o->GetId()), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(field(copy, L"smstt_Name").to_wstring(), L"Stara kategoria");
  EXPECT_TRUE(field(copy, L"smstt_CategoryId").is_null());
}

// The steps build on one another: a and b start alike except in name and type, drift apart in the
// remarks, and are made equal by CloneData, first without and then with name and type.
TEST_F(SmsTemplateTest, EquivalenceIgnoresNameAndTypeAndCloneCopiesThemOnlyWhenAsked) {
  Tpl a, b;
  make(a, L"Pierwszy", L"Treść");
  make(b, L"Drugi", L"Treść");
  ASSERT_EQ(b.o->PutFieldLong(L"smstt_Type", 4), S_OK);
  VARIANT_BOOL same = VARIANT_FALSE;
  ASSERT_EQ(a.tpl()->EquivalentData(b.tpl(), &same), S_OK);
  EXPECT_EQ(same, VARIANT_TRUE);
  ASSERT_EQ(b.o->PutFieldString(L"smstt_Remarks", L"uwaga"), S_OK);
  ASSERT_EQ(a.tpl()->EquivalentData(b.tpl(), &same), S_OK);
  EXPECT_EQ(same, VARIANT_FALSE);
  ASSERT_EQ(a.o->PutFieldString(L"smstt_Remarks", L"Uwaga"), S_OK);  // case counts
  ASSERT_EQ(a.tpl()->EquivalentData(b.tpl(), &same), S_OK);
  EXPECT_EQ(same, VARIANT_FALSE);

  ComPtr<IUnknown> none;
  EXPECT_EQ(a.tpl()->EquivalentData(nullptr, &same), E_INVALIDARG);
  EXPECT_EQ(a.tpl()->CloneData(nullptr, VARIANT_TRUE), E_INVALIDARG);

  ASSERT_EQ(b.o->PutFieldLong(L"smstt_CategoryId", 5), S_OK);
  // Without a true flag the remarks and the category come over, while the name stays "Pierwszy"
  // and the type 1. That is enough for EquivalentData to report the two as equal.
  ASSERT_EQ(a.tpl()->CloneData(b.tpl(), 1), S_OK);  // 1 is not VARIANT_TRUE
  EXPECT_EQ(field(a, L"smstt_Name").to_wstring(), L"Pierwszy");
  EXPECT_EQ(field(a, L"smstt_Type").to_long(), 1);
  EXPECT_EQ(field(a, L"smstt_Remarks").to_wstring(), L"uwaga");
  EXPECT_EQ(field(a, L"smstt_CategoryId").to_long(), 5);
  ASSERT_EQ(a.tpl()->EquivalentData(b.tpl(), &same), S_OK);
  EXPECT_EQ(same, VARIANT_TRUE);
  ASSERT_EQ(a.tpl()->CloneData(b.tpl(), VARIANT_TRUE), S_OK);
  EXPECT_EQ(field(a, L"smstt_Name").to_wstring(), L"Drugi");
  EXPECT_EQ(field(a, L"smstt_Type").to_long(), 4);
}

// Follows the values from their sources: text, flash, category and remarks from the template,
// phone, status and schedule from the data, submission time from the fixed clock. The template is
// saved first because the message's template id is compared with its id.
TEST_F(SmsTemplateTest, GeneratedMessageTakesTheTemplateAndTheRecipient) {
  Tpl t;
  make(t, L"Powitanie", L"Dzień dobry [Adresat::Imie]!");
  ASSERT_EQ(t.o->PutFieldLong(L"smstt_CategoryId", 5), S_OK);
  ASSERT_EQ(t.o->PutFieldBool(L"smstt_Flash", TRUE), S_OK);
  ASSERT_EQ(t.o->PutFieldString(L"smstt_Remarks", L"z szablonu"), S_OK);
  ASSERT_EQ(t.item()->Save(), S_OK) << com::to_utf8(com::take_error_description());
  TextMessageData d = to_adam();
  d.ScheduledSend = clock_at(12);
  Generated g = generate(t, d);
  ASSERT_EQ(g.hr, S_OK) << com::to_utf8(com::take_error_description());
  ASSERT_TRUE(g.sms);
  EXPECT_EQ(g.trimmed, VARIANT_FALSE);
  EXPECT_EQ(g.flattened, VARIANT_TRUE);  // the seeded tariff has no Polish letters
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_Content").to_wstring(), L"Dzien dobry Adam!");
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_TemplateId").to_long(), t.o->GetId().to_long());
  EXPECT_TRUE(field_of(g.sms.get(), L"smsm_Flash").to_bool());
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_CategoryId").to_long(), 5);
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_Remarks").to_wstring(), L"z szablonu");
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_ClientPhoneId").to_long(), 7);
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_CurrentStatus").to_long(), 2);
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_ScheduledSend").to_date(), clock_at(12));
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_SubmitterId").to_long(), 1);
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_Submitted").to_date(), clock_at(10));
  // "Dzien dobry Adam!" is 5 + 1 + 5 + 1 + 4 + 1 = 17 characters, so the count is of the filled
  // text, not of the one with the tag.
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_Characters").to_long(), 17);
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_Parts").to_long(), 1);
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_TariffId").to_long(), 1);

  // A draft with no schedule: no submitter, NULL schedule. A recipient
  // whose address row is missing keeps the tags.
  d.CurrentStatus = 1;
  d.ScheduledSend = 0;
  // No address row belongs to owner 99, so the tag has nothing to be filled from. Generation still
  // succeeds, and the letters around the tag are still flattened.
  d.ClientId = 99;
  g = generate(t, d);
  ASSERT_EQ(g.hr, S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_TRUE(field_of(g.sms.get(), L"smsm_ScheduledSend").is_null());
  EXPECT_TRUE(field_of(g.sms.get(), L"smsm_SubmitterId").is_null());
  EXPECT_EQ(field_of(g.sms.get(), L"smsm_Content").to_wstring(), L"Dzien dobry [Adresat::Imie]!");
}

// Polish letters survive when the tariff allows them and the template keeps them, as in the second
// case. The flattened flag reports a real change of the text, so "Zolc" gives false whatever the
// settings.
TEST_F(SmsTemplateTest, PolishLettersAreFlattenedAsTheTariffAndTemplateSay) {
  struct Case {
    bool tariffAllows, templateKeeps;
    const wchar_t* text;
    const wchar_t* result;
    bool flattened, diacritics;
  } cases[] = {
      {true, false, L"Żółć", L"Zolc", true, false},   {true, true, L"Żółć", L"Żółć", false, true},
      {true, false, L"Zolc", L"Zolc", false, false},  {false, true, L"Żółć", L"Zolc", true, false},
      {false, false, L"Zolc", L"Zolc", false, false}, {false, false, L"źle", L"zle", true, false},
  };
  for (const Case& c : cases) {
    tariff(c.tariffAllows, 160, 6);
    Tpl t;
    make(t, L"T", c.text);
    ASSERT_EQ(t.o->PutFieldBool(L"smstt_Diacritics", c.templateKeeps), S_OK);
    Generated g = generate(t, to_adam());
    ASSERT_EQ(g.hr, S_OK) << com::to_utf8(com::take_error_description());
    EXPECT_EQ(field_of(g.sms.get(), L"smsm_Content").to_wstring(), c.result) << com::to_utf8(c.text);
    EXPECT_EQ(g.flattened == VARIANT_TRUE, c.flattened) << com::to_utf8(c.text) << c.tariffAllows;
    EXPECT_EQ(field_of(g.sms.get(), L"smsm_Diacritics").to_bool(), c.diacritics) << com::to_utf8(c.text);
  }
}

// The cut takes whole characters from the end until the text costs at most 10. "123456789[" costs
// 9 + 2 = 11 and drops to 9, not 10; "1234567890AB" costs 12 and loses two letters; "12345678["
// costs 8 + 2 = 10 and stays.
TEST_F(SmsTemplateTest, ALongTextIsCutToTheTariffAndAZeroTariffRefusesIt) {
  tariff(false, 10, 1);
  struct Case {
    const wchar_t* text;
    const wchar_t* result;
    bool trimmed;
  } cases[] = {
      {L"123456789[", L"123456789", true},  // "[" counts 2: removed whole
      {L"1234567890AB", L"1234567890", true},
      {L"12345678[", L"12345678[", false},  // exactly 10
  };
  for (const Case& c : cases) {
    Tpl t;
    make(t, L"T", c.text);
    Generated g = generate(t, to_adam());
    ASSERT_EQ(g.hr, S_OK) << com::to_utf8(com::take_error_description());
    EXPECT_EQ(field_of(g.sms.get(), L"smsm_Content").to_wstring(), c.result);
    EXPECT_EQ(g.trimmed == VARIANT_TRUE, c.trimmed) << com::to_utf8(c.text);
  }
  // The part limit stays at 6, so it is the zero character limit that refuses the text.
  tariff(false, 0, 6);
  Tpl t;
  make(t, L"T", L"Tekst");
  Generated g = generate(t, to_adam());
  EXPECT_EQ(g.hr, E_FAIL);
  EXPECT_EQ(com::take_error_description(), L"Maksymalna długość wiadomości w aktualnej taryfie to 0.");
  EXPECT_FALSE(g.sms);
  // The flag was 7 before the call, so this shows that it is written on this failure too.
  EXPECT_EQ(g.trimmed, VARIANT_FALSE);
}

TEST_F(SmsTemplateTest, GenerationFailuresGiveNoMessage) {
  Tpl t;
  make(t, L"T", L"Tekst");
  TextMessageData bad = to_adam();
  bad.ClientPhoneNo = com::Bstr(L"12345");
  Generated g = generate(t, bad);
  EXPECT_EQ(g.hr, SMS_E_BADPHONE);
  EXPECT_FALSE(g.sms);

  Tpl odd;
  // Code page 1250 has no such character, and the error description has to name it so that the
  // user can find it in the text.
  make(odd, L"T", L"Tekst ☺");
  g = generate(odd, to_adam());
  EXPECT_TRUE(FAILED(g.hr));
  EXPECT_NE(com::take_error_description().find(L"☺"), std::wstring::npos);
  EXPECT_FALSE(g.sms);

  exec(L"DELETE FROM sms_TariffHist");
  g = generate(t, to_adam());
  EXPECT_TRUE(FAILED(g.hr));
  EXPECT_FALSE(g.sms);
  EXPECT_EQ(conn()->Execute(L"SELECT COUNT(*) FROM sms_Messages")->Fields()->Item(LONG{0})->Value().lVal, 0);
}

// The object keeps the recipient of its first TranslateTag call: the second call passes contractor
// 11 and still gets "Adam". A fresh object given the same data answers "Ewa", so the state sits in
// the object.
TEST_F(SmsTemplateTest, TranslateTagKeepsTheFirstRecipient) {
  Tpl t;
  make(t, L"T", L"x");
  TextMessageData adam = to_adam(), ewa = to_adam();
  ewa.ClientId = 11;
  for (const TextMessageData* d : {&adam, &ewa}) {
    com::Bstr text(L"[Adresat::Imie]");
    VARIANT_BOOL empty = 7;
    // The string is both input and output. Its ownership goes to the raw pointer for the call, and
    // attach takes back whichever string the pointer holds afterwards.
    BSTR raw = text.detach();
    ASSERT_EQ(t.tpl()->TranslateTag(*d, &empty, &raw), S_OK);
    text = com::Bstr::attach(raw);
    EXPECT_EQ(text.str(), L"Adam");
    EXPECT_EQ(empty, VARIANT_FALSE);
  }
  Tpl other;
  make(other, L"T", L"x");
  // Contractor 11 has no surname, so the second tag is filled with nothing: the result is "Ewa"
  // alone and the flag reports the empty tag.
  com::Bstr text(L"[Adresat::Imie][Adresat::Nazwisko]");
  VARIANT_BOOL empty = 7;
  BSTR raw = text.detach();
  ASSERT_EQ(other.tpl()->TranslateTag(ewa, &empty, &raw), S_OK);
  text = com::Bstr::attach(raw);
  EXPECT_EQ(text.str(), L"Ewa");
  EXPECT_EQ(empty, VARIANT_TRUE);  // no surname
}

TEST_F(SmsTemplateTest, ServedByItsClassIdAndFilledFromAWizardRecipient) {
  ComPtr<ISMSTemplate> tpl;
  ASSERT_EQ(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, iid_of<ISMSTemplate>(), tpl.put_void()), S_OK);
  EXPECT_TRUE(tpl.query<IPtxItem>());
  ASSERT_EQ(tpl->put_DialogTemplateType(4), S_OK);
  LONG type = 0;
  ASSERT_EQ(tpl->get_DialogTemplateType(&type), S_OK);
  EXPECT_EQ(type, 4);

  SmsRecipientData r;
  r.RecipientId = Variant(int32_t{10});
  r.RecipientAddressId = Variant(int32_t{1});
  r.RecipientType = Variant(int32_t{5});
  r.ObjectId = Variant(int32_t{33});
  r.ObjectType = Variant(int32_t{6});
  const SmsPhoneEntry phone{Variant(int32_t{8}), Variant(std::wstring(L"+48600100200"))};
  // The half in 46000.5 is noon; it has to arrive unchanged, as whole days would lose the hour.
  // Recipient type 5 and object type 6 differ so that a swap would show.
  const TextMessageData d = MakeTextMessageData(r, phone, 46000.5, 1);
  EXPECT_EQ(d.ClientId, 10);
  EXPECT_EQ(d.ClientAddressId, 1);
  EXPECT_EQ(d.ClientType, 5);
  EXPECT_EQ(d.ObjectId, 33);
  EXPECT_EQ(d.ObjectType, 6);
  EXPECT_EQ(d.ClientPhoneId, 8);
  EXPECT_EQ(d.ClientPhoneNo.str(), L"+48600100200");
  EXPECT_EQ(d.ScheduledSend, 46000.5);
  EXPECT_EQ(d.CurrentStatus, 1);
}

TEST_F(SmsTemplateTest, ChoiceListsStartWithNoneAndKeepTheRecordsOwnCategory) {
  using namespace ui;
  constexpr UINT kCombo = 10;
  DialogTemplate dt;
  dt.controls = {{Kind::ComboBox, kCombo, L"", CBS_DROPDOWNLIST}};
  CDialog dlg(dt);
  dlg.Create();
  using List = std::vector<std::pair<std::wstring, LONG>>;
  auto items = [&] {
    List out;
    // Narrowed to 32 bits first, so that a negative id such as -2 reads the same whether the item
    // data was sign-extended or zero-extended.
    for (const auto& item : dlg.GetDlgItemAs<CItemListWnd>(kCombo)->Items())
      out.emplace_back(item.text, static_cast<LONG>(static_cast<uint32_t>(item.data)));
    return out;
  };
  const LONG none = PTX_NO_IDENT;
  CPtxDataExchange dx(&dlg, false);
  FillSmsCategoryCombo(dx, kCombo);
  EXPECT_EQ(items(), (List{{L"(brak)", none}, {L"Przypomnienia", 5}}));

  Tpl t;
  make(t, L"T", L"x");
  auto rs = t.o->GetRecordset(0);
  // The inactive category 6 is listed for a record that already uses it, or the combo could not
  // show the record's value. A record with no category gets the active ones alone.
  for (auto [own, expected] : {std::pair{Variant(int32_t{6}), List{{L"(brak)", none}, {L"Przypomnienia", 5}, {L"Stara", 6}}},
                               std::pair{Variant::null(), List{{L"(brak)", none}, {L"Przypomnienia", 5}}}}) {
    rs->Fields()->Item(L"smstt_CategoryId")->Value(own);
    DdxSmsCategoryCombo(dx, kCombo, rs.get(), L"smstt_CategoryId");
    EXPECT_EQ(items(), expected);
    // The exchange: NULL selects "(brak)", and "(brak)" is saved as NULL.
    DLX_CBIdent(dx, kCombo, CPtxFields(rs.get()), L"smstt_CategoryId");
    CPtxDataExchange save(&dlg, true);
    // The field is set to 5 before the save, so finding the record's own value again proves that
    // the exchange wrote it.
    rs->Fields()->Item(L"smstt_CategoryId")->Value(Variant(int32_t{5}));
    ASSERT_TRUE(DSX_CBIdent(save, kCombo, CPtxFields(rs.get()), L"smstt_CategoryId"));
    const Variant back(rs->Fields()->Item(L"smstt_CategoryId")->Value());
    EXPECT_TRUE(back == own) << own.vt << " " << back.vt;
  }

  exec(L"INSERT INTO sms_Templates VALUES (1, N'Każdy', 0, N'a', 0, 0, NULL, NULL)");
  exec(L"INSERT INTO sms_Templates VALUES (2, N'Dla należności', 5, N'b', 0, 0, NULL, NULL)");
  exec(L"INSERT INTO sms_Templates VALUES (3, N'Dla klienta', 1, N'c', 0, 0, NULL, NULL)");
  // For type 5 the list takes templates of type 5 and those of type 0, which serve any object;
  // template 3 is of type 1 and stays out.
  FillSmsTemplateCombo(dx, kCombo, 5);
  EXPECT_EQ(items(), (List{{L"(brak)", none}, {L"Każdy", 1}, {L"Dla należności", 2}}));

  // The filter list has every category, the inactive one too, after "any".
  DdxSmsCategoryFilterCombo(dx, kCombo);
  EXPECT_EQ(items(), (List{{L"(dowolna)", -2}, {L"Przypomnienia", 5}, {L"Stara", 6}}));

  // Even with no categories left, both lists must offer their first entry, the one that stands for
  // no choice.
  exec(L"DELETE FROM sl_KategorieSMS");
  FillSmsCategoryCombo(dx, kCombo);
  EXPECT_EQ(items(), (List{{L"(brak)", none}}));
  DdxSmsCategoryFilterCombo(dx, kCombo);
  EXPECT_EQ(items(), (List{{L"(dowolna)", -2}}));
}

}  // namespace
}  // namespace nimbex
