// The full garage of overview_bench.cpp at 1x in SQL, and what the register benchmarks install in
// the window's documents to time what the user sees (jorvane_registers.mjs,
// registers_side_by_side.mjs).

export const CARS = 10;
const ROWS = 4000;         // per car: of every 8 rows six fuel purchases, one service, one expense
const PLAN_ITEMS = 20;
const FIRST_DAY = 42370;   // 1 January 2016 in the database's day numbers
export const NOW = "2024-03-22";  // just after the garage's last rows, as in overview_bench.cpp

export const carId = (car) => `${String(car + 1).padStart(8, "0")}-0000-0000-0000-0000000000AB`;
export const carName = (car) => `Car ${car}`;

// The garage of overview_bench.cpp, row for row, in SQL: one timeline of rows per car, day
// int(row * 0.75), odometer 1000 + 30 * row + car, every row with its odometer reading.
export function garageSql() {
  let sql = "BEGIN;";
  for (let car = 0; car < CARS; car++) {
    const id = carId(car);
    const plan = 1000 + car;
    sql += `INSERT INTO MaintenancePlan (MaintenancePlanID, StyleID, Name, DrivingCondition) VALUES (${plan}, 'JV000001', 'Plan', 'N');
      INSERT INTO Vehicles (VehicleID, Name, StyleYear, MaintenancePlanID, Sold, Custom) VALUES ('${id}', '${carName(car)}', 2015, ${plan}, 0, -1);
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${PLAN_ITEMS - 1})
      INSERT INTO MaintenancePlanItems (MaintenancePlanItemID, MaintenancePlanID, ITEM_DESCRIPTION, ACTION_DESCRIPTION,
                                        INITIAL_MILEAGE, INITIAL_MONTH, INTERVAL_MILEAGE, INTERVAL_MONTH, Skip)
      SELECT ${plan * 100} + i, ${plan}, 'Item ' || i, 'Service', 0, 0, 3000 + 1000 * i, 3 + i % 12, 0 FROM n;
      CREATE TEMP TABLE IF NOT EXISTS timeline (car INTEGER, row INTEGER, day REAL, odometer REAL);
      DELETE FROM timeline;
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS - 1})
      INSERT INTO timeline SELECT ${car}, i, ${FIRST_DAY} + CAST(i * 0.75 AS INTEGER), 1000.0 + i * 30.0 + ${car} FROM n;
      INSERT INTO Services (ServiceID, VehicleID, ServiceDate, Odometer, Vendor, Cost, Skipped)
      SELECT ${car * 10000} + row, '${id}', day, odometer, 'Garage', 120.5, 0 FROM timeline WHERE row % 8 = 6;
      INSERT INTO ServiceItems (ServiceID, MaintenancePlanItemID)
      SELECT ${car * 10000} + row, ${plan * 100} + ((row - 6) / 8) % ${PLAN_ITEMS} FROM timeline WHERE row % 8 = 6;
      INSERT INTO Expenses (VehicleID, ExpenseDate, Odometer, Vendor, CategoryID, Cost)
      SELECT '${id}', day, odometer, 'Parking Co', 5, 12.25 FROM timeline WHERE row % 8 = 7;
      INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Distance, Vendor, Fillup, Volume, CostPer, Cost, Roads)
      SELECT '${id}', day, odometer, odometer - previous, 'Fuel Stop', CASE WHEN row % 5 = 0 THEN 0 ELSE -1 END,
             (odometer - previous) / 30.0, 3.5, (odometer - previous) / 30.0 * 3.5, 'M'
      FROM (SELECT row, day, odometer, coalesce(lag(odometer) OVER (ORDER BY row), 0) AS previous
            FROM timeline WHERE row % 8 < 6);
      INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) SELECT '${id}', day, odometer FROM timeline;`;
  }
  return sql + "UPDATE Prefs SET Internet = 1; COMMIT;";
}

// The ids of the latest (or oldest) entries of a table for a car ("%" for all).
export function entriesAt(home, table, idColumn, dateColumn, car, which) {
  const where = car === "%" ? "" : `WHERE VehicleID = '${car}'`;
  const at = `(SELECT ${which}(${dateColumn}) FROM ${table} ${where})`;
  return home.query(`SELECT ${idColumn} FROM ${table} ${where ? where + " AND" : "WHERE"} ${dateColumn} = ${at}`)
    .split("\n").filter(Boolean);
}

// In the page: whether the new entry and the latest entry before it (one of `ids`) show inside
// every box that clips them, and the new entry's date field takes typing. Installed once per
// document as window.jvPainted.
export function installChecks() {
  if (window.jvPainted) return;
  const shows = (element) => {
    let r = element.getBoundingClientRect();
    if (r.height <= 0 || r.width <= 0) return false;
    let top = r.top, bottom = r.bottom;
    for (let box = element.parentElement; box && box !== document.documentElement; box = box.parentElement) {
      const style = getComputedStyle(box);
      if (style.display === "none" || style.visibility === "hidden") return false;
      if (style.overflowY !== "visible") {
        const b = box.getBoundingClientRect();
        top = Math.max(top, b.top);
        bottom = Math.min(bottom, b.bottom);
      }
    }
    return bottom - top > 1 && top < innerHeight && bottom > 0;
  };
  const entryBefore = (fresh) => {
    for (let row = fresh.previousElementSibling; row; row = row.previousElementSibling)
      if (/^\d+$/.test(row.id)) return row;
    const rows = [...document.querySelectorAll("tr[id]")].filter((row) => /^\d+$/.test(row.id));
    return rows[rows.length - 1] || null;
  };
  window.jvShows = shows;
  window.jvEntryBefore = entryBefore;
  window.jvPainted = (ids) => {
    if (document.readyState !== "complete") return false;
    const fresh = document.getElementById("new");
    if (!fresh) return false;
    if (!shows(fresh)) {
      // A register that opens at its oldest entries: the user goes to the end of it first.
      window.jvScrolledToNew = true;
      fresh.scrollIntoView({ block: "end" });
      return false;
    }
    const date = fresh.querySelector('[name="date"]');
    if (!date || date.disabled || date.readOnly || !shows(date)) return false;
    const latest = entryBefore(fresh);
    return !!latest && shows(latest) && (!ids || ids.includes(latest.id));
  };
}

// In every document: the time of the user's last press (epoch ms) goes to the window's top
// document; the workspace watches, a frame at a time, for what the top document wants painted
// (top.jvWant: a page's title and the ids its latest entry may have) and notes in top.jvPaintedAt
// when the frame that shows it has been painted. The times are taken in the page, so that they do
// not depend on how often the test tool looks.
export function watchPaints() {
  const now = () => performance.timeOrigin + performance.now();
  const mark = (event) => {
    if (event.isTrusted) try { window.top.jvInput = performance.timeOrigin + event.timeStamp; } catch { /* not ours */ }
  };
  addEventListener("pointerdown", mark, true);
  addEventListener("keydown", mark, true);
  if (window.top === window || window.name !== "main_workspace") return;
  let seen = 0;
  const tick = () => {
    try {
      const want = window.top.jvWant;
      if (want && want.seq !== seen && !window.jvOld && document.readyState === "complete" && document.title === want.title) {
        if (!window.jvPainted) window.jvInstallChecks();
        if (window.jvPainted(want.ids)) {
          seen = want.seq;
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => { if (window.top.jvWant === want) window.top.jvPaintedAt = now(); };
            channel.port2.postMessage(0);
          });
        }
      }
    } catch { /* the page is going */ }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}


