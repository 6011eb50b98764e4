// pavento basic-contract add --db FILE --employee ID --number TEXT --from
// YYYY-MM-DD [--to YYYY-MM-DD] [--kind N] [--fraction NUM/DEN]
// [--component TEMPLATE=AMOUNT]...: an employment contract of the basic
// payroll made through its object, with each template's component over the
// contract's period. pavento basic-contract print --db FILE --contract ID
// [--out FILE]: its printout 301 through the print stand-in.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <memory>

#include "base/object/errorlist.h"
#include "host/payroll/calendar.h"
#include "host/payroll/sql.h"
#include "host/rates/law.h"
#include "place/payroll/contract.h"
#include "place/vedor_ids.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "varimo/rs_stream.h"
#include "tools/pavento/basic_print.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

constexpr const char* kUsage =
    "(usage: basic-contract add --db FILE --employee ID --number TEXT --from YYYY-MM-DD [--to YYYY-MM-DD] "
    "[--kind N] [--fraction NUM/DEN] [--component TEMPLATE=AMOUNT]... [--relief 1/12|1/24|1/36|none] | "
    "basic-contract print --db FILE "
    "--contract ID [--out FILE] | basic-contract text --db FILE --contract ID [--out FILE])";

// An amount with at most two decimals, "." as the separator.
CY amount_of(const std::string& t) {
  // Without a dot, find gives npos and the first substr takes the whole text, so 4500 has units
  // and no cents.
  const size_t dot = t.find('.');
  const std::string units = t.substr(0, dot), cents = dot == std::string::npos ? "" : t.substr(dot + 1);
  // Refuses .50 (no units), 5. (a dot without cents), 1.234 (too many decimals) and signs or
  // spaces (not digits). The limit of nine digits also keeps stoll and the multiplications below
  // far from overflow.
  if (units.empty() || units.size() > 9 || cents.size() > 2 || (dot != std::string::npos && cents.empty()) ||
      (units + cents).find_first_not_of("0123456789") != std::string::npos)
    throw pavento::usage_error("the amount " + pavento::shown(t) + " is not an amount like 4500.00");
  CY out{};
  // Cents are padded to two digits before they are read, so 4500.5 means 50 cents and not 5: 4500
  // * 100 + 50 = 450050, and times 100 gives 45005000, the ten-thousandths that CY holds.
  out.int64 = (std::stoll(units) * 100 + (cents.empty() ? 0 : std::stoll(cents + std::string(2 - cents.size(), '0')))) *
              100;
  return out;
}

bool exists(db::Connection& c, const wchar_t* sql, LONG id) {
  auto rs = c.Execute(sql, {Variant(int32_t{id})});
  return rs && !rs->EndOfFile();
}

// A --component argument after its template has been looked up; the name is copied from the
// template, the amount comes from the command line.
struct Component {
  LONG templ;
  std::wstring name;
  CY amount;
};

// Gives one of the object's data sets by number: 0 is the contract's own row, 1 its components. It
// throws instead of returning null, so callers use the result at once.
ComPtr<db::Recordset> data_set(IPtxData& o, LONG n) {
  ComPtr<IUnknown> unk;
  com::throw_if_failed(o.GetRecordset(n, unk.put()));
  ComPtr<db::Recordset> rs = unk.query<db::Recordset>();
  if (!rs) throw std::runtime_error("the contract object gave no data set " + std::to_string(n));
  return rs;
}

// Writes into the row the recordset currently stands on, so the caller must have the right row
// current.
void put(db::Recordset& rs, const wchar_t* column, const Variant& v) { rs.Fields()->Item(column)->Value(v); }

// The object's refusal: its entries, one a line (bad input, exit 2), else
// the failure.
[[noreturn]] void refuse(IUnknown* object, const char* what, HRESULT hr) {
  ComPtr<IPtxObjectErrors> errors;
  std::vector<PTX_OBJECT_ERROR_INFO> entries;
  HRESULT result = S_OK;
  // The item is known only by its interfaces here, so the messages are asked for through
  // IPtxObjectErrors. An object without that interface, a failing query or an empty list all lead
  // to the general failure below.
  if (object && SUCCEEDED(object->QueryInterface(IID_IPtxObjectErrors, errors.put_void())) &&
      SUCCEEDED(errors->GetErrorEntries(&entries, &result)) && !entries.empty()) {
    std::string lines;
    for (const auto& e : entries) {
      std::string line = com::to_utf8(e.strMessage);
      std::replace(line.begin(), line.end(), '\n', ' ');
      lines += (lines.empty() ? "" : "\n") + line;
    }
    throw pavento::usage_error(lines);
  }
  throw std::runtime_error(pavento::failure_text(what, hr));
}

// Sorts and checks the arguments, opens the session, resolves the component templates, and only
// then makes the contract object. Everything is saved with one Save and committed once, so a
// contract is not stored without its components.
int add(const pavento::Args& args) {
  // --component repeats; the other options once each.
  pavento::Args rest;
  std::vector<std::string> components;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--component") {
      if (i + 1 >= args.size()) throw pavento::usage_error(std::string("--component needs a value ") + kUsage);
      // The increment steps over the value, so that it is not looked at again as an option of its
      // own. The pairs keep their order from the command line.
      components.push_back(args[++i]);
    } else {
      rest.push_back(args[i]);
    }
  }
  auto o = pavento::parse_options(
      rest, {"--db", "--employee", "--number", "--from", "--to", "--kind", "--fraction", "--relief"}, {}, kUsage);
  for (const char* required : {"--db", "--employee", "--number", "--from"})
    if (!o.count(required)) throw pavento::usage_error(std::string("missing ") + required + " " + kUsage);
  const LONG employee = pavento::parse_whole(o["--employee"], "the employee");
  const std::wstring number = pavento::parse_text(o["--number"], "the number");
  const DATE from = hp::date_of(pavento::parse_day(o["--from"], "the start"));
  const Variant to = o.count("--to") ? Variant::from_date(hp::date_of(pavento::parse_day(o["--to"], "the end")))
                                     : Variant::null();
  // Without --kind the end date decides: 2 when --to is given, otherwise 1. Both defaults pass the
  // range test below, so its message can quote --kind as typed.
  const LONG kind = o.count("--kind") ? pavento::parse_whole(o["--kind"], "the kind") : (o.count("--to") ? 2 : 1);
  if (kind < 1 || kind > 6)
    throw pavento::usage_error("the kind " + o["--kind"] +
                               " is not one of 1 (nieokreślony, no end date), 2 (określony), 3 (okres próbny), "
                               "4 (do dnia porodu), 5 (na zastępstwo), 6 (na wykonanie zadania)");
  // 1/1 stands when --fraction is not given; 1/2 becomes numerator 1 and denominator 2.
  LONG numerator = 1, denominator = 1;
  if (o.count("--fraction")) {
    const std::string& f = o["--fraction"];
    const size_t slash = f.find('/');
    if (slash == std::string::npos) throw pavento::usage_error("the fraction " + pavento::shown(f) + " is not NUM/DEN");
    numerator = pavento::parse_whole(f.substr(0, slash), "the fraction's numerator");
    denominator = pavento::parse_whole(f.substr(slash + 1), "the fraction's denominator");
  }

  // The employee's statement of the reducing amount, 1/12 by default.
  int reliefPart = 12;
  // Without --relief the parser is not called and the default of 12 stands.
  if (o.count("--relief") && !rates::law::ParseReliefPart(com::from_utf8(o["--relief"]), &reliefPart))
    throw pavento::usage_error("the relief is 1/12, 1/24, 1/36 or none, not " + pavento::shown(o["--relief"]));

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  try {
    db::Connection& c = session.connection();
    if (!exists(c, L"SELECT pr_Id FROM pr_Pracownik WHERE pr_Id = ?", employee))
      throw pavento::usage_error("no employee " + o["--employee"]);
    // Templates are looked up before the contract object exists, so a wrong id or amount ends the
    // command before anything is made or saved.
    std::vector<Component> parts;
    for (const std::string& text : components) {
      // Splits at the first equals sign: 1=6500.00 gives template 1 and amount 6500.00.
      const size_t eq = text.find('=');
      if (eq == std::string::npos)
        throw pavento::usage_error("the component " + pavento::shown(text) + " is not TEMPLATE=AMOUNT");
      const LONG templ = pavento::parse_whole(text.substr(0, eq), "the template");
      auto rs = c.Execute(L"SELECT wsp_Nazwa FROM sl_WzorzecSkladnikaPlacowego WHERE wsp_Id = ?", {Variant(int32_t{templ})});
      if (!rs || rs->EndOfFile()) throw pavento::usage_error("no pay-component template " + text.substr(0, eq));
      // The name is copied into the component's own row below; a template whose name is NULL gives
      // an empty name.
      const Variant name = rs->Fields()->Item(LONG{0})->Value();
      parts.push_back({templ, name.is_empty_or_null() ? std::wstring() : name.to_wstring(), amount_of(text.substr(eq + 1))});
    }

    ComPtr<IPtxItem> item = pavento::make_module_item(CLSID_CoUmowaOPrace, "creating an employment contract");
    com::take_error_description();
    HRESULT hr = item->New(session.provider(), Variant());
    if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("making the contract", hr));
    ComPtr<IPtxDataSet> sets = item.query<IPtxDataSet>();
    if (!sets) throw std::runtime_error("the contract object has no IPtxDataSet");
    // The values go through the object's own data set and not into the table, so nothing is stored
    // until Save.
    ComPtr<db::Recordset> row = data_set(*sets, 0);
    put(*row, L"up_IdPracownika", Variant(int32_t{employee}));
    put(*row, L"up_Numer", Variant(number));
    put(*row, L"up_Rodzaj", Variant(int32_t{kind}));
    put(*row, L"up_DataOd", Variant::from_date(from));
    put(*row, L"up_DataDo", to);
    put(*row, L"up_EtatLicznik", Variant(int32_t{numerator}));
    put(*row, L"up_EtatMianownik", Variant(int32_t{denominator}));
    // The relief takes two columns: 24 is written as true and 24, while a part of 0 is written as
    // false with 12 in the second column, so that column never receives 0.
    put(*row, L"up_CzyOdliczacUlge", Variant(reliefPart != 0));
    put(*row, L"up_KwotaZmniejszajacaCzesc", Variant(int32_t{reliefPart ? reliefPart : 12}));
    for (const Component& part : parts) {
      // The child row has to be added before data set 1 is fetched and filled: the values below go
      // to that set's current row, which must be the new one.
      if (FAILED(hr = sets->AddChildRow(1))) throw std::runtime_error(pavento::failure_text("adding a component", hr));
      ComPtr<db::Recordset> skl = data_set(*sets, 1);
      put(*skl, L"ups_IdWzorca", Variant(int32_t{part.templ}));
      put(*skl, L"ups_NazwaSkladnika", Variant(part.name));
      Variant amount;
      // The type tag is set by hand together with cyVal, so that the column receives the exact
      // currency value and not a floating-point number.
      amount.vt = VT_CY;
      amount.cyVal = part.amount;
      put(*skl, L"ups_Wartosc", amount);
      Variant one;
      one.vt = VT_CY;
      // CY_SCALE ten-thousandths make exactly 1.0000.
      one.cyVal.int64 = CY_SCALE;
      put(*skl, L"ups_Parametr", one);
      // The component gets the contract's own period, and a NULL end when the contract has none.
      put(*skl, L"ups_DataOd", Variant::from_date(from));
      put(*skl, L"ups_DataDo", to);
    }
    // refuse throws in both of its branches, so the id is read only after a successful save.
    if (FAILED(hr = item->Save())) refuse(item.get(), "saving the contract", hr);
    Variant id;
    sets->GetId(&id);
    session.commit_without_user();
    std::printf("basic-contract %d\n", static_cast<int>(id.to_long()));
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

// The contract's text (up_Tresc, filled from the template of its kind when
// it has none) written as an RTF file.
int text(const pavento::Args& args) {
  // The output path is made absolute and the id is parsed before the session opens. Without --out,
  // contract 7 goes to umowa-7.rtf in the current folder.
  auto o = pavento::parse_options(args, {"--db", "--contract", "--out"}, {}, kUsage);
  pavento::require_options(o, {"--db", "--contract"}, kUsage);
  const LONG id = pavento::parse_whole(o["--contract"], "the contract");
  const std::filesystem::path out = pavento::out_file(
      std::filesystem::absolute(o.count("--out") ? std::filesystem::path(o["--out"])
                                                 : std::filesystem::path("umowa-" + std::to_string(id) + ".rtf")));
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Reading);
  if (!pavento::row_exists(session.connection(), L"SELECT up_Id FROM pl_UmowaOPrace WHERE up_Id = ?", id))
    throw pavento::usage_error("no basic-payroll employment contract " + o["--contract"]);
  ComPtr<IPtxItem> item = pavento::make_module_item(CLSID_CoUmowaOPrace, "creating an employment contract");
  com::take_error_description();
  HRESULT hr = item->Load(session.provider(), Variant(int32_t{id}));
  if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("loading the contract", hr));
  ComPtr<IUmowaOPrace> face = item.query<IUmowaOPrace>();
  if (!face) throw std::runtime_error("the contract gives no IUmowaOPrace");
  // The cast is not checked at run time: it holds only as long as CLSID_CoUmowaOPrace is
  // implemented by this very class in the same process.
  auto& contract = *static_cast<vedor::payroll::CCoUmowaOPrace*>(face.get());
  // Cleared again after the load, so that the reason quoted below comes from filling or reading
  // the text.
  com::take_error_description();
  hr = contract.FillContractText();
  ComPtr<IPtxDataSet> sets = item.query<IPtxDataSet>();
  ComPtr<IStream> stream;
  // The tests run in order, so the data set is touched only when filling worked and the interface
  // is there. The stream must come back with exactly S_OK; a success code such as S_FALSE also
  // counts as having no text.
  if (FAILED(hr) || !sets || StreamFromRs(data_set(*sets, 0).get(), L"up_Tresc", stream.put()) != S_OK) {
    const std::string why = com::to_utf8(com::take_error_description());
    throw std::runtime_error("the contract has no text and none could be made from a template of its kind" +
                             (why.empty() ? std::string() : ": " + why));
  }
  std::string bytes;
  char buffer[4096];
  // Reading starts wherever the stream stands, so it is moved to the beginning first.
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  // Reads until a call gives no bytes: a text of 10000 bytes arrives as 4096, 4096 and 1808, then
  // 0 ends the loop.
  for (ULONG got = 0; SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0;) bytes.append(buffer, got);
  // Written whole under a temporary name, then moved into place.
  std::error_code ec;
  pavento::out_file(out);
  const std::filesystem::path part = out.string() + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing forces the buffered bytes out now, so a write error such as a full disk is seen
    // before the file takes its final name.
    if (!file.flush()) throw pavento::usage_error("cannot write " + out.string());
  }
  // Runs after the block above has closed the file; an earlier file of the same name is replaced
  // only now, once the new one is complete.
  std::filesystem::rename(part, out, ec);
  if (ec) throw pavento::usage_error("cannot write " + out.string() + ": " + ec.message());
  std::printf("text %s\n", out.string().c_str());
  return 0;
}

}  // namespace

PAVENTO_HELP(cmd_basic_contract, {.name = "basic-contract",
                     .group = ::pavento::Group::Vedor,
                     .line = "adds a Vedor employment contract, prints it or writes its text",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--employee\tthe employee's id\n"
                     "--number\tthe contract's number\n"
                     "--from\tthe first day\n"
                     "--to\tthe last day\n"
                     "--kind\t1 open-ended, 2 fixed-term\n"
                     "--fraction\tthe working time, like 1/2\n"
                     "--component\ta pay-component template's id and its amount\n"
                     "--contract\tthe contract's id\n"
                     "--out\tthe file of the printout or the text (its folder made when missing)\n",
                     .example =
                     "pavento basic-contract add --db firma.db --employee 1 --number UP/1/2026 --from 2026-01-01 --component 1=6500.00\n"});

PAVENTO_COMMAND(cmd_basic_contract, "basic-contract",
                "add --db FILE --employee ID --number TEXT --from YYYY-MM-DD [--to YYYY-MM-DD] [--kind N] "
                "[--fraction NUM/DEN] [--component TEMPLATE=AMOUNT]... [--relief 1/12|1/24|1/36|none] | print --db FILE "
                "--contract ID [--out FILE] | text --db FILE --contract ID [--out FILE]",
                "makes an employment contract of the basic payroll and prints \"basic-contract ID\", or prints "
                "one (printout 301) and prints \"print FILE\", or writes its text (RTF) and prints \"text FILE\"") {
  // Tested before the arguments are split, as the copy below skips the first one.
  if (args.empty()) throw pavento::usage_error(std::string("no action ") + kUsage);
  const pavento::Args rest(args.begin() + 1, args.end());
  if (args[0] == "add") return add(rest);
  if (args[0] == "text") return text(rest);
  if (args[0] == "print")
    return pavento::print_basic_object(rest, "--contract", CLSID_CoUmowaOPrace,
                                       L"SELECT up_Id FROM pl_UmowaOPrace WHERE up_Id = ?", "employment contract",
                                       kUsage);
  throw pavento::usage_error("no such action " + pavento::shown(args[0]) + " " + kUsage);
}
