// Shrinking a failing journey: actions are dropped, a run of them at a time and then one by one,
// while the journey still fails with the same kind of fault, so that what is left is short enough
// to read and to keep as an ordinary journey.
export async function shrink(actions, kind, runs, { deadline = Infinity, log = () => {} } = {}) {
  const fails = async (candidate) => {
    const { fault } = await runs(candidate);
    return !!fault && fault.kind === kind;
  };
  let current = actions;
  let size = Math.max(1, Math.floor(current.length / 2));
  while (size >= 1 && Date.now() < deadline) {
    let dropped = false;
    for (let at = 0; at + size <= current.length && Date.now() < deadline;) {
      const candidate = current.slice(0, at).concat(current.slice(at + size));
      if (candidate.length && (await fails(candidate))) {
        current = candidate;
        dropped = true;
        log(`  still fails with ${current.length} actions: ${current.map((a) => a.n).join(",")}`);
      } else {
        at += size;
      }
    }
    if (!dropped) size = Math.floor(size / 2);
    else size = Math.min(size, Math.max(1, Math.floor(current.length / 2)));
  }
  return current;
}
