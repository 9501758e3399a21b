// Rows another program wrote that the program cannot read (a date that is the text "soon"), and
// ids that name no row. The user's garage opens without a problem report: the home page shows the
// cars, each register and its printout show the other rows, and the trace log names each row left
// out by its table, key, column and value. Completing a vendor for an entry that is not there
// answers nothing, quietly.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { answerMessages, closeAll, eventually, frame, jorvaneHome, startJorvane, typeInEntry, openRegisterPage } from "./harness.mjs";
import { DAILY, WEEKEND, garage } from "./garage.mjs";

const NOW = { JV_NOW: "2026-12-09" };

// Each register: its page, its table and the row another program dated "soon" in it.
const REGISTERS = [
  { name: "fuel", page: "175", title: "Fuel Register", table: "FuelPurchases", key: "FuelPurchaseID", date: "FuelPurchaseDate",
    print: "Fuel History", vendor: true,
    insert: (date) => `INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Distance, Volume, Cost, Fillup, Vendor)
      VALUES ('${DAILY}', ${date}, 13600, 400, 40, 68, -1, 'Shell');` },
  { name: "service", page: "186", title: "Service Register", table: "Services", key: "ServiceID", date: "ServiceDate",
    print: "Service History", vendor: true,
    insert: (date) => `INSERT INTO Services (VehicleID, ServiceDate, Vendor, Cost, Skipped) VALUES ('${DAILY}', ${date}, 'Garage', 90, 0);` },
  { name: "expense", page: "192", title: "Miscellaneous Expense Register", table: "Expenses", key: "ExpenseID", date: "ExpenseDate",
    print: "Expense History", vendor: true,
    insert: (date) => `INSERT INTO Expenses (VehicleID, ExpenseDate, Vendor, CategoryID, Cost) VALUES ('${DAILY}', ${date}, 'Car Park', 3, 12);` },
  { name: "odometer", page: "215", title: "Odometer Register", table: "OdometerValues", key: "OdometerValueID", date: "OdometerDate",
    print: "Odometer History", vendor: false,
    insert: (date) => `INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES ('${DAILY}', ${date}, 14100);` },
];

// The latest id of a register's table.
const lastId = (home, register) => home.query(`SELECT max(${register.key}) FROM ${register.table}`);

// The ids of the stored entries a register's body shows.
const shownIds = (page) => page.locator("#RegisterTBody tr[id]").evaluateAll((rows) =>
  rows.map((row) => row.id).filter((id) => /^\d+$/.test(id)).sort((a, b) => a - b));

// The ids a register of one car or of all cars ("%") should show: every row with a readable date.
function readableIds(home, register, car) {
  return home.query(`SELECT ${register.key} FROM ${register.table} WHERE VehicleID LIKE '${car}'
    AND (typeof(${register.date}) <> 'text' OR ${register.date} <> 'soon') ORDER BY ${register.key}`).split("\n").filter(Boolean);
}

const openPage = (app, register) => openRegisterPage(app, register.page, register.title);

// The car the registers show: one car's id, or "%" for all cars.
async function shownCar(page) {
  const chosen = await page.evaluate(() => document.querySelector("#CarList, select[name=CarList]")?.value ?? "%");
  return chosen && chosen !== "All" ? chosen : "%";
}

// The trace log's line naming a row left out.
const leftOut = (register, id) => new RegExp(`${register.table} row ${id} left out of [^\\n]*: its ${register.date} "soon" cannot be read`);

describe("rows another program wrote that cannot be read", () => {
  let home;
  let app;
  let boxes;
  const bad = {};
  before(async () => {
    home = jorvaneHome();
    // One unreadable row in each register before the program starts: the odometer's is read by
    // the home page's overview at start.
    home.seed(garage() + REGISTERS[2].insert(46300) + REGISTERS.map((register) => register.insert("'soon'")).join("\n"));
    for (const register of REGISTERS) bad[register.name] = lastId(home, register);
    app = await startJorvane(home, { env: NOW });
    boxes = answerMessages(app);
    await app.context.addInitScript(() => {
      window.print = () => {
        window.top.jvPrinted = (window.top.jvPrinted || []).concat([document.body.innerHTML]);
      };
    });
  });
  after(() => closeAll(app, boxes, { home }));

  test("the home page opens with both cars and their figures, the odometer row named in the log", async () => {
    const page = await frame(app.page, "main_workspace");
    await page.locator("#carlist tr.listrow").first().waitFor();
    assert.deepEqual(await page.locator("#carlist tr.listrow").evaluateAll((r) => r.map((row) => row.id)), [DAILY, WEEKEND]);
    // Daily's odometer is its reading of today, the unreadable one aside.
    const daily = await page.locator(`#carlist tr[id='${DAILY}'] > td`).allInnerTexts();
    assert.equal(daily[2].trim(), "15000.0");
    assert.deepEqual(app.problemReports, []);
    assert.match(home.traceLog(), leftOut(REGISTERS[3], bad.odometer));
    assert.doesNotMatch(home.traceLog(), /Type mismatch/);
  });

  test("each register shows its other rows and prints them; the row left out is named in the log", async () => {
    for (const register of REGISTERS) {
      const page = await openPage(app, register);
      const car = await shownCar(page);
      const expected = readableIds(home, register, car);
      assert.ok(expected.length > 0, `${register.name}: rows to show`);
      await eventually(async () => JSON.stringify(await shownIds(page)) === JSON.stringify(expected.slice(-30)),
        `the ${register.name} register's readable rows`);
      assert.ok(!(await shownIds(page)).includes(bad[register.name]), `${register.name}: the unreadable row is not shown`);
      // It takes no room either: the gaps stand for the readable entries not built, and no band
      // is left where the unreadable row would be.
      const inGaps = await page.locator("#RegisterTBody tr.registergap").evaluateAll((gaps) =>
        gaps.reduce((sum, gap) => sum + Number(gap.dataset.count), 0));
      assert.equal(inGaps, expected.length - (await shownIds(page)).length, `${register.name}: entries the gaps stand for`);
      assert.deepEqual(app.problemReports, [], register.name);
      assert.match(home.traceLog(), leftOut(register, bad[register.name]));

      // Its printout: a row per readable entry below the headings.
      const before = (await app.page.evaluate(() => window.jvPrinted || [])).length;
      await (await frame(app.page, "main_navbar")).click("a.nav-print");
      const printed = await eventually(async () => {
        const all = await app.page.evaluate(() => window.jvPrinted || []);
        return all.length > before && all[before];
      }, `the ${register.name} printout`);
      assert.match(printed, new RegExp(register.print));
      assert.equal(printed.split("<tr>").length - 1, 1 + expected.length, `${register.name}: the printed rows`);
      assert.deepEqual(app.problemReports, [], register.name);
    }
  });

  test("a row another program writes while a register is open is left out as the register is read again", async () => {
    const register = REGISTERS[0];
    let page = await openPage(app, register);
    home.query(register.insert("'later'"));
    const later = lastId(home, register);
    // A purchase typed and saved reads the register again.
    await typeInEntry(page, "new", "Odometer", "15200");
    await typeInEntry(page, "new", "Total Cost", "31");
    await page.press('tr[id="new"] [name="Total Cost"]', "Enter");
    await eventually(() => home.query("SELECT count(*) FROM FuelPurchases WHERE Odometer = 15200") === "1", "the purchase stored");
    const stored = home.query("SELECT FuelPurchaseID FROM FuelPurchases WHERE Odometer = 15200");
    await eventually(async () => (await shownIds(page)).includes(stored), "the new purchase shown");
    assert.deepEqual(app.problemReports, []);
    // Opened again, the register shows every readable purchase, the new one among them.
    page = await openPage(app, register);
    const expected = readableIds(home, register, await shownCar(page)).filter((id) => id !== later);
    await eventually(async () => JSON.stringify(await shownIds(page)) === JSON.stringify(expected.slice(-30)), "the readable purchases");
    assert.ok(expected.includes(stored));
    assert.deepEqual(app.problemReports, []);
    assert.match(home.traceLog(), new RegExp(`FuelPurchases row ${later} left out of [^\\n]*: its FuelPurchaseDate "later" cannot be read`));
  });
});

describe("ids that name no row", () => {
  let home;
  let app;
  let boxes;
  before(async () => {
    home = jorvaneHome();
    home.seed(garage() + REGISTERS.map((register) => register.insert(46000)).join("\n"));
    app = await startJorvane(home, { env: NOW });
    boxes = answerMessages(app);
  });
  after(() => closeAll(app, boxes, { home }));

  test("completing a vendor for an entry that is not there answers nothing, without a problem report", async () => {
    for (const register of REGISTERS.filter((r) => r.vendor)) {
      const page = await openPage(app, register);
      assert.equal(home.query(`SELECT count(*) FROM ${register.table} WHERE ${register.key} = 987654`), "0");
      // The answer, or a problem report (which holds the answer back until it is closed).
      let answered = false;
      const asked = page.evaluate(() => window.external.GetVendor("987654", "Ga")).then(() => { answered = true; });
      await eventually(() => answered || app.problemReports.length > 0, `${register.name}: an answer`);
      assert.deepEqual(app.problemReports, [], register.name);
      await asked;
      assert.equal(await page.locator('[id="vendorEnd_987654"], [id="vendorWhole_987654"]').count(), 0);
      // The page still completes the vendor of its new entry.
      await page.click('tr[id="new"] [name="Vendor"]');
      await page.type('tr[id="new"] [name="Vendor"]', "G");
      assert.deepEqual(app.problemReports, [], register.name);
    }
    assert.match(home.traceLog(), /No entry 987654 in the register/);
  });

  test("a vendor's latest expense another program wrote with a cost that is no number is passed over for the one before", async () => {
    // Its latest expense's cost is no number.
    home.query(`INSERT INTO Expenses (VehicleID, ExpenseDate, Vendor, CategoryID, Cost, Notes) VALUES ('${DAILY}', 46001, 'Car Park', 3, 7.5, 'bridge');
      INSERT INTO Expenses (VehicleID, ExpenseDate, Vendor, CategoryID, Cost) VALUES ('${DAILY}', 46002, 'Car Park', 3, 'lots');`);
    const page = await openPage(app, REGISTERS[2]);
    if (await page.locator('tr[id="new"] [name="carname_select"]').count())
      await page.selectOption('tr[id="new"] [name="carname_select"]', DAILY);
    // As the page asks once a completed vendor is left; the answer, or a problem report (which holds
    // the answer back until it is closed).
    let answered = false;
    const asked = page.evaluate((car) => window.external.GetLastValuesForVendor("new", car, "Car Park"), DAILY)
      .then(() => { answered = true; });
    await eventually(() => answered || app.problemReports.length > 0, "an answer");
    assert.deepEqual(app.problemReports, []);
    await asked;
    await eventually(async () => (await page.inputValue('tr[id="new"] [name="Cost"]')) === "7.50", "the cost of the readable expense");
    assert.deepEqual(app.problemReports, []);
    assert.match(home.traceLog(), /left out[^\n]*Cost "lots" cannot be read/);
  });
});
