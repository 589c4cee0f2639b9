// The page's script as the browser gets it (inside the built index.html), read
// without a browser: no name declared in an inner scope hides one of an outer
// scope, so that each name in it means one thing wherever it is read.
//
//   ONIGAWARA_SITE     the built site (build/web/site)
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const espree = require('espree');
const eslint_scope = require('eslint-scope');

const site = process.env.ONIGAWARA_SITE;

// The text of the page's one script that runs (the program's bytes are text/plain).
function page_script() {
    const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
    const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((match) => match[1]);
    assert.equal(scripts.length, 1, 'the page has one script that runs');
    return scripts[0];
}

// Each name declared in a scope that one of the scopes around it declares too:
// "name (line N) hides line M".
function shadowed_names(source) {
    const tree = espree.parse(source, { ecmaVersion: 'latest', sourceType: 'script', loc: true, range: true });
    const manager = eslint_scope.analyze(tree, { ecmaVersion: 2022, sourceType: 'script' });
    const found = [];
    for (const scope of manager.scopes) {
        for (const variable of scope.variables) {
            if (variable.defs.length === 0) continue;  // `arguments`, made by the language
            for (let outer = scope.upper; outer; outer = outer.upper) {
                const hidden = outer.set.get(variable.name);
                if (!hidden || hidden.defs.length === 0) continue;
                // A class or named function expression's own name, in its scope of one name.
                if (scope.type === 'function-expression-name' || scope.type === 'class') continue;
                found.push(`${variable.name} (line ${variable.defs[0].name.loc.start.line}) hides line ${hidden.defs[0].name.loc.start.line}`);
                break;
            }
        }
    }
    return found;
}

test('the page\'s script declares no name that hides another', () => {
    assert.ok(site, 'ONIGAWARA_SITE names the site');
    assert.deepEqual(shadowed_names(page_script()), []);
});

test('the check finds a name that hides another', () => {
    const source = 'const ended = 1;\nfunction show(text) {\n    const ended = text.length;\n    return ended;\n}\n';
    assert.deepEqual(shadowed_names(source), ['ended (line 3) hides line 1']);
});
