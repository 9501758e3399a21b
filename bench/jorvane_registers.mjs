// The registers as a user meets them on a full garage, in headless Chromium against the real
// jorvane. The garage is that of overview_bench.cpp at 1x: ten cars, each with 3,000 fuel
// purchases, 500 services, 500 expenses and 4,000 odometer readings. Measured, each from the
// user's action to the result painted:
// - opening the fuel register of one car (3,000) and of All Cars (30,000), and the service register
//   of one car (500) and of All Cars (5,000): from the press on its link to the latest entry and
//   the new entry painted, the new entry's date field ready to be typed in;
// - scrolling the All Cars fuel register from its newest entry to its oldest, a step per frame:
//   the longest frame (the longest interval between animation frames, and the longest task);
// - saving one entry with Enter into a register of 4,000 (one car's odometer readings) and of
//   30,000 (the All Cars fuel register): to the saved entry and the blank new entry painted;
// - choosing another car in the car list with the fuel register open;
// - printing the All Cars service register with the navigation bar's Print and with File > Print:
//   to the page handed to the browser's print command (the print preview);
// - the resident memory of jorvane (VmRSS and its peak VmHWM) with the All Cars fuel register
//   open, in a program started afresh (and on the home page before it).
// "Painted" is judged by what the user sees (the latest entry and the new entry inside the
// register's visible box), not by counting rows: a register may hold in the browser only the rows
// near what it shows.
//
//   cmake --build build --target bench_jorvane_registers
// Prints one line per run and a table of the medians. JV_BENCH_RUNS (9) runs per measure; a
// measure whose first run takes longer than JV_BENCH_CAP_MS (10,000) runs JV_BENCH_CAPPED_RUNS (3)
// times, as the table says. The scroll runs JV_BENCH_SCROLL_RUNS (3) times, JV_BENCH_SCROLL_PAGES
// (2) visible heights a frame, and stops after JV_BENCH_SCROLL_LIMIT_MS (60,000) if it has not
// reached the oldest entry by then (saying how far it got).
import { readFileSync } from "node:fs";
import { eventually, frame, jorvaneHome, startJorvane } from "../tests/e2e/jorvane/harness.mjs";
import { NOW, carId, carName, entriesAt, garageSql, installChecks, watchPaints } from "./registers_garage.mjs";

const RUNS = Number(process.env.JV_BENCH_RUNS || 9);
const CAP_MS = Number(process.env.JV_BENCH_CAP_MS || 10000);
const CAPPED_RUNS = Number(process.env.JV_BENCH_CAPPED_RUNS || 3);
const SCROLL_RUNS = Number(process.env.JV_BENCH_SCROLL_RUNS || 3);
const SCROLL_PAGES = Number(process.env.JV_BENCH_SCROLL_PAGES || 2);
const SCROLL_LIMIT_MS = Number(process.env.JV_BENCH_SCROLL_LIMIT_MS || 60000);
const WAIT = 180000;  // the longest any one step may take before the script gives up

// --- measuring ----------------------------------------------------------------------------------

const results = [];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => (value >= 10000 ? (value / 1000).toFixed(1) + " s" : value.toFixed(0) + " ms");

// Runs `once` (which gives milliseconds, or { ms, note }) up to RUNS times, fewer when the first
// run is slower than CAP_MS. `runs` overrides the count.
async function measure(name, once, { runs = RUNS, unit = "press to painted" } = {}) {
  const times = [];
  let count = runs;
  let capped = false;
  for (let i = 0; i < count; i++) {
    const result = await once(i);
    const time = typeof result === "number" ? result : result.ms;
    times.push(time);
    console.log(`${name}, run ${i + 1}: ${unit} ${time.toFixed(1)} ms${result.note ? " (" + result.note + ")" : ""}`);
    if (i === 0 && time > CAP_MS && count > CAPPED_RUNS) {
      count = CAPPED_RUNS;
      capped = true;
    }
  }
  results.push({ name, value: ms(median(times)), runs: times.length, capped });
  return times;
}

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, "m").exec(status)[1]);
  return { rss: kb("VmRSS") / 1024, peak: kb("VmHWM") / 1024 };
}

// The workspace's document once it is a new one with this title for which `check` (run in the
// page with `arg`) holds.
async function workspaceWhen(app, title, check, arg) {
  let page;
  await eventually(async () => {
    page = app.page.frame({ name: "main_workspace" });
    if (!page || (await page.title()) !== title) return false;
    return page.evaluate(([source, value]) => {
      if (window.jvOld) return false;
      // eslint-disable-next-line no-new-func
      return new Function("return " + source)()(value);
    }, [check.toString(), arg]);
  }, title, WAIT);
  return page;
}

const installed = (ids) => {
  if (!window.jvPainted) window.jvInstallChecks();
  return window.jvPainted(ids);
};

// --- the program ----------------------------------------------------------------------------------

const home = jorvaneHome();
console.log("building the garage...");
home.seed(garageSql());
const app = await startJorvane(home, { env: { JV_NOW: NOW }, viewport: { width: 1280, height: 900 } });
// Every document learns the checks; print commands are recorded instead of run.
await app.context.addInitScript(`window.jvInstallChecks = ${installChecks.toString()};
  (${watchPaints.toString()})();
  window.print = () => {
    const top = window.top;
    top.jvPrinted = (top.jvPrinted || []).concat([{ title: document.title, size: document.body.innerHTML.length,
      rows: document.querySelectorAll("tr").length }]);
  };`);
try {
  // The window's documents again, now with the scripts above.
  await frame(app.page, "main_navcarlist", WAIT);
  await app.page.reload();
  await frame(app.page, "main_navcarlist", WAIT);
  const list = await frame(app.page, "main_navcarlist");
  const nav = await frame(app.page, "main_navbar");
  const select = async (name) => {
    await list.locator(`td:has-text("${name}")`).first().click();
    await eventually(async () => (await list.locator("td.selected").allInnerTexts()).join(" ").includes(name), name, WAIT);
  };
  const markOld = async () => {
    const page = app.page.frame({ name: "main_workspace" });
    if (page) await page.evaluate(() => { window.jvOld = true; }).catch(() => {});
  };
  const goHome = async () => {
    await markOld();
    await nav.click("a.nav-home");
    await eventually(async () => {
      const page = app.page.frame({ name: "main_workspace" });
      return page && (await page.title()) === "Home Page" && (await page.evaluate(() => !window.jvOld && document.readyState === "complete"));
    }, "home", WAIT);
  };
  // From the home page, a click on a register's link to its latest entries painted.
  // From the press that starts it to the frame that shows what is wanted painted (see watchPaints).
  let seq = 0;
  const want = (title, ids) => app.page.evaluate(([title, ids, seq]) => {
    window.jvWant = { title, ids, seq };
    window.jvPaintedAt = 0;
    window.jvInput = 0;
  }, [title, ids, ++seq]);
  const paintedSince = async () => {
    const [input, at] = await eventually(async () => {
      const times = await app.page.evaluate(() => [window.jvInput, window.jvPaintedAt]);
      return times[0] && times[1] ? times : null;
    }, "the wanted page painted", WAIT);
    return at - input;
  };
  const open = async (link, title, ids) => {
    await goHome();
    await markOld();
    await want(title, ids);
    await nav.click(link);
    const page = await workspaceWhen(app, title, installed, ids);
    const time = await paintedSince();
    const scrolled = await page.evaluate(() => !!window.jvScrolledToNew);
    return { ms: time, page, note: scrolled ? "opened at the oldest entries: scrolled to the new entry" : "" };
  };

  const fuelIds = (car) => entriesAt(home, "FuelPurchases", "FuelPurchaseID", "FuelPurchaseDate", car, "max");
  const serviceIds = (car) => entriesAt(home, "Services", "ServiceID", "ServiceDate", car, "max");

  // A program started afresh shows the home page with All Cars selected.
  const before = memory(app.child.pid);
  console.log(`memory on the home page: VmRSS ${before.rss.toFixed(0)} MB, VmHWM ${before.peak.toFixed(0)} MB`);
  let fuelAll;
  await measure("open fuel register, All Cars (30,000)", async (i) => {
    const opened = await open("a.nav-fuel", "Fuel Register", fuelIds("%"));
    fuelAll = opened.page;
    if (i === 0) {
      const now = memory(app.child.pid);
      console.log(`memory with the All Cars fuel register open: VmRSS ${now.rss.toFixed(0)} MB, VmHWM ${now.peak.toFixed(0)} MB`);
      results.push({ name: "memory, home page (VmRSS)", value: before.rss.toFixed(0) + " MB", runs: 1 });
      results.push({ name: "memory, All Cars fuel register open (VmRSS)", value: now.rss.toFixed(0) + " MB", runs: 1 });
      results.push({ name: "memory, All Cars fuel register open (VmHWM)", value: now.peak.toFixed(0) + " MB", runs: 1 });
    }
    return opened;
  });

  // Newest to oldest, a step per frame.
  const oldest = entriesAt(home, "FuelPurchases", "FuelPurchaseID", "FuelPurchaseDate", "%", "min");
  const scroll = async (page) => page.evaluate(async ({ pages, ids, wait, limit }) => {
    const fresh = document.getElementById("new");
    let box = fresh.parentElement;
    while (box && box !== document.body &&
           !(box.scrollHeight > box.clientHeight + 1 && /(auto|scroll)/.test(getComputedStyle(box).overflowY)))
      box = box.parentElement;
    if (!box || box === document.body) box = document.scrollingElement;
    const frameOf = () => new Promise((r) => requestAnimationFrame(r));
    box.scrollTop = box.scrollHeight;
    for (let i = 0; i < 5; i++) await frameOf();
    const tasks = [];
    let observer = null;
    try {
      observer = new PerformanceObserver((l) => l.getEntries().forEach((e) => tasks.push(e.duration)));
      observer.observe({ type: "longtask" });
    } catch (e) {
      observer = null;
    }
    const oldestShown = () => ids.some((id) => {
      const row = document.getElementById(id);
      return row && window.jvShows(row);
    });
    const started = performance.now();
    let last = started, longest = 0, frames = 0, atTop = 0;
    for (;;) {
      await frameOf();
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      frames++;
      if (now - started > limit) break;
      if (box.scrollTop <= 0) {
        if (oldestShown()) break;
        atTop = atTop || now;
        if (now - atTop > wait) return { error: "the oldest entry never showed" };
      }
      box.scrollTop = Math.max(0, box.scrollTop - pages * box.clientHeight);
    }
    await new Promise((r) => setTimeout(r, 100));
    if (observer) observer.disconnect();
    return { longest, task: tasks.length ? Math.max(...tasks) : 0, frames, ms: last - started, height: box.scrollHeight,
             done: 1 - box.scrollTop / Math.max(1, box.scrollHeight - box.clientHeight) };
  }, { pages: SCROLL_PAGES, ids: oldest, wait: WAIT, limit: SCROLL_LIMIT_MS });
  const tasks = [];
  await measure("scroll All Cars fuel register, newest to oldest: longest frame", async () => {
    const run = await scroll(fuelAll);
    if (run.error) throw new Error(run.error);
    tasks.push(run.task);
    return { ms: run.longest, note: `longest task ${run.task.toFixed(0)} ms, ${run.frames} frames in ${(run.ms / 1000).toFixed(1)} s, ` +
      `${run.height} px` + (run.done < 1 ? `, stopped after ${SCROLL_LIMIT_MS / 1000} s at ${(run.done * 100).toFixed(0)}% of the way` : "") };
  }, { runs: SCROLL_RUNS, unit: "longest frame" });
  results.push({ name: "scroll All Cars fuel register: longest task", value: ms(median(tasks)), runs: tasks.length });

  // Enter on a typed entry to the saved entry and the blank new entry painted. `fill` types the
  // entry into the new row.
  const save = async (page, fill, emptied) => {
    await page.evaluate(() => {
      const fresh = document.getElementById("new");
      fresh.scrollIntoView({ block: "end" });
    });
    const field = await fill();
    const shown = await page.evaluate(() => {
      const ids = [];
      for (let row = document.getElementById("new").previousElementSibling; row && ids.length < 60; row = row.previousElementSibling)
        if (/^\d+$/.test(row.id)) ids.push(row.id);
      return ids;
    });
    await page.evaluate(() => { window.jvScrolledToNew = false; });
    await app.page.evaluate(() => { window.jvInput = 0; });
    await page.press(field, "Enter");
    await page.waitForFunction(({ shown, emptied }) => {
      const fresh = document.getElementById("new");
      if (!fresh) return false;
      if (!window.jvShows(fresh)) {
        // A register rebuilt at its oldest entries: the user goes back to the end of it.
        window.jvScrolledToNew = true;
        fresh.scrollIntoView({ block: "end" });
        return false;
      }
      const typed = fresh.querySelector(`[name="${emptied}"]`) || fresh.nextElementSibling.querySelector(`[name="${emptied}"]`);
      if (typed && typed.value !== "" && !typed.classList.contains("registerValueBoxTip")) return false;
      for (let row = fresh.previousElementSibling, n = 0; row && n < 60; row = row.previousElementSibling, n++)
        if (/^\d+$/.test(row.id) && !shown.includes(row.id)) return window.jvShows(row);
      return false;
    }, { shown, emptied }, { polling: "raf", timeout: WAIT });
    // From the key's press to the frame after the one that shows it painted.
    const at = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.timeOrigin + performance.now());
      channel.port2.postMessage(0);
    })));
    const time = at - await app.page.evaluate(() => window.jvInput);
    const scrolled = await page.evaluate(() => !!window.jvScrolledToNew);
    return { ms: time, note: scrolled ? "rebuilt at the oldest entries: scrolled to the new entry" : "" };
  };
  await measure("save one entry, All Cars fuel register (30,000)", (i) => save(fuelAll, async () => {
    const car = 'tr[id="new"] select[name="carname_select"]';
    if (await fuelAll.locator(car).count()) await fuelAll.selectOption(car, carId(0));
    await fuelAll.fill('tr[id="new"] [name="Odometer"]', String(130000 + i * 100));
    const field = 'tr[id="new"] [name="Total Cost"]';
    await fuelAll.click(field);
    await fuelAll.fill(field, String(20 + i));
    await fuelAll.evaluate(() => OnChange());
    return field;
  }, "Total Cost"), { unit: "Enter to painted" });

  await measure("open service register, All Cars (5,000)", async () => open("a.nav-service", "Service Register", serviceIds("%")));

  // Printing the All Cars service register: to the page handed to the print command.
  const printed = () => app.page.evaluate(() => (window.jvPrinted || []).length);
  const print = async (how) => {
    await workspaceWhen(app, "Service Register", installed, null);
    const count = await printed();
    const started = performance.now();
    await how();
    await eventually(async () => (await printed()) > count, "the print", WAIT);
    const time = performance.now() - started;
    const what = await app.page.evaluate(() => window.jvPrinted[window.jvPrinted.length - 1]);
    await eventually(async () => (await app.page.locator("dialog.jv-dialog[open]").count()) === 0, "the print dialog gone", WAIT);
    return { ms: time, note: `"${what.title}", ${what.rows} table rows, ${(what.size / 1e6).toFixed(2)} MB of HTML` };
  };
  await measure("print All Cars service register (navigation bar)", () => print(() => nav.click("a.nav-print")),
    { unit: "click to print preview" });
  await measure("print All Cars service register (File > Print)", () => print(async () => {
    await app.page.locator("#jv-menubar .jv-menu > button", { hasText: "File" }).click();
    await app.page.locator("#jv-menubar .jv-open li button", { hasText: /^Print\.\.\./ }).click();
  }), { unit: "click to print preview" });

  await select(carName(0));
  await measure("open fuel register, one car (3,000)", async () => open("a.nav-fuel", "Fuel Register", fuelIds(carId(0))));
  await measure("choose another car, fuel register open", async (i) => {
    // The latest entry shown is then the other car's.
    const car = i % 2 === 0 ? 1 : 0;
    const ids = fuelIds(carId(car));
    await app.page.frame({ name: "main_workspace" }).evaluate(() => { window.jvScrolledToNew = false; });
    await want("Fuel Register", ids);
    await list.locator(`td:has-text("${carName(car)}")`).first().click();
    const shown = await workspaceWhen(app, "Fuel Register", installed, ids);
    const time = await paintedSince();
    const scrolled = await shown.evaluate(() => !!window.jvScrolledToNew);
    return { ms: time, note: scrolled ? "shown at the oldest entries: scrolled to the new entry" : "" };
  });
  await select(carName(0));
  await measure("open service register, one car (500)", async () => open("a.nav-service", "Service Register", serviceIds(carId(0))));

  // One car's odometer readings: a register of 4,000.
  await markOld();
  await (await frame(app.page, "main_workspace")).evaluate(() => { location.href = "215"; });
  const readings = await workspaceWhen(app, "Odometer Register", installed, null);
  await measure("save one entry, odometer readings of one car (4,000)", (i) => save(readings, async () => {
    const field = 'tr[id="new"] [name="odometer"]';
    await readings.click(field);
    await readings.fill(field, String(200000 + i * 100));
    await readings.evaluate(() => OnChange());
    return field;
  }, "odometer"), { unit: "Enter to painted" });

  console.log("\n| measure | median | runs |\n|---|---|---|");
  for (const r of results) console.log(`| ${r.name} | ${r.value} | ${r.runs}${r.capped ? " (capped)" : ""} |`);
} finally {
  await app.close();
  home.remove();
}
