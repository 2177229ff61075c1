// Works the tray with the real pointer and keyboard. Without a taskbar on the display, Wine shows
// the notification area as a small window of its own, and only while an icon is in it.

import { until } from '../../../sandbox/lib/wait.mjs';
import { findWindow, run } from './wine.mjs';

/** The items that can be picked, counted from the bottom of the menu. */
export const Item = { quit: 1, checkForUpdates: 2, installUpdate: 3 };

const RIGHT_BUTTON = '3';

const xdotool = (...args) => run('xdotool', ...args);

const trayWindow = () => findWindow('^Wine System Tray$');

const windowUnderPointer = async () => (await xdotool('getmouselocation')).match(/window:(\d+)/)[1];

/** Opens the icon's menu, presses keys that close it again, and gives the height that it had. */
async function useMenu(...keys) {
  const tray = await until('an icon in the tray', trayWindow);
  // The icon's upper left, which a notice does not cover.
  await xdotool('windowraise', tray, 'mousemove', '--window', tray, '4', '4');
  await xdotool('click', RIGHT_BUTTON);
  const menu = await until('the menu to open', async () => {
    const window = await windowUnderPointer();
    return window !== tray && window;
  });
  const [, height] = (await xdotool('getwindowgeometry', menu)).match(/Geometry: \d+x(\d+)/);
  await xdotool('key', ...keys);
  await until('the menu to close', async () => (await windowUnderPointer()) !== menu);
  return Number(height);
}

export const showsIcon = async () => Boolean(await trayWindow());

export const menuHeight = () => useMenu('Escape');

export const pick = (item) => useMenu(...Array(item).fill('Up'), 'Return');
