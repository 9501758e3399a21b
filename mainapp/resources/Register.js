// What the fuel, expense, service and odometer registers share: selecting an entry, the tips of
// empty fields, saving with Enter, leaving a changed entry, vendor completion and number
// conversion. Each page supplies UpdateDetails, SubmitForm, DeleteRow, RestoreRecord,
// SelectRowCustom, TabHandler and keyHandlerDetails.
//
// An entry is two table rows: the top row carries the record's id ("new" for the blank entry at
// the bottom), the bottom row follows it. The program rebuilds the rows after an entry is added
// or deleted, so the script keeps the selected entry by id, never by element or index.
//
// What the user is editing has one owner, the entry state below: every click and key that selects,
// saves, deletes or puts back an entry goes through its Dispatch, one action at a time.
//
// A long register is not all rows: the program builds the entries around what the user sees, and
// each run of entries between them is one gap row (class "registergap") as high as those entries,
// its data-count saying how many. As the user scrolls, the script names the entries in view
// (ShowRegisterEntries) and the program builds them.
"use strict";

let nCurrRow = "new";  // the id of the selected entry's top row

// bDirty: the selected entry was changed since it was last saved or put back (the entry state
// below keeps this for every entry by its key).
if (typeof globalThis !== "undefined") {
    Object.defineProperty(globalThis, "bDirty", {
        get: () => IsChanged(KeyOf(nCurrRow)),
        set: (value) => (value ? MarkChanged(KeyOf(nCurrRow)) : MarkUnchanged(KeyOf(nCurrRow))),
        configurable: true,
    });
}

// --- pure calculations (no page involved) -------------------------------------------------------
//
// The fuel and service pages' arithmetic is the program's (the pages ask it over the bridge), so
// that what the page shows and what the program's own save stores are worked out once.

// Numbers in the user's format, as the program writes and reads them (its number format is on
// the page, see UserNumberFormat): `format` holds decimal and thousand separators, the digits per
// group (0: none), whether "0.5" keeps its leading zero, and where a minus goes (0 "(1.1)",
// 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -").
function FormatNumber(value, digits, format) {
    if (!isFinite(value)) value = isNaN(value) ? 0 : value > 0 ? 1e15 : -1e15;
    value = Math.max(-1e15, Math.min(1e15, value));
    if (digits < 0) digits = 6;
    digits = Math.min(digits, 20);
    let text = value.toFixed(6);
    let negative = text[0] === "-";
    if (negative) text = text.substring(1);
    text = RoundDecimalText(text, digits);
    if (!/[1-9]/.test(text)) negative = false;
    let [integer, fraction = ""] = text.split(".");
    if (!format.leadingZero && integer === "0" && fraction) integer = "";
    let grouped = integer;
    if (format.grouping > 0 && format.thousand) {
        grouped = "";
        for (let i = 0; i < integer.length; i++) {
            if (i > 0 && (integer.length - i) % format.grouping === 0) grouped += format.thousand;
            grouped += integer[i];
        }
    }
    const number = fraction ? grouped + format.decimal + fraction : grouped;
    if (!negative) return number;
    return ["(" + number + ")", "-" + number, "- " + number, number + "-", number + " -"][format.negativeOrder] ??
        "-" + number;
}

// A plain decimal text ("123.456789") rounded to `digits` decimals, halves up.
function RoundDecimalText(text, digits) {
    const [integer, fraction = ""] = text.split(".");
    const padded = (fraction + "0".repeat(digits + 1)).substring(0, digits + 1);
    let kept = integer + padded.substring(0, digits);
    if (Number(padded[digits]) >= 5) {
        const chars = kept.split("");
        let i = chars.length - 1;
        while (i >= 0 && chars[i] === "9") chars[i--] = "0";
        if (i >= 0) chars[i] = String(Number(chars[i]) + 1);
        else chars.unshift("1");
        kept = chars.join("");
    }
    const whole = kept.substring(0, kept.length - digits);
    return digits > 0 ? whole + "." + kept.substring(kept.length - digits) : whole;
}

// Typed text as a number: thousands separators dropped, the decimal separator read as a point,
// reading stops where the number does; text without a number gives 0.
function ParseNumber(text, format) {
    let plain = String(text);
    if (format.thousand) plain = plain.split(format.thousand).join("");
    if (format.decimal && format.decimal !== ".") plain = plain.split(format.decimal).join(".");
    const match = /^\s*([+-]?(?:\d+\.?\d*|\.\d+))/.exec(plain);
    const value = match ? Number(match[1]) : 0;
    return isFinite(value) ? value : 0;
}

// The entries (counting from the oldest, 0) that a view shows: the view from `scrollTop` down
// `viewHeight` pixels, the first entry at `bodyTop`, each entry `entryHeight` high, `total` entries.
// Null when there is nothing to show.
function EntriesInView(scrollTop, viewHeight, bodyTop, entryHeight, total) {
    if (!(entryHeight > 0) || !(total > 0)) return null;
    const clamp = (index) => Math.max(0, Math.min(total - 1, index));
    const first = Math.floor((scrollTop - bodyTop) / entryHeight);
    const last = Math.floor((scrollTop + Math.max(viewHeight, 1) - 1 - bodyTop) / entryHeight);
    return { first: clamp(first), last: clamp(last) };
}

// The entries of a register body as the program laid it out: `rows` the kinds of its rows in order
// ({ gap: count, after, before } for a gap with the ids of the entries built beside it, { entry:
// true } for an entry's top row; others are left out). Gives the number of entries and the gaps as
// { first, count } with those ids.
function BodyLayout(rows) {
    let total = 0;
    const gaps = [];
    for (const row of rows) {
        if (row.gap > 0) {
            const gap = { first: total, count: row.gap };
            if (row.after) gap.after = row.after;
            if (row.before) gap.before = row.before;
            gaps.push(gap);
            total += row.gap;
        } else if (row.entry) {
            total += 1;
        }
    }
    return { total, gaps };
}

// Whether an entry from `from` to `to` lies in a gap.
function GapsMeet(gaps, from, to) {
    return gaps.some((gap) => gap.first <= to && gap.first + gap.count - 1 >= from);
}

// What to ask the program to build for the entries `view` ({ first, last }) and `ahead` more on
// either side: the entries counted from an entry built beside the first gap they meet, the nearer
// of the two ({ beside: id, first, last }, the entry itself 0, those before it negative), so that
// the program finds them by that entry's key whatever another program added or deleted elsewhere;
// beside no entry, counted from the oldest (the oldest 1). Null when no gap meets them.
function EntriesToAsk(gaps, view, ahead) {
    const gap = gaps.find((g) => g.first <= view.last + ahead && g.first + g.count - 1 >= view.first - ahead);
    if (!gap) return null;
    const below = gap.first + gap.count;  // where the entry below the gap stands
    const fromAbove = gap.after && (!gap.before || view.first - gap.first <= below - 1 - view.last);
    const at = fromAbove ? gap.first - 1 : gap.before ? below : -1;
    return { beside: fromAbove ? gap.after : gap.before || "", first: view.first - at, last: view.last - at };
}

if (typeof module !== "undefined") {
    module.exports = { FormatNumber, ParseNumber, EntriesInView, BodyLayout, GapsMeet, EntriesToAsk };
}

// --- work under way -------------------------------------------------------------------------------

// Calculations and completions started by a field's change or blur talk to the program and take a
// moment; a save waits for them, so that it sends what they worked out, not what stood before.
const pendingWork = new Set();

function Track(promise) {
    pendingWork.add(promise);
    promise.finally(() => pendingWork.delete(promise)).catch(() => {});
    return promise;
}

async function Settled() {
    while (pendingWork.size) await Promise.allSettled([...pendingWork]);
}

// --- the program's answers ------------------------------------------------------------------------
//
// The program works out what the page asks (the fuel and service arithmetic, as its own save works
// it out) and answers the call with it. On a busy machine the answer comes when the user has typed
// on: it goes on the page only while what it was worked out from still stands, and never into a
// field the user has typed in since it was asked.

// How often the user has typed in each field (its input events: what the page or the program
// writes into a field is no typing).
const typedCount = new WeakMap();

function TypedCount(field) {
    return typedCount.get(field) || 0;
}

// A number field as an answer is worked out from it: the number it shows (a field shown again in
// the user's format still shows the same number), the empty text when it shows its tip.
function NumberShown(field) {
    const text = IsTip(field) ? "" : field.value.trim();
    const format = UserNumberFormat();
    return format && text !== "" ? String(ParseNumber(text, format)) : text;
}

// What the page holds as it asks: the number fields the answer is worked out from (`inputs`), other
// values it depends on (`values`), and how often the user had typed in the fields it may fill
// (`targets`).
function AskedFrom(inputs, targets, values = {}) {
    const asked = { inputs, shown: {}, values: { ...values }, typed: new Map() };
    for (const name in inputs) asked.shown[name] = NumberShown(inputs[name]);
    for (const field of targets) asked.typed.set(field, TypedCount(field));
    return asked;
}

// Whether an answer still fits the page: its number fields show what they showed when it was
// asked and the other values (`values`, as they are now) are those it was asked with.
function StillStands(asked, values = {}) {
    for (const name in asked.inputs) {
        if (NumberShown(asked.inputs[name]) !== asked.shown[name]) return false;
    }
    for (const name in asked.values) {
        if (values[name] !== asked.values[name]) return false;
    }
    return true;
}

// Whether the user has left `field` alone since the answer was asked.
function Untyped(asked, field) {
    return asked.typed.get(field) === TypedCount(field);
}

// Puts an answer into a field. The field the cursor is in has it selected, so that the next key
// replaces it, as it would had the answer come before the user came into the field.
function PutAnswer(field, text) {
    field.value = text;
    field.classList.replace("registerValueBoxTip", "registerValueBoxNoBorder");
    if (document.activeElement === field && field.select) field.select();
}

// --- numbers in the user's format, through the program ------------------------------------------

// The user's number format as the program put it on the page, or null.
function UserNumberFormat() {
    const element = document.getElementById("NumberFormat");
    if (!element || element.dataset.decimal === undefined) return null;
    return {
        decimal: element.dataset.decimal,
        thousand: element.dataset.thousand,
        grouping: Number(element.dataset.grouping),
        leadingZero: element.dataset.leadingZero === "1",
        negativeOrder: Number(element.dataset.negativeOrder),
    };
}

async function JVNumber(text) {
    const format = UserNumberFormat();
    if (format) return ParseNumber(text, format);
    await window.external.JVToNumber(String(text));
    const value = parseFloat(document.getElementById("NumberScratch").textContent);
    return isFinite(value) ? value : 0;
}

async function JVText(number, decimals) {
    const format = UserNumberFormat();
    if (format) return FormatNumber(number, decimals, format);
    await window.external.JVToString(number, decimals);
    return document.getElementById("NumberScratch").textContent;
}

// A field's number; 0 when it is empty or shows its tip.
async function FieldNumber(field) {
    if (!field || IsTip(field) || field.value.trim() === "") return 0;
    return JVNumber(field.value);
}

// onblur of a number field: shown again in the user's format with `decimals` decimals.
function blurNumber(input, decimals) {
    return Track(ReformatNumber(input, decimals));
}

async function ReformatNumber(input, decimals) {
    OnBlur(input);
    if (IsTip(input) || input.value.trim() === "") return;
    const before = input.value;
    const text = await JVText(await JVNumber(before), decimals);
    if (input.value === before) input.value = text;
}

// --- rows ----------------------------------------------------------------------------------------

function TopRowOf(element) {
    let row = element && element.closest ? element.closest("tr") : null;
    if (row && !row.id && row.previousElementSibling) row = row.previousElementSibling;
    return row && row.id ? row : null;
}
function BottomRowOf(top) {
    return top ? top.nextElementSibling : null;
}
function CurrentTopRow() {
    return document.getElementById(nCurrRow) || document.getElementById("new");
}
// The field of an entry by name, in its top or its bottom row.
function EntryField(top, name) {
    if (!top) return null;
    const selector = '[name="' + name + '"]';
    return top.querySelector(selector) || (BottomRowOf(top) ? BottomRowOf(top).querySelector(selector) : null);
}
// An entry's value: the empty text for a field that shows its tip.
function EntryValue(top, name) {
    const field = EntryField(top, name);
    if (!field) return "";
    if (field.type === "checkbox") return field.checked;
    return IsTip(field) ? "" : field.value;
}

// --- tips ------------------------------------------------------------------------------------------

function IsTip(field) {
    return field.classList.contains("registerValueBoxTip");
}

function OnFocus(field) {
    if (field && IsTip(field)) {
        field.dataset.tip = field.value;
        field.value = "";
        field.classList.replace("registerValueBoxTip", "registerValueBoxNoBorder");
    }
    if (field) field.dataset.before = field.type === "checkbox" ? String(field.checked) : field.value;
    SelectEntry(TopRowOf(field));
}

function OnBlur(field) {
    if (field && field.dataset.tip && field.value === "") {
        field.value = field.dataset.tip;
        field.classList.replace("registerValueBoxNoBorder", "registerValueBoxTip");
    }
}

// A field's change marks its entry changed; a change of the details below the register marks
// the selected entry.
function OnChange(field) {
    const top = field && field.closest ? TopRowOf(field) : null;
    MarkChanged(KeyOf(top ? top.id : nCurrRow));
}

// --- selection -------------------------------------------------------------------------------------

function SelectRow(cell) {
    SelectEntry(TopRowOf(cell));
}

function ShowSelected(top, selected) {
    if (!top) return;
    const bottom = BottomRowOf(top);
    const isNew = top.id === "new";
    top.className = selected || isNew ? "registerrowcurrent_top" : "registerrowtop";
    if (bottom) bottom.className = selected || isNew ? "registerrowcurrent_bottom" : "registerrowbottom";
    const button = bottom ? bottom.querySelector('[name="Submit"]') : null;
    if (button) button.style.display = selected || isNew ? "" : "none";
}

// Makes the entry of `top` the selected one; a changed entry is saved or put back first.
function SelectEntry(top) {
    if (top) Dispatch({ type: "select", id: top.id });
}

async function SelectNow(wanted) {
    if (wanted === nCurrRow || !(await LeaveSelected())) return;
    const old = document.getElementById(nCurrRow);
    ShowSelected(old, false);
    nCurrRow = wanted;
    const now = document.getElementById(wanted);
    if (!now) {
        nCurrRow = "new";
        return;
    }
    ShowSelected(now, true);
    ShowEntryState();
    if (typeof SelectRowCustom === "function") SelectRowCustom(now);
    if (typeof UpdateDetails === "function") await UpdateDetails(wanted);
    ScrollIntoRegister(now);
}

// A changed entry is saved (OK) or put back (Cancel) before another is selected. False when the
// entry could not be saved: it stays selected with what was typed.
async function LeaveSelected() {
    await Settled();
    const key = KeyOf(nCurrRow);
    if (!IsChanged(key)) return true;
    SetState("asking");
    if (await jvConfirm(LEAVE_QUESTION)) return SaveNow({});
    await RestoreRecord(nCurrRow);
    MarkUnchanged(key);
    return true;
}

function ScrollIntoRegister(top) {
    const bottom = BottomRowOf(top) || top;
    const div = document.getElementById("registerdiv");
    if (!div) return;
    const view = div.getBoundingClientRect();
    const first = top.getBoundingClientRect();
    const last = bottom.getBoundingClientRect();
    if (last.bottom > view.bottom) div.scrollTop += last.bottom - view.bottom;
    if (first.top < view.top + HeadingHeight()) div.scrollTop -= view.top + HeadingHeight() - first.top;
    MarkView();
}

function HeadingHeight() {
    const heading = document.getElementById("RegisterHeadingRow");
    return heading ? heading.getBoundingClientRect().height : 0;
}

// --- the entry being edited -------------------------------------------------------------------------
//
// One owner for what the user edits: which entries are changed, each by its key (a stored entry's
// row id; the new entry a token of its own, "new#1", "new#2", ... counted from the page's load, so
// that two saves of one new entry store one row), the fields typed in each since it was opened, and
// whether a save, a question or the program's leaving is under way (the state: editing, busy (an
// action under way that may still save or ask), saving, asking, leaving).
//
// Every action of the user's goes through Dispatch, and Handle carries out one at a time: while
// one is under way the others wait in the order they came, keys among them (they are typed where
// they were meant once it is done), so that nothing is dropped and nothing lands in an entry being
// saved. A save takes the entry as it stands when its turn comes: the keys after Enter wait.
//
// The page tells the program what it holds in the synced spans DirtyFlag (an entry is changed),
// ChangedEntries (their keys), EntryState and CurrentEntry. Leaving the page, the program waits while a save or a question is
// under way, asks its question, and tells the page the answer (SaveAsked: the request's number, and
// " discard" after Cancel): on OK the page's own save, answered in SaveAnswered. Once the entry is
// saved or put aside the page is going, and it stays "leaving" until it has gone: the user's keys
// wait and what reaches a field otherwise is put back, so that nothing typed goes with the page
// unasked.

const LEAVE_QUESTION =
    "You made changes to the current entry. Press OK to save changes or Cancel to discard changes.";

const entryState = {
    state: "editing",
    changed: new Map(),  // key -> the names of the fields typed since the entry was opened
    waiting: [],         // actions that wait for the one under way
    running: false,
    newEntries: 1,       // the number in the new entry's token
    told: "",            // what the program was last told
    leaving: null,       // the page is going: the value of each field as the user left it
    held: null,          // the same while a save runs (heldForLeaving: the save of the way out the user answered)
    heldForLeaving: false,
};

function KeyOf(id) {
    return id === "new" ? "new#" + entryState.newEntries : id;
}

// The id of the top row of the entry with this key.
function RowIdOf(key) {
    return key.startsWith("new#") ? "new" : key;
}

function IsChanged(key) {
    return entryState.changed.has(key);
}

function MarkChanged(key, field) {
    if (!entryState.changed.has(key)) entryState.changed.set(key, new Set());
    if (field) entryState.changed.get(key).add(field);
    ShowEntryState();
}

function MarkUnchanged(key) {
    entryState.changed.delete(key);
    ShowEntryState();
}

function SetState(state) {
    entryState.state = state;
    ShowEntryState();
}

// What the program reads of the page: whether anything is unsaved and which entries (by key, so
// that the program builds none of them anew as stored), the state, the selected entry.
function ShowEntryState() {
    if (typeof document === "undefined") return;
    const show = (id, text) => {
        const element = document.getElementById(id);
        if (element && element.textContent !== text) element.textContent = text;
    };
    show("DirtyFlag", entryState.changed.size ? "true" : "false");
    show("ChangedEntries", [...entryState.changed.keys()].join(" "));
    show("EntryState", entryState.state);
    show("CurrentEntry", KeyOf(nCurrRow));
}

// What the spans the program reads show now.
function SpansShown() {
    return ["DirtyFlag", "ChangedEntries", "EntryState", "SaveAnswered"]
        .map((id) => (document.getElementById(id) || {}).textContent)
        .join("|");
}

// The spans go with every message of the page's; this tells the program at once when they changed
// since it was last told.
async function TellProgram() {
    ShowEntryState();
    const shown = SpansShown();
    if (shown === entryState.told) return;
    entryState.told = shown;
    await window.external.RegisterEntryState();
}

function Dispatch(action) {
    // A page that is going has answered the program already; another way out asks the same.
    if (entryState.leaving && action.type === "leave") {
        AnswerLeave(action.asked);
        Track(TellProgram());
        return;
    }
    entryState.waiting.push(action);
    if (!entryState.running && !entryState.leaving) RunActions();
}

async function RunActions() {
    entryState.running = true;
    // From the first moment an action is under way the page is not editing, and the spans say so
    // with the next message the window sends (a click on Home, say): the program leaving waits for
    // the question the action may still ask, instead of asking its own beside it.
    if (!entryState.leaving) SetState("busy");
    try {
        while (entryState.waiting.length && !entryState.leaving) {
            try {
                await Handle(entryState.waiting.shift());
            } catch (error) {
                console.error(error);
            }
        }
    } finally {
        entryState.running = false;
        SetState(entryState.leaving ? "leaving" : "editing");
    }
    // The program hears of it at once; the user goes on meanwhile.
    Track(TellProgram());
}

// What each action does: the one place to read what happens on Enter, then a click, then Home.
async function Handle(action) {
    switch (action.type) {
        case "select":
            return SelectNow(action.id);
        case "save": {
            const before = nCurrRow;
            await SaveNow({});
            if (action.enter) FocusNewEntry(before);
            return;
        }
        case "delete":
            return DeleteNow();
        case "undo":
            return UndoNow();
        case "key":
            return TypeKey(action);
        case "focus":
            return FocusNow(action);
        case "leave":
            return LeaveNow(action.asked);
        default:
            return;
    }
}

// Saves the selected entry when it is changed. True when nothing is left unsaved of it.
async function SaveNow({ leaving = false }) {
    const id = nCurrRow;
    const key = KeyOf(id);
    if (!IsChanged(key)) return true;
    // The page holds still while the save runs: what reaches a field other than by a key (a paste, a
    // choice in a list) is put back, so the entry is saved as it stood; keys wait their turn.
    const holding = !entryState.held;
    if (holding) entryState.held = FieldValues();
    try {
        return await SaveHeld(id, key, leaving);
    } finally {
        if (holding) entryState.held = null;
    }
}

async function SaveHeld(id, key, leaving) {
    // A save that waits for the page's calculations first tells the program it is under way.
    SetState(leaving ? "leaving" : "saving");
    if (pendingWork.size) Track(TellProgram());
    await Settled();
    const top = document.getElementById(id);
    if (!top || !(await EntryDateAccepted(EntryField(top, "date"), { toldAlready: leaving }))) return false;
    const result = document.getElementById("SaveResult");
    if (result) result.textContent = "";
    await SubmitForm(CaptureEntry(top, key));
    if (!result || result.textContent !== "saved") {
        MarkChanged(key);
        return false;
    }
    MarkUnchanged(key);
    if (id === "new") entryState.newEntries += 1;
    await AfterRebuild(id);
    return true;
}

// The entry as it stands: the value of each of its fields by name, and the fields the user typed
// since it was opened.
function CaptureEntry(top, key) {
    if (typeof CopyDetails === "function") CopyDetails(top);
    const values = {};
    for (const row of [top, BottomRowOf(top)]) {
        if (!row) continue;
        for (const field of row.querySelectorAll("input[name], select[name], textarea[name]")) {
            if (field.type === "button" || field.type === "submit") continue;
            values[field.name] = field.type === "checkbox" ? String(field.checked) : EntryValue(top, field.name);
        }
    }
    return { key, values, typed: [...(entryState.changed.get(key) || [])] };
}

async function DeleteNow() {
    if (nCurrRow === "new") return;
    const before = nCurrRow;
    await DeleteRow();
    if (!document.getElementById(before)) MarkUnchanged(KeyOf(before));
    await AfterRebuild(before);
}

async function UndoNow() {
    const before = nCurrRow;
    await RestoreRecord(nCurrRow);
    MarkUnchanged(KeyOf(before));
    await AfterRebuild(before);
}

// The program is leaving the page and the user answered: on OK the selected entry is saved, on
// Cancel it is left as stored. From the answer on the page holds still: what reaches a field while
// the save runs is put back, so the entry is saved as it stood at the answer; once it is saved or
// put aside the page holds still until it goes, and the program is answered. A save that is
// refused leaves the page as it was at the answer, to go on with.
async function LeaveNow(asked) {
    const discarded = asked.endsWith(" discard");
    entryState.held = FieldValues();
    entryState.heldForLeaving = true;
    let going = discarded;
    try {
        if (!discarded) going = (await SaveNow({ leaving: true })) && !entryState.changed.size;
    } finally {
        if (going) HoldForLeaving(entryState.held);
        entryState.held = null;
        entryState.heldForLeaving = false;
    }
    AnswerLeave(asked);
}

function AnswerLeave(asked) {
    const answered = document.getElementById("SaveAnswered");
    if (answered) answered.textContent = asked;
}

// What each field of the page shows now.
function FieldValues() {
    const values = new Map();
    for (const field of document.querySelectorAll("input, select, textarea"))
        values.set(field, field.type === "checkbox" || field.type === "radio" ? field.checked : field.value);
    return values;
}

// The page is going: every field keeps what it shows now (or what `held` holds for it).
function HoldForLeaving(held) {
    entryState.leaving = held || FieldValues();
    SetState("leaving");
}

// What reaches a field of a page that is going, or that holds still while the save the user
// answered for runs (a paste, a choice in a list), is put back.
function KeepLeftFields(event) {
    const hold = entryState.leaving || entryState.held;
    const kept = hold && hold.get(event.target);
    if (kept === undefined || kept === null) return;
    event.stopImmediatePropagation();
    if (typeof kept === "boolean") event.target.checked = kept;
    else event.target.value = kept;
}

function WatchSaveAsked() {
    const asked = document.getElementById("SaveAsked");
    if (!asked) return;
    new MutationObserver(() => {
        if (asked.textContent) Dispatch({ type: "leave", asked: asked.textContent });
    }).observe(asked, { childList: true, characterData: true, subtree: true });
}

// After a save or delete the program has rebuilt the rows: the selection follows, and the details
// show the selected entry (a blank new entry after a new one was saved).
async function AfterRebuild(before) {
    if (!document.getElementById(nCurrRow)) nCurrRow = "new";
    ShowSelected(CurrentTopRow(), true);
    ShowEntryState();
    if ((before === "new" || before !== nCurrRow) && typeof UpdateDetails === "function") await UpdateDetails(nCurrRow);
}

// After Enter the user goes on in the new entry.
function FocusNewEntry() {
    const top = document.getElementById("new");
    const field = EntryField(top, "date");
    if (field) field.focus();
    if (top) ScrollIntoRegister(top);
}

// --- keys ------------------------------------------------------------------------------------------

// The keys that wait while an action is under way: what types, moves on or saves.
function WaitingKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return event.ctrlKey && /^[dD]$/.test(event.key);
    return event.key.length === 1 || /^(Backspace|Delete|Tab|Enter)$/.test(event.key);
}

function RegisterKeyDown(event) {
    if ((entryState.running || entryState.leaving) && WaitingKey(event)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        Dispatch({ type: "key", key: event.key, shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, target: event.target });
        return;
    }
    KeyDown(event);
}

// What a key does in the register, when it is pressed or when its turn comes.
function KeyDown(event) {
    const target = event.target;
    if (event.key === "Enter" && target.tagName !== "TEXTAREA" && target.tagName !== "BUTTON") {
        event.preventDefault();
        // The field's own change and blur handlers run first (the vendor completion among them).
        if (target.blur) target.blur();
        Dispatch({ type: "save", enter: true });
    } else if (event.key === "Tab") {
        if (typeof TabHandler === "function") TabHandler(event);
    } else if (event.ctrlKey && (event.key === "d" || event.key === "D")) {
        event.preventDefault();
        Dispatch({ type: "delete" });
    }
}

// A click into a field while an action is under way waits its turn like a key: it then puts the
// focus in the field of that name of the entry that stands where it was (the new entry after a save).
function RegisterMouseDown(event) {
    const target = event.target;
    if (!(entryState.running || entryState.leaving) || event.button !== 0) return;
    if (!target || !/^(INPUT|SELECT|TEXTAREA)$/.test(target.tagName) || /^(button|submit)$/.test(target.type)) return;
    event.preventDefault();
    const top = TopRowOf(target);
    Dispatch({ type: "focus", row: top ? top.id : null, name: target.name, field: target });
}

function FocusNow(action) {
    const field = action.field.isConnected ? action.field
        : action.row !== null ? EntryField(document.getElementById(action.row), action.name) : null;
    if (field && field.focus) field.focus();
}

// A key that waited, typed now where it was meant: the field it was pressed in while that is still
// on the page, else the field the focus is in now (the new entry's after Enter).
function TypeKey(action) {
    const meant = action.target && action.target.isConnected && action.target !== document.body ? action.target : null;
    const field = meant || document.activeElement;
    if (!field || field === document.body) return;
    if (document.activeElement !== field && field.focus) field.focus();
    const event = { key: action.key, shiftKey: action.shiftKey, ctrlKey: action.ctrlKey, target: field,
                    preventDefault() { this.defaultPrevented = true; }, stopImmediatePropagation() {} };
    if (action.key === "Tab") {
        if (typeof TabHandler === "function") TabHandler(event);
        if (!event.defaultPrevented) FocusNextField(field, action.shiftKey);
        return;
    }
    if (action.key === "Enter" || action.ctrlKey) {
        KeyDown(event);
        return;
    }
    TypeInField(field, action.key);
}

function TypeInField(field, key) {
    if (!/^(INPUT|TEXTAREA)$/.test(field.tagName) || field.selectionStart === null) return;
    if (key.length === 1 && field.dataset.num !== undefined && !/[0-9.,\-]/.test(key)) return;
    let start = field.selectionStart;
    let end = field.selectionEnd;
    if (key === "Backspace" && start === end) start = Math.max(0, start - 1);
    else if (key === "Delete" && start === end) end = Math.min(field.value.length, end + 1);
    field.setRangeText(key.length === 1 ? key : "", start, end, "end");
    field.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: key.length === 1 ? "insertText" : "deleteContent",
                                                  data: key.length === 1 ? key : null }));
    if (field.name === "Vendor") keyHandlerVendor({ key, target: field });
}

// Tab as the browser goes: the next field of the page that takes the focus.
function FocusNextField(from, backwards) {
    const fields = [...document.querySelectorAll("input, select, textarea, button")].filter(
        (field) => !field.disabled && field.tabIndex >= 0 && field.type !== "hidden" && field.getClientRects().length);
    const at = fields.indexOf(from);
    const next = fields[at + (backwards ? -1 : 1)];
    if (next) next.focus();
}

// --- vendor completion ----------------------------------------------------------------------------

// onkeyup of a Vendor input: the text typed so far is completed with the first stored vendor that
// begins with it; the completed part is selected, so typing on replaces it.
function keyHandlerVendor(event) {
    return Track(CompleteVendor(event));
}

async function CompleteVendor(event) {
    const input = event.target;
    const top = TopRowOf(input);
    if (!top) return;
    const end = document.getElementById("vendorEnd_" + top.id);
    const whole = document.getElementById("vendorWhole_" + top.id);
    if (event.key === "Backspace" || event.key === "Delete") {
        // What is left is the user's own text.
        if (end) end.textContent = "";
        if (whole) whole.textContent = "";
        return;
    }
    if (event.key === undefined || event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return;
    const typed = input.value;
    if (input.selectionStart !== typed.length) return;
    await window.external.GetVendor(top.id, typed);
    // The user typed on meanwhile: that text is completed by its own key.
    if (input.value !== typed || document.activeElement !== input) return;
    const rest = end ? end.textContent : "";
    if (!rest) return;
    input.value = typed + rest;
    input.setSelectionRange(typed.length, input.value.length);
}

// onblur of a Vendor input: a completed vendor takes its stored spelling and may fill the entry;
// a text that no longer equals the completion is kept as typed.
function blurVendor(input) {
    return Track(TakeVendor(input));
}

async function TakeVendor(input) {
    const top = TopRowOf(input);
    const whole = top ? document.getElementById("vendorWhole_" + top.id) : null;
    const changed = input.value !== input.dataset.before;
    if (changed) OnChange(input);
    OnBlur(input);
    if (!top || !whole) return;
    const vendor = whole.textContent;
    if (vendor && input.value.toLowerCase() === vendor.toLowerCase()) {
        if (input.value !== vendor) {
            input.value = vendor;
            OnChange(input);
        }
        if (changed) {
            const car = EntryField(top, "carname_select");
            await window.external.GetLastValuesForVendor(top.id, car ? car.value : "", vendor);
        }
    } else if (!IsTip(input)) {
        whole.textContent = "";
    }
}

// --- the context menu ----------------------------------------------------------------------------------

function ShowRegisterMenu(event) {
    const menu = document.getElementById("MenuRegister");
    if (!menu || !TopRowOf(event.target)) return;
    event.preventDefault();
    SelectEntry(TopRowOf(event.target));
    menu.style.left = event.pageX + "px";
    menu.style.top = event.pageY + "px";
    menu.style.display = "block";
}

function HideRegisterMenu() {
    const menu = document.getElementById("MenuRegister");
    if (menu) menu.style.display = "none";
}

function RegisterMenuCommand(command) {
    HideRegisterMenu();
    const type = { Save: "save", Delete: "delete", Reset: "undo" }[command];
    if (type) Dispatch({ type });
}

// --- typing ---------------------------------------------------------------------------------------

// Typing marks its entry changed at once, with the field typed in, so that a page left before the
// field is (Alt+Left in the field, say) still asks; the details below the register belong to the
// selected entry.
function RegisterInput(event) {
    const target = event.target;
    const top = IsRegisterField(target) ? TopRowOf(target) : null;
    const details = !top && target.closest && target.closest(".registerdetails");
    if (!top && !details) return;
    MarkChanged(KeyOf(top ? top.id : nCurrRow), FieldNameOf(target));
}

// The name a field has in an entry: a detail field ("details_notes") is the entry's "notes"; a page
// names its others in DetailFieldNames.
function FieldNameOf(field) {
    const names = typeof DetailFieldNames !== "undefined" ? DetailFieldNames : {};
    if (names[field.name]) return names[field.name];
    return field.name && field.name.startsWith("details_") ? field.name.substring(8) : field.name;
}

// --- entries built as the user scrolls -------------------------------------------------------------

// Entries near the view are built before they scroll in: this many on either side.
const ENTRIES_AHEAD = 3;
let viewCheckDue = false;  // a look at the view is due at the next frame
let entriesAsked = null;   // the program is building entries
let lastAsked = "";        // what it was asked last

function RegisterBody() {
    return document.getElementById("RegisterTBody");
}

// The kinds of the body's rows, for BodyLayout.
function BodyRows(body) {
    const rows = [];
    for (const row of body.rows) {
        if (row.classList.contains("registergap"))
            rows.push({ gap: Number(row.dataset.count) || 0, after: row.dataset.after, before: row.dataset.before });
        else if (row.id && row.id !== "new") rows.push({ entry: true });
    }
    return rows;
}

// The height of one entry (its two rows) as the browser lays it out, measured between two stored
// entries that follow each other, and given to the gaps; 0 when there are none to measure.
function MeasureEntryHeight(div, body) {
    for (const top of body.rows) {
        if (!top.id || top.id === "new" || !top.classList.contains("registerrowtop")) continue;
        const next = BottomRowOf(top) ? BottomRowOf(top).nextElementSibling : null;
        if (!next || !next.id || next.id === "new") continue;
        const height = next.getBoundingClientRect().top - top.getBoundingClientRect().top;
        if (!(height > 0)) continue;
        if (div.style.getPropertyValue("--entry-height") !== height + "px") div.style.setProperty("--entry-height", height + "px");
        return height;
    }
    return parseFloat(getComputedStyle(div).getPropertyValue("--entry-height")) || 0;
}

// Once per frame at most: the entries in view that are not built yet are asked for.
function WatchRegisterView() {
    if (viewCheckDue) return;
    viewCheckDue = true;
    requestAnimationFrame(() => {
        viewCheckDue = false;
        ShowEntriesInView();
    });
}

async function ShowEntriesInView() {
    if (entriesAsked) return;
    const div = document.getElementById("registerdiv");
    const body = RegisterBody();
    if (!div || !body) return;
    const layout = BodyLayout(BodyRows(body));
    if (!layout.gaps.length) return;
    const height = MeasureEntryHeight(div, body);
    const bodyTop = body.getBoundingClientRect().top - div.getBoundingClientRect().top + div.scrollTop;
    const view = EntriesInView(div.scrollTop, div.clientHeight, bodyTop, height, layout.total);
    const ask = view && EntriesToAsk(layout.gaps, view, ENTRIES_AHEAD);
    if (!ask) return;
    const asked = ask.beside + ":" + ask.first + ":" + ask.last + ":" + layout.total;
    // The program did not build what it was asked for just now: no asking again in a loop.
    if (asked === lastAsked) return;
    lastAsked = asked;
    entriesAsked = window.external.ShowRegisterEntries(ask.beside, ask.first, ask.last, nCurrRow);
    try {
        await entriesAsked;
    } finally {
        entriesAsked = null;
    }
    // The user may have scrolled on meanwhile.
    WatchRegisterView();
}

// What is shown stays where it is while the program lays the body out anew (entries another
// program added or deleted above the view change the height of the gaps there): the entry row
// nearest the top of the view, and where it stood in the register, marked as the user scrolls and
// moved back to after each change of the body (the view with it), before the browser paints it. (The browser's own
// anchoring is off for the register: it loses its anchor when a gap it chose becomes rows.)
let viewMark = null;

function MarkView() {
    const div = document.getElementById("registerdiv");
    const body = RegisterBody();
    viewMark = null;
    if (!div || !body || !body.rows.length) return;
    const top = div.getBoundingClientRect().top;
    const rows = body.rows;
    // The rows are in order down the page: the first one whose top is in view or below.
    let low = 0;
    let high = rows.length - 1;
    while (low < high) {
        const middle = (low + high) >> 1;
        if (rows[middle].getBoundingClientRect().top < top) low = middle + 1;
        else high = middle;
    }
    for (const at of [low, low - 1, low + 1, low - 2, low + 2]) {
        const row = rows[at];
        if (row && row.id) {
            // Where the row stands in the register's content, whatever the user scrolls later.
            viewMark = { id: row.id, at: row.getBoundingClientRect().top - top + div.scrollTop };
            return;
        }
    }
}

function KeepViewMarked() {
    const div = document.getElementById("registerdiv");
    const row = viewMark && document.getElementById(viewMark.id);
    if (!div || !row || !div.contains(row)) return;
    const moved = row.getBoundingClientRect().top - div.getBoundingClientRect().top + div.scrollTop - viewMark.at;
    if (moved) div.scrollTop += moved;
}

function WatchRegister() {
    const div = document.getElementById("registerdiv");
    const table = document.getElementById("Register");
    if (!div || !table) return;
    div.addEventListener("scroll", () => {
        MarkView();
        WatchRegisterView();
    }, { passive: true });
    window.addEventListener("resize", WatchRegisterView);
    // The program puts a new body in place when it fills the page: it opens on the latest entries
    // and the new entry. Other changes of the body leave the view where it was.
    new MutationObserver((changes) => {
        if (changes.some((change) => change.target === table)) {
            lastAsked = "";
            div.scrollTop = div.scrollHeight;
            // The body built anew from the file (the page filled again): every entry shows as
            // stored and the new one blank, so nothing is changed.
            if (entryState.changed.size) {
                entryState.changed.clear();
                ShowEntryState();
                Track(TellProgram());
            }
            if (!document.getElementById(nCurrRow)) nCurrRow = "new";
        } else {
            KeepViewMarked();
        }
        // The selected entry's rows built anew as stored (another program changed it) stay selected.
        const selected = document.getElementById(nCurrRow);
        if (selected && selected.className !== "registerrowcurrent_top") ShowSelected(selected, true);
        MarkView();
        WatchRegisterView();
    }).observe(table, { childList: true, subtree: true, attributes: true, attributeFilter: ["style", "data-count"] });
}

// --- the register's events ---------------------------------------------------------------------------
//
// The rows carry no handlers of their own (a register of thousands of entries stays small): the
// register's events are handled here, by the field's name. Number fields are marked data-num
// (digits only) and, where they are shown again formatted when left, data-n (the decimals). A page
// names its own handlers for a field's change in FieldChangeHandlers.

function IsRegisterField(target) {
    return target && /^(INPUT|SELECT|TEXTAREA)$/.test(target.tagName) && target.closest("#Register");
}

function RegisterFocusIn(event) {
    if (!IsRegisterField(event.target)) return;
    OnFocus(event.target);
    // The whole entry comes into view (the browser shows only the focused field): the new entry
    // the program focuses below a long register among them.
    const top = TopRowOf(event.target);
    if (top) ScrollIntoRegister(top);
}

function RegisterFocusOut(event) {
    const target = event.target;
    if (!IsRegisterField(target)) return;
    if (target.name === "Vendor") blurVendor(target);
    else if (target.dataset.n !== undefined) blurNumber(target, Number(target.dataset.n));
    else OnBlur(target);
}

function RegisterChange(event) {
    const target = event.target;
    if (!IsRegisterField(target)) return;
    const handlers = typeof FieldChangeHandlers !== "undefined" ? FieldChangeHandlers : {};
    if (handlers[target.name]) handlers[target.name](target);
    else if (target.name === "date") DateValidation(target);
    else OnChange(target);
}

function RegisterKeyPress(event) {
    const target = event.target;
    if (!IsRegisterField(target)) return;
    if (target.dataset.num !== undefined) NumberOnly(event);
    else if (target.name === "Vendor" || target.name === "Memo") fieldLengthCheck(event, 60);
}

function RegisterKeyUp(event) {
    if (IsRegisterField(event.target) && event.target.name === "Vendor") keyHandlerVendor(event);
}

function RegisterClick(event) {
    const target = event.target;
    if (!target.closest) return;
    if (target.closest('button[name="Submit"]')) {
        Dispatch({ type: "save" });
        return;
    }
    const cell = target.closest("#RegisterTBody td");
    if (cell) SelectRow(cell);
}

if (typeof window !== "undefined" && typeof document !== "undefined") {
    document.addEventListener("input", KeepLeftFields, true);
    document.addEventListener("change", KeepLeftFields, true);
    document.addEventListener("input", (event) => typedCount.set(event.target, TypedCount(event.target) + 1), true);
    document.addEventListener("keydown", RegisterKeyDown, true);
    document.addEventListener("mousedown", RegisterMouseDown, true);
    document.addEventListener("click", HideRegisterMenu);
    document.addEventListener("input", RegisterInput);
    window.addEventListener("DOMContentLoaded", () => {
        const table = document.getElementById("Register");
        if (!table) return;
        // The program built the page with the spans as they stand: it has nothing to be told yet.
        entryState.told = SpansShown();
        table.addEventListener("contextmenu", ShowRegisterMenu);
        table.addEventListener("focusin", RegisterFocusIn);
        table.addEventListener("focusout", RegisterFocusOut);
        table.addEventListener("change", RegisterChange);
        table.addEventListener("keypress", RegisterKeyPress);
        table.addEventListener("keyup", RegisterKeyUp);
        table.addEventListener("click", RegisterClick);
        WatchRegister();
        WatchSaveAsked();
    });
}
