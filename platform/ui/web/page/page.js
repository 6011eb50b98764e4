/*
 * The page of the windows. One generic renderer of the window tree the
 * server publishes, and one way back: every user action is an event sent
 * over the websocket and applied on the server through the UI driver.
 *
 * DOM CONTRACT (kept stable for the browser tests):
 *   header#main                       the main window: .company, .period, and
 *     [data-open=NAME]                  a menu entry opening NAME, grouped in <details data-group=G>:
 *                                       a list service's ProgID ("Pavento.Wyplaty.1"), or an entry
 *                                       of a list window's parameter menu as the class's ProgID (or
 *                                       {CLSID}) "#" its parameter ("Vedor.ParametrySkladkiZus.1#1"),
 *                                       or a module's implementation data "#Show" ("Vedor.DaneWdrozeniowe.1#Show")
 *   div.window[data-window=K]         an open window, K its key (decimal); attributes
 *                                       data-kind (window|dialog|sheet|wizard), data-modal (0|1),
 *                                       data-layout (placed: each control at its rect, in dialog
 *                                       units, when every shown control has one; form: rows of
 *                                       label and field; flow: a list window's bands);
 *                                       modal ones after the others, the top-most last
 *     > .body                           its controls; in a form the closing buttons (OK, Cancel,
 *                                       Help, a wizard's) that end the tab order in .footer, the
 *                                       pages a tab control shows in .tabpage after it
 *     .title                            its title
 *     [data-cancel]                     a modal window's close box (as Cancel)
 *     [data-close]                      a list window's close box
 *     [data-cmd=ID]                     an item of the window's menu (or of a toolbar, inside
 *                                       its [data-ctl] element)
 *     [data-page=I]                     a tab of a property sheet
 *     [data-ctl=ID]                     a control, ID its decimal control id, with data-kind
 *                                       (static|edit|date|currency|time|rich-edit|button|check|
 *                                       radio|group|combo|list|link|combo-link|tab|tree|grid|
 *                                       progress|toolbar|spin|window|dialog|page; group: a group
 *                                       box, a fieldset); the element that takes
 *                                       input is the [data-ctl] element itself (input, select,
 *                                       textarea, button, a) or, for a grid, table[data-ctl=ID]
 *       tr[data-row=R] td[data-col=C]   grid rows and cells (0-based; th[data-col=C] the heads);
 *                                       in a grid that sorts (state "sortable"), a click on a head
 *                                       sorts by its column (event "sort"); the
 *                                       sorted column's head has data-sort (asc|desc) and ▲ or ▼
 *                                       in a grid with data-editable, a click on a cell of the
 *                                       current row that is not read-only puts input.cell-edit in
 *                                       it; Enter or leaving it sends the text (event "cell"), Esc
 *                                       drops it; a redraw meanwhile keeps it open with its text
 *       .balloon                        the control's balloon or tool-tip when shown
 *   #overlay .messagebox              the message box shown, with .text and
 *     [data-answer=N]                   its buttons (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7, ...)
 *   #overlay .popup [data-cmd=ID]     a context menu's items; [data-cmd="0"] dismisses it
 *   .progresswnd                      a progress window (.text, progress)
 *   #help a                           the help pages the windows opened
 *   #messages div                     the host's message window: its latest lines
 *   #error                            the last refusal of an event (not hidden when there is one)
 *   document.body.dataset.seq         the number of the state rendered
 *   window.pavento.idle()             a Promise resolved when no event is in flight and the
 *                                       latest state is rendered
 *   window.pavento.send(event)        sends an event; a Promise of the server's reply
 *                                       {status, seq, error}
 *   window.pavento.state()            the state rendered (the JSON GET /state gives)
 *
 * Events typed in a field are sent when the field changes (blur or Enter);
 * Enter, Escape, F1-F12 and keys with Ctrl or Alt go to the window as keys.
 */
(function () {
  "use strict";
  const token = new URLSearchParams(location.search).get("token") || "";
  let ws = null;
  let state = null;
  let rendered = 0;
  let wantSeq = 0;
  let nextId = 1;
  const inflight = new Map();
  let waiters = [];
  // A redraw takes the focused field away: its blur is no leaving by the user.
  let redrawing = false;
  // The grid cell being typed into (window, ctl, row, col and its input), opened again by a redraw.
  let cellEdit = null;
  // The controls the pointer rests on (window:ctl), the one hover waiting to be sent, and
  // whether a mouse button is held.
  const hovered = new Set();
  let hoverTimer = null;
  let pressed = false;
  document.addEventListener("mousedown", (e) => {
    if (e.button === 0) pressed = true;
    clearTimeout(hoverTimer);
    hoverTimer = null;
  }, true);
  let renderPending = false;
  document.addEventListener("mouseup", () => {
    pressed = false;
    // After the click and double click this release makes.
    if (renderPending) setTimeout(() => { renderPending = false; render(); settle(); }, 0);
  }, true);
  document.addEventListener("keydown", () => { clearTimeout(hoverTimer); hoverTimer = null; }, true);

  function settle() {
    if (!state || inflight.size || rendered < wantSeq) return;
    const w = waiters;
    waiters = [];
    w.forEach((f) => f());
  }

  function send(event) {
    const id = String(nextId++);
    const ev = Object.assign({}, event, { id: id });
    return new Promise((resolve) => {
      inflight.set(id, resolve);
      if (!ws || ws.readyState !== 1) {
        inflight.delete(id);
        resolve({ status: 0, error: "not connected" });
        settle();
        return;
      }
      ws.send(JSON.stringify(ev, (k, v) => (typeof v === "number" ? v : v)));
    });
  }

  function connect() {
    ws = new WebSocket("ws://" + location.host + "/ws?token=" + encodeURIComponent(token));
    ws.onmessage = (m) => {
      const msg = JSON.parse(m.data);
      if (msg.type === "state") {
        state = msg.state;
        // A redraw while a button is held would take the element of the click away.
        if (pressed) renderPending = true;
        else render();
      } else if (msg.type === "reply") {
        wantSeq = Math.max(wantSeq, msg.seq || 0);
        const done = inflight.get(msg.id);
        inflight.delete(msg.id);
        showError(msg.status === 200 ? "" : msg.error || "refused (" + msg.status + ")");
        if (done) done(msg);
      }
      settle();
    };
    ws.onclose = () => {
      showError("the connection to the program is closed");
      inflight.forEach((f) => f({ status: 0, error: "closed" }));
      inflight.clear();
      settle();
    };
  }

  function showError(text) {
    const e = document.getElementById("error");
    e.textContent = text;
    e.hidden = !text;
  }

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    if (attrs) for (const k in attrs) if (attrs[k] !== undefined && attrs[k] !== null) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function plainText(t) {
    return String(t || "").replace(/&/g, "");
  }

  // ---- the main window ----------------------------------------------------
  function renderMain() {
    const main = document.getElementById("main");
    const m = state.main || {};
    main.querySelector(".company").textContent = m.company || "";
    main.querySelector(".period").textContent = m.period || "";
    const nav = main.querySelector(".entries");
    const openGroups = new Set([...nav.querySelectorAll("details[open]")].map((d) => d.dataset.group));
    nav.textContent = "";
    const groups = new Map();
    (m.menu || []).forEach((entry) => {
      if (!groups.has(entry.group)) {
        const d = el("details", { "data-group": entry.group });
        if (openGroups.has(entry.group)) d.open = true;
        d.appendChild(el("summary", null, entry.group));
        d.appendChild(el("div"));
        groups.set(entry.group, d);
        nav.appendChild(d);
      }
      const b = el("button", { "data-open": entry.open, title: entry.open }, entry.text);
      b.onclick = () => {
        groups.get(entry.group).open = false;
        send({ do: "open", window: 0, name: entry.open });
      };
      groups.get(entry.group).lastChild.appendChild(b);
    });
  }

  // ---- menus --------------------------------------------------------------
  function menuItems(items, onCmd, into) {
    (items || []).forEach((item) => {
      if (item.separator) {
        into.appendChild(el("hr"));
        return;
      }
      if (item.items) {
        const d = el("details");
        d.appendChild(el("summary", null, plainText(item.text)));
        const box = el("div");
        menuItems(item.items, onCmd, box);
        d.appendChild(box);
        into.appendChild(d);
        return;
      }
      const b = el("button", { "data-cmd": item.cmd, class: "menuitem" + (item.checked ? " checked" : "") },
        plainText(item.text).split("\t")[0]);
      b.disabled = !item.enabled;
      b.onclick = () => onCmd(item.cmd);
      into.appendChild(b);
    });
  }

  // ---- controls -----------------------------------------------------------
  const specialKeys = { Enter: 13, Escape: 27, Insert: 45, Delete: 46, PageUp: 33, PageDown: 34 };
  function keyOf(e) {
    let vk = 0;
    if (/^F([1-9]|1[0-2])$/.test(e.key)) vk = 111 + Number(e.key.slice(1));
    else if (e.key === "Enter" || e.key === "Escape") vk = specialKeys[e.key];
    else if ((e.ctrlKey || e.altKey) && e.key.length === 1) vk = e.key.toUpperCase().charCodeAt(0);
    else if ((e.ctrlKey || e.altKey) && specialKeys[e.key]) vk = specialKeys[e.key];
    if (!vk) return null;
    return { vk: vk, mods: (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.shiftKey ? 4 : 0) };
  }

  function control(win, c, mode) {
    const ev = (o) => send(Object.assign({ window: win, ctl: c.ctl }, o));
    const common = { "data-ctl": c.ctl, "data-kind": c.kind };
    let input = null;
    const wrap = el("div", { class: "ctl" + (c.visible ? "" : " hidden"), "data-kind": c.kind });
    const disabled = !c.enabled;
    switch (c.kind) {
      case "static":
        input = el("span", common, plainText(c.text));
        break;
      case "edit": case "date": case "currency": case "time": case "rich-edit": {
        const multi = c.kind === "rich-edit" || (c.text || "").indexOf("\n") >= 0 || (c.rect && c.rect[3] > 24);
        input = el(multi ? "textarea" : "input", common);
        input.value = c.text || "";
        input.shownText = input.value;
        if (c.readonly) input.readOnly = true;
        input.onchange = () => ev({ do: "type", text: input.value });
        input.onblur = () => { if (document.hasFocus() && !redrawing && input.isConnected) ev({ do: "leave" }); };
        break;
      }
      case "button":
        input = el("button", common, plainText(c.text) || c.glyph || "");
        if (c.tip) input.title = c.tip;
        if (c.rect && c.rect[3] > 3 * c.rect[2] && c.text) input.classList.add("upright");
        input.onclick = () => ev({ do: "press" });
        break;
      case "check": case "radio": {
        const label = el("label");
        input = el("input", Object.assign({ type: c.kind === "check" ? "checkbox" : "radio" }, common));
        input.checked = c.check === 1;
        input.indeterminate = c.check === 2;
        input.onclick = (e) => {
          e.preventDefault();
          ev(c.kind === "check" ? { do: "tick", state: c.check === 1 ? 0 : 1 } : { do: "radio" });
        };
        label.appendChild(input);
        label.appendChild(document.createTextNode(" " + plainText(c.text)));
        wrap.appendChild(label);
        break;
      }
      case "combo": case "list": case "combo-link": {
        input = el("select", common);
        if (c.kind === "list") input.size = Math.min(8, Math.max(2, (c.items || []).length));
        if (c.selected < 0) input.appendChild(el("option", { value: "-1" }, ""));
        (c.items || []).forEach((t, i) => input.appendChild(el("option", { value: String(i) }, t)));
        input.value = String(c.selected);
        input.onchange = () => ev({ do: "choose", index: Number(input.value) });
        break;
      }
      case "group":
        input = el("fieldset", common);
        input.appendChild(el("legend", null, plainText(c.text)));
        break;
      case "link":
        input = el("a", Object.assign({ href: "#" }, common), plainText(c.text));
        input.onclick = (e) => { e.preventDefault(); ev({ do: "press" }); };
        break;
      case "tab": {
        input = el("div", Object.assign({ class: "tabs" }, common));
        (c.items || []).forEach((t, i) => {
          const b = el("button", { "data-index": i, class: i === c.selected ? "active" : "" }, t);
          b.onclick = () => ev({ do: "choose", index: i });
          input.appendChild(b);
        });
        break;
      }
      case "tree": {
        input = el("ul", Object.assign({ class: "tree" }, common));
        const add = (items, into) => (items || []).forEach((it) => {
          const li = el("li", { class: it.selected ? "selected" : "" });
          const s = el("span", null, it.text);
          s.onclick = () => ev({ do: "choose", text: it.text });
          li.appendChild(s);
          if (it.items) { const ul = el("ul", { class: "tree" }); add(it.items, ul); li.appendChild(ul); }
          into.appendChild(li);
        });
        add(c.items, input);
        break;
      }
      case "grid":
        input = grid(win, c, ev, common);
        break;
      case "progress":
        input = el("progress", Object.assign({ max: String((c.upper - c.lower) || 100), value: String(c.pos - c.lower) }, common));
        break;
      case "spin": {
        input = el("span", common);
        const up = el("button", { "data-step": "1" }, "▲");
        const down = el("button", { "data-step": "-1" }, "▼");
        up.onclick = () => ev({ do: "spin", steps: 1 });
        down.onclick = () => ev({ do: "spin", steps: -1 });
        up.disabled = down.disabled = disabled;
        input.appendChild(up);
        input.appendChild(down);
        break;
      }
      case "toolbar": {
        input = el("div", Object.assign({ class: "toolbar" }, common));
        (c.buttons || []).forEach((b) => {
          if (b.separator) { input.appendChild(el("span", null, " | ")); return; }
          if (!b.visible) return;
          const btn = el("button", { "data-cmd": b.cmd, class: b.checked ? "checked" : "" }, b.text || "#" + b.cmd);
          btn.disabled = !b.enabled || disabled;
          btn.onclick = () => ev({ do: "press", cmd: b.cmd });
          input.appendChild(btn);
        });
        break;
      }
      default: {
        input = el("div", Object.assign({ class: "box" + (c.kind === "page" ? " page" : "") }, common));
        if (c.kind === "page" && c.caption) input.setAttribute("data-caption", c.caption);
        break;
      }
    }
    if (disabled && "disabled" in input && c.kind !== "static") input.disabled = true;
    if (!wrap.firstChild) wrap.appendChild(input);
    if (c.kind !== "grid" && c.kind !== "window" && c.kind !== "dialog" && c.kind !== "page") {
      input.addEventListener("contextmenu", (e) => { e.preventDefault(); ev({ do: "rightclick" }); });
      input.addEventListener("keydown", (e) => {
        const k = keyOf(e);
        if (!k) return;
        e.preventDefault();
        const typed = input.value !== undefined && input.tagName !== "SELECT" && input.tagName !== "BUTTON" &&
          input.value !== (c.text || "");
        (typed ? ev({ do: "type", text: input.value }) : Promise.resolve()).then(() => ev({ do: "key", vk: k.vk, mods: k.mods }));
      });
    }
    const at = win + ":" + c.ctl;
    wrap.addEventListener("mouseenter", () => {
      // A control redrawn under a resting pointer is not hovered anew.
      if (hovered.has(at)) return;
      hovered.add(at);
      clearTimeout(hoverTimer);
      // Only a pointer still resting here, with no button held: a redraw between a press and
      // its release would lose the click.
      hoverTimer = setTimeout(() => {
        hoverTimer = null;
        if (!inflight.size && c.visible && !pressed && wrap.isConnected && wrap.matches(":hover")) ev({ do: "hover" });
      }, 700);
    });
    wrap.addEventListener("mouseleave", () => {
      hovered.delete(at);
    });
    if (c.balloon) {
      const b = el("div", { class: "balloon", "data-icon": c.balloon.icon });
      if (c.balloon.title) b.appendChild(el("b", null, c.balloon.title));
      b.appendChild(document.createTextNode(c.balloon.text));
      wrap.appendChild(b);
    }
    if (c.info) wrap.appendChild(el("span", { class: "info", title: c.info.text }, "ⓘ"));
    if (boxKinds.has(c.kind)) layout(win, c.controls || [], input, mode);
    else (c.controls || []).forEach((k) => input.appendChild(control(win, k)));
    if (c.focus) wrap.dataset.focus = "1";
    return wrap;
  }

  function grid(win, c, ev, common) {
    const box = el("div", { class: "gridbox" });
    const t = el("table", Object.assign({ class: "grid", "data-editable": c.editable ? "1" : null }, common));
    const head = el("tr");
    (c.columns || []).forEach((col, i) => {
      if (col.hidden) return;
      const dir = c.sort && c.sort.col === i ? (c.sort.asc ? "asc" : "desc") : null;
      const th = el("th", { "data-col": i, "data-sort": dir, style: "min-width:" + Math.min(300, col.width) + "px" + (c.sortable ? ";cursor:pointer" : "") }, col.title);
      if (dir) th.appendChild(el("span", { class: "sortmark" }, dir === "asc" ? " ▲" : " ▼"));
      if (c.sortable) th.onclick = () => ev({ do: "sort", col: i });
      head.appendChild(th);
    });
    const thead = el("thead");
    thead.appendChild(head);
    t.appendChild(thead);
    const body = el("tbody");
    const picked = new Set(c.picked || []);
    const editing = cellEdit && cellEdit.win === win && cellEdit.ctl === c.ctl ? cellEdit : null;
    (c.rows || []).forEach((row, r) => {
      const tr = el("tr", { "data-row": r, class: (c.current && c.current[0] === r ? "current " : "") + (picked.has(r) ? "picked" : "") });
      row.forEach((cell, i) => {
        if (c.columns[i] && c.columns[i].hidden) return;
        const text = typeof cell === "string" ? cell : cell.text;
        const cls = (/^-?[\d\u00a0]+(,\d+)?$/.test(text) ? "num " : "") + (cell.bold ? "bold" : "");
        const td = el("td", { "data-col": i, class: cls + (cell.readonly ? " readonly" : "") }, text);
        if (c.editable && !cell.readonly && c.current && c.current[0] === r) {
          const open = (value) => {
            const input = el("input", { class: "cell-edit" });
            input.value = value;
            td.textContent = "";
            td.appendChild(input);
            const mine = { win: win, ctl: c.ctl, row: r, col: i, input: input };
            cellEdit = mine;
            const finish = () => {
              // Left by a redraw or by the page losing the focus: still open.
              if (cellEdit !== mine || redrawing || !document.hasFocus()) return;
              cellEdit = null;
              if (input.value !== text) ev({ do: "cell", row: r, col: i, text: input.value });
              else render();
            };
            input.onkeydown = (k) => {
              if (k.key === "Enter") { k.preventDefault(); finish(); }
              if (k.key === "Escape") { k.preventDefault(); cellEdit = null; render(); }
              k.stopPropagation();
            };
            input.onblur = finish;
            // Clicks in the field are the field's, not the row's.
            ["click", "dblclick", "contextmenu"].forEach((n) => input.addEventListener(n, (e) => e.stopPropagation()));
            return input;
          };
          td.onclick = (e) => {
            if (td.querySelector("input")) return;
            e.stopPropagation();
            open(text).focus();
          };
          if (editing && editing.row === r && editing.col === i) {
            const input = open(editing.input.value);
            input.dataset.sel = [editing.input.selectionStart, editing.input.selectionEnd].join(",");
          }
        }
        tr.appendChild(td);
      });
      tr.onclick = () => ev({ do: "pick", row: r });
      tr.ondblclick = () => ev({ do: "dblclick", row: r });
      tr.oncontextmenu = (e) => { e.preventDefault(); ev({ do: "rightclick", row: r }); };
      body.appendChild(tr);
    });
    t.appendChild(body);
    // A cell no longer to be typed into closes its editor.
    if (editing && cellEdit === editing) cellEdit = null;
    t.tabIndex = 0;
    t.addEventListener("keydown", (e) => {
      const k = keyOf(e) || (e.key === "Delete" ? { vk: 46, mods: 0 } : e.key === "Insert" ? { vk: 45, mods: 0 } : null);
      if (!k) return;
      e.preventDefault();
      ev({ do: "key", vk: k.vk, mods: k.mods });
    });
    box.appendChild(t);
    return box;
  }

  // ---- layout of a window's controls ---------------------------------------
  // "placed": every control at its rect (dialog units); "form": label and field rows with the
  // closing buttons in a footer; "flow": one after another (the bands of a list window).
  const boxKinds = new Set(["window", "dialog", "page"]);
  const fieldKinds = new Set(["edit", "date", "currency", "time", "combo", "combo-link", "spin"]);
  const wideKinds = new Set(["grid", "tree", "list", "rich-edit", "tab", "toolbar", "progress", "window", "dialog", "page"]);
  // OK, Cancel, Help (IDHELP and ID_HELP), Apply, Back, Next, Finish.
  const closingIds = new Set([1, 2, 9, 57670, 12321, 12323, 12324, 12325]);

  // Pixels of a dialog unit: a quarter of the dialog font's average letter, an eighth of its height.
  let units = null;
  function dialogUnits() {
    if (units) return units;
    const probe = el("span", { class: "dlu-probe" }, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    document.body.appendChild(probe);
    const r = probe.getBoundingClientRect();
    probe.remove();
    if (r.width > 0 && r.height > 0) units = { x: r.width / 52 / 4, y: r.height / 8 };
    return units || { x: 1.5, y: 1.625 };
  }

  function hasRect(c) { return Array.isArray(c.rect) && c.rect[2] > 0 && c.rect[3] > 0; }
  function blankStatic(c) { return c.kind === "static" && !plainText(c.text).trim() && !c.balloon && !c.info; }

  // Whether every control that shows, in every page too, has its place.
  function placeable(controls) {
    return controls.length > 0 && controls.every((c) =>
      c.kind === "page" ? placeable(c.controls || []) : !c.visible || (hasRect(c) && (c.kind !== "dialog" || placeable(c.controls || []))));
  }

  function layout(win, controls, into, mode, size) {
    if (mode === "placed") placedLayout(win, controls, into, size);
    else if (mode === "form") formLayout(win, controls, into);
    else controls.forEach((k) => into.appendChild(control(win, k, mode)));
  }

  // A page stands in the tab control's page area: the blank static inside the tab control, or the
  // tab control below its tabs.
  function pageArea(controls) {
    const tab = controls.find((c) => c.kind === "tab" && hasRect(c));
    if (!tab) return null;
    const [l, t, w, h] = tab.rect;
    const inside = controls.filter((c) => blankStatic(c) && hasRect(c) && c.rect[0] >= l && c.rect[1] >= t &&
      c.rect[0] + c.rect[2] <= l + w + 1 && c.rect[1] + c.rect[3] <= t + h + 1 && c.rect[3] < h);
    inside.sort((a, b) => b.rect[2] * b.rect[3] - a.rect[2] * a.rect[3]);
    return inside.length ? inside[0].rect : [l + 4, t + 14, w - 8, h - 18];
  }

  function placedLayout(win, controls, into, size) {
    const u = dialogUnits();
    into.classList.add("placed");
    const area = pageArea(controls);
    let right = size ? size[2] : 0, bottom = size ? size[3] : 0;
    controls.forEach((c) => {
      const wrap = control(win, c, "placed");
      let r = c.rect || [0, 0, 0, 0];
      // A page, or a dialog a tab control shows, at the page area.
      const page = c.kind === "page" || (c.kind === "dialog" && !r[0] && !r[1]);
      if (page && area) wrap.classList.add("tabpage");
      if (page && area) r = [area[0] + r[0], area[1] + r[1], Math.min(r[2] || area[2], area[2]), Math.min(r[3] || area[3], area[3])];
      let h = r[3];
      // A combo box's rect holds its dropped list.
      if (c.kind === "combo" || c.kind === "combo-link") h = Math.min(h, 12);
      wrap.classList.add("at");
      if (blankStatic(c) || c.kind === "group" || c.kind === "tab") wrap.classList.add("behind");
      Object.assign(wrap.style, { left: r[0] * u.x + "px", top: r[1] * u.y + "px", width: r[2] * u.x + "px", height: h * u.y + "px" });
      if (c.visible) {
        right = Math.max(right, r[0] + r[2]);
        bottom = Math.max(bottom, r[1] + h);
      }
      into.appendChild(wrap);
    });
    into.style.width = right * u.x + "px";
    into.style.height = bottom * u.y + "px";
  }

  function formLayout(win, controls, into) {
    into.classList.add("form");
    const hidden = [];
    // The pages (and the dialogs a tab control shows) right after their tab control, or last
    // before the footer.
    const tab = controls.find((c) => c.kind === "tab" && c.visible);
    const isPage = (c) => c.kind === "page" || (tab && c.kind === "dialog");
    const pages = controls.filter(isPage);
    const shown = controls.filter((c) => {
      if (isPage(c)) return false;
      if (c.visible && !blankStatic(c)) return true;
      hidden.push(c);
      return false;
    });
    // The footer: the push buttons closing the tab order, when a closing one is among them.
    let end = shown.length;
    while (end > 0 && shown[end - 1].kind === "button") end--;
    if (!shown.slice(end).some((c) => closingIds.has(c.ctl))) end = shown.length;
    const items = shown.slice(0, end);
    items.splice(tab ? items.indexOf(tab) + 1 : items.length, 0, ...pages);
    const add = (c, cls, box) => {
      const wrap = control(win, c, "form");
      if (cls) cls.split(" ").forEach((k) => wrap.classList.add(k));
      (box || into).appendChild(wrap);
      return wrap;
    };
    const isLabel = (c, next) => (c.kind === "static" && (/:\s*$/.test(plainText(c.text)) ||
      (next && (fieldKinds.has(next.kind) || wideKinds.has(next.kind) || ["button", "check", "radio", "group"].indexOf(next.kind) >= 0)))) ||
      (c.kind === "link" && next && fieldKinds.has(next.kind));
    let field = null;
    const newRow = (label) => {
      const lc = el("div", { class: "lbl" });
      if (label) add(label, null, lc);
      into.appendChild(lc);
      field = el("div", { class: "fld" });
      into.appendChild(field);
    };
    let heading = null;
    for (let i = 0; i < items.length; i++) {
      const c = items[i], next = items[i + 1];
      const lastHeading = heading;
      heading = null;
      if (wideKinds.has(c.kind)) {
        add(c, pages.indexOf(c) >= 0 ? "wide tabpage" : "wide");
        field = null;
      } else if (c.kind === "group") {
        // A group box with the check boxes, radio buttons and links after it; a heading when
        // there are none.
        const wrap = add(c, "wide");
        const set = wrap.querySelector("fieldset");
        while (items[i + 1] && ["check", "radio", "link"].indexOf(items[i + 1].kind) >= 0) add(items[++i], null, set);
        if (set.children.length === 1) wrap.classList.add("empty");
        field = null;
      } else if (c.kind === "check" || c.kind === "radio") {
        if (next && fieldKinds.has(next.kind)) newRow(c);
        else { add(c, "wide"); field = null; }
      } else if (isLabel(c, next)) {
        if (!next || isLabel(next, items[i + 2]) || wideKinds.has(next.kind) || next.kind === "group" ||
            next.kind === "check" || next.kind === "radio") {
          // Headings one after another share their row.
          heading = lastHeading || into.appendChild(el("div", { class: "heading" }));
          add(c, null, heading);
          field = null;
          continue;
        }
        newRow(c);
      } else {
        if (!field) newRow(null);
        add(c, null, field);
      }
    }
    // A long form in two pairs of columns.
    if (into.querySelectorAll(":scope > .lbl").length >= 14) into.classList.add("pairs");
    const rest = shown.slice(end);
    if (rest.length) {
      const foot = el("div", { class: "footer" });
      rest.forEach((c) => add(c, null, foot));
      into.appendChild(foot);
    }
    hidden.forEach((c) => add(c));
  }

  // ---- windows ------------------------------------------------------------
  // depth: how many modal windows lie below a modal one; each stands a step lower and to the
  // right of the one it opened from, so that one's title stays in sight.
  function windowDiv(w, covered, depth) {
    const cls = "window" + (w.modal ? " modal" : "") + (covered ? " covered" : "");
    const d = el("div", { class: cls, "data-window": w.window, "data-kind": w.kind, "data-modal": w.modal ? "1" : "0" });
    if (depth > 0) {
      d.style.top = 60 + 32 * depth + "px";
      d.style.marginLeft = 32 * depth + "px";
      d.style.maxHeight = "calc(100vh - " + (80 + 32 * depth) + "px)";
    }
    const dialog = w.kind !== "window";
    const mode = !dialog ? "flow" : placeable(w.controls || []) ? "placed" : "form";
    // A form dialog at least as wide as its template says, wider when its rows need it.
    if (w.rect && w.rect[2] > 0 && w.modal && mode !== "placed") d.style.minWidth = Math.min(Math.max(w.rect[2] * 1.6, 420), 1240) + "px";
    const bar = el("div", { class: "bar" });
    bar.appendChild(el("span", { class: "title" }, w.title || w.caption || ""));
    if (w.help) bar.appendChild(el("span", { class: "helptopic" }, "?"));
    const x = el("button", w.modal ? { "data-cancel": "" } : { "data-close": "" }, "×");
    x.title = w.modal ? "Anuluj" : "Zamknij";
    x.onclick = () => send({ window: w.window, do: w.modal ? "cancel" : "close" });
    bar.appendChild(x);
    d.appendChild(bar);
    if (w.menu && w.menu.length) {
      const mb = el("div", { class: "menubar" });
      menuItems(w.menu, (cmd) => send({ window: w.window, do: "command", cmd: cmd }), mb);
      d.appendChild(mb);
    }
    if (w.pages) {
      const tabs = el("div", { class: "tabs" });
      if (w.kind !== "wizard") {
        w.pages.forEach((p, i) => {
          const b = el("button", { "data-page": i, class: i === w.page ? "active" : "" }, plainText(p));
          b.onclick = () => send({ window: w.window, do: "page", index: i });
          tabs.appendChild(b);
        });
      } else if (w.pages[w.page] !== undefined) {
        tabs.appendChild(el("span", { class: "wizardstep" }, plainText(w.pages[w.page]) + " (" + (w.page + 1) + "/" + w.pages.length + ")"));
      }
      d.appendChild(tabs);
    }
    const body = el("div", { class: "body" });
    d.dataset.layout = mode;
    layout(w.window, w.controls || [], body, mode, w.rect);
    d.appendChild(body);
    if (body.classList.contains("pairs")) d.style.minWidth = "";
    let size = null;
    d.addEventListener("mousedown", () => { size = [d.offsetWidth, d.offsetHeight]; });
    d.addEventListener("mouseup", () => {
      if (size && (size[0] !== d.offsetWidth || size[1] !== d.offsetHeight)) {
        // A placed window's size goes back in dialog units: the room its controls have.
        const u = mode === "placed" ? dialogUnits() : { x: 1, y: 1 };
        const top = body.getBoundingClientRect().top - d.getBoundingClientRect().top;
        const width = mode === "placed" ? Math.round((d.clientWidth - 12) / u.x) : d.offsetWidth;
        const height = mode === "placed" ? Math.round((d.clientHeight - top - 12) / u.y) : d.offsetHeight;
        send({ window: w.window, do: "resize", width: width, height: height });
      }
      size = null;
    });
    return d;
  }

  function render() {
    redrawing = true;
    try {
      redraw();
    } finally {
      redrawing = false;
    }
  }

  function redraw() {
    const active = document.activeElement;
    const focusWin = active && active.closest && active.closest("[data-window]");
    // The focused field, with what the user typed into it and has not sent yet.
    const focus = focusWin && active.dataset && active.dataset.ctl
      ? { win: focusWin.dataset.window, ctl: active.dataset.ctl, sel: active.selectionStart, end: active.selectionEnd,
          typed: "shownText" in active && active.value !== active.shownText ? active.value : null } : null;
    renderMain();
    const box = document.getElementById("windows");
    box.textContent = "";
    const wins = state.windows || [];
    const lastModal = wins.filter((w) => w.modal).map((w) => w.window).pop();
    let depth = 0;
    wins.forEach((w) => box.appendChild(windowDiv(w, w.modal && w.window !== lastModal, w.modal ? depth++ : 0)));
    const overlay = document.getElementById("overlay");
    overlay.textContent = "";
    if (state.messageBox) {
      const mbx = state.messageBox;
      const d = el("div", { class: "messagebox", "data-icon": mbx.icon });
      d.appendChild(el("div", { class: "title" }, mbx.caption));
      d.appendChild(el("div", { class: "text" }, mbx.text));
      const bs = el("div", { class: "buttons" });
      mbx.buttons.forEach((b) => {
        const btn = el("button", { "data-answer": b.answer }, b.text);
        btn.onclick = () => send({ do: "answer", answer: b.answer });
        bs.appendChild(btn);
        if (b.answer === mbx.default) setTimeout(() => btn.focus(), 0);
      });
      d.appendChild(bs);
      overlay.appendChild(d);
    }
    if (state.popup) {
      const d = el("div", { class: "popup" });
      menuItems(state.popup, (cmd) => send({ do: "menu", cmd: cmd }), d);
      const none = el("button", { "data-cmd": "0", class: "menuitem" }, "Anuluj");
      none.onclick = () => send({ do: "menu", cmd: 0 });
      d.appendChild(none);
      overlay.appendChild(d);
    }
    (state.progress || []).forEach((p) => {
      const d = el("div", { class: "progresswnd" });
      d.appendChild(el("div", { class: "title" }, p.title));
      d.appendChild(el("div", { class: "text" }, p.text));
      d.appendChild(el("progress", { max: String((p.upper - p.lower) || 100), value: String(p.pos - p.lower) }));
      overlay.appendChild(d);
    });
    const messages = document.getElementById("messages");
    messages.textContent = "";
    ((state.main || {}).messages || []).forEach((m) => messages.appendChild(el("div", null, m)));
    const help = document.getElementById("help");
    help.textContent = "";
    (state.opened || []).forEach((a) => {
      const name = String(a).split("/").pop();
      help.appendChild(el("a", { href: "/help/" + encodeURIComponent(name) + "?token=" + encodeURIComponent(token), target: "_blank" }, name));
    });
    if (state.error) showError(state.error);
    if (focus) {
      const again = box.querySelector('[data-window="' + focus.win + '"] [data-ctl="' + focus.ctl + '"]');
      if (again) {
        again.focus();
        if (focus.typed !== null && "shownText" in again) again.value = focus.typed;
        if (typeof focus.sel === "number" && again.setSelectionRange) try { again.setSelectionRange(focus.sel, focus.end); } catch (e) { /* not a text field */ }
      }
    }
    const typing = box.querySelector("input.cell-edit");
    if (typing) {
      typing.focus();
      const [from, to] = (typing.dataset.sel || "").split(",").map(Number);
      if (typing.dataset.sel) typing.setSelectionRange(from, to);
    }
    rendered = state.seq;
    document.body.dataset.seq = String(state.seq);
  }

  window.pavento = {
    idle: () => new Promise((resolve) => { waiters.push(resolve); settle(); }),
    send: send,
    state: () => state,
  };
  connect();
})();
