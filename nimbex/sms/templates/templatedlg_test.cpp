// The SMS template window and the template selection list over a company
// database: the column exchange, the type list, the counter, the tag tree
// and its warning, the window settings, the category add button, and the
// list's rows, choice and four commands with their rights.
#include "nimbex/sms/templates/lookup.h"
#include "nimbex/sms/templates/templatedlg.h"
#include "nimbex/sms/templates/template.h"

#include <gtest/gtest.h>

#include "host/dictionaries/dictionaries.h"
#include "host/help_testing.h"
#include "platform/ui/flex_testing.h"
#include "host/tags/objects.h"
#include "nimbex/account/account_testing.h"
#include "platform/com/error.h"
#include "platform/ui/driver.h"
#include "platform/ui/ui.h"
#include "varimo/dlg_tips.h"
#include "varimo/rtinstance.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;
namespace t = smstpl;
namespace l = smslookup;

// Drives the template window the way the module does. A template object is made by its class id,
// opened through its view with a ScriptDriver as the user, and the saved row is then read back
// from sms_Templates. Rows that must exist beforehand are written by plain SQL with ids above 700,
// so they can be told from those the objects save. The selection list's fixture below derives from
// this one and uses the same rows, categories and checks.
class SmsTemplateWindowTest : public testing::AccountTest {
 protected:
  void SetUp() override {
    UseSmsTemplates();
    UseSmsTemplateLookup();
    AccountTest::SetUp();
    // The cookies of both registrations go into one list, so that TearDown can revoke every class
    // registered here.
    for (DWORD k : host::tags::register_tag_objects()) cookies_.push_back(k);
    for (DWORD k : host::dictionaries::register_dictionaries()) cookies_.push_back(k);
    // The two categories differ in their last value, the active flag. 5 is offered to every
    // template, while 6 is listed only for a template that already has it. Several tests rely on
    // exactly this pair.
    exec(L"INSERT INTO sl_KategorieSMS VALUES (5, N'Przypomnienia', 1)");
    exec(L"INSERT INTO sl_KategorieSMS VALUES (6, N'Stara', 0)");
  }
  void TearDown() override {
    // The classes are revoked before the base fixture is torn down, the reverse of the order in
    // SetUp.
    for (DWORD k : cookies_) com::revoke_class(k);
    AccountTest::TearDown();
  }
  // Fetches the data factory on first use and keeps it for the rest of the test, so all items of a
  // test share one. The pointer returned is borrowed: factory_ holds the reference, and callers
  // must not release it.
  IUnknown* factory() {
    if (!factory_) factory_ = CRtInstance::GetDataFactory().query<IUnknown>();
    return factory_.get();
  }
  // Sets the limits the counter works with. The UPDATE has no WHERE, so every row of the tariff
  // history gets the same values and it does not matter which one is current. The tests call it
  // before they open the window. The last two arguments apply to texts with Polish letters.
  void tariff(bool letters, int chars, int parts, int charsWith = 70, int partsWith = 3) {
    exec(L"UPDATE sms_TariffHist SET smst_DiacriticsAllowed = " + std::to_wstring(letters ? 1 : 0) +
         L", smst_MaxCharacters = " + std::to_wstring(chars) + L", smst_MaxCharactersWithDiacritics = " +
         std::to_wstring(charsWith) + L", smst_MaxParts = " + std::to_wstring(parts) +
         L", smst_MaxPartsWithDiacritics = " + std::to_wstring(partsWith));
  }
  // Writes a template straight into the table, past the object and its validation, and returns its
  // id. Name and content are pasted between quotes, so an apostrophe in them would have to be
  // doubled; category is pasted bare and must be a number or NULL.
  LONG stored(LONG type, const wchar_t* name, const wchar_t* content, const wchar_t* category = L"NULL") {
    // On an empty table this gives 700 + 1 = 701, then 702 and so on. Since it continues from the
    // highest id, rows have to be stored before an object saves one, or they would get ids below
    // 700 and last_id would find them.
    const LONG id = scalar(L"SELECT COALESCE(MAX(smstt_Id), 700) + 1 FROM sms_Templates");
    exec(L"INSERT INTO sms_Templates (smstt_Id, smstt_Name, smstt_Type, smstt_Content, smstt_Flash, smstt_Diacritics, "
         L"smstt_CategoryId, smstt_Remarks) VALUES (" +
         std::to_wstring(id) + L", N'" + name + L"', " + std::to_wstring(type) + L", N'" + content + L"', 0, 0, " +
         category + L", N'uwagi')");
    return id;
  }
  std::wstring column(LONG id, const wchar_t* name) {
    auto rs = conn()->Execute(std::wstring(L"SELECT ") + name + L" FROM sms_Templates WHERE smstt_Id = " +
                              std::to_wstring(id));
    if (rs->EndOfFile()) return L"<none>";
    Variant v(rs->Fields()->Item(LONG{0})->Value());
    return v.is_empty_or_null() ? L"<null>" : v.to_wstring();
  }
  // Counts stored and saved templates alike; the tests use it to show that a cancelled or refused
  // command wrote nothing.
  LONG templates() { return scalar(L"SELECT COUNT(*) FROM sms_Templates"); }
  // The newest template the objects made (the stored ones stand above 700).
  LONG last_id() { return scalar(L"SELECT MAX(smstt_Id) FROM sms_Templates WHERE smstt_Id < 700"); }
  // A template object as the module makes it, by its class id.
  ComPtr<IPtxItem> make_template(LONG dialogType = 0) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    // With 0 the property is not touched, and the window then offers every type. A type above 0
    // has to be set before the window opens, because the type list is cut down to it.
    if (dialogType) EXPECT_EQ(item.query<ISMSTemplate>()->put_DialogTemplateType(dialogType), S_OK);
    return item;
  }
  // Plays the script on the item's window; the window's answer.
  HRESULT open(IPtxItem* item, ui::ScriptDriver& script) {
    ComPtr<IPtxItemView> view;
    EXPECT_EQ(item->QueryInterface(IID_IPtxItemView, view.put_void()), S_OK);
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    // The driver has to be in force before OpenView, which is modal: it returns only after the
    // script has closed the window. The answer is S_OK after a save and S_FALSE after a cancel.
    ui::DriverScope scope(script);
    const HRESULT hr = view->OpenView(nullptr, instance.get());
    check(script);
    return hr;
  }
  // Reports script steps that failed. Only the first failure is printed, as later ones are often
  // just its consequences.
  static void check(ui::ScriptDriver& script) {
    auto failures = script.TakeFailures();
    EXPECT_TRUE(failures.empty()) << com::to_utf8(failures.empty() ? L"" : failures[0]);
  }
  // The cast is to a reference, so a step that runs while another dialog is on top throws
  // std::bad_cast instead of reading the wrong window.
  static CSMSTemplateDlg& window(ui::CDialog& dlg) { return dynamic_cast<CSMSTemplateDlg&>(dlg); }
  // The texts come in the order of the list, so comparing them checks the order as well as the
  // content.
  static std::vector<std::wstring> items(ui::CDialog& dlg, UINT id) {
    std::vector<std::wstring> out;
    for (const auto& item : dlg.GetDlgItemAs<ui::CItemListWnd>(id)->Items()) out.push_back(item.text);
    return out;
  }
  // The tag warnings the text edit has shown so far.
  static int warnings(ui::CDialog& dlg) {
    int n = 0;
    // The log keeps every balloon shown since the window opened, so the count only grows and does
    // not tell whether a warning is visible now. Control, caption, text and icon must all match,
    // which keeps error marks on the same edit out of the count.
    for (const auto& e : dlg.ShownLog())
      if (e.what == ui::ShownEntry::What::Balloon && e.controlId == t::kText && e.caption == L"Ostrzeżenie" &&
          e.text == t::kTagWarning && e.icon == ui::IconKind::Warning)
        ++n;
    return n;
  }

  std::vector<DWORD> cookies_;
  ComPtr<IUnknown> factory_;
};

// Calls the counting function directly, without a window. A tag is foreign when its group,
// compared whole and with case, is not among those given. In the fourth case Adresat is offered
// while Naleznosc and Dokument are not, which makes 2.
TEST_F(SmsTemplateWindowTest, ForeignTagsAreCountedByTheirGroups) {
  const std::vector<std::string> groups{"Adresat", "Firma"};
  struct Case {
    const wchar_t* text;
    LONG foreign;
  } cases[] = {
      {L"Bez autotekstów", 0},
      {L"[Adresat::Nazwa] i [Firma::NIP]", 0},
      {L"[Naleznosc::Numer]", 1},
      {L"[Adresat::Nazwa][Naleznosc::Numer][Dokument::Numer]", 2},
      {L"[adresat::Nazwa]", 1},     // case matters
      {L"[Adresat::Nazwa1]", 0},    // not a tag at all
      {L"[AdresatX::Nazwa]", 1},    // a group's name is not a prefix
  };
  for (const Case& c : cases) EXPECT_EQ(CountForeignTags(c.text, groups), c.foreign) << com::to_utf8(c.text);
  // With no groups at all every tag is foreign, so the one tag counts although Adresat was
  // accepted above.
  EXPECT_EQ(CountForeignTags(L"[Adresat::Nazwa] tekst", {}), 1);
}

// Fills in every field of a new template and compares each column, then opens the saved row again
// to check how an inactive category is treated.
TEST_F(SmsTemplateWindowTest, ANewTemplateIsWrittenColumnByColumn) {
  auto item = make_template();
  ASSERT_EQ(item->New(factory(), Variant()), S_OK);
  ui::ScriptDriver script;
  script.Do(L"every type, the active categories", [](ui::CDialog& dlg) {
    EXPECT_EQ(items(dlg, t::kType), (std::vector<std::wstring>{L"Dowolny", L"Klient", L"Pracownik", L"Instytucja",
                                                                L"Wspólnik", L"Należność", L"Dokument"}));
    // A new template starts as Klient, although Dowolny stands first in the list.
    EXPECT_EQ(dlg.GetDlgItemText(t::kType), L"Klient");
    EXPECT_EQ(items(dlg, t::kCategory), (std::vector<std::wstring>{L"(brak)", L"Przypomnienia"}));
    // The counter reads characters/limit [parts/limit]. An empty text takes 0 parts, not 1, and
    // the star belongs to the fixed format.
    EXPECT_EQ(window(dlg).CounterText(), L"0/160 [0/6]*");
    for (UINT id : {t::kNameLabel, t::kTypeLabel, t::kTextLabel}) EXPECT_TRUE(window(dlg).IsBold(id));
  });
  script.Type(t::kName, L"Przypomnienie").Choose(t::kType, L"Należność").Type(t::kText, L"Termin [Naleznosc::Numer]");
  script.Do(L"the counter", [](ui::CDialog& dlg) {
    // The tag is 18 characters long as written but counts as 20 here: "Termin " is 7, and 7 + 20 =
    // 27. The whole fits in one part.
    EXPECT_EQ(dlg.GetDlgItemText(t::kCounter), L"27/160 [1/6]*");
  });
  script.Tick(t::kFlash).Choose(t::kCategory, L"Przypomnienia").Type(t::kRemarks, L"Dla księgowości").Press(IDOK);
  ASSERT_EQ(open(item.get(), script), S_OK) << com::to_utf8(com::take_error_description());
  const LONG id = last_id();
  EXPECT_EQ(column(id, L"smstt_Name"), L"Przypomnienie");
  // The number stored is the place of the type in the full list, counted from 0: Dowolny 0, Klient
  // 1, up to Należność 5 and Dokument 6.
  EXPECT_EQ(column(id, L"smstt_Type"), L"5");
  EXPECT_EQ(column(id, L"smstt_Content"), L"Termin [Naleznosc::Numer]");
  // Counting over the whole table is enough, since this template is the only one in it.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Templates WHERE smstt_Flash = 1 AND smstt_Diacritics = 0"), 1);
  EXPECT_EQ(column(id, L"smstt_CategoryId"), L"5");
  EXPECT_EQ(column(id, L"smstt_Remarks"), L"Dla księgowości");
  // "(brak)" writes NULL; the stored template's own inactive category stays listed.
  exec(L"UPDATE sms_Templates SET smstt_CategoryId = 6 WHERE smstt_Id = " + std::to_wstring(id));
  // A fresh object is loaded, so the window shows what the table holds now and not what the first
  // object remembers.
  auto again = make_template();
  ASSERT_EQ(again->Load(factory(), Variant(int32_t{id})), S_OK);
  ui::ScriptDriver edit;
  edit.Do(L"the own inactive category", [](ui::CDialog& dlg) {
    EXPECT_EQ(items(dlg, t::kCategory), (std::vector<std::wstring>{L"(brak)", L"Przypomnienia", L"Stara"}));
    EXPECT_EQ(dlg.GetDlgItemText(t::kCategory), L"Stara");
  });
  // Once "(brak)" is chosen and saved the column must be NULL, not 0 or the old id.
  edit.Choose(t::kCategory, L"(brak)").Press(IDOK);
  ASSERT_EQ(open(again.get(), edit), S_OK);
  EXPECT_EQ(column(id, L"smstt_CategoryId"), L"<null>");
}

// The rules sit in the template object; the window only shows their result. A refused save must
// leave the window open with both faulty fields marked at once, not just the first.
TEST_F(SmsTemplateWindowTest, TheTemplatesValidationMarksNameAndTextAndKeepsTheWindowOpen) {
  auto item = make_template();
  ASSERT_EQ(item->New(factory(), Variant()), S_OK);
  ui::ScriptDriver script;
  // A name of blanks alone counts as no name. The text is left untouched and therefore empty, so
  // both fields fail together.
  script.Type(t::kName, L"   ").Press(IDOK);
  script.Do(L"both marked, still open", [](ui::CDialog& dlg) {
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_TRUE(window(dlg).HasErrorMark(t::kName));
    EXPECT_TRUE(window(dlg).HasErrorMark(t::kText));
  });
  // One character is enough to clear the mark, and it goes on the edit itself, without another
  // attempt to save.
  script.Type(t::kText, L"x");
  script.Do(L"a text update removes the text's mark", [](ui::CDialog& dlg) {
    EXPECT_FALSE(window(dlg).HasErrorMark(t::kText));
  });
  script.Cancel();
  // The failed save must not change the answer: a cancel after it still gives S_FALSE and no row
  // is written.
  EXPECT_EQ(open(item.get(), script), S_FALSE);
  EXPECT_EQ(templates(), 0);
}

TEST_F(SmsTemplateWindowTest, AnObjectTypeAboveZeroLeavesItAndDowolnyAndIsTaken) {
  const LONG id = stored(0, L"Ogólny", L"Dzień dobry");
  // The object type is 4 while the stored row has type 0, so the window has to replace the
  // template's own type by the one it was opened for.
  auto item = make_template(4);
  ASSERT_EQ(item->Load(factory(), Variant(int32_t{id})), S_OK);
  ui::ScriptDriver script;
  script.Do(L"Dowolny and Wspólnik only, Wspólnik chosen", [](ui::CDialog& dlg) {
    EXPECT_EQ(items(dlg, t::kType), (std::vector<std::wstring>{L"Dowolny", L"Wspólnik"}));
    EXPECT_EQ(dlg.GetDlgItemText(t::kType), L"Wspólnik");
  });
  // OK is pressed without any change by the user, so the 4 found in the table afterwards can only
  // come from the type the window took on opening.
  script.Press(IDOK);
  ASSERT_EQ(open(item.get(), script), S_OK);
  EXPECT_EQ(column(id, L"smstt_Type"), L"4");
}

// All steps run in one window and the count is cumulative: 0 on opening as a due, 1 after Klient,
// 2 after Dokument and still 2 after going back to Należność. A balloon is thus shown anew for
// each unsuitable type, even if the previous type was unsuitable too.
TEST_F(SmsTemplateWindowTest, TheTagWarningFollowsTheObjectType) {
  const LONG due = stored(5, L"Należność", L"Numer [Naleznosc::Numer]");
  const LONG plain = stored(1, L"Zwykły", L"Bez autotekstów");
  auto item = make_template();
  ASSERT_EQ(item->Load(factory(), Variant(int32_t{due})), S_OK);
  ui::ScriptDriver script;
  script.Do(L"a due's tag fits a due", [](ui::CDialog& dlg) { EXPECT_EQ(warnings(dlg), 0); });
  script.Choose(t::kType, L"Klient");
  script.Do(L"not a contractor", [](ui::CDialog& dlg) { EXPECT_EQ(warnings(dlg), 1); });
  script.Choose(t::kType, L"Dokument");
  script.Do(L"nor a document: told again", [](ui::CDialog& dlg) { EXPECT_EQ(warnings(dlg), 2); });
  script.Choose(t::kType, L"Należność");
  script.Do(L"a due again: nothing more", [](ui::CDialog& dlg) { EXPECT_EQ(warnings(dlg), 2); });
  // The type is left at one that does not offer the tag before saving, so the save is tried while
  // the warning applies.
  script.Choose(t::kType, L"Klient").Press(IDOK);
  // The warning never refuses the save.
  ASSERT_EQ(open(item.get(), script), S_OK);
  EXPECT_EQ(column(due, L"smstt_Type"), L"1");
  // Opened with a mismatch, it warns at once; a text without tags never.
  auto mismatch = make_template();
  // The row now has type 1 and still holds the tag of a due. The new window has its own log, so
  // the 1 counted below was shown on opening, before any choice.
  ASSERT_EQ(mismatch->Load(factory(), Variant(int32_t{due})), S_OK);
  ui::ScriptDriver opening;
  opening.Do(L"told on opening", [](ui::CDialog& dlg) { EXPECT_EQ(warnings(dlg), 1); }).Cancel();
  EXPECT_EQ(open(mismatch.get(), opening), S_FALSE);
  auto none = make_template();
  ASSERT_EQ(none->Load(factory(), Variant(int32_t{plain})), S_OK);
  ui::ScriptDriver never;
  // The plain template goes through a type of each kind, Dowolny among them, because the check
  // runs at every change and must find nothing each time.
  for (const wchar_t* type : {L"Pracownik", L"Należność", L"Dowolny"}) never.Choose(t::kType, type);
  never.Do(L"no tags, no warning", [](ui::CDialog& dlg) { EXPECT_EQ(warnings(dlg), 0); }).Cancel();
  EXPECT_EQ(open(none.get(), never), S_FALSE);
}

// The tree has two kinds of nodes: choosing a group leaves text and modified state alone, choosing
// a field puts its tag into the text. The stored text ends with a blank so that the place of
// insertion can be seen.
TEST_F(SmsTemplateWindowTest, TheTreePutsTagsInAndItsGroupsDoNothing) {
  const LONG id = stored(5, L"Należność", L"Numer ");
  auto item = make_template();
  ASSERT_EQ(item->Load(factory(), Variant(int32_t{id})), S_OK);
  ui::ScriptDriver script;
  script.Choose(t::kTree, L"Należność");
  script.Do(L"a group changes nothing", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(t::kText), L"Numer ");
    EXPECT_FALSE(window(dlg).IsModified());
  });
  script.Choose(t::kTree, L"Numer");
  script.Do(L"a tag goes in at the caret", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(t::kText), L"Numer [Naleznosc::Numer]");
    EXPECT_TRUE(window(dlg).IsModified());
    // The focus moves to the text after the insertion, so that the user can go on typing behind
    // the tag.
    EXPECT_TRUE(ui::CWnd::GetFocus() == dlg.GetDlgItem(t::kText));
    // "Numer " is 6 characters and the tag counts as 20, which gives 26. The counter must follow
    // an insertion from the tree just as it follows typing.
    EXPECT_EQ(window(dlg).CounterText(), L"26/160 [1/6]*");
    // Prepares the next step: with everything selected, the next tag has to replace the whole text
    // instead of being added to it.
    window(dlg).Text().SelectAll();
  });
  script.Choose(t::kTree, L"Godzina");
  script.Do(L"and in place of the selection", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(t::kText), L"[Teraz::Godzina]");
  });
  script.Press(IDOK);
  ASSERT_EQ(open(item.get(), script), S_OK);
  EXPECT_EQ(column(id, L"smstt_Content"), L"[Teraz::Godzina]");
}

// Opens the same template under two tariffs. The box decides the limits only if the tariff allows
// Polish letters; otherwise the stored flag has no effect on the counter.
TEST_F(SmsTemplateWindowTest, PolishLettersFollowTheTariff) {
  const LONG id = stored(1, L"Polski", L"Zażółć");
  // stored() writes the flag as 0, so it is raised here; the table holds only this template.
  exec(L"UPDATE sms_Templates SET smstt_Diacritics = 1");
  // A tariff without them: the box is disabled and told, the counter without them.
  tariff(false, 160, 6);
  auto item = make_template();
  ASSERT_EQ(item->Load(factory(), Variant(int32_t{id})), S_OK);
  ui::ScriptDriver without;
  without.Do(L"disabled, with its icon", [](ui::CDialog& dlg) {
    ui::CWnd* box = dlg.GetDlgItem(t::kDiacritics);
    EXPECT_FALSE(box->IsWindowEnabled());
    EXPECT_TRUE(box->GetInfoIcon().shown);
    EXPECT_EQ(box->GetInfoIcon().text,
              L"Wysyłanie wiadomości zawierających polskie znaki jest dostępne wyłącznie w ramach taryfy PRO.");
    EXPECT_EQ(GetInfoIconTitle(box), L"Informacja");
    // The row's flag is 1, yet the limits without Polish letters apply: "Zażółć" has 6 letters and
    // is counted against 160 characters and 6 parts, although the tariff row also carries 70 and
    // 3.
    EXPECT_FALSE(window(dlg).Limits().DiacriticsInUse());
    EXPECT_EQ(window(dlg).CounterText(), L"6/160 [1/6]*");
  });
  // The cancel leaves the stored flag at 1, so the next window starts with the box ticked.
  without.Cancel();
  EXPECT_EQ(open(item.get(), without), S_FALSE);
  // A tariff with them: the box picks the limits.
  tariff(true, 160, 6, 70, 3);
  auto with = make_template();
  ASSERT_EQ(with->Load(factory(), Variant(int32_t{id})), S_OK);
  ui::ScriptDriver script;
  script.Do(L"with Polish letters", [](ui::CDialog& dlg) {
    EXPECT_TRUE(dlg.GetDlgItem(t::kDiacritics)->IsWindowEnabled());
    // The same 6 letters now stand against 70 characters and 3 parts, the limits of the tariff for
    // texts with Polish letters.
    EXPECT_EQ(window(dlg).CounterText(), L"6/70 [1/3]*");
  });
  // Unticking must bring back 160 and 6 at once, before any save.
  script.Untick(t::kDiacritics);
  script.Do(L"without them", [](ui::CDialog& dlg) { EXPECT_EQ(window(dlg).CounterText(), L"6/160 [1/6]*"); });
  script.Press(IDOK);
  ASSERT_EQ(open(with.get(), script), S_OK);
  EXPECT_EQ(column(id, L"smstt_Diacritics"), L"0");
}

// Checks the layout in exact numbers, then the drag of the border, the hiding of the panel and
// finally that both settings survive to the next window.
TEST_F(SmsTemplateWindowTest, ThePanelAndItsWidthAreRememberedAndTheBorderStopsAt244) {
  const LONG id = stored(1, L"Panel", L"Tekst");
  auto item = make_template();
  ASSERT_EQ(item->Load(factory(), Variant(int32_t{id})), S_OK);
  ui::ScriptDriver script;
  script.Do(L"shown at first beside the text", [](ui::CDialog& dlg) {
    EXPECT_TRUE(window(dlg).PanelVisible());
    RECT text{}, tree{}, client{};
    dlg.GetDlgItem(t::kText)->GetWindowRect(&text);
    dlg.GetDlgItem(t::kTree)->GetWindowRect(&tree);
    dlg.GetClientRect(&client);
    // The tree starts at 102 and is 142 wide, so the text starts at 102 + 142 = 244. The 110 in
    // the text's width is the same 102 on the left plus a margin of 8 on the right.
    EXPECT_EQ(tree.left, 102);
    EXPECT_EQ(tree.Width(), 142);
    EXPECT_EQ(text.left, 244);
    EXPECT_EQ(text.Width(), client.Width() - 142 - 110);
    // Dragging the text's left border: not left of 244, to the right it narrows the text and widens the tree.
    auto& edit = window(dlg).Text();
    const LONG y = text.top + text.Height() / 2;
    // 243 is one less than kTextMinLeft, so the drag is refused. The text already starts at that
    // limit and the tree can only grow from here.
    EXPECT_FALSE(edit.DragBorder({text.left, y}, {243, y}));
    // From 244 to 264 the border moves by 20, and the tree takes what the text gives up: 142 + 20
    // = 162.
    EXPECT_TRUE(edit.DragBorder({text.left, y}, {264, y}));
    // Queued messages are run first, so that anything the drag has posted is handled before the
    // widths are read.
    ui::PumpMessages();
    EXPECT_EQ(window(dlg).TreeWidth(), 162);
    // The rectangle read earlier is a copy from before the drag and has to be fetched again.
    dlg.GetDlgItem(t::kTree)->GetWindowRect(&tree);
    EXPECT_EQ(tree.Width(), 162);
  });
  // The key is sent to the remarks on purpose: the shortcut must work from another control, not
  // only when the text has the focus.
  script.Key(t::kRemarks, 'Q', MOD_CONTROL);
  script.Do(L"Ctrl+Q goes to the text", [](ui::CDialog& dlg) {
    EXPECT_TRUE(ui::CWnd::GetFocus() == dlg.GetDlgItem(t::kText));
  });
  script.Press(t::kAutotexts);
  script.Do(L"hidden: the text takes its place", [](ui::CDialog& dlg) {
    EXPECT_FALSE(dlg.GetDlgItem(t::kTree)->IsShown());
    RECT text{}, client{};
    dlg.GetDlgItem(t::kText)->GetWindowRect(&text);
    dlg.GetClientRect(&client);
    // Without the tree the text starts where the tree stood, at 102, and only the 110 of the
    // margins is taken off the client width.
    EXPECT_EQ(text.left, 102);
    EXPECT_EQ(text.Width(), client.Width() - 110);
  });
  script.Press(IDOK);
  ASSERT_EQ(open(item.get(), script), S_OK);
  // A new object opens a new window, so its state can only come from the saved settings. The width
  // of 162 has to be kept although the panel was hidden when the window closed.
  auto again = make_template();
  ASSERT_EQ(again->Load(factory(), Variant(int32_t{id})), S_OK);
  ui::ScriptDriver reopened;
  reopened.Do(L"hidden and 162 wide", [](ui::CDialog& dlg) {
    EXPECT_FALSE(window(dlg).PanelVisible());
    EXPECT_EQ(window(dlg).TreeWidth(), 162);
  });
  reopened.Cancel();
  EXPECT_EQ(open(again.get(), reopened), S_FALSE);
}

TEST_F(SmsTemplateWindowTest, AnAddedCategoryIsOfferedAndChosen) {
  auto item = make_template();
  ASSERT_EQ(item->New(factory(), Variant()), S_OK);
  ui::ScriptDriver script;
  // Pressing the button opens the dictionary's window on top, so the Type and Press(IDOK) that
  // follow act there. The step after them runs in the template window again.
  script.Press(t::kAddCategory).Type(host::dictionaries::kNameCtrl, L"Windykacja").Press(IDOK);
  script.Do(L"the new category is offered and chosen", [](ui::CDialog& dlg) {
    EXPECT_EQ(items(dlg, t::kCategory), (std::vector<std::wstring>{L"(brak)", L"Przypomnienia", L"Windykacja"}));
    EXPECT_EQ(dlg.GetDlgItemText(t::kCategory), L"Windykacja");
  });
  script.Type(t::kName, L"Z kategorią").Type(t::kText, L"Tekst").Press(IDOK);
  ASSERT_EQ(open(item.get(), script), S_OK);
  // The id is given by the database and is looked up by name, to be compared with the one the
  // template saved.
  const LONG category = scalar(L"SELECT slks_Id FROM sl_KategorieSMS WHERE slks_CategoryName = N'Windykacja'");
  // The category must be stored as active, otherwise it would be missing from the list of the next
  // template.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sl_KategorieSMS WHERE slks_CategoryName = N'Windykacja' AND slks_Active = 1"), 1);
  EXPECT_EQ(column(last_id(), L"smstt_CategoryId"), std::to_wstring(category));
}

// ---- the selection list

TEST_F(SmsTemplateWindowTest, TheTemplateWindowAsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  // The helper calls the lambda to open the window and compares the topic asked for with the one
  // given here, which has to stay equal to what GetHelpTopic returns.
  host::testing::ExpectHelpOfWindow(help, {"template window",
                                           [this] {
                                             auto item = make_template();
                                             ASSERT_EQ(item->New(factory(), Variant()), S_OK);
                                             ComPtr<IUnknown> instance = CRtInstance::GetInstance();
                                             item.query<IPtxItemView>()->OpenView(nullptr, instance.get());
                                           },
                                           L"Szablon_wiadomosci_SMS",
                                           {},
                                           {},
                                           static_cast<UINT>(IDHELP)});
}

// The template window, as its object opens it, and the template selection
// list, as the lookup shows it, follow their layout rules when resized.
TEST_F(SmsTemplateWindowTest, TheWindowAndTheSelectionListFollowTheirLayoutRules) {
  namespace t = smstpl;
  // Shorthands for the rules in the tables below: kCorner follows the right and bottom edges,
  // kDown only the bottom one, and kWideDown also widens with the window. A rule of 0 means that
  // the control neither moves nor grows.
  constexpr unsigned kCorner = ui::kFlexMoveX | ui::kFlexMoveY, kDown = ui::kFlexMoveY,
                     kWideDown = ui::kFlexGrowX | ui::kFlexMoveY;
  ComPtr<IUnknown> instance = CRtInstance::GetInstance();
  struct Case {
    const char* window;
    std::function<void()> open;
    std::vector<ui::testing::LayoutRule> rules;
  } cases[] = {
      {"template window",
       [&] {
         auto item = make_template();
         ASSERT_EQ(item->New(factory(), Variant()), S_OK);
         item.query<IPtxItemView>()->OpenView(nullptr, instance.get());
       },
       {{IDOK, kCorner},
        {IDCANCEL, kCorner},
        {IDHELP, kCorner},
        {t::kCounter, kCorner},
        {t::kName, ui::kFlexGrowX},
        {t::kType, ui::kFlexGrowX},
        {t::kNameLabel, 0},
        {t::kAutotexts, ui::kFlexGrowY},
        {t::kTree, ui::kFlexGrowY},
        {t::kText, ui::kFlexGrowX | ui::kFlexGrowY},
        {t::kFlash, kDown},
        {t::kDiacritics, kDown},
        {t::kCategory, kDown},
        {t::kAddCategory, kDown},
        {t::kRemarksLabel, kDown},
        {t::kSeparator, kWideDown},
        {t::kCategoryLabel, kWideDown},
        {t::kRemarks, kWideDown},
        {t::kFootnote, kWideDown}}},
      {"template selection list",
       [&] {
         ComPtr<IPtxLookup> lookup;
         ASSERT_EQ(CoCreateInstance(CLSID_CoSMSTemplateLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()),
                   S_OK);
         // No template is stored in this test, so the list opens with an empty grid; the layout
         // does not depend on rows.
         ASSERT_EQ(lookup->Init(instance.get(), Variant(int32_t{1})), S_OK);
         lookup.query<IPtxView>()->ShowModal(nullptr, instance.get());
       },
       {{smslookup::kGrid, ui::kFlexGrowX | ui::kFlexGrowY},
        {smslookup::kAdd, 0},
        {IDOK, kCorner},
        {IDCANCEL, kCorner},
        {IDHELP, kCorner}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    // The user has to exist before c.open(), because both windows are modal and the steps run
    // inside that call. The step captures c by reference, which is sound since the window has
    // closed before the loop moves on.
    ui::testing::ScriptedUser user;
    user.Do(L"resized and back", [&](ui::CDialog& d) { ui::testing::ExpectLayoutRules(d, c.rules); }).Cancel();
    c.open();
  }
}

// Adds the selection list to the fixture above. run() opens it for an object type and returns its
// answer with the chosen row; the static helpers read the grid from within script steps. Templates
// opened from the list are checked with the helpers of the base fixture.
class SmsTemplateLookupTest : public SmsTemplateWindowTest {
 protected:
  // The answer starts as E_UNEXPECTED, so a list that could not be made is taken neither for a
  // choice nor for a cancel. Id and name stay 0 and empty unless a row was chosen.
  struct Shown {
    HRESULT hr = E_UNEXPECTED;
    LONG id = 0;
    std::wstring name;
  };
  // Opens the list for an object type with the script; its answer and choice.
  Shown run(LONG type, ui::ScriptDriver& script) {
    ComPtr<IPtxLookup> lookup;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSMSTemplateLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()),
              S_OK);
    Shown shown;
    if (!lookup) return shown;
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    // The parameter of Init is the object type. It has to be given before the list is shown, as it
    // decides which rows appear and what type a new template gets.
    EXPECT_EQ(lookup->Init(instance.get(), Variant(int32_t{type})), S_OK);
    {
      // The braces keep the driver in force only while the list is open; failures and result are
      // read after it has gone.
      ui::DriverScope scope(script);
      shown.hr = lookup.query<IPtxView>()->ShowModal(nullptr, instance.get());
    }
    check(script);
    ComPtr<IUnknown> result;
    // The result is asked for after a cancel as well, and the call must succeed then too. Whether
    // there is a row to read is decided below, by the answer and the recordset.
    EXPECT_EQ(lookup->GetResult(result.put()), S_OK);
    auto rs = result.query<db::Recordset>();
    if (shown.hr == S_OK && rs && !rs->EndOfFile()) {
      rs->MoveFirst();
      // The fields are read by position, so the result must have the id first and the name second.
      shown.id = Variant(rs->Fields()->Item(LONG{0})->Value()).to_long();
      shown.name = Variant(rs->Fields()->Item(LONG{1})->Value()).to_wstring();
    }
    return shown;
  }
  // Like window(), this throws if the dialog on top is not the list, for instance while an editor
  // is still open above it.
  static CBaseGrid& grid(ui::CDialog& dlg) { return *dynamic_cast<CSMSTemplateLookupDlg&>(dlg).GetGrid(); }
  // The grid's rows: each the values of the named columns as texts.
  static std::vector<std::vector<std::wstring>> rows(ui::CDialog& dlg, std::vector<const wchar_t*> columns) {
    // Reads the stored values of the data rows, not the texts the cells show. A NULL becomes an
    // empty text, which is how a template without a category appears in the expectations.
    std::vector<std::vector<std::wstring>> out;
    CBaseGrid& g = grid(dlg);
    for (int r = 0; r < g.GetDataRowCount(); ++r) {
      std::vector<std::wstring> row;
      for (const wchar_t* c : columns) {
        Variant v;
        g.GetValueFromRow(r, c, &v);
        row.push_back(v.is_empty_or_null() ? L"" : v.to_wstring());
      }
      out.push_back(row);
    }
    return out;
  }
  // Returns the type as the cell shows it, a name rather than the number stored. The row is
  // counted among the data rows and is shifted by the rows that hold no data: with 3 rows in all
  // and 2 of data, data row 0 is grid row 1.
  static std::wstring shown_type(ui::CDialog& dlg, int row) {
    CBaseGrid& g = grid(dlg);
    return g.GetCellValue(row + g.GetRowCount() - g.GetDataRowCount(), g.FindColumn(L"Typ obiektu")).to_wstring();
  }
  // Gives an empty text when the current row's name is empty or NULL.
  static std::wstring current_name(ui::CDialog& dlg) {
    Variant v;
    grid(dlg).GetCurrentRowValue(L"smstt_Name", &v);
    return v.is_empty_or_null() ? L"" : v.to_wstring();
  }
  // Finds the row by the template's id and returns an index that shown_type accepts, so tests need
  // not assume where a row stands.
  static int row_of(ui::CDialog& dlg, LONG id) { return grid(dlg).FindRow(Variant(int32_t{id})); }
};

// Four templates are stored and the list is opened for type 3. Only that type and type 0 may
// appear; those of types 4 and 1 are there to be left out.
TEST_F(SmsTemplateLookupTest, ListsTheTypesOwnAndTypeZeroWithTheirCategoryAndReturnsTheChoice) {
  const LONG any = stored(0, L"Ogólny", L"Dzień dobry");
  // The category is passed as SQL text, so L"5" is the id of Przypomnienia and no quotes are
  // needed.
  const LONG institution = stored(3, L"Urzędowy", L"Szanowni Państwo", L"5");
  stored(4, L"Wspólnika", L"Cześć");
  stored(1, L"Klienta", L"Witaj");
  ui::ScriptDriver script;
  script.Do(L"types 0 and 3 only, the category empty without one", [&](ui::CDialog& dlg) {
    EXPECT_EQ(rows(dlg, {L"smstt_Id", L"smstt_Name", L"slks_CategoryName", L"smstt_Content"}),
              (std::vector<std::vector<std::wstring>>{
                  {std::to_wstring(any), L"Ogólny", L"", L"Dzień dobry"},
                  {std::to_wstring(institution), L"Urzędowy", L"Przypomnienia", L"Szanowni Państwo"}}));
    EXPECT_EQ(shown_type(dlg, row_of(dlg, any)), L"Dowolny");
    EXPECT_EQ(shown_type(dlg, row_of(dlg, institution)), L"Instytucja");
    EXPECT_EQ(dlg.GetWindowText(), L"Szablony wiadomości SMS");
    EXPECT_EQ(grid(dlg).GetContainer()->GetConfigName(), l::kSection);
  });
  // Rows are counted from 0, so row 1 is the second one, the institution's template.
  script.PickRow(l::kGrid, 1).Press(IDOK);
  const Shown chosen = run(3, script);
  EXPECT_EQ(chosen.hr, S_OK);
  EXPECT_EQ(chosen.id, institution);
  EXPECT_EQ(chosen.name, L"Urzędowy");
  ui::ScriptDriver cancel;
  cancel.Cancel();
  EXPECT_EQ(run(3, cancel).hr, S_FALSE);
}

// The list is opened for type 4, and the editor started from it has to be limited to that type and
// to Dowolny, as when a template object is given the type directly.
TEST_F(SmsTemplateLookupTest, AddingTakesTheListsTypeAndShowsTheNewRow) {
  stored(0, L"Ogólny", L"Dzień dobry");
  ui::ScriptDriver script;
  script.Press(l::kAdd);
  script.Do(L"the editor offers Dowolny and Wspólnik, Wspólnik chosen", [](ui::CDialog& dlg) {
    EXPECT_EQ(items(dlg, t::kType), (std::vector<std::wstring>{L"Dowolny", L"Wspólnik"}));
    EXPECT_EQ(dlg.GetDlgItemText(t::kType), L"Wspólnik");
  });
  script.Type(t::kName, L"Nowy").Type(t::kText, L"Treść").Press(IDOK);
  script.Do(L"the new row is there and current", [](ui::CDialog& dlg) {
    // The two rows are the stored one of type 0 and the new one, so the grid has been read again
    // after the save.
    EXPECT_EQ(grid(dlg).GetDataRowCount(), 2);
    EXPECT_EQ(current_name(dlg), L"Nowy");
  });
  // OK is pressed without picking a row: the new template must already be the current one, and is
  // returned as the choice.
  script.Press(IDOK);
  const Shown chosen = run(4, script);
  EXPECT_EQ(chosen.hr, S_OK);
  EXPECT_EQ(chosen.id, last_id());
  EXPECT_EQ(chosen.name, L"Nowy");
  EXPECT_EQ(column(last_id(), L"smstt_Type"), L"4");
}

// Runs edit, show and duplicate on one template within a single opening of the list. Its category
// is the inactive one, which an edit must keep and a copy must drop.
TEST_F(SmsTemplateLookupTest, EditShowAndDuplicateTheCurrentRow) {
  const LONG id = stored(2, L"Pracowniczy", L"Dzień dobry", L"6");
  ui::ScriptDriver script;
  script.PickRow(l::kGrid, 0).Key(l::kGrid, 0x73);  // F4
  script.Type(t::kName, L"Poprawiony").Press(IDOK);
  script.Do(L"the grid read again", [](ui::CDialog& dlg) { EXPECT_EQ(current_name(dlg), L"Poprawiony"); });
  // No row is picked again after the edit, so this also needs the current row to survive the
  // grid's reading.
  script.Press(l::kShow);
  script.Do(L"shown read-only", [](ui::CDialog& dlg) {
    EXPECT_TRUE(window(dlg).GetReadOnly());
    EXPECT_EQ(dlg.GetDlgItemText(t::kName), L"Poprawiony");
  });
  script.Cancel();
  script.Key(l::kGrid, 'D', MOD_CONTROL);
  script.Do(L"a copy without the inactive category", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(t::kName), L"Poprawiony");
    // The source has the category "Stara". A copy is a new template and may only take an active
    // category, so it starts with none.
    EXPECT_EQ(dlg.GetDlgItemText(t::kCategory), L"(brak)");
  });
  script.Type(t::kName, L"Kopia").Press(IDOK);
  script.Do(L"the copy is the new current row", [](ui::CDialog& dlg) {
    EXPECT_EQ(grid(dlg).GetDataRowCount(), 2);
    EXPECT_EQ(current_name(dlg), L"Kopia");
  });
  script.Cancel();
  // Cancelling the list gives S_FALSE but takes back nothing: the edit and the copy were saved by
  // their own windows, as the columns below show.
  EXPECT_EQ(run(2, script).hr, S_FALSE);
  EXPECT_EQ(column(id, L"smstt_Name"), L"Poprawiony");
  EXPECT_EQ(column(id, L"smstt_CategoryId"), L"6");
  const LONG copy = last_id();
  // The copy was saved by an object and has an id below 700, while the source was stored above it.
  // The check stops the test before the source's own columns are read as if they were the copy's.
  ASSERT_NE(copy, id);
  EXPECT_EQ(column(copy, L"smstt_Content"), L"Dzień dobry");
  EXPECT_EQ(column(copy, L"smstt_CategoryId"), L"<null>");
  // Neither edit, show nor duplicate may leave a row in bro_blokada once the windows are closed.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM bro_blokada"), 0);
}

TEST_F(SmsTemplateLookupTest, TheMenuRunsTheSameCommands) {
  stored(1, L"Menu", L"Tekst");
  ::ui::CMenu menu = CSMSTemplateLookupDlg::MakeMenu();
  // This stops the test before the pointer is followed below. The popup belongs to menu, so the
  // reference to it is good only as long as menu lives.
  ASSERT_NE(menu.GetSubMenu(0), nullptr);
  std::vector<std::pair<UINT, std::wstring>> got;
  const ::ui::CMenu& popup = *menu.GetSubMenu(0);
  for (int i = 0; i < popup.GetMenuItemCount(); ++i) {
    std::wstring text;
    // The text is fetched by position and not by command id, so the comparison covers the order of
    // the items as well as their shortcuts.
    popup.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    got.emplace_back(popup.GetMenuItemID(i), text);
  }
  EXPECT_EQ(got, (std::vector<std::pair<UINT, std::wstring>>{{l::kAdd, L"&Dodaj\tInsert"},
                                                             {l::kEdit, L"P&opraw\tF4"},
                                                             {l::kShow, L"Po&każ\tF3"},
                                                             {l::kDuplicate, L"&Powiel\tCtrl+D"}}));
  ui::ScriptDriver script;
  // A right click on the grid's row opens the menu.
  script.RightClick(l::kGrid, 0);
  script.ChooseMenuItem(l::kShow);
  script.Do(L"the template shown", [](ui::CDialog& dlg) { EXPECT_EQ(dlg.GetDlgItemText(t::kName), L"Menu"); });
  // The first cancel closes the template shown, the second the list itself.
  script.Cancel().Cancel();
  EXPECT_EQ(run(1, script).hr, S_FALSE);
}

// Refuses one right at a time and tries the command that needs it. Duplicating shares 9820 with
// adding, as both create a template.
TEST_F(SmsTemplateLookupTest, EachCommandNeedsItsRight) {
  stored(1, L"Prawa", L"Tekst");
  struct Case {
    LONG right;
    UINT command;
  } cases[] = {{9820, l::kAdd}, {9821, l::kEdit}, {9822, l::kShow}, {9820, l::kDuplicate}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The table is emptied in each round, so the right inserted next is the only one refused and a
    // refusal cannot come from the round before.
    exec(L"DELETE FROM host_Uprawnienie");
    exec(L"INSERT INTO host_Uprawnienie VALUES (0, " + std::to_wstring(c.right) + L", 0, N'Brak prawa.')");
    ui::ScriptDriver script;
    // Refused: the host tells it, no window opens.
    script.PickRow(l::kGrid, 0).Press(c.command).Answer(IDOK, L"Brak prawa.").Cancel();
    EXPECT_EQ(run(1, script).hr, S_FALSE);
    // The one stored template must still be the only one: a refused add or duplicate has written
    // nothing.
    EXPECT_EQ(templates(), 1);
  }
}

TEST_F(SmsTemplateLookupTest, AFailedLoadIsToldAsAnErrorAndNoRowDoesNothing) {
  const LONG id = stored(1, L"Zniknie", L"Tekst");
  ui::ScriptDriver script;
  script.PickRow(l::kGrid, 0);
  // The row is deleted behind the list's back. The grid still shows it and it remains current, so
  // the commands go ahead and fail when they load the template.
  script.Do(L"deleted meanwhile", [&](ui::CDialog&) {
    exec(L"DELETE FROM sms_Templates WHERE smstt_Id = " + std::to_wstring(id));
  });
  // Edit and duplicate each show one message, and each has to be answered before the script can go
  // on.
  script.Press(l::kEdit).Answer(IDOK).Press(l::kDuplicate).Answer(IDOK).Cancel();
  EXPECT_EQ(run(1, script).hr, S_FALSE);
  const auto& told = instance->sink().messages();
  ASSERT_GE(told.size(), 2u);
  // Only the last two messages are looked at, since others may have come earlier. The check above
  // ensures there are at least two, without which the unsigned subtraction would wrap around.
  for (size_t i = told.size() - 2; i < told.size(); ++i) {
    EXPECT_EQ(told[i].title, L"Błąd");
    EXPECT_FALSE(told[i].text.empty());
  }
  // An empty list: the row commands do nothing (no window, no message).
  ui::ScriptDriver empty;
  // 0x72 is the key code of F3, the shortcut for showing, so the keyboard way is tried along with
  // the buttons. Any window or message would upset the script, which expects neither.
  empty.Press(l::kEdit).Press(l::kShow).Press(l::kDuplicate).Key(l::kGrid, 0x72).Cancel();
  EXPECT_EQ(run(1, empty).hr, S_FALSE);
  EXPECT_EQ(templates(), 0);
}

TEST_F(SmsTemplateLookupTest, ARowWithoutANameIsReturnedWithAnEmptyName) {
  // The table holds no NULL name; a row of the list's own shape may.
  CCoSMSTemplateLookup* list = nullptr;
  ComPtr<IPtxLookup> lookup;
  ASSERT_EQ(CoCreateInstance(CLSID_CoSMSTemplateLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()), S_OK);
  // The cast from the interface reaches the methods of the object itself. The pointer is borrowed
  // and stays valid as long as lookup holds the object.
  list = dynamic_cast<CCoSMSTemplateLookup*>(lookup.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(lookup->Init(CRtInstance::GetInstance().get(), Variant(int32_t{2})), S_OK);
  EXPECT_EQ(list->ObjectType(), 2);
  // Builds a recordset in memory with the two columns the result needs, in the order in which they
  // are read back: id, then name.
  auto row = db::Recordset::Create();
  row->Fields()->Append(L"smstt_Id", db::adInteger);
  // The name column is declared nullable, so that the NULL set below can be stored in the row.
  row->Fields()->Append(L"smstt_Name", db::adVarWChar, 100, db::adFldIsNullable | db::adFldMayBeNull);
  row->Open();
  row->AddNew();
  row->Fields()->Item(LONG{0})->Value(Variant(int32_t{9}));
  row->Fields()->Item(LONG{1})->Value(Variant::null());
  row->Update();
  row->MoveFirst();
  // Gives the row to the list directly, without a window or a grid, so that only the making of the
  // result is tested.
  ASSERT_TRUE(list->TakeRow(row.get()));
  ComPtr<IUnknown> result;
  ASSERT_EQ(lookup->GetResult(result.put()), S_OK);
  auto rs = result.query<db::Recordset>();
  rs->MoveFirst();
  EXPECT_EQ(Variant(rs->Fields()->Item(LONG{0})->Value()).to_long(), 9);
  EXPECT_EQ(Variant(rs->Fields()->Item(LONG{1})->Value()).to_wstring(), L"");
  // A parameter that is no number is type 0.
  ASSERT_EQ(lookup->Init(CRtInstance::GetInstance().get(), Variant(L"x")), S_OK);
  // The first Init had set the type to 2, so the 0 shows that a second one replaces the type even
  // when its parameter cannot be read as a number.
  EXPECT_EQ(list->ObjectType(), 0);
}

}  // namespace
}  // namespace nimbex
