/*
 * Finds the author's-rights pay component by its switch and name, or makes it when the database
 * has none, and returns its id either way. A new one goes through the component object's own
 * interface: New, the properties, the absence switches copied from component 1, then Validate and
 * Save. The id can be read from the object only after that. A failing step throws, so the caller
 * gets either an id or an exception.
 */
#include "tools/pavento/author_component.h"

#include <stdexcept>

#include "host/payroll/sql.h"
#include "host/itf/item.h"
#include "payroll/components/faces.h"
#include "tools/pavento/payroll_lists.h"

namespace pavento {

namespace {

// Serves both as the search key and as the name given to a new component. If the two differed, the
// lookup would miss the component and each call would make another.
constexpr const wchar_t* kAuthorName = L"Wynagrodzenie z prawami autorskimi";

// Turns a failed HRESULT into an exception that names the step, so the calls below can run in
// sequence without tests between them.
void step(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw std::runtime_error(failure_text(what, hr));
}

}  // namespace

LONG author_component(IUnknown* provider, db::Connection& connection) {
  namespace hp = host::payroll;
  // Both the switch and the name must match; a component with this name but without the switch is
  // not taken.
  auto found = hp::open_rows(connection, L"SELECT sp_Id FROM plb_Skladnik WHERE sp_PrawaAutorskie = 1 AND sp_Nazwa = ?",
                             {com::Variant(kAuthorName)});
  if (!found->EndOfFile()) return hp::integer(found, L"sp_Id");

  auto item = make_module_item(payroll::components::CLSID_CoSkladnikPlacowyPQV, "creating a pay component");
  step(item->New(provider, com::Variant()), "a new pay component");
  // The same object is used through two interfaces: item for New, Validate and Save, sp for the
  // properties.
  auto sp = item.query<ISkladnikPlacowyPQV>();
  if (!sp) throw std::runtime_error("the pay component gives no ISkladnikPlacowyPQV");
  // An ordinary component (its type's defaults: taxable, in every base)
  // with the author's-rights switch.
  step(sp->put_Typ(0), "the component's type");
  step(sp->put_Nazwa(com::Bstr(kAuthorName).get()), "the component's name");
  step(sp->put_NazwaNaWydruku(com::Bstr(kAuthorName).get()), "the component's printed name");
  step(sp->put_Opis(com::Bstr(L"Wynagrodzenie za utwory z przeniesieniem praw autorskich").get()),
       "the component's description");
  step(sp->put_PrawaAutorskie(VARIANT_TRUE), "the author's-rights switch");
  step(sp->put_ZwolnienieZPodatkuDlaMlodych(VARIANT_TRUE), "the exemption for the young");
  // Absences reduce it as they reduce the base salary.
  auto absences = hp::open_rows(connection,
                                L"SELECT spa_TypAbsencji, spa_Pomniejszaj, spa_UwzglPodstEmRe, spa_UwzglPodstChWy, "
                                L"spa_UwzglKwotaChor, spa_UwzglPodstZdr FROM plb_SkladnikAbsencja WHERE spa_IdSkladnika = 1");
  // Reads a column of the current row as a VARIANT_BOOL, so its result changes with each MoveNext.
  const auto flag = [&](const wchar_t* column) {
    return hp::value(absences, column).to_bool() ? VARIANT_TRUE : VARIANT_FALSE;
  };
  // One row holds the switches of one absence type. Types without a row for component 1 keep what
  // New gave them.
  for (; !absences->EndOfFile(); absences->MoveNext()) {
    const LONG t = hp::integer(absences, L"spa_TypAbsencji");
    // The five setters run while the list is built, before the first result is tested, so a
    // failure in one is reported after the others were called too.
    for (HRESULT hr : {sp->put_AbsPomniejszaj(t, flag(L"spa_Pomniejszaj")),
                       sp->put_AbsUwzglPodstEmRe(t, flag(L"spa_UwzglPodstEmRe")),
                       sp->put_AbsUwzglPodstChWy(t, flag(L"spa_UwzglPodstChWy")),
                       sp->put_AbsUwzglKwotaChor(t, flag(L"spa_UwzglKwotaChor")),
                       sp->put_AbsUwzglPodstZdr(t, flag(L"spa_UwzglPodstZdr"))})
      step(hr, "the component's absence switches");
  }
  // Validation comes before Save, so a component that fails it throws here and is not saved.
  step(item->Validate(), "validating the pay component");
  step(item->Save(), "saving the pay component");
  com::Variant id;
  step(item.query<IPtxData>()->GetId(&id), "the pay component's id");
  return id.to_long();
}

}  // namespace pavento
