// The entry being edited in a register, on a busy machine (the window getting the program's
// messages late): Enter then Home stores the entry once and nothing else; typing in a second entry
// while the first is saved or asked about is kept and asked about; the keys typed right after Enter
// go to the next entry, never into the one just saved; a date the register does not take is told
// once. Each case is checked in the database.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { answerMessages, chooseMenu, closeAll, eventually, frame, jorvaneHome, openRegister, setReceiptDelay, startJorvane, typeInEntry, typingSent, windowDelivered } from "./harness.mjs";

const CAR = "{E0E0E0E0-0000-0000-0000-000000000001}";
// Two stored fill-ups and two stored services; today is 12/09/2026 (46365).
const SEED = `INSERT INTO Vehicles (VehicleID, Name, Custom, Sold, Selected) VALUES ('${CAR}', 'Daily', -1, 0, 0);
INSERT INTO FuelPurchases (FuelPurchaseID, VehicleID, FuelPurchaseDate, Odometer, Distance, Vendor, Fillup, Volume, CostPer, Cost)
  VALUES (1, '${CAR}', 46000, 12000, 300, 'Shell', -1, 10.5, 3.199, 33.59), (2, '${CAR}', 46010, 12300, 300, 'Esso', -1, 10, 3, 30);
INSERT INTO Services (ServiceID, VehicleID, ServiceDate, Odometer, Vendor, ServiceMemo, Cost, Skipped)
  VALUES (1, '${CAR}', 46000, 12000, 'Garage', 'Oil', 40, 0), (2, '${CAR}', 46010, 12300, 'Dealer', 'Brakes', 90, 0);
INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES ('${CAR}', 46000, 12000);
UPDATE Prefs SET Internet = 1;`;
const QUESTION = "You made changes to the current entry. Press OK to save changes or Cancel to discard changes.";
const DELAY = 150;

const REGISTERS = [
  { name: "fuel", link: "a.nav-fuel", title: "Fuel Register", table: "FuelPurchases", id: "FuelPurchaseID", menu: "Fuel Register" },
  { name: "service", link: "a.nav-service", title: "Service Register", table: "Services", id: "ServiceID", menu: "Service Register" },
];

// The ways home: the navigation bar's Home and the Go To menu's.
const WAYS_HOME = [
  { name: "Home in the navigation bar", go: async (app) => (await frame(app.page, "main_navbar")).click("a.nav-home") },
  { name: "Go To > Jorvane Homepage", go: (app) => chooseMenu(app, "Go To", "Jorvane Homepage") },
];

// The ways out of a register that take the user to another page: another register among them.
const WAYS_OUT = [
  ...WAYS_HOME.map((way) => ({ ...way, to: "Home Page" })),
  { name: "the expense register", go: async (app) => (await frame(app.page, "main_navbar")).click("a.nav-expense"),
    to: "Miscellaneous Expense Register" },
];
// How late the window gets the program's messages while the page is left: long enough for the
// user to type in the old page once the question is answered.
const LATE = 2000;

async function title(app) {
  return (await frame(app.page, "main_workspace")).title().catch(() => "");
}

async function atHome(app) {
  await eventually(async () => (await title(app)) === "Home Page", "the home page", 20000);
  await eventually(async () => (await app.page.locator("dialog.jv-dialog").count()) === 0, "no box left", 20000);
}

describe("the entry being edited, on a busy machine", () => {
  let home;
  let app;
  let boxes;
  before(async () => {
    home = jorvaneHome();
    home.seed(SEED);
    app = await startJorvane(home, { env: { JV_NOW: "2026-12-09" }, receiptDelay: 0 });
    boxes = answerMessages(app);
  });
  after(() => closeAll(app, boxes, { home }));

  // Home, whatever the last case left: an entry still typed is discarded.
  async function homeDiscarding() {
    boxes.stop();
    boxes = answerMessages(app, (text) => (text === QUESTION ? "Cancel" : "OK"));
    try {
      if ((await title(app)) !== "Home Page") await (await frame(app.page, "main_navbar")).click("a.nav-home");
      await atHome(app);
    } finally {
      boxes.stop();
      boxes = answerMessages(app);
    }
  }
  const open = async (register) => {
    await homeDiscarding();
    return openRegister(app, register.link, register.title);
  };

  const count = (register, where = "1") => home.query(`SELECT COUNT(*) FROM ${register.table} WHERE ${where}`);
  const messagesSince = (seen) => boxes.messages.slice(seen);

  for (const register of REGISTERS) {
    for (const way of WAYS_HOME) {
      test(`${register.name}: Enter then ${way.name} at once stores the entry once and no blank entry`, async () => {
        const page = await open(register);
        const before = Number(count(register));
        const vendor = `Quick ${register.name} ${way.name.length}`;
        await typeInEntry(page, "new", "Odometer", "12600");
        await page.click('tr[id="new"] [name="Vendor"]');
        await app.page.keyboard.type(vendor);
        const seen = boxes.messages.length;
        await setReceiptDelay(app, DELAY);
        try {
          await app.page.keyboard.press("Enter");
          await way.go(app);
          await atHome(app);
        } finally {
          await setReceiptDelay(app, 0);
        }
        assert.equal(count(register, `Vendor = '${vendor}'`), "1", "the entry stored once");
        assert.equal(Number(count(register)), before + 1, "nothing else stored");
        assert.deepEqual(messagesSince(seen), [], "nothing asked: the entry was saved");
      });
    }

    test(`${register.name}: a changed entry, another clicked and typed in before the question shows, then Home: both kept`, async () => {
      const page = await open(register);
      const seen = boxes.messages.length;
      await page.click('tr[id="1"] [name="Vendor"]');
      await app.page.keyboard.press("Control+a");
      await app.page.keyboard.type("First changed");
      await setReceiptDelay(app, DELAY);
      try {
        // The click on the second entry asks about the first; the typing comes before the question.
        await page.click('tr[id="2"] [name="Vendor"]');
        await app.page.keyboard.press("Control+a");
        await app.page.keyboard.type("Second typed");
        await typingSent(app);
        await (await frame(app.page, "main_navbar")).click("a.nav-home");
        await atHome(app);
      } finally {
        await setReceiptDelay(app, 0);
      }
      assert.equal(home.query(`SELECT Vendor FROM ${register.table} WHERE ${register.id} = 1`), "First changed");
      assert.equal(home.query(`SELECT Vendor FROM ${register.table} WHERE ${register.id} = 2`), "Second typed");
      assert.ok(messagesSince(seen).length >= 1 && messagesSince(seen).every((text) => text === QUESTION),
        JSON.stringify(messagesSince(seen)));
      // Put back for the next case.
      home.query(`UPDATE ${register.table} SET Vendor = CASE ${register.id} WHEN 1 THEN 'Shell' ELSE 'Esso' END WHERE ${register.id} IN (1, 2)`);
    });

    test(`${register.name}: keys typed right after Enter go to the next entry, not the one just saved`, async () => {
      const page = await open(register);
      const before = Number(count(register));
      await typeInEntry(page, "new", "Odometer", "12700");
      await page.click('tr[id="new"] [name="Vendor"]');
      await app.page.keyboard.type("Costco2");
      await setReceiptDelay(app, DELAY);
      try {
        await app.page.keyboard.press("Enter");
        await app.page.keyboard.type("12/08/2026");
        await eventually(() => count(register) === String(before + 1), "the entry stored", 20000);
        // The focus goes to the next entry's date, before the date it offers.
        await eventually(async () => (await page.locator('tr[id="new"] [name="date"]').inputValue()).startsWith("12/08/2026"),
          "the keys in the next entry's date", 20000);
      } finally {
        await setReceiptDelay(app, 0);
      }
      assert.equal(home.query(`SELECT Vendor FROM ${register.table} WHERE Odometer = 12700`), "Costco2");
      // Nothing of the keys went into the stored entry later either.
      assert.equal(Number(count(register)), before + 1);
      assert.equal(home.query(`SELECT Vendor FROM ${register.table} WHERE Odometer = 12700`), "Costco2");
    });

    test(`${register.name}: a click into the entry being saved, and typing, go to the next entry's field once the save is done`, async () => {
      const page = await open(register);
      const before = Number(count(register));
      await typeInEntry(page, "new", "Odometer", "12750");
      await typeInEntry(page, "new", "Vendor", "Costco3");
      await setReceiptDelay(app, DELAY);
      try {
        await page.press('tr[id="new"] [name="Vendor"]', "Enter");
        // At once, while the entry is saved: the user clicks its Odometer and types the next one's.
        await page.click('tr[id="new"] [name="Odometer"]');
        await app.page.keyboard.type("12900");
        await eventually(() => count(register) === String(before + 1), "the entry stored", 20000);
        await eventually(async () => (await page.locator('tr[id="new"] [name="Odometer"]').inputValue()).replace(/,/g, "").startsWith("12900"),
          "the keys in the next entry's odometer", 20000);
      } finally {
        await setReceiptDelay(app, 0);
      }
      assert.equal(home.query(`SELECT Vendor || ' ' || Odometer FROM ${register.table} WHERE Vendor = 'Costco3'`), "Costco3 12750.0");
      assert.equal(Number(count(register)), before + 1);
      await page.evaluate(() => Dispatch({ type: "undo" }));
    });

    for (const [n, way] of WAYS_OUT.entries()) {
      for (const answer of ["OK", "Cancel"]) {
        test(`${register.name}: ${way.name}, ${answer}, then typing while the old page is still up: never lost unasked`, async () => {
          const page = await open(register);
          const vendor = `Left ${answer} ${n}`;
          const late = `Late ${answer} ${n}`;
          await typeInEntry(page, "new", "Odometer", "12800");
          await typeInEntry(page, "new", "Vendor", vendor);
          boxes.stop();
          const answering = (boxes = answerMessages(app, (text) => (text === QUESTION ? answer : "OK")));
          let shown = "";
          await setReceiptDelay(app, LATE);
          try {
            await way.go(app);
            await eventually(() => answering.messages.length > 0, "the question");
            if (answer === "OK") await eventually(() => count(register, `Vendor = '${vendor}'`) === "1", "the entry saved");
            else await eventually(async () => (await app.page.locator("dialog.jv-dialog").count()) === 0, "the question gone");
            // The old page is still up: the user goes on in its new entry.
            shown = await (async () => {
              await page.click('tr[id="new"] [name="Vendor"]', { timeout: LATE });
              await app.page.keyboard.type(late);
              return page.locator('tr[id="new"] [name="Vendor"]').inputValue({ timeout: 100 });
            })().catch(() => "");
            await eventually(async () => (await title(app)) === way.to, way.to, 20000);
          } finally {
            await setReceiptDelay(app, 0);
            boxes.stop();
            boxes = answerMessages(app);
          }
          assert.equal(count(register, `Vendor = '${vendor}'`), answer === "OK" ? "1" : "0");
          // What the old page took of the late typing was asked about and stored; else it took none.
          if (count(register, `Vendor = '${late}'`) === "0") assert.ok(!shown.includes(late), `the old page showed "${shown}"`);
          assert.deepEqual(answering.messages, [QUESTION]);
        });
      }
    }

    test(`${register.name}: a date after today, then Home and OK: told once, nothing stored`, async () => {
      const page = await open(register);
      const before = Number(count(register));
      await typeInEntry(page, "new", "Vendor", "Tomorrow");
      await typeInEntry(page, "new", "date", "12/10/2026");
      await eventually(() => boxes.messages.at(-1) === "Please enter a date that is not after today.", "the date told");
      const seen = boxes.messages.length;
      await (await frame(app.page, "main_navbar")).click("a.nav-home");
      await eventually(() => boxes.messages.length > seen, "the question");
      await eventually(async () => (await app.page.locator("dialog.jv-dialog").count()) === 0, "no box left");
      // Everything the program had to say about it has reached the window.
      await windowDelivered(app, page);
      assert.deepEqual(messagesSince(seen), [QUESTION], "the date is not told again in other words");
      assert.equal(Number(count(register)), before);
      assert.equal(await title(app), register.title, "the entry stays to be mended");
    });
  }
});
