// The user's file in trouble: held by another program, or on a disk of a journey's own that fills.
import { closeSync, mkdirSync, openSync, rmSync, writeSync } from "node:fs";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import { eventually } from "./harness.mjs";

// True while another connection holds the file's write lock.
export function locked(path) {
  try {
    execFileSync("sqlite3", [path, "BEGIN IMMEDIATE; ROLLBACK;"], { stdio: ["ignore", "ignore", "pipe"] });
    return false;
  } catch {
    return true;
  }
}

// The sqlite3 shell holding a write of its own (`begin` takes the write lock, or with "BEGIN
// EXCLUSIVE" the whole file), kept open through its input until letGo().
export async function holdWrite(path, sql, begin = "BEGIN IMMEDIATE") {
  const shell = spawn("sqlite3", ["-bail", path], { stdio: ["pipe", "ignore", "pipe"] });
  let errors = "";
  shell.stderr.on("data", (data) => { errors += data; });
  const ended = new Promise((resolve) => shell.on("exit", (code) => resolve(code)));
  shell.stdin.write(`${begin};\n${sql}\n`);
  await eventually(() => locked(path), "the other program holding the file: " + errors);
  return {
    async letGo() {
      shell.stdin.end("COMMIT;\n");
      assert.equal(await ended, 0, errors);
    },
    kill: () => shell.kill("SIGKILL"),
  };
}

// A small disk of its own (a tmpfs) mounted at `folder`: fill() takes all the room left on it,
// free() gives it back, unmount() ends it. Where nothing can be mounted (not root, or no right to
// mount in this container) { why } says so, for the journey to be skipped.
export function smallDisk(folder, size = "8m") {
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", `size=${size},mode=0700`, "jv-e2e-disk", folder], { stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    return { why: "a disk of the test's own cannot be mounted here: " + (error.stderr?.toString().trim() || error.message) };
  }
  const filler = join(folder, ".filler");
  return {
    fill() {
      const fd = openSync(filler, "a");
      try {
        // Large pieces first, then ever smaller ones, to the last byte.
        for (let piece = 1 << 20; piece >= 1; piece >>= 2) {
          const bytes = Buffer.alloc(piece, 1);
          try {
            for (;;) writeSync(fd, bytes);
          } catch (error) {
            if (error.code !== "ENOSPC") throw error;
          }
        }
      } finally {
        closeSync(fd);
      }
    },
    free: () => rmSync(filler, { force: true }),
    unmount: () => execFileSync("umount", [folder]),
  };
}

// Runs `journey(disk, held)` with a small disk mounted at `folder` (see smallDisk), skipped where
// none can be mounted. Whatever happens, the program the journey leaves in `held.app` is ended,
// then the disk unmounted and the home removed.
export async function onSmallDisk(t, home, folder, size, journey) {
  const disk = smallDisk(folder, size);
  if (disk.why) {
    home.remove();
    t.skip(disk.why);
    return;
  }
  const held = { app: null };
  try {
    await journey(disk, held);
  } finally {
    try {
      if (held.app) await held.app.kill();
    } finally {
      disk.unmount();
      home.remove();
    }
  }
}
