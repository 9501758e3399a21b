// The user's file as a second connection reads it: the garage the journey starts with, and what
// the file holds now, table by table, for the checks to hold against the model.
import { execFileSync } from "node:child_process";
import { car, day } from "../jorvane/garage.mjs";

export const CARS = [
  { id: "{B0000000-0000-0000-0000-000000000001}", name: "Daily" },
  { id: "{B0000000-0000-0000-0000-000000000002}", name: "Truck" },
  { id: "{B0000000-0000-0000-0000-000000000003}", name: "Spare" },
];

// The tables the journey follows: each row's key and the columns the model holds it by.
export const TABLES = {
  fuel: { table: "FuelPurchases", key: "FuelPurchaseID", date: "FuelPurchaseDate",
    columns: ["VehicleID", "FuelPurchaseDate", "Odometer", "Distance", "Vendor", "Fillup", "Volume", "CostPer", "Cost", "Notes"] },
  expense: { table: "Expenses", key: "ExpenseID", date: "ExpenseDate",
    columns: ["VehicleID", "ExpenseDate", "Vendor", "CategoryID", "Cost", "Notes", "Odometer"] },
  odometer: { table: "OdometerValues", key: "OdometerValueID", date: "OdometerDate",
    columns: ["VehicleID", "OdometerDate", "OdometerValue"] },
  vehicle: { table: "Vehicles", key: "VehicleID", date: "PurchaseDate", columns: ["VehicleID", "Name", "Color"] },
};

// Three cars, none selected, so that the registers open on all cars with a car in every entry.
export function garageSql() {
  const [daily, truck, spare] = CARS;
  const items = [{ item: "Oil", action: "Change", months: 6, miles: 5000 }, { item: "Tyres", action: "Rotate", months: 12, miles: 10000 }];
  return car({ id: daily.id, name: daily.name, items, readings: [["2026-01-01", 10000]],
    fuel: [["2026-03-01", 11000, 0, 40, 120, true], ["2026-06-01", 12000, 1000, 40, 124, true]], costs: [["2026-04-01", 90]] }) +
    car({ id: truck.id, name: truck.name, make: "Ford", model: "F-150", items, readings: [["2026-01-01", 30000]],
      fuel: [["2026-05-01", 31000, 0, 60, 200, true]] }) +
    car({ id: spare.id, name: spare.name, make: "Honda", model: "Fit", readings: [["2026-02-01", 5000]] }) +
    `INSERT INTO Expenses (VehicleID, ExpenseDate, Vendor, CategoryID, Cost) VALUES ('${daily.id}', ${day("2026-05-05")}, 'Insurer', 1, 400);
UPDATE Vehicles SET Selected = 0;
UPDATE Prefs SET Internet = 1;`;
}

// Runs `sql` on the file through the sqlite3 shell, waiting up to `wait` ms for a lock another
// holds; gives what it printed as JSON rows.
export function runSql(path, sql, { wait = 10000, json = true } = {}) {
  const args = ["-bail", "-cmd", `.timeout ${wait}`];
  if (json) args.push("-json");
  const out = execFileSync("sqlite3", [...args, path], { input: sql, encoding: "utf8", stdio: ["pipe", "pipe", "pipe"] }).trim();
  return json ? (out ? JSON.parse(out) : []) : out;
}

// Every row of the followed tables and the cars, as { cars: Map, fuel: Map(id -> row), ... }.
export function readFile(path) {
  const out = { cars: new Map() };
  for (const row of runSql(path, "SELECT VehicleID, Name FROM Vehicles;")) out.cars.set(row.VehicleID, row.Name);
  for (const [name, t] of Object.entries(TABLES)) {
    out[name] = new Map();
    for (const row of runSql(path, `SELECT ${t.key} AS id, typeof(${t.date}) AS dateType, ${t.columns.join(", ")} FROM ${t.table};`))
      out[name].set(String(row.id), row);
  }
  return out;
}

// The date the register shows for a day number, and back.
export function dateText(dayNumber) {
  const date = new Date(Date.UTC(1899, 11, 30) + dayNumber * 86400000);
  const two = (n) => String(n).padStart(2, "0");
  return `${two(date.getUTCMonth() + 1)}/${two(date.getUTCDate())}/${date.getUTCFullYear()}`;
}
export { day };
