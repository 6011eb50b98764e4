/*
 * Builds the SQL behind the grid fields, opens its rows and keeps a copy of sub-type rows in a
 * "##" table for other SQL to read. A grid is opened by expanding the text with BuildSelectSql,
 * checking that it only reads and storing the recordset in the part's rows; saving, row lookup and
 * the table copy then work from those rows. For a sub-type, the definition must be loaded before
 * MakeName, and the name set before the table is filled, tested or dropped. The tick and the
 * session id are shared by the whole process, hence the atomics.
 */
#include "base/customtabs/grid.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/object/object.h"
#include "base/object/sqlhelpers.h"
#include "platform/ui/wnd.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_custcfg.h"
#include "varimo/rs_stream.h"
#include "varimo/rtinstance.h"

namespace {


com::ComPtr<db::Recordset> open_rows(const std::wstring& sql, LONG lockType) {
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  if (!rs) com::throw_error(E_POINTER, L"No recordset.");
  // The cursor location counts only if set before Open. With the batch lock, edits stay in the
  // client until UpdateBatch.
  rs->CursorLocation(db::adUseClient);
  rs->Open(sql, CRtInstance::GetConnection().get(), db::adOpenStatic, lockType, db::adCmdText);
  return rs;
}

// The last tick part given to a table name in this process.
std::atomic<uint32_t> g_last_tick{0};

// Gives the clock's milliseconds, or one more than the last tick when the clock has not passed it.
// With last = 5000, two calls at ms = 5000 give 5001 and 5002.
uint32_t next_tick() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  uint32_t last = g_last_tick.load();
  uint32_t tick = ms;
  // A failed exchange reloads last with the value another thread stored, so the tick must be
  // worked out again inside the loop.
  do {
    tick = ms > last ? ms : last + 1;
  } while (!g_last_tick.compare_exchange_weak(last, tick));
  return tick;
}

// Asks the server until an id is obtained, then answers from the cache. A failure gives -1 and is
// not stored, so the next call tries again; a name can still be made meanwhile.
LONG cached_session_id() {
  static std::atomic<LONG> session{-1};
  LONG id = session.load();
  if (id != -1) return id;
  try {
    id = GetSqlSessionId(CRtInstance::GetConnection().get());
    session.store(id);
  } catch (const com::com_error&) {
    id = -1;
  }
  return id;
}

}  // namespace

std::wstring BuildSelectSql(IFactoryObjectField& field, IFactoryObjectData* dataObject, bool ownCondition) {
  const auto* select = dynamic_cast<const IFactoryObjectFieldSelect*>(&field);
  if (!select) return {};
  const std::wstring& sql = select->GetSql();
  // Without the tag the condition has no effect, and the tags it holds are not filled.
  if (sql.find(L"{filtr}") == std::wstring::npos) return sql;
  std::wstring condition;
  const auto* definition = field.GetDefinition();
  if (dataObject && (!definition || definition->GetMode() != 1)) {
    condition = select->GetCondition();
    if (auto* calc = dynamic_cast<IFieldWithDynamicSqlCalc*>(&field))
      com::throw_if_failed(calc->FillSqlParameters(dataObject, condition));
  } else if (ownCondition) {
    condition = select->GetCondition();
  }
  // An empty condition must still leave valid SQL: "where {filtr}" becomes "where 1 = 1", which
  // lets all rows through.
  return ReplaceFilterTag(sql, condition.empty() ? std::wstring(L"1 = 1") : condition);
}

LONG SelectedRowOf(db::Recordset* rows) {
  if (!rows || rows->BOF() || rows->EndOfFile()) return 0;
  // ADO reports an unknown position, or one before or after the rows, as a negative number; these
  // become 0.
  const LONG at = rows->AbsolutePosition();
  return at > 0 ? at : 0;
}

// ---------------------------------------------------------------- grid part

void CFactoryObjectGridPart::ReadColumns(db::Recordset* definitionRow) {
  // The order fixes the stream indexes that ApplyLayout and GetLayoutStream use, so both must
  // change with it.
  static constexpr const wchar_t* kColumns[] = {L"fop_GridTableInfo", L"fop_GridListInfo", L"fop_GridColumnsInfo",
                                                L"fop_GridColumnsVisibility"};
  for (size_t i = 0; i < streams.size(); ++i) {
    // Read into a local first: if a column fails, its former stream stays in place, though earlier
    // ones are already replaced.
    com::ComPtr<IStream> stream;
    com::throw_if_failed(StreamFromRs(definitionRow, kColumns[i], stream.put()));
    streams[i] = std::move(stream);
  }
}

void CFactoryObjectGridPart::SaveLayout(CBaseCnt* container, db::Recordset* definitionRow) const {
  auto* source = dynamic_cast<ICustGridCfgSource*>(container);
  CMapCustGridCfg* config = source ? source->GetCustGridCfg() : nullptr;
  if (!config) return;
  com::throw_if_failed(config->SaveTableInfo(definitionRow, L"fop_GridTableInfo"));
  com::throw_if_failed(config->SaveListInfo(definitionRow, L"fop_GridListInfo"));
  com::throw_if_failed(config->SaveColInfo(definitionRow, L"fop_GridColumnsInfo"));
  com::throw_if_failed(config->SaveColVisibility(definitionRow, L"fop_GridColumnsVisibility"));
}

void CFactoryObjectGridPart::ApplyLayout(CMapCustGridCfg* config) const {
  if (!config) return;
  // Loading moves a stream's position, so without the rewind a second ApplyLayout would start
  // where the first one stopped.
  for (const auto& stream : streams)
    if (stream) com::throw_if_failed(stream->Seek(0, STREAM_SEEK_SET, nullptr));
  com::throw_if_failed(config->LoadTableInfo(streams[0].get()));
  com::throw_if_failed(config->LoadListInfo(streams[1].get()));
  com::throw_if_failed(config->LoadColInfo(streams[2].get()));
  com::throw_if_failed(config->LoadColVisibility(streams[3].get()));
}

// The result counts from 0, and GetSelectedRow adds 1, which turns the -1 for "none" into 0.
LONG CFactoryObjectGridPart::CurrentRow(CBaseCnt* container) const {
  CBaseGrid* grid = container ? container->GetGrid() : nullptr;
  if (!grid || !rows || rows->RecordCount() <= 0) return -1;
  int row = -1, col = -1;
  if (!grid->GetCurrentCell(&row, &col) || row < 0) return -1;
  return row;
}

CBaseCnt* CFactoryObjectGridPart::ContainerOf(HWND window, LONG controlId) {
  ui::CWnd* dialog = ui::CWnd::FromHandle(window);
  ui::CWnd* child = dialog && controlId > 0 ? dialog->GetDlgItem(static_cast<UINT>(controlId)) : nullptr;
  auto* grid = dynamic_cast<CBaseGrid*>(child);
  return grid ? grid->GetContainer() : nullptr;
}

void CFactoryObjectGridPart::Open(IFactoryObjectField& field, IFactoryObjectData* dataObject, bool ownCondition) {
  const std::wstring sql = BuildSelectSql(field, dataObject, ownCondition);
  // Cleared before the check and the query, so that a refused or failed text does not leave the
  // rows of the previous one on the field.
  rows = nullptr;
  // User-written SQL: the grid's rows are read, never changed by the text.
  if (!IsReadOnlyQuery(sql)) com::throw_error(E_ACCESSDENIED, L"The grid's SQL may only read.");
  rows = open_rows(sql, db::adLockBatchOptimistic);
}

com::ComPtr<IFactoryObjectData> CFactoryObjectGridPart::DataOf(IUnknown* recordObject) {
  if (!recordObject) return nullptr;
  com::ComPtr<IFactoryObjectData> data;
  const HRESULT hr = recordObject->QueryInterface(IID_IFactoryObjectData, data.put_void());
  // An object without the interface is a normal case: the caller gets null and BuildSelectSql runs
  // without a data object. Other failures are raised.
  if (hr == E_NOINTERFACE) return nullptr;
  com::throw_if_failed(hr);
  return data;
}

void CFactoryObjectEditGridField::SaveData(IUnknown*) {
  if (!grid_.rows) com::throw_error(E_POINTER, L"The grid has no rows.");
  grid_.rows->UpdateBatch(db::adAffectAll);
}

// ---------------------------------------------------------------- sub-type part

std::wstring CFactoryObjectSubtypePart::MakeName() const {
  // For table Orders, session 57, tick 5001 and the time 14:05:09 the name is
  // "##_Orders_tmp_57_5001_14_5_9". The tick makes it unique within the process, the session id
  // sets processes apart; a time part stays -1 if the local time can't be had.
  const uint32_t tick = next_tick();
  long hour = -1, minute = -1, second = -1;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) {
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
  }
  wchar_t tail[96];
  std::swprintf(tail, std::size(tail), L"_tmp_%ld_%lu_%ld_%ld_%ld", static_cast<long>(cached_session_id()),
                static_cast<unsigned long>(tick), hour, minute, second);
  return L"##_" + definition.GetDataTable() + tail;
}

bool CFactoryObjectSubtypePart::TableExists() const {
  if (table_name.empty()) return false;
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  // object_id gives one row holding null when the table is missing, so the value is tested, not
  // just the row. A "##" table is visible to other connections, which lets the select connection
  // look for it.
  rs->Open(L"select object_id('tempdb.." + table_name + L"')", CRtInstance::GetConnectionSelect().get(),
           db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
  return rs->State() != db::adStateClosed && !rs->EndOfFile() &&
         !rs->Fields()->Item(LONG{0})->Value().is_empty_or_null();
}

void CFactoryObjectSubtypePart::FillTable(db::Recordset* rows) {
  if (!rows || table_name.empty()) return;
  std::wstring columns;
  definition.BuildColumnList(columns, false);
  if (columns.empty()) return;
  // "where 1 = 0" takes over the column types but no rows. "select into" fails if the table is
  // already there, so callers test or drop it first.
  CRtInstance::GetConnection()->Execute(L"select " + columns + L" into " + table_name + L" from " +
                                        definition.GetDataTable() + L" where 1 = 0; ");
  com::ComPtr<db::Recordset> copy = open_rows(L"select * from " + table_name, db::adLockBatchOptimistic);
  // MoveFirst raises an error on an empty recordset; without rows the table is simply left empty.
  if (rows->RecordCount() > 0) {
    com::ComPtr<db::Fields> target = copy->Fields();
    const LONG count = target->Count();
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      copy->AddNew();
      com::ComPtr<db::Fields> source = rows->Fields();
      for (LONG i = 0; i < count; ++i) {
        auto* to = target->Item(i);
        // Matched by name, not by index, as the grid's rows may hold their columns in another
        // order or have more of them.
        to->Value(source->Item(to->Name())->Value());
      }
    }
  }
  copy->UpdateBatch(db::adAffectAll);
}

// Also called from the destructor, so errors must not escape. The name is kept, and FillTable can
// make the table again under it.
void CFactoryObjectSubtypePart::DropTable() noexcept {
  if (table_name.empty()) return;
  try {
    if (auto c = CRtInstance::GetConnection())
      c->Execute(L"if object_id('tempdb.." + table_name + L"') is not null drop table " + table_name);
  } catch (...) {
  }
}

std::wstring SubtypeOwnerCondition(IUnknown* recordObject) {
  CComPtxObject* object = RecordBusinessObject(recordObject);
  const auto* owner = dynamic_cast<const CFatoryObjectDefOwner*>(object);
  // The empty text makes AttachOwnerCondition keep the condition it has, which after SetItemIdent
  // is "1 = 0" and so lists nothing.
  if (!owner) return {};
  wchar_t text[96];
  std::swprintf(text, std::size(text), L"fo_ObiektGlownyTyp = %ld and fo_ObiektGlownyId = %ld",
                static_cast<long>(owner->GetDefinition().GetNumber(1)), static_cast<long>(object->GetObjectIdLong()));
  return text;
}

HRESULT SubtypeValueAsSql(IFactoryObjectFieldSubtypeGrid& field, const std::wstring& name, std::wstring& sql) {
  return com::guard([&]() -> HRESULT {
    // An existing table is used as it stands; newer grid rows reach it through RefreshSubtype.
    if (!field.TempTableExists()) field.FillTempTable();
    std::wstring columns;
    field.GetItemDefinition().BuildColumnList(columns, true);
    sql = L"(select " + columns + L" from " + field.GetTempTableName() + L") [" + name + L"]";
    return S_OK;
  });
}
