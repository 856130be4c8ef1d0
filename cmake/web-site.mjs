// Finishes the browser build's site folder after the program and the page are in it:
//  - stamps the unpacked sizes of the program and its data into page.js (for the progress bar) and a
//    digest of every file into sw.js (a new digest is a new version for the offline copy);
//  - draws the launcher icons from the SVG app icon (with the browser the build already uses);
//  - writes a brotli (.br) and a gzip (.gz) copy beside every file that compresses, for servers
//    that send a file's precompressed copy (scripts/web's does; see the README for others).
//
//   node cmake/web-site.mjs SITE_FOLDER APP_ICON_SVG
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [site, appIcon] = process.argv.slice(2);
if (!site || !appIcon) {
  console.error('web-site: usage: node web-site.mjs SITE_FOLDER APP_ICON_SVG');
  process.exit(2);
}
const at = (name) => path.join(site, name);

// --- icons -------------------------------------------------------------------------------------------
function drawIcons() {
  const wanted = [['icon-192.png', 192, false], ['icon-512.png', 512, false], ['icon-maskable-512.png', 512, true]];
  const source = fs.statSync(appIcon).mtimeMs;
  const stale = wanted.filter(([name]) => !fs.existsSync(at(name)) || fs.statSync(at(name)).mtimeMs < source);
  if (stale.length === 0) return;
  const chromium = process.env.CHROMIUM || 'chromium';
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cratefall-icons-'));
  fs.copyFileSync(appIcon, path.join(work, 'icon.svg'));
  try {
    for (const [name, size, maskable] of stale) {
      // A maskable icon keeps its picture inside the middle 80 %, on the icon's own sky to the edges.
      const inner = maskable ? Math.round(size * 0.8) : size;
      const ground = maskable ? 'background:linear-gradient(#6ec8ff,#bfe9ff);' : '';
      fs.writeFileSync(path.join(work, 'icon.html'),
        `<!doctype html><html><body style="margin:0;width:${size}px;height:${size}px;display:flex;` +
        `align-items:center;justify-content:center;${ground}"><img src="icon.svg" ` +
        `style="width:${inner}px;height:${inner}px"></body></html>`);
      const out = path.join(work, name);
      const run = spawnSync(chromium, [
        '--headless=new', '--disable-gpu', '--hide-scrollbars', '--no-first-run', `--user-data-dir=${work}/profile`,
        '--default-background-color=00000000', `--window-size=${size},${size}`, `--screenshot=${out}`,
        ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), 'file://' + path.join(work, 'icon.html')],
      { encoding: 'utf8', timeout: 60000 });
      if (run.status !== 0 || !fs.existsSync(out)) {
        console.error(`web-site: could not draw ${name} with ${chromium}: ${run.error || run.stderr}`);
        process.exit(1);
      }
      fs.copyFileSync(out, at(name));
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// --- stamps --------------------------------------------------------------------------------------------
function stamp(name, values) {
  let text = fs.readFileSync(at(name), 'utf8');
  for (const [key, value] of Object.entries(values)) text = text.split(`@${key}@`).join(String(value));
  fs.writeFileSync(at(name), text);
}

const compressible = new Set(['.html', '.js', '.css', '.wasm', '.data', '.svg', '.webmanifest', '.json']);
function siteFiles() {
  return fs.readdirSync(site).filter((f) => fs.statSync(at(f)).isFile() && !/\.(br|gz)$/.test(f)).sort();
}

drawIcons();
stamp('page.js', { CRATEFALL_WASM_SIZE: fs.statSync(at('cratefall.wasm')).size,
                   CRATEFALL_DATA_SIZE: fs.statSync(at('cratefall.data')).size });
const digest = crypto.createHash('sha256');
for (const f of siteFiles()) {
  if (f === 'sw.js') continue;
  digest.update(f + '\0');
  digest.update(fs.readFileSync(at(f)));
}
stamp('sw.js', { CRATEFALL_SITE_VERSION: digest.digest('hex').slice(0, 16) });

// --- precompressed copies, only rewritten when the file changed -----------------------------------------
for (const f of siteFiles()) {
  if (!compressible.has(path.extname(f))) continue;
  const data = fs.readFileSync(at(f));
  const mtime = fs.statSync(at(f)).mtimeMs;
  const fresh = (copy) => fs.existsSync(copy) && fs.statSync(copy).mtimeMs >= mtime;
  if (!fresh(at(f + '.br'))) {
    fs.writeFileSync(at(f + '.br'), zlib.brotliCompressSync(data, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
                [zlib.constants.BROTLI_PARAM_LGWIN]: 24 } }));
  }
  if (!fresh(at(f + '.gz'))) fs.writeFileSync(at(f + '.gz'), zlib.gzipSync(data, { level: 9 }));
}
