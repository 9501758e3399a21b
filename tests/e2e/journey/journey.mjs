// One journey: a garage in a home of its own (its user's file on a small disk of its own where
// one can be mounted), the real program in the real window, the numbered actions performed in
// turn, and the checks after every action that waits for the window to settle. Gives the first
// fault met, or null.
import { dirname } from "node:path";
import { smallDisk } from "../jorvane/file-trouble.mjs";
import { eventually, frame, jorvaneHome, setReceiptDelay, startJorvane, windowDelivered } from "../jorvane/harness.mjs";
import { describeAction, performAction, settleBoxes, shownRegister } from "./actions.mjs";
import { stuck, watchBoxes } from "./boxes.mjs";
import { checkFile, checkRegisterShown, reconcile } from "./checks.mjs";
import { garageSql, readFile, runSql } from "./file.mjs";
import { FIELDS, Fault, Model, same } from "./model.mjs";

const NOW = { JV_NOW: "2026-12-09" };
const STARTS_SETTLED = new Set(["typeNew", "typeStored", "changeCar", "changeDate", "odometerBox", "saleBox", "kill"]);

// The entry's typing as the window shows it: the entry built in the register shown, every typed
// field holding what was typed.
async function showsTyping(world, entry) {
  if (!world.app || world.app.ended) return false;
  if (entry.register === "vehicle") {
    const page = await frame(world.app.page, "main_workspace").catch(() => null);
    if (!page || (await page.title().catch(() => "")) !== "Vehicle Information Page") return false;
    return (await page.inputValue("#Color").catch(() => null)) === entry.values.Color;
  }
  const shown = await shownRegister(world).catch(() => null);
  if (!shown || shown.name !== entry.register) return false;
  const values = await shown.page.evaluate(([rowId, names]) => {
    const top = document.getElementById(rowId);
    if (!top) return null;
    const bottom = top.nextElementSibling;
    const field = (name) => top.querySelector(`[name="${name}"]`) || (bottom && bottom.querySelector(`[name="${name}"]`));
    return Object.fromEntries(names.map((name) => [name, field(name) ? field(name).value : null]));
  }, [entry.rowId, Object.keys(entry.values)]).catch(() => null);
  if (!values) return false;
  return Object.entries(entry.values).every(([name, typed]) => {
    const text = String(values[name] ?? "").replaceAll(",", "");
    return typeof typed === "number" ? same(text === "" ? null : Number(text), typed) : text === String(typed);
  });
}

// Starts the program on the journey's home, with the window's delay and the box watch.
async function start(world) {
  world.app = await startJorvane(world.home, { env: NOW, receiptDelay: 0 });
  world.app.page.setDefaultTimeout(8000);
  if (world.receipt) await setReceiptDelay(world.app, world.receipt);
  world.boxes = watchBoxes(world);
}

function problemsOf(app) {
  try {
    app.checkProblems();
  } catch (error) {
    throw new Fault("a problem report or script error", error.message.slice(0, 2000));
  }
  if (app.browserDialogs.length) throw new Fault("a box of the browser's", app.browserDialogs.join("; "));
}

// After the program ended (File > Exit) or was killed: the window's faults told, then started again.
async function restart(world, { killed = null, told = false } = {}) {
  world.boxes.stop();
  problemsOf(world.app);
  await world.app.kill({ check: false });
  // A first start on a full disk ends the program: the disk is given room first.
  if (world.diskFull) {
    world.disk.free();
    world.diskFull = false;
  }
  if (killed) {
    if (runSql(world.home.databasePath, "PRAGMA integrity_check;", { json: false }) !== "ok") throw new Fault("a file damaged by a kill", "integrity_check");
    const file = readFile(world.home.databasePath);
    const found = killed.rowId === "new" ? world.model.findNew(killed.register, file, killed) : [];
    if (found.length > 1) throw new Fault("an entry stored twice", `after a kill: ${found.map((r) => r.id).join(", ")}`);
    if (found.length) {
      const row = found[0];
      const fields = FIELDS[killed.register];
      for (const [field, value] of Object.entries(killed.values))
        if (!same(row[fields[field]], value)) throw new Fault("half a save after a kill", `${killed.register} ${row.id}: ${field} typed ${value}, stored ${row[fields[field]]}`);
    } else if (told) {
      throw new Fault("a save the user was told of is not in the file after a kill", JSON.stringify(killed.values));
    }
    // Whatever the kill cut short is the file's to say; the rest of the typing died with the window.
    world.model.putBack("the program was killed", (p) => p !== killed || !found.length);
  } else {
    world.model.putBack("the program ended");
  }
  await start(world);
}

// Lets the window and the program go through what the actions sent: every box answered, the
// window's typing sent and a call answered after it, the register's own work done.
async function settle(world) {
  const app = () => world.app;
  await eventually(async () => app().ended || (await app().page.locator("dialog.jv-dialog").count()) === 0, "the boxes answered", 30000)
    .catch(async () => { throw await stuck(world); });
  if (!app().ended) {
    try {
      await windowDelivered(app(), await frame(app().page, "main_navbar"));
      await settleBoxes(world);
    } catch (error) {
      if (!app().ended) throw error instanceof Fault ? error : await stuck(world, error.message);
    }
  }
  if (app().ended) {
    // Ended by File > Exit: give it a moment to be seen as such, then start again.
    await restart(world);
  }
  const shown = await shownRegister(world).catch(() => null);
  // The register's own work done: no save, question or queued action of the user's under way.
  if (shown) await eventually(() => shown.page.evaluate(() => (typeof bBusy === "undefined" || !bBusy) &&
    (typeof entryState === "undefined" || (!entryState.running && entryState.state === "editing"))), "the register idle", 20000).catch(() => {});
}

// The checks after a settled step.
async function check(world) {
  if (world.boxes.faults.length) throw world.boxes.faults[0];
  problemsOf(world.app);
  const file = readFile(world.home.databasePath);
  if (world.deleting) {
    const { register, rowId } = world.deleting;
    if (world.model.rows[register].has(rowId) && !file[register].has(rowId)) {
      if (world.deleteAnswer !== "OK") throw new Fault("an entry deleted without asking", `${register} ${rowId}`);
      world.model.removed(register, rowId, "deleted by the user");
    }
    world.deleting = null;
    world.deleteAnswer = null;
  }
  await reconcile(world.model, file, (entry) => showsTyping(world, entry));
  checkFile(world.model, file);
  const shown = await shownRegister(world).catch(() => null);
  if (shown) await checkRegisterShown(shown.page);
}

// The journey's disk unmounted once the program and the other program have let go of it.
async function unmount(disk) {
  for (let tries = 0; ; tries++) {
    try {
      disk.unmount();
      return;
    } catch (error) {
      if (tries >= 20) throw error;
      await new Promise((r) => setTimeout(r, 250));
    }
  }
}

// Runs `actions` in a new home; gives { fault, done } (done: the actions performed, with what
// each did). `log(line)` is told each action as it is done.
export async function runJourney(actions, { log = () => {}, deadline = Infinity } = {}) {
  const home = jorvaneHome();
  const disk = smallDisk(dirname(home.databasePath), "16m");
  home.seed(garageSql());
  const world = { home, disk: disk.why ? null : disk, model: new Model(readFile(home.databasePath)), receipt: 0, diskFull: false,
    holder: null, step: 0, answer: "OK", restart: (how) => restart(world, how) };
  const done = [];
  let fault = null;
  try {
    await start(world);
    await settle(world);
    let settled = true;
    for (const action of actions) {
      if (Date.now() > deadline) break;
      // Typing starts from a settled window: each entry typed is one the model can follow.
      if (!settled && STARTS_SETTLED.has(action.kind)) {
        await settle(world);
        await check(world);
      }
      world.step = action.n;
      world.answer = action.answer;
      let result;
      try {
        result = await performAction(world, action);
      } catch (error) {
        if (error instanceof Fault) throw error;
        // The window changed under the hand (an entry rebuilt, a page gone): the action did what it could.
        result = "cut short: " + error.message.split("\n")[0].slice(0, 120);
      }
      done.push({ action, result });
      log(`${String(action.n).padStart(3)}. ${describeAction(action)} -> ${result}`);
      settled = action.wait || action === actions[actions.length - 1];
      if (settled) {
        await settle(world);
        await check(world);
      }
    }
  } catch (error) {
    fault = error instanceof Fault ? error : new Fault("the journey could not go on", error.stack || error.message);
    if (process.env.JV_JOURNEY_DUMP) {
      console.log("SEEN " + JSON.stringify(world.boxes?.seen?.slice(-8)));
      try { const f = readFile(world.home.databasePath); console.log("FUEL " + JSON.stringify([...f.fuel.values()].slice(-5))); } catch (e) { console.log(e.message); }
      try { console.log("TRACE " + world.home.traceLog().slice(-3000)); } catch (e) {}
    }
  } finally {
    world.boxes?.stop();
    if (world.holder) await world.holder.released.catch(() => {});
    if (world.app) await world.app.kill({ check: false }).catch(() => {});
    if (world.disk) await unmount(world.disk);
    home.remove();
  }
  return { fault, done };
}
