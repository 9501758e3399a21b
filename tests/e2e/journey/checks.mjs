// The checks after every step: what the user saved is in the file once as typed (a fill-up's
// distance from the purchase before it in the saved file), nothing unsaved is stored, no typing
// went without a question, another program's rows stand, the register shows each entry once, and
// the window met no fault.
import { FIELDS, Fault, same } from "./model.mjs";
import { TABLES, readFile } from "./file.mjs";

// The purchase of the same car just before `row` in the file (by date, odometer, id), or null.
function purchaseBefore(file, row) {
  const key = (r) => [Number(r.FuelPurchaseDate), Number(r.Odometer ?? 0), Number(r.id)];
  const before = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
  let found = null;
  for (const other of file.fuel.values()) {
    if (other.id === row.id || other.VehicleID !== row.VehicleID || other.dateType !== "real" || other.Odometer === null) continue;
    if (before(key(other), key(row)) < 0 && (!found || before(key(other), key(found)) > 0)) found = other;
  }
  return found;
}

// The typed values of `entry` that `row` does not hold, as text (empty when it holds them all).
function differences(entry, row) {
  const out = [];
  const fields = FIELDS[entry.register];
  for (const [field, value] of Object.entries(entry.values)) {
    if (!same(row[fields[field]], value)) out.push(`${field} typed ${value}, stored ${row[fields[field]]}`);
  }
  if (entry.car && row.VehicleID !== entry.car) out.push(`car chosen ${entry.car}, stored ${row.VehicleID}`);
  const dateColumn = TABLES[entry.register].date;
  if (entry.date !== null && !same(row[dateColumn], entry.date)) out.push(`date typed ${entry.date}, stored ${row[dateColumn]}`);
  return out.join("; ");
}

// A fill-up saved with its odometer typed and its distance left to the program: the distance is
// the odometer less the one of the purchase before it in the file as saved.
function checkDistance(file, entry, row) {
  if (entry.register !== "fuel" || entry.values.Odometer === undefined || entry.values.Distance !== undefined || entry.distanceKept) return;
  const previous = purchaseBefore(file, row);
  if (!previous) return;
  const expected = Number(row.Odometer) - Number(previous.Odometer);
  // Below the one before, the user is warned and the distance is theirs.
  if (expected <= 0) return;
  if (row.Distance === null || Math.abs(Number(row.Distance) - expected) > 0.05)
    throw new Fault("a fill-up's distance that doesn't follow its saved neighbours",
      `entry ${row.id} (odometer ${row.Odometer}, date ${row.FuelPurchaseDate}) stored distance ${row.Distance}; ` +
      `the purchase before it (${previous.id}, odometer ${previous.Odometer}, date ${previous.FuelPurchaseDate}) gives ${expected}`);
}

// Settles every pending entry against the file: saved as typed, put back as the user said, still
// shown with its typing, or else lost. `shown(entry)` tells whether the window still shows it.
export async function reconcile(model, file, shown) {
  // A new entry the user pressed Enter in that was not stored (its save refused, and the window said
  // why) is still the new entry: what was typed in the new entry after the Enter is its own.
  for (const entered of model.pending.filter((p) => p.entered && !p.discarded)) {
    if (model.findNew(entered.register, file, entered).length) continue;
    const after = model.pending.find((p) => p !== entered && p.register === entered.register && p.rowId === "new" && !p.entered && !p.discarded);
    entered.entered = false;
    if (!after) continue;
    Object.assign(entered.values, after.values);
    if (after.car !== null) entered.car = after.car;
    if (after.date !== null) entered.date = after.date;
    entered.asked.push(...after.asked);
    model.pending = model.pending.filter((p) => p !== after);
  }
  for (const entry of [...model.pending]) {
    // A new entry with nothing typed in its fields (a car or date chosen alone) holds no typing.
    if (!Object.keys(entry.values).length && (entry.rowId.startsWith("new") || (entry.car === null && entry.date === null))) {
      model.pending = model.pending.filter((p) => p !== entry);
      continue;
    }
    let row = null;
    if (entry.rowId.startsWith("new")) {
      const found = model.findNew(entry.register, file, entry);
      if (found.length > 1) throw new Fault("an entry stored twice", `${entry.register} rows ${found.map((r) => r.id).join(", ")} for one entry`);
      row = found[0] || null;
      if (row && differences(entry, row)) throw new Fault("a saved entry not as typed", `${entry.register} ${row.id}: ${differences(entry, row)}`);
    } else {
      row = file[entry.register].get(entry.rowId) || null;
      if (row && differences(entry, row)) row = null;
    }
    if (row) {
      checkDistance(file, entry, row);
      model.saved(entry, row);
      continue;
    }
    if (entry.discarded) {
      model.pending = model.pending.filter((p) => p !== entry);
      continue;
    }
    if (await shown(entry)) continue;
    // A save the user was told had failed: what the window did with the typing then is its own.
    if (entry.told) {
      model.pending = model.pending.filter((p) => p !== entry);
      continue;
    }
    throw new Fault("typing lost without a question",
      `${entry.register} entry ${entry.rowId} typed ${JSON.stringify(entry.values)} is neither stored nor shown, and no question was answered Cancel` +
      (entry.asked.length ? ` (boxes: ${entry.asked.join(" | ")})` : ""));
  }
}

// The file against the model: every followed row stands as the model holds it, and nothing else
// is stored but the readings recorded beside the purchases and expenses.
export function checkFile(model, file) {
  for (const [name, rows] of Object.entries(model.rows)) {
    for (const [id, expected] of rows) {
      const row = file[name].get(id);
      if (!row) {
        if (model.loose.has(name + id)) {
          rows.delete(id);
          continue;
        }
        throw new Fault("an entry went that no one deleted", `${name} ${id} ${JSON.stringify(expected)}`);
      }
      if (model.loose.has(name + id)) {
        rows.set(id, { ...row });
        continue;
      }
      for (const column of TABLES[name].columns) {
        if (!same(row[column], expected[column] ?? null) && !(expected[column] === undefined))
          throw new Fault("a stored entry changed that no one changed", `${name} ${id} ${column}: ${expected[column]} -> ${row[column]}`);
      }
    }
  }
  for (const [name, rows] of Object.entries(TABLES).map(([n]) => [n, file[n]])) {
    for (const [id, row] of rows) {
      if (!file.cars.has(row.VehicleID)) throw new Fault("an orphan row", `${name} ${id} of car ${row.VehicleID}: ${JSON.stringify(row)}`);
      if (model.rows[name].has(id)) continue;
      if (name === "odometer" && besideAnEntry(file, row)) {
        model.rows.odometer.set(id, { ...row });
        model.loose.add(name + id);
        continue;
      }
      throw new Fault("a row no one saved (blank or unasked)", `${name} ${id}: ${JSON.stringify(row)}`);
    }
  }
}

// A reading the program records with a purchase or an expense of the same car and odometer.
function besideAnEntry(file, reading) {
  for (const name of ["fuel", "expense"]) {
    for (const row of file[name].values())
      if (row.VehicleID === reading.VehicleID && row.Odometer !== undefined && same(reading.OdometerValue, Number(row.Odometer))) return true;
  }
  return false;
}

// Every stored entry built in the register shows once.
export async function checkRegisterShown(page) {
  const ids = await page.evaluate(() => [...document.querySelectorAll("tr[id]")].map((row) => row.id).filter((id) => /^\d+$/.test(id)));
  const seen = new Set();
  for (const id of ids) {
    if (seen.has(id)) throw new Fault("an entry shown twice", `row ${id} in ${ids.join(",")}`);
    seen.add(id);
  }
}

export { readFile };
