// What runs the program, apart from any page: code page 932 as the program has it,
// the program's bytes unpacked, and the program itself, lent the few calls it makes.
// Nothing here touches a document: the page (onigawara.js) uses it, and so does the
// build, which runs the program in node until it first waits (first-screen.js).
//
// The program reads through the import page.read, which waits: when nothing has
// been typed yet, the program's stack is saved (binaryen's asyncify pass, applied at
// build time, does the saving and rewinding) and control comes back here; once a
// line is typed, the stack is rewound into the same read, which returns it.
//
// The build puts this file inside index.html, before the page's own script
// (make-page.cmake).
'use strict';

const onigawara_program = (function () {

// ---- Code page 932 ------------------------------------------------------------------

const code_page = (function () {
    const decoder = new TextDecoder('shift_jis');
    const is_lead_byte = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
    const undefined_byte = 0x80;

    // Characters that input methods give under their JIS forms, read as the code
    // page's own (〜 as the 0x8160 of ～): [code point, code] pairs that the build
    // writes here from the program's own table (console/cp932.h).
    const input_extras = new Map([/* cp932_input_extras */]);

    // What the program prints, as text: whole characters, as the program's own
    // tables show them. The browser's decoder differs from them only where the
    // program never prints: it reads 0x80 as U+0080, where the code page defines
    // nothing, and a lead byte before 0xFD-0xFF as one undefined character, where
    // each of the two is one. The program also sends a lead byte cut off at the end
    // of a piece of a print as 0x80.
    function shown(bytes) {
        let fixed = null;
        for (let i = 0; i < bytes.length; ++i) {
            if (!is_lead_byte(bytes[i])) continue;
            if (i + 1 < bytes.length && bytes[i + 1] >= 0xfd) (fixed ??= bytes.slice())[i] = undefined_byte;
            else ++i;
        }
        return decoder.decode(fixed ?? bytes).replaceAll('\u0080', '\ufffd');
    }

    // Code point -> code, from the decoder: the half-width katakana, then every
    // pair. Where pairs share a character, the first holds, and the NEC-selected
    // IBM extensions (leads 0xED and 0xEE) come after the IBM extensions
    // themselves, as when the code page encodes.
    function build_map() {
        const leads = [];
        for (let b = 0x81; b <= 0xfc; ++b) if (is_lead_byte(b) && b !== 0xed && b !== 0xee) leads.push(b);
        leads.push(0xed, 0xee);
        const trails = [];
        for (let b = 0x40; b <= 0xfc; ++b) if (b !== 0x7f) trails.push(b);
        const pairs = new Uint8Array(leads.length * trails.length * 2);
        let at = 0;
        for (const lead of leads) for (const trail of trails) { pairs[at++] = lead; pairs[at++] = trail; }
        const text = decoder.decode(pairs);
        const map = new Map();
        for (let b = 0xa1; b <= 0xdf; ++b) map.set(0xff61 + b - 0xa1, b);
        let i = 0;
        for (const lead of leads) {
            for (const trail of trails) {
                const code_point = text.charCodeAt(i++);
                if (code_point === 0xfffd) {
                    if (trail < 0x80) ++i;  // the decoder gave back the second byte
                } else if (!map.has(code_point)) {
                    map.set(code_point, (lead << 8) | trail);
                }
            }
        }
        for (const [code_point, code] of input_extras) if (!map.has(code_point)) map.set(code_point, code);
        return map;
    }
    let by_code_point = null;

    // What the player types, as the program reads it: each character it cannot
    // hold (an emoji, é, a lone surrogate) becomes one '?'.
    function encoded(text) {
        by_code_point ??= build_map();
        const bytes = new Uint8Array(text.length * 2);
        let size = 0;
        for (const character of text) {
            const code_point = character.codePointAt(0);
            const code = code_point < 0x80 ? code_point : by_code_point.get(code_point) ?? 0x3f;
            if (code > 0xff) bytes[size++] = code >> 8;
            bytes[size++] = code & 0xff;
        }
        return bytes.subarray(0, size);
    }

    // UTF-8 bytes as text, by the rule the program follows at a UTF-8 terminal, so
    // that bytes from a link reach it as the same bytes typed there would: each
    // malformed piece becomes one U+FFFD, which `encoded` makes one '?'. A piece is a
    // byte that begins no character (80-C1, F5-FF), or a lead byte (C2-F4) with the
    // continuation bytes after it, up to the length it announces, when they are too
    // few or make an overlong form, a surrogate or a code point beyond U+10FFFF:
    //     E3 81 41 -> U+FFFD A     ED A0 80 -> U+FFFD     C0 80 -> U+FFFD U+FFFD
    function text_of_utf8(bytes) {
        let text = '';
        for (let i = 0; i < bytes.length;) {
            const first = bytes[i];
            const length = first < 0x80 ? 1 : first < 0xc2 ? 0 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : first < 0xf5 ? 4 : 0;
            let code_point = length === 1 ? first : first & (0x7f >> length);
            let got = 1;
            for (; got < length && (bytes[i + got] & 0xc0) === 0x80; ++got) code_point = (code_point << 6) | (bytes[i + got] & 0x3f);
            const whole = got === length && code_point >= [0, 0, 0, 0x800, 0x10000][length]
                && (code_point < 0xd800 || code_point > 0xdfff) && code_point <= 0x10ffff;
            text += whole ? String.fromCodePoint(code_point) : '\ufffd';
            i += got;
        }
        return text;
    }

    // How many of the first bytes of a typed line (without its line feed) the program
    // keeps in a line of `capacity` bytes, its NUL included: whole characters while
    // they fit in capacity - 1; a lead byte asks for room for two. Once one does not
    // fit, the rest of the line is dropped.
    //     'ab' 'あ' into 4 bytes -> 2        'abc' into 4 bytes -> 3
    function kept_size(bytes, capacity) {
        if (capacity === 0) return 0;
        let room = capacity - 1;
        let trail_expected = false;
        for (let kept = 0; kept < bytes.length; ++kept) {
            const starts_double = !trail_expected && is_lead_byte(bytes[kept]);
            if (room === 0 || (starts_double && room < 2)) return kept;
            room -= 1;
            trail_expected = starts_double;
        }
        return bytes.length;
    }

    return { shown, encoded, text_of_utf8, kept_size };
}());

// ---- Typed input, waiting to be read --------------------------------------------------

// Bytes typed and not yet read, in order. A read takes what it can hold and leaves
// the rest, so a key wait that takes one byte leaves the rest of its line.
function input_queue() {
    const chunks = [];
    let offset = 0;     // into chunks[0]
    let wake = null;    // resolves the wait of a program that found nothing to read
    return {
        push(bytes) {
            chunks.push(bytes);
            if (wake) {
                const waking = wake;
                wake = null;
                waking();
            }
        },
        empty: () => chunks.length === 0,
        take_into(target) {
            let taken = 0;
            while (taken < target.length && chunks.length > 0) {
                const chunk = chunks[0];
                const count = Math.min(target.length - taken, chunk.length - offset);
                target.set(chunk.subarray(offset, offset + count), taken);
                taken += count;
                offset += count;
                if (offset === chunk.length) {
                    chunks.shift();
                    offset = 0;
                }
            }
            return taken;
        },
        // Resolves once something is there to read: at once if it already is.
        arrival: () => (chunks.length === 0 ? new Promise((resolve) => { wake = resolve; }) : Promise.resolve()),
    };
}

// ---- The program -------------------------------------------------------------------

class program_exit {
    constructor(status) { this.status = status; }
}
// The browser would not compile or start the program: `cause` says why.
class program_refused {
    constructor(cause) { this.cause = cause; }
}

const asyncify_unwinding = 1;
const wasi_errno_badf = 8;
const wasi_filetype_character_device = 2;

// The program's bytes from the page's text of them, packed with gzip. The browser
// unpacks them itself where it can; in Chromium's traces that is done within the
// script's own microtasks.
async function unpacked(packed) {
    if (!globalThis.DecompressionStream) return gunzip(packed);
    const unpacking = new DecompressionStream('gzip');
    const writer = unpacking.writable.getWriter();
    writer.write(packed).catch(() => {});  // a failure reaches the reader too
    writer.close().catch(() => {});
    const reader = unpacking.readable.getReader();
    const pieces = [];
    let size = 0;
    for (let piece; !(piece = await reader.read()).done; size += piece.value.length) pieces.push(piece.value);
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const piece of pieces) {
        bytes.set(piece, at);
        at += piece.length;
    }
    return bytes;
}

// The bytes that one gzip member holds (RFC 1952 around RFC 1951's deflate), for a
// browser without DecompressionStream (before Chrome 80, Firefox 113, Safari 16.4).
// Throws on a stream that is cut short or malformed, and on bytes that differ from
// what its trailer says (their CRC-32 or their number), as DecompressionStream does.
function gunzip(packed) {
    const flags = packed[3];
    if (packed[0] !== 0x1f || packed[1] !== 0x8b || packed[2] !== 8 || flags & 0xe0) throw new Error('not gzip');
    let at = 10;
    if (flags & 4) at += 2 + (packed[at] | (packed[at + 1] << 8));  // extra field
    if (flags & 8) while (packed[at++]) ;                          // name
    if (flags & 16) while (packed[at++]) ;                         // comment
    if (flags & 2) at += 2;                                         // header CRC
    const size = new DataView(packed.buffer, packed.byteOffset).getUint32(packed.length - 4, true);
    const out = new Uint8Array(size);
    let written = 0;
    const fail = () => { throw new Error('malformed deflate stream'); };

    let bit_buffer = 0;
    let bit_count = 0;
    const bits = (count) => {
        while (bit_count < count) {
            if (at >= packed.length) fail();
            bit_buffer |= packed[at++] << bit_count;
            bit_count += 8;
        }
        const value = bit_buffer & ((1 << count) - 1);
        bit_buffer >>>= count;
        bit_count -= count;
        return value;
    };
    // A canonical Huffman code from its lengths: how many codes of each length, and
    // the symbols in code order; decoded a bit at a time.
    const code = (lengths) => {
        const counts = new Uint16Array(16);
        for (const length of lengths) counts[length] += 1;
        const offsets = new Uint16Array(16);
        for (let length = 1; length < 15; ++length) offsets[length + 1] = offsets[length] + counts[length];
        const symbols = new Uint16Array(lengths.length);
        lengths.forEach((length, symbol) => { if (length) symbols[offsets[length]++] = symbol; });
        counts[0] = 0;
        return { counts, symbols };
    };
    const decode = ({ counts, symbols }) => {
        for (let length = 1, value = 0, first = 0, index = 0; length < 16; ++length) {
            value |= bits(1);
            if (value - first < counts[length]) return symbols[index + value - first];
            index += counts[length];
            first = (first + counts[length]) << 1;
            value <<= 1;
        }
        return fail();
    };
    // Lengths 3-258 and distances 1-32768: a base and a number of extra bits.
    const length_extra = [];
    const length_base = [];
    for (let i = 0, base = 3; i < 28; ++i, base += 1 << length_extra[i - 1]) {
        length_extra.push(i < 8 ? 0 : (i - 4) >> 2);
        length_base.push(base);
    }
    length_extra.push(0);
    length_base.push(258);
    const distance_extra = [];
    const distance_base = [];
    for (let i = 0, base = 1; i < 30; ++i, base += 1 << distance_extra[i - 1]) {
        distance_extra.push(i < 4 ? 0 : (i - 2) >> 1);
        distance_base.push(base);
    }
    const order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

    for (let last = 0; !last;) {
        last = bits(1);
        const type = bits(2);
        if (type === 0) {  // stored: from the next byte, a length, its complement, the bytes
            bit_buffer = 0;
            bit_count = 0;
            const length = packed[at] | (packed[at + 1] << 8);
            if (at + 4 + length > packed.length || (length ^ (packed[at + 2] | (packed[at + 3] << 8))) !== 0xffff
                || written + length > size) fail();
            out.set(packed.subarray(at + 4, at + 4 + length), written);
            written += length;
            at += 4 + length;
            continue;
        }
        let literals;
        let distances;
        if (type === 1) {
            const lengths = new Uint8Array(288);
            lengths.fill(8, 0, 144).fill(9, 144, 256).fill(7, 256, 280).fill(8, 280);
            literals = code(lengths);
            distances = code(new Uint8Array(30).fill(5));
        } else if (type === 2) {
            const literal_count = bits(5) + 257;
            const distance_count = bits(5) + 1;
            const length_count = bits(4) + 4;
            const length_lengths = new Uint8Array(19);
            for (let i = 0; i < length_count; ++i) length_lengths[order[i]] = bits(3);
            const lengths_code = code(length_lengths);
            const lengths = new Uint8Array(literal_count + distance_count);
            for (let i = 0; i < lengths.length;) {
                const symbol = decode(lengths_code);
                if (symbol < 16) { lengths[i++] = symbol; continue; }
                if (symbol === 16 && i === 0) fail();
                const repeated = symbol === 16 ? lengths[i - 1] : 0;
                const times = symbol === 16 ? 3 + bits(2) : symbol === 17 ? 3 + bits(3) : 11 + bits(7);
                if (i + times > lengths.length) fail();
                lengths.fill(repeated, i, i + times);
                i += times;
            }
            literals = code(lengths.subarray(0, literal_count));
            distances = code(lengths.subarray(literal_count));
        } else {
            fail();
        }
        for (;;) {
            const symbol = decode(literals);
            if (symbol < 256) {
                if (written === size) fail();
                out[written++] = symbol;
            } else if (symbol === 256) {
                break;
            } else {
                if (symbol > 285) fail();
                const length = length_base[symbol - 257] + bits(length_extra[symbol - 257]);
                const distance_symbol = decode(distances);
                if (distance_symbol > 29) fail();
                const distance = distance_base[distance_symbol] + bits(distance_extra[distance_symbol]);
                if (distance > written || written + length > size) fail();
                for (let i = 0; i < length; ++i, ++written) out[written] = out[written - distance];
            }
        }
    }
    if (written !== size || crc32(out) !== new DataView(packed.buffer, packed.byteOffset).getUint32(packed.length - 8, true)) {
        throw new Error('the unpacked bytes are not those packed');
    }
    return out;
}

// The CRC-32 of gzip's trailer (ISO 3309, reflected, polynomial 0xEDB88320).
function crc32(bytes) {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c;
    }
    let crc = 0xffffffff;
    for (const byte of bytes) crc = table[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
}

// Compiles and starts the program at once, where the browser allows it. A browser
// may refuse to compile a program of this size on the page's own thread (it throws
// a RangeError); then the program is compiled in the background.
async function instantiate(bytes, imports) {
    try {
        return new WebAssembly.Instance(new WebAssembly.Module(bytes), imports);
    } catch (error) {
        if (!(error instanceof RangeError)) throw error;
        return (await WebAssembly.instantiate(bytes, imports)).instance;
    }
}

// Runs the program (its bytes) to its end with `args` as its command line; resolves
// to its exit status. It reads from `input` (an input_queue):
//   output(fd, bytes)           receives what it writes: fd 0 for the console port,
//                               1 and 2 for the C library's standard output and error;
//   on_wait({ for_key, line_capacity })
//                               is called each time it waits for typed input: for a
//                               line, or for the key of a key wait, and the capacity
//                               of the line that what is typed goes to (its NUL
//                               included; 0 if none is known).
// Rejects with a program_refused if the browser will not compile or start it.
async function run_program(wasm, args, { input, output, on_wait }) {
    let exports = null;
    let rewinding = false;
    let wait_area = 0;  // where the waiting program's stack is saved
    let awaited = null;  // what the waiting program waits for
    const memory = () => new DataView(exports.memory.buffer);
    const bytes_at = (pointer, size) => new Uint8Array(exports.memory.buffer, pointer, size);
    const arg_bytes = args.map((arg) => new TextEncoder().encode(arg + '\0'));

    const page = {
        // Up to `size` bytes of typed input; blocks until there is at least one.
        read(pointer, size, for_key, line_capacity) {
            if (rewinding) {
                exports.asyncify_stop_rewind();
                rewinding = false;
            } else if (input.empty()) {
                wait_area = exports.page_wait_area();
                awaited = { for_key: for_key !== 0, line_capacity };
                exports.asyncify_start_unwind(wait_area);
                return 0;  // not seen by the program: its stack is being saved
            }
            return input.take_into(bytes_at(pointer, size));
        },
        write(pointer, size) { output(0, bytes_at(pointer, size).slice()); },
    };
    // The few calls of the WebAssembly system interface that the C library makes:
    // the command line, the clock, and standard output and error for stdio.
    const wasi = {
        args_sizes_get(count_pointer, size_pointer) {
            memory().setUint32(count_pointer, arg_bytes.length, true);
            memory().setUint32(size_pointer, arg_bytes.reduce((sum, b) => sum + b.length, 0), true);
            return 0;
        },
        args_get(argv_pointer, buffer_pointer) {
            for (const [i, arg] of arg_bytes.entries()) {
                memory().setUint32(argv_pointer + 4 * i, buffer_pointer, true);
                bytes_at(buffer_pointer, arg.length).set(arg);
                buffer_pointer += arg.length;
            }
            return 0;
        },
        clock_time_get(id, precision, time_pointer) {
            memory().setBigUint64(time_pointer, BigInt(Date.now()) * 1000000n, true);
            return 0;
        },
        fd_write(fd, iovs, iovs_count, written_pointer) {
            if (fd !== 1 && fd !== 2) return wasi_errno_badf;
            let written = 0;
            for (let i = 0; i < iovs_count; ++i) {
                const base = memory().getUint32(iovs + 8 * i, true);
                const size = memory().getUint32(iovs + 8 * i + 4, true);
                output(fd, bytes_at(base, size).slice());
                written += size;
            }
            memory().setUint32(written_pointer, written, true);
            return 0;
        },
        // Standard output and error are a terminal to the C library: the screen.
        fd_fdstat_get(fd, stat_pointer) {
            if (fd !== 1 && fd !== 2) return wasi_errno_badf;
            bytes_at(stat_pointer, 24).fill(0);
            memory().setUint8(stat_pointer, wasi_filetype_character_device);
            return 0;
        },
        fd_close() { return 0; },
        fd_seek() { return wasi_errno_badf; },
        proc_exit(status) { throw new program_exit(status); },
    };

    try {
        ({ exports } = await instantiate(wasm, { page, wasi_snapshot_preview1: wasi }));
    } catch (error) {
        throw new program_refused(error);
    }
    try {
        for (;;) {
            exports._start();
            if (exports.asyncify_get_state() !== asyncify_unwinding) return 0;
            exports.asyncify_stop_unwind();
            on_wait(awaited);
            await input.arrival();
            exports.asyncify_start_rewind(wait_area);
            rewinding = true;
        }
    } catch (e) {
        if (e instanceof program_exit) return e.status;
        throw e;
    }
}

return { code_page, input_queue, unpacked, gunzip, run_program, program_refused };
}());
