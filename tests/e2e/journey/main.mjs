// The seeded random journey from the command line (tools/random-journey.sh):
//   --seed N        the first journey's seed (drawn and printed when not given)
//   --seconds S     how long to go on with the next seeds while no fault is found (default 120)
//   --actions M     actions per journey (default 60)
//   --keep a,b,c    replay only these numbered actions of the seed's journey (a shrunk case)
//   --shrink S      seconds to spend shrinking a failure (default 900; 0: no shrinking)
//   --go-on         after a fault, go on with the next seed (a search; exits 1 at the end)
// Exits 1 on a fault, printing the seed, the numbered actions and the shrunk case.
import { randomInt } from "node:crypto";
import { parseArgs } from "node:util";
import { describeAction, drawAction } from "./actions.mjs";
import { runJourney } from "./journey.mjs";
import { generator } from "./random.mjs";
import { shrink } from "./shrink.mjs";

// The journey of `seed`: `count` actions drawn in turn.
export function draw(seed, count) {
  const random = generator(seed);
  return Array.from({ length: count }, (_, i) => drawAction(random, i + 1));
}

// The actions of `seed` that `keep` names (all when it is empty).
export function journeyOf(seed, count, keep) {
  const all = draw(seed, Math.max(count, ...keep));
  return keep.length ? all.filter((a) => keep.includes(a.n)) : all;
}

const USAGE = `usage: tools/random-journey.sh [--seed N] [--seconds S] [--actions N] [--keep 1,2,...] [--shrink S] [--go-on]
  --seed N     the first seed (drawn and printed when not given); the next seeds follow it
  --seconds S  how long to go on drawing journeys (120)
  --actions N  actions in each journey (60)
  --keep LIST  only these numbered actions of the seed (a shrunk journey replayed)
  --shrink S   seconds to spend shrinking a failing journey (900; 0 for none)
  --go-on      go on to the next seed after a fault`;

// The options, or null (with the usage printed) when they cannot be read.
function options() {
  const wholeNumber = /^\d+$/;
  try {
    const { values } = parseArgs({ options: {
      seed: { type: "string" }, seconds: { type: "string", default: "120" }, actions: { type: "string", default: "60" },
      keep: { type: "string", default: "" }, shrink: { type: "string", default: "900" }, "go-on": { type: "boolean", default: false },
      help: { type: "boolean", default: false },
    } });
    const numbers = [values.seconds, values.actions, values.shrink, ...(values.seed !== undefined ? [values.seed] : []),
      ...(values.keep ? values.keep.split(",") : [])];
    if (values.help) {
      console.log(USAGE);
      process.exit(0);
    }
    const bad = numbers.find((text) => !wholeNumber.test(text));
    if (bad !== undefined) throw new Error(`"${bad}" is not a whole number`);
    return values;
  } catch (error) {
    console.error(error.message);
    return null;
  }
}

async function main() {
  const values = options();
  if (!values) {
    console.error(USAGE);
    process.exit(2);
  }
  let seed = values.seed !== undefined ? Number(values.seed) : randomInt(1, 2 ** 31 - 1);
  const count = Number(values.actions);
  const keep = values.keep ? values.keep.split(",").map(Number) : [];
  const end = Date.now() + Number(values.seconds) * 1000;
  if (values.seed === undefined) console.log(`seed ${seed} (drawn)`);
  let faults = 0;
  for (;;) {
    const actions = journeyOf(seed, count, keep);
    const started = Date.now();
    console.log(`--- seed ${seed}: ${actions.length} actions`);
    const { fault, done } = await runJourney(actions, { log: (line) => console.log(line) });
    if (fault) {
      console.log(`FAULT with seed ${seed} after action ${done.length ? done[done.length - 1].action.n : 0}: ${fault.message}`);
      faults++;
      if (values["go-on"]) {
        if (Date.now() > end) break;
        seed += 1;
        continue;
      }
      const upTo = actions.slice(0, done.length + 1);
      let shrunk = upTo;
      if (Number(values.shrink) > 0) {
        console.log("shrinking...");
        shrunk = await shrink(upTo, fault.kind, (candidate) => runJourney(candidate), {
          deadline: Date.now() + Number(values.shrink) * 1000, log: (line) => console.log(line) });
      }
      console.log(`\nseed ${seed}, ${fault.kind}; the shortest journey found (${shrunk.length} actions):`);
      for (const action of shrunk) console.log(`${String(action.n).padStart(3)}. ${describeAction(action)}`);
      console.log(`replay: tools/random-journey.sh --seed ${seed} --keep ${shrunk.map((a) => a.n).join(",")} --shrink 0`);
      process.exit(1);
    }
    console.log(`seed ${seed} passed: ${done.length} actions in ${Math.round((Date.now() - started) / 1000)} s`);
    if (Date.now() > end || keep.length) break;
    seed += 1;
  }
  process.exit(faults ? 1 : 0);
}

if (import.meta.url === `file://${process.argv[1]}`) main();
