// The numbering stand-in through its class id: texts of the formats of
// payroll lists, the counter per format and month, writing a column of a
// document, its log and the failures a test makes.
#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/numbering/numbering.h"
#include "host/payroll/calls.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/object.h"

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

DATE day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

// A document: its month (kinds 2 and 3), a text (kind 7, or not given) and
// a data set 0 of one row with lp_Numer and lp_Tytul.
class Document final : public com::Object<IDaneNumeracjiPQV, IPtxData> {
 public:
  Document(DATE month, const wchar_t* text) : month_(month), text_(text ? text : L""), has_text_(text != nullptr) {
    rs_ = db::Recordset::Create();
    rs_->Fields()->Append(L"lp_Numer", db::adVarWChar, 50);
    rs_->Fields()->Append(L"lp_Tytul", db::adVarWChar, 50);
    rs_->Open();
    rs_->AddNew();
    rs_->Fields()->Item(L"lp_Numer")->Value(Variant(L"Numer LP"));
  }
  HRESULT GetNumberingValue(LONG kind, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    if (kind == 2 || kind == 3) *value = Variant::from_date(month_).detach();
    else if (kind == 7 && has_text_) *value = Variant(text_).detach();
    else return NUM_E_NOVALUE;
    return S_OK;
  }
  HRESULT GetId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT IsLocked(LONG*) override { return E_NOTIMPL; }
  HRESULT GetRecordset(LONG n, IUnknown** out) override {
    if (n != 0) return E_INVALIDARG;
    *out = static_cast<IUnknown*>(rs_.get());
    (*out)->AddRef();
    return S_OK;
  }
  std::wstring column(const wchar_t* name) {
    const Variant v = rs_->Fields()->Item(name)->Value();
    return v.is_empty_or_null() ? L"(null)" : v.to_wstring();
  }

 private:
  DATE month_;
  std::wstring text_;
  bool has_text_;
  ComPtr<db::Recordset> rs_;
};

class Numbering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookie = host::numbering::register_numbering();
  }
  static void TearDownTestSuite() { com::revoke_class(cookie); }
  static inline DWORD cookie = 0;

  void SetUp() override {
    c->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
               nullptr, db::adExecuteNoRecords);
    instance = host::HostInstance::Open(db.path(), 1);
    ComPtr<IUnknown> unk;
    ASSERT_EQ(CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
    ASSERT_EQ(OleRun(unk.get()), S_OK);
    numbering = unk.query<IPtxNumbering>();
    ASSERT_TRUE(numbering);
    hp::clear_calls();
    hp::clear_failures();
  }
  void TearDown() override { hp::clear_failures(); }

  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }
  std::wstring preview(IUnknown* doc, LONG format, HRESULT expected = S_OK) {
    Bstr t;
    EXPECT_EQ(numbering->PreviewNumber(provider(), doc, format, t.put()), expected);
    return t.str();
  }
  std::wstring taken(IUnknown* doc, LONG format) {
    Bstr t;
    EXPECT_EQ(numbering->TakeNumber(provider(), doc, format, t.put()), S_OK);
    return t.str();
  }
  HRESULT assign(IUnknown* doc, const wchar_t* column, LONG format, LONG max = 70) {
    return numbering->AssignNumber(provider(), doc, Bstr(column).get(), format, max, 0);
  }
  std::wstring log() {
    std::wstring r;
    for (const hp::Call& call : hp::calls(CLSID_PtxNumbering))
      r += std::to_wstring(call.slot) + L"(" + call.arguments + L") " + call.answer + L"\n";
    return r;
  }

  host::testing::TestDatabase db;
  ComPtr<db::Connection> c = db.connect();
  ComPtr<host::HostInstance> instance;
  ComPtr<IPtxNumbering> numbering;
};

TEST_F(Numbering, BuildsTheFormatsOfPayrollListsFromTheDocumentsData) {
  auto feb = com::make<Document>(day(2024, 2, 29), L"Premie");
  struct Case {
    LONG format;
    const wchar_t* text;
  };
  for (const Case& k : {Case{5, L"LP/1/02/2024"}, Case{6, L"Lista płac za luty 2024"}, Case{7, L"Premie/1/02/2024"},
                        Case{8, L"Premie luty 2024"}, Case{9, L"LP/1/2024-02-29"}})
    EXPECT_EQ(preview(feb->unknown(), k.format), k.text) << k.format;
  // A document without a text: the formats that need none still work.
  auto plain = com::make<Document>(day(2024, 3, 31), nullptr);
  EXPECT_EQ(preview(plain->unknown(), 6), L"Lista płac za marzec 2024");
  EXPECT_EQ(preview(plain->unknown(), 7, NUM_E_NOVALUE), L"");
  EXPECT_EQ(preview(plain->unknown(), 4, E_INVALIDARG), L"");
  EXPECT_EQ(numbering->PreviewNumber(provider(), plain->unknown(), 5, nullptr), E_INVALIDARG);
}

TEST_F(Numbering, KeepsOneCounterPerFormatAndMonth) {
  auto feb = com::make<Document>(day(2024, 2, 29), L"x");
  auto mar = com::make<Document>(day(2024, 3, 31), L"x");
  EXPECT_EQ(preview(feb->unknown(), 5), L"LP/1/02/2024");
  EXPECT_EQ(preview(feb->unknown(), 5), L"LP/1/02/2024");  // a preview takes nothing
  EXPECT_EQ(taken(feb->unknown(), 5), L"LP/1/02/2024");
  EXPECT_EQ(taken(feb->unknown(), 5), L"LP/2/02/2024");
  EXPECT_EQ(preview(feb->unknown(), 5), L"LP/3/02/2024");
  EXPECT_EQ(preview(mar->unknown(), 5), L"LP/1/03/2024");
  EXPECT_EQ(preview(feb->unknown(), 7), L"x/1/02/2024");  // another format, its own counter
  // the counters are the company's: another instance goes on from them
  instance.reset();
  instance = host::HostInstance::Open(db.path(), 1);
  EXPECT_EQ(taken(feb->unknown(), 5), L"LP/3/02/2024");
}

TEST_F(Numbering, WritesTheColumnOfTheDocumentTakingTheNumberOnlyWhenTold) {
  auto doc = com::make<Document>(day(2024, 2, 29), L"x");
  ASSERT_EQ(numbering->SetTakesNumber(0), S_OK);
  ASSERT_EQ(assign(doc->unknown(), L"lp_Tytul", 6), S_OK);
  EXPECT_EQ(doc->column(L"lp_Tytul"), L"Lista płac za luty 2024");
  ASSERT_EQ(assign(doc->unknown(), L"lp_Numer", 5), S_OK);
  EXPECT_EQ(doc->column(L"lp_Numer"), L"LP/1/02/2024");
  EXPECT_EQ(preview(doc->unknown(), 5), L"LP/1/02/2024");  // not taken
  ASSERT_EQ(numbering->SetTakesNumber(-1), S_OK);
  ASSERT_EQ(assign(doc->unknown(), L"lp_Numer", 5), S_OK);
  EXPECT_EQ(preview(doc->unknown(), 5), L"LP/2/02/2024");
  // too long for the column: nothing written, nothing taken
  EXPECT_EQ(assign(doc->unknown(), L"lp_Numer", 5, 5), NUM_E_TOOLONG);
  EXPECT_EQ(doc->column(L"lp_Numer"), L"LP/1/02/2024");
  EXPECT_EQ(preview(doc->unknown(), 5), L"LP/2/02/2024");
  // a column the document does not have fails, taking nothing
  EXPECT_TRUE(FAILED(assign(doc->unknown(), L"lp_Brak", 5)));
  EXPECT_EQ(preview(doc->unknown(), 5), L"LP/2/02/2024");
}

TEST_F(Numbering, LogsItsCallsAndFailsOrAnswersSFalseWhenATestSaysSo) {
  auto doc = com::make<Document>(day(2024, 2, 29), L"Premie");
  ASSERT_EQ(numbering->SetTakesNumber(-1), S_OK);
  ASSERT_EQ(assign(doc->unknown(), L"lp_Numer", 7), S_OK);
  EXPECT_EQ(preview(doc->unknown(), 6), L"Lista płac za luty 2024");
  EXPECT_EQ(log(),
            L"6(-1) \n"
            L"5(\"lp_Numer\", 7, 70, 0) \"Premie/1/02/2024\" from 2=2024-02-29, 7=\"Premie\"\n"
            L"4(6) \"Lista płac za luty 2024\" from 2=2024-02-29\n");
  hp::clear_calls();
  for (HRESULT code : {E_FAIL, S_FALSE}) {
    hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 5, code);
    EXPECT_EQ(assign(doc->unknown(), L"lp_Tytul", 6), code);
    EXPECT_EQ(doc->column(L"lp_Tytul"), L"(null)");
    hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 4, code);
    EXPECT_EQ(preview(doc->unknown(), 6, code), L"");
  }
  EXPECT_EQ(preview(doc->unknown(), 5), L"LP/1/02/2024");  // the failed calls took nothing
  EXPECT_EQ(hp::calls(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 5).size(), 2u);
}

}  // namespace
