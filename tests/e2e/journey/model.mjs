// What the user's file should hold: the rows of the followed tables as the journey has left them,
// the cars, and the entries the user has typed in and not yet seen saved or put back. The driver
// changes it as each action should change the file; the checks hold the file against it.
import { TABLES } from "./file.mjs";

// A fault the journey met: its kind (one line a person can search for) and what was seen.
export class Fault extends Error {
  constructor(kind, detail) {
    super(kind + ": " + detail);
    this.kind = kind;
  }
}

// The page's field names and the column each is stored in, per register.
export const FIELDS = {
  fuel: { Odometer: "Odometer", Distance: "Distance", Vendor: "Vendor", Volume: "Volume", "Cost Per": "CostPer", "Total Cost": "Cost" },
  expense: { Vendor: "Vendor", Cost: "Cost", category: "CategoryID" },
  odometer: { odometer: "OdometerValue" },
  vehicle: { Color: "Color" },
};

// The field whose unique value finds a new entry in the file once saved.
export const KEY_FIELD = { fuel: "Vendor", expense: "Vendor", odometer: "odometer", vehicle: "Color" };

export class Model {
  constructor(file) {
    this.cars = new Map(file.cars);
    this.rows = {};
    for (const name of Object.keys(TABLES)) this.rows[name] = new Map([...file[name]].map(([id, row]) => [id, { ...row }]));
    // Readings the program records beside a fuel purchase or an expense: they come and go with it.
    this.loose = new Set();
    // Entries typed in and not yet seen saved or put back: { register, rowId, values, car, date, ... }.
    this.pending = [];
  }

  // The pending entry for `rowId` of `register`, made when there is none.
  // A new entry the user pressed Enter in is on its way to be saved: what is typed in the new entry
  // after it is the next one's.
  entry(register, rowId) {
    let found = this.pending.find((p) => p.register === register && p.rowId === rowId && !p.entered);
    if (!found) {
      found = { register, rowId, values: {}, car: null, date: null, discarded: null, asked: [] };
      this.pending.push(found);
    }
    return found;
  }

  // The user saw the entry saved as `row` (the file's copy, id included).
  saved(entry, row) {
    this.rows[entry.register].set(String(row.id), { ...row });
    this.pending = this.pending.filter((p) => p !== entry);
  }

  // Every pending entry typed before now is put back (a Cancel to the program's question).
  putBack(reason, filter = () => true) {
    for (const p of this.pending) if (!p.discarded && filter(p)) p.discarded = reason;
  }

  // The row went from the file (the user's Delete, another program, a car deleted with its rows).
  removed(register, id, reason) {
    this.rows[register].delete(String(id));
    this.putBack(reason, (p) => p.register === register && p.rowId === String(id));
  }

  carRemoved(carId, reason) {
    this.cars.delete(carId);
    for (const name of Object.keys(TABLES))
      for (const [id, row] of this.rows[name]) if (row.VehicleID === carId) this.rows[name].delete(id);
    this.putBack(reason, (p) => p.car === carId || (p.rowId !== "new" && !this.rows[p.register].has(p.rowId)));
  }

  // The stored row of `register` a new entry was saved as: the one not yet followed whose key
  // field holds what the user typed.
  findNew(register, file, entry) {
    const keyField = KEY_FIELD[register];
    const column = FIELDS[register][keyField];
    const wanted = entry.values[keyField];
    if (wanted === undefined) return [];
    return [...file[register].values()].filter((row) => !this.rows[register].has(String(row.id)) && same(row[column], wanted));
  }
}

// A stored value against a typed one: numbers as numbers (the file keeps singles), text as text.
export function same(stored, typed) {
  if (typeof typed === "number") return stored !== null && stored !== "" && Math.abs(Number(stored) - typed) < 0.005;
  return String(stored ?? "") === String(typed ?? "");
}
