// The journey's actions: drawn from the seeded generator, each numbered, and each performed on the
// real window as a hurried user would (or by another program, or as a fault of the machine). An
// action that finds nothing to act on (no register shown, say) does nothing and says so.
import { chooseMenu, eventually, findDialog, frame, setReceiptDelay, windowDelivered } from "../jorvane/harness.mjs";
import { lockFreeWhileOpen, stuck } from "./boxes.mjs";
import { CARS, dateText } from "./file.mjs";
import { KEY_FIELD } from "./model.mjs";
import { otherProgram } from "./other-program.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const FIRST_DAY = 46024;
const TODAY = 46365;
const REGISTERS = {
  fuel: { title: "Fuel Register", open: (app) => navClick(app, "a.nav-fuel") },
  expense: { title: "Miscellaneous Expense Register", open: (app) => navClick(app, "a.nav-expense") },
  odometer: { title: "Odometer Register", open: (app) => chooseMenu(app, "Go To", "Edit Car Odometer History") },
};
export const TITLES = Object.fromEntries(Object.entries(REGISTERS).map(([name, r]) => [r.title, name]));

async function navClick(app, link) {
  await (await frame(app.page, "main_navbar")).click(link);
}

// The n-th action of a journey drawn from `random`.
export function drawAction(random, n) {
  const kind = random.weighted([
    [6, "open"], [14, "typeNew"], [6, "typeStored"], [3, "changeCar"], [4, "changeDate"], [12, "enter"], [5, "clickEntry"],
    [3, "delete"], [2, "undo"], [5, "home"], [2, "exit"], [3, "otherInsert"], [2, "otherChange"], [2, "otherDelete"],
    [1, "otherTextDate"], [1, "otherRenameCar"], [0.5, "otherDeleteCar"], [2, "otherHold"], [3, "receipt"], [1, "kill"],
    [0.7, "diskFull"], [1, "diskFree"], [2, "odometerBox"], [0.5, "saleBox"], [3, "vehicle"],
  ]);
  const action = {
    n, kind,
    // A share of the actions fire with no wait for the window to settle after them.
    wait: random.chance(0.7),
    answer: kind === "exit" ? random.weighted([[4, "OK"], [3, "Cancel"], [3, "Escape"]]) : random.weighted([[6, "OK"], [4, "Cancel"]]),
    pick: random.below(1000),
    table: random.weighted([[5, "fuel"], [3, "expense"], [2, "odometer"]]),
    editedOne: random.chance(0.5),
  };
  if (kind === "open") action.register = action.table;
  if (kind === "typeNew") {
    action.car = random.below(CARS.length);
    action.date = random.chance(0.4) ? random.between(FIRST_DAY, TODAY) : null;
    action.volume = random.chance(0.6) ? random.between(5, 19) + 0.5 : null;
    action.costPer = random.chance(0.5) ? Number((3 + random.below(900) / 1000).toFixed(3)) : null;
    action.cost = random.between(10, 500);
    action.category = random.between(1, 3);
  }
  if (kind === "typeStored") action.field = random.below(2);
  if (kind === "changeCar" || kind === "odometerBox" || kind === "vehicle") action.car = random.below(CARS.length);
  if (kind === "odometerBox" || kind === "saleBox") {
    action.date = random.between(FIRST_DAY, TODAY);
    action.answer = random.weighted([[5, "OK"], [3, "Cancel"], [2, "Escape"]]);
  }
  if (kind === "changeDate") action.date = random.between(FIRST_DAY, TODAY);
  if (kind === "otherHold") action.ms = random.between(200, 2500);
  if (kind === "receipt") action.ms = random.pick([0, 0, 60, 250, 900]);
  if (kind === "kill") action.delay = random.between(0, 250);
  return action;
}

// One line for the printed journey.
export function describeAction(action) {
  const details = { open: action.register, typeNew: `car ${action.car}${action.date ? ", date " + dateText(action.date) : ""}`,
    changeCar: `car ${action.car}`, odometerBox: `car ${action.car}, ${dateText(action.date ?? 0)}`,
    saleBox: dateText(action.date ?? 0), vehicle: `car ${action.car}${action.pick % 2 ? ", a plan row" : ""}${action.pick % 3 ? ", Save" : ""}`, changeDate: dateText(action.date ?? 0), otherHold: `${action.ms} ms`, receipt: `${action.ms} ms`,
    kill: `${action.delay} ms after Enter` }[action.kind] ?? "";
  const where = /^other(Insert|Change|Delete)$/.test(action.kind) ? ` ${action.table}` : "";
  return `${action.kind}${where}${details ? " (" + details + ")" : ""}${/^(other|receipt|disk)/.test(action.kind) ? "" : ", boxes " + action.answer}` +
    `${action.wait ? "" : ", no wait"}`;
}

// The register shown in the workspace, or null.
export async function shownRegister(world) {
  const page = await frame(world.app.page, "main_workspace");
  const name = TITLES[await page.title().catch(() => "")];
  return name ? { name, page } : null;
}

const fieldSelector = (rowId, name) => `tr[id="${rowId}"] [name="${name}"], tr[id="${rowId}"] + tr [name="${name}"]`;

// Types `text` into a field of an entry as a person does: click, clear, type, Tab.
// Types `text` into a field; false when the page did not take it (a page that is going holds
// still until it has gone), so that the model holds only what the window took.
// `start`: the page's mark when the action began; typing that lands in a page that came since (the
// next register has fields of the same names) is not the typing the action follows.
async function typeField(page, rowId, name, text, start) {
  const selector = fieldSelector(rowId, name);
  await page.click(selector);
  const before = await pageToken(page);
  await page.fill(selector, "");
  await page.type(selector, text);
  const taken = before === start && (await pageTaking(page, before));
  await page.press(selector, "Tab");
  return taken;
}

// The page in the frame now, as a mark of its own.
function pageToken(page) {
  return page.evaluate(() => (window.jvJourneyToken ??= String(Math.random()))).catch(() => "");
}

// Whether the page that showed `before` is still there and takes typing (keys that wait for a save
// under way are typed when it is done; a page that is going takes none). A `choice` in a list is put
// back while a save runs.
async function pageTaking(page, before, { choice = false } = {}) {
  const going = await page.evaluate((choice) => typeof entryState !== "undefined" &&
    Boolean(entryState.leaving || entryState.heldForLeaving || (choice && entryState.held)), choice).catch(() => true);
  return !going && (await pageToken(page)) === before;
}

// Chooses `value` in the list: whether the page took the choice (it held still neither before nor after).
async function choose(page, selector, value, start) {
  const before = await pageToken(page);
  const still = before === start && (await pageTaking(page, before, { choice: true }));
  await page.selectOption(selector, value);
  return still && (await pageTaking(page, before, { choice: true }));
}

// The stored entries built in the register, in the order shown.
async function storedRows(page) {
  return page.evaluate(() => [...document.querySelectorAll("tr[id]")].map((row) => row.id).filter((id) => /^\d+$/.test(id)));
}

async function selectedRow(page) {
  return page.evaluate(() => (typeof nCurrRow === "undefined" ? null : String(nCurrRow)));
}

const numberText = (value) => String(value);

// Typing into an entry that was put back starts it over: what was typed before is gone from it.
function revive(entry) {
  if (!entry.discarded) return;
  Object.assign(entry, { values: {}, car: null, date: null, discarded: null, distanceKept: false });
}

// The register shown, or the action's own opened first when none is (the user goes there to type).
async function registerToType(world, action) {
  const shown = await shownRegister(world);
  if (shown) return shown;
  await REGISTERS[action.table].open(world.app);
  await settleBoxes(world);
  await eventually(async () => (await shownRegister(world))?.name === action.table, "the register opened", 15000);
  const opened = await shownRegister(world);
  await opened.page.waitForSelector('tr[id="new"]');
  return opened;
}

const perform = {
  async open(world, action) {
    await REGISTERS[action.register].open(world.app);
    return "clicked";
  },
  async typeNew(world, action) {
    const shown = await registerToType(world, action);
    if (!shown) return "no register shown";
    const { name, page } = shown;
    const start = await pageToken(page);
    // Into the new entry first: a question about the entry left comes before the typing.
    await page.click(fieldSelector("new", "date"));
    await questionsAnswered(world, page);
    // A question answered for leaving the page: it is going, and the user types no more in it.
    if (!(await pageTaking(page, start))) return "the page is going";
    const entry = world.model.entry(name, "new");
    revive(entry);
    const car = CARS[action.car].id;
    if (world.model.cars.has(car) && (await page.locator(fieldSelector("new", "carname_select")).evaluate((e) => e.tagName)) === "SELECT") {
      if (await choose(page, fieldSelector("new", "carname_select"), car, start)) entry.car = car;
    }
    if (action.date && (await typeField(page, "new", "date", dateText(action.date), start))) entry.date = action.date;
    const type = async (field, value) => {
      if (!(await typeField(page, "new", field, numberText(value), start))) return false;
      revive(entry);
      entry.values[field] = typeof value === "number" ? value : String(value);
      return true;
    };
    if (name === "fuel") {
      await type("Vendor", `V${action.n}`);
      await type("Odometer", 32000 + action.n * 10 + (action.pick % 7));
      if (action.volume) await type("Volume", action.volume);
      if (action.costPer) await type("Cost Per", action.costPer);
    } else if (name === "expense") {
      await type("Vendor", `V${action.n}`);
      if (await choose(page, fieldSelector("new", "category"), String(action.category), start)) entry.values.category = action.category;
      await type("Cost", action.cost);
    } else {
      await type("odometer", 60000 + action.n * 3);
    }
    if (!entry.car) entry.car = await page.locator(fieldSelector("new", "carname_select")).inputValue();
    world.selected = { register: name, rowId: "new" };
    return `typed ${JSON.stringify(entry.values)}`;
  },
  async typeStored(world, action) {
    const shown = await registerToType(world, action);
    if (!shown) return "no register shown";
    const { name, page } = shown;
    const rows = (await storedRows(page)).filter((id) => world.model.rows[name].has(id) && !world.model.loose.has(name + id));
    if (!rows.length) return "no stored entry";
    const rowId = rows[action.pick % rows.length];
    const start = await pageToken(page);
    const field = { fuel: ["Vendor", "Odometer"], expense: ["Vendor", "Cost"], odometer: ["odometer", "odometer"] }[name][action.field];
    const value = field === "Vendor" ? `S${action.n}` : field === "Cost" ? 20 + action.n : (name === "fuel" ? 32000 : 60000) + action.n * 10 + 5;
    await page.click(fieldSelector(rowId, field));
    // A question about the entry left comes first; the typing goes where the click put it.
    await questionsAnswered(world, page);
    if (!(await pageTaking(page, start))) return "the page is going";
    if ((await selectedRow(page)) !== rowId) return `entry ${rowId} not selected`;
    const entry = world.model.entry(name, rowId);
    revive(entry);
    if (!(await typeField(page, rowId, field, numberText(value), start))) return `entry ${rowId}: typing not taken`;
    entry.values[field] = value;
    world.selected = { register: name, rowId };
    return `entry ${rowId}: ${field} ${value}`;
  },
  async changeCar(world, action) {
    const shown = await shownRegister(world);
    const entry = shown && world.model.pending.find((p) => p.register === shown.name && p.rowId === "new" && !p.discarded && !p.entered);
    if (!entry) return "no new entry typed";
    const car = CARS[action.car].id;
    if (!world.model.cars.has(car)) return "no such car";
    if (!(await choose(shown.page, fieldSelector("new", "carname_select"), car, await pageToken(shown.page)))) return "car not taken";
    entry.car = car;
    return `car ${car}`;
  },
  async changeDate(world, action) {
    const shown = await shownRegister(world);
    if (!shown) return "no register shown";
    const rowId = await selectedRow(shown.page);
    const entry = world.model.pending.find((p) => p.register === shown.name && p.rowId === rowId && !p.discarded && !p.entered);
    if (!entry) return "no entry typed";
    if (!(await typeField(shown.page, rowId, "date", dateText(action.date), await pageToken(shown.page)))) return `entry ${rowId}: date not taken`;
    entry.date = action.date;
    return `entry ${rowId}`;
  },
  async enter(world) {
    const shown = await shownRegister(world);
    if (!shown) return "no register shown";
    const rowId = (await selectedRow(shown.page)) || "new";
    await shown.page.press(fieldSelector(rowId, "date"), "Enter");
    if (rowId === "new") {
      const entry = world.model.pending.find((p) => p.register === shown.name && p.rowId === "new" && !p.discarded && !p.entered);
      if (entry && Object.keys(entry.values).length) entry.entered = true;
    }
    return `in entry ${rowId}`;
  },
  async clickEntry(world, action) {
    const shown = await shownRegister(world);
    if (!shown) return "no register shown";
    const rows = [...(await storedRows(shown.page)), "new"];
    const rowId = rows[action.pick % rows.length];
    await shown.page.click(fieldSelector(rowId, KEY_FIELD[shown.name]));
    return `entry ${rowId}`;
  },
  async delete(world) {
    const shown = await shownRegister(world);
    if (!shown) return "no register shown";
    const rowId = await selectedRow(shown.page);
    if (!rowId || rowId === "new") return "the new entry selected";
    world.deleting = { register: shown.name, rowId, step: world.step };
    await shown.page.press(fieldSelector(rowId, "date"), "Control+d");
    return `entry ${rowId}`;
  },
  async undo(world) {
    const shown = await shownRegister(world);
    if (!shown) return "no register shown";
    const rowId = (await selectedRow(shown.page)) || "new";
    await shown.page.click(fieldSelector(rowId, "date"), { button: "right" });
    await shown.page.click("#MenuRegister >> text=Undo Changes");
    world.model.putBack("undone", (p) => p.register === shown.name && p.rowId === rowId);
    return `entry ${rowId}`;
  },
  async home(world) {
    await navClick(world.app, "a.nav-home");
    return "clicked";
  },
  async exit(world) {
    await chooseMenu(world.app, "File", "Exit");
    return "chosen";
  },
  async receipt(world, action) {
    world.receipt = action.ms;
    await setReceiptDelay(world.app, action.ms);
    return "set";
  },
  async otherInsert(world, action) { return otherProgram.insert(world, action); },
  async otherChange(world, action) { return otherProgram.change(world, action); },
  async otherDelete(world, action) { return otherProgram.delete(world, action); },
  async otherTextDate(world, action) { return otherProgram.textDate(world, action); },
  async otherRenameCar(world, action) { return otherProgram.renameCar(world, action); },
  async otherDeleteCar(world, action) { return otherProgram.deleteCar(world, action); },
  async otherHold(world, action) { return otherProgram.hold(world, action); },
  async kill(world, action) {
    const shown = await shownRegister(world);
    const entry = shown && world.model.pending.find((p) => p.register === shown.name && !p.discarded);
    if (!entry) return "nothing typed to save";
    await shown.page.press(fieldSelector(entry.rowId, "date"), "Enter");
    await sleep(action.delay);
    // Told: the window already shows the entry saved (a new entry blank again after a new one).
    const told = entry.rowId === "new" && await shown.page.evaluate(() => {
      const field = document.querySelector('tr[id="new"] [name="date"]');
      return !bDirty && !!field;
    }).catch(() => false);
    world.app.child.kill("SIGKILL");
    await world.app.exited;
    await world.restart({ killed: entry, told });
    return `killed ${told ? "after" : "before"} the window showed the save`;
  },
  // The home page's Update Odometer box for a car: a date and a reading, answered as the action says.
  async odometerBox(world, action) {
    const car = CARS[action.car].id;
    if (!world.model.cars.has(car)) return "no such car";
    await toHomePage(world);
    const home = await frame(world.app.page, "main_workspace");
    await home.click(`#carlist tr[id='${car}'] #odometer`);
    const box = await findDialog(world.app, /odometer reading and the date/, "the Update Odometer box");
    const entry = world.model.entry("odometer", `new box ${action.n}`);
    Object.assign(entry, { car, date: action.date, values: { odometer: 80000 + action.n * 3 } });
    await typeOver(box, "Date", dateText(action.date));
    await typeOver(box, "Odometer", String(80000 + action.n * 3));
    lockFreeWhileOpen(world, "the Update Odometer box");
    await answerOwnBox(box, action.answer);
    if (action.answer !== "OK") entry.discarded = action.answer + " to the Update Odometer box";
    else if (await refusedInBox(world, home, box)) entry.told = "refused in the Update Odometer box";
    return `${dateText(action.date)}, ${80000 + action.n * 3}`;
  },
  // Go To > Sell Car for the spare car: a date and a price, answered as the action says.
  async saleBox(world, action) {
    const car = CARS[2].id;
    if (!world.model.cars.has(car) || world.sold) return "no car to sell";
    await chooseMenu(world.app, "Go To", "Sell Car");
    if (!(await chooseCar(world, car))) return "the car not offered";
    const box = await findDialog(world.app, /details of the sale/, "the sale box");
    await typeOver(box, "SoldDate", dateText(action.date));
    await typeOver(box, "SoldPrice", "1500");
    lockFreeWhileOpen(world, "the sale box");
    await answerOwnBox(box, action.answer);
    if (action.answer === "OK" && !(await refusedInBox(world, await frame(world.app.page, "main_workspace"), box))) world.sold = true;
    return `sold on ${dateText(action.date)}: ${action.answer}`;
  },
  // The vehicle page of a car (Go To > Edit Car Details): its colour changed, perhaps a plan row's
  // schedule, perhaps saved (the box after the save answered as the action says).
  async vehicle(world, action) {
    const car = CARS[action.car].id;
    if (!world.model.cars.has(car) || (car === CARS[2].id && world.sold)) return "no such car";
    await chooseMenu(world.app, "Go To", "Edit Car Details");
    if (!(await chooseCar(world, car))) return "the car not offered";
    await settleBoxes(world);
    await eventually(async () => (await (await frame(world.app.page, "main_workspace")).title()) === "Vehicle Information Page",
      "the vehicle page", 15000);
    const page = await frame(world.app.page, "main_workspace");
    await page.waitForFunction(() => window.external);
    // The car shown as the program filled it in before the user types over it.
    await questionsAnswered(world, page);
    await page.click("#ShowOptionalTabs");
    await page.click("#TabMiscellaneous");
    const entry = world.model.entry("vehicle", car);
    revive(entry);
    await page.fill("#Color", `C${action.n}`);
    await page.locator("#Color").dispatchEvent("change");
    entry.values.Color = `C${action.n}`;
    const done = [`colour C${action.n}`];
    if (action.pick % 2) {
      await page.click("#TabPlan");
      const rows = page.locator("#serviceitems tbody tr");
      const count = await rows.count();
      if (count) {
        const row = rows.nth(action.pick % count);
        await row.locator("td").first().click();
        await row.locator("[name=InputIntervalDistance]").fill(String(1000 * (1 + (action.n % 9))));
        await row.locator(".ItemSubmit").click();
        // Items of a like schedule are offered for the same change: the watch answers.
        await questionsAnswered(world, page);
        done.push(`plan row ${action.pick % count}`);
      }
    }
    if (action.pick % 3) {
      await page.click("#SaveVehicle");
      done.push("Save");
    }
    return done.join(", ");
  },
  async diskFull(world) {
    if (!world.disk || world.holder) return "no disk of the journey's own";
    world.disk.fill();
    world.diskFull = true;
    return "filled";
  },
  async diskFree(world) {
    if (!world.disk || !world.diskFull) return "not full";
    world.disk.free();
    world.diskFull = false;
    return "freed";
  },
};

// Chooses `car` in the car chooser a menu command shows first; a car it does
// not offer (sold, say) leaves the chooser with Cancel. False then.
async function chooseCar(world, car) {
  // The chooser shows once a box standing as the menu was chosen (a question about the entry
  // left, which the watch answers) is answered.
  const chooser = await eventually(async () => {
    for (const shown of world.app.page.frames().reverse()) {
      if (shown.name().startsWith("jv-dialog-") && (await shown.locator("#CarList").count())) return shown;
    }
    return null;
  }, "the car chooser", 15000);
  if (!(await chooser.locator(`#CarList option[value="${car}"]`).count())) {
    await chooser.click("#ButtonCancel");
    return false;
  }
  await chooser.selectOption("#CarList", car);
  await chooser.click("#ButtonOK");
  return true;
}

// After OK, a box that said in itself why it refused what was typed stays: the user gives up
// (Cancel). True when it was so.
async function refusedInBox(world, page, box) {
  await windowDelivered(world.app, page);
  if (box.isDetached() || !(await box.locator("#ButtonCancel").isVisible().catch(() => false))) return false;
  await box.click("#ButtonCancel");
  return true;
}

// Answers a box of its own page (not a message box) as the action says.
async function answerOwnBox(box, answer) {
  if (answer === "Escape") await box.press("body", "Escape");
  else await box.click(answer === "Cancel" ? "#ButtonCancel" : "#ButtonOK");
}

// Waits until the program has taken in what the window sent (a click into another entry, say)
// and every question that brought has been answered.
async function questionsAnswered(world, page) {
  await windowDelivered(world.app, page);
  await settleBoxes(world);
}

// Waits until no box of the program's is left open (the watch answers them).
export async function settleBoxes(world) {
  try {
    await eventually(async () => (await world.app.page.locator("dialog.jv-dialog").count()) === 0, "the boxes answered", 20000);
  } catch {
    throw await stuck(world);
  }
}

// Goes to the home page unless it is shown (a question about typing left is answered by the watch).
async function toHomePage(world) {
  const title = await (await frame(world.app.page, "main_workspace")).title().catch(() => "");
  if (title === "Home Page") return;
  await navClick(world.app, "a.nav-home");
  await settleBoxes(world);
  await eventually(async () => (await (await frame(world.app.page, "main_workspace")).title()) === "Home Page", "the home page", 15000);
  await (await frame(world.app.page, "main_workspace")).locator("#carlist tr.listrow").first().waitFor();
}

async function typeOver(box, id, text) {
  await box.click("#" + id);
  await box.fill("#" + id, "");
  await box.type("#" + id, text);
  await box.press("#" + id, "Tab");
}

export async function performAction(world, action) {
  return perform[action.kind](world, action);
}
