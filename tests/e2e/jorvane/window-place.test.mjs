// The window opens as it was closed: maximised (as it is the first time) or at the place and size
// it had, on a desktop with a window manager, closed and started again several times.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { car } from "./garage.mjs";
import { chooseMenu, eventually, frame, jorvaneHome, startJorvaneHeaded, virtualDisplay } from "./harness.mjs";

const WIDTH = 1280;
const HEIGHT = 800;

// The program's window as the browser itself tells it: { windowState, left, top, width, height },
// and a way to change it as the user does with the title bar's buttons or by dragging.
async function browserWindow(app) {
  const session = await app.page.context().newCDPSession(app.page);
  const { windowId } = await session.send("Browser.getWindowForTarget");
  return {
    bounds: async () => (await session.send("Browser.getWindowBounds", { windowId })).bounds,
    set: (bounds) => session.send("Browser.setWindowBounds", { windowId, bounds }),
  };
}

// The ways the user ends the program: the window's close box, or File > Exit with the window
// still open (nothing unsaved: nothing is asked). Each resolves with how the program ended.
const WAYS_OUT = {
  "the close box": (app) => app.close(),
  "File > Exit": async (app) => {
    // The window goes as the program ends: a click cut short by that is no fault.
    await chooseMenu(app, "File", "Exit").catch((error) => {
      if (!app.page.isClosed()) throw error;
    });
    const ended = await Promise.race([app.exited, new Promise((resolve) => setTimeout(() => resolve(null), 15000))]);
    await app.kill();
    return ended ?? { code: "still running after File > Exit" };
  },
};

// How the stored placement says the window opens: "maximised" or "normal", with its rectangle.
function storedPlace(home) {
  const fields = (home.settings().WindowPos || "").split(",").map(Number);
  if (fields.length !== 10) return null;
  const [, showCmd, , , , , left, top, right, bottom] = fields;
  return { shown: showCmd === 3 ? "maximised" : "normal", left, top, width: right - left, height: bottom - top };
}

describe("the window's place between runs", () => {
  test("a window closed maximised opens maximised, one closed at a place opens there, again and again, whichever way out", { timeout: 300000 }, async (t) => {
    const display = await virtualDisplay(WIDTH, HEIGHT, { windowManager: true });
    if (!display) {
      t.skip("no Xvfb or window manager (openbox) for a headed window");
      return;
    }
    const home = jorvaneHome();
      home.seed(car({ id: "{7A1D0000-0000-0000-0000-000000000001}", name: "Runabout" }) + "UPDATE Prefs SET Internet = 1;");
    // What the user leaves the window as before ending the program, in turn (null: as it opened),
    // and the way out.
    const rounds = [
      [null, "the close box"],
      [{ windowState: "normal" }, "the close box"],
      [{ left: 120, top: 90, width: 900, height: 600 }, "the close box"],
      [{ windowState: "maximized" }, "the close box"],
      [null, "the close box"],
      [{ windowState: "normal" }, "the close box"],
      [{ left: 40, top: 60, width: 1000, height: 640 }, "the close box"],
      [{ windowState: "maximized" }, "the close box"],
      [null, "File > Exit"],
      [{ windowState: "normal" }, "File > Exit"],
      [{ left: 80, top: 70, width: 960, height: 620 }, "File > Exit"],
      [{ windowState: "maximized" }, "File > Exit"],
      [null, "the close box"],
    ];
    try {
      // The first start: maximised.
      let expected = { windowState: "maximized" };
      for (const [round, [change, way]] of rounds.entries()) {
        const app = await startJorvaneHeaded(home, display);
        // The program has its window (the frameset is there) before anything is asked of it.
        await frame(app.page, "main_navcarlist");
        const window = await browserWindow(app);
        const opened = await eventually(async () => {
          const shown = await window.bounds();
          return shown.windowState === expected.windowState ? shown : null;
        }, `round ${round}: the window opened ${expected.windowState}, as it was closed`, 15000);
        if (expected.windowState === "normal") {
          for (const side of ["left", "top", "width", "height"])
            assert.ok(Math.abs(opened[side] - expected[side]) <= 30, `round ${round}: ${side} ${opened[side]}, closed at ${expected[side]}`);
        }
        if (change) {
          await window.set(change);
          const wanted = change.windowState || "normal";
          // Done once the window manager has given the window its new state and size.
          await eventually(async () => {
            const now = await window.bounds();
            if (now.windowState !== wanted) return false;
            if (wanted === "maximized") return true;
            if (change.width) return now.width === change.width && now.height === change.height;
            return now.width < WIDTH;
          }, `round ${round}: the window ${wanted}`);
        }
        // Closed at once: the browser says how it was, not what the page saw last.
        const closing = await window.bounds();
        assert.equal((await WAYS_OUT[way](app)).code, 0, `round ${round}, ${way}: ` + home.traceLog().slice(-2000));
        expected = closing;
        const stored = storedPlace(home);
        assert.equal(stored?.shown, closing.windowState === "maximized" ? "maximised" : "normal",
          `round ${round}, ${way}: closed ${closing.windowState}, stored ${JSON.stringify(stored)}`);
      }
    } finally {
      home.remove();
      await display.close();
    }
  });
});
