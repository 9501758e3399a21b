// The journey's own parts without a program: the same seed draws the same journey, a shrink keeps
// what the failure needs, and the checks tell a saved entry from a blank row, a stale distance, an
// orphan, typing lost and a row another program changed.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { jorvaneHome } from "../jorvane/harness.mjs";
import { checkFile, reconcile } from "./checks.mjs";
import { CARS, garageSql, readFile, runSql } from "./file.mjs";
import { journeyOf } from "./main.mjs";
import { Fault, Model } from "./model.mjs";
import { otherProgram } from "./other-program.mjs";
import { shrink } from "./shrink.mjs";

const CAR = "{C0000000-0000-0000-0000-000000000001}";
const fuelRow = (id, date, odometer, distance, vendor, more = {}) => ({ id, dateType: "real", VehicleID: CAR,
  FuelPurchaseDate: date, Odometer: odometer, Distance: distance, Vendor: vendor, Fillup: -1, Volume: null, CostPer: null, Cost: null,
  Notes: null, ...more });

// A file of one car with two fill-ups (ids 1 and 2), and `fuel` rows added.
function fileWith(fuel = []) {
  const rows = [fuelRow(1, 46000, 1000, 0, "A"), fuelRow(2, 46100, 1400, 400, "B"), ...fuel];
  return { cars: new Map([[CAR, "Daily"]]), fuel: new Map(rows.map((r) => [String(r.id), r])), expense: new Map(), odometer: new Map(),
    vehicle: new Map([[CAR, { id: CAR, dateType: "null", VehicleID: CAR, Name: "Daily", Color: null }]]) };
}

describe("drawing a journey", () => {
  test("the same seed draws the same actions, another seed others, and a kept list only the numbers named", () => {
    assert.deepEqual(journeyOf(7, 30, []), journeyOf(7, 30, []));
    assert.notDeepEqual(journeyOf(7, 30, []), journeyOf(8, 30, []));
    const kept = journeyOf(7, 30, [3, 9, 21]);
    assert.deepEqual(kept.map((a) => a.n), [3, 9, 21]);
    assert.deepEqual(kept[1], journeyOf(7, 30, [])[8]);
  });
});

describe("shrinking a failure", () => {
  test("drops every action the fault does not need, and keeps only runs failing with the same kind", async () => {
    const actions = Array.from({ length: 20 }, (_, i) => ({ n: i + 1 }));
    const runs = async (candidate) => {
      const has = (n) => candidate.some((a) => a.n === n);
      if (has(4) && has(13)) return { fault: new Fault("the fault", "") };
      return { fault: has(13) ? new Fault("another fault", "") : null };
    };
    assert.deepEqual((await shrink(actions, "the fault", runs)).map((a) => a.n), [4, 13]);
  });
});

describe("the checks after a step", () => {
  // Each case: the fuel rows the file holds beyond the two, the entry typed (or none), whether the
  // window still shows it, and the fault expected (null: none).
  const cases = [
    { what: "a new fill-up saved as typed, its distance from the one before", rows: [fuelRow(3, 46200, 1700, 300, "V1")],
      typed: { rowId: "new", values: { Vendor: "V1", Odometer: 1700 } }, fault: null },
    { what: "a new fill-up dated before the latest: its distance from the one before it in the file",
      rows: [fuelRow(3, 46050, 1200, 500, "V1")], typed: { rowId: "new", values: { Vendor: "V1", Odometer: 1200 }, date: 46050 },
      fault: "a fill-up's distance that doesn't follow its saved neighbours" },
    { what: "a distance the user kept", rows: [fuelRow(3, 46050, 1200, 500, "V1")],
      typed: { rowId: "new", values: { Vendor: "V1", Odometer: 1200 }, date: 46050, distanceKept: true }, fault: null },
    { what: "a blank row", rows: [fuelRow(3, 46365, null, null, null)], typed: null, fault: "a row no one saved (blank or unasked)" },
    { what: "a row of a car that is gone", rows: [fuelRow(3, 46365, 1800, 400, "Other 1", { VehicleID: "{gone}" })], typed: null,
      fault: "an orphan row" },
    { what: "a saved entry with a value other than typed", rows: [fuelRow(3, 46200, 1700, 300, "V1")],
      typed: { rowId: "new", values: { Vendor: "V1", Odometer: 1750 } }, fault: "a saved entry not as typed" },
    { what: "typing neither stored nor shown", rows: [], typed: { rowId: "new", values: { Vendor: "V1" } }, shown: false,
      fault: "typing lost without a question" },
    { what: "typing still shown", rows: [], typed: { rowId: "new", values: { Vendor: "V1" } }, shown: true, fault: null },
    { what: "typing put back by a Cancel", rows: [], typed: { rowId: "new", values: { Vendor: "V1" }, discarded: "Cancel" }, shown: false,
      fault: null },
    { what: "a stored entry changed as typed", rows: [], change: { id: "2", Vendor: "S1" },
      typed: { rowId: "2", values: { Vendor: "S1" } }, fault: null },
    { what: "a stored entry changed that no one typed in", rows: [], change: { id: "2", Vendor: "S1" }, typed: null,
      fault: "a stored entry changed that no one changed" },
    { what: "an entry gone that no one deleted", rows: [], remove: "1", typed: null, fault: "an entry went that no one deleted" },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const model = new Model(fileWith());
      if (c.typed) {
        const entry = model.entry("fuel", c.typed.rowId);
        Object.assign(entry, { values: c.typed.values, date: c.typed.date ?? null, discarded: c.typed.discarded ?? null,
          distanceKept: !!c.typed.distanceKept });
      }
      const file = fileWith(c.rows);
      if (c.change) Object.assign(file.fuel.get(c.change.id), { Vendor: c.change.Vendor });
      if (c.remove) file.fuel.delete(c.remove);
      let fault = null;
      try {
        await reconcile(model, file, async () => !!c.shown);
        checkFile(model, file);
      } catch (error) {
        if (!(error instanceof Fault)) throw error;
        fault = error.kind;
      }
      assert.equal(fault, c.fault);
      if (!c.fault && c.typed && !c.shown) assert.equal(model.pending.length, 0, "the entry settled");
    });
  }

  test("a reading recorded beside a fill-up is the program's own, and may go with it", async () => {
    const model = new Model(fileWith());
    const file = fileWith();
    file.odometer.set("9", { id: 9, dateType: "real", VehicleID: CAR, OdometerDate: 46100, OdometerValue: 1400 });
    checkFile(model, file);
    file.odometer.delete("9");
    checkFile(model, file);
  });
});

describe("another program's writes", () => {
  // Each write on a real file of the journey's garage: afterwards the model and the file agree.
  const writes = [
    ["insert", { table: "fuel" }], ["insert", { table: "expense" }], ["insert", { table: "odometer" }],
    ["change", { table: "fuel" }], ["change", { table: "expense" }], ["delete", { table: "fuel" }],
    ["delete", { table: "odometer" }], ["textDate", {}], ["renameCar", {}], ["deleteCar", {}],
  ];
  test("each write is followed by the model: the file holds what the model holds", { skip: !process.env.JV_DATA && "JV_DATA names the build's data" },
    async () => {
      const home = jorvaneHome();
      try {
        home.seed(garageSql());
        const world = { home, model: new Model(readFile(home.databasePath)), holder: null, diskFull: false, selected: null };
        writes.forEach(([kind, action], n) => {
          otherProgram[kind](world, { n: n + 1, pick: n, editedOne: false, ...action });
          const file = readFile(home.databasePath);
          assert.doesNotThrow(() => checkFile(world.model, file), kind + " " + (action.table ?? ""));
        });
        // The text date stands as the other program wrote it, and the spare car is gone with its rows.
        const file = readFile(home.databasePath);
        assert.ok([...file.fuel.values()].some((row) => row.dateType === "text"));
        assert.equal(file.cars.has(CARS[2].id), false);
        // A row the model does not know of is found.
        runSql(home.databasePath, "INSERT INTO Expenses (VehicleID, ExpenseDate) VALUES ('" + CARS[0].id + "', 46000);", { json: false });
        assert.throws(() => checkFile(world.model, readFile(home.databasePath)), /a row no one saved/);
      } finally {
        home.remove();
      }
    });
});
