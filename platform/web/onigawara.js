// The page around the conversation: runs the program and lends it a console.
//
// The program is the same C++ as at the terminal, built for WebAssembly with its
// own port for the page (web_console.cpp), and run by program.js. It reads the
// player's lines through the import page.read, which waits until a line is typed.
// Text crosses as code page 932 both ways: the page shows it with the browser's own
// Shift_JIS decoder, and converts what is typed with a map built once from that
// decoder.
//
// The build puts this script inside index.html (make-page.cmake), at its end, after
// program.js and the program's bytes: one response brings all the page needs. The
// page's markup already holds the first screen and the line, which the browser
// draws first; the program runs once that frame is drawn.
'use strict';

(function () {

const { code_page, input_queue, unpacked, run_program, program_refused } = onigawara_program;
// For the tests, which hold them to the program's own tables and to what gzip packs.
window.onigawara_code_page = code_page;
window.onigawara_gunzip = onigawara_program.gunzip;

// What the player has typed and the program has not read yet.
const typed_input = input_queue();

// The program's bytes, which the build writes into the page packed with gzip, in
// base64. The text is dropped once read: the page has no further use for it.
function program_bytes() {
    const holder = document.getElementById('program');
    const text = holder.textContent;
    holder.remove();
    return unpacked(Uint8Array.fromBase64 ? Uint8Array.fromBase64(text) : Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
}

// ---- The screen ----------------------------------------------------------------------

const output_area = document.getElementById('output');
const field = document.getElementById('line');
const loading = document.getElementById('loading');
const end_section = document.getElementById('ended');
const end_message = document.getElementById('end-message');
const again = document.getElementById('again');
const share = document.getElementById('share');
const replay_link = document.getElementById('replay');
const copied = document.getElementById('copied');
const key_sign = document.getElementById('key-sign');
const line_sign = document.getElementById('line-sign');
const decoders = [null, new TextDecoder(), new TextDecoder()];  // standard output and error: UTF-8
const encoder = new TextEncoder();

// Adds text to the screen: 'said' for the program's output, 'said error' for its
// complaints and the page's own, 'echo' for the echo of the player's lines.
// A key makes the browser lay out again all the text in the typing's flow, so only
// the last line shares it: a line break closes the open group into a block ending
// at that break, where one flow would put its lines. Nothing moves once added.
//   show('よう来た\n太郎＞', 'said') → <span class="past">よう来た\n</span><span>太郎＞</span>
function show(text, kind) {
    if (text === '') return;
    const after_last_break = text.lastIndexOf('\n') + 1;
    if (after_last_break > 0) {
        add_to_open_group(text.slice(0, after_last_break), kind);
        open_group.className = 'past';
        open_group = null;
    }
    if (after_last_break < text.length) add_to_open_group(text.slice(after_last_break), kind);
    keep_in_view();
}

// A hundred closed groups make a chapter, closed in turn. A closed chapter is laid
// out and painted apart from what follows it (style.css), so that a key late in a
// long game costs what it costs early; its text stays where a screen reader reads
// it, however long the game and wherever the view.
const groups_in_a_chapter = 100;
let open_group = null;
let open_chapter = null;
let groups_in_open_chapter = 0;

function add_to_open_group(text, kind) {
    if (!open_group) {
        if (!open_chapter || groups_in_open_chapter === groups_in_a_chapter) {
            if (open_chapter) close_chapter(open_chapter);
            open_chapter = output_area.appendChild(document.createElement('span'));
            groups_in_open_chapter = 0;
        }
        open_group = open_chapter.appendChild(document.createElement('span'));
        groups_in_open_chapter += 1;
    }
    let from = 0;
    if (kind === 'said') {
        for (const indent of text.matchAll(indents)) {
            const at = indent.index + indent[1].length;
            if (at === 0 && open_group.hasChildNodes()) continue;  // a group begins a line
            add_piece(text.slice(from, at), kind);
            add_piece(indent[2], 'said indent');
            from = at + indent[2].length;
        }
    }
    add_piece(text.slice(from), kind);
}

// A run of wide spaces that begins a line of the program's is a piece of its own,
// which gives way where the window is narrow (style.css).
//   '\n　　　　　鬼瓦は…' → '\n', '　　　　　' (said indent), '鬼瓦は…'
const indents = /(^|\n)(\u3000+)/g;

function add_piece(text, kind) {
    if (text === '') return;
    const span = document.createElement('span');
    span.className = kind;
    span.textContent = text;
    open_group.append(span);
}

function close_chapter(chapter) {
    chapter.className = 'past chapter';
}

// The window follows the newest text: the line being typed, or the end. Once per
// frame, just before it is drawn, so that a burst of output costs one layout, not one
// for each piece; the player sees no frame in between.
let view_kept = false;
function keep_in_view() {
    if (view_kept) return;
    view_kept = true;
    requestAnimationFrame(() => {
        view_kept = false;
        (end_section.hidden ? field : end_section).scrollIntoView({ block: 'nearest' });
    });
}

// When the visible area changes (an on-screen keyboard comes up, a phone is turned,
// the window is resized), the newest text that was in view stays in view, without a
// key: the prompt and the line, or the end. Where the player had scrolled back to
// read, the view stays where it is.
const newest_seen = new Map();  // the line and the end: whether each is in view
if (window.IntersectionObserver) {
    const watch = new IntersectionObserver((entries) => {
        for (const entry of entries) newest_seen.set(entry.target, entry.isIntersecting);
    });
    watch.observe(field);
    watch.observe(end_section);
}
// Only a change of size follows: a resize event that changes nothing (one a browser
// sends twice, or late, after the player has scrolled back to read) leaves the view
// where the player put it.
function view_size_now() {
    const view = window.visualViewport ?? { width: 0, height: 0 };
    return `${innerWidth} ${innerHeight} ${view.width} ${view.height}`;
}
let view_size = view_size_now();
function follow_view_change() {
    const size = view_size_now();
    if (size === view_size) return;
    view_size = size;
    if (newest_seen.get(end_section.hidden ? field : end_section) !== false) keep_in_view();
}
addEventListener('resize', follow_view_change);
if (window.visualViewport) visualViewport.addEventListener('resize', follow_view_change);

// Standard error is held until the program ends: the one thing it says is that the
// command line is wrong, and then the page says why in its own words.
let complaint = '';
function show_program_output(fd, bytes) {
    const text = fd === 0 ? code_page.shown(bytes) : decoders[fd].decode(bytes, { stream: true });
    if (fd === 2) complaint += text;
    else if (!first_screen_matches(text)) show(text, 'said');
}

// ---- The first screen -------------------------------------------------------------------
//
// The page holds the first screen from its first frame (the build ran the program to
// its first prompt for it, first-screen.js): what the program prints of it is taken
// as already shown. Should the program print anything else before it first waits,
// the screen is its print instead.
let first_screen_left = output_area.textContent;  // what the program has still to print of it
let first_screen_printed = '';
if (first_screen_left !== '') {
    open_chapter = output_area.lastElementChild;
    groups_in_open_chapter = open_chapter.childElementCount;
    open_group = open_chapter.lastElementChild.className === 'past' ? null : open_chapter.lastElementChild;
}

// True if `text` is the next of what the first screen shows.
function first_screen_matches(text) {
    if (first_screen_left === '') return false;
    if (first_screen_left.startsWith(text)) {
        first_screen_left = first_screen_left.slice(text.length);
        first_screen_printed += text;
        return true;
    }
    first_screen_differs();
    return false;
}

// What the program printed is not the first screen (or the program ended, or cannot
// run, before it printed all of it): the screen holds what it printed, and no more.
function first_screen_differs() {
    if (first_screen_left === '' && first_screen_printed === '') return;
    output_area.textContent = '';
    open_chapter = null;
    open_group = null;
    groups_in_open_chapter = 0;
    first_screen_left = '';
    const printed = first_screen_printed;
    first_screen_printed = '';
    show(printed, 'said');
}

// After one visit the page plays with the network gone (sw.js). A browser lets a
// page have a worker only from HTTPS or this machine: reached by plain HTTP from
// another machine, the page plays, but online only.
let worker_registered = false;
function register_worker() {
    if (worker_registered || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    worker_registered = true;
    navigator.serviceWorker.register('sw.js').catch(() => {});
}

// Starting the worker and caching the site's files keeps the browser busy for a
// while: registered as soon as the program waited, it put off the first frame, the
// one that shows the prompt, by some 12 ms. So the worker waits until the browser
// is idle (where it cannot say when that is, a second).
function register_worker_when_idle() {
    if (window.requestIdleCallback) requestIdleCallback(register_worker, { timeout: 2000 });
    else setTimeout(register_worker, 1000);
}

// Before the first prompt the browser fetches nothing but the page (and the small
// SVG icon its head names, lest Firefox ask for /favicon.ico). The other icons and
// the manifest are linked, and the worker registered, once the prompt is up (or the
// game over) and the page has been read.
const page_links = [
    { rel: 'icon', href: 'favicon.ico', sizes: '16x16 32x32 48x48' },
    { rel: 'apple-touch-icon', href: 'onigawara-192.png' },
    { rel: 'manifest', href: 'manifest.webmanifest' },
];
let icons_linked = false;
function link_icons() {
    if (icons_linked) return;
    icons_linked = true;
    for (const attributes of page_links) {
        const link = document.createElement('link');
        for (const [name, value] of Object.entries(attributes)) link.setAttribute(name, value);
        document.head.append(link);
    }
}

function once_page_read(then) {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', then);
    else then();
}

// ---- Typing ----------------------------------------------------------------------------
//
// The line being typed is an editable span in the same flow as the program's output:
// it starts right after the prompt and wraps at the edge of the window, as typing
// does at a terminal. It takes text from the first frame, while the program loads
// (what is typed then waits for it), and until the game is over.

// Lines the player has finished and the program has not been sent yet, in order.
// Each is sent when the program next waits for the player, as if typed then, so a
// paste of several lines plays as the same lines typed one after another.
const finished_lines = [];
// Every line sent to the program, each with its line feed: with the seed, the game;
// and the same as a replay link's fragment, made as the lines go.
let sent = '';
let sent_fragment = '';
let program_waiting = false;

// The program waits for the player (the marker is for the tests and the benchmark).
function program_waits(waiting) {
    program_waiting = waiting;
    if (waiting) document.body.dataset.waiting = '';
    else delete document.body.dataset.waiting;
    if (!waiting) key_sign.textContent = '';
}

// Sends the next finished line, as much of it as the lord hears (fitted), echoed
// after the prompt as a terminal echoes it.
function send_next_line() {
    if (!program_waiting || finished_lines.length === 0) return;
    const { text: line, refused } = fitted('', finished_lines.shift(), '');
    if (refused) sign_refusal();
    show(`${line}\n`, 'echo');
    program_waits(false);
    sent += `${line}\n`;
    sent_fragment += fragment_of(encoder.encode(`${line}\n`));
    typed_input.push(code_page.encoded(`${line}\n`));
}

function finish_line() {
    take_edit(true);
    finished_lines.push(line_text);
    set_line('', 0);
    clear_line_sign();
    send_next_line();
}

// ---- What the line holds: what the lord will hear ----------------------------------------
//
// As at a terminal, the line shows what the program will read of it: a character that
// code page 932 has under another form shows as that (〜 as ～), one it cannot hold as
// the '?' that is heard, and what the program would cut off the line (past 99 bytes,
// 19 for a name, on a character boundary) is refused, with a sign beside the caret
// that a screen reader hears. An input method's composition is left alone until it
// is committed.

// What the line may hold, from the program's latest wait: the capacity of the line
// that what is typed goes to, its NUL included (0: not known yet, before the program
// first waits), and whether a key wait takes the first byte of it.
let line_limit = { capacity: 0, key_wait: false };
// What the line holds, as the lord will hear it, since the last edit the page took.
let line_text = '';
// A byte order mark is skipped as the very first character typed, as at a UTF-8 terminal.
let any_character_yet = false;
const refusal = 'これ以上は入りません';

// Whether the program keeps every byte of `text` typed at its current wait: of the
// line itself, or at a key wait, of what follows the one byte that the wait takes.
function heard_whole(text) {
    if (line_limit.capacity === 0) return true;
    const bytes = code_page.encoded(text);
    const taken = line_limit.key_wait && bytes.length > 0 ? 1 : 0;
    return code_page.kept_size(bytes.subarray(taken), line_limit.capacity) === bytes.length - taken;
}

// `inserted` put between `before` and `after` one character at a time, each as the
// lord hears it; a control character, or one that would not all be heard, is
// refused, and the next is tried. Returns { text, caret (after what went in), refused }.
//   98 bytes of あ before, 'あb' inserted -> the b goes in (99 bytes), the あ is refused
function fitted(before, inserted, after) {
    let middle = '';
    let refused = false;
    for (const character of inserted) {
        const first = !any_character_yet;
        any_character_yet = true;
        if (first && character === '\uFEFF') continue;
        const code_point = character.codePointAt(0);
        const heard = code_point < 0x20 || code_point === 0x7f ? null : code_page.shown(code_page.encoded(character));
        if (heard !== null && heard_whole(before + middle + heard + after)) middle += heard;
        else refused = true;
    }
    return { text: before + middle + after, caret: before.length + middle.length, refused };
}

// The line holds `text` with the caret at `caret`; where it holds it already, as
// typed, the browser's own caret stays untouched (placing it costs a layout).
function set_line(text, caret) {
    line_text = text;
    if (field.textContent === text) return;
    field.textContent = text;
    if (field.firstChild && document.activeElement === field) getSelection().collapse(field.firstChild, caret);
}

function clear_line_sign() {
    if (line_sign.textContent !== '') line_sign.textContent = '';
}

// The line refused something: the player sees it beside the caret, and a screen
// reader hears it each time (the status's text is put in anew, even when the same).
function sign_refusal() {
    line_sign.textContent = refusal;
}

const common_prefix = (a, b) => {
    let n = 0;
    while (n < a.length && n < b.length && a[n] === b[n]) ++n;
    return n;
};
const common_suffix = (a, b) => {
    let n = 0;
    while (n < a.length && n < b.length && a[a.length - 1 - n] === b[b.length - 1 - n]) ++n;
    return n;
};

// Takes what the browser put into the line since the last edit taken (a key, an input
// method's commit, a drop), around the caret, as the lord will hear it. A character
// outside the BMP that comes in two edits, half at a time (as Firefox may give one
// typed by a driver), is taken whole once its second half is there, unless `whole`
// (Enter), when a half alone is a character the lord hears as '?'.
function take_edit(whole = false) {
    const in_field = field.textContent;
    if (in_field === line_text) return;
    const caret = text_around_caret()[0].length;
    const kept_after = Math.min(common_suffix(in_field, line_text), in_field.length - caret);
    const kept_before = Math.min(common_prefix(in_field, line_text), caret, line_text.length - kept_after);
    let inserted = in_field.slice(kept_before, in_field.length - kept_after);
    const half = !whole && /[\uD800-\uDBFF]$/.test(inserted) ? inserted.slice(-1) : '';
    inserted = inserted.slice(0, inserted.length - half.length);
    const after = in_field.slice(in_field.length - kept_after);
    const result = fitted(in_field.slice(0, kept_before), inserted, after);
    set_line(result.text, result.caret);
    if (half) {
        field.textContent = result.text.slice(0, result.caret) + half + after;
        getSelection().collapse(field.firstChild, result.caret + 1);
    }
    if (result.refused) sign_refusal();
    else clear_line_sign();
}

// At each wait the line is held to what this wait keeps: text typed before the
// program first waited, or after several lines pasted at once, is taken now.
function fit_line_to_wait() {
    const result = fitted('', field.textContent, '');
    if (result.text !== line_text || result.text !== field.textContent) set_line(result.text, result.caret);
    if (result.refused) sign_refusal();
}

// What is typed before and after the caret (or the selection, which is replaced).
function text_around_caret() {
    const selection = getSelection();
    const range = selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
    if (!range || !field.contains(range.commonAncestorContainer)) return [field.textContent, ''];
    const before = document.createRange();
    before.selectNodeContents(field);
    before.setEnd(range.startContainer, range.startOffset);
    const after = document.createRange();
    after.selectNodeContents(field);
    after.setStart(range.endContainer, range.endOffset);
    return [before.toString(), after.toString()];
}

// Pasted text goes in at the caret (between `before` and `after`, what is typed
// around it); each line break in it is an Enter.
//   typed 'ab|c', pasted 'x\ny\nz': sends 'abxc', then 'y'; 'z' stays typed.
function paste(text, [before, after] = text_around_caret()) {
    const pieces = text.split(/\r\n|\r|\n/);
    if (pieces.length === 1) {
        const result = fitted(before, text, after);
        set_line(result.text, result.caret);
        if (result.refused) sign_refusal();
        return;
    }
    // The lines after the first go to later waits, each held to its own wait's rule.
    const last = pieces.pop();
    const first = fitted(before, pieces[0], after);
    if (first.refused) sign_refusal();
    finished_lines.push(first.text, ...pieces.slice(1));
    set_line(last, last.length);
    send_next_line();
}

function nothing_has_focus() {
    const focused = document.activeElement;
    return !focused || focused === document.body || focused === document.documentElement;
}

// Puts the caret in the line: where it was if it is there, else at the end.
function focus_typing() {
    const caret_inside = field.contains(getSelection().focusNode);
    field.focus({ preventScroll: true });
    if (!caret_inside) getSelection().collapse(field, field.childNodes.length);
}

// The line takes text from the first frame, while the program loads: what is typed
// then waits for it. The page's markup makes the line editable and puts the caret in
// it (autofocus) as the browser draws that frame; this makes sure of both where the
// browser did neither (an editable that is plain text only came in 2025), and takes
// what was typed before this script ran, line breaks and all.
const caret_at_the_latest_ms = 100;
function open_typing() {
    loading.hidden = true;
    if (!field.isContentEditable) field.setAttribute('contenteditable', 'true');
    if (field.hasChildNodes()) {
        // An editable that ends in a line break holds one more, after the caret, for
        // the caret's own line to show: that one was never typed.
        const typed_early = field.innerText;
        paste(text_around_caret()[1] === '\n' && typed_early.endsWith('\n') ? typed_early.slice(0, -1) : typed_early, ['', '']);
    }
    once_at_the_latest(requestAnimationFrame, caret_at_the_latest_ms, () => {
        if (field.isContentEditable && nothing_has_focus()) focus_typing();
    });
    keep_in_view();
}

// `then` once, at the next `when` (requestAnimationFrame) or after `ms`, whichever
// comes first (a browser draws no frame for a tab out of sight).
function once_at_the_latest(when, ms, then) {
    let done = false;
    const once = () => {
        if (done) return;
        done = true;
        then();
    };
    when(once);
    setTimeout(once, ms);
}

// The game is over: nothing takes text any more, and what was still to be sent is dropped.
function close_typing() {
    document.documentElement.classList.remove('playing');
    program_waits(false);
    finished_lines.length = 0;
    loading.hidden = true;
    field.hidden = true;
    field.removeAttribute('contenteditable');
    set_line('', 0);
    clear_line_sign();
}

// At a key wait (after the spell is cast, at a level-up, after the closing banner)
// the program prints nothing that asks for the key, as at a terminal: beside the
// caret, outside the program's text, the page says that Enter goes on, in a status
// that a screen reader reads out once, each time the program stops so.
let waited_yet = false;
function program_waits_for_player({ for_key, line_capacity }) {
    line_limit = { capacity: line_capacity, key_wait: for_key };
    if (!waited_yet) {
        waited_yet = true;
        if (first_screen_left !== '') first_screen_differs();
        first_screen_printed = '';
        once_page_read(() => {
            link_icons();
            register_worker_when_idle();
        });
    }
    program_waits(true);
    send_next_line();
    if (!program_waiting) return;
    keep_game_in_address();
    fit_line_to_wait();
    if (for_key) key_sign.textContent = 'Enter で続く';
}

// Enter finishes the line. The Enter that commits an input method's composition
// only commits: browsers mark its keydown as composing, or give it the key code 229.
let enter_commits = false;
field.addEventListener('keydown', (event) => {
    enter_commits = event.key === 'Enter' && (event.isComposing || event.keyCode === 229);
    if (event.key === 'Enter' && !enter_commits) {
        event.preventDefault();
        finish_line();
    }
});
// A line break that comes some other way (a phone's keyboard need not send its keys
// as keydowns) finishes the line too, but not the one after a committing Enter.
field.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'insertParagraph' || event.inputType === 'insertLineBreak') {
        event.preventDefault();
        if (enter_commits) enter_commits = false;
        else finish_line();
    } else if (event.inputType.startsWith('format')) {
        event.preventDefault();  // plain text only, where the browser would allow styles
    }
});
// An edit is taken once it is in the line: a key, or an input method's commit (some
// browsers give the commit's input while still composing, then compositionend).
field.addEventListener('input', (event) => { if (!event.isComposing) take_edit(); });
field.addEventListener('compositionend', take_edit);
field.addEventListener('paste', (event) => {
    event.preventDefault();
    paste(event.clipboardData.getData('text/plain'));
});

// Pasted while nothing takes text (after a selection, a click outside), it goes to the line.
document.addEventListener('paste', (event) => {
    if (!field.isContentEditable || field.contains(event.target)) return;
    if (document.activeElement && document.activeElement.matches('input, textarea')) return;
    event.preventDefault();
    focus_typing();
    paste(event.clipboardData.getData('text/plain'));
});

// A key that types, pressed while nothing has the focus (after selecting some of
// the lord's words, or a click outside the window), or while the caret is out of
// the line, goes to the line: focused in time, the line takes the key itself. Keys
// with Ctrl, Alt or Meta stay the browser's (Ctrl+C copies what was selected), and
// so do keys pressed on a button or a link.
const keys_for_the_line = /^(.|Enter|Backspace|Delete|Process|Dead)$/u;
document.addEventListener('keydown', (event) => {
    if (!field.isContentEditable || event.ctrlKey || event.altKey || event.metaKey) return;
    if (!keys_for_the_line.test(event.key)) return;
    const caret_astray = document.activeElement === field && !field.contains(getSelection().focusNode);
    if (!nothing_has_focus() && !caret_astray) return;
    focus_typing();
}, true);

// A click or tap anywhere in the window brings the typing back, into view too, unless
// it selects text or lands on the line itself or on a button.
document.addEventListener('click', (event) => {
    if (!field.isContentEditable) return;
    if (event.target instanceof Element && (field.contains(event.target) || event.target.closest('button, a'))) return;
    if (!getSelection().isCollapsed) return;
    focus_typing();
    keep_in_view();
});

// ---- The end ---------------------------------------------------------------------------

// The end stays on the screen until the player asks for a new game: the focus goes
// to the message, not to the button, so neither the Enter that answered the last
// key wait, nor a key held down, nor a second Enter starts one.
function show_end(message, button_label) {
    once_page_read(() => {
        link_icons();
        register_worker();
    });
    close_typing();
    if (message) end_message.textContent = message;
    if (button_label) again.textContent = button_label;
    end_section.hidden = false;
    end_message.focus({ preventScroll: true });
    keep_in_view();
}

// The page's own address with `search` and `hash` in place of its own. Made with
// the URL API from the whole address, so that it stays on the page's origin
// whatever the path: at http://host//example.org/x it is host's, not example.org's.
function own_address(search, hash = '') {
    const address = new URL(location.href);
    address.search = search;
    address.hash = hash;
    return address.href;
}

// A new game is a new page without a seed: the clock seeds it. The button takes a
// click, a tap, or a key pressed on it after Tab, but not a key held down.
again.addEventListener('keydown', (event) => { if (event.repeat) event.preventDefault(); });
again.addEventListener('click', () => location.assign(own_address('')));

// ?seed=N replays a game, as --seed N does at the terminal. Without it the page
// seeds the game from the clock, as the program would, so as to know the seed for
// the link that replays the game.
const seed = new URLSearchParams(location.search).get('seed') ?? String(Math.floor(Date.now() / 1000) >>> 0);
function program_args() {
    return ['onigawara', `--seed=${seed}`];
}

// ---- Sharing a game ------------------------------------------------------------------
//
// A game is its seed and the bytes the player typed: the link that replays it is
// ?seed=N#BYTES, where BYTES is those bytes, each letter, digit and - . _ ~ as
// itself and every other byte as %XX. The fragment is data: its bytes are sent to
// the program as typed lines, and their text reaches the screen only as text.

function fragment_of(bytes) {
    let fragment = '';
    for (const byte of bytes) {
        const c = String.fromCharCode(byte);
        fragment += /[A-Za-z0-9\-._~]/.test(c) ? c : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
    }
    return fragment;
}

// %XX is a byte; any other character stands for its UTF-8 bytes, as a browser's
// address bar may show them.
function bytes_of(fragment) {
    const bytes = [];
    for (let i = 0; i < fragment.length;) {
        if (fragment[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(fragment.slice(i + 1, i + 3))) {
            bytes.push(parseInt(fragment.slice(i + 1, i + 3), 16));
            i += 3;
        } else {
            const character = String.fromCodePoint(fragment.codePointAt(i));
            bytes.push(...encoder.encode(character));
            i += character.length;
        }
    }
    return new Uint8Array(bytes);
}

// The lines of a link's fragment wait to be sent as if pasted: each in turn, when
// the program waits for the player. What follows the last line break is typed,
// not sent.
function replay_typed_lines() {
    const text = code_page.text_of_utf8(bytes_of(location.hash.slice(1)));
    if (text === '') return;
    const lines = text.split('\n');
    field.textContent = lines.pop();
    finished_lines.push(...lines);
}

function offer_share() {
    replay_link.href = own_address(`?seed=${seed}`, sent_fragment);
    share.hidden = false;
}

// ---- A game that survives a reload ----------------------------------------------------
//
// The page's address holds the game as it goes, in the replay link's own form: the
// seed, then every line sent. A reload (a pull-to-refresh, a phone bringing back a
// tab it had discarded) plays it again to where it was, as the link does; a new game
// comes only from もう一度遊ぶ or a new address. The address is changed in place
// (history.replaceState), adding nothing to the history, once the lines typed at
// once have all been sent.
function keep_game_in_address() {
    // Before the first line is sent, the lines the address holds (a replay link's) stay.
    const address = own_address(`?seed=${seed}`, sent === '' ? location.hash : sent_fragment);
    if (address === location.href) return;
    try {
        history.replaceState(history.state, '', address);
    } catch {
        // A browser that limits how often a page may change its address (Safari):
        // the next line tries again.
    }
}

// A link that differs from the page's address in its fragment alone (the replay link
// of a game that had ?seed=N, a fragment changed by hand, Back to the game before)
// only moves within the page: the page loads again, to play the game it describes.
// So does a replay link to the very address the page has, the game it replayed.
addEventListener('hashchange', () => location.reload());
replay_link.addEventListener('click', (event) => {
    if (event.button !== 0 || event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return;
    if (replay_link.href !== location.href) return;
    event.preventDefault();
    location.reload();
});

// Copies `text` with the browser's copy command, from a text field of its own
// selected for the moment (style.css keeps it out of sight); true if it copied.
function copy_by_command(text) {
    const was_focused = document.activeElement;
    const holder = document.createElement('textarea');
    holder.className = 'copy-holder';
    holder.readOnly = true;  // no keyboard comes up on a phone
    holder.value = text;
    document.body.append(holder);
    holder.focus({ preventScroll: true });
    holder.setSelectionRange(0, text.length);
    let done = false;
    try {
        done = document.execCommand('copy');
    } catch {
        done = false;
    }
    holder.remove();
    if (was_focused) was_focused.focus({ preventScroll: true });
    return done;
}

// Puts `text` on the clipboard: through the clipboard API where the browser offers
// it (HTTPS, or this machine), else, or if it refuses, with the copy command, which
// works over plain HTTP too (a phone on the same network). The page says which.
async function copy(text) {
    let done = false;
    if (window.isSecureContext && navigator.clipboard) {
        done = await navigator.clipboard.writeText(text).then(() => true, () => false);
    }
    done ||= copy_by_command(text);
    copied.textContent = done ? 'コピーしました' : 'コピーできませんでした';
}

document.getElementById('copy-link').addEventListener('click', () => copy(replay_link.href));
// The conversation as the screen shows it, without the blank line it starts with.
document.getElementById('copy-conversation').addEventListener('click', () => copy(output_area.textContent.replace(/^\n+/, '')));

// The program ends with status 2 only when its command line is wrong, and the page
// passes nothing but the seed.
function seed_refused() {
    first_screen_differs();
    show_end('?seed に使えるのは 0 から 4294967295 までの整数です。', '?seed なしで遊ぶ');
}

// Where the program cannot run at all, the page says why in one sentence, where it
// said that it loads: the game never began, so nothing says that it ended.
function cannot_play(why) {
    close_typing();
    first_screen_printed = '';
    first_screen_differs();
    loading.textContent = why;
    loading.className = 'now';
    loading.hidden = false;
}

async function play() {
    // Turned off, or absent from a locked-down browser.
    if (typeof WebAssembly !== 'object') {
        cannot_play('この遊びには WebAssembly が要ります。');
        return;
    }
    let program = null;
    try {
        program = await program_bytes();
    } catch {
        // The page's copy of the program is damaged: another copy may be whole.
        cannot_play('この遊びを読み込めませんでした。ページを開き直してください。');
        return;
    }
    const status = await run_program(program, program_args(),
        { input: typed_input, output: show_program_output, on_wait: program_waits_for_player });
    if (status === 2) {
        seed_refused();
        return;
    }
    show(complaint, 'said error');
    keep_game_in_address();
    show_end();
    offer_share();
}

open_typing();
replay_typed_lines();
// A game seeded from the clock has its seed in the address at once: a reload before
// the first line is the same game.
if (!new URLSearchParams(location.search).has('seed')) keep_game_in_address();
// The program is unpacked, compiled and run once the first frame is drawn, with the
// first screen and the line in it: the player sees them, and types, meanwhile.
once_at_the_latest((then) => requestAnimationFrame(() => setTimeout(then)), caret_at_the_latest_ms, start_playing);
function start_playing() {
    play().catch((error) => {
        // A browser too old for the page's Content-Security-Policy, which allows the
        // compiling of the program by a word ('wasm-unsafe-eval') that it does not know.
        if (error instanceof program_refused) {
            cannot_play('この遊びには、もっと新しいブラウザーが要ります。');
            throw error.cause;
        }
        show(`${error}\n`, 'said error');
        show_end();
        throw error;
    });
}

}());
