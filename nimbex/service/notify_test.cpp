// The notice of received documents that failed: a balloon of the host with
// at most four lines, the errors window with every line, the users it is
// meant for, and no window where nobody sits at the windows.
#include <gtest/gtest.h>

#include "nimbex/service/service_testing.h"
#include "nimbex/sync/params.h"
#include "nimbex/ui/errorsdlg.h"
#include "platform/ui/testing.h"

namespace nimbex::testing {
namespace {

class NotifyTest : public ::testing::Test {
 protected:
  // A received row of division 2 (named "Oddział 2" at the head office).
  void received(LONG id, LONG type, LONG change, const wchar_t* error, const Variant& internal = Variant::null()) {
    const Variant err = error ? Variant(error) : Variant::null();
    w.exec(HO,
           L"INSERT INTO sy_SyncReceived (syr_Id, syr_ReceivedDate, syr_Type, syr_SyncId, syr_ChangeType, syr_Error, "
           L"syr_DivisionId, syr_PackageType, syr_SyncStatus, syr_InternalText) VALUES (?, '2026-03-05', ?, ?, ?, ?, "
           L"2, 0, 0, ?)",
           {Variant(int32_t{id}), Variant(int32_t{type}), Variant(L"S-" + std::to_wstring(id)), Variant(int32_t{change}),
            err, internal});
  }
  void failed_documents(int n) {
    for (int i = 1; i <= n; ++i) received(i, -2, 0, L"Błąd: 0x80004005", Variant(L"FS " + std::to_wstring(i)));
  }
  void settings(LONG type, const std::vector<LONG>* users, const wchar_t* extra = nullptr) {
    Variant u = Variant::null();
    if (users) {
      const std::vector<uint8_t> b = WriteErrorInfoUsers(*users);
      u = Variant();
      u.vt = VT_ARRAY | VT_UI1;
      u.parray = BytesToSafeArray(b.data(), b.size());
    }
    const Variant text = extra ? Variant(extra) : Variant::null();
    w.exec(HO, L"UPDATE sy_SyncParams SET syp_ErrorInfoType = ?, syp_ErrorInfoUsers = ?, syp_ErrorInfoText = ?",
           {Variant(int32_t{type}), u, text});
  }
  HRESULT notify() {
    HRESULT hr = w.service<ICloudSyncService>(HO)->NotifyOnErrorsUI();
    w.at(HO);
    return hr;
  }
  // The balloons at the head office's main window, as "title|text".
  std::vector<std::wstring> balloons() {
    std::vector<std::wstring> out;
    for (const auto& e : w.instance(HO)->window().window().ShownLog())
      if (e.what == ui::ShownEntry::What::Balloon) out.push_back(e.caption + L"|" + e.text);
    return out;
  }
  static std::wstring line(int i) {
    return L"Nieudany zapis dokumentu FS " + std::to_wstring(i) + L" o identyfikatorze S-" + std::to_wstring(i) +
           L" z oddziału Oddział 2\r\n";
  }
  static std::wstring lines(int from, int to) {
    std::wstring s;
    for (int i = from; i <= to; ++i) s += line(i);
    return s;
  }
  SyncWorld w;
};

TEST_F(NotifyTest, ABalloonTellsTheFirstFourAndTheWindowEveryFailedDocument) {
  failed_documents(10);
  const std::wstring extra = L"Proszę skontaktować się z centralą.";
  // A balloon: four lines, then the additional text.
  settings(1, nullptr, extra.c_str());
  ASSERT_EQ(notify(), S_OK);
  EXPECT_EQ(balloons(), (std::vector<std::wstring>{L"Błąd synchronizacji|" + lines(1, 4) + extra}));

  // The window: every line, in a read-only edit it cannot change.
  settings(2, nullptr, extra.c_str());
  {
    ::ui::testing::ScriptedUser user;
    std::wstring shown, caption;
    bool readOnly = false;
    user.Do(L"read the window",
            [&](::ui::CDialog& d) {
              caption = d.GetWindowText();
              shown = d.GetDlgItemText(errors_ids::kText);
              readOnly = (d.GetDlgItem(errors_ids::kText)->GetStyle() & ES_READONLY) != 0;
            })
        .Press(IDCANCEL);
    ASSERT_EQ(notify(), S_OK);
    EXPECT_EQ(caption, L"Błędy synchronizacji");
    EXPECT_EQ(shown, lines(1, 10) + extra);
    EXPECT_TRUE(readOnly);
  }
  EXPECT_EQ(balloons().size(), 1u);

  // Where nobody sits at the windows (the service's process) no window
  // opens: the whole list goes to the host's notice.
  w.instance(HO)->set_attended(false);
  {
    ::ui::testing::ScriptedUser nobody;  // a window would find no step
    ASSERT_EQ(notify(), S_OK);
  }
  ASSERT_EQ(balloons().size(), 2u);
  EXPECT_EQ(balloons()[1], L"Błąd synchronizacji|" + lines(1, 10) + extra);
}

TEST_F(NotifyTest, TheNoticeReachesOnlyTheChosenUsers) {
  failed_documents(2);
  const std::vector<LONG> none, me{7, 1}, others{7, 9};
  struct Case {
    const char* what;
    const std::vector<LONG>* users;
    bool shown;
  } cases[] = {
      {"no list stored", nullptr, true},
      {"an empty list", &none, true},
      {"the signed-in user among others", &me, true},
      {"only other users", &others, false},
  };
  size_t before = 0;
  for (const Case& c : cases) {
    settings(1, c.users);
    EXPECT_EQ(notify(), S_OK) << c.what;
    EXPECT_EQ(balloons().size(), before + (c.shown ? 1 : 0)) << c.what;
    before = balloons().size();
  }
}

TEST_F(NotifyTest, NothingIsShownWithoutFailedDocumentsOrWhenNoticesAreOff) {
  // A document applied without error, a failed contractor (not a document).
  received(1, -2, 0, nullptr);
  received(2, -12, 0, L"Błąd: 0x80004005");
  for (LONG type : {1, 2}) {
    settings(type, nullptr, L"tekst");
    ::ui::testing::ScriptedUser nobody;
    EXPECT_EQ(notify(), S_OK) << type;
  }
  // Notices off: a failed document tells nobody.
  received(3, -2, 1, L"Błąd");
  settings(0, nullptr);
  EXPECT_EQ(notify(), S_OK);
  EXPECT_TRUE(balloons().empty());
}

TEST_F(NotifyTest, EachLineNamesTheChangeTheDocumentItsIdAndTheBranch) {
  received(1, -2, 1, L"Błąd");                        // a deletion, no internal text
  received(2, -2, 0, L"Błąd", Variant(L"FV 2/2026"));  // a save
  settings(2, nullptr);
  w.instance(HO)->set_attended(false);
  ASSERT_EQ(notify(), S_OK);
  const std::wstring text = balloons().at(0);
  EXPECT_NE(text.find(L"Nieudane usunięcie dokumentu o identyfikatorze S-1 z oddziału Oddział 2\r\n"), std::wstring::npos)
      << com::to_utf8(text);
  EXPECT_NE(text.find(L"Nieudany zapis dokumentu FV 2/2026 o identyfikatorze S-2 z oddziału Oddział 2\r\n"),
            std::wstring::npos)
      << com::to_utf8(text);
}

}  // namespace
}  // namespace nimbex::testing
