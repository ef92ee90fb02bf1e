import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import {
  closeLauncher,
  deferred,
  failsWith,
  startLauncher,
  useBrowser,
  waitForCall,
  type Deferred,
  type HostOptions,
  type Launched,
} from './harness';
import { startWithLayout, storedItem } from './fixtures';

const browser = useBrowser();

const LAYOUT = [
  { name: 'Home', groups: [{ name: 'Apps', slots: [{ name: 'A', path: 'C:\\A.exe' }, null, null] }] },
];

async function start(options: HostOptions = {}): Promise<Launched> {
  return startWithLayout(browser(), LAYOUT, options);
}

const dialog = (page: Page) => page.locator('dialog[open]');
const field = (page: Page) => page.locator('dialog[open] input.hotkey');
const errorLine = (page: Page) => page.locator('dialog[open] .settings-error');
const saveButton = (page: Page) => page.locator('dialog[open] button.primary');

async function openSettings(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Settings' }).click();
  await dialog(page).waitFor();
}

describe('hot key recorder', () => {
  test('accelerators, refused combinations and restore', async () => {
    const launched = await start();
    const { page, host } = launched;
    await openSettings(page);
    expect(await field(page).inputValue()).toBe('Ctrl + Alt + Space');
    await field(page).focus();
    expect((await waitForCall(host, 'recording')).at(-1)).toEqual({ enabled: true });

    const cases: [string, string][] = [
      ['Shift+Control+KeyA', 'Ctrl + Shift + A'],
      ['Meta+KeyE', 'Win + E'],
      ['F12', 'F12'],
      ['Control+F2', 'Ctrl + F2'],
      ['Alt+Digit7', 'Alt + 7'],
    ];
    for (const [keys, shown] of cases) {
      await page.keyboard.press(keys);
      expect(await field(page).inputValue()).toBe(shown);
    }
    expect(await errorLine(page).count()).toBe(0);

    for (const keys of ['F2', 'KeyA', 'Home', 'Control+Numpad1', 'Control+Backspace', 'Control+Enter', 'Control+Minus']) {
      await page.keyboard.press(keys);
      expect(await errorLine(page).textContent()).toBe(
        'Use Ctrl, Alt, Shift or Win with another key. F2 switches views.',
      );
      expect(await saveButton(page).isDisabled()).toBe(true);
      expect(await field(page).inputValue()).toBe('Alt + 7');
    }
    // The Windows key alone records nothing and clears nothing.
    await page.keyboard.press('F5');
    await page.keyboard.press('Meta');
    expect(await field(page).inputValue()).toBe('F5');
    await page.keyboard.press('F2');
    await page.locator('dialog[open] .restore').click();
    expect(await field(page).inputValue()).toBe('Ctrl + Alt + Space');
    expect(await errorLine(page).count()).toBe(0);
    expect(await saveButton(page).isDisabled()).toBe(false);

    // Tab moves on and ends recording.
    await field(page).focus();
    await expect.poll(() => host.callsOf('recording').at(-1)).toEqual({ enabled: true });
    const before = host.callsOf('recording').length;
    await page.keyboard.press('Shift+Tab');
    await expect.poll(() => host.callsOf('recording').slice(before)).toEqual([{ enabled: false }]);
    await closeLauncher(launched);
  });

  test('single and double taps, with and without a held modifier', async () => {
    const launched = await start();
    const { page } = launched;
    await openSettings(page);
    await field(page).focus();
    const tap = async (key: string) => {
      await page.keyboard.down(key);
      await page.keyboard.up(key);
    };
    await tap('Control');
    expect(await field(page).inputValue()).toBe('Left Ctrl');
    await tap('Control');
    expect(await field(page).inputValue()).toBe('Left Ctrl × 2');
    await tap('Control');
    expect(await field(page).inputValue()).toBe('Left Ctrl');
    await tap('ShiftRight');
    expect(await field(page).inputValue()).toBe('Right Shift');

    await page.keyboard.down('Shift');
    await tap('Control');
    expect(await field(page).inputValue()).toBe('Left Shift + Left Ctrl');
    await tap('Control');
    expect(await field(page).inputValue()).toBe('Left Shift + Left Ctrl × 2');
    await page.keyboard.down('Alt');
    await tap('ControlRight');
    expect(await field(page).inputValue()).toBe('Left Shift + Left Ctrl × 2');
    await page.keyboard.up('Alt');
    await page.keyboard.up('Shift');

    // Held longer than the interval: nothing.
    await page.keyboard.down('Alt');
    await page.waitForTimeout(350);
    await page.keyboard.up('Alt');
    expect(await field(page).inputValue()).toBe('Left Shift + Left Ctrl × 2');
    // Ctrl held over a letter is an accelerator, not a tap.
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyQ');
    await page.keyboard.up('Control');
    expect(await field(page).inputValue()).toBe('Ctrl + Q');

    await saveButton(page).click();
    await waitForCall(launched.host, 'apply_settings');
    await closeLauncher(launched);
  });

  test('the field forgets held keys and an earlier tap when it loses and regains the focus', async () => {
    const launched = await start();
    const { page } = launched;
    await openSettings(page);
    const refocus = async () => {
      await field(page).evaluate((input) => (input as HTMLInputElement).blur());
      await field(page).focus();
    };
    await field(page).focus();
    // A Ctrl pressed before the focus moved is no tap when it goes up afterwards.
    await page.keyboard.down('ControlLeft');
    await refocus();
    await page.keyboard.up('ControlLeft');
    expect(await field(page).inputValue()).toBe('Ctrl + Alt + Space');
    // A tap before the focus moved does not make the next one a double tap.
    await page.keyboard.press('ControlLeft');
    expect(await field(page).inputValue()).toBe('Left Ctrl');
    await refocus();
    await page.keyboard.press('ControlLeft');
    expect(await field(page).inputValue()).toBe('Left Ctrl');
    await page.keyboard.press('ControlLeft');
    expect(await field(page).inputValue()).toBe('Left Ctrl × 2');
    await closeLauncher(launched);
  });

  test('AltGr, reported as left Ctrl with right Alt, records a tap of right Alt', async () => {
    const launched = await start();
    const { page } = launched;
    await openSettings(page);
    await field(page).focus();
    // The driven keyboard cannot report the AltGraph state, so these events are built here.
    await field(page).evaluate((input) => {
      const send = (type: string, code: string, key: string, init: KeyboardEventInit = {}) =>
        input.dispatchEvent(new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true, ...init }));
      send('keydown', 'ControlLeft', 'Control', { ctrlKey: true });
      send('keydown', 'AltRight', 'AltGraph', { ctrlKey: true, altKey: true, modifierAltGraph: true } as KeyboardEventInit);
      send('keyup', 'ControlLeft', 'Control', { altKey: true });
      send('keyup', 'AltRight', 'AltGraph');
    });
    expect(await field(page).inputValue()).toBe('Right Alt');
    await closeLauncher(launched);
  });

  test('taps are timed and written with the interval of a stored tap hot key', async () => {
    const launched = await start({ storage: { 'tessarin.hotkey': 'tap:ShiftLeft:2::500' } });
    const { page, host } = launched;
    await openSettings(page);
    expect(await field(page).inputValue()).toBe('Left Shift × 2');
    await field(page).focus();
    await page.keyboard.down('Control');
    await page.waitForTimeout(380);
    await page.keyboard.up('Control');
    await saveButton(page).click();
    const [apply] = await waitForCall(host, 'apply_settings');
    expect(apply).toEqual({ hotkey: 'tap:ControlLeft:1::500', startup: null });
    expect(await storedItem(page, 'tessarin.hotkey')).toBe('tap:ControlLeft:1::500');
    await closeLauncher(launched);
  });
  test('a failing recording call is shown, recording goes on, and a plain Enter saves', async () => {
    const launched = await start({
      handlers: {
        recording: failsWith('@inputError'),
      },
    });
    const { page, host } = launched;
    await openSettings(page);
    await field(page).focus();
    await expect.poll(() => errorLine(page).textContent()).toBe('Couldn’t configure keyboard input');
    await page.keyboard.press('Control+Alt+KeyR');
    expect(await field(page).inputValue()).toBe('Ctrl + Alt + R');
    expect(await errorLine(page).count()).toBe(0);
    await page.keyboard.press('Enter');
    expect((await waitForCall(host, 'apply_settings'))[0]).toEqual({ hotkey: 'Ctrl+Alt+R', startup: null });
    await expect.poll(() => dialog(page).count()).toBe(0);
    // Closing the dialog takes the focus from the field, which ends recording.
    await expect.poll(() => host.callsOf('recording').at(-1)).toEqual({ enabled: false });
    await closeLauncher(launched);
  });
});

describe('saving settings', () => {
  test('success applies, stores and updates the tray', async () => {
    const launched = await start({ handlers: { startup_enabled: () => true } });
    const { page, host } = launched;
    await openSettings(page);
    const startup = page.locator('dialog[open] input.startup');
    await expect.poll(() => startup.count()).toBe(1);
    expect(await startup.isChecked()).toBe(true);
    await field(page).focus();
    await page.keyboard.press('Control+Shift+KeyK');
    await page.locator('dialog[open] input.reuse').uncheck();
    await saveButton(page).click();
    await dialog(page).waitFor({ state: 'detached' }).catch(() => {});
    await expect.poll(() => dialog(page).count()).toBe(0);
    expect(host.callsOf('apply_settings')).toEqual([{ hotkey: 'Ctrl+Shift+K', startup: null }]);
    expect(await storedItem(page, 'tessarin.hotkey')).toBe('Ctrl+Shift+K');
    expect(await storedItem(page, 'tessarin.reuseWindows')).toBe('0');
    await expect
      .poll(() => host.callsOf('update_tray').at(-1)?.tooltip)
      .toBe('Tessarin • Ctrl + Shift + K');
    // Switching is off now: a click asks for no switch.
    await page.locator('.tile').first().click();
    expect((await waitForCall(host, 'launch'))[0]).toMatchObject({ reuse: false, newWindow: false });

    // Unticking start with Windows sends false; a second opening starts from the values in force.
    await openSettings(page);
    expect(await field(page).inputValue()).toBe('Ctrl + Shift + K');
    expect(await page.locator('dialog[open] input.reuse').isChecked()).toBe(false);
    await expect.poll(() => page.locator('dialog[open] input.startup').count()).toBe(1);
    await page.locator('dialog[open] input.startup').uncheck();
    await saveButton(page).click();
    await expect.poll(() => host.callsOf('apply_settings').length).toBe(2);
    expect(host.callsOf('apply_settings')[1]).toEqual({ hotkey: 'Ctrl+Shift+K', startup: false });
    await closeLauncher(launched);
  });

  test('each host error is shown and nothing is stored', async () => {
    const errors: [string, string][] = [
      ['@invalidKey', 'Use Ctrl, Alt, Shift or Win with another key. F2 switches views.'],
      ['@keyBusy', 'Couldn’t assign the hotkey. It may be in use.'],
      ['@inputError', 'Couldn’t configure keyboard input'],
      ['@unavailable', 'Settings unavailable'],
      ['@closed', 'Window closed. Choose another window.'],
      ['@startupError: 0x80070005', 'Startup settings error: 0x80070005'],
      ['plain failure', 'plain failure'],
    ];
    let next = 0;
    const launched = await start({
      storage: { 'tessarin.hotkey': 'Ctrl+Alt+K' },
      handlers: {
        startup_enabled: () => null,
        apply_settings: () => {
          throw errors[next][0];
        },
      },
    });
    const { page, host } = launched;
    await openSettings(page);
    await page.waitForTimeout(100);
    // Portable: the start-with-Windows choice never shows.
    expect(await page.locator('dialog[open] input.startup').count()).toBe(0);
    await field(page).focus();
    await page.keyboard.press('Control+Alt+KeyJ');
    await page.locator('dialog[open] input.reuse').uncheck();
    const trayBefore = host.callsOf('update_tray').length;
    for (next = 0; next < errors.length; next += 1) {
      await saveButton(page).click();
      await expect.poll(() => errorLine(page).textContent()).toBe(errors[next][1]);
      expect(await dialog(page).count()).toBe(1);
    }
    expect(host.callsOf('apply_settings')).toHaveLength(errors.length);
    expect(host.callsOf('apply_settings')[0]).toEqual({ hotkey: 'Ctrl+Alt+J', startup: null });
    expect(await storedItem(page, 'tessarin.hotkey')).toBe('Ctrl+Alt+K');
    expect(await storedItem(page, 'tessarin.reuseWindows')).toBeNull();
    expect(host.callsOf('update_tray')).toHaveLength(trayBefore);
    // Recording a new hot key clears the error.
    await field(page).focus();
    await page.keyboard.press('Control+Alt+KeyL');
    expect(await errorLine(page).count()).toBe(0);
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog(page).count()).toBe(0);
    await closeLauncher(launched);
  });

  test('a failing startup query is shown and the save sends no choice', async () => {
    const launched = await start({
      handlers: {
        startup_enabled: failsWith('@startupError: 2'),
      },
    });
    const { page, host } = launched;
    await openSettings(page);
    await expect.poll(() => errorLine(page).textContent()).toBe('Startup settings error: 2');
    await saveButton(page).click();
    expect((await waitForCall(host, 'apply_settings'))[0]).toEqual({
      hotkey: 'Ctrl+Alt+Space',
      startup: null,
    });
    await closeLauncher(launched);
  });

  test('Escape during a save does not close; the controls stay disabled until the answer', async () => {
    const answer = deferred<null>();
    const launched = await start({ handlers: { apply_settings: () => answer.promise, startup_enabled: () => false } });
    const { page } = launched;
    await openSettings(page);
    await page.locator('dialog[open] input.startup').waitFor();
    // Every control of the dialog, by its place in it.
    const controls = () =>
      dialog(page).evaluate((d) =>
        [...d.querySelectorAll('button, input, select')].map((e) => [
          e.tagName === 'SELECT' ? 'language' : e.className || e.getAttribute('aria-label') || e.textContent?.trim(),
          (e as HTMLButtonElement).disabled,
        ]),
      );
    const names = (await controls()).map(([name]) => name);
    expect(names).toEqual(['Close', 'language', 'startup', 'reuse', 'hotkey', 'restore', 'Cancel', 'primary']);
    expect((await controls()).filter(([, disabled]) => disabled)).toEqual([]);
    await saveButton(page).click();
    await expect.poll(() => saveButton(page).isDisabled()).toBe(true);
    expect(await controls()).toEqual(names.map((name) => [name, true]));
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.waitForTimeout(100);
    expect(await dialog(page).count()).toBe(1);
    answer.resolve(null);
    await expect.poll(() => dialog(page).count()).toBe(0);
    await closeLauncher(launched);
  });

  test('a language is committed only when apply_settings succeeds', async () => {
    const answers: Deferred<null>[] = [];
    const launched = await start({
      handlers: {
        apply_settings: () => {
          answers.push(deferred<null>());
          return answers.at(-1)!.promise;
        },
      },
    });
    const { page } = launched;
    await openSettings(page);
    await page.locator('dialog[open] select').selectOption('de');
    await saveButton(page).click();
    await expect.poll(() => answers.length).toBe(1);
    await page.waitForTimeout(50);
    expect(await storedItem(page, 'tessarin.language')).toBeNull();
    answers[0].reject('@keyBusy');
    await expect
      .poll(() => errorLine(page).textContent())
      .toBe('Die Tastenkombination konnte nicht zugewiesen werden. Sie wird möglicherweise bereits verwendet.');
    expect(await storedItem(page, 'tessarin.language')).toBeNull();
    // The refused save left the preview as it was: dismissing it returns to English.
    await page.locator('dialog[open] .actions button').first().click();
    await expect.poll(() => page.getAttribute('html', 'lang')).toBe('en');
    expect(await storedItem(page, 'tessarin.language')).toBeNull();

    await openSettings(page);
    await page.locator('dialog[open] select').selectOption('de');
    await saveButton(page).click();
    await expect.poll(() => answers.length).toBe(2);
    answers[1].resolve(null);
    await expect.poll(() => storedItem(page, 'tessarin.language')).toBe('de');
    await closeLauncher(launched);
  });

  test('each opening hides the start-with-Windows row until the host has answered again', async () => {
    const second = deferred<boolean>();
    let calls = 0;
    const launched = await start({
      handlers: { startup_enabled: () => (++calls === 1 ? true : second.promise) },
    });
    const { page } = launched;
    const startup = page.locator('dialog[open] input.startup');
    await openSettings(page);
    await startup.waitFor();
    expect(await startup.isChecked()).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog(page).count()).toBe(0);
    await openSettings(page);
    await expect.poll(() => calls).toBe(2);
    await page.waitForTimeout(50);
    expect(await startup.count()).toBe(0);
    second.resolve(false);
    await startup.waitFor();
    expect(await startup.isChecked()).toBe(false);
    await closeLauncher(launched);
  });

  test('a language preview follows the tray and is taken back on cancel; Save commits it', async () => {
    const launched = await start();
    const { page, host } = launched;
    await openSettings(page);
    await page.locator('dialog[open] select').selectOption('de');
    await expect.poll(() => host.callsOf('update_tray').at(-1)?.quit).toBe('Beenden');
    expect(await page.getAttribute('html', 'lang')).toBe('de');
    await page.locator('dialog[open] .actions button').first().click();
    await expect.poll(() => host.callsOf('update_tray').at(-1)?.quit).toBe('Exit');
    expect(await storedItem(page, 'tessarin.language')).toBeNull();

    await openSettings(page);
    await page.locator('dialog[open] select').selectOption('de');
    await saveButton(page).click();
    await expect.poll(() => dialog(page).count()).toBe(0);
    expect(await storedItem(page, 'tessarin.language')).toBe('de');
    expect(await page.getAttribute('html', 'lang')).toBe('de');
    await closeLauncher(launched);
  });

  test('a failing write shows the toast and the value stays in force', async () => {
    const launched = await start({ failingWrites: ['tessarin.hotkey'] });
    const { page, host } = launched;
    await openSettings(page);
    await field(page).focus();
    await page.keyboard.press('Control+Alt+KeyP');
    await saveButton(page).click();
    await expect
      .poll(() => page.locator('[role=alert]').textContent())
      .toBe('Settings couldn’t be saved. Changes last until restart.');
    expect(await dialog(page).count()).toBe(0);
    await expect.poll(() => host.callsOf('update_tray').at(-1)?.tooltip).toBe('Tessarin • Ctrl + Alt + P');
    await closeLauncher(launched);
  });
});

describe('welcome', () => {
  async function firstRun(options: HostOptions = {}): Promise<Launched> {
    const launched = await startLauncher(browser(), options);
    await dialog(launched.page).waitFor();
    return launched;
  }

  test('opens on a first run with the field recording; Later stores no hot key', async () => {
    const launched = await firstRun();
    const { page, host } = launched;
    expect(await page.locator('#settings-title').textContent()).toBe('How do you want to open Tessarin?');
    await expect.poll(() => host.callsOf('recording').at(-1)).toEqual({ enabled: true });
    expect(await page.evaluate(() => document.activeElement?.className)).toContain('hotkey');
    expect(await page.locator('dialog[open] .restore').count()).toBe(0);
    expect(await page.locator('dialog[open] input[type=checkbox]').count()).toBe(0);
    expect(await page.locator('dialog[open] .welcome-tip').count()).toBe(2);
    expect(await page.locator('dialog[open] .welcome-tip kbd').textContent()).toBe('F2');
    expect(await errorLine(page).count()).toBe(0);
    await page.keyboard.press('Control+Alt+KeyT');
    expect(await page.locator('dialog[open] .restore').count()).toBe(1);
    await page.getByRole('button', { name: 'Later' }).click();
    await expect.poll(() => dialog(page).count()).toBe(0);
    expect(host.callsOf('apply_settings')).toEqual([]);
    expect(await storedItem(page, 'tessarin.hotkey')).toBeNull();
    await closeLauncher(launched);
  });

  test('a failing startup query shows nothing in the welcome', async () => {
    const launched = await firstRun({ handlers: { startup_enabled: failsWith('@startupError: 5') } });
    const { page, host } = launched;
    await waitForCall(host, 'startup_enabled');
    await page.waitForTimeout(100);
    expect(await errorLine(page).count()).toBe(0);
    expect(await page.locator('dialog[open] input[type=checkbox]').count()).toBe(0);
    await closeLauncher(launched);
  });

  test('a hot key that failed to register is reported; a language is committed at once', async () => {
    const launched = await firstRun({ handlers: { ready: () => false, startup_enabled: () => true } });
    const { page, host } = launched;
    await expect
      .poll(() => errorLine(page).textContent())
      .toBe('Couldn’t assign the hotkey. It may be in use.');
    expect(await page.locator('dialog[open] .restore').count()).toBe(0);
    await page.locator('dialog[open] select').selectOption('fr');
    await expect.poll(() => storedItem(page, 'tessarin.language')).toBe('fr');
    expect(await storedItem(page, 'tessarin.layout.v1')).not.toBeNull();
    await saveButton(page).click();
    await expect.poll(() => dialog(page).count()).toBe(0);
    expect(host.callsOf('apply_settings')).toEqual([{ hotkey: 'Ctrl+Alt+Space', startup: null }]);
    expect(await storedItem(page, 'tessarin.hotkey')).toBe('Ctrl+Alt+Space');
    expect(await storedItem(page, 'tessarin.reuseWindows')).toBeNull();
    expect(await page.getAttribute('html', 'lang')).toBe('fr');
    await expect.poll(() => host.callsOf('update_tray').at(-1)?.tooltip).toBe('Tessarin • Ctrl + Alt + Space');
    await closeLauncher(launched);
  });
});
