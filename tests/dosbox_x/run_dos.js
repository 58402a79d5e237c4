#!/usr/bin/env node
// Runs DOS command lines headless under DOSBox-X (WebAssembly, npm package
// "emulators") with a chosen emulated processor, all in one emulator start.
//
//   node run_dos.js [options] DIR [COMMAND ...]     (options before DIR)
//
// DIR is copied in as drive C: (the emulator works on an in-memory disk; C:
// holds DIR's files and nothing else), the commands run one after another from
// C:\ through a batch file, and when the last one has ended every file that is
// new or changed on C: is copied back into DIR (files deleted on C: stay in
// DIR). Each command's exit status (0-255) is printed, one line a command:
//   STATUS<TAB>COMMAND
// A shell command (echo, copy, ...) reads 0. Commands come from the arguments,
// or one a line from --commands FILE ("-" for standard input). A command writes
// where its own redirection says (">OUT.TXT PROG ARGS"); a batch file among
// them needs "call"; a program that reads the keyboard waits until the timeout.
//
// Options:
//   --cpu TYPE       DOSBox-X cputype: 8086, 80186, 286, 386, auto, ... (auto)
//   --timeout SEC    time allowed for one start, boot to last command (60)
//   --tries N        starts to attempt when one dies or times out (3)
//   --status FILE    also write the status lines to FILE
//   --conf FILE      extra DOSBox-X config lines, put before [autoexec]
//   --verbose        log each start and the emulator's console to stderr
//
// Exit status: 0 when all commands ran (whatever their own statuses), 1 when no
// start got through, 2 on a usage error, 3 when the shell found no program for
// a command ("Bad command or filename", told on stderr; its status reads 0).
//
// A start runs in a child process, so that an emulator that dies or hangs
// costs one attempt, not the run; DIR is written only after a start that got
// through.
"use strict";

const childProcess = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const os = require("os");
const path = require("path");

const EMULATORS_DIST = path.dirname(require.resolve("emulators"));

// In the emulator's file system (cwd /home/web_user): c/ is drive C:, r/ is
// drive R: with the runner's own files, .jsdos/ the package's config.
const C_DIR = "c";
const R_DIR = "r";
const RUN_BAT = "RUN.BAT";        // the commands
const STATUS_BAT = "STATUS.BAT";  // appends the last status to STATUS.TXT
const STATUS_TXT = "STATUS.TXT";
const DONE_TXT = "DONE.TXT";      // written after the last command
const KEEP_FILE = "_RDKEEP.TMP";  // makes c/ exist when DIR is empty; deleted first
// mov ax,4C00h; int 21h: run before each command, so that a shell command,
// which leaves the status alone, reads 0 and not the status before it.
const ZERO_COM = "ZERO.COM";
const ZERO_COM_IMAGE = [0xB8, 0x00, 0x4C, 0xCD, 0x21];
// sti; hlt; jmp back: the last thing the batch runs. It keeps the emulator in
// a program, where it yields to JavaScript (see guardYields), so that the
// files can be read; at the prompt it would wait for a key without yielding.
const IDLE_COM = "IDLE.COM";
const IDLE_COM_IMAGE = [0xFB, 0xF4, 0xEB, 0xFD];
const MAX_STATUS = 255;
const BAD_COMMAND = "Bad command or filename";
// The cputype values this DOSBox-X knows; it takes any other word as "auto".
const CPU_TYPES = new Set(["auto", "8086", "8086_prefetch", "80186", "80186_prefetch",
  "286", "286_prefetch", "386", "386_prefetch", "486old", "486old_prefetch", "486",
  "486_prefetch", "pentium", "pentium_mmx", "ppro_slow", "pentium_ii", "pentium_iii",
  "experimental"]);

function usage(message) {
  if (message) process.stderr.write(`run_dos: ${message}\n`);
  process.stderr.write("usage: node run_dos.js [--cpu TYPE] [--timeout SEC] [--tries N] " +
    "[--status FILE] [--conf FILE] [--verbose] [--commands FILE] DIR [COMMAND ...]\n");
  process.exit(2);
}

function parseArgs(argv) {
  const opts = { cpu: "auto", timeout: 60, tries: 3, status: null, conf: null,
    verbose: false, commandsFile: null, dir: null, commands: [] };
  let i = 0;
  const value = (name) => {
    if (i + 1 >= argv.length) usage(`${name} needs a value`);
    return argv[++i];
  };
  for (; i < argv.length; i++) {
    const a = argv[i];
    if (opts.dir !== null) opts.commands.push(a);
    else if (a === "--cpu") opts.cpu = value(a);
    else if (a === "--timeout") opts.timeout = Number(value(a));
    else if (a === "--tries") opts.tries = Number(value(a));
    else if (a === "--status") opts.status = value(a);
    else if (a === "--conf") opts.conf = value(a);
    else if (a === "--commands") opts.commandsFile = value(a);
    else if (a === "--verbose") opts.verbose = true;
    else if (a.startsWith("--")) usage(`unknown option ${a}`);
    else opts.dir = a;
  }
  if (opts.dir === null) usage("no DIR");
  if (!CPU_TYPES.has(opts.cpu)) usage(`unknown --cpu ${opts.cpu}`);
  if (!(opts.timeout > 0)) usage("bad --timeout");
  if (!(Number.isInteger(opts.tries) && opts.tries >= 1)) usage("bad --tries");
  if (opts.commandsFile !== null) {
    const text = fs.readFileSync(opts.commandsFile === "-" ? 0 : opts.commandsFile, "latin1");
    opts.commands.push(...text.split(/\r?\n/).filter((line) => line.trim() !== ""));
  }
  if (opts.commands.length === 0) usage("no commands");
  if (opts.commands.some((c) => /[\r\n\x1a]/.test(c))) usage("a command holds a line break or ^Z");
  return opts;
}

// Every regular file below dir, as paths relative to it with "/".
function listFiles(dir, prefix = "") {
  const out = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const rel = prefix === "" ? entry.name : `${prefix}/${entry.name}`;
    if (entry.isDirectory()) out.push(...listFiles(dir, rel));
    else if (entry.isFile()) out.push(rel);
  }
  return out;
}

function dosText(lines) {
  return Buffer.from(lines.map((l) => l + "\r\n").join(""), "latin1");
}

// "if errorlevel N" means N or more, so the ladder runs from the top down.
function statusBatch() {
  const lines = ["@echo off"];
  for (let n = MAX_STATUS; n >= 0; n--) lines.push(`if errorlevel ${n} goto s${n}`);
  for (let n = MAX_STATUS; n >= 0; n--) {
    lines.push(`:s${n}`, `>>R:\\${STATUS_TXT} echo ${n}`, "goto end");
  }
  lines.push(":end");
  return dosText(lines);
}

function runBatch(commands, token, keepFile) {
  const lines = ["@echo off"];
  if (keepFile) lines.push(`del C:\\${KEEP_FILE}`);
  commands.forEach((c, i) => {
    lines.push(`echo ${token}-${i}`, `R:\\${ZERO_COM}`, c, `call R:\\${STATUS_BAT}`);
  });
  lines.push(`>R:\\${DONE_TXT} echo ${token}`, `echo ${token}`, `R:\\${IDLE_COM}`);
  return dosText(lines);
}

function dosboxConf(cpu, extra) {
  return [
    "[sdl]", "output=surface", "autolock=false",
    "[dosbox]", "memsize=16", "startbanner=false",
    "[cpu]", "core=normal", `cputype=${cpu}`, "cycles=max",
    "[mixer]", "nosound=true",
    "[speaker]", "pcspeaker=false",
    "[midi]", "mpu401=none",
    extra,
    "[autoexec]", "@echo off", `mount c ${C_DIR}`, `mount r ${R_DIR}`, "c:", `R:\\${RUN_BAT}`, "",
  ].join("\n");
}

// ---- the emulator's internals -----------------------------------------------

// Function names by wasm function index, from the symbol map the package
// ships ("496:DOS_CloseFile(unsigned short, bool, unsigned char*)").
let wasmSymbols = null;
function loadSymbols() {
  if (wasmSymbols === null) {
    wasmSymbols = new Map();
    const map = fs.readFileSync(path.join(EMULATORS_DIST, "wdosbox-x.js.symbols"), "latin1");
    for (const entry of map.split("\n")) {
      const colon = entry.indexOf(":");
      if (colon > 0) wasmSymbols.set(entry.slice(0, colon), entry.slice(colon + 1));
    }
  }
  return wasmSymbols;
}

// "at wasm://wasm/01dfaf9a:wasm-function[496]:0x12573" -> "at DOS_CloseFile@0x12573"
function symbolize(line) {
  let symbols;
  try { symbols = loadSymbols(); } catch (e) { return line; }
  return line.replace(/wasm:\/\/wasm\/[0-9a-f]+:wasm-function\[(\d+)\]:(0x[0-9a-f]+)/, (whole, index, at) =>
    (symbols.get(index) || whole).replace(/\(.*$/, "") + "@" + at);
}

let lastYieldStack = null;  // for the report when the emulator dies

// The emulator yields to JavaScript from its CPU loop through its import
// syncSleep, by unwinding the whole wasm stack and rewinding it later
// (Asyncify). A yield taken while DOSBox-X runs an interrupt on its own behalf
// (CALLBACK_RunRealInt: to read the date for a file's time stamp, to move the
// cursor, ...) now and then leaves its state corrupt, and it dies soon after,
// mostly in DOS_CloseFile as a program whose redirected output it wrote ends
// ("null function or function signature mismatch"), or "unreachable". So a
// yield is taken only outside such an interrupt, or in the CPU loop that runs
// a program started by the shell or the BIOS start-up (which waits about a
// second), and skipped elsewhere; skipping one is what the emulator itself
// does when it yielded less than 24 ms ago.
const YIELD_CALLERS = ["DOS_Shell::Execute(", "BIOS::cb_bios_", "BIOS_Int10RightJustifiedPrint("];

function guardYields(loader, stats) {
  const symbols = loadSymbols();
  const indexOf = (prefix) => [...symbols].filter(([, name]) => name.startsWith(prefix)).map(([i]) => i);
  const [nestedIndex] = indexOf("CALLBACK_RunRealInt(");
  if (nestedIndex === undefined) throw new Error("no CALLBACK_RunRealInt in the symbol map");
  const callerIndices = new Set(YIELD_CALLERS.flatMap(indexOf));
  const glue = fs.readFileSync(path.join(EMULATORS_DIST, "wdosbox-x.js"), "latin1");
  const importName = (glue.match(/[,{]([A-Za-z_$][\w$]*):syncSleep[,}]/) || [])[1];
  if (importName === undefined) throw new Error("no syncSleep import in wdosbox-x.js");

  // Whether the innermost nested interrupt, if any, was started by a caller
  // that may yield.
  const mayYield = () => {
    const stack = new Error().stack;
    lastYieldStack = stack;
    const frame = /wasm-function\[(\d+)\]/g;
    let m;
    let nested = false;
    while ((m = frame.exec(stack)) !== null) {
      if (nested) return callerIndices.has(m[1]);
      nested = m[1] === nestedIndex;
    }
    return !nested;
  };

  const instantiate = loader.instantiate.bind(loader);
  loader.instantiate = (module) => {
    module.instantiateWasm = (imports, receive) => {
      const syncSleep = imports.a[importName];
      let rewindDue = false;
      imports.a[importName] = (ms, nonSkippable) => {
        // The call after a yield is the rewind coming back to it: it must
        // reach syncSleep, whatever the time or the place.
        if (rewindDue) {
          rewindDue = false;
          return syncSleep(ms, nonSkippable);
        }
        // The emulator's own test, done here, so that it cannot yield in a
        // place refused below because its clock has ticked on meanwhile.
        if (!nonSkippable && Date.now() - module.last_wakeup < 24) return undefined;
        if (!mayYield()) {
          stats.skipped++;
          return undefined;
        }
        const sleeps = module.sleep_count;
        const value = syncSleep(ms, nonSkippable);
        rewindDue = module.sleep_count !== sleeps;
        if (rewindDue) stats.taken++;
        return value;
      };
      WebAssembly.instantiate(fs.readFileSync(path.join(EMULATORS_DIST, "wdosbox-x.wasm")), imports)
        .then((r) => receive(r.instance, r.module))
        .catch((e) => { process.stderr.write(`run_dos: wasm: ${e}\n`); process.exit(6); });
      return {};
    };
    return instantiate(module);
  };
}

// ---- one start, in a child process ------------------------------------------

function filesBelow(node, prefix) {
  const out = [];
  for (const child of node.nodes || []) {
    const rel = prefix === "" ? child.name : `${prefix}/${child.name}`;
    if (child.nodes === null || child.nodes === undefined) out.push(rel);
    else out.push(...filesBelow(child, rel));
  }
  return out;
}

async function childMain(jobFile) {
  const job = JSON.parse(fs.readFileSync(jobFile, "utf8"));
  const started = Date.now();
  require("emulators");
  const emulators = globalThis.emulators;
  emulators.pathPrefix = EMULATORS_DIST + "/";
  const stats = { taken: 0, skipped: 0 };
  guardYields(await (await emulators.wasmModules()).dosboxx(), stats);

  // Copies: a pooled Buffer's .buffer is larger than the file, and the package
  // sends the whole ArrayBuffer.
  const bytes = (data) => new Uint8Array(data);
  const init = [{ dosboxConf: job.conf, jsdosConf: { version: emulators.version } }];
  for (const rel of job.files) {
    init.push({ path: `${C_DIR}/${rel}`, contents: bytes(fs.readFileSync(path.join(job.dir, rel))) });
  }
  if (job.files.length === 0) init.push({ path: `${C_DIR}/${KEEP_FILE}`, contents: bytes([]) });
  init.push({ path: `${R_DIR}/${RUN_BAT}`, contents: bytes(Buffer.from(job.runBat, "base64")) });
  init.push({ path: `${R_DIR}/${STATUS_BAT}`, contents: bytes(Buffer.from(job.statusBat, "base64")) });
  init.push({ path: `${R_DIR}/${ZERO_COM}`, contents: bytes(ZERO_COM_IMAGE) });
  init.push({ path: `${R_DIR}/${IDLE_COM}`, contents: bytes(IDLE_COM_IMAGE) });

  const ci = await emulators.dosboxXNode(init);
  stats.upMs = Date.now() - started;
  // The console, which also carries what programs write to a redirected
  // standard output, split by the marker echoed before each command: the
  // shell's "Bad command or filename" leaves the status as it was (0).
  const notFound = [];
  let current = -1;
  const marker = new RegExp(`^${job.token}(?:-(\\d+))?\\r?\\n?$`);
  const finished = new Promise((resolve) => {
    ci.events().onStdout((text) => {
      if (job.verbose) process.stderr.write(text);
      const m = marker.exec(text);
      if (m !== null && m[1] === undefined) resolve();
      else if (m !== null) current = Number(m[1]);
      else if (current >= 0 && text.startsWith(BAD_COMMAND) && !notFound.includes(current)) notFound.push(current);
    });
  });
  ci.events().onExit(() => { process.stderr.write("run_dos: emulator exited early\n"); process.exit(3); });
  await finished;
  stats.batchMs = Date.now() - started;

  const tree = await ci.fsTree();
  const dirNode = (name) => (tree.nodes || []).find((n) => n.name === name && n.nodes) || { nodes: [] };
  const own = filesBelow(dirNode(R_DIR), "");
  if (!own.includes(DONE_TXT)) throw new Error("no completion marker");
  const statusText = Buffer.from(await ci.fsReadFile(`${R_DIR}/${STATUS_TXT}`)).toString("latin1");
  const statuses = statusText.split(/\r?\n/).map((s) => s.trim()).filter((s) => s !== "").map(Number);
  if (statuses.length !== job.commandCount) {
    throw new Error(`${statuses.length} statuses for ${job.commandCount} commands`);
  }
  const result = { statuses, notFound, files: [], stats };
  for (const rel of filesBelow(dirNode(C_DIR), "")) {
    const data = Buffer.from(await ci.fsReadFile(`${C_DIR}/${rel}`));
    fs.mkdirSync(path.dirname(path.join(job.outDir, rel)), { recursive: true });
    fs.writeFileSync(path.join(job.outDir, rel), data);
    result.files.push(rel);
  }
  stats.readMs = Date.now() - started;
  fs.writeFileSync(path.join(job.outDir, ".result.json"), JSON.stringify(result));
  // Not ci.exit(): the results are safe, and nothing is gained by waiting.
  process.exit(0);
}

function childReportDeath() {
  const frames = (stack, count) => stack.split("\n").slice(0, count)
    .map((l) => symbolize(l.trim()).slice(0, 200)).filter((l) => !l.includes("run_dos"));
  // One line each: node's own report of an uncaught error begins by echoing
  // the offending line of the minified emulator, megabytes long.
  const die = (kind) => (e) => {
    const text = e && e.stack ? e.stack : String(e);
    process.stderr.write(`run_dos: ${kind}: ${frames(text, 8).join(" | ")}\n`);
    process.stderr.write(`run_dos: whole stack: ${frames(text, 40).join(" | ")}\n`);
    if (lastYieldStack !== null) {
      process.stderr.write(`run_dos: last yield asked at: ${frames(lastYieldStack, 40).slice(1).join(" | ")}\n`);
    }
    process.exit(5);
  };
  process.on("uncaughtException", die("uncaught exception"));
  process.on("unhandledRejection", die("unhandled rejection"));
}

// ---- the parent -------------------------------------------------------------

function attempt(jobFile, timeoutMs, verbose) {
  return new Promise((resolve) => {
    const started = Date.now();
    const child = childProcess.spawn(process.execPath, [__filename, "--child", jobFile],
      { stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    let timedOut = false;
    child.stderr.on("data", (d) => {
      stderr += d;
      if (verbose) process.stderr.write(d);
    });
    const timer = setTimeout(() => { timedOut = true; child.kill("SIGKILL"); }, timeoutMs);
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, timedOut, ms: Date.now() - started, stderr });
    });
  });
}

function deathSummary(stderr) {
  const lines = stderr.split("\n").map((l) => l.trim()).filter((l) => l !== "");
  const gist = lines.find((l) => /^run_dos: (uncaught|unhandled|wasm|emulator)/.test(l)) ||
    lines.filter((l) => l.length < 500).slice(-1)[0];
  return gist === undefined ? "" : ": " + gist.slice(0, 300);
}

function sameContents(file, data) {
  try { return fs.readFileSync(file).equals(data); } catch (e) { return false; }
}

function copyBack(outDir, files, dir) {
  for (const rel of files) {
    const data = fs.readFileSync(path.join(outDir, rel));
    const dest = path.join(dir, rel);
    if (sameContents(dest, data)) continue;
    fs.mkdirSync(path.dirname(dest), { recursive: true });
    fs.writeFileSync(dest, data);
  }
}

async function parentMain(argv) {
  const opts = parseArgs(argv);
  const dir = path.resolve(opts.dir);
  if (!fs.existsSync(dir) || !fs.statSync(dir).isDirectory()) usage(`${opts.dir} is not a directory`);
  const files = listFiles(dir);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "run_dos-"));
  const token = `RUNDOS-DONE-${crypto.randomBytes(8).toString("hex")}`;
  const extra = opts.conf === null ? "" : fs.readFileSync(opts.conf, "latin1");
  const job = {
    dir, files, token, verbose: opts.verbose,
    commandCount: opts.commands.length,
    conf: dosboxConf(opts.cpu, extra),
    runBat: runBatch(opts.commands, token, files.length === 0).toString("base64"),
    statusBat: statusBatch().toString("base64"),
  };
  try {
    for (let n = 1; n <= opts.tries; n++) {
      const outDir = path.join(work, `start${n}`);
      fs.mkdirSync(outDir);
      const jobFile = path.join(work, `job${n}.json`);
      fs.writeFileSync(jobFile, JSON.stringify({ ...job, outDir }));
      const r = await attempt(jobFile, opts.timeout * 1000, opts.verbose);
      const resultFile = path.join(outDir, ".result.json");
      if (!r.timedOut && r.code === 0 && fs.existsSync(resultFile)) {
        const result = JSON.parse(fs.readFileSync(resultFile, "utf8"));
        copyBack(outDir, result.files, dir);
        const report = opts.commands.map((c, i) => `${result.statuses[i]}\t${c}\n`).join("");
        process.stdout.write(report);
        if (opts.status !== null) fs.writeFileSync(opts.status, report);
        for (const i of result.notFound) {
          process.stderr.write(`run_dos: command ${i + 1} (${opts.commands[i]}): ${BAD_COMMAND}\n`);
        }
        if (opts.verbose || n > 1) {
          const s = result.stats;
          process.stderr.write(`run_dos: start ${n} got through in ${r.ms} ms (child: emulator up ` +
            `${s.upMs} ms, batch done ${s.batchMs} ms, files read ${s.readMs} ms; ` +
            `yields taken ${s.taken}, skipped ${s.skipped})\n`);
        }
        return result.notFound.length === 0 ? 0 : 3;
      }
      const why = r.timedOut ? `timed out after ${opts.timeout} s`
        : `died (${r.signal ? "signal " + r.signal : "exit " + r.code})`;
      process.stderr.write(`run_dos: start ${n} of ${opts.tries} ${why}${deathSummary(r.stderr)}\n`);
    }
    return 1;
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

if (process.argv[2] === "--child") {
  Error.stackTraceLimit = 100;  // deep enough to see the caller of a nested interrupt
  childReportDeath();
  childMain(process.argv[3]).catch((e) => {
    process.stderr.write(`run_dos: ${e && e.stack ? e.stack : e}\n`);
    process.exit(4);
  });
} else {
  parentMain(process.argv.slice(2)).then((code) => { process.exitCode = code; });
}
