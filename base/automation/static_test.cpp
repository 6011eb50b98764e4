// Static faces: the embedded business object, creation with and without
// aggregation, typed puts with the column-lock check, the shared entries.
#include <gtest/gtest.h>

#include "base/automation/fixture_testing.h"

namespace QVA {
// Slot order and DISPIDs are tied: each number on the right is a vtable slot, and dispatch_table
// uses the slot of a property's first entry for both directions. Kwota is therefore 22 for put and
// get, although get_Kwota sits in slot 23. Moving a method means changing the ids with it.
struct IFxStatic : _Obiekt {
  virtual HRESULT put_Kwota(CY value) = 0;              // 22
  virtual HRESULT get_Kwota(CY* out) = 0;               // 23
  virtual HRESULT put_Ilosc(LONG value) = 0;            // 24
  virtual HRESULT get_Ilosc(LONG* out) = 0;             // 25
  virtual HRESULT put_Aktywny(VARIANT_BOOL value) = 0;  // 26
  virtual HRESULT get_Aktywny(VARIANT_BOOL* out) = 0;   // 27
 protected:
  ~IFxStatic() = default;
};
}  // namespace QVA
PAVENTO_IID(QVA::IFxStatic, "{6A1F0C2E-5B7D-4E11-9C3A-7F20D4B8E111}");
PAVENTO_INTERFACE_PARENT(QVA::IFxStatic, QVA::_Obiekt);

namespace {

using com::ComPtr;
using com::Variant;
using namespace fx;

// The face over the fixture object; Answers says whether it answers QVA::_Obiekt.
template <bool Answers>
class CQVAFxStatic : public _ObiektImpl<CQVAFxStatic<Answers>, QVA::IFxStatic, CCoFixture> {
  using Base = _ObiektImpl<CQVAFxStatic<Answers>, QVA::IFxStatic, CCoFixture>;

 public:
  // False stands for a face whose QueryInterface refuses QVA::_Obiekt with E_NOINTERFACE even
  // though the class derives from it through IFxStatic.
  static constexpr bool kAnswersObiekt = Answers;
  HRESULT put_Kwota(CY v) override { return this->PutCurrency(0, L"fx_Kwota", v); }
  HRESULT get_Kwota(CY* out) override { return this->GetCurrency(0, L"fx_Kwota", out); }
  HRESULT put_Ilosc(LONG v) override { return this->PutLong(0, L"fx_Ilosc", v); }
  HRESULT get_Ilosc(LONG* out) override { return this->GetLong(0, L"fx_Ilosc", out); }
  HRESULT put_Aktywny(VARIANT_BOOL v) override { return this->PutBool(0, L"fx_Aktywny", v); }
  HRESULT get_Aktywny(VARIANT_BOOL* out) override { return this->GetBool(0, L"fx_Aktywny", out); }
  // The pointer comes without a reference of its own, so a test must hold the face for as long as
  // it uses the object.
  CCoFixture* object() { return this->m_pObject; }

  // TableDispatch picks this overload by its type_identity tag. The table is built once, on the
  // first call, from the shared members, the six below and the static tail. A put and a get of one
  // name must carry the same id, or the Table constructor throws.
  static const qva::Table<CQVAFxStatic>& dispatch_table(std::type_identity<QVA::IFxStatic>) {
    using T = CQVAFxStatic;
    using I = QVA::IFxStatic;
    static const qva::Table<T> table{qva::ObiektMembers<T>(),
                                     {qva::member<T>(L"Kwota", 22, qva::put, &I::put_Kwota),
                                      qva::member<T>(L"Kwota", 22, qva::get, &I::get_Kwota),
                                      qva::member<T>(L"Ilosc", 24, qva::put, &I::put_Ilosc),
                                      qva::member<T>(L"Ilosc", 24, qva::get, &I::get_Ilosc),
                                      qva::member<T>(L"Aktywny", 26, qva::put, &I::put_Aktywny),
                                      qva::member<T>(L"Aktywny", 26, qva::get, &I::get_Aktywny)},
                                     qva::StaticTailMembers<T>()};
    return table;
  }
  // The tag for Obiekt2 selects a table with the shared members alone, although QueryInterface on
  // either face refuses that interface.
  static const qva::Table<CQVAFxStatic>& dispatch_table(std::type_identity<QVA::Obiekt2>) {
    static const qva::Table<CQVAFxStatic> table{qva::Obiekt2Members<CQVAFxStatic>()};
    return table;
  }
};
using Face = CQVAFxStatic<true>;
using ParameterFace = CQVAFxStatic<false>;

// Every test gets a fresh database with one record, and TearDown compares the live object count
// with the one taken at the start, so a reference leaked by a test body shows up as a failure.
class StaticFace : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the host is made, because TearDown compares only after the host is gone.
    objects_before = com::object_count().load();
    host = com::make<Host>(folder.file("fx.db"));
    host->connection->Execute(
        L"CREATE TABLE fx_Obiekt (fx_Id int PRIMARY KEY, fx_Nazwa nvarchar(50), fx_Kwota money, fx_Ilosc int, "
        L"fx_Aktywny bit)",
        nullptr, db::adExecuteNoRecords);
    host->connection->Execute(L"CREATE TABLE fx_Pozycja (fxp_Id int PRIMARY KEY, fxp_IdObiektu int)", nullptr,
                              db::adExecuteNoRecords);
    // The tests depend on these values: the NULL Kwota makes get_Kwota fail, and the 3 in Ilosc is
    // what a refused put must leave behind.
    host->connection->Execute(L"INSERT INTO fx_Obiekt VALUES (1, 'Parametry', NULL, 3, 0)", nullptr,
                              db::adExecuteNoRecords);
    // The lock table lives outside the fixture, so an entry left for record 1 by an earlier test
    // would make the puts of the next one fail.
    others_locks().clear();
  }
  void TearDown() override {
    // The test body's own pointers have already ended here; the host is the last holder to let go
    // before the counts can match.
    host.reset();
    EXPECT_EQ(com::object_count().load(), objects_before);
  }
  // A face whose embedded object is loaded with record 1.
  ComPtr<QVA::IFxStatic> loaded() {
    ComPtr<QVA::IFxStatic> face;
    EXPECT_EQ(qva::CreateStaticFace<Face>(nullptr, iid_of<QVA::IFxStatic>(), face.put_void(), false), S_OK);
    ComPtr<IUnknown> object;
    // The face has no load method of its own in use here, so the record is loaded through the
    // object's IPtxItem. The local reference ends on return and the caller holds just the face.
    face.query<QVE::IObject>()->GetObjectUnknown(object.put());
    EXPECT_EQ(object.query<IPtxItem>()->Load(static_cast<IPtxInstance*>(host.get()), Variant(1)), S_OK);
    return face;
  }
  // Reads the database row and not the object, so a value put but not yet saved does not appear
  // here.
  Variant stored(const wchar_t* column) {
    auto rs = host->query->Execute(L"SELECT " + std::wstring(column) + L" AS v FROM fx_Obiekt WHERE fx_Id = 1");
    return rs->Fields()->Item(L"v")->Value();
  }

  long objects_before = 0;
  db::testing::TempFolder folder;
  ComPtr<Host> host;
};

TEST_F(StaticFace, CreationInterfaceMapAndAggregation) {
  // A non-null start value makes the later check meaningful: the refused creation must itself set
  // the pointer to null.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(qva::CreateStaticFace<Face>(nullptr, IID_IUnknown, nullptr, false), E_POINTER);
  ComPtr<qva::HostRoot> outer = com::make<qva::HostRoot>(nullptr, nullptr, nullptr);
  // The last argument tells whether the class may be aggregated: false with an outer object is
  // refused, while the same kind of call with true succeeds further down.
  EXPECT_EQ(qva::CreateStaticFace<Face>(outer->unknown(), IID_IUnknown, &p, false), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);

  // Interface maps: no face answers Obiekt2; only some answer _Obiekt.
  ComPtr<QVA::IFxStatic> face, params;
  ASSERT_EQ(qva::CreateStaticFace<Face>(nullptr, iid_of<QVA::IFxStatic>(), face.put_void(), false), S_OK);
  ASSERT_EQ(qva::CreateStaticFace<ParameterFace>(nullptr, iid_of<QVA::IFxStatic>(), params.put_void(), true), S_OK);
  ComPtr<IUnknown> q;
  EXPECT_EQ(face->QueryInterface(iid_of<QVA::Obiekt2>(), q.put_void()), E_NOINTERFACE);
  EXPECT_EQ(params->QueryInterface(iid_of<QVA::Obiekt2>(), q.put_void()), E_NOINTERFACE);
  EXPECT_EQ(face->QueryInterface(iid_of<QVA::_Obiekt>(), q.put_void()), S_OK);
  EXPECT_EQ(params->QueryInterface(iid_of<QVA::_Obiekt>(), q.put_void()), E_NOINTERFACE);
  EXPECT_EQ(params->QueryInterface(iid_of<QVA::_QVA>(), q.put_void()), S_OK);
  EXPECT_EQ(params->QueryInterface(iid_of<QVE::IObject>(), q.put_void()), S_OK);
  ComPtr<ISupportErrorInfo> sei = face.query<ISupportErrorInfo>();
  // S_OK and S_FALSE are both success codes, so the exact value has to be compared; SUCCEEDED
  // would not tell a yes from a no.
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(iid_of<QVA::IFxStatic>()), S_OK);
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(iid_of<QVA::Obiekt2>()), S_FALSE);

  // The aggregate: IUnknown is the aggregate's own; the face's entries count on the outer object.
  ComPtr<IUnknown> inner;
  // COM allows an aggregated object to be created only for IID_IUnknown, since the outer object
  // needs the inner one's own, non-delegating IUnknown to control its lifetime.
  ASSERT_EQ(qva::CreateStaticFace<ParameterFace>(outer->unknown(), IID_IUnknown, inner.put_void(), true), S_OK);
  ComPtr<IUnknown> again;
  ASSERT_EQ(inner->QueryInterface(IID_IUnknown, again.put_void()), S_OK);
  EXPECT_EQ(again.get(), inner.get());
  ComPtr<QVA::IFxStatic> contained;
  ASSERT_EQ(inner->QueryInterface(iid_of<QVA::IFxStatic>(), contained.put_void()), S_OK);
  // Release returns the count that remains, so an AddRef and Release pair reads the count without
  // changing it.
  outer->unknown()->AddRef();
  ULONG outer_count = outer->unknown()->Release();
  contained->AddRef();
  // One of the two comes from contained->AddRef(), the other from this very call: a count of 3
  // must read 5.
  EXPECT_EQ(outer->unknown()->AddRef(), outer_count + 2);
  outer->unknown()->Release();
  contained->Release();
  ComPtr<IUnknown> through;
  ASSERT_EQ(contained->QueryInterface(IID_IUnknown, through.put_void()), S_OK);
  EXPECT_EQ(through.get(), outer->unknown());  // the contained face's IUnknown is the outer object
}

// The object handed out keeps its own identity and keeps its face alive: the
// face let go first, the object still works, and both end with its last reference.
TEST_F(StaticFace, TheObjectOutlivesTheReleaseOfItsFace) {
  ComPtr<QVA::IFxStatic> face = loaded();
  ComPtr<IUnknown> object, again, face_unknown, none;
  ASSERT_EQ(face.query<QVE::IObject>()->GetObjectUnknown(object.put()), S_OK);
  ASSERT_EQ(face.query<QVE::IObject>()->GetObjectUnknown(again.put()), S_OK);
  EXPECT_EQ(again.get(), object.get());
  ASSERT_EQ(face->QueryInterface(IID_IUnknown, face_unknown.put_void()), S_OK);
  EXPECT_NE(face_unknown.get(), object.get());
  EXPECT_EQ(object->QueryInterface(iid_of<QVA::IFxStatic>(), none.put_void()), E_NOINTERFACE);
  // With these two gone, the face pointer and the object pointer are the only references the test
  // still holds, so the next steps show what each of them keeps alive.
  again.reset();
  face_unknown.reset();
  ASSERT_EQ(face->put_Ilosc(7), S_OK);  // takes the edit lock

  const long live = com::object_count().load();
  face.reset();
  // An unchanged count proves that the face did not end with its last outside reference; the
  // object's reference holds it.
  EXPECT_EQ(com::object_count().load(), live);
  ComPtr<IPtxItem> item = object.query<IPtxItem>();
  ASSERT_TRUE(item);
  // The item pointer is now the single reference left, and the reads and the save below work
  // through it.
  object.reset();
  Variant v;
  ASSERT_EQ(qva::GetFieldValue(item.get(), 0, L"fx_Ilosc", &v), S_OK);
  EXPECT_EQ(v.to_long(), 7);
  ASSERT_EQ(item->Save(), S_OK);
  EXPECT_EQ(stored(L"fx_Ilosc").to_long(), 7);
  item.reset();
  // Only a drop is required, because the number of counted objects behind one face is not part of
  // what is tested.
  EXPECT_LT(com::object_count().load(), live);
}

// In an aggregate the object's references count on the outer object, as the face's do.
TEST_F(StaticFace, TheObjectOfAnAggregatedFaceCountsOnTheOuterObject) {
  ComPtr<qva::HostRoot> outer = com::make<qva::HostRoot>(nullptr, nullptr, nullptr);
  ComPtr<IUnknown> inner;
  ASSERT_EQ(qva::CreateStaticFace<ParameterFace>(outer->unknown(), IID_IUnknown, inner.put_void(), true), S_OK);
  ComPtr<QVE::IObject> engine;
  ASSERT_EQ(inner->QueryInterface(iid_of<QVE::IObject>(), engine.put_void()), S_OK);
  auto outer_count = [&] {
    outer->unknown()->AddRef();
    return outer->unknown()->Release();
  };
  // The baseline is taken while engine and inner are held, so the difference of one belongs to the
  // object reference alone.
  const ULONG before = outer_count();
  ComPtr<IUnknown> object;
  ASSERT_EQ(engine->GetObjectUnknown(object.put()), S_OK);
  EXPECT_EQ(outer_count(), before + 1);
  object.reset();
  EXPECT_EQ(outer_count(), before);
}

TEST_F(StaticFace, TypedPutsAndGets) {
  ComPtr<QVA::IFxStatic> face = loaded();
  auto* object = static_cast<Face*>(face.get())->object();
  // The boolean goes as the 16-bit integer it is; the bit column stores true.
  EXPECT_EQ(face->put_Aktywny(VARIANT_TRUE), S_OK);
  EXPECT_EQ(object->edits, 1);  // the first put took the edit lock
  VARIANT_BOOL b = 0;
  EXPECT_EQ(face->get_Aktywny(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // A CY counts ten-thousandths, so 123400 below is 12.34. The 99 is a marker: a failed get must
  // leave the caller's value as it was.
  CY cy{99};
  EXPECT_EQ(face->get_Kwota(&cy), E_UNEXPECTED);  // NULL
  EXPECT_EQ(cy.int64, 99);
  EXPECT_EQ(face->put_Kwota(CY{123400}), S_OK);
  EXPECT_EQ(face->get_Kwota(&cy), S_OK);
  EXPECT_EQ(cy.int64, 123400);
  // The second put finds the edit lock already held and does not ask for it again.
  EXPECT_EQ(object->edits, 1);

  // A locked column: a refused write, with error information, nothing written.
  object->lock_ilosc = true;
  // Clears the thread's error object, so that the one fetched below can only come from the refused
  // put.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(face->put_Ilosc(8), qva::QVA_E_FIELDLOCKED);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  LONG n = 0;
  EXPECT_EQ(face->get_Ilosc(&n), S_OK);
  EXPECT_EQ(n, 3);

  ComPtr<IDispatch> d = face.query<IDispatch>();
  Variant r;
  // The puts so far changed only the loaded object; the row is checked after this save by name.
  EXPECT_EQ(com::invoke_by_name(d, L"Zapisz", DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_EQ(stored(L"fx_Aktywny").to_bool(), true);
  EXPECT_EQ(stored(L"fx_Kwota").to_cy().int64, 123400);

  // The shared entries: not-implemented settings, the flag code reported.
  EXPECT_EQ(face->GetSetting(com::Bstr(L"x"), &r), E_NOTIMPL);
  EXPECT_EQ(com::invoke_by_name(d, L"MoznaUsunac", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXCEPINFO ex{};
  // Invoke reports a failing member as DISP_E_EXCEPTION, and the member's own code travels in
  // scode.
  EXPECT_EQ(com::invoke_by_name(d, L"NazwaFlagi", DISPATCH_PROPERTYGET, {}, &r, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.scode, PAVENTO_HR(0x80041480));
  // The strings of a filled EXCEPINFO belong to the caller; SysFreeString accepts null for those
  // left unset.
  SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);
  // ShowById without an id and with a bad one.
  ComPtr<IUnknown> shown;
  EXPECT_EQ(static_cast<Face*>(face.get())->ShowById(Variant(0), shown.put()), qva::QVA_E_BADID);
}

TEST_F(StaticFace, PutUnderAnotherUsersLockIsRefused) {
  // The key is the record id, matching the record that loaded() opens.
  others_locks()[1] = L"Anna Nowak";
  ComPtr<QVA::IFxStatic> face = loaded();
  EXPECT_EQ(face->put_Ilosc(42), qva::QVA_E_LOCKED);
  EXPECT_EQ(static_cast<Face*>(face.get())->object()->edits, 0);
}

// Only the answer 1 of "can edit" is another user's lock; any other success
// lets the write take the edit lock, a failure is the write's.
TEST_F(StaticFace, OnlyTheLockAnswerOfCanEditIsALockConflict) {
  // S_FALSE has the value 1 and passes SUCCEEDED, so a test of the sign alone would miss the
  // conflict; the 2 shows that other success codes do not count as one.
  const struct {
    HRESULT answer, put;
    int edits;
  } cases[] = {
      {S_OK, S_OK, 1},
      {S_FALSE, qva::QVA_E_LOCKED, 0},
      {HRESULT{2}, S_OK, 1},
      {E_ACCESSDENIED, E_ACCESSDENIED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "answer " << c.answer);
    // A new face for each case starts edits at 0, and as nothing is saved, the cases do not affect
    // one another.
    ComPtr<QVA::IFxStatic> face = loaded();
    auto* object = static_cast<Face*>(face.get())->object();
    object->can_edit_answer = c.answer;
    EXPECT_EQ(face->put_Ilosc(42), c.put);
    EXPECT_EQ(object->edits, c.edits);
  }
}

TEST(DispatchTable, ANameWithTwoIdsIsRefused) {
  struct Thing {
    HRESULT a(LONG* out) { *out = 1; return S_OK; }
  };
  using T = Thing;
  // Both names fold to the same upper-case key, and 9 against 13 makes the constructor throw. The
  // lambda keeps the commas of the braced lists out of the macro's arguments.
  auto make = [] {
    return qva::Table<T>{{{L"Opis", 9, qva::get, {}, 0, VT_I4, [](T&, const com::DispArgs&, Variant*) {}},
                          {L"OPIS", 13, qva::get, {}, 0, VT_I4, [](T&, const com::DispArgs&, Variant*) {}}}};
  };
  EXPECT_THROW(make(), std::logic_error);
}

}  // namespace
