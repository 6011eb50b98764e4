// The PDF of a document: laid out with pango onto cairo's PDF surface, page
// by page, then drawn with the page count known (for "Strona N z M").
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <tuple>

#include "host/document.h"
#include "host/pdf/backend.h"
#include "platform/com/api.h"
#include "platform/com/error.h"

namespace host::doc {

namespace fs = std::filesystem;

namespace {

// Lays a document out into pages of drawing operations, then replays them through cairo into a PDF
// under a temporary name that takes the final name on Close. Add chooses one orientation, walks
// the blocks with a Flow cursor that opens pages as room runs out, and leaves the finished pages
// in a per-thread cache. Draw then adds the header, footer and page numbers, which must wait until
// the page count is known. Several documents may go into one file, and Close must come after the
// last Add. Sizes and positions are in points, with y growing downward.
constexpr double kA4Short = 595.276, kA4Long = 841.89;
constexpr double kMarginX = 40, kMarginTop = 46, kMarginBottom = 54;
constexpr double kPad = 3, kPadY = 1.6;
// The type sizes a table may take before it goes landscape and after.
constexpr double kTableSizes[] = {9, 8, 7, 6, 5};

// Text as UTF-8 that pango takes: code points outside Unicode and
// surrogates and noncharacters become U+FFFD, control characters but the line break blanks.
std::string Utf8(std::wstring_view text) {
  // The surrogate test treats each wchar_t as a whole code point, so this counts on a 32-bit
  // wchar_t.
  std::wstring shown;
  shown.reserve(text.size());
  for (wchar_t w : text) {
    uint32_t c = static_cast<uint32_t>(w);
    // Dropping the carriage return turns a CR LF pair into one line break instead of a blank and a
    // break.
    if (c == L'\r') continue;
    // A zero character inside the text also becomes a blank here, so it cannot end the text early
    // for pango.
    if (c == L'\t' || (c < 0x20 && c != L'\n') || c == 0x7F) c = L' ';
    // Surrogates and noncharacters, which cairo refuses, too.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
      c = 0xFFFD;
    // Each character kept gives exactly one character out, so the reserve above covers the whole
    // result.
    shown += static_cast<wchar_t>(c);
  }
  return com::to_utf8(shown);
}

// Tells which kinds set a column's least width by their widest cell in Fit; a Text column may
// shrink and wrap instead.
bool Fixed(Kind k) { return k != Kind::Text; }

// One drawing step at an absolute page position. For Layout, x and y are the top left corner; for
// Line, y is the baseline. Box and Fill use w and h, while Rule uses w and dotted. Steps are drawn
// in the order they were pushed, so a background must come before what lies on it.
struct Op {
  enum Type { Layout, Line, Rule, Box, Fill } type;
  // Borrowed: the list that holds the layout (Impl::made, later LaidOut::layouts) keeps the
  // reference.
  PangoLayout* layout = nullptr;
  // Belongs to its layout, so it is valid only while that layout lives and is not laid out anew.
  PangoLayoutLine* line = nullptr;
  double x = 0, y = 0, w = 0, h = 0;
  bool dotted = false;
};

// A page carries its own orientation because Draw may replay it in another writer, long after the
// Flow that built it is gone.
struct Page {
  bool landscape = false;
  std::vector<Op> ops;
};

}  // namespace

namespace {

// The pages of the document laid out last in this thread, with the layouts
// they draw; a layout keeps its pango context, so it outlives its writer.
// Every writer's context is made alike, so the pages draw the same on any.
struct LaidOut {
  // Null means nothing can be reused. Add sets it last, so a layout that failed halfway is not
  // taken for a finished one.
  std::unique_ptr<Document> document;
  std::vector<Page> pages;
  std::vector<PangoLayout*> layouts;
  // The pages hold bare pointers into the layouts, so both go together; clearing one alone would
  // leave steps that point to freed layouts.
  void Clear() {
    document.reset();
    pages.clear();
    for (PangoLayout* l : layouts) g_object_unref(l);
    layouts.clear();
  }
  ~LaidOut() { Clear(); }
};
// One cache for each thread, so it needs no lock; its layouts are released when the thread ends.
LaidOut& Last() {
  thread_local LaidOut last;
  return last;
}

}  // namespace

class Renderer;
// The state and the work behind Renderer. Layouts come from Make and are gathered in made; the Lay
// methods turn them into steps on a Flow, and Draw sends the steps to cr. Add ends by passing the
// document's layouts to the thread's cache.
struct Impl {
  // The PDF is written to temp, and Close renames it to file.
  fs::path file, temp;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoContext* context = nullptr;
  // Indexed by the Font enum below, so the order of the names in Renderer's constructor must match
  // it.
  PangoFontDescription* fonts[6] = {};
  std::vector<PangoLayout*> made;  // of the document being laid out
  // Pages drawn in this file over all its documents, whereas the printed page numbers start again
  // with each document.
  int pages = 0;
  bool closed = false;

  enum Font { Body, Bold, Title, Caption, Small, Mono };

  // Any member may still be null: the constructor can throw before the context exists, and Close
  // clears cr and surface after destroying them itself.
  ~Impl() {
    Release();
    if (scratch) g_object_unref(scratch);
    for (auto* f : fonts)
      if (f) pango_font_description_free(f);
    if (context) g_object_unref(context);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  void Release() {
    for (PangoLayout* l : made) g_object_unref(l);
    made.clear();
  }

  // Reports the failure under the final file name, not the temporary one. CAIRO_STATUS_SUCCESS
  // means there is no cairo reason to add, as when Add comes after Close or the rename fails.
  [[noreturn]] void Fail(cairo_status_t status = CAIRO_STATUS_SUCCESS) const {
    std::wstring why;
    if (status != CAIRO_STATUS_SUCCESS) why = L" (" + com::from_utf8(cairo_status_to_string(status)) + L")";
    com::throw_error(E_FAIL, L"Nie można zapisać pliku PDF " + file.wstring() + why + L".");
  }

  // Makes a layout that made owns, so callers must not release it. A size of 0 keeps the font's
  // own size. No width is set yet, so the text breaks only at its own line breaks until Wrap is
  // called.
  PangoLayout* Make(std::wstring_view text, Font font, double size = 0) {
    PangoLayout* l = pango_layout_new(context);
    made.push_back(l);
    if (size > 0) {
      // The size is changed on a copy, since the shared description serves every other layout in
      // that font.
      PangoFontDescription* d = pango_font_description_copy(fonts[font]);
      pango_font_description_set_size(d, static_cast<gint>(size * PANGO_SCALE));
      pango_layout_set_font_description(l, d);
      pango_font_description_free(d);
    } else {
      pango_layout_set_font_description(l, fonts[font]);
    }
    const std::string utf8 = Utf8(text);
    pango_layout_set_text(l, utf8.data(), static_cast<int>(utf8.size()));
    return l;
  }
  // The width of a text on one line in the font (at the size, when one is
  // given, as Make sets it), measured on a layout kept for that. A text
  // measures the same in every writer: each is measured once in a thread,
  // and the layouts drawn are laid out once, at their widths.
  PangoLayout* scratch = nullptr;
  double Measure(std::wstring_view text, Font font, double size = 0) {
    // The key holds everything that changes the width: font, size and text. Sharing it between
    // writers works only because each constructor sets up the same fonts, resolution and hinting;
    // a setting that differed per writer would have to join the key.
    thread_local std::map<std::tuple<int, double, std::wstring>, double> known;
    std::tuple<int, double, std::wstring> key{font, size, std::wstring(text)};
    if (auto it = known.find(key); it != known.end()) return it->second;
    if (!scratch) scratch = pango_layout_new(context);
    if (size > 0) {
      PangoFontDescription* d = pango_font_description_copy(fonts[font]);
      pango_font_description_set_size(d, static_cast<gint>(size * PANGO_SCALE));
      pango_layout_set_font_description(scratch, d);
      pango_font_description_free(d);
    } else {
      pango_layout_set_font_description(scratch, fonts[font]);
    }
    const std::string utf8 = Utf8(text);
    pango_layout_set_text(scratch, utf8.data(), static_cast<int>(utf8.size()));
    const double width = Width(scratch);
    // Bounds the memory of a long-lived thread: at 65536 entries the whole map is dropped and
    // fills again.
    if (known.size() >= 65536) known.clear();
    known.emplace(std::move(key), width);
    return width;
  }
  // Pango counts in units of 1/PANGO_SCALE of a point. For a text with line breaks this is the
  // width of its longest line.
  static double Width(PangoLayout* l) {
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    return static_cast<double>(w) / PANGO_SCALE;
  }
  static double Height(PangoLayout* l) {
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }
  // Must run before Height is asked for, since the width decides the number of lines. The floor of
  // one point keeps a column narrower than its padding from giving a negative width, as pango
  // reads -1 as no wrapping at all.
  static void Wrap(PangoLayout* l, double width, PangoAlignment align = PANGO_ALIGN_LEFT) {
    pango_layout_set_width(l, static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(l, align);
  }

  // ---- laying out one document ----
  struct Flow {
    Impl& w;
    bool landscape;
    std::vector<Page> pages;
    // The next free position on the last page, measured from its top edge. Whoever puts something
    // there moves it on.
    double y = 0;
    double Left() const { return kMarginX; }
    // Gives 515.276 points in portrait (595.276 less two margins of 40) and 761.89 in landscape.
    double Width() const { return (landscape ? kA4Long : kA4Short) - 2 * kMarginX; }
    double Bottom() const { return (landscape ? kA4Short : kA4Long) - kMarginBottom; }
    double Top() const { return kMarginTop; }
    // Must be called once before anything is put, because Ops takes the last page without checking
    // that there is one.
    void NewPage() {
      pages.push_back(Page{landscape, {}});
      y = Top();
    }
    // Room for h more on this page (a new page when not, unless the page is
    // still empty).
    void Need(double h) {
      // The half point tells an empty page from a used one. Without that test a block taller than
      // a page would leave a blank page before it.
      if (y + h > Bottom() && y > Top() + 0.5) NewPage();
    }
    std::vector<Op>& Ops() { return pages.back().ops; }
    void Put(PangoLayout* l, double x, double at) { Ops().push_back(Op{Op::Layout, l, nullptr, x, at}); }
  };

  // The widths of a table's columns at a type size within `width`; empty
  // when they cannot fit without breaking its amounts.
  struct Cells {
    std::vector<std::vector<PangoLayout*>> rows;  // header first, totals last
    std::vector<double> widths;
  };
  // Makes the cells at this size and works out the column widths. Returns false, leaving out as it
  // was, when even the least widths exceed the width; the layouts made by then stay in made, and
  // the caller decides whether to free them.
  bool Fit(const Table& t, double size, double width, Cells* out) {
    const size_t n = t.columns.size();
    Cells c;
    std::vector<double> natural(n, 0), fixed(n, 0);
    // Every row gets n cells: a short one is filled with blanks, and cells beyond the columns are
    // left out. The header counts towards natural but not fixed, because it may wrap between its
    // words.
    auto row = [&](const std::vector<std::wstring>* cells, bool head, bool bold) {
      std::vector<PangoLayout*> r;
      for (size_t i = 0; i < n; ++i) {
        const std::wstring& text = head ? t.columns[i].title : (i < cells->size() ? (*cells)[i] : std::wstring());
        PangoLayout* l = Make(text, bold ? Bold : Body, size);
        const double wd = Measure(text, bold ? Bold : Body, size) + 2 * kPad;
        natural[i] = std::max(natural[i], wd);
        if (!head && Fixed(t.columns[i].kind)) fixed[i] = std::max(fixed[i], wd);
        r.push_back(l);
      }
      c.rows.push_back(std::move(r));
    };
    row(nullptr, true, true);
    for (const auto& r : t.rows) row(&r, false, false);
    if (!t.totals.empty()) row(&t.totals, false, true);
    // A header wraps between its words, never inside one.
    std::vector<double> word(n, 0);
    for (size_t i = 0; i < n; ++i) {
      const std::wstring& title = t.columns[i].title;
      // Steps from blank to blank; end equals at when two blanks meet, and that empty piece is
      // skipped. The last word ends at the title's size, and at then passes it and stops the loop.
      for (size_t at = 0; at < title.size();) {
        const size_t end = std::min(title.find(L' ', at), title.size());
        if (end > at) word[i] = std::max(word[i], Measure(title.substr(at, end - at), Bold, size) + 2 * kPad);
        at = end + 1;
      }
    }
    // A text column may wrap down to a few words' width; an amount never.
    std::vector<double> min(n);
    for (size_t i = 0; i < n; ++i)
      min[i] = std::max(word[i], Fixed(t.columns[i].kind) ? fixed[i] : std::min(natural[i], size * 10));
    const double sumNatural = std::accumulate(natural.begin(), natural.end(), 0.0);
    const double sumMin = std::accumulate(min.begin(), min.end(), 0.0);
    // The hundredth of a point absorbs rounding in the sums, so columns that fill the width
    // exactly are not refused.
    if (sumMin > width + 0.01) return false;
    c.widths = natural;
    if (sumNatural <= width) {
      // The room left goes to the text columns (to all when there is none).
      double textNatural = 0;
      for (size_t i = 0; i < n; ++i)
        if (!Fixed(t.columns[i].kind)) textNatural += natural[i];
      // With width 500, an amount of 80 and texts of 100 and 200, the extra 120 is split 40 and
      // 80, which gives 80, 140 and 280.
      const double extra = width - sumNatural;
      for (size_t i = 0; i < n; ++i) {
        if (textNatural > 0) {
          if (!Fixed(t.columns[i].kind)) c.widths[i] += extra * natural[i] / textNatural;
        } else {
          c.widths[i] += extra * natural[i] / sumNatural;
        }
      }
    } else {
      // Each column gets its least and a share of the rest by what it lacks.
      const double spare = width - sumMin, lack = sumNatural - sumMin;
      for (size_t i = 0; i < n; ++i) c.widths[i] = min[i] + (lack > 0 ? spare * (natural[i] - min[i]) / lack : 0);
    }
    *out = std::move(c);
    return true;
  }

  // The tables of the document being laid out that fit the portrait width
  // at the usual type, with their cells.
  std::map<const Table*, Cells> portrait;

  void LayTable(Flow& f, const Table& t) {
    if (t.columns.empty()) return;
    Cells c;
    bool fitted = false;
    // Add has already fitted these cells, so they are taken instead of being made twice. In a
    // portrait document every table with columns is found here, so the smaller sizes below are
    // tried only in landscape.
    if (auto it = portrait.find(&t); it != portrait.end() && !f.landscape) {
      c = std::move(it->second);
      fitted = true;
    }
    for (double size : kTableSizes) {
      if (fitted) break;
      // Marks where this try's layouts begin, so a size that does not fit can free its own and
      // leave the others alone.
      const size_t mark = made.size();
      if ((fitted = Fit(t, size, f.Width(), &c))) break;
      for (size_t i = mark; i < made.size(); ++i) g_object_unref(made[i]);
      made.resize(mark);
    }
    if (!fitted) {
      // Even the smallest type does not fit: the columns share the width by
      // their natural widths and every cell wraps.
      Fit(t, kTableSizes[std::size(kTableSizes) - 1], 1e9, &c);
      const double sum = std::accumulate(c.widths.begin(), c.widths.end(), 0.0);
      for (double& w : c.widths) w = w * f.Width() / sum;
    }
    const size_t n = t.columns.size();
    std::vector<double> heights;
    for (size_t r = 0; r < c.rows.size(); ++r) {
      double h = 0;
      for (size_t i = 0; i < n; ++i) {
        const PangoAlignment align = t.columns[i].kind == Kind::Money || t.columns[i].kind == Kind::Number
                                         ? PANGO_ALIGN_RIGHT
                                         : PANGO_ALIGN_LEFT;
        // The padding comes off both sides before wrapping, and the heights are taken only
        // afterwards, when the line count is settled.
        Wrap(c.rows[r][i], c.widths[i] - 2 * kPad, align);
        h = std::max(h, Height(c.rows[r][i]));
      }
      heights.push_back(h + 2 * kPadY);
    }
    PangoLayout* caption = t.caption.empty() ? nullptr : Make(t.caption, Caption);
    const double captionH = caption ? Height(caption) + 3 : 0;
    // Keeps the caption, the header and the first row together, so that no page ends with a header
    // alone.
    f.Need(captionH + heights[0] + (heights.size() > 1 ? heights[1] : 0));
    if (caption) {
      f.Put(caption, f.Left(), f.y);
      f.y += captionH;
    }
    auto put = [&](size_t r, bool shaded) {
      double x = f.Left();
      // The fill goes first, or it would cover the borders and the text of the header.
      if (shaded) f.Ops().push_back(Op{Op::Fill, nullptr, nullptr, x, f.y, f.Width(), heights[r]});
      for (size_t i = 0; i < n; ++i) {
        f.Ops().push_back(Op{Op::Box, nullptr, nullptr, x, f.y, c.widths[i], heights[r]});
        f.Put(c.rows[r][i], x + kPad, f.y + kPadY);
        x += c.widths[i];
      }
      f.y += heights[r];
    };
    put(0, true);
    for (size_t r = 1; r < c.rows.size(); ++r) {
      // Checked row by row, so a row is not split between pages; each new page starts with the
      // shaded header again. The same header layouts are drawn each time, which costs nothing more
      // to lay out.
      if (f.y + heights[r] > f.Bottom()) {
        f.NewPage();
        put(0, true);
      }
      put(r, false);
    }
    f.y += 8;
  }

  void LayFields(Flow& f, const Fields& b) {
    if (b.fields.empty()) return;
    PangoLayout* caption = b.caption.empty() ? nullptr : Make(b.caption, Caption);
    std::vector<PangoLayout*> labels, values;
    double labelW = 0, moneyW = 0;
    for (const Field& x : b.fields) {
      labels.push_back(Make(x.label, Body));
      values.push_back(Make(x.value, x.kind == Kind::Money ? Bold : Body));
      labelW = std::max(labelW, Measure(x.label, Body));
      if (Fixed(x.kind)) moneyW = std::max(moneyW, Measure(x.value, x.kind == Kind::Money ? Bold : Body));
    }
    // The blocks of a document share their columns unless a label is longer.
    labelW = std::min(std::max(labelW + 12, f.Width() * 0.42), f.Width() * 0.55);
    const double valueX = f.Left() + labelW;
    // Money and numbers are aligned right to this common edge, at least 90 points from the start
    // of the values, so they stay near their labels instead of at the page margin.
    const double moneyRight = valueX + std::max(moneyW, 90.0);
    const double captionH = caption ? Height(caption) + 3 : 0;
    std::vector<double> heights;
    for (size_t i = 0; i < labels.size(); ++i) {
      Wrap(labels[i], labelW - 6);
      if (b.fields[i].kind == Kind::Money || b.fields[i].kind == Kind::Number)
        Wrap(values[i], moneyRight - valueX, PANGO_ALIGN_RIGHT);
      else
        Wrap(values[i], f.Left() + f.Width() - valueX);
      heights.push_back(std::max(Height(labels[i]), Height(values[i])) + 2);
    }
    // Asks for the caption and the first field at once, so the caption is not left alone at the
    // foot of a page.
    f.Need(captionH + heights[0]);
    if (caption) {
      f.Put(caption, f.Left(), f.y);
      f.y += captionH;
    }
    for (size_t i = 0; i < labels.size(); ++i) {
      f.Need(heights[i]);
      f.Put(labels[i], f.Left(), f.y);
      f.Put(values[i], valueX, f.y);
      f.y += heights[i];
    }
    f.y += 8;
  }

  void LayParties(Flow& f, const Parties& p) {
    if (p.parties.empty()) return;
    const double gap = 12, n = static_cast<double>(p.parties.size());
    // Equal boxes with gaps only between them: two parties in portrait get (515.276 - 12) / 2 =
    // 251.638 points each.
    const double w = (f.Width() - gap * (n - 1)) / n;
    std::vector<std::pair<PangoLayout*, PangoLayout*>> boxes;
    double h = 0;
    for (const Party& party : p.parties) {
      PangoLayout* caption = Make(party.caption, Small);
      PangoLayout* text = Make(party.text, Body);
      Wrap(caption, w - 2 * 5);
      Wrap(text, w - 2 * 5);
      // All boxes take the height of the tallest. The 12 points beyond the two texts are 4 above
      // the caption, 2 between them and 4 below, with 2 more in the text's offset of 6.
      h = std::max(h, Height(caption) + 2 + Height(text) + 10);
      boxes.emplace_back(caption, text);
    }
    f.Need(h);
    double x = f.Left();
    for (const auto& [caption, text] : boxes) {
      f.Ops().push_back(Op{Op::Box, nullptr, nullptr, x, f.y, w, h});
      f.Put(caption, x + 5, f.y + 4);
      f.Put(text, x + 5, f.y + 6 + Height(caption));
      x += w + gap;
    }
    f.y += h + 10;
  }

  // A text breaks between its lines.
  void LayText(Flow& f, const Text& t) {
    PangoLayout* caption = t.caption.empty() ? nullptr : Make(t.caption, Caption);
    const double captionH = caption ? Height(caption) + 3 : 0;
    // A caption with no text still passes through here: pango gives an empty layout one line, and
    // the caption is put with that first line.
    if (!t.text.empty() || caption) {
      PangoLayout* text = Make(t.text, t.monospace ? Mono : Body);
      Wrap(text, f.Width());
      PangoLayoutIter* it = pango_layout_get_iter(text);
      bool first = true;
      do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        const double top = static_cast<double>(logical.y) / PANGO_SCALE;
        const double h = static_cast<double>(logical.height) / PANGO_SCALE;
        const double baseline = static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
        if (first) {
          f.Need(captionH + h);
          if (caption) {
            f.Put(caption, f.Left(), f.y);
            f.y += captionH;
          }
          first = false;
        } else {
          f.Need(h);
        }
        Op op{Op::Line, text, pango_layout_iter_get_line_readonly(it), f.Left(), f.y + baseline - top};
        f.Ops().push_back(op);
        f.y += h;
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
    }
    f.y += 8;
  }

  void LaySignatures(Flow& f, const Signatures& s) {
    if (s.labels.empty()) return;
    const double gap = 30, n = static_cast<double>(s.labels.size());
    const double w = (f.Width() - gap * (n - 1)) / n;
    std::vector<PangoLayout*> labels;
    double h = 0;
    for (const std::wstring& label : s.labels) {
      labels.push_back(Make(label, Small));
      Wrap(labels.back(), w, PANGO_ALIGN_CENTER);
      h = std::max(h, Height(labels.back()));
    }
    // The space above the rule, the rule and the labels must share a page: 36 points for signing,
    // 2 down to the label and its height h come to 38 + h, within the 40 + h asked for.
    f.Need(40 + h);
    f.y += 36;
    double x = f.Left();
    for (PangoLayout* l : labels) {
      f.Ops().push_back(Op{Op::Rule, nullptr, nullptr, x, f.y, w, 0, true});
      f.Put(l, x, f.y + 2);
      x += w + gap;
    }
    f.y += h + 10;
  }

  void Add(const Document& d) {
    // Close has destroyed cr by then, so nothing more can be drawn.
    if (closed) Fail();
    // A document laid out just before (a payslip's own file, then the
    // series) is drawn from that layout.
    LaidOut& last = Last();
    if (last.document && *last.document == d) {
      // Only the header, footer and page numbers are made anew here, which is why Release follows
      // at once; the layouts of the pages belong to the cache.
      Draw(d, last.pages);
      Release();
      return;
    }
    last.Clear();
    // Landscape when a table does not fit the portrait width at the usual type.
    bool landscape = false;
    portrait.clear();
    // One table too wide for portrait turns the whole document, since the Flow has a single
    // orientation. The cells that do fit are kept for LayTable.
    for (const Block& b : d.blocks) {
      const auto* t = std::get_if<Table>(&b);
      if (!t || t->columns.empty()) continue;
      Cells c;
      if (Fit(*t, kTableSizes[0], kA4Short - 2 * kMarginX, &c)) portrait[t] = std::move(c);
      else landscape = true;
    }
    Flow f{*this, landscape, {}};
    f.NewPage();
    PangoLayout* title = Make(d.title, Title);
    Wrap(title, f.Width());
    f.Put(title, f.Left(), f.y);
    f.y += Height(title) + 2;
    if (!d.subtitle.empty()) {
      PangoLayout* sub = Make(d.subtitle, Body, 10.5);
      Wrap(sub, f.Width());
      f.Put(sub, f.Left(), f.y);
      f.y += Height(sub);
    }
    f.y += 10;
    for (const Block& b : d.blocks) {
      if (const auto* p = std::get_if<Parties>(&b)) LayParties(f, *p);
      else if (const auto* x = std::get_if<Fields>(&b)) LayFields(f, *x);
      else if (const auto* t = std::get_if<Table>(&b)) LayTable(f, *t);
      else if (const auto* s = std::get_if<Text>(&b)) LayText(f, *s);
      else if (const auto* g = std::get_if<Signatures>(&b)) LaySignatures(f, *g);
    }
    // The keys are addresses of tables inside d, which need not outlive this call.
    portrait.clear();
    // The layouts stay with the pages for the next document; the page
    // numbers and the small print are made per file.
    last.layouts = std::move(made);
    made.clear();
    last.pages = std::move(f.pages);
    last.document = std::make_unique<Document>(d);
    Draw(d, last.pages);
    Release();
  }

  void Draw(const Document& d, const std::vector<Page>& ps) {
    const int total = static_cast<int>(ps.size());
    for (int i = 0; i < total; ++i) {
      const Page& p = ps[static_cast<size_t>(i)];
      const double w = p.landscape ? kA4Long : kA4Short, h = p.landscape ? kA4Short : kA4Long;
      // Cairo takes a new page size only before anything is drawn on the page, so this comes
      // first.
      cairo_pdf_surface_set_size(surface, w, h);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 0.5);
      if (!d.header.empty()) {
        PangoLayout* l = Make(d.header, Small);
        Wrap(l, w - 2 * kMarginX);
        cairo_move_to(cr, kMarginX, 22);
        pango_cairo_show_layout(cr, l);
      }
      PangoLayout* number = Make(L"Strona " + std::to_wstring(i + 1) + L" z " + std::to_wstring(total), Small);
      Wrap(number, w - 2 * kMarginX, PANGO_ALIGN_RIGHT);
      cairo_move_to(cr, kMarginX, h - 34);
      pango_cairo_show_layout(cr, number);
      if (!d.footer.empty()) {
        PangoLayout* l = Make(d.footer, Small);
        // Shares its line with the page number, which is aligned right; three quarters of the
        // width leaves the number its room.
        Wrap(l, (w - 2 * kMarginX) * 0.75);
        cairo_move_to(cr, kMarginX, h - 34);
        pango_cairo_show_layout(cr, l);
      }
      for (const Op& op : p.ops) {
        switch (op.type) {
          case Op::Layout:
            cairo_move_to(cr, op.x, op.y);
            pango_cairo_show_layout(cr, op.layout);
            break;
          case Op::Line:
            cairo_move_to(cr, op.x, op.y);
            pango_cairo_show_layout_line(cr, op.line);
            break;
          case Op::Box:
            cairo_rectangle(cr, op.x, op.y, op.w, op.h);
            cairo_stroke(cr);
            break;
          case Op::Fill:
            cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
            cairo_rectangle(cr, op.x, op.y, op.w, op.h);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            break;
          case Op::Rule:
            if (op.dotted) {
              const double dash[] = {1.0, 1.5};
              cairo_set_dash(cr, dash, 2, 0);
            }
            cairo_move_to(cr, op.x, op.y);
            cairo_line_to(cr, op.x + op.w, op.y);
            cairo_stroke(cr);
            // Back to a solid line, or the table borders drawn next would be dotted too.
            cairo_set_dash(cr, nullptr, 0, 0);
            break;
        }
      }
      cairo_show_page(cr);
      ++pages;
    }
    // A cairo context keeps its first error and ignores later drawing, so one check after all the
    // pages is enough.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) Fail(cairo_status(cr));
  }
};

// The writer the host library holds.
class Renderer final : public PdfBackend {
 public:
  explicit Renderer(fs::path file) : impl_(new Impl) {
    Impl& m = *impl_;
    m.file = std::move(file);
    m.temp = m.file;
    // The suffix is added to the full path, so the temporary file lies in the same directory and
    // can be renamed in place; the process id keeps two processes writing the same file apart.
    m.temp += ".tmp-" + std::to_string(::getpid());
    m.surface = cairo_pdf_surface_create(m.temp.c_str(), kA4Short, kA4Long);
    // Cairo reports a failed open through the surface's status and not by a null pointer. If this
    // throws, impl_ is already built and frees the surface.
    if (cairo_surface_status(m.surface) != CAIRO_STATUS_SUCCESS) m.Fail(cairo_surface_status(m.surface));
    cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_CREATOR, "Pavento");
    m.cr = cairo_create(m.surface);
    m.context = pango_cairo_create_context(m.cr);
    // At 72 dots per inch one font point equals one unit of the PDF surface, so type sizes and
    // page measures agree.
    pango_cairo_context_set_resolution(m.context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinting, glyph widths are not rounded to a pixel grid, so measured widths scale
    // evenly with the type size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(m.context, options);
    cairo_font_options_destroy(options);
    const char* names[] = {"DejaVu Sans 9", "DejaVu Sans Bold 9", "DejaVu Sans Bold 15", "DejaVu Sans Bold 10.5",
                           "DejaVu Sans 7.5", "DejaVu Sans Mono 8.5"};
    for (size_t i = 0; i < std::size(names); ++i) m.fonts[i] = pango_font_description_from_string(names[i]);
  }

  // Drops a file that was never closed: the surface is finished first, so nothing is written after
  // the temporary file is removed. The final file is not touched.
  ~Renderer() override {
    if (impl_ && !impl_->closed) {
      // Not closed: nothing is left.
      if (impl_->cr) cairo_destroy(impl_->cr), impl_->cr = nullptr;
      if (impl_->surface) cairo_surface_finish(impl_->surface);
      std::error_code ec;
      fs::remove(impl_->temp, ec);
    }
  }

  void Add(const Document& d) override { impl_->Add(d); }
  int Pages() const override { return impl_->pages; }

  // Finishes the PDF and puts it in place. Further calls do nothing, even after one that failed.
  void Close() override {
    Impl& m = *impl_;
    if (m.closed) return;
    // Set before the work, so that a failure below is reported once and neither a second Close nor
    // the destructor repeats the clean-up.
    m.closed = true;
    std::error_code ec;
    // A PDF needs a page.
    if (m.pages == 0) cairo_show_page(m.cr);
    cairo_destroy(m.cr);
    m.cr = nullptr;
    cairo_surface_finish(m.surface);
    // Finishing writes the rest of the file, so a write error may show only now; the status must
    // be read before the surface is destroyed.
    const cairo_status_t status = cairo_surface_status(m.surface);
    cairo_surface_destroy(m.surface);
    m.surface = nullptr;
    // Only a complete PDF takes the final name, so a failed write leaves an earlier file of that
    // name as it was.
    if (status == CAIRO_STATUS_SUCCESS) fs::rename(m.temp, m.file, ec);
    if (status != CAIRO_STATUS_SUCCESS || ec) {
      fs::remove(m.temp, ec);
      m.Fail(status);
    }
  }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::doc

// The caller owns the result and deletes it through PdfBackend's virtual destructor. The temporary
// file is opened right here, so a path that cannot be written throws at once; file must not be
// null.
host::doc::PdfBackend* pavento_pdf_open(const std::filesystem::path* file) {
  return new host::doc::Renderer(*file);
}
