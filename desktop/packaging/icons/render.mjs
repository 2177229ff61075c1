// Renders icon.svg into the PNG and ICO files beside it. They are committed, so that a build needs
// no renderer; after changing the drawing, run `node desktop/packaging/icons/render.mjs`.

import { readFile, writeFile } from 'node:fs/promises';
import { chromium } from 'playwright-core';

const PNG_FILES = { '32x32.png': 32, '128x128.png': 128, '128x128@2x.png': 256 };
const ICO_SIDES = [16, 24, 32, 48, 64, 256];

const beside = (name) => new URL(name, import.meta.url);

async function render(page, side) {
  await page.setViewportSize({ width: side, height: side });
  return page.screenshot({ omitBackground: true });
}

/** An icon file is a header, a directory with an entry for each image, and the images. */
function packIco(images) {
  const directory = Buffer.alloc(6 + 16 * images.length);
  directory.writeUInt16LE(1, 2); // An icon, not a cursor.
  directory.writeUInt16LE(images.length, 4);
  let offset = directory.length;
  images.forEach(({ side, png }, index) => {
    const entry = directory.subarray(6 + 16 * index);
    entry.fill(side % 256, 0, 2); // Width and height; 0 stands for 256.
    entry.writeUInt16LE(1, 4); // Planes.
    entry.writeUInt16LE(32, 6); // Bits a pixel.
    entry.writeUInt32LE(png.length, 8);
    entry.writeUInt32LE(offset, 12);
    offset += png.length;
  });
  return Buffer.concat([directory, ...images.map(({ png }) => png)]);
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
const page = await browser.newPage();
await page.setContent(`<body style="margin: 0">${await readFile(beside('icon.svg'))}`);

for (const [name, side] of Object.entries(PNG_FILES)) {
  await writeFile(beside(name), await render(page, side));
}
const images = [];
for (const side of ICO_SIDES) images.push({ side, png: await render(page, side) });
await writeFile(beside('icon.ico'), packIco(images));
await browser.close();
