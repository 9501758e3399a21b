// A few fixed seeds of the random journey (tools/random-journey.sh): a hurried user, another
// program on the same file, kills and a full disk, each checked against the model of the garage
// after every step. A journey that once found a fault stays here, shrunk, once the fault is mended.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { journeyOf } from "./main.mjs";
import { runJourney } from "./journey.mjs";

// [seed, actions drawn, the numbers of those kept (all when empty), what it once found]
const JOURNEYS = [
  [11, 25, []],
  [12, 25, []],
  [14, 25, []],
  [80004, 6, [4, 6], "a problem report when another program wrote a date the program could not read"],
  [20005, 13, [6, 7, 11, 12, 13], "a blank entry stored after Enter and leaving the register at once"],
  [70000, 9, [6, 7, 9], "a fill-up's distance that did not follow its saved neighbours after its date changed"],
  [80012, 18, [7, 9, 10, 18], "typing lost without a question when Home followed it at once on a slow window"],
  [320026, 9, [4, 5, 6, 7, 8, 9], "typing lost when the next entry was clicked and typed in while the one before was saved"],
];

describe("random journeys with fixed seeds", () => {
  for (const [seed, count, keep, found] of JOURNEYS) {
    const what = keep.length ? `actions ${keep.join(",")}` : `${count} actions`;
    test(`seed ${seed}, ${what}${found ? " (once found " + found + ")" : ""}: no fault`, { timeout: 240000 }, async () => {
      const lines = [];
      const { fault } = await runJourney(journeyOf(seed, count, keep), { log: (line) => lines.push(line) });
      assert.equal(fault, null, `seed ${seed}:\n${lines.join("\n")}\n${fault?.message}`);
    });
  }
});
