// System packages: changes of data that are not business objects of their
// own (order status, settlement history, stock levels), under the object type -197 with the kind
// as type extension.
#include <cwctype>

#include "host/itf/sync.h"
#include "nimbex/packages/kinds.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/params.h"
#include "nimbex/sync/seekers.h"
#include "nimbex/sync/tools.h"
#include "platform/com/error.h"
#include "varimo/rs_sql.h"
#include "varimo/tags_xml.h"

namespace nimbex {

namespace {

// The sync id of an object of that type ("" without a change record).
std::wstring sync_id_of(LONG objectId, LONG type) {
  auto rs = SyncConnection()->Execute(
      L"SELECT syc_SyncId FROM sy_SyncObjectChange WHERE syc_ObjectId = ? AND syc_ObjectType = ?",
      {LongValue(objectId), LongValue(type)});
  if (!rs || rs->EndOfFile()) return {};
  com::Variant v = rs->Fields()->Item(LONG{0})->Value();
  return v.is_empty_or_null() ? std::wstring() : v.to_wstring();
}

LONG local_id_of(const std::wstring& syncId) {
  com::Variant v = GetObjectIdOfSyncId(syncId);
  return v.vt == VT_I4 ? v.lVal : -1;
}

void add_value(IXMLDOMElement* parent, const wchar_t* name, const VARIANT& value) {
  com::ComPtr<IXMLDOMDocument2> doc;
  com::throw_if_failed(parent->get_ownerDocument(doc.put()));
  com::throw_if_failed(XmlAddElementWithText(doc.get(), parent, name, value, 0x001D));
}

// ---- order status (kinds 1 and 2) ----

constexpr wchar_t kUpdateHead[] = L"UPDATE dok__Dokument SET dok_Status = 8, dok_StatusEx = ";
constexpr wchar_t kUpdateWhere[] =
    L" WHERE dok_Id = (SELECT syc_ObjectId FROM sy_SyncObjectChange WHERE syc_SyncId = '";
constexpr wchar_t kUpdateTail[] = L"') AND dok_StatusEx = ";

bool take(std::wstring_view& text, std::wstring_view part) {
  if (text.substr(0, part.size()) != part) return false;
  text.remove_prefix(part.size());
  return true;
}

bool take_number(std::wstring_view& text, LONG* value) {
  size_t n = 0;
  if (n < text.size() && text[n] == L'-') ++n;
  const size_t digits = n;
  while (n < text.size() && n - digits < 10 && text[n] >= L'0' && text[n] <= L'9') ++n;
  if (n == digits) return false;
  const long long v = std::stoll(std::wstring(text.substr(0, n)));
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<LONG>(v);
  text.remove_prefix(n);
  return true;
}

class COrderStatus : public ISystemPackageImpl {
 public:
  COrderStatus(LONG kind, LONG documentId, SyncObjectChangeType change)
      : kind_(kind), documentId_(documentId), change_(change), expected_(kind == 1 ? 1 : 0) {}

  LONG GetObjectId() const override { return documentId_; }

  LONG GetNewStatusEx() const {
    if (kind_ == 1) return 3;
    auto rs =
        SyncConnection()->Execute(L"SELECT dok_StatusEx FROM dok__Dokument WHERE dok_Id = ?", {LongValue(documentId_)});
    if (!rs || rs->EndOfFile()) return INT32_MIN;
    com::Variant v = rs->Fields()->Item(LONG{0})->Value();
    return v.is_empty_or_null() ? INT32_MIN : (v.to_long() & ~2);
  }

  // A deleted order or one without a sync id has nothing to send. (The
  // order's other order-status records stay: one of them is the record
  // whose package is being written.)
  HRESULT WriteData(IXMLDOMElement* system) override {
    if (change_ == socDelete) return S_FALSE;
    const std::wstring syncId = sync_id_of(documentId_, -8);
    if (syncId.empty()) return S_FALSE;
    add_value(system, L"UpdateQuery", com::Variant(UpdateText(GetNewStatusEx(), syncId, expected_)));
    add_value(system, L"DocumentId", com::Variant(syncId));
    return S_OK;
  }

  HRESULT ReadData(IXMLDOMElement* system) override {
    documentId_ = -1;
    if (auto q = SelectNode(system, L"UpdateQuery")) update_ = NodeText(q.get());
    if (auto d = SelectNode(system, L"DocumentId")) documentId_ = local_id_of(NodeText(d.get()));
    return S_OK;
  }

  bool Apply() override {
    if (update_.empty()) return true;
    LONG status = 0, expected = 0;
    std::wstring syncId;
    if (!Parse(update_, &status, &syncId, &expected)) return false;
    LONG affected = 0;
    SyncConnection()->Execute(
        L"UPDATE dok__Dokument SET dok_Status = 8, dok_StatusEx = ? WHERE dok_Id = (SELECT syc_ObjectId FROM "
        L"sy_SyncObjectChange WHERE syc_SyncId = ?) AND dok_StatusEx = ?",
        {LongValue(status), com::Variant(syncId), LongValue(expected)}, &affected,
        db::adExecuteNoRecords);
    return affected > 0;
  }

  static std::wstring UpdateText(LONG status, const std::wstring& syncId, LONG expected) {
    return kUpdateHead + std::to_wstring(status) + kUpdateWhere + syncId + kUpdateTail + std::to_wstring(expected);
  }

  // Only the text UpdateText writes: the three numbers and a sync id of
  // GUID characters.
  static bool Parse(std::wstring_view text, LONG* status, std::wstring* syncId, LONG* expected) {
    if (!take(text, kUpdateHead) || !take_number(text, status) || !take(text, kUpdateWhere)) return false;
    size_t n = 0;
    while (n < text.size() && (std::iswxdigit(text[n]) || text[n] == L'{' || text[n] == L'}' || text[n] == L'-')) ++n;
    if (n == 0 || n > 38) return false;
    *syncId = std::wstring(text.substr(0, n));
    text.remove_prefix(n);
    return take(text, kUpdateTail) && take_number(text, expected) && text.empty();
  }

 private:
  LONG kind_;
  LONG documentId_;
  SyncObjectChangeType change_;
  LONG expected_;
  std::wstring update_;
};

// ---- settlement history (kind 3) ----

// The settlement of a document: its debt or payment row (0 without one).
LONG settlement_of(LONG documentId) {
  auto rs = SyncConnection()->Execute(
      L"SELECT nzf_Id FROM nz__Finanse WHERE nzf_Typ IN (39, 40) AND nzf_IdDokumentAuto = ? AND nzf_Podtyp = 1",
      {LongValue(documentId)});
  if (!rs || rs->EndOfFile()) return 0;
  com::Variant v = rs->Fields()->Item(LONG{0})->Value();
  return v.is_empty_or_null() ? 0 : v.to_long();
}

class CHistoriaRozliczeniaPackage : public ISystemPackageImpl {
 public:
  explicit CHistoriaRozliczeniaPackage(LONG documentId) : documentId_(documentId) {}
  LONG GetObjectId() const override { return documentId_; }

  HRESULT WriteData(IXMLDOMElement* system) override {
    const std::wstring syncId = sync_id_of(documentId_, ObjectTypeOfDocument(*SyncConnection(), documentId_));
    if (syncId.empty()) return S_FALSE;
    std::wstring history;
    com::Variant home(L""), amount(L""), currency(L"");
    if (const LONG settlement = settlement_of(documentId_)) {
      const com::Variant id = LongValue(settlement);
      auto rs = SyncConnection()->Execute(kHistoryQuery, {id, id, id, id});
      if (!rs->EndOfFile()) history = RecordsetToText(*rs);
      rs->Close();
      auto row = SyncConnection()->Execute(
          L"SELECT nzf_IdWaluty, nzf_WartoscWaluta, nzf_Wartosc FROM nz__Finanse WHERE nzf_Id = ?",
          {LongValue(settlement)});
      if (row && !row->EndOfFile()) {
        auto stored = [&](LONG i) {
          com::Variant v = row->Fields()->Item(i)->Value();
          return v.is_empty_or_null() ? com::Variant(L"") : v;
        };
        currency = stored(0), amount = stored(1), home = stored(2);
      }
    }
    add_value(system, L"dokument", com::Variant(syncId));
    add_value(system, L"historiaRozliczenia", com::Variant(history));
    add_value(system, L"pozostaloPLN", home);
    add_value(system, L"pozostalo", amount);
    add_value(system, L"pozostaloWaluta", currency);
    return S_OK;
  }

  HRESULT ReadData(IXMLDOMElement* system) override {
    documentId_ = -1;
    com::ComPtr<IXMLDOMNode> nodes[5];
    const wchar_t* names[] = {L"dokument", L"historiaRozliczenia", L"pozostaloPLN", L"pozostalo", L"pozostaloWaluta"};
    for (int i = 0; i < 5; ++i)
      if (!(nodes[i] = SelectNode(system, names[i]))) return S_FALSE;
    const LONG id = local_id_of(NodeText(nodes[0].get()));
    if (id < 0) return S_FALSE;
    documentId_ = id;
    const std::wstring text = NodeText(nodes[1].get());
    if (!text.empty()) {
      history_ = RecordsetFromText(text);
      if (!history_) return com::set_error_info(E_FAIL, L"Nieprawidłowa historia rozliczenia w pakiecie.");
    }
    com::Variant* amounts[] = {&home_, &amount_, &currency_};
    for (int i = 0; i < 3; ++i) {
      com::Variant v;
      if (FAILED(XmlGetElementValue(nodes[2 + i].get(), &v)))
        return com::set_error_info(E_FAIL, L"Nieprawidłowa kwota rozliczenia w pakiecie.");
      *amounts[i] = std::move(v);
    }
    return S_OK;
  }

  bool Apply() override {
    if (documentId_ <= 0) return true;
    try {
      auto c = SyncConnection();
      c->Execute(L"DELETE FROM nz_SyncHistoriaRozliczeniaPozostalo WHERE nzshrp_IdDokumentAuto = ?",
                 {LongValue(documentId_)}, nullptr, db::adExecuteNoRecords);
      c->Execute(L"DELETE FROM nz_SyncHistoriaRozliczenia WHERE nzf_IdDokumentAuto = ?", {LongValue(documentId_)},
                 nullptr, db::adExecuteNoRecords);
      const LONG settlement = settlement_of(documentId_);
      if (!settlement) return true;
      if (home_.vt == VT_CY && amount_.vt == VT_CY) {
        auto rs = open_empty(L"nz_SyncHistoriaRozliczeniaPozostalo");
        rs->AddNew();
        auto f = rs->Fields();
        f->Item(L"nzshrp_RozrachId")->Value(LongValue(settlement));
        f->Item(L"nzshrp_IdDokumentAuto")->Value(LongValue(documentId_));
        f->Item(L"nzshrp_WartoscPLN")->Value(home_);
        f->Item(L"nzshrp_Wartosc")->Value(amount_);
        f->Item(L"nzshrp_Waluta")->Value(currency_.vt == VT_BSTR ? com::Variant::null() : currency_);
        rs->UpdateBatch();
      }
      if (history_ && history_->RecordCount() > 0) {
        auto rs = open_empty(L"nz_SyncHistoriaRozliczenia");
        auto to = rs->Fields();
        for (history_->MoveFirst(); !history_->EndOfFile(); history_->MoveNext()) {
          rs->AddNew();
          auto from = history_->Fields();
          for (LONG i = 0; i < from->Count(); ++i) to_field(*to, from->Item(i)->Name())->Value(from->Item(i)->Value());
          const bool payment = from->Item(L"ToJestSplata")->Value().to_long() == 1;
          to_field(*to, L"nzs_IdSplaty")->Value(payment ? LongValue(settlement) : com::Variant::null());
          to_field(*to, L"nzs_IdDlugu")->Value(payment ? com::Variant::null() : LongValue(settlement));
          to_field(*to, L"nzf_IdDokumentAuto")->Value(LongValue(documentId_));
        }
        rs->UpdateBatch();
      }
      return true;
    } catch (const com::com_error&) {
      return false;
    }
  }

  // The settlement rows of the other side of each settlement of the
  // document's own (the settlement id bound four times), without those
  // that travel as objects of their own.
  static constexpr wchar_t kHistoryQuery[] =
      L"SELECT vwFinanseRozSplatyRozliczenia.*, CASE WHEN nzs_IdSplaty = ? THEN 1 ELSE 0 END AS ToJestSplata FROM "
      L"vwFinanseRozSplatyRozliczenia LEFT JOIN sy_SyncObjectChange ON syc_ObjectId = nzs_Id AND syc_ObjectType = "
      L"CASE WHEN nzf_Typ IN (17, 19, 39, 41) THEN -203 WHEN nzf_Typ IN (18, 20, 40, 42) THEN -204 ELSE -1 END "
      L"WHERE (nzs_IdDlugu = ? OR nzs_IdSplaty = ?) AND nzf_Id <> ? AND nzf_IdDokumentAuto IS NULL AND syc_Id IS NULL";

 private:
  static com::ComPtr<db::Recordset> open_empty(const std::wstring& table) {
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT * FROM " + table + L" WHERE 1 = 0", SyncConnection().get(), db::adOpenStatic,
             db::adLockBatchOptimistic, db::adCmdText);
    return rs;
  }
  // The field of exactly that name.
  static db::Field* to_field(db::Fields& fields, const std::wstring& name) {
    for (LONG i = 0; i < fields.Count(); ++i)
      if (fields.Item(i)->Name() == name) return fields.Item(i);
    com::throw_error(E_INVALIDARG, L"Brak kolumny " + name + L" w historii rozliczenia.");
  }

  LONG documentId_;
  com::ComPtr<db::Recordset> history_;
  com::Variant home_, amount_, currency_;
};

// ---- stock levels (kind 4) ----

class CTwStanPackage : public ISystemPackageImpl {
 public:
  explicit CTwStanPackage(LONG productId) : productId_(productId) {}
  LONG GetObjectId() const override { return productId_; }

  HRESULT WriteData(IXMLDOMElement* system) override {
    const std::wstring syncId = sync_id_of(productId_, -14);
    if (syncId.empty()) return S_FALSE;
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(
        L"SELECT st_MagId AS tso_MagId, ISNULL(som_IdOddzial, 1) AS tso_OddzialId, st_Stan AS tso_Stan FROM "
        L"tw_Stan LEFT JOIN sl_OddzialMagazyn ON som_IdMagazyn = st_MagId WHERE st_TowId = " +
            std::to_wstring(productId_),
        SyncConnection().get(), db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    std::wstring text;
    if (!rs->EndOfFile()) {
      rs->ActiveConnection(nullptr);
      text = RecordsetToText(*rs);
    }
    rs->Close();
    add_value(system, L"towar", com::Variant(syncId));
    add_value(system, L"twStan", com::Variant(text));
    return S_OK;
  }

  HRESULT ReadData(IXMLDOMElement* system) override {
    productId_ = -1;
    auto towar = SelectNode(system, L"towar");
    auto stan = SelectNode(system, L"twStan");
    if (!towar || !stan) return S_OK;
    productId_ = local_id_of(NodeText(towar.get()));
    const std::wstring text = NodeText(stan.get());
    if (productId_ > 0 && !text.empty()) {
      stock_ = RecordsetFromText(text);
      if (!stock_) return com::set_error_info(E_FAIL, L"Nieprawidłowe stany towaru w pakiecie.");
    }
    return S_OK;
  }

  bool Apply() override {
    if (productId_ <= 0) return true;
    try {
      com::ComPtr<IUnknown> unk;
      if (FAILED(CoCreateInstance(host::sync::CLSID_HostStock, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void())))
        return false;
      auto stock = unk.query<IHostStock>();
      if (!stock) return false;
      IUnknown* rs = stock_ ? static_cast<IUnknown*>(stock_.get()) : nullptr;
      return SUCCEEDED(stock->UpdateProductStock(productId_, rs));
    } catch (const com::com_error&) {
      return false;
    }
  }

 private:
  LONG productId_;
  com::ComPtr<db::Recordset> stock_;
};

}  // namespace

void CSyncSystemPackage::CreateKind() {
  impl_.reset();
  switch (typeEx_) {
    case 1:
    case 2:
      impl_ = std::make_unique<COrderStatus>(typeEx_, objectId_, change_);
      break;
    case 3:
      impl_ = std::make_unique<CHistoriaRozliczeniaPackage>(objectId_);
      break;
    case 4:
      impl_ = std::make_unique<CTwStanPackage>(objectId_);
      break;
    default:
      break;
  }
}

LONG CSyncSystemPackage::KindObjectId() const { return impl_ ? impl_->GetObjectId() : objectId_; }

bool CSyncSystemPackage::WriteBody(IXMLDOMElement* root) {
  if (!WriteObjectHeader(root)) return false;
  CreateKind();
  if (!impl_) return true;
  auto system = AddElement(root, L"system");
  return SUCCEEDED(impl_->WriteData(system.get()));
}

bool CSyncSystemPackage::ReadBody(IXMLDOMElement* root) {
  if (!ReadObjectHeader(root)) return false;
  CreateKind();
  if (!impl_) return true;
  auto system = SelectNode(root, L"system").query<IXMLDOMElement>();
  if (!system) return false;
  return SUCCEEDED(impl_->ReadData(system.get()));
}

bool CSyncSystemPackage::Prepare() {
  try {
    const LONG id = KindObjectId();
    if (id >= 0) local_ = FindSyncObjectChangeByObjectId(kSystemPackageObjectType, typeEx_, id);
  } catch (const com::com_error&) {
  }
  return true;
}

bool CSyncSystemPackage::Apply() {
  if (local_ && dateValid_) {
    DATE local = 0;
    com::throw_if_failed(local_->GetChangeDate(&local));
    com::Bstr package;
    com::throw_if_failed(local_->GetPackageId(package.put()));
    if (WholeSeconds(local) > WholeSeconds(date_)) return true;
    // The same package again, or a tie of two changes in one second: the
    // head office keeps its own, a branch takes the head office's.
    if (WholeSeconds(local) == WholeSeconds(date_) && !package.str().empty()) {
      LONG mode = 0;
      com::throw_if_failed(ReadSyncPdmType(&mode));
      if (package.str() == id_ || mode == pdmHeadOffice) return true;
    }
  }
  const LONG id = KindObjectId();
  if (id < 0) return true;
  HRESULT hr = CanReceiveObjectFromDivision(kSystemPackageObjectType, typeEx_, id, branch_);
  if (hr == S_FALSE) com::throw_error(E_ACCESSDENIED, L"Oddział nie może przesyłać zmian tego obiektu.");
  com::throw_if_failed(hr);
  com::throw_if_failed(PutSyncObjectChange(kSystemPackageObjectType, typeEx_, id, change_, date_, false, false));
  auto change = FindSyncObjectChangeByObjectId(kSystemPackageObjectType, typeEx_, id);
  if (!change) com::throw_error(E_FAIL);
  com::throw_if_failed(RecordReceivedSyncObjectChange(change.get(), branch_, syncId_, id_, date_, false));
  if (change_ == socDelete) return true;
  return impl_ && impl_->Apply();
}

}  // namespace nimbex
