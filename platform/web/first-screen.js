// Writes the page's first screen, as markup for #output: what the program prints
// before it first waits for the player (the title, the instructions and the name
// prompt). Nothing random is drawn before the name is read, so it is the same in
// every game, and the page can show it from its first frame; the page's script
// then takes the program's own print of it as already shown.
//
// The build runs the program itself for it, in node, with what runs it on the page
// (program.js):
//
//   node first-screen.js program.js onigawara.wasm first-screen.html
//
// The markup is the program's text in the pieces the page's show() makes of it: the
// lines before the last in a group of their own, the last (the prompt) open.
'use strict';
const fs = require('node:fs');

const [runner, program, out] = process.argv.slice(2);
const { code_page, input_queue, run_program } = new Function(`${fs.readFileSync(runner, 'utf8')}\nreturn onigawara_program;`)();

const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const piece = (text) => (text === '' ? '' : `<span class="said">${escaped(text)}</span>`);

function markup_of(text) {
    const after_last_break = text.lastIndexOf('\n') + 1;
    const closed = text.slice(0, after_last_break);
    const open = text.slice(after_last_break);
    return `<span>${closed ? `<span class="past">${piece(closed)}</span>` : ''}${open ? `<span>${piece(open)}</span>` : ''}</span>`;
}

let printed = '';
run_program(fs.readFileSync(program), ['onigawara', '--seed=0'], {
    input: input_queue(),
    output(fd, bytes) {
        if (fd !== 0) throw new Error(`the program wrote to ${fd === 1 ? 'standard output' : 'standard error'}`);
        printed += code_page.shown(bytes);
    },
    on_wait() {
        fs.writeFileSync(out, markup_of(printed));
        process.exit(0);
    },
}).then((status) => {
    console.error(`first-screen.js: the program ended (status ${status}) before it waited for the player`);
    process.exit(1);
}, (error) => {
    console.error(`first-screen.js: ${error.cause ?? error}`);
    process.exit(1);
});
