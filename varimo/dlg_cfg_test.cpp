/*
 * Tests the byte stream of the dialog configuration, its storage per user and key, and the way a
 * dialog loads and saves it. Instance stands in for the host with a user id and a connection, and
 * the fixture gives each test a fresh in-memory database with the table. CountDlg and DayDlg are
 * dialogs that record what they were handed, driven by a ScriptedUser. The dialog tests run a
 * dialog modally, then read the stored bytes or open a second dialog to see what was kept.
 */
#include "varimo/dlg_cfg.h"

#include <gtest/gtest.h>

#include "host/itf/instance.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/testing.h"
#include "varimo/dialog.h"

namespace {

using com::ComPtr;

// A host instance of the tests: a user and a connection.
class Instance final : public com::Object<IPtxDataFactory, IHostUserInfo> {
 public:
  Instance(ComPtr<db::Connection> c, LONG user) : c_(std::move(c)), user_(user) {}
  HRESULT GetConnection(IUnknown** out) override {
    // The interface goes out through QueryInterface, so the caller receives a reference of its own
    // and must release it.
    return c_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }
  HRESULT GetQueryConnection(IUnknown** out) override { return GetConnection(out); }
  HRESULT ReserveIds(BSTR, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT GetHostObject(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetDatabaseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT QueryFeature(LONG) override { return E_FAIL; }
  HRESULT GetUserId(LONG* id) override {
    *id = user_;
    return S_OK;
  }

 private:
  // Shared with the fixture and the other instances of a test, so two users see the same table and
  // differ only in user_.
  ComPtr<db::Connection> c_;
  LONG user_;
};

class DlgCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = db::Connection::Create();
    conn_->Open(L":memory:");
    // The primary key allows one row per user and key, so a second write under the same pair has
    // to replace the row; a plain insert would break the key.
    conn_->Execute(
        L"CREATE TABLE host_KonfiguracjaDialogu (kd_IdUzytkownika int NOT NULL, kd_Klucz nvarchar(255) NOT NULL, "
        L"kd_Dane image NULL, PRIMARY KEY (kd_IdUzytkownika, kd_Klucz))");
  }
  ComPtr<Instance> user(LONG id) { return com::make<Instance>(conn_, id); }
  ComPtr<db::Connection> conn_;
};

TEST(DlgCfgStream, WritesLittleEndianAndRefusesShortReads) {
  CDlgCfgStream out;
  out.WriteLong(static_cast<LONG>(0x80000000u));
  // A CY is an integer scaled by 10,000, so 125000 is the amount 12.5. In hex it is 0x1E848, which
  // gives the bytes 48 E8 01 and five zeros, followed by four bytes of status.
  out.WriteCy(CY{125000}, 0);
  out.WriteLong(-2);
  const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x80, 0x48, 0xE8, 0x01, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(out.Bytes(), expected);

  CDlgCfgStream in(out.Bytes());
  LONG a = 0, status = 7, b = 0;
  CY cy{};
  ASSERT_TRUE(in.ReadLong(a));
  ASSERT_TRUE(in.ReadCy(cy, status));
  ASSERT_TRUE(in.ReadLong(b));
  EXPECT_EQ(a, static_cast<LONG>(0x80000000u));
  EXPECT_EQ(cy.int64, 125000);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(b, -2);
  // 99 is a marker: the refused read at the end must leave it as it is.
  LONG more = 99;
  EXPECT_FALSE(in.ReadLong(more));
  EXPECT_EQ(more, 99);
  EXPECT_TRUE(in.Failed());

  // A currency value cut in its status reads nothing and fails the stream.
  CDlgCfgStream cut(std::vector<uint8_t>(out.Bytes().begin() + 4, out.Bytes().begin() + 14));
  // The cut stream has ten bytes, the eight of the amount and two of the status's four. The amount
  // alone could be read, yet ReadCy must leave c at 5, and the later ReadLong must fail too.
  CY c{5};
  EXPECT_FALSE(cut.ReadCy(c, status));
  EXPECT_EQ(c.int64, 5);
  LONG after = 0;
  EXPECT_FALSE(cut.ReadLong(after));
}

TEST_F(DlgCfg, KeepsOneStreamPerUserAndKey) {
  auto anna = user(1), piotr = user(2);
  // Starts with a byte in it, so the empty result below shows that ReadDlgCfg clears the vector
  // when nothing is stored.
  std::vector<uint8_t> got{1};
  EXPECT_EQ(varimo::ReadDlgCfg(anna->unknown(), L"Okno", got), S_FALSE);
  EXPECT_TRUE(got.empty());

  ASSERT_EQ(varimo::WriteDlgCfg(anna->unknown(), L"Okno", {1, 2, 3}), S_OK);
  ASSERT_EQ(varimo::WriteDlgCfg(anna->unknown(), L"Inne", {9}), S_OK);
  ASSERT_EQ(varimo::WriteDlgCfg(piotr->unknown(), L"Okno", {7, 7}), S_OK);
  ASSERT_EQ(varimo::WriteDlgCfg(anna->unknown(), L"Okno", {4, 0, 5}), S_OK);  // replaces

  EXPECT_EQ(varimo::ReadDlgCfg(anna->unknown(), L"Okno", got), S_OK);
  EXPECT_EQ(got, (std::vector<uint8_t>{4, 0, 5}));
  EXPECT_EQ(varimo::ReadDlgCfg(piotr->unknown(), L"Okno", got), S_OK);
  EXPECT_EQ(got, (std::vector<uint8_t>{7, 7}));
  EXPECT_EQ(varimo::ReadDlgCfg(anna->unknown(), L"Inne", got), S_OK);
  EXPECT_EQ(got, (std::vector<uint8_t>{9}));
  // A key is text bound as it is.
  EXPECT_EQ(varimo::ReadDlgCfg(anna->unknown(), L"Okno' OR '1'='1", got), S_FALSE);

  EXPECT_EQ(varimo::ReadDlgCfg(nullptr, L"Okno", got), E_POINTER);
  // Without the table both calls must return a failing HRESULT rather than S_FALSE, which means
  // only that no stream is stored.
  conn_->Execute(L"DROP TABLE host_KonfiguracjaDialogu");
  EXPECT_TRUE(FAILED(varimo::ReadDlgCfg(anna->unknown(), L"Okno", got)));
  EXPECT_TRUE(FAILED(varimo::WriteDlgCfg(anna->unknown(), L"Okno", {1})));
}

// A dialog that remembers one number.
class CountDlg : public CPtxDialog {
 public:
  explicit CountDlg(IUnknown* instance) : CPtxDialog(ui::testing::OkCancelTemplate(L"Licznik")) {
    SetDataForCfgSave(instance, L"CountDlg");
  }
  void LoadDlgCfg(CDlgCfgStream& s) override {
    LONG v = 0;
    if (s.ReadLong(v)) value = v;
    // Stays false when LoadDlgCfg is not called as well as when it is called after OnLoadData, so
    // only true proves the order.
    loadedBeforeData = !dataLoaded;
  }
  void SaveDlgCfg(CDlgCfgStream& s) override { s.WriteLong(value); }
  void OnLoadData(CPtxDataExchange&) override { dataLoaded = true; }
  LONG value = 0;
  bool dataLoaded = false, loadedBeforeData = false;
};

TEST_F(DlgCfg, DialogReadsBeforeLoadingAndStoresOnlyAfterOk) {
  auto anna = user(1);
  {
    ui::testing::ScriptedUser script;
    // The value changes before the cancel, so a dialog that saved regardless of its result would
    // leave a stream for the read below to find.
    script.Do(L"set", [](ui::CDialog& d) { static_cast<CountDlg&>(d).value = 41; }).Cancel();
    CountDlg dlg(anna->unknown());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  std::vector<uint8_t> got;
  EXPECT_EQ(varimo::ReadDlgCfg(anna->unknown(), L"CountDlg", got), S_FALSE);
  {
    ui::testing::ScriptedUser script;
    script.Do(L"set", [](ui::CDialog& d) { static_cast<CountDlg&>(d).value = 42; }).Press(IDOK);
    CountDlg dlg(anna->unknown());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.loadedBeforeData);  // nothing stored yet: not called
  }
  {
    ui::testing::ScriptedUser script;
    script.Cancel();
    CountDlg dlg(anna->unknown());
    dlg.DoModal();
    // This dialog is cancelled, so 42 can only have come from the stream the previous one stored.
    EXPECT_EQ(dlg.value, 42);
    EXPECT_TRUE(dlg.loadedBeforeData);
  }
}

// A dialog with a versioned configuration: one date.
class DayDlg : public CPtxDialog {
 public:
  DayDlg(IUnknown* instance, LONG version) : CPtxDialog(ui::testing::OkCancelTemplate(L"Dzień")) {
    SetDataForCfgSave(instance, L"DayDlg", version);
  }
  void LoadDlgCfg(CDlgCfgStream& s) override {
    seenVersion = s.Version();
    DATE d = 0;
    // Only layout 2 is read; for another version day keeps its 0 while seenVersion still shows
    // what was stored.
    if (s.Version() == 2 && s.ReadDate(d)) day = d;
  }
  void SaveDlgCfg(CDlgCfgStream& s) override { s.WriteDate(day); }
  DATE day = 0;
  // -1 means LoadDlgCfg was never called; 0 would be a stream without a version.
  LONG seenVersion = -1;
};

TEST_F(DlgCfg, AVersionTravelsWithTheBytesAndAnotherVersionIsNotRead) {
  auto anna = user(1);
  {
    ui::testing::ScriptedUser script;
    script.Do(L"set", [](ui::CDialog& d) { static_cast<DayDlg&>(d).day = 45000.25; }).Press(IDOK);
    DayDlg dlg(anna->unknown(), 2);
    dlg.DoModal();
  }
  std::vector<uint8_t> got;
  ASSERT_EQ(varimo::ReadDlgCfg(anna->unknown(), L"DayDlg", got), S_OK);
  // Four bytes of version and the eight of the date.
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ((std::vector<uint8_t>(got.begin(), got.begin() + 4)), (std::vector<uint8_t>{2, 0, 0, 0}));
  // Opened again and cancelled: the version it was handed and the day it read.
  auto reopened = [&] {
    ui::testing::ScriptedUser script;
    script.Cancel();
    DayDlg dlg(anna->unknown(), 2);
    dlg.DoModal();
    return std::pair<LONG, DATE>{dlg.seenVersion, dlg.day};
  };
  // 45000.25 has an exact binary form, so comparing the doubles with == is sound.
  EXPECT_EQ(reopened(), (std::pair<LONG, DATE>{2, 45000.25}));
  // Stored by a version 1 of the dialog: the reader sees that version.
  ASSERT_EQ(varimo::WriteDlgCfg(anna->unknown(), L"DayDlg", {1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), S_OK);
  // The prefix 1, 0, 0, 0 is version 1; the eight bytes after it would fill a date, so only the
  // version test in LoadDlgCfg keeps day at 0.
  EXPECT_EQ(reopened(), (std::pair<LONG, DATE>{1, 0}));
  // Too short to hold a version: not read at all.
  ASSERT_EQ(varimo::WriteDlgCfg(anna->unknown(), L"DayDlg", {2, 0}), S_OK);
  EXPECT_EQ(reopened().first, -1);
}

}  // namespace
