// One save of an entry: what a save stores follows from the car, date and numbers being saved and
// from what the file holds as it is written, whatever the page showed before and whatever another
// program did meanwhile. Checked in the file the program writes.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { answerMessages, eventually, findDialog, frame, jorvaneHome, startJorvane, typeInEntry as type, windowDelivered } from "./harness.mjs";
import { day } from "./garage.mjs";

const DAILY = "{0AE50000-0000-0000-0000-00000000000A}";
const TRUCK = "{0AE50000-0000-0000-0000-00000000000B}";
// Two cars: the registers open on All Cars, with a car in every entry.
const CARS = `INSERT INTO Vehicles (VehicleID, Name, Custom, Sold, Selected) VALUES ('${DAILY}', 'Daily', -1, 0, 0);
INSERT INTO Vehicles (VehicleID, Name, Custom, Sold, Selected) VALUES ('${TRUCK}', 'Truck', -1, 0, 0);
UPDATE Prefs SET Internet = 1;
`;

// A fill-up with its reading, as the program stores one.
function fillUp(car, date, odometer, distance, vendor = "Shell") {
  return `INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Distance, Vendor, Fillup, Volume, CostPer, Cost)
  VALUES ('${car}', ${day(date)}, ${odometer}, ${distance}, '${vendor}', -1, 10, 3, 30);
INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES ('${car}', ${day(date)}, ${odometer});
`;
}

const PAGES = {
  fuel: { page: "175", title: "Fuel Register" },
  service: { page: "186", title: "Service Register" },
  expense: { page: "192", title: "Miscellaneous Expense Register" },
  odometer: { page: "215", title: "Odometer Register" },
};

async function openPage(app, name) {
  const { page: resource, title } = PAGES[name];
  const workspace = await frame(app.page, "main_workspace");
  await workspace.evaluate((page) => { location.href = page; }, resource);
  await eventually(async () => (await (await frame(app.page, "main_workspace")).title()) === title, title);
  const page = await frame(app.page, "main_workspace");
  await page.waitForSelector("#new");
  return page;
}

// A journey with the program on a file seeded with `seed`; every box it shows is answered OK and
// kept in `boxes.messages`.
async function journey(seed, body) {
  const home = jorvaneHome();
  home.seed(CARS + seed);
  const app = await startJorvane(home, { env: { JV_NOW: "2026-12-09" } });
  const boxes = answerMessages(app);
  try {
    await body({ app, home, boxes });
  } finally {
    boxes.stop();
    await app.close();
    home.remove();
  }
}

// Enter in a field of an entry, as the user ends an entry, and what the window sent handled.
async function enter(app, page, row, name) {
  await page.press(`tr[id="${row}"] [name="${name}"]`, "Enter");
  await windowDelivered(app, page);
}

// The sqlite3 shell of another program holding the file's write lock with `sql` written, until
// letGo() commits it.
async function holdWrite(home, sql) {
  const shell = spawn("sqlite3", ["-bail", home.databasePath], { stdio: ["pipe", "ignore", "pipe"] });
  let errors = "";
  shell.stderr.on("data", (data) => { errors += data; });
  const ended = new Promise((resolve) => shell.on("exit", resolve));
  shell.stdin.write(`BEGIN IMMEDIATE;\n${sql}\nSELECT 1;\n`);
  await eventually(() => {
    try {
      home.query("BEGIN IMMEDIATE; ROLLBACK;");
      return false;
    } catch {
      return true;
    }
  }, "the other program holding the file: " + errors);
  return {
    async letGo() {
      shell.stdin.end("COMMIT;\n");
      assert.equal(await ended, 0, errors);
    },
  };
}

const stored = (home, odometer) =>
  home.query(`SELECT VehicleID || '|' || IFNULL(Distance, 'none') FROM FuelPurchases WHERE Odometer = ${odometer}`);
const idOf = (home, odometer) => home.query(`SELECT FuelPurchaseID FROM FuelPurchases WHERE Odometer = ${odometer}`);

describe("a fill-up's distance is worked out from what is saved", () => {
  const cases = [
    {
      what: "the car changed after the odometer was typed (All Cars)",
      seed: fillUp(DAILY, "2026-10-01", 12000, 0) + fillUp(TRUCK, "2026-10-01", 50000, 0),
      async act({ app, page }) {
        await page.selectOption('tr[id="new"] [name="carname_select"]', DAILY);
        await type(page, "new", "date", "11/15/2026");
        await type(page, "new", "Odometer", "50300");
        await page.selectOption('tr[id="new"] [name="carname_select"]', TRUCK);
        await enter(app, page, "new", "Vendor");
      },
      odometer: 50300,
      expected: `${TRUCK}|300.0`,
    },
    {
      what: "a forgotten receipt dated between two fill-ups after its odometer was typed",
      seed: fillUp(DAILY, "2026-11-01", 12000, 0) + fillUp(DAILY, "2026-11-20", 12600, 600),
      async act({ app, page }) {
        await page.selectOption('tr[id="new"] [name="carname_select"]', DAILY);
        await type(page, "new", "Odometer", "12300");
        await type(page, "new", "date", "11/10/2026");
        await enter(app, page, "new", "Vendor");
      },
      odometer: 12300,
      expected: `${DAILY}|300.0`,
    },
    {
      what: "a stored fill-up's date moved past another one",
      seed: fillUp(DAILY, "2026-11-01", 12000, 0) + fillUp(DAILY, "2026-11-05", 12100, 100) +
        fillUp(DAILY, "2026-11-20", 12090, 90),
      async act({ app, home, page }) {
        const id = idOf(home, 12100);
        await type(page, id, "date", "11/25/2026");
        await enter(app, page, id, "Vendor");
      },
      odometer: 12100,
      expected: `${DAILY}|10.0`,
    },
    {
      what: "another program holding the lock stores a fill-up before the new one",
      seed: fillUp(DAILY, "2026-11-01", 11800, 0),
      async act({ app, home, page }) {
        await page.selectOption('tr[id="new"] [name="carname_select"]', DAILY);
        await type(page, "new", "date", "11/20/2026");
        await type(page, "new", "Odometer", "12300");
        await windowDelivered(app, page);
        const other = await holdWrite(home, fillUp(DAILY, "2026-11-10", 12000, 200, "Aral"));
        await page.press('tr[id="new"] [name="Vendor"]', "Enter");
        // The save waits for the lock; the other program commits meanwhile.
        await sleep(1000);
        await other.letGo();
        await eventually(() => stored(home, 12300) !== "", "the new fill-up stored", 30000);
      },
      odometer: 12300,
      expected: `${DAILY}|300.0`,
    },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      await journey(c.seed, async ({ app, home, boxes }) => {
        const page = await openPage(app, "fuel");
        await c.act({ app, home, page, boxes });
        await eventually(() => stored(home, c.odometer) !== "", "the fill-up stored");
        assert.equal(stored(home, c.odometer), c.expected);
        assert.equal(home.query("SELECT COUNT(*) FROM FuelPurchases WHERE Odometer = " + c.odometer), "1");
      });
    });
  }
});

test("a service without an odometer takes its estimate from the readings the save finds, told once it is stored", async () => {
  const reading = (date, odometer) =>
    `INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES ('${DAILY}', ${day(date)}, ${odometer});\n`;
  await journey(reading("2026-10-01", 11000) + reading("2026-11-01", 12000), async ({ app, home, boxes }) => {
    const page = await openPage(app, "service");
    await page.selectOption('tr[id="new"] [name="carname_select"]', DAILY);
    await type(page, "new", "date", "11/11/2026");
    await type(page, "new", "Vendor", "Jiffy");
    await windowDelivered(app, page);
    // Another program holds the file and adds a reading the day before; the save waits for it.
    const other = await holdWrite(home, reading("2026-11-10", 15000));
    await page.press('tr[id="new"] [name="Vendor"]', "Enter");
    // The program says the file is held: the save is waiting for it.
    await eventually(() => boxes.messages.some((text) => /another program is using/.test(text)), "the save waiting for the file", 30000);
    await other.letGo();
    await eventually(() => home.query("SELECT COUNT(*) FROM Services WHERE Vendor = 'Jiffy'") === "1", "the service stored", 30000);
    const odometer = Number(home.query("SELECT Odometer FROM Services WHERE Vendor = 'Jiffy'"));
    assert.ok(odometer >= 15000, `estimated from the reading the other program added: ${odometer}`);
    // The message tells the estimate stored.
    const told = await eventually(() => boxes.messages.find((text) => /with an estimate of/.test(text)), "the estimate message");
    assert.equal(Number(/estimate of ([\d,]+(?:\.\d+)?)/.exec(told)[1].replace(/,/g, "")), odometer);
  });
});

test("a choice made in the entry after leaving was answered OK is put back while the save runs: the entry is stored as it stood", async () => {
  await journey(fillUp(DAILY, "2026-11-01", 12000, 0) + fillUp(TRUCK, "2026-11-01", 50000, 0), async ({ app, home, boxes }) => {
    const page = await openPage(app, "fuel");
    const car = 'tr[id="new"] [name="carname_select"]';
    await page.selectOption(car, DAILY);
    await type(page, "new", "Odometer", "12300");
    await windowDelivered(app, page);
    // The save the answer asks for waits for the file another program holds.
    const other = await holdWrite(home, "SELECT 1;");
    await (await frame(app.page, "main_navbar")).click("a.nav-home");
    await eventually(() => boxes.messages.some((text) => /You made changes/.test(text)), "the question answered");
    await eventually(async () => (await page.locator("#EntryState").textContent()) === "leaving", "the save of the way out under way");
    await page.selectOption(car, TRUCK).catch(() => {});
    assert.equal(await page.inputValue(car), DAILY, "the choice put back");
    await other.letGo();
    await eventually(() => stored(home, 12300) !== "", "the fill-up stored", 30000);
    assert.equal(stored(home, 12300), `${DAILY}|300.0`);
    await eventually(async () => (await (await frame(app.page, "main_workspace")).title()) === "Home Page", "the home page");
  });
});

test("an edited fill-up writes only what the user changed: another program's change to its date stands", async () => {
  await journey(fillUp(DAILY, "2026-11-01", 12000, 0) + fillUp(DAILY, "2026-11-15", 12300, 300), async ({ app, home }) => {
    const page = await openPage(app, "fuel");
    const id = idOf(home, 12300);
    // Another program moves the fill-up a day on while the register shows it.
    home.query(`UPDATE FuelPurchases SET FuelPurchaseDate = ${day("2026-11-16")} WHERE FuelPurchaseID = ${id}`);
    await type(page, id, "Vendor", "Costco");
    await enter(app, page, id, "Vendor");
    await eventually(() => home.query(`SELECT Vendor FROM FuelPurchases WHERE FuelPurchaseID = ${id}`) === "Costco",
      "the new vendor stored");
    assert.equal(home.query(`SELECT CAST(FuelPurchaseDate AS INTEGER) FROM FuelPurchases WHERE FuelPurchaseID = ${id}`), String(day("2026-11-16")));
    assert.equal(home.query(`SELECT Distance FROM FuelPurchases WHERE FuelPurchaseID = ${id}`), "300.0");
  });
});

test("an edited odometer reading writes only what the user changed: another program's change to its date stands", async () => {
  await journey(`INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES ('${DAILY}', ${day("2026-11-01")}, 12000);`,
    async ({ app, home }) => {
      const page = await openPage(app, "odometer");
      const id = home.query("SELECT OdometerValueID FROM OdometerValues WHERE OdometerValue = 12000");
      home.query(`UPDATE OdometerValues SET OdometerDate = ${day("2026-11-02")} WHERE OdometerValueID = ${id}`);
      await type(page, id, "odometer", "12050");
      await enter(app, page, id, "odometer");
      await eventually(() => home.query(`SELECT OdometerValue FROM OdometerValues WHERE OdometerValueID = ${id}`) === "12050.0",
        "the new value stored");
      assert.equal(home.query(`SELECT CAST(OdometerDate AS INTEGER) FROM OdometerValues WHERE OdometerValueID = ${id}`),
        String(day("2026-11-02")));
    });
});

describe("an entry saved for a car another program deleted meanwhile", () => {
  const cases = [
    { register: "fuel", fields: [["Odometer", "1000"], ["Vendor", "Shell"]], table: "FuelPurchases" },
    { register: "service", fields: [["Odometer", "1000"], ["Vendor", "Garage"]], table: "Services" },
    { register: "expense", fields: [["Odometer", "1000"], ["Vendor", "Car Park"]], table: "Expenses", category: "1" },
    { register: "odometer", fields: [["odometer", "1000"]], table: "OdometerValues" },
  ];
  for (const c of cases) {
    test(`${c.register}: told the car is no longer in the file, nothing stored, no problem report`, async () => {
      await journey("", async ({ app, home, boxes }) => {
        const page = await openPage(app, c.register);
        await page.selectOption('tr[id="new"] [name="carname_select"]', TRUCK);
        home.query(`DELETE FROM Vehicles WHERE VehicleID = '${TRUCK}'`);
        if (c.category) await page.selectOption('tr[id="new"] [name="category"]', c.category);
        await type(page, "new", "date", "12/01/2026");
        for (const [name, text] of c.fields) await type(page, "new", name, text);
        await enter(app, page, "new", c.fields[c.fields.length - 1][0]);
        await eventually(() => boxes.messages.some((text) => /no longer in your Jorvane file/.test(text)),
          "the user told the car is gone: " + JSON.stringify(boxes.messages));
        assert.equal(home.query(`SELECT COUNT(*) FROM ${c.table} WHERE VehicleID = '${TRUCK}'`), "0");
        assert.equal(home.query(`SELECT COUNT(*) FROM OdometerValues WHERE VehicleID = '${TRUCK}'`), "0");
        // The file is free again: another program can write at once.
        home.query("BEGIN IMMEDIATE; ROLLBACK;");
      });
    });
  }
});

test("two saves of one new entry's token store one row, the second as an edit of it", async () => {
  await journey(fillUp(DAILY, "2026-11-01", 12000, 0), async ({ app, home }) => {
    const page = await openPage(app, "fuel");
    // As a save of the new entry sent twice (Enter, then the program's save as it goes).
    const save = (vendor, typed) => page.evaluate(([car, vendor, typed]) =>
      window.external.SaveFuelData("new#7", car, "11/20/2026", "12300", "", vendor, true, "10", "3", "", "", "M", "",
        typed), [DAILY, vendor, typed]);
    await save("Shell", "date,Odometer,Vendor,Volume,Cost Per");
    await save("Aral", "Vendor");
    await windowDelivered(app, page);
    assert.equal(home.query("SELECT COUNT(*) FROM FuelPurchases WHERE Odometer = 12300"), "1");
    assert.equal(home.query("SELECT Vendor || '|' || Distance || '|' || Cost FROM FuelPurchases WHERE Odometer = 12300"),
      "Aral|300.0|30.0");
  });
});

test("a click to another page that came as a save's box showed waits for the box's answer: it closes, the entry is stored, the page goes", async () => {
  const home = jorvaneHome();
  home.seed(CARS);
  const app = await startJorvane(home, { env: { JV_NOW: "2026-12-09" } });
  let other = null;
  try {
    const page = await openPage(app, "fuel");
    await page.selectOption('tr[id="new"] [name="carname_select"]', DAILY);
    await type(page, "new", "date", "11/20/2026");
    await type(page, "new", "Odometer", "12300");
    await windowDelivered(app, page);
    other = await holdWrite(home, "SELECT 1;");
    await page.press('tr[id="new"] [name="Vendor"]', "Enter");
    const busy = await findDialog(app, /another program is using your Jorvane file/i, "the save waiting for the other program");
    // The click on the navigation bar came before the box could stop it.
    const navbar = await frame(app.page, "main_navbar");
    await navbar.evaluate(() => document.querySelector("a.nav-expense").click());
    await windowDelivered(app, navbar);
    await other.letGo();
    other = null;
    await busy.click("#ButtonOK");
    await eventually(async () => (await app.page.locator("dialog.jv-dialog").count()) === 0, "the box closed");
    await eventually(() => stored(home, 12300) === `${DAILY}|none`, "the fill-up stored");
    await eventually(async () => (await (await frame(app.page, "main_workspace")).title()) === PAGES.expense.title, "the page clicked");
  } finally {
    if (other) await other.letGo().catch(() => {});
    await app.kill();
    home.remove();
  }
});
