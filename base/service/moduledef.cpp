/*
 * Loads one module's definition from the database and turns the loaded rows into a menu and a
 * command list. Read fetches the module's own row first, because the template id found there is
 * the key for the menu, operation, shortcut and filter queries; related modules go by the module's
 * own id. BuildMenu and Commands then work on the filled vectors alone and need no connection.
 */
#include "base/service/moduledef.h"

#include <functional>
#include <map>
#include <set>

#include "platform/db/ado.h"

namespace svc {

namespace {

using Rows = com::ComPtr<db::Recordset>;

Rows query(db::Connection& c, const wchar_t* sql, std::vector<com::Variant> params) {
  return c.Execute(sql, params);
}

com::Variant field(db::Recordset& rs, LONG i) { return rs.Fields()->Item(i)->Value(); }

// NULL reads as 0, the value the code below tests for "no template", "top level" and "no command".
LONG as_long(const com::Variant& v) { return v.is_empty_or_null() ? 0 : v.to_long(); }
std::wstring as_text(const com::Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

// A null recordset counts as no rows. The loop does the MoveNext, so fn must read the current row
// without moving the cursor.
template <class F>
void each_row(const Rows& rs, F&& fn) {
  if (!rs) return;
  for (; !rs->EndOfFile(); rs->MoveNext()) fn(*rs);
}

}  // namespace

ModuleDefinition ModuleDefinition::Read(db::Connection& c, LONG moduleId, LONG userId) {
  ModuleDefinition d;
  d.id = moduleId;
  // Fields are fetched by position here and in the queries below, so a change to a SELECT list
  // must be matched in the field indexes.
  Rows m = query(c, L"SELECT uim_IdWzorca, uim_Nazwa, uim_ProgId FROM ui_Modul WHERE uim_Id = ?",
                 {com::Variant(moduleId)});
  if (!m || m->EndOfFile()) throw com::com_error(E_INVALIDARG, L"Nie ma modułu o identyfikatorze " + std::to_wstring(moduleId) + L".");
  d.templateId = as_long(field(*m, 0));
  // With id 7 and a NULL or 0 uim_IdWzorca, templateId becomes 7 and the template queries look for
  // rows under 7.
  if (d.templateId == 0) d.templateId = moduleId;
  d.title = as_text(field(*m, 1));
  d.progId = as_text(field(*m, 2));
  const com::Variant tmpl(d.templateId);

  // BuildMenu keeps siblings in the order of this vector, so the ORDER BY sets the order on
  // screen; uif_Id settles equal uif_Lp values.
  each_row(query(c,
                 L"SELECT uif_Id, uif_IdRodzica, uif_Nazwa, uif_IdKomendy FROM ui_Funkcja "
                 L"WHERE uif_IdWzorcaModulu = ? ORDER BY uif_Lp, uif_Id",
                 {tmpl}),
           [&](db::Recordset& r) {
             d.menu.push_back({as_long(field(r, 0)), as_long(field(r, 1)), as_text(field(r, 2)),
                               static_cast<UINT>(as_long(field(r, 3)))});
           });

  each_row(query(c,
                 L"SELECT o.uio_Id, o.uio_StrId, o.uio_Typ FROM ui_Operacja o "
                 L"INNER JOIN ui_OperacjaModul om ON om.uiom_IdOperacji = o.uio_Id "
                 L"WHERE om.uiom_IdWzorcaModulu = ? AND o.uio_Typ IN (1, 11) ORDER BY o.uio_Id",
                 {tmpl}),
           [&](db::Recordset& r) {
             d.operations.push_back({as_long(field(r, 0)), as_text(field(r, 1)), as_long(field(r, 2))});
           });

  each_row(query(c,
                 L"SELECT uis_Klawisz, uis_Modyfikatory, uis_IdKomendy FROM ui_SkrotModul "
                 L"WHERE uis_IdWzorcaModulu = ? ORDER BY uis_Id",
                 {tmpl}),
           [&](db::Recordset& r) {
             d.shortcuts.push_back({as_long(field(r, 0)), as_long(field(r, 1)), static_cast<UINT>(as_long(field(r, 2)))});
           });

  each_row(query(c,
                 L"SELECT f.uifl_Id, f.uifl_Nazwa, f.uifl_Warunek FROM ui_Filtr f "
                 L"INNER JOIN ui_FiltrModul fm ON fm.uifm_IdFiltra = f.uifl_Id "
                 L"WHERE fm.uifm_IdWzorcaModulu = ? AND (f.uifl_IdUzytkownika IS NULL OR f.uifl_IdUzytkownika = ?) "
                 L"ORDER BY fm.uifm_Lp, f.uifl_Id",
                 {tmpl, com::Variant(userId)}),
           [&](db::Recordset& r) {
             d.filters.push_back({as_long(field(r, 0)), as_text(field(r, 1)), as_text(field(r, 2))});
           });

  // The inner join leaves out a link whose target has no row in ui_Modul.
  each_row(query(c,
                 L"SELECT p.uimp_IdModuluPowiazanego, m.uim_Nazwa FROM ui_ModulPowiazany p "
                 L"INNER JOIN ui_Modul m ON m.uim_Id = p.uimp_IdModuluPowiazanego "
                 L"WHERE p.uimp_IdModulu = ? ORDER BY p.uimp_Lp, p.uimp_IdModuluPowiazanego",
                 {com::Variant(moduleId)}),
           [&](db::Recordset& r) { d.related.push_back({as_long(field(r, 0)), as_text(field(r, 1))}); });
  return d;
}

// Groups the items by parent, then builds the popups recursively from group 0. With items (id 1,
// parent 0, "A") and (id 2, parent 1, "B", command 40), group 0 holds item 1 and group 1 holds
// item 2, so "A" becomes a popup containing "B".
ui::CMenu ModuleDefinition::BuildMenu() const {
  std::map<LONG, std::vector<const ModuleMenuItem*>> children;
  std::set<LONG> known;
  for (const auto& item : menu) known.insert(item.id);
  for (const auto& item : menu) {
    // An item under a parent that is not there stands at the top.
    LONG parent = known.count(item.parent) ? item.parent : 0;
    // The pointers refer into menu, which must not change while the groups are in use.
    children[parent].push_back(&item);
  }
  // Holds the groups now being built, from the top down to the current one. An item with id 0 and
  // parent 0 lies in its own group, and without this set build(0) would call itself without end.
  std::set<LONG> visiting;
  std::function<ui::CMenu(LONG)> build = [&](LONG parent) {
    ui::CMenu m;
    m.CreateMenu();
    visiting.insert(parent);
    for (const ModuleMenuItem* item : children[parent]) {
      auto sub = children.find(item->id);
      // Sub-items win over a command: such an item becomes a popup and its command is not put in
      // the menu. An item with text but neither sub-items nor a command matches no branch and is
      // left out.
      if (sub != children.end() && !sub->second.empty() && !visiting.count(item->id)) {
        m.AppendMenu(MF_POPUP, build(item->id), item->text);
      } else if (item->command == 0 && item->text.empty()) {
        m.AppendMenu(MF_SEPARATOR);
      } else if (item->command != 0) {
        m.AppendMenu(MF_STRING, item->command, item->text);
      }
    }
    visiting.erase(parent);
    return m;
  };
  return build(0);
}

// Menu items go first, so the first menu text of a command is the one kept. Menu commands 40 "A"
// and 40 "B" with shortcuts 40 and 55 give (40, "A") and (55, "").
std::vector<std::pair<UINT, std::wstring>> ModuleDefinition::Commands() const {
  std::vector<std::pair<UINT, std::wstring>> out;
  std::set<UINT> seen;
  for (const auto& item : menu)
    if (item.command && seen.insert(item.command).second) out.emplace_back(item.command, item.text);
  for (const auto& s : shortcuts)
    if (s.command && seen.insert(s.command).second) out.emplace_back(s.command, std::wstring());
  return out;
}

}  // namespace svc
