// Two builds of jorvane side by side in one period, on a busy or shared machine: each runs on its
// own copy of the full garage (registers_garage.mjs) in headless Chromium, and every measure is
// taken on one and then on the other, in turn (the order swapped every round), so that whatever
// else the machine does falls on both alike. Measured as jorvane_registers.mjs does, in the page,
// from the user's press to the frame that shows the result:
// - opening the fuel register of one car (3,000) and the service register of one car (500), from
//   the home page;
// - saving one entry with Enter into one car's odometer readings (4,000).
// Prints the median, mean and least of each build for each measure.
//
//   JV_BEFORE_JORVANE=<other build>/mainapp/jorvane JV_BEFORE_DATA=<other build>/data \
//     cmake --build build --target bench_registers_side_by_side
// JV_JORVANE and JV_DATA name this build's program and data folder; JV_BENCH_RUNS (25) rounds.
import { eventually, frame, jorvaneHome, startJorvane } from "../tests/e2e/jorvane/harness.mjs";
import { NOW, carId, carName, entriesAt, garageSql, installChecks, watchPaints } from "./registers_garage.mjs";

const RUNS = Number(process.env.JV_BENCH_RUNS || 25);
const WAIT = 180000;
const builds = [
  { name: "before", jorvane: process.env.JV_BEFORE_JORVANE, data: process.env.JV_BEFORE_DATA },
  { name: "after", jorvane: process.env.JV_JORVANE, data: process.env.JV_DATA },
];
if (builds.some((b) => !b.jorvane || !b.data)) throw new Error("JV_BEFORE_JORVANE / JV_BEFORE_DATA name the build to compare with");

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;

// One build's program on its own garage, Car 0 chosen; the harness reads the program and data
// folder from the environment.
async function start(build, sql) {
  process.env.JV_JORVANE = build.jorvane;
  process.env.JV_DATA = build.data;
  const home = jorvaneHome();
  home.seed(sql);
  const app = await startJorvane(home, { env: { JV_NOW: NOW }, viewport: { width: 1280, height: 900 } });
  await app.context.addInitScript(`window.jvInstallChecks = ${installChecks.toString()}; (${watchPaints.toString()})();`);
  // The window's documents again, now with the scripts above.
  await frame(app.page, "main_navcarlist", WAIT);
  await app.page.reload();
  const list = await frame(app.page, "main_navcarlist", WAIT);
  const nav = await frame(app.page, "main_navbar");
  await list.locator(`td:has-text("${carName(0)}")`).first().click();
  await eventually(async () => (await list.locator("td.selected").allInnerTexts()).join(" ").includes(carName(0)), carName(0), WAIT);
  return { ...build, home, app, nav, times: {}, seq: 0, odometer: 300000 };
}

const workspace = (run) => run.app.page.frame({ name: "main_workspace" });
const settled = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The workspace is a new document with this title once the old one is marked.
async function reached(run, title) {
  await eventually(async () => {
    const page = workspace(run);
    return page && (await page.title()) === title && (await page.evaluate(() => !window.jvOld && document.readyState === "complete"));
  }, title, WAIT);
}

async function markOld(run) {
  const page = workspace(run);
  if (page) await page.evaluate(() => { window.jvOld = true; }).catch(() => {});
}

// The time the page noted from the press to the wanted page painted (see watchPaints).
async function painted(run) {
  const [input, at] = await eventually(async () => {
    const times = await run.app.page.evaluate(() => [window.jvInput, window.jvPaintedAt]);
    return times[0] && times[1] ? times : null;
  }, "the wanted page painted", WAIT);
  return at - input;
}

async function open(run, link, title, ids) {
  await markOld(run);
  await run.nav.click("a.nav-home");
  await reached(run, "Home Page");
  await settled(150);
  await markOld(run);
  await run.app.page.evaluate(([title, ids, seq]) => {
    window.jvWant = { title, ids, seq };
    window.jvPaintedAt = 0;
    window.jvInput = 0;
  }, [title, ids, ++run.seq]);
  await run.nav.click(link);
  return painted(run);
}

// Enter on a new reading, from the key's press to the saved reading and the blank new entry
// painted; the odometer register is opened first when another page shows.
async function saveReading(run) {
  let page = workspace(run);
  if (!page || (await page.title()) !== "Odometer Register") {
    await markOld(run);
    await page.evaluate(() => { location.href = "215"; });
    await reached(run, "Odometer Register");
    page = workspace(run);
  }
  await page.waitForFunction(() => !!document.getElementById("new"), null, { timeout: WAIT });
  const field = 'tr[id="new"] [name="odometer"]';
  const typed = String((run.odometer += 100));
  await page.evaluate(() => {
    if (!window.jvPainted) window.jvInstallChecks();
    document.getElementById("new").scrollIntoView({ block: "end" });
  });
  await page.click(field);
  await page.fill(field, typed);
  await page.evaluate(() => OnChange());
  await settled(150);
  await run.app.page.evaluate(() => { window.jvInput = 0; });
  await page.press(field, "Enter");
  await page.waitForFunction((typed) => {
    const fresh = document.getElementById("new");
    const field = fresh && fresh.querySelector('[name="odometer"]');
    if (!field || field.value.replace(/[^0-9]/g, "") === typed) return false;
    return [...document.querySelectorAll("tr[id]")].some((row) => row.id !== "new" && row.querySelector('[name="odometer"]') &&
      row.querySelector('[name="odometer"]').value.replace(/[^0-9]/g, "").startsWith(typed) && window.jvShows(row));
  }, typed, { polling: "raf", timeout: WAIT });
  const at = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.timeOrigin + performance.now());
    channel.port2.postMessage(0);
  })));
  return at - await run.app.page.evaluate(() => window.jvInput);
}

const latest = (run, table, id, date) => entriesAt(run.home, table, id, date, carId(0), "max");
const measures = [
  ["open fuel register, one car (3,000)", (run) => open(run, "a.nav-fuel", "Fuel Register", latest(run, "FuelPurchases", "FuelPurchaseID", "FuelPurchaseDate"))],
  ["open service register, one car (500)", (run) => open(run, "a.nav-service", "Service Register", latest(run, "Services", "ServiceID", "ServiceDate"))],
  ["save one entry, odometer readings of one car (4,000)", saveReading],
];

console.log("building the garages...");
const sql = garageSql();
const runs = [];
try {
  for (const build of builds) runs.push(await start(build, sql));
  for (let i = 0; i < RUNS; i++) {
    const order = i % 2 === 0 ? runs : [...runs].reverse();
    for (const [name, once] of measures) {
      for (const run of order) (run.times[name] ||= []).push(await once(run));
    }
    console.log(`round ${i + 1}: ` + measures.map(([name]) => `${name}: ` +
      runs.map((run) => `${run.name} ${run.times[name][i].toFixed(0)}`).join(", ")).join("; ") + " ms");
  }
  console.log("\n| measure | before: median / mean / least | after: median / mean / least | rounds |\n|---|---|---|---|");
  for (const [name] of measures) {
    const cell = (run) => [median(run.times[name]), mean(run.times[name]), Math.min(...run.times[name])].map((v) => v.toFixed(0)).join(" / ") + " ms";
    console.log(`| ${name} | ${cell(runs[0])} | ${cell(runs[1])} | ${RUNS} |`);
  }
} finally {
  for (const run of runs) {
    await run.app.close();
    run.home.remove();
  }
}
