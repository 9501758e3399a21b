// Another program on the user's file through a second connection (the sqlite3 shell): it inserts,
// changes and deletes rows (the one being edited among them), writes a row whose date is text,
// renames or deletes a car, and holds the write lock for a while. Each write tells the model.
import { holdWrite } from "../jorvane/file-trouble.mjs";
import { CARS, TABLES, dateText, readFile, runSql } from "./file.mjs";
import { Fault } from "./model.mjs";

const TEXT_DATES = ["2026-11-15", "11/15/2026", "15.11.2026", "Nov 15 2026", "soon"];
const q = (text) => "'" + String(text).replaceAll("'", "''") + "'";

// Runs the other program's write; one kept waiting past its patience for a lock the program
// holds is a fault of the program's (a box shown while it holds the write lock, say).
function write(world, sql) {
  try {
    runSql(world.home.databasePath, sql, { wait: 15000, json: false });
  } catch (error) {
    const said = String(error.stderr || error.message);
    if (/locked|busy/i.test(said) && !world.holder) throw new Fault("another program kept from writing", said.trim());
    if (/full/i.test(said)) return false;
    throw error;
  }
  return true;
}

// A row of the table the action names, preferring the entry the window has selected.
function pickRow(world, table, action) {
  const rows = [...world.model.rows[table].keys()].filter((id) => !world.model.loose.has(table + id));
  if (!rows.length) return null;
  if (action.editedOne && world.selected && world.selected.register === table && rows.includes(world.selected.rowId))
    return world.selected.rowId;
  return rows[action.pick % rows.length];
}

export const otherProgram = {
  insert(world, action) {
    const car = CARS[action.pick % CARS.length].id;
    if (!world.model.cars.has(car)) return "no such car";
    const date = 46000 + (action.pick % 330);
    const tag = `Other ${action.n}`;
    const sql = {
      fuel: `INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Distance, Vendor, Fillup, Volume, CostPer, Cost)
        VALUES (${q(car)}, ${date}, ${50000 + action.n}, 100, ${q(tag)}, -1, 10, 3, 30);`,
      expense: `INSERT INTO Expenses (VehicleID, ExpenseDate, Vendor, CategoryID, Cost) VALUES (${q(car)}, ${date}, ${q(tag)}, 2, 55);`,
      odometer: `INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) VALUES (${q(car)}, ${date}, ${90000 + action.n});`,
    }[action.table];
    if (!write(world, sql)) return "the disk is full";
    adoptNew(world, action.table);
    return `${action.table} row for ${car} on ${dateText(date)}`;
  },
  change(world, action) {
    const table = action.table === "expense" ? "expense" : "fuel";
    const id = pickRow(world, table, action);
    if (!id) return "nothing to change";
    const t = TABLES[table];
    if (!write(world, `UPDATE ${t.table} SET Notes = ${q("changed by " + action.n)} WHERE ${t.key} = ${id};`)) return "the disk is full";
    world.model.rows[table].get(id).Notes = "changed by " + action.n;
    // A save of that entry after this writes its notes as the window holds them: the file decides.
    world.model.pending.filter((p) => p.register === table && p.rowId === id).forEach((p) => { p.notesOpen = true; });
    return `${table} ${id}'s notes`;
  },
  delete(world, action) {
    const id = pickRow(world, action.table, action);
    if (!id) return "nothing to delete";
    const t = TABLES[action.table];
    if (!write(world, `DELETE FROM ${t.table} WHERE ${t.key} = ${id};`)) return "the disk is full";
    world.model.removed(action.table, id, "deleted by another program");
    return `${action.table} ${id}`;
  },
  textDate(world, action) {
    const car = CARS[action.pick % 2].id;
    if (!world.model.cars.has(car)) return "no such car";
    // Dates as other programs write them: some the program can read, some it cannot.
    const date = TEXT_DATES[action.pick % TEXT_DATES.length];
    const sql = `INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Distance, Vendor, Fillup, Volume, CostPer, Cost)
      VALUES (${q(car)}, ${q(date)}, ${70000 + action.n}, 50, ${q("Text date " + action.n)}, -1, 8, 3, 24);`;
    if (!write(world, sql)) return "the disk is full";
    adoptNew(world, "fuel");
    return `a fuel row of ${car} dated '${date}'`;
  },
  renameCar(world, action) {
    const car = CARS[action.pick % CARS.length];
    if (!world.model.cars.has(car.id)) return "no such car";
    const name = `${car.name} ${action.n}`;
    if (!write(world, `UPDATE Vehicles SET Name = ${q(name)} WHERE VehicleID = ${q(car.id)};`)) return "the disk is full";
    world.model.cars.set(car.id, name);
    world.model.rows.vehicle.get(car.id).Name = name;
    return `${car.name} to ${name}`;
  },
  deleteCar(world) {
    // Only the spare car goes, so that the journey keeps cars to type for.
    const car = CARS[2].id;
    if (!world.model.cars.has(car)) return "already gone";
    const sql = `BEGIN; ${Object.values(TABLES).filter((t) => t.table !== "Vehicles").map((t) => `DELETE FROM ${t.table} WHERE VehicleID = ${q(car)};`).join(" ")}
      DELETE FROM Vehicles WHERE VehicleID = ${q(car)}; COMMIT;`;
    if (!write(world, sql)) return "the disk is full";
    world.model.carRemoved(car, "its car deleted by another program");
    return "the car Spare with its rows";
  },
  // Holds the write lock for `ms`, then lets go; the journey goes on meanwhile.
  async hold(world, action) {
    if (world.holder || world.diskFull) return "already held";
    const shell = await holdWrite(world.home.databasePath, "SELECT 1;");
    const holder = {
      released: new Promise((resolve) => setTimeout(async () => {
        await shell.letGo();
        if (world.holder === holder) world.holder = null;
        resolve();
      }, action.ms)),
    };
    world.holder = holder;
    return `the write lock for ${action.ms} ms`;
  },
};

// The row the other program just inserted, followed from now on.
function adoptNew(world, table) {
  const file = readFile(world.home.databasePath);
  for (const [id, row] of file[table]) {
    if (world.model.rows[table].has(id)) continue;
    const theirs = table === "odometer" ? Number(row.OdometerValue) >= 90000 : /^(Other|Text date) /.test(row.Vendor ?? "");
    if (theirs) world.model.rows[table].set(id, { ...row });
  }
}
