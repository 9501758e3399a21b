// A few fixed seeds of the random journey (tools/random-journey.sh): a hurried user, another
// program on the same file, kills and a full disk, each checked against the model of the garage
// after every step. A seed that once found a fault stays here once the fault is mended.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { journeyOf } from "./main.mjs";
import { runJourney } from "./journey.mjs";

// [seed, actions]
const SEEDS = [[11, 25], [12, 25], [13, 25]];

describe("random journeys with fixed seeds", () => {
  for (const [seed, count] of SEEDS) {
    test(`seed ${seed}: ${count} actions meet no fault`, { timeout: 240000 }, async () => {
      const lines = [];
      const { fault } = await runJourney(journeyOf(seed, count, []), { log: (line) => lines.push(line) });
      assert.equal(fault, null, `seed ${seed}:\n${lines.join("\n")}\n${fault?.message}`);
    });
  }
});
