#include "nimbex/ui/lists/lists.h"
#include "nimbex/sms/ui/listparts.h"

#include <vector>

#include "base/service/cmdhash.h"
#include "nimbex/account/session.h"
#include "nimbex/packages/received.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/types.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/fillers.h"
#include "varimo/grid_config.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace lids = list_ids;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

constexpr COLORREF kColour = 0xFF000000;
constexpr wchar_t kDateTime[] = L"%Y-%m-%d (%a) %H:%M";
constexpr wchar_t kChangeTypes[] = L"E0\taktualizacja\n1\tusunięcie\n";

// ---- shared parts of the panels

void append(std::wstring& sql, const std::wstring& part) {
  if (part.empty()) return;
  if (!sql.empty()) sql += L" AND ";
  sql += part;
}
std::wstring equals(const wchar_t* column, LONG value) {
  return value == kAnyValue ? std::wstring() : std::wstring(column) + L" = " + std::to_wstring(value);
}
std::wstring or_null(const wchar_t* column, const std::wstring& period) {
  return period.empty() ? period : L"(" + std::wstring(column) + L" IS NULL OR (" + period + L"))";
}
std::wstring day_of(const wchar_t* column) { return L"DATEADD(dd, DATEDIFF(dd, 0, " + std::wstring(column) + L"), 0)"; }

LONG chosen(const ::ui::CWnd& panel, UINT id, LONG fallback) {
  auto* list = panel.GetDlgItemAs<::ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(list->GetItemData(sel));
}

void fill_object_types(CPtxDataExchange& dx, UINT id) {
  CB_ResetContent(dx, id);
  CB_Add(dx, id, L"(dowolny)", kAnyObjectType);
  try {
    if (auto c = CRtInstance::GetConnectionSelect()) {
      auto rs = c->Execute(L"SELECT qvo_Id, qvo_Nazwa FROM qv__Obiekt WHERE qvo_Id IN ( " + ListedObjectTypes() +
                           L") ORDER BY qvo_Nazwa");
      for (; rs && !rs->EndOfFile(); rs->MoveNext())
        CB_Add(dx, id, rs->Fields()->Item(L"qvo_Nazwa")->Value().to_wstring(),
               rs->Fields()->Item(L"qvo_Id")->Value().to_long());
    }
  } catch (const com::com_error&) {
    // The list keeps what it has.
  }
  CB_Add(dx, id, L"wszystkie słowniki", kAllDictionaries);
  CB_Add(dx, id, L"Dane konfiguracyjne", kSystemChangeType);
  if (::ui::CWnd* c = dx.PrepareCtrl(id)) {
    c->SendMessage(32847, static_cast<WPARAM>(-2));
    c->SendMessage(32847, static_cast<WPARAM>(-1));
    c->SendMessage(32848, static_cast<WPARAM>(kAnyObjectType));
  }
}

void fill_change_types(CPtxDataExchange& dx, UINT id) {
  CB_ResetContent(dx, id);
  CB_Add(dx, id, L"(dowolna)", kAnyValue);
  CB_Add(dx, id, L"usunięcie", 1);
  CB_Add(dx, id, L"aktualizacja", 0);
}

void fill_divisions(CPtxDataExchange& dx, UINT id) {
  CB_ResetContent(dx, id);
  CB_Add(dx, id, L"(dowolny)", kAnyValue);
  try {
    if (auto c = CRtInstance::GetConnectionSelect())
      for (auto rs = c->Execute(L"SELECT so_Id, so_Nazwa FROM sl_Oddzialy ORDER BY so_Nazwa"); rs && !rs->EndOfFile();
           rs->MoveNext())
        CB_Add(dx, id, rs->Fields()->Item(L"so_Nazwa")->Value().to_wstring(),
               rs->Fields()->Item(L"so_Id")->Value().to_long());
  } catch (const com::com_error&) {
  }
}

void fill(CPtxDataExchange& dx, UINT id, std::initializer_list<std::pair<const wchar_t*, LONG>> items) {
  CB_ResetContent(dx, id);
  for (const auto& [text, value] : items) CB_Add(dx, id, text, value);
}

// ---- grid records

struct Column {
  LONG id;
  const wchar_t* expression;
  const wchar_t* caption;  // null: hidden
  LONG kind;
  const wchar_t* format;
  LONG table;
  bool shown = true;
  const wchar_t* alias = nullptr;
};

std::vector<CBroColInfo> columns_of(const std::vector<Column>& cols) {
  std::vector<CBroColInfo> out;
  for (const Column& c : cols) {
    CBroColInfo r{};
    r.bAvailable = c.caption ? 1 : 0;
    r.bReadOnly = 1;
    r.nKind = c.kind;
    r.lpszExpression = c.expression;
    r.lpszCaption = c.caption;
    r.lpszHeader = c.caption;
    r.nWidth = c.caption ? 10 : 0;
    r.lpszFormat = c.format;
    r.nTableId = c.table;
    r.bShown = c.caption && c.shown ? 1 : 0;
    r.nColumnId = c.id;
    if (c.alias) {
      r.bHasAlias = 1;
      r.lpszAlias = c.alias;
    }
    for (auto& clr : r.clrColors) clr = kColour;
    out.push_back(r);
  }
  return out;
}

// A search mode: rows whose column begins with the typed text.
struct Mode {
  std::wstring query;
  std::wstring condition;
  std::wstring caption;
  std::wstring find;
  std::wstring select;
};
std::vector<varimo::GridFindParam> find_table(const std::vector<Mode>& modes, bool select) {
  std::vector<varimo::GridFindParam> out;
  for (const Mode& m : modes)
    out.push_back({m.query.c_str(), m.condition.c_str(), m.caption.c_str(), (select ? m.select : m.find).c_str(),
                   nullptr, nullptr});
  out.push_back({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  return out;
}
Mode mode(std::wstring query, const wchar_t* column, const wchar_t* what) {
  return {std::move(query), std::wstring(column) + L" LIKE '%s%%'", std::wstring(L"według ") + what,
          std::wstring(L"Wyszukaj według ") + what, std::wstring(L"Wybierz według ") + what};
}

}  // namespace

std::wstring ListedObjectTypes() {
  return SyncTools::TypeList([](LONG type, const CLSID&, SyncTools::SyncCategory category) {
    return category != SyncTools::scKeepsId || type == -150 || type == -186;
  });
}

std::wstring ObjectTypeCondition(LONG objectType) {
  if (objectType == kAnyObjectType) return {};
  if (objectType == kAllDictionaries) return L"qvo_Id IN (" + SyncTools::TypeListOfCategory(1) + L")";
  return L"qvo_Id = " + std::to_wstring(objectType);
}

bool WarnWithoutSession(::ui::CWnd* owner) {
  if (HasClientAccountLogin()) return false;
  if (owner) owner->MessageBox(kNoSessionWarning, {}, MB_OK);
  else ::ui::AfxMessageBox(kNoSessionWarning, MB_OK);
  return true;
}

const std::wstring& SendIdentifierExpression() {
  static const std::wstring expression = [] {
    struct Lookup {
      const wchar_t* types;
      const wchar_t* value;
      const wchar_t* table;
      const wchar_t* key;
    };
    const Lookup lookups[] = {
        {L"-12", L"kh_Symbol", L"kh__Kontrahent", L"kh_Id"},
        {L"-14", L"tw_Symbol", L"tw__Towar", L"tw_Id"},
        {L"-1, -2, -3, -4, -5, -6, -7, -8, -9, -16, -26, -27, -28, -29, -30, -31, -32, -33, -34, -36, -37, -38, -39, "
         L"-40, -43, -45, -46, -47, -135, -140, -141, -213",
         L"dok_NrPelny", L"dok__Dokument", L"dok_Id"},
        {L"-48, -49", L"nzf_NumerPelny", L"nz__Finanse", L"nzf_Id"},
        {L"-139", L"uz_Identyfikator", L"pd_Uzytkownik", L"uz_Id"},
        {L"-150", L"mag_Symbol", L"sl_Magazyn", L"mag_Id"},
        {L"-166", L"vat_Nazwa", L"sl_StawkaVAT", L"vat_Id"},
        {L"-167", L"ckh_Nazwa", L"sl_CechaKh", L"ckh_Id"},
        {L"-168", L"ctw_Nazwa", L"sl_CechaTw", L"ctw_Id"},
        {L"-169", L"grk_Nazwa", L"sl_GrupaKh", L"grk_Id"},
        {L"-170", L"grt_Nazwa", L"sl_GrupaTw", L"grt_Id"},
        {L"-171", L"kat_Nazwa", L"sl_Kategoria", L"kat_Id"},
        {L"-172", L"mdt_Nazwa", L"sl_ModelTw", L"mdt_Id"},
        {L"-173", L"pkr_Nazwa", L"sl_PrzyczynaKorekty", L"pkr_Id"},
        {L"-174", L"rt_Nazwa", L"sl_Rabat", L"rt_Id"},
        {L"-175", L"reg_Nazwa", L"sl_CrmRegion", L"reg_Id"},
        {L"-176", L"pa_Nazwa", L"sl_Panstwo", L"pa_Id"},
        {L"-177", L"woj_Nazwa", L"sl_Wojewodztwo", L"woj_Id"},
        {L"-179", L"wbn_Nazwa", L"sl_WalutaBank", L"wbn_Id"},
        {L"-183", L"wl_Nazwa", L"sl_Waluta", L"wl_Id"},
        {L"-184", L"wct_Nazwa", L"sl_WlasciwCechTw", L"wct_Id"},
        {L"-178, -180, -181, -182", L"fp_Nazwa", L"sl_FormaPlatnosci", L"fp_Id"},
        {L"-186", L"ks_Symbol", L"dks_Kasa", L"ks_Id"},
        {L"-187", L"so_Symbol", L"sl_Oddzialy", L"so_Id"},
        {L"-190, -191", L"rb_Numer", L"rb__RachBankowy", L"rb_Id"},
        {L"-198", L"bra_Nazwa", L"sl_CRMBranza", L"bra_Id"},
        {L"-199", L"zpo_Nazwa", L"sl_CRMZrodloPozyskania", L"zpo_Id"},
        {L"-200", L"uko_Nazwa", L"uf_Konfiguracja", L"uko_Id"},
        {L"-201", L"prm_Nazwa", L"prm__Promocje", L"prm_Id"},
        {L"-202", L"pc_Nazwa", L"dok_Promocja", L"pc_Id"},
        {L"-17", L"pr_Imie + ' ' + pr_Nazwisko", L"pr_Pracownik", L"pr_Id"},
        {L"-21", L"pw_Imie + ' ' + pw_Nazwisko", L"pd_Wspolnik", L"pw_Id"},
        {L"-209", L"is_Symbol", L"is__Instytucja", L"is_Id"},
        {L"-210", L"sc_Stan", L"sl_StanCywilny", L"sc_Id"},
    };
    auto pick = [](const Lookup& l) {
      return std::wstring(L"(SELECT ") + l.value + L" FROM " + l.table + L" WHERE " + l.key + L" = syc_ObjectId)";
    };
    const std::wstring document = L"(SELECT dok_NrPelny FROM dok__Dokument WHERE dok_Id = syc_ObjectId)";
    // The settlement's debt's document, in one subquery (the data layer types a
    // nested scalar subquery by its innermost column).
    std::wstring e = L"CASE WHEN syc_ObjectType IN (-203, -204) THEN (SELECT dok_NrPelny FROM nz_FinanseSplata JOIN "
                     L"nz__Finanse ON nzf_Id = nzs_IdDlugu JOIN dok__Dokument ON dok_Id = nzf_IdDokumentAuto WHERE "
                     L"nzs_Id = syc_ObjectId)";
    e += L" WHEN syc_ObjectType = -197 THEN CASE WHEN syc_ObjectTypeEx IN (1, 2) THEN N'Zmiana statusu zamówienia ' + "
         L"ISNULL(" + document + L", N'') WHEN syc_ObjectTypeEx = 3 THEN N'Historia rozliczenia ' + ISNULL(" +
         document + L", N'') WHEN syc_ObjectTypeEx = 4 THEN N'Stan magazynowy towaru ' + "
         L"(SELECT tw_Symbol FROM tw__Towar WHERE tw_Id = syc_ObjectId) ELSE N'Inne' END";
    for (const Lookup& l : lookups) e += std::wstring(L" WHEN syc_ObjectType IN (") + l.types + L") THEN " + pick(l);
    // A numbering parameter: the name of its document kind.
    e += L" WHEN syc_ObjectType = -188 THEN (SELECT dbo.fnNazwaDokumentu(np_Typ) FROM nr_Parametr WHERE np_Typ = "
         L"syc_ObjectId AND np_DefiniowalnyId = 0)";
    return e + L" END AS Identifier";
  }();
  return expression;
}

// ---- the received list

CReceivedFilterDlg::CReceivedFilterDlg(::ui::CWnd* parent)
    : CPtxFilterDlg(LinkPanelTemplate({{L"Typ obiektu:", lids::kRecvObjectType},
                                    {L", typ zmiany:", lids::kRecvChangeType},
                                    {L", data odebrania:", lids::kRecvPeriod},
                                    {L", nadawca:", lids::kRecvSender},
                                    {L", stan zapisu:", lids::kRecvState}}),
                    parent),
      period_(lids::kRecvPeriod) {
  SetCtrlIdsForModified({{lids::kRecvObjectType, CBN_SELCHANGE},
                         {lids::kRecvChangeType, CBN_SELCHANGE},
                         {lids::kRecvPeriod, CBN_SELCHANGE},
                         {lids::kRecvSender, CBN_SELCHANGE},
                         {lids::kRecvState, CBN_SELCHANGE}});
}

void CReceivedFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  fill_object_types(dx, lids::kRecvObjectType);
  fill_change_types(dx, lids::kRecvChangeType);
  fill_divisions(dx, lids::kRecvSender);
  fill(dx, lids::kRecvState, {{L"(dowolny)", kAnyValue}, {L"oczekuje", 0}, {L"błąd", 1}});
  DLX_CBIdent(dx, lids::kRecvObjectType, objectType);
  DLX_CBIdent(dx, lids::kRecvChangeType, changeType);
  DLX_CBIdent(dx, lids::kRecvSender, sender);
  DLX_CBIdent(dx, lids::kRecvState, state);
  period_.ShowInPanel(*this);
}

void CReceivedFilterDlg::OnSaveData(CPtxDataExchange&) {
  objectType = chosen(*this, lids::kRecvObjectType, kAnyObjectType);
  changeType = chosen(*this, lids::kRecvChangeType, kAnyValue);
  sender = chosen(*this, lids::kRecvSender, kAnyValue);
  state = chosen(*this, lids::kRecvState, kAnyValue);
  period_.TakeChoice(*this);
}

std::wstring CReceivedFilterDlg::BuildFilterSql() {
  std::wstring sql;
  append(sql, ObjectTypeCondition(objectType));
  append(sql, equals(L"syr_ChangeType", changeType));
  append(sql, equals(L"so_Id", sender));
  if (state == 0) append(sql, L"syr_Error IS NULL");
  if (state == 1) append(sql, L"syr_Error IS NOT NULL");
  append(sql, period_.Apply(day_of(L"syr_ReceivedDate")));
  return sql;
}

void CReceivedFilterDlg::ResetFilter() {
  objectType = kAnyObjectType;
  changeType = sender = state = kAnyValue;
  period_.SetKind(period::kMonth);
}

void CReceivedFilterDlg::SaveFilterState(IStream* stream) {
  for (LONG v : {objectType, changeType, sender, state}) WriteStateLong(stream, v);
  if (!period_.SaveState(stream)) com::throw_error(STG_E_WRITEFAULT);
}

void CReceivedFilterDlg::LoadFilterState(IStream* stream, LONG) {
  objectType = ReadStateLong(stream);
  changeType = ReadStateLong(stream);
  sender = ReadStateLong(stream);
  state = ReadStateLong(stream);
  period_.LoadState(stream);
}

namespace {

const CBroTableInfo kReceivedTables[] = {
    {0, 0, 0, L"Otrzymane", L"sy_SyncReceived", L"syr_Id", nullptr, L"syr_PackageType IN (0, 4)", 0, 0, nullptr},
    {1, 0, 0, L"Obiekt", L"qv__Obiekt", L"qvo_Id", L"syr_Type", nullptr, 1, 0, nullptr},
    {2, 0, 0, L"Oddzial", L"sl_Oddzialy", L"so_Id", L"syr_DivisionId", nullptr, 1, 0, nullptr},
};

const std::vector<CBroColInfo>& received_columns() {
  static const std::vector<CBroColInfo> cols = columns_of({
      {1, L"syr_Id", nullptr, bftText, nullptr, 0},
      {2, L"qvo_Nazwa", L"Typ obiektu", bftText, nullptr, 1},
      {10, L"syr_InternalText", L"Numer/nazwa", bftText, nullptr, 0},
      {3, L"syr_ChangeType", L"Typ zmiany", bftEnum, kChangeTypes, 0},
      {4, L"syr_ReceivedDate", L"Data odebrania", bftDate, kDateTime, 0},
      {5, L"so_Nazwa", L"Nadawca", bftText, nullptr, 2},
      {6, L"CASE WHEN syr_Error IS NULL THEN 0 ELSE 1 END", L"Stan zapisu", bftEnum, L"E0\toczekuje\n1\tbłąd\n", 0,
       true, L"Stan"},
      {7, L"syr_Error", L"Komunikat błędu", bftText, nullptr, 0},
      {8, L"syr_PackageId", L"Identyfikator paczki", bftText, nullptr, 0},
      {9, L"syr_SyncId", L"Identyfikator obiektu", bftText, nullptr, 0},
      {11, L"syr_PackageType", nullptr, bftText, nullptr, 0},
      {13, L"syr_Type", nullptr, bftText, nullptr, 0},
  });
  return cols;
}

const std::vector<Mode>& received_modes() {
  static const std::vector<Mode> modes = {
      mode(L"SELECT DISTINCT syr_Id FROM\nsy_SyncReceived JOIN sl_Oddzialy\nON so_Id = syr_DivisionId ", L"so_Nazwa",
           L"nadawcy"),
      mode(L"SELECT DISTINCT syr_Id FROM sy_SyncReceived\n", L"syr_PackageId", L"identyfikatora paczki"),
      mode(L"SELECT DISTINCT syr_Id FROM sy_SyncReceived\n", L"syr_SyncId", L"identyfikatora obiektu"),
  };
  return modes;
}

const CBroListInfo kReceivedList = PlainListInfo(L"Synchronizacja oddział-centrala - dane przychodzące");

}  // namespace

CReceivedSvcView::CReceivedSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CSyncListView(service, site, instance) {
  const auto& cols = received_columns();
  SetGridConfig(&kReceivedList, cols.data(), static_cast<int>(cols.size()), kReceivedTables,
                static_cast<int>(std::size(kReceivedTables)), L"Quenby.OdebranePakiety");
  SetObjectClass(0, CLSID_CoReceived, com::Variant::null());
}

std::wstring CReceivedSvcView::GetCaptionText() const { return L"Synchronizacja oddział-centrala - dane przychodzące"; }

const varimo::GridFindParam* CReceivedSvcView::GetFindParameters() {
  static const auto table = find_table(received_modes(), false);
  return table.data();
}
const varimo::GridFindParam* CReceivedSvcView::GetSelectParameters() {
  static const auto table = find_table(received_modes(), true);
  return table.data();
}

std::unique_ptr<CPtxServiceView> CCoReceivedSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CReceivedSvcView>(this, site, instance);
}

std::span<const PTX_NAMED_COMMAND> CCoReceivedSvc::GetNamedCommands() const {
  static const std::vector<PTX_NAMED_COMMAND> named = [] {
    std::vector<PTX_NAMED_COMMAND> out;
    for (const auto& [name, id] : {std::pair{L"Popraw obiekt", ID_PTX_OBJECT_EDIT},
                                   std::pair{L"Pokaż obiekt", ID_PTX_OBJECT_SHOW},
                                   std::pair{L"Usuń obiekt", ID_PTX_OBJECT_DELETE}})
      out.push_back({CommandNameHash(name), name, id});
    return out;
  }();
  return named;
}

// ---- the sent list

CSendFilterDlg::CSendFilterDlg(::ui::CWnd* parent)
    : CPtxFilterDlg(LinkPanelTemplate({{L"Typ obiektu:", lids::kSendObjectType},
                                    {L", nadawca zmiany:", lids::kSendOwner},
                                    {L", rodzaj zmiany:", lids::kSendChangeType},
                                    {L", data wprowadzenia zmiany:", lids::kSendCreated},
                                    {L", synchronizowana z:", lids::kSendTarget},
                                    {L", status synchronizacji:", lids::kSendStatus},
                                    {L", data ostatniej synchronizacji:", lids::kSendSent},
                                    {L", potwierdzenie:", lids::kSendConfirmation},
                                    {L", data potwierdzenia:", lids::kSendConfirmed}}),
                    parent),
      created_(lids::kSendCreated),
      sent_(lids::kSendSent),
      confirmed_(lids::kSendConfirmed) {
  SetCtrlIdsForModified({{lids::kSendObjectType, CBN_SELCHANGE}, {lids::kSendOwner, CBN_SELCHANGE},
                         {lids::kSendChangeType, CBN_SELCHANGE}, {lids::kSendCreated, CBN_SELCHANGE},
                         {lids::kSendTarget, CBN_SELCHANGE},     {lids::kSendStatus, CBN_SELCHANGE},
                         {lids::kSendSent, CBN_SELCHANGE},       {lids::kSendConfirmation, CBN_SELCHANGE},
                         {lids::kSendConfirmed, CBN_SELCHANGE}});
}

void CSendFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  fill_object_types(dx, lids::kSendObjectType);
  fill_change_types(dx, lids::kSendChangeType);
  fill(dx, lids::kSendStatus, {{L"(dowolny)", kAnyValue}, {L"do wysłania", 0}, {L"zsynchronizowane", 1}});
  fill(dx, lids::kSendConfirmation,
       {{L"(dowolne)", kAnyValue}, {L"odebrane", 2}, {L"odebrane z błędem", 3}, {L"brak", 0}, {L"wysłane", 1}});
  fill_divisions(dx, lids::kSendTarget);
  fill_divisions(dx, lids::kSendOwner);
  DLX_CBIdent(dx, lids::kSendObjectType, objectType);
  DLX_CBIdent(dx, lids::kSendChangeType, changeType);
  DLX_CBIdent(dx, lids::kSendStatus, syncStatus);
  DLX_CBIdent(dx, lids::kSendConfirmation, confirmation);
  DLX_CBIdent(dx, lids::kSendTarget, target);
  DLX_CBIdent(dx, lids::kSendOwner, owner);
  created_.ShowInPanel(*this);
  sent_.ShowInPanel(*this);
  confirmed_.ShowInPanel(*this);
}

void CSendFilterDlg::OnSaveData(CPtxDataExchange&) {
  objectType = chosen(*this, lids::kSendObjectType, kAnyObjectType);
  changeType = chosen(*this, lids::kSendChangeType, kAnyValue);
  syncStatus = chosen(*this, lids::kSendStatus, kAnyValue);
  confirmation = chosen(*this, lids::kSendConfirmation, kAnyValue);
  target = chosen(*this, lids::kSendTarget, kAnyValue);
  owner = chosen(*this, lids::kSendOwner, kAnyValue);
  created_.TakeChoice(*this);
  sent_.TakeChoice(*this);
  confirmed_.TakeChoice(*this);
}

std::wstring CSendFilterDlg::BuildFilterSql() {
  std::wstring sql;
  append(sql, ObjectTypeCondition(objectType));
  append(sql, equals(L"syc_ChangeType", changeType));
  append(sql, equals(L"sycs_SyncStatus", syncStatus));
  append(sql, equals(L"sycs_ConfirmationStatus", confirmation));
  append(sql, equals(L"OddzialAdresat.so_Id", target));
  append(sql, equals(L"Wyslane.syc_ChangeOwner", owner));
  append(sql, created_.Apply(day_of(L"syc_ChangeDate")));
  append(sql, or_null(L"sycs_SyncDate", sent_.Apply(day_of(L"sycs_SyncDate"))));
  append(sql, or_null(L"sycs_ConfirmationDate", confirmed_.Apply(day_of(L"sycs_ConfirmationDate"))));
  return sql;
}

void CSendFilterDlg::ResetFilter() {
  objectType = kAnyObjectType;
  changeType = syncStatus = confirmation = target = owner = kAnyValue;
  for (CFilterOkresImpl* p : {static_cast<CFilterOkresImpl*>(&created_), static_cast<CFilterOkresImpl*>(&sent_),
                              static_cast<CFilterOkresImpl*>(&confirmed_)})
    p->SetKind(period::kMonth);
}

void CSendFilterDlg::SaveFilterState(IStream* stream) {
  for (LONG v : {objectType, changeType, syncStatus, confirmation, target, owner}) WriteStateLong(stream, v);
  if (!created_.SaveState(stream) || !sent_.SaveState(stream) || !confirmed_.SaveState(stream))
    com::throw_error(STG_E_WRITEFAULT);
}

void CSendFilterDlg::LoadFilterState(IStream* stream, LONG) {
  objectType = ReadStateLong(stream);
  changeType = ReadStateLong(stream);
  syncStatus = ReadStateLong(stream);
  confirmation = ReadStateLong(stream);
  target = ReadStateLong(stream);
  owner = ReadStateLong(stream);
  created_.LoadState(stream) && sent_.LoadState(stream) && confirmed_.LoadState(stream);
}

namespace {

const CBroTableInfo kSendTables[] = {
    {0, 0, 0, L"Wyslane", L"sy_SyncObjectChange", L"syc_Id", nullptr, L"syc_BlockSync = 0", 0, 0, nullptr},
    {1, 0, 0, L"WyslaneSzczegoly", L"sy_SyncObjectChangeStatus", L"sycs_ChangeId", L"syc_Id",
     L"sycs_ChangeId IS NOT NULL", 0, 0, nullptr},
    {2, 0, 0, L"Obiekt", L"qv__Obiekt", L"qvo_Id", L"syc_ObjectType", nullptr, 1, 0, nullptr},
    {3, 0, 0, L"Oddzial", L"sl_Oddzialy", L"so_Id", L"syc_ChangeOwner", nullptr, 1, 0, nullptr},
    {4, 1, 1, L"OddzialAdresat", L"sl_Oddzialy", L"so_Id", L"sycs_DivisionId", nullptr, 1, 0, nullptr},
};

const wchar_t kConfirmationIcons[] = L"cx=15\ncy=15\nval=0\n1\n2\n3";

const std::vector<CBroColInfo>& send_columns() {
  // The expression without its " AS Identifier": the column gives the alias.
  static const std::wstring identifier = [] {
    std::wstring e = SendIdentifierExpression();
    return e.substr(0, e.rfind(L" AS Identifier"));
  }();
  static const std::vector<CBroColInfo> cols = [] {
    auto c = columns_of({
        {1, L"syc_Id", nullptr, bftText, nullptr, 0},
        {2, L"qvo_Nazwa", L"Typ obiektu", bftText, nullptr, 2},
        {3, identifier.c_str(), L"Numer/Symbol", bftText, nullptr, 0, true, L"Identifier"},
        {4, L"syc_ObjectId", L"Id obiektu (lokalny)", bftText, nullptr, 0, false, L"ObjectId"},
        {5, L"Oddzial.so_Nazwa", L"Nadawca zmiany", bftText, nullptr, 3},
        {6, L"syc_ChangeType", L"Rodzaj zmiany", bftEnum, kChangeTypes, 0},
        {7, L"syc_ChangeDate", L"Data wprowadzenia zmiany", bftDate, kDateTime, 0},
        {8, L"OddzialAdresat.so_Nazwa", L"Synchronizowana z", bftText, nullptr, 4},
        {9, L"sycs_SyncStatus", L"Status synchronizacji", bftEnum, L"E0\tdo wysłania\n1\tzsynchronizowane\n", 1},
        {10, L"sycs_SyncDate", L"Data ostatniej synchronizacji", bftDate, kDateTime, 1},
        {11, L"sycs_ConfirmationStatus", L"Potwierdzenie", bftStatus, L" \nwysłano\nok\nbłąd", 1},
        {12, L"sycs_ConfirmationDate", L"Data potwierdzenia", bftDate, kDateTime, 1},
        {13, L"syc_PackageId", L"Identyfikator paczki", bftText, nullptr, 0},
        {14, L"syc_SyncId", L"Identyfikator obiektu", bftText, nullptr, 0},
        {15, L"sycs_ConfirmationDetails", L"Opis błędu", bftText, nullptr, 1},
    });
    c[10].lpszControl = kConfirmationIcons;
    c[10].nWidth = 15;
    return c;
  }();
  return cols;
}

const std::vector<Mode>& send_modes() {
  static const std::vector<Mode> modes = {
      mode(L"SELECT DISTINCT syc_Id FROM (SELECT syc_Id, " + SendIdentifierExpression() +
               L" FROM sy_SyncObjectChange) AS Tmp\n",
           L"Tmp.Identifier", L"numeru/symbolu"),
      mode(L"SELECT DISTINCT syc_Id FROM\nsy_SyncObjectChange JOIN sl_Oddzialy\nON so_Id = syc_ChangeOwner ",
           L"so_Nazwa", L"nadawcy"),
      mode(L"SELECT DISTINCT sycs_ChangeId FROM\nsy_SyncObjectChangeStatus JOIN sl_Oddzialy\nON so_Id = "
           L"sycs_DivisionId ",
           L"so_Nazwa", L"adresata"),
      mode(L"SELECT DISTINCT syc_Id FROM sy_SyncObjectChange\n", L"syc_PackageId", L"identyfikatora paczki"),
      mode(L"SELECT DISTINCT syc_Id FROM sy_SyncObjectChange\n", L"syc_SyncId", L"identyfikatora obiektu"),
  };
  return modes;
}

const CBroListInfo kSendList = PlainListInfo(L"Synchronizacja oddział-centrala - dane wychodzące");

}  // namespace

CSendSvcView::CSendSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CSyncListView(service, site, instance) {
  const auto& cols = send_columns();
  SetGridConfig(&kSendList, cols.data(), static_cast<int>(cols.size()), kSendTables,
                static_cast<int>(std::size(kSendTables)), L"Quenby.WyslanePakiety");
  // The type of the change record itself: a type the host's type table lacks
  // (qvo_Id NULL) is still listed.
  GetContainer().SetUserWhere(L"OddzialAdresat.so_Id IS NOT NULL AND syc_ObjectType NOT IN (-52, -53, -54, -55)");
}

std::wstring CSendSvcView::GetCaptionText() const { return L"Synchronizacja oddział-centrala - dane wychodzące"; }

const varimo::GridFindParam* CSendSvcView::GetFindParameters() {
  static const auto table = find_table(send_modes(), false);
  return table.data();
}
const varimo::GridFindParam* CSendSvcView::GetSelectParameters() {
  static const auto table = find_table(send_modes(), true);
  return table.data();
}

std::unique_ptr<CPtxServiceView> CCoSendSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CSendSvcView>(this, site, instance);
}

void UseSyncListServices() {
  ServeClass(CLSID_CoReceivedSvc, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoReceivedSvc>(outer, riid, ppv);
  });
  ServeClass(CLSID_CoSendSvc, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSendSvc>(outer, riid, ppv);
  });
}

}  // namespace nimbex
