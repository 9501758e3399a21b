// What the vehicle page and the car's boxes store, whatever the user does meanwhile and whatever
// happens to the program or its disk. A plan row the user changes is changed where it stands, so
// the next row clicked opens and takes what is typed; the Update Odometer and sale boxes keep OK
// where it is as a date message comes and goes, so a click on it counts; the car is saved whole or
// not at all (a kill at any moment, a full disk), with one message that says what happened; and
// an edit writes only what the user changed. Every check reads the database.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { dirname } from "node:path";
import { answerMessages, eventually, findDialog, frame, jorvaneHome, setReceiptDelay, startJorvane, windowDelivered } from "./harness.mjs";
import { holdWrite, locked, onSmallDisk } from "./file-trouble.mjs";

const CAR = "{5A7E0000-0000-0000-0000-00000000CA12}";
const day = (iso) => `(julianday('${iso}') - julianday('1899-12-30'))`;
const iso = (column) => `date(${column} + julianday('1899-12-30'))`;
const SEED = `INSERT INTO MaintenancePlan (MaintenancePlanID, Name, StyleID, DrivingCondition) VALUES (900, 'plan for Daily', '0', 'N');
INSERT INTO MaintenancePlanItems (MaintenancePlanItemID, MaintenancePlanID, ITEM_DESCRIPTION, ACTION_DESCRIPTION, INITIAL_MILEAGE, INITIAL_MONTH, INTERVAL_MILEAGE, INTERVAL_MONTH)
  VALUES (901, 900, 'Engine Oil', 'Replace', 0, 0, 5000, 6), (902, 900, 'Tires', 'Rotate', 7500, 0, 7500, 0);
INSERT INTO Vehicles (VehicleID, Name, Make, Model, StyleYear, Style, StyleID, Custom, DrivingCondition, Color, PurchaseDate, PurchaseOdometer, Sold, Selected, MaintenancePlanID)
  VALUES ('${CAR}', 'Daily', 'Ford', 'Focus', 2018, 'SE', 'JV000001', -1, 'N', 'Red', ${day("2020-01-10")}, 1000, 0, 0, 900);
INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue)
  VALUES ('${CAR}', ${day("2020-01-10")}, 1000), ('${CAR}', ${day("2026-06-01")}, 21000);
UPDATE Prefs SET Internet = 1;`;
const NOW = { JV_NOW: "2026-12-10" };

// The car's purchase as its row holds it, and the reading of its purchase date.
const purchase = (home) => home.query(`SELECT PurchaseOdometer || ' / ' || ifnull((SELECT group_concat(OdometerValue) FROM OdometerValues o
  WHERE o.VehicleID = v.VehicleID AND o.OdometerDate = v.PurchaseDate), 'none') FROM Vehicles v WHERE VehicleID = '${CAR}'`);
const schedules = (home) => home.query(`SELECT group_concat(ITEM_DESCRIPTION || ' ' || INITIAL_MILEAGE || '/' || INTERVAL_MILEAGE, ', ')
  FROM (SELECT * FROM MaintenancePlanItems WHERE MaintenancePlanID = (SELECT MaintenancePlanID FROM Vehicles WHERE VehicleID = '${CAR}')
  ORDER BY ITEM_DESCRIPTION)`);

async function workspace(app) {
  return frame(app.page, "main_workspace");
}

async function openCar(app) {
  await (await workspace(app)).evaluate((q) => { location.href = "177" + q; }, "?" + CAR);
  await eventually(async () => (await (await workspace(app)).title()) === "Vehicle Information Page", "the vehicle page");
  const page = await workspace(app);
  await page.waitForFunction(() => window.external);
  await eventually(async () => (await page.inputValue("#CarName")) === "Daily", "the car shown");
  return page;
}

// The purchase odometer typed over and the car saved with the page's own button; with `wait`,
// until the save and everything it told the user are over.
async function savePurchaseOdometer(page, value, { wait = false } = {}) {
  await page.click("#ShowOptionalTabs");
  await page.click("#TabPurchaseInfo");
  await page.fill("#CarInitialOdometer", value);
  await page.locator("#CarInitialOdometer").dispatchEvent("change");
  if (wait) await page.evaluate(() => SaveCar());
  else await page.click("#SaveVehicle");
}

// Runs `journey(app, boxes, page)` with the program started on the seeded garage, the car's page
// open and its boxes answered ("saved" with Make More Changes); then ends the program and the home.
// With `receiptDelay` the window takes in the program's messages that late, as on a busy machine.
async function onCarPage(home, journey, { receiptDelay, more = "" } = {}) {
  home.seed(SEED + more);
  let app;
  try {
    app = await startJorvane(home, { env: NOW, receiptDelay });
    const boxes = answerMessages(app, (text) => (/saved your changes/.test(text) ? "Cancel" : "OK"));
    await journey(app, boxes, await openCar(app));
    boxes.stop();
  } finally {
    if (app) await app.kill();
    home.remove();
  }
}

// Waits for the box that says the car is saved.
const saved = (boxes) => eventually(() => boxes.messages.some((text) => /saved your changes/.test(text)), "the car saved");

const planRow = (page, text) => page.locator("#serviceitems tbody tr", { hasText: text });
const opened = async (row) => (await row.getAttribute("class")) === "registerrowcurrent" && row.locator(".editbox").isVisible();

describe("the vehicle page's plan rows", () => {
  for (const [machine, receiptDelay] of [["a calm machine", undefined], ["a busy machine", 300]]) test(
    `on ${machine}: after one row's interval is changed, a click on the next row opens it and takes what is typed`, { timeout: 90000 }, async () => {
    await onCarPage(jorvaneHome(), async (app, boxes, page) => {
      await page.click("#TabPlan");
      const oil = planRow(page, "Engine Oil");
      const tires = planRow(page, "Tires");
      await oil.locator("td").first().click();
      await eventually(() => opened(oil), "the oil row open");
      await oil.locator("[name=InputIntervalDistance]").fill("6000");
      // The next row clicked at once, as a person does: it opens, and the oil row takes its change.
      await tires.locator("td").first().click();
      await eventually(() => opened(tires), "the tires row open after the click");
      assert.match(await oil.innerText(), /every 6,?000 miles/);
      // The cursor stands in its first field; what is typed there replaces the schedule's 7500.
      assert.equal(await tires.locator("[name=InputInitialDistance]").evaluate((input) => input === document.activeElement), true);
      await app.page.keyboard.press("Control+A");
      await app.page.keyboard.type("9000");
      await app.page.keyboard.press("Enter");
      await eventually(async () => /at 9,?000 miles/.test(await tires.innerText()), "the tires' first service at 9000");
      await page.click("#SaveVehicle");
      await saved(boxes);
      assert.equal(schedules(app.home), "Engine Oil 0/6000, Tires 9000/7500");
    }, { receiptDelay });
  });

  test("two items of one name each keep a row of their own: the second one's change is its own", { timeout: 90000 }, async () => {
    // The user made an item like one the plan has.
    const more = `INSERT INTO MaintenancePlanItems (MaintenancePlanItemID, MaintenancePlanID, ITEM_DESCRIPTION, ACTION_DESCRIPTION,
      INITIAL_MILEAGE, INITIAL_MONTH, INTERVAL_MILEAGE, INTERVAL_MONTH) VALUES (903, 900, 'Engine Oil', 'Replace', 0, 0, 8000, 12);`;
    await onCarPage(jorvaneHome(), async (app, boxes, page) => {
      await page.click("#TabPlan");
      const rows = planRow(page, "Engine Oil");
      assert.equal(await rows.count(), 2);
      const ids = await rows.evaluateAll((all) => all.map((row) => row.id));
      assert.notEqual(ids[0], ids[1], "each row has its own key");
      const second = page.locator(`[id="${ids[1]}"]`);
      const every = /every ([\d,]+) miles/.exec(await second.innerText())[1].replace(/,/g, "");
      await second.locator("td").first().click();
      await eventually(() => opened(second), "the second oil row open");
      await second.locator("[name=InputIntervalDistance]").fill("6000");
      await second.locator("[name=InputIntervalDistance]").press("Enter");
      await eventually(async () => /every 6,?000 miles/.test(await second.innerText()), "the second row changed");
      await page.click("#SaveVehicle");
      await saved(boxes);
      const intervals = app.home.query("SELECT group_concat(MaintenancePlanItemID || ':' || INTERVAL_MILEAGE, ' ') FROM " +
        "(SELECT * FROM MaintenancePlanItems WHERE ITEM_DESCRIPTION = 'Engine Oil' ORDER BY MaintenancePlanItemID)");
      // The other one keeps its interval.
      const other = every === "8000" ? "901:5000 903:6000" : "901:6000 903:8000";
      assert.equal(intervals, other);
    }, { more });
  });
});

describe("the Update Odometer and sale boxes", () => {
  test("OK stays where it is as a date message comes and goes: a corrected date and a click on OK are stored", { timeout: 90000 }, async () => {
    const home = jorvaneHome();
    home.seed(SEED);
    let app;
    try {
      app = await startJorvane(home, { env: NOW });
      await eventually(async () => (await (await workspace(app)).title()) === "Home Page", "the home page");
      const boxes = [
        ["UpdateOdometer", /odometer reading and the date/, "Date", "Odometer", "43500",
          () => home.query(`SELECT count(*) FROM OdometerValues WHERE VehicleID = '${CAR}' AND OdometerValue = 43500`) === "1"],
        ["OpenSoldCarDlg", /details of the sale/, "SoldDate", "SoldPrice", "5000",
          () => home.query(`SELECT Sold || ' ' || SoldPrice FROM Vehicles WHERE VehicleID = '${CAR}'`) === "-1 5000.0"],
      ];
      for (const [method, title, date, other, value, stored] of boxes) {
        await (await workspace(app)).evaluate(([name, id]) => { window.external[name](id); }, [method, CAR]);
        const box = await findDialog(app, title, "the box of " + method);
        const ok = async () => JSON.stringify(await box.locator("#ButtonOK").boundingBox());
        const where = await ok();
        await box.fill("#" + other, value);
        await box.fill("#" + date, "12/11/2026");
        await box.press("#" + date, "Tab");
        await eventually(async () => /not after today/.test(await box.locator("#DateMessage").innerText()), method + ": the date pointed out");
        assert.equal(await ok(), where, method + ": OK stays where it was as the message shows");
        // The date corrected, and OK clicked straight away: the message goes as the date is left.
        await box.fill("#" + date, "12/01/2026");
        await box.click("#ButtonOK");
        await eventually(stored, method + ": stored with the corrected date");
        await eventually(async () => (await app.page.locator("dialog.jv-dialog").count()) === 0, method + ": the box closed");
      }
    } finally {
      if (app) await app.kill();
      home.remove();
    }
  });

  test("what is typed as a box appears is what it shows and stores, however late the program's own values reach the window", { timeout: 90000 }, async () => {
    const home = jorvaneHome();
    home.seed(SEED);
    let app;
    try {
      app = await startJorvane(home, { env: NOW, receiptDelay: 0 });
      await eventually(async () => (await (await workspace(app)).title()) === "Home Page", "the home page");
      const boxes = [
        ["UpdateOdometer", /odometer reading and the date/, "Date", "Odometer", "43500",
          `SELECT ${iso("OdometerDate")} || ' ' || OdometerValue FROM OdometerValues WHERE VehicleID = '${CAR}' AND OdometerValue = 43500`, "2026-12-01 43500.0"],
        ["OpenSoldCarDlg", /details of the sale/, "SoldDate", "SoldPrice", "5000",
          `SELECT ${iso("SoldDate")} || ' ' || SoldPrice FROM Vehicles WHERE VehicleID = '${CAR}' AND Sold = -1`, "2026-12-01 5000.0"],
      ];
      for (const [method, title, date, other, value, query, stored] of boxes) {
        // The program's messages reach the window late: the user types as soon as the box shows.
        await setReceiptDelay(app, 1500);
        await (await workspace(app)).evaluate(([name, id]) => { window.external[name](id); }, [method, CAR]);
        const box = await findDialog(app, title, "the box of " + method);
        await box.fill("#" + date, "12/01/2026");
        await box.press("#" + date, "Tab");
        await box.fill("#" + other, value);
        await box.press("#" + other, "Tab");
        // Everything the program sent by now has reached the window.
        await windowDelivered(app, box);
        assert.deepEqual([await box.inputValue("#" + date), await box.inputValue("#" + other)], ["12/01/2026", value],
          method + ": the box shows what was typed");
        await setReceiptDelay(app, 0);
        await box.click("#ButtonOK");
        await eventually(() => home.query(query) === stored, method + ": stored as typed");
        await eventually(async () => (await app.page.locator("dialog.jv-dialog").count()) === 0, method + ": the box closed");
      }
    } finally {
      if (app) await app.kill();
      home.remove();
    }
  });
});

describe("the Update Odometer box and another program", () => {
  test("a reading the other program stores while OK waits for the file is checked against: told, stored once", { timeout: 90000 }, async () => {
    const home = jorvaneHome();
    home.seed(SEED);
    const count = () => home.query(`SELECT count(*) FROM OdometerValues WHERE VehicleID = '${CAR}' AND OdometerValue = 43500`);
    let app;
    let other;
    try {
      app = await startJorvane(home, { env: NOW });
      await eventually(async () => (await (await workspace(app)).title()) === "Home Page", "the home page");
      await (await workspace(app)).evaluate((id) => { window.external.UpdateOdometer(id); }, CAR);
      const box = await findDialog(app, /odometer reading and the date/, "the Update Odometer box");
      other = await holdWrite(home.databasePath,
        `INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES ('${CAR}', ${day("2026-11-30")}, 43500);`);
      await box.fill("#Date", "12/01/2026");
      await box.fill("#Odometer", "43500");
      await box.click("#ButtonOK");
      const busy = await findDialog(app, /another program is using your Jorvane file/i, "the save waiting for the other program");
      await other.letGo();
      other = null;
      await busy.click("#ButtonOK");
      await eventually(async () => (await box.locator("#message").innerText()).trim() === "This car already has a reading of 43500.",
        "the box saying the car has the reading");
      assert.equal(count(), "1");
    } finally {
      if (other) other.kill();
      if (app) await app.kill();
      home.remove();
    }
  });
});

describe("a car another program deletes while a save waits for the file", () => {
  // Each way to store something for the car: what the user does, and what was stored for the car.
  const ways = [
    ["the vehicle page's save", async (app) => {
      const page = await openCar(app);
      await savePurchaseOdometer(page, "1500");
    }],
    ["the Update Odometer box", async (app) => {
      await (await workspace(app)).evaluate((id) => { window.external.UpdateOdometer(id); }, CAR);
      const box = await findDialog(app, /odometer reading and the date/, "the Update Odometer box");
      await box.fill("#Date", "12/01/2026");
      await box.fill("#Odometer", "43500");
      await box.click("#ButtonOK");
    }],
    ["the sale box", async (app) => {
      await (await workspace(app)).evaluate((id) => { window.external.OpenSoldCarDlg(id); }, CAR);
      const box = await findDialog(app, /details of the sale/, "the sale box");
      await box.fill("#SoldDate", "12/01/2026");
      await box.fill("#SoldPrice", "5000");
      await box.click("#ButtonOK");
    }],
  ];
  for (const [way, act] of ways) test(`${way}: the user is told the car is gone, and nothing is stored for it`, { timeout: 90000 }, async () => {
    const home = jorvaneHome();
    home.seed(SEED);
    let app;
    let other;
    try {
      app = await startJorvane(home, { env: NOW });
      await eventually(async () => (await (await workspace(app)).title()) === "Home Page", "the home page");
      other = await holdWrite(home.databasePath,
        `DELETE FROM OdometerValues WHERE VehicleID = '${CAR}'; DELETE FROM Vehicles WHERE VehicleID = '${CAR}';`);
      await act(app);
      await findDialog(app, /another program is using your Jorvane file/i, "the save waiting for the other program");
      await other.letGo();
      other = null;
      // Retry, and every message after it answered.
      const boxes = answerMessages(app);
      const told = () => boxes.messages.filter((text) => !/another program is using/.test(text));
      await eventually(() => told().length > 0, "the user told");
      await eventually(async () => (await app.page.locator("dialog.jv-dialog").count()) === 0, "every box closed");
      boxes.stop();
      assert.deepEqual(told(), ["This vehicle is no longer in your Jorvane file: another program may have deleted it."]);
      assert.equal(home.query(`SELECT (SELECT count(*) FROM Vehicles) || ' ' || (SELECT count(*) FROM OdometerValues)`), "0 0");
    } finally {
      if (other) other.kill();
      if (app) await app.kill();
      home.remove();
    }
  });
});

describe("the vehicle page's save is whole", () => {
  // A delete of a reading that takes its time, so that the save can be stopped half way.
  const SLOW = `CREATE TABLE SlowFiller (x INTEGER);
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 600) INSERT INTO SlowFiller SELECT x FROM n;
CREATE TRIGGER SlowReadingDelete AFTER DELETE ON OdometerValues BEGIN
  SELECT count(*) FROM SlowFiller a, SlowFiller b, SlowFiller c WHERE a.x + b.x + c.x > 0;
END;`;

  test("killed while it writes: the car and its purchase reading agree, and saving again stores both", { timeout: 120000 }, async () => {
    const home = jorvaneHome();
    home.seed(SEED + SLOW);
    let app;
    try {
      app = await startJorvane(home, { env: NOW });
      const page = await openCar(app);
      await savePurchaseOdometer(page, "1500");
      await eventually(() => locked(home.databasePath), "the save writing", 30000);
      app.child.kill("SIGKILL");
      await app.exited;
      await app.kill({ check: false });
      app = null;
      home.query("DROP TRIGGER SlowReadingDelete");
      assert.match(purchase(home), /^(1000\.0 \/ 1000\.0|1500\.0 \/ 1500\.0)$/, "the car and its purchase reading agree");

      // Started again: the page shows what the file holds; saving 1500 stores the car and its reading.
      app = await startJorvane(home, { env: NOW });
      const boxes = answerMessages(app, (text) => (/saved your changes/.test(text) ? "Cancel" : "OK"));
      const again = await openCar(app);
      await savePurchaseOdometer(again, "1500");
      await saved(boxes);
      assert.equal(purchase(home), "1500.0 / 1500.0");
      boxes.stop();
    } finally {
      if (app) await app.kill({ check: false });
      home.remove();
    }
  });

  test("the disk full while it writes: one message that nothing was saved, the file as before; with room again it stores it all", { timeout: 120000 }, async (t) => {
    const home = jorvaneHome();
    await onSmallDisk(t, home, dirname(home.databasePath), "8m", async (disk, held) => {
      home.seed(SEED + SLOW);
      const app = held.app = await startJorvane(home, { env: NOW });
      const boxes = answerMessages(app, (text) => (/saved your changes/.test(text) ? "Cancel" : "OK"));
      const page = await openCar(app);
      const saving = savePurchaseOdometer(page, "1500", { wait: true });
      await eventually(() => locked(home.databasePath), "the save writing", 30000);
      disk.fill();
      await saving;
      assert.equal(boxes.messages.length, 1, boxes.messages.join("\n---\n"));
      assert.match(boxes.messages[0], /the disk that holds your Jorvane file is full[^]*Nothing was saved/);
      assert.equal(await page.locator("#DirtyFlag").innerText(), "true", "the changes kept on the page");
      assert.equal(purchase(home), "1000.0 / 1000.0");

      disk.free();
      home.query("DROP TRIGGER SlowReadingDelete");
      await page.click("#SaveVehicle");
      await saved(boxes);
      assert.equal(purchase(home), "1500.0 / 1500.0");
      boxes.stop();
    });
  });

  test("an edit writes only what the user changed: another program's change to other fields stands", { timeout: 90000 }, async () => {
    const home = jorvaneHome();
    await onCarPage(home, async (app, boxes, page) => {
      // Another program changes the colour and the notes while the page is open.
      home.query(`UPDATE Vehicles SET Color = 'Blue', Notes = 'from the other program' WHERE VehicleID = '${CAR}'`);
      await savePurchaseOdometer(page, "1500");
      await saved(boxes);
      assert.equal(purchase(home), "1500.0 / 1500.0");
      assert.equal(home.query(`SELECT Color || ' | ' || Notes || ' | ' || ${iso("PurchaseDate")} FROM Vehicles WHERE VehicleID = '${CAR}'`),
        "Blue | from the other program | 2020-01-10");
    });
  });
});
