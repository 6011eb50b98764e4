// The recipient sources, the generation and its report over a company
// database.
#include "nimbex/sms/collective/collective_testing.h"

namespace nimbex {
namespace {

using com::Variant;

// Checks the collective sending against a test database: which recipients and phones each source
// yields, what the loop logs, and which messages and templates are stored. The tests insert
// contractors, addresses and phones through the fixture, build the wizard's shared data from ids,
// set a template and target by hand, and run the generation through a direct channel that collects
// the log text. One test uses a hand-made channel instead, to fix the exact order of calls. The
// expected texts contain the Polish wording and the line breaks, so a change to either in the
// report must be repeated here.
class SmsSourceTest : public testing::CollectiveTest {};
class SmsGenerationTest : public testing::CollectiveTest {};

LONG L(const Variant& v) { return v.to_long(); }
std::wstring T(const Variant& v) { return v.is_empty_or_null() ? L"" : v.to_wstring(); }

std::vector<std::wstring> numbers(const SmsRecipientData& r) {
  std::vector<std::wstring> out;
  for (const auto& p : r.Phones) out.push_back(T(p.PhoneNumber));
  return out;
}

// The list rows as "ObjectId|RecipientId|AddressType|Type|Name|Phones".
std::vector<std::wstring> list_rows(db::Recordset& rs) {
  std::vector<std::wstring> out;
  // MoveFirst raises an error on an empty ADO record set, so an empty list returns before it.
  if (rs.RecordCount() == 0) return out;
  for (rs.MoveFirst(); !rs.EndOfFile(); rs.MoveNext()) {
    auto f = rs.Fields();
    // The AddressType of the row text is read from the RecipientAddressId column, which holds the
    // kind of address (1, 12, 3 and 6 below) and not the id of an address row.
    out.push_back(std::to_wstring(L(f->Item(L"ObjectId")->Value())) + L"|" +
                  std::to_wstring(L(f->Item(L"RecipientId")->Value())) + L"|" +
                  std::to_wstring(L(f->Item(L"RecipientAddressId")->Value())) + L"|" +
                  std::to_wstring(L(f->Item(L"RecipientType")->Value())) + L"|" + T(f->Item(L"RecipientName")->Value()) +
                  L"|" + T(f->Item(L"PhoneNumbers")->Value()));
  }
  return out;
}

// Phones ticked for SMS win; only when an address has none does its primary phone step in, and a
// primary fax does not count. So 100 keeps phones 1 and 2 and drops its primary 3, 101 ends with
// none, 102 takes 7 and 103 falls back to 8.
TEST_F(SmsSourceTest, AddressesGiveOneRecipientEachWithThePhonesForSmsOrElseThePrimaryOne) {
  contractor(10, L"Adam");
  contractor(11, L"Ewa");
  address(100, 10, 1, L"Adam Kowalski");
  phone(1, 100, L"600100201", true, false, false);
  phone(3, 100, L"600100203", false, false, true);
  phone(2, 100, L"600100202", true, false, false);
  // A second address of the same contractor: a primary fax and a mobile not for SMS.
  address(101, 10, 12, L"Adam w firmie");
  phone(4, 101, L"226001001", false, true, true);
  phone(5, 101, L"600100205", false, false, false);
  // A primary fax and another phone for SMS.
  address(102, 11, 3, L"Ewa Nowak");
  phone(6, 102, L"226001002", false, true, true);
  phone(7, 102, L"600100207", true, false, false);
  // Only a primary phone.
  address(103, 11, 6, L"Ewa wspólnik");
  phone(8, 103, L"600100208", false, false, true);

  // The ids are given backwards and 555 matches no address: the recipients still come by ascending
  // address id, and the unknown id yields none.
  auto source = MakeSmsSendObject(1, {103, 102, 101, 100, 555});
  ASSERT_TRUE(source);
  const auto& r = source->Recipients();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(numbers(r[0]), (std::vector<std::wstring>{L"600100201", L"600100202"}));
  EXPECT_EQ(L(r[0].Phones[1].PhoneId), 2);
  EXPECT_TRUE(numbers(r[1]).empty());
  EXPECT_EQ(numbers(r[2]), (std::vector<std::wstring>{L"600100207"}));
  EXPECT_EQ(numbers(r[3]), (std::vector<std::wstring>{L"600100208"}));
  for (const auto& one : r) {
    EXPECT_TRUE(one.Selected);
    EXPECT_EQ(one.RecipientId.vt, VT_I4);
    EXPECT_EQ(one.ObjectId.vt, VT_I4);
  }
  // RecipientType in the list and ObjectType of the recipient are separate codes: address 101, of
  // type 12, is listed with 5 but fills its tags as 1.
  EXPECT_EQ(list_rows(*source->List()),
            (std::vector<std::wstring>{L"100|10|1|1|Adam Kowalski|600100201, 600100202", L"101|10|12|5|Adam w firmie|",
                                       L"102|11|3|2|Ewa Nowak|600100207", L"103|11|6|4|Ewa wspólnik|600100208"}));
  // Tag filling kinds: address type 12 is a contractor's, 3 an employee's, 6 a partner's.
  EXPECT_EQ(L(r[1].ObjectType), 1);
  EXPECT_EQ(L(r[2].ObjectType), 2);
  EXPECT_EQ(L(r[3].ObjectType), 4);

  // Kinds outside 1 to 6 have no source.
  EXPECT_FALSE(MakeSmsSendObject(0, {100}));
  EXPECT_FALSE(MakeSmsSendObject(7, {100}));
}

// A document reaches its address through the payer, while a due names its address itself in
// nzf_IdAdresu. Documents 70 and 71 share payer 10 and still give two rows, so one payer can get a
// message for each document.
TEST_F(SmsSourceTest, DocumentsGoToTheirPayersMainAddressDuesToTheirOwnAddress) {
  contractor(10, L"Adam");
  address(100, 10, 1, L"Adam Kowalski");
  phone(1, 100, L"600100201", true, false, false);
  address(102, 20, 3, L"Jan Pracownik");
  phone(7, 102, L"600100207", false, false, true);
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_PlatnikId) VALUES (70, 2, 0, 10)");
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_PlatnikId) VALUES (71, 2, 0, 10)");
  // Payer 99 has no address: the document keeps its row, with recipient 0 and no name or phones,
  // instead of dropping out of the list.
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_PlatnikId) VALUES (72, 2, 0, 99)");
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_TypObiektu, nzf_IdObiektu, nzf_IdAdresu) VALUES (80, 39, 2, 20, 102)");
  // The list type of a due follows nzf_TypObiektu and not the address: type 7 is listed as 0 here,
  // although the same address gives 1 in the documents' rows.
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_TypObiektu, nzf_IdObiektu, nzf_IdAdresu) VALUES (81, 39, 7, 10, 100)");

  auto documents = MakeSmsSendObject(kCollectiveDocumentKind, {70, 71, 72});
  ASSERT_TRUE(documents);
  EXPECT_EQ(list_rows(*documents->List()),
            (std::vector<std::wstring>{L"70|10|1|1|Adam Kowalski|600100201", L"71|10|1|1|Adam Kowalski|600100201",
                                       L"72|0|1|1||"}));
  EXPECT_EQ(L(documents->Recipients()[0].ObjectType), 6);

  auto dues = MakeSmsSendObject(kCollectiveDueKind, {80, 81});
  ASSERT_TRUE(dues);
  EXPECT_EQ(list_rows(*dues->List()),
            (std::vector<std::wstring>{L"80|20|3|2|Jan Pracownik|600100207", L"81|10|1|0|Adam Kowalski|600100201"}));
  EXPECT_EQ(L(dues->Recipients()[1].ObjectType), 5);
}

// Thirty numbers of nine digits with 29 separators of two characters make a text of 328
// characters, and the name has 200; neither may be cut.
TEST_F(SmsSourceTest, ALongNameAndManyPhonesFitTheList) {
  // Longer than the 100 characters of the original list's name field.
  const std::wstring name(200, L'N');
  address(200, 10, 1, name);
  std::wstring expected;
  for (LONG i = 0; i < 30; ++i) {
    const std::wstring number = L"6001002" + std::to_wstring(10 + i);
    phone(300 + i, 200, number, true, false, false);
    expected += (i ? L", " : L"") + number;
  }
  CSMSSendCollectivelyData data({200}, 1);
  ASSERT_TRUE(data.source);
  EXPECT_EQ(data.CountTotal(), 30);
  EXPECT_EQ(list_rows(*data.source->List()), (std::vector<std::wstring>{L"200|10|1|1|" + name + L"|" + expected}));
}

// The worked example: Anna with numbers 1 and 2 (the second failing with
// "Brak"), Jan without a phone.
TEST_F(SmsGenerationTest, TheReportOfTheWorkedExample) {
  // Kind 0 gives no source, so a client source that does not run Load is put in its place and
  // filled by hand; the run needs no rows in the database.
  CSMSSendCollectivelyData data({}, 0);
  data.source = std::make_unique<CSMSSendObjectClient>(1);
  SmsRecipientData anna, jan, skipped;
  anna.RecipientName = Variant(L"Anna");
  anna.Phones = {{Variant(int32_t{1}), Variant(L"1")}, {Variant(int32_t{2}), Variant(L"2")}};
  jan.RecipientName = Variant(L"Jan");
  skipped.RecipientName = Variant(L"Nie");
  // An unticked recipient leaves no trace: no generate call, no log line, no step and no place in
  // the totals.
  skipped.Selected = false;
  skipped.Phones = {{Variant(int32_t{3}), Variant(L"3")}};
  data.source->Recipients() = {anna, skipped, jan};

  std::vector<std::wstring> events;
  CollectiveChannel c;
  c.generate = [&](const SmsRecipientData&, const SmsPhoneEntry& p) {
    events.push_back(L"generate " + T(p.PhoneNumber));
    CollectiveOutcome o;
    if (T(p.PhoneNumber) == L"2") {
      o.hr = E_FAIL;
      o.description = L"Brak";
    }
    return o;
  };
  c.append = [&](const std::wstring& line) { events.push_back(L"append " + line); };
  c.step = [&] { events.push_back(L"step"); };
  // The maximum length is asked for only when a text was shortened; here none is, so the 0 does
  // not reach the summary.
  c.summary = [](const CSMSCollectiveReport& r) { return r.Summary([] { return LONG{0}; }); };
  CSMSCollectiveReport report;
  RunCollectiveGeneration(data, report, c);
  const std::wstring summary =
      L"\r\n---------- Podsumowanie ----------\r\n"
      L"Wygenerowano poprawnie 1 z 2 wiadomości SMS.\r\n"
      L"\r\nNie udało się wygenerować 1 wiadomości SMS:\r\n"
      L"Anna, 2, Brak\r\n"
      L"\r\nNie określono numeru telefonu dla:\r\n"
      L"Jan\r\n"
      L"Wygenerowanie wiadomości SMS dla tych klientów nie było możliwe.\r\n";
  // For each phone the order is generate, append, step. Jan has no phone and gets a line but no
  // step, and he is missing from the "1 z 2" count too; the summary goes out last through the same
  // append.
  EXPECT_EQ(events, (std::vector<std::wstring>{L"generate 1", L"append Anna, 1, ok\r\n", L"step", L"generate 2",
                                               L"append Anna, 2, błąd\r\n", L"step",
                                               L"append Jan, (brak numeru), błąd\r\n", L"append " + summary}));
  EXPECT_EQ(report.Messages(), 2);
  EXPECT_EQ(report.Errors(), 1);
}

TEST_F(SmsGenerationTest, MessagesAreSavedWithTheirStatusScheduleRecipientAndObject) {
  contractor(10, L"Adam");
  address(100, 10, 1, L"Adam Kowalski");
  phone(1, 100, L"600100201", true, false, false);
  phone(2, 100, L"600100202", true, false, false);
  address(102, 11, 3, L"Ewa Nowak");
  phone(7, 102, L"+48 600 100 207", true, false, false);
  address(103, 12, 1, L"Jan Bez");
  CSMSSendCollectivelyData data({100, 102, 103}, 1);
  data.tmpl = new_template(L"Przypominamy o płatności.");
  data.target = kCollectiveToOutbox;
  data.scheduled = true;
  com::date_from_parts(2026, 12, 24, 9, 30, 0, &data.scheduledSend);
  std::wstring text;
  CSMSCollectiveReport report;
  RunCollectiveGeneration(data, report, DirectCollectiveChannel(data, &text));
  // The log shows the number as entered, with its spaces, while the stored row below holds
  // +48600100207. The template's Polish letters are replaced in all three messages, yet the
  // summary says so once.
  EXPECT_EQ(text,
            L"Adam Kowalski, 600100201, ok\r\nAdam Kowalski, 600100202, ok\r\nEwa Nowak, +48 600 100 207, ok\r\n"
            L"Jan Bez, (brak numeru), błąd\r\n"
            L"\r\n---------- Podsumowanie ----------\r\nWygenerowano poprawnie 3 z 3 wiadomości SMS.\r\n"
            L"W wiadomościach wyłączono obsługę polskich znaków. Niedozwolone znaki zostały zastąpione.\r\n"
            L"\r\nNie określono numeru telefonu dla:\r\nJan Bez\r\n"
            L"Wygenerowanie wiadomości SMS dla tych klientów nie było możliwe.\r\n");
  ASSERT_EQ(report.Generated().size(), 3u);
  auto rs = conn()->Execute(
      L"SELECT smsm_CurrentStatus, smsm_ScheduledSend, smsm_ClientId, smsm_ClientAddressId, smsm_ClientType, "
      L"smsm_ObjectId, smsm_ObjectType, smsm_ClientPhoneId, smsm_ClientPhoneNo, smsm_Content FROM sms_Messages "
      L"ORDER BY smsm_Id");
  std::vector<std::wstring> rows;
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    std::wstring row;
    for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
      Variant v(rs->Fields()->Item(i)->Value());
      row += (i ? L"|" : L"") + T(v);
    }
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::wstring>{
                      L"2|2026-12-24 09:30:00|10|1|1|100|1|1|600100201|Przypominamy o platnosci.",
                      L"2|2026-12-24 09:30:00|10|1|1|100|1|2|600100202|Przypominamy o platnosci.",
                      L"2|2026-12-24 09:30:00|11|3|2|102|2|7|+48600100207|Przypominamy o platnosci.",
                  }));

  // Drafts, the schedule unticked: no time.
  exec(L"DELETE FROM sms_Messages");
  data.target = kCollectiveToDrafts;
  // scheduledSend still holds the earlier date; clearing the flag alone must be enough to store no
  // time.
  data.scheduled = false;
  text.clear();
  // A report keeps adding to its counts and lists, so the second run gets one of its own.
  CSMSCollectiveReport drafts;
  RunCollectiveGeneration(data, drafts, DirectCollectiveChannel(data, &text));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 1 AND smsm_ScheduledSend IS NULL"), 3);
}

// A failed message does not stop the loop: both numbers are refused, each gets its log line and
// its entry in the summary, and no row stays behind.
TEST_F(SmsGenerationTest, EveryFailingMessageIsCountedAndListedWithItsReason) {
  address(100, 10, 1, L"Adam");
  phone(1, 100, L"12", true, false, false);
  phone(2, 100, L"0048600100200", true, false, false);
  CSMSSendCollectivelyData data({100}, 1);
  data.tmpl = new_template(L"Tekst");
  std::wstring text;
  CSMSCollectiveReport report;
  RunCollectiveGeneration(data, report, DirectCollectiveChannel(data, &text));
  EXPECT_NE(text.find(L"Adam, 12, błąd\r\nAdam, 0048600100200, błąd\r\n"), std::wstring::npos) << com::to_utf8(text);
  EXPECT_NE(text.find(L"Wygenerowano poprawnie 0 z 2 wiadomości SMS.\r\n\r\nNie udało się wygenerować 2 wiadomości SMS:\r\n"
                      L"Adam, 12, "),
            std::wstring::npos)
      << com::to_utf8(text);
  EXPECT_EQ(report.Errors(), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages"), 0);
}

// Three recipients cover the three outcomes of a tag: Adam's is filled, contractor 12 has an empty
// name and gives an empty value, and the one whose contractor is gone keeps the tag as text.
TEST_F(SmsGenerationTest, ShortenedTextsAndUnfilledTagsAreNamed) {
  contractor(10, L"Adam");
  contractor(12, L"");
  address(100, 10, 1, L"Adam Kowalski");
  phone(1, 100, L"600100201", true, false, false);
  address(104, 12, 1, L"Bez Imienia");
  phone(9, 104, L"600100209", true, false, false);
  // One part of 20 characters, with or without Polish letters, makes the maximum 20 * 1 = 20
  // either way. There is no WHERE, so whichever tariff row applies has this limit.
  exec(L"UPDATE sms_TariffHist SET smst_MaxCharacters = 20, smst_MaxCharactersWithDiacritics = 20, smst_MaxParts = 1, "
       L"smst_MaxPartsWithDiacritics = 1");
  CSMSSendCollectivelyData data({100, 104}, 1);
  data.tmpl = new_template(L"Dzien dobry [Adresat::Imie], to jest dluga tresc");
  // A recipient whose address-book entry is gone keeps the tag's text.
  SmsRecipientData gone = data.source->Recipients()[0];
  gone.RecipientId = Variant(int32_t{99});
  gone.RecipientName = Variant(L"Usunięty");
  // The copy keeps Adam's phone, which is why 600100201 is listed twice below. The loop runs over
  // the recipients, so the list record set needs no matching row.
  data.source->Recipients().push_back(gone);
  std::wstring text;
  CSMSCollectiveReport report;
  RunCollectiveGeneration(data, report, DirectCollectiveChannel(data, &text));
  EXPECT_NE(text.find(L"\r\nMaksymalna długość wiadomości SMS w aktualnej taryfie to 20.\r\n"
                      L"Treść wiadomości została skrócona, w celu zapewnienia poprawnej wysyłki, dla:\r\n"
                      L"Adam Kowalski, 600100201\r\nBez Imienia, 600100209\r\nUsunięty, 600100201\r\n"),
            std::wstring::npos)
      << com::to_utf8(text);
  EXPECT_NE(text.find(L"\r\nAutoteksty nie zostały w pełni uzupełnione dla:\r\n"
                      L"Bez Imienia, 600100209, część autotekstów ma wartość pustą\r\n"
                      L"Usunięty, 600100201, autoteksty pozostały nieuzupełnione\r\n"),
            std::wstring::npos)
      << com::to_utf8(text);
  EXPECT_EQ(text.find(L"Adam Kowalski, 600100201, część"), std::wstring::npos);
  auto rs = conn()->Execute(L"SELECT smsm_Content FROM sms_Messages ORDER BY smsm_Id");
  ASSERT_FALSE(rs->EndOfFile());
  // Cutting comes after the tags are filled: "Dzien dobry Adam, to" is exactly the first 20
  // characters of the filled text.
  EXPECT_EQ(T(rs->Fields()->Item(LONG{0})->Value()), L"Dzien dobry Adam, to");
}

// The three blocks share one database and build on each other: the first must leave no template,
// the second stores one, and the third loads and changes that one.
TEST_F(SmsGenerationTest, TheTemplateIsSavedAsAskedAndAFailedSaveIsReported) {
  address(100, 10, 1, L"Adam");
  phone(1, 100, L"600100201", true, false, false);
  // Save as new without a name: refused by the template, named in the report.
  {
    CSMSSendCollectivelyData data({100}, 1);
    data.tmpl = new_template(L"Nowa treść");
    data.saveAsNewTemplate = true;
    const std::wstring reason = SaveCollectiveTemplate(data);
    EXPECT_NE(reason.find(L"Pole nazwa jest wymagane."), std::wstring::npos) << com::to_utf8(reason);
    CSMSCollectiveReport report;
    report.TemplateNotSaved(data.newTemplateName, reason);
    // An empty function can be passed for the maximum length because nothing was shortened;
    // calling it would throw.
    EXPECT_NE(report.Summary({}).find(L"\r\nNie udało się zapisać szablonu „”: Pole nazwa jest wymagane."),
              std::wstring::npos);
    EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Templates"), 0);
  }
  // Save as new with a name: a template of the source kind; the messages name it.
  {
    CSMSSendCollectivelyData data({100}, 3);
    data.tmpl = new_template(L"Nowa treść");
    data.saveAsNewTemplate = true;
    data.newTemplateName = L"Zbiorczy";
    // The save comes before the run, so that the template has its id when the message stores it in
    // smsm_TemplateId; the join below finds no row otherwise.
    EXPECT_EQ(SaveCollectiveTemplate(data), L"");
    EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Templates WHERE smstt_Name = N'Zbiorczy' AND smstt_Type = 3 AND "
                    L"smstt_Content = N'Nowa treść'"),
              1);
    std::wstring text;
    CSMSCollectiveReport report;
    RunCollectiveGeneration(data, report, DirectCollectiveChannel(data, &text));
    EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages m JOIN sms_Templates t ON m.smsm_TemplateId = t.smstt_Id"), 1);
  }
  // A stored template changed and overwritten: saved before generation.
  {
    // Gives an id and not a number of rows: the query's first value is the id of the only stored
    // template, Zbiorczy.
    const LONG id = count(L"SELECT smstt_Id FROM sms_Templates");
    CSMSSendCollectivelyData data({100}, 1);
    com::ComPtr<IPtxItem> stored;
    ASSERT_EQ(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, stored.put_void()), S_OK);
    com::ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
    ASSERT_EQ(stored->Load(factory.get(), Variant(int32_t{id})), S_OK);
    data.tmpl = stored.query<ISMSTemplate>();
    // The comparison is with the stored row: freshly loaded content equals it, an edit in memory
    // makes it differ, and after the save they agree again.
    EXPECT_FALSE(data.TemplateDiffers(id));
    set_template_field(data.tmpl.get(), L"smstt_Content", Variant(L"Zmieniona"));
    EXPECT_TRUE(data.TemplateDiffers(id));
    data.overwriteTemplate = true;
    EXPECT_EQ(SaveCollectiveTemplate(data), L"");
    EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Templates WHERE smstt_Content = N'Zmieniona'"), 1);
    EXPECT_FALSE(data.TemplateDiffers(id));
  }
}

}  // namespace
}  // namespace nimbex
