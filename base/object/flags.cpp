#include "base/object/flags.h"

#include <mutex>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "schema/ids.h"

namespace pavento::flags {

namespace {

using com::ComPtr;
using com::Variant;

Variant arg(db::Parameters& p, LONG i) {
  if (i >= p.Count()) com::throw_error(db::DB_E_PARAMNOTOPTIONAL, L"Brak parametru procedury flag.");
  return p.Item(i)->Value();
}

LONG long_arg(db::Parameters& p, LONG i) {
  Variant v = arg(p, i);
  if (v.is_empty_or_null()) com::throw_error(E_INVALIDARG, L"Parametr procedury flag nie może być pusty.");
  return v.to_long();
}

ComPtr<db::Recordset> spFlaguj(db::Connection& c, db::Parameters& p) {
  const LONG group = long_arg(p, 0), type = long_arg(p, 1), id = long_arg(p, 2), flag = long_arg(p, 3);
  Variant user = p.Count() > 4 ? arg(p, 4) : Variant::null();
  Variant comment = p.Count() > 5 ? arg(p, 5) : Variant::null();
  if (user.is_empty()) user = Variant::null();
  if (comment.is_empty()) comment = Variant::null();
  auto known = c.Execute(L"SELECT COUNT(*) FROM fl__Flagi WHERE flg_Id = ? AND flg_IdGrupy = ?",
                         {Variant(int32_t{flag}), Variant(int32_t{group})});
  if (known->Fields()->Item(LONG{0})->Value().to_long() == 0)
    com::throw_error(db::DB_E_INTEGRITYVIOLATION, L"Flaga " + std::to_wstring(flag) + L" nie należy do grupy " +
                                                      std::to_wstring(group) + L".");
  const std::vector<Variant> key{Variant(int32_t{group}), Variant(int32_t{type}), Variant(int32_t{id})};
  LONG changed = 0;
  c.Execute(L"UPDATE fl_Wartosc SET flw_IdFlagi = ?, flw_IdUzytkownika = ?, flw_CzasOstatniejZmiany = ?, "
            L"flw_Komentarz = ? WHERE flw_IdGrupyFlag = ? AND flw_TypObiektu = ? AND flw_IdObiektu = ?",
            {Variant(int32_t{flag}), user, Variant::from_date(com::local_now()), comment, key[0], key[1], key[2]},
            &changed, db::adExecuteNoRecords);
  if (changed == 0) {
    LONG row = db::reserve_ids(c, L"fl_Wartosc", 1);
    c.Execute(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
              L"flw_IdUzytkownika, flw_CzasOstatniejZmiany, flw_Komentarz) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              {Variant(int32_t{row}), key[0], key[1], key[2], Variant(int32_t{flag}), user,
               Variant::from_date(com::local_now()), comment},
              nullptr, db::adExecuteNoRecords);
  }
  return nullptr;
}

ComPtr<db::Recordset> spZdejmijFlage(db::Connection& c, db::Parameters& p) {
  c.Execute(L"DELETE FROM fl_Wartosc WHERE flw_IdGrupyFlag = ? AND flw_TypObiektu = ? AND flw_IdObiektu = ?",
            {Variant(int32_t{long_arg(p, 0)}), Variant(int32_t{long_arg(p, 1)}), Variant(int32_t{long_arg(p, 2)})},
            nullptr, db::adExecuteNoRecords);
  return nullptr;
}

void call(db::Connection& c, const wchar_t* procedure, const std::vector<Variant>& args) {
  register_procedures();
  auto cmd = db::Command::Create();
  cmd->ActiveConnection(&c);
  cmd->CommandText(procedure);
  cmd->CommandType(db::adCmdStoredProc);
  for (const Variant& a : args) {
    LONG type = a.vt == VT_BSTR ? db::adVarWChar : db::adInteger;
    cmd->Parameters()->Append(cmd->CreateParameter(L"", type, db::adParamInput, a.vt == VT_BSTR ? 1024 : 4, a));
  }
  cmd->Execute(nullptr, db::adExecuteNoRecords);
}

}  // namespace

void register_procedures() {
  static std::once_flag once;
  std::call_once(once, [] {
    db::RegisterProcedure(L"spFlaguj", &spFlaguj);
    db::RegisterProcedure(L"spZdejmijFlage", &spZdejmijFlage);
  });
}

Value read_value(db::Connection& c, LONG group, LONG type, LONG id) {
  Value v;
  auto rs = c.Execute(L"SELECT w.flw_IdFlagi, f.flg_Text, w.flw_Komentarz FROM fl_Wartosc w "
                      L"LEFT JOIN fl__Flagi f ON f.flg_Id = w.flw_IdFlagi "
                      L"WHERE w.flw_IdGrupyFlag = ? AND w.flw_TypObiektu = ? AND w.flw_IdObiektu = ?",
                      {Variant(int32_t{group}), Variant(int32_t{type}), Variant(int32_t{id})});
  if (!rs || rs->EndOfFile()) return v;
  auto f = rs->Fields();
  v.flag = f->Item(LONG{0})->Value().to_long();
  Variant t = f->Item(LONG{1})->Value(), k = f->Item(LONG{2})->Value();
  if (!t.is_empty_or_null()) v.text = t.to_wstring();
  if (!k.is_empty_or_null()) v.comment = k.to_wstring();
  return v;
}

LONG find_flag(db::Connection& c, LONG group, std::wstring_view text) {
  auto rs = c.Execute(L"SELECT flg_Id FROM fl__Flagi WHERE flg_IdGrupy = ? AND flg_Text = ?",
                      {Variant(int32_t{group}), Variant(std::wstring(text))});
  if (!rs || rs->EndOfFile()) return 0;
  return rs->Fields()->Item(LONG{0})->Value().to_long();
}

std::wstring flag_text(db::Connection& c, LONG flagId) {
  auto rs = c.Execute(L"SELECT flg_Text FROM fl__Flagi WHERE flg_Id = ?", {Variant(int32_t{flagId})});
  if (!rs || rs->EndOfFile()) return {};
  return rs->Fields()->Item(LONG{0})->Value().to_wstring();
}

void set_flag(db::Connection& c, LONG group, LONG type, LONG id, LONG flagId, LONG userId, std::wstring_view comment) {
  call(c, L"spFlaguj",
       {Variant(int32_t{group}), Variant(int32_t{type}), Variant(int32_t{id}), Variant(int32_t{flagId}),
        userId ? Variant(int32_t{userId}) : Variant::null(),
        comment.empty() ? Variant::null() : Variant(std::wstring(comment))});
}

void remove_flag(db::Connection& c, LONG group, LONG type, LONG id) {
  call(c, L"spZdejmijFlage", {Variant(int32_t{group}), Variant(int32_t{type}), Variant(int32_t{id})});
}

}  // namespace pavento::flags
