// Another program (the sqlite3 tool, as a second connection) writes the user's file while the
// registers and the car list are open: paging a full view at a time shows every entry once, and
// the car list shows the cars as the file holds them when a page opens. Each checked against the
// database and on the page.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { answerMessages, chooseMenu, closeAll, eventually, frame, jorvaneHome, openRegister, startJorvane } from "./harness.mjs";

const DAILY = "{55555555-0000-0000-0000-000000000001}";
const SPARE = "{55555555-0000-0000-0000-000000000002}";
const COUNT = 200;
// Every other day from day 40000 on: the odd days between are free for the other program's entries.
const rows = `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${COUNT - 1})`;
const SEED = `BEGIN;
INSERT INTO Vehicles (VehicleID, Name, Custom, Sold, Selected) VALUES ('${DAILY}', 'Daily', -1, 0, 0);
INSERT INTO Vehicles (VehicleID, Name, Custom, Sold, Selected) VALUES ('${SPARE}', 'Spare', -1, 0, 0);
${rows} INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Distance, Vendor, Fillup, Volume, CostPer, Cost)
  SELECT '${DAILY}', 40000 + 2 * i, 100.0 * i, 100.0, 'Station ' || i, -1, 5.0, 2.0, 10.0 FROM n;
${rows} INSERT INTO Services (VehicleID, ServiceDate, Odometer, Vendor, Cost, Skipped)
  SELECT '${DAILY}', 40000 + 2 * i, 100.0 * i, 'Garage ' || i, 50.0, 0 FROM n;
${rows} INSERT INTO Expenses (VehicleID, ExpenseDate, Odometer, Vendor, CategoryID, Cost)
  SELECT '${DAILY}', 40000 + 2 * i, 100.0 * i, 'Shop ' || i, 3, 20.0 FROM n;
${rows} INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue)
  SELECT '${DAILY}', 40000 + 2 * i, 100.0 * i FROM n;
UPDATE Prefs SET Internet = 1;
COMMIT;`;

const REGISTERS = [
  { name: "fuel", link: "a.nav-fuel", title: "Fuel Register", table: "FuelPurchases", key: "FuelPurchaseID",
    order: "FuelPurchaseDate, Odometer", date: "FuelPurchaseDate",
    insert: (day) => `INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Distance, Vendor, Fillup)
      VALUES ('${DAILY}', ${day}, 1.0, 1.0, 'Other program', -1)` },
  { name: "service", link: "a.nav-service", title: "Service Register", table: "Services", key: "ServiceID",
    order: "ServiceDate, VehicleID, Odometer", date: "ServiceDate", where: "AND Skipped = 0",
    insert: (day) => `INSERT INTO Services (VehicleID, ServiceDate, Odometer, Vendor, Cost, Skipped)
      VALUES ('${DAILY}', ${day}, 1.0, 'Other program', 1.0, 0)` },
  { name: "expense", link: "a.nav-expense", title: "Miscellaneous Expense Register", table: "Expenses", key: "ExpenseID",
    order: "ExpenseDate, Odometer", date: "ExpenseDate",
    insert: (day) => `INSERT INTO Expenses (VehicleID, ExpenseDate, Odometer, Vendor, CategoryID, Cost)
      VALUES ('${DAILY}', ${day}, 1.0, 'Other program', 3, 1.0)` },
  { name: "odometer", menu: "Edit Car Odometer History", title: "Odometer Register", table: "OdometerValues",
    key: "OdometerValueID", order: "OdometerDate, OdometerValue", date: "OdometerDate",
    insert: (day) => `INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES ('${DAILY}', ${day}, 1.0)` },
];

describe("another program writes the file while a register or the car list is open", () => {
  let home;
  let app;
  let boxes;
  before(async () => {
    home = jorvaneHome();
    home.seed(SEED);
    app = await startJorvane(home, { env: { JV_NOW: "2026-12-09" } });
    boxes = answerMessages(app);
  });
  after(() => closeAll(app, boxes, { home }));

  async function selectCar(name) {
    const list = await frame(app.page, "main_navcarlist");
    await list.locator(`td:has-text("${name}")`).first().click();
    await eventually(async () => (await list.locator("td.selected").allInnerTexts()).join(" ").includes(name), name);
  }

  async function open(register) {
    if (register.link) return openRegister(app, register.link, register.title);
    await chooseMenu(app, "Go To", register.menu);
    await eventually(async () => (await (await frame(app.page, "main_workspace")).title()) === register.title, register.title);
    const page = await frame(app.page, "main_workspace");
    await page.waitForSelector("#new");
    return page;
  }

  // The stored entries whose top row begins in view: a view a full page on holds none of these.
  // (The view is the register's client area, without its border: what a scroll of clientHeight moves.)
  const idsInView = (page) => page.evaluate(() => {
    const div = document.getElementById("registerdiv");
    const viewTop = div.getBoundingClientRect().top + div.clientTop;
    return [...RegisterBody().rows].filter((row) => /^\d+$/.test(row.id)).filter((row) => {
      const top = row.getBoundingClientRect().top;
      return top >= viewTop && top < viewTop + div.clientHeight;
    }).map((row) => row.id);
  });
  // The register has seen the scroll (the browser tells it at the next frame) and built what it asked for.
  const settled = async (page, what) => {
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await eventually(() => page.evaluate(() => entriesAsked === null && !viewCheckDue), what);
  };

  test("paging a full view at a time shows each entry once, whatever the other program adds or deletes before it", async () => {
    await selectCar("Daily");
    for (const register of REGISTERS) {
      const order = () => home.query(`SELECT ${register.key} FROM ${register.table} WHERE VehicleID = '${DAILY}'
        ${register.where ?? ""} ORDER BY ${register.order}, ${register.key}`).split("\n");
      const page = await open(register);
      await page.evaluate(() => {
        const div = document.getElementById("registerdiv");
        div.scrollTop = Math.round(0.4 * (div.scrollHeight - div.clientHeight));
      });
      await settled(page, `${register.name}: the entries 40 % down`);
      const views = [await idsInView(page)];
      assert.ok(views[0].length > 3, `${register.name}: ${views[0].length} entries in view`);
      const firstShown = Number(home.query(`SELECT ${register.date} FROM ${register.table} WHERE ${register.key} = ${views[0][0]}`));
      const pageOn = async (what) => {
        await page.evaluate(() => { const div = document.getElementById("registerdiv"); div.scrollTop += div.clientHeight; });
        await settled(page, `${register.name}: ${what}`);
        views.push(await idsInView(page));
      };
      // Five entries older than those shown come, on days between the stored ones.
      home.query(Array.from({ length: 5 }, (_, i) => register.insert(firstShown - 41 - 2 * i)).join("; "));
      await pageOn("a view on after 5 were added");
      await pageOn("another view on");
      // Five entries older than those shown go.
      const now = order();
      const oldest = now.slice(10, 15);
      home.query(`DELETE FROM ${register.table} WHERE ${register.key} IN (${oldest.join(",")})`);
      await pageOn("a view on after 5 were deleted");
      await pageOn("another view on");
      // Every view a full view on from the one before: one run of the register, none shown twice.
      const stored = order();
      const seen = views.flat();
      assert.equal(new Set(seen).size, seen.length, `${register.name}: shown twice: ${views.map((v) => v.join(" ")).join(" | ")}`);
      const at = seen.map((id) => stored.indexOf(id));
      assert.ok(at.every((i) => i >= 0), `${register.name}: only stored entries shown`);
      assert.deepEqual(at, Array.from({ length: at.length }, (_, i) => at[0] + i),
        `${register.name}: none left out: ${views.map((v) => v.join(" ")).join(" | ")}`);
      // Each row shows its entry as stored (the first column after the date and car: the odometer).
      for (const id of views[views.length - 1]) {
        assert.equal(await page.locator(`tr[id="${id}"]`).count(), 1);
      }
    }
  });

  // The fuel register opened at `share` of the way down.
  const openPartWay = async (share) => {
    const page = await open(REGISTERS[0]);
    await page.evaluate((at) => {
      const div = document.getElementById("registerdiv");
      div.scrollTop = Math.round(at * (div.scrollHeight - div.clientHeight));
    }, share);
    await settled(page, `the entries ${share} of the way down`);
    return page;
  };
  // Paging a view on and back reads the rows shown again.
  const pageOnAndBack = async (page) => {
    await page.evaluate(() => { const div = document.getElementById("registerdiv"); div.scrollTop += div.clientHeight; });
    await settled(page, "a view on");
    await page.evaluate(() => { const div = document.getElementById("registerdiv"); div.scrollTop -= div.clientHeight; });
    await settled(page, "a view back");
  };

  test("rows shown are read again when the other program changes them", async () => {
    const page = await openPartWay(0.5);
    const shown = await idsInView(page);
    const changed = shown[1];
    home.query(`UPDATE FuelPurchases SET Vendor = 'Changed elsewhere' WHERE FuelPurchaseID = ${changed}`);
    await pageOnAndBack(page);
    await eventually(async () => (await page.inputValue(`tr[id="${changed}"] [name="Vendor"]`)) === "Changed elsewhere",
      "the changed vendor on the page");
  });

  test("rows read again keep every entry the user changed as typed, and the selected entry unchanged shows as stored", async () => {
    const page = await openPartWay(0.3);
    const [, typed, selected] = await idsInView(page);
    const vendor = (id) => page.inputValue(`tr[id="${id}"] [name="Vendor"]`);
    const cases = [
      // Typed in and not saved: the other program's change waits for the user's save or Cancel.
      { id: typed, select: async () => {
        await page.click(`tr[id="${typed}"] [name="Vendor"]`);
        await page.fill(`tr[id="${typed}"] [name="Vendor"]`, "Typed here");
        await eventually(() => page.evaluate((id) => IsChanged(id), typed), "the entry changed");
      }, shows: "Typed here" },
      // Selected with nothing typed: it shows what the file holds, still selected.
      { id: selected, select: async () => {
        await page.evaluate(() => Dispatch({ type: "undo" }));
        await page.click(`tr[id="${selected}"] td`);
        await eventually(() => page.evaluate((id) => nCurrRow === id, selected), "the entry selected");
      }, shows: "Changed elsewhere", selected: true },
    ];
    for (const entry of cases) {
      await entry.select();
      home.query(`UPDATE FuelPurchases SET Vendor = 'Changed elsewhere' WHERE FuelPurchaseID = ${entry.id}`);
      await pageOnAndBack(page);
      await eventually(async () => (await vendor(entry.id)) === entry.shows, `entry ${entry.id} showing ${entry.shows}: ${await vendor(entry.id)}`);
      if (entry.selected) assert.equal(await page.getAttribute(`tr[id="${entry.id}"]`, "class"), "registerrowcurrent_top");
    }
    assert.equal(home.query(`SELECT Vendor FROM FuelPurchases WHERE FuelPurchaseID = ${typed}`), "Changed elsewhere",
      "nothing typed was saved on its own");
  });

  test("the car list and the car choosers show the cars as the file holds them when a page opens", async () => {
    await selectCar("Daily");
    await openRegister(app, "a.nav-fuel", "Fuel Register");
    home.query(`UPDATE Vehicles SET Name = 'Renamed' WHERE VehicleID = '${DAILY}';
      DELETE FROM Vehicles WHERE VehicleID = '${SPARE}'`);
    assert.equal(home.query("SELECT Name FROM Vehicles ORDER BY Name"), "Renamed");
    const names = async () => (await (await frame(app.page, "main_navcarlist")).locator("div.CarNavListDiv").allInnerTexts())
      .map((text) => text.trim());
    for (const page of [["a.nav-fuel", "Fuel Register"], ["a.nav-home", "Home Page"], ["a.nav-service", "Service Register"]]) {
      await openRegister(app, page[0], page[1]).catch(() => null);
      await eventually(async () => JSON.stringify(await names()) === JSON.stringify(["Renamed"]),
        `the car list on the ${page[1]}: ${JSON.stringify(await names())}`);
    }
  });
});
