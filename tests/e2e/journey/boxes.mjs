// The program's message boxes as the journey's user answers them: each box is answered as the
// action under way says (OK, Cancel, or Escape), recorded with its text, and, before it is
// answered, another connection tries the file's write lock: no box may stand while the program
// holds it.
import { runSql } from "./file.mjs";
import { Fault } from "./model.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A look into a box that never answers (its frame went away as it looked) counts as no box yet.
const withinTime = (promise, ms) => Promise.race([promise, sleep(ms).then(() => null)]);

export function watchBoxes(world) {
  const watch = { stopped: false, seen: [], faults: [], open: 0, stop() { this.stopped = true; } };
  // Each box answered, and when: one still standing a while after is answered again (a click that
  // came before the box could take it).
  const answered = new WeakMap();
  const app = world.app;
  (async () => {
    while (!watch.stopped && !app.page.isClosed() && !app.ended) {
      let open = 0;
      // The newest first: a box shown over another takes the clicks.
      for (const shown of app.page.frames().reverse()) {
        if (!shown.name().startsWith("jv-dialog-")) continue;
        const again = answered.has(shown);
        if (again && Date.now() - answered.get(shown).at < 3000) continue;
        open++;
        try {
          // The message box is the page resource 241; the offer to change items of a like schedule
          // with a plan row, 204.
          const box = await withinTime(shown.evaluate(() => {
            const message = document.getElementById("message");
            if (location.pathname === "/204" && document.readyState === "complete" && document.getElementById("ButtonOK"))
              return { text: document.body.innerText.trim().slice(0, 200) || "items of a like schedule", cancel: true };
            if (location.pathname !== "/241" || document.readyState !== "complete" || !message || !message.innerText) return null;
            // An alert has its Cancel button hidden.
            const cancel = document.getElementById("ButtonCancel");
            return { text: message.innerText, cancel: !!cancel && cancel.getClientRects().length > 0 };
          }), 2000);
          if (!box) continue;
          const wanted = (world.answer === "Escape" && box.text.startsWith("The Service Item")) ? "Cancel" : world.answer || "OK";
          const answer = again ? answered.get(shown).answer : wanted === "Cancel" && !box.cancel ? "OK" : wanted;
          answered.set(shown, { at: Date.now(), answer });
          if (!again) {
            lockFree(world, watch, box.text);
            watch.seen.push({ text: box.text, answer, step: world.step });
            for (const p of world.model.pending) p.asked.push(box.text.slice(0, 60) + " -> " + answer);
            tell(world, box.text, answer);
          }
          try {
            if (answer === "Escape") await shown.press("body", "Escape", { timeout: 2000 });
            else await shown.click(answer === "Cancel" ? "#ButtonCancel" : "#ButtonOK", { timeout: 2000 });
          } catch (error) {
            // Not taken (covered, or not yet ready): tried again while the box stands.
            if (!shown.isDetached()) answered.set(shown, { at: 0, answer });
            throw error;
          }
        } catch (error) {
          // The box closed or its page went away meanwhile.
          if (process.env.JV_JOURNEY_DEBUG) console.log("box: " + error.message.split("\n").slice(0, 3).join(" "));
        }
      }
      watch.open = open;
      await sleep(25);
    }
  })();
  return watch;
}

// What the answer means for the typing standing now: a Cancel to the program's question about
// changes puts it back; a box saying nothing was saved has told the user.
function tell(world, text, answer) {
  if (answer === "Cancel" && /You made changes|You.ve made changes/i.test(text)) world.model.putBack("Cancel to " + text.slice(0, 40));
  if (/not saved|Nothing was saved|was not|could not/i.test(text)) world.model.pending.forEach((p) => { p.told = text.slice(0, 60); });
  if (/Delete the current row|Delete this/.test(text)) world.deleteAnswer = answer;
  // Cancel keeps the distance the entry had: it is the user's, not worked out.
  if (answer === "Cancel" && /In the Distance field/.test(text)) world.model.pending.forEach((p) => { p.distanceKept = true; });
}

// The same while a box of its own page stands (the Update Odometer box, the sale box).
export function lockFreeWhileOpen(world, what) {
  lockFree(world, world.boxes, what);
}

// Another connection takes the write lock and lets go at once, waiting a while for a save of the
// program's under way to end.
function lockFree(world, watch, text) {
  if (world.holder || world.diskFull) return;
  try {
    runSql(world.home.databasePath, "BEGIN IMMEDIATE; ROLLBACK;", { wait: 4000, json: false });
  } catch (error) {
    watch.faults.push(new Fault("a box shown while the program holds the write lock",
      `"${text.slice(0, 120)}": ${String(error.stderr || error.message).trim()}`));
  }
}

// The boxes the window shows: each one's page and text.
export async function openBoxes(world) {
  const out = [];
  for (const shown of world.app.page.frames()) {
    if (!shown.name().startsWith("jv-dialog-")) continue;
    out.push(new URL(shown.url()).pathname + " " + (await shown.locator("body").innerText({ timeout: 1000 }).catch(() => "?")).slice(0, 150));
  }
  return out;
}

// The fault of a window left with a box no one can answer: a problem report is told as such.
export async function stuck(world, detail = "") {
  const shown = await openBoxes(world);
  if (shown.some((box) => box.startsWith("/2000"))) {
    const errors = world.home.traceLog().split("\n").filter((line) => /\bERR\b/.test(line) && !/CUpdateNet/.test(line)).slice(-3);
    return new Fault("a problem report or script error", errors.join("\n") + "\n" + shown.join(" | ").slice(0, 200));
  }
  return new Fault("the window never settled", (detail ? detail + "; " : "") + "a box stayed open: " + shown.join(" | "));
}
