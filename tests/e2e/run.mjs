// Browser tests: drive the page served by the program's test bridge in Debian's Chromium.
//
// Usage: node tests/e2e/run.mjs <path to glimbra-pro> [layout]
// With "layout" only the layout checks run.
// Starts the program with --test-bridge and a home and configuration, data and cache folders of its own, reads the
// bridge's address and token from its first line "GLIMBRA_TEST_BRIDGE <url> <token>", and checks the page through
// the bridge. Prints "N passed, N failed" last; exits non-zero when a check failed.
import { columnChecks } from "./column.mjs";
import { frameChecks, settingsFocusChecks } from "./frame.mjs";
import {
  WAIT_MS,
  check,
  cleanUp,
  expectEqual,
  fail,
  openBrowser,
  programFolders,
  startProgram,
  stopProgram,
  summary,
} from "./harness.mjs";
import { firstRowChecks, layoutChecks, prepareFirstRowFolder, prepareLayoutFolder } from "./layout.mjs";
import { libraryChecks } from "./library.mjs";
import { duplicatesChecks, rulesChecks } from "./organise.mjs";
import { projectChecks } from "./projects.mjs";
import {
  breakSettings,
  firstStartChecks,
  folderAwayChecks,
  leaveThumbnails,
  restartChecks,
  unreadableSettingsChecks,
  updateOfferChecks,
} from "./startup.mjs";

const RUN_LIMIT_MS = 900_000;
const DARK_BACKGROUND = "rgb(36, 39, 37)";

process.on("exit", cleanUp);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    console.log(`stopped by ${signal}`);
    process.exit(1);
  });
}

async function bridgeChecks(program, browser) {
  const { page, pageErrors } = browser;
  await check("the bridge refuses a request without its token", async () => {
    const response = await fetch(`${program.url}/`);
    if (response.ok) throw new Error(`answered ${response.status}`);
  });

  await check("the page loads from the test bridge and renders", async () => {
    const response = await page.goto(`${program.url}/`);
    if (!response?.ok()) throw new Error(`index.html answered ${response?.status()}`);
    expectEqual(await page.title(), "Glimbra Pro", "title");
    await page.waitForSelector("#root > *", { timeout: WAIT_MS });
    await page.waitForFunction(() => window.__glimbraBridge !== undefined, null, { timeout: WAIT_MS });
    expectEqual(pageErrors, [], "script errors");
  });

  await check("a command makes the round trip from the page", async () => {
    const seen = await page.evaluate(
      async () => (await window.__glimbraBridge.invoke("launch_state", {})).productOnboardingSeen,
    );
    expectEqual(seen, false, "launch_state on a first start");
  });

  await check("an unknown command is refused with the back end's text", async () => {
    const message = await page.evaluate(() =>
      window.__glimbraBridge.invoke("nope", {}).then(
        () => "resolved",
        (error) => error.message,
      ),
    );
    expectEqual(message, "Command nope not found", "error text");
  });

  await check("the page's policy blocks an inline script", async () => {
    const outcome = await page.evaluate(async (patience) => {
      // A page without the policy reports no violation: give up waiting after a while.
      const violation = new Promise((resolve) => {
        document.addEventListener("securitypolicyviolation", (event) => resolve(event.effectiveDirective), {
          once: true,
        });
        setTimeout(() => resolve("no violation reported"), patience);
      });
      const script = document.createElement("script");
      script.textContent = "window.__inlineScriptRan = true;";
      document.body.append(script);
      return { ran: window.__inlineScriptRan === true, directive: await violation };
    }, WAIT_MS);
    expectEqual(outcome.ran, false, "inline script ran");
    if (!String(outcome.directive).startsWith("script-src")) throw new Error(`violated directive ${outcome.directive}`);
  });

  await check("the page starts dark", async () => {
    const look = await page.evaluate(() => ({
      theme: document.documentElement.getAttribute("data-theme"),
      background: getComputedStyle(document.body).backgroundColor,
    }));
    expectEqual(look, { theme: "dark", background: DARK_BACKGROUND }, "theme and background");
  });
}

/**
 * Runs `body` with the program started for `folders` and a browser on it (`browserOptions` for `openBrowser`); false
 * when the build has no bridge.
 */
async function withProgram(binary, folders, body, browserOptions = {}) {
  let program;
  try {
    program = await startProgram(binary, folders);
  } catch (error) {
    fail("start the test bridge", error);
    return true;
  }
  if (program === null) return false;
  let browser;
  try {
    browser = await openBrowser(program, browserOptions);
    await body(program, browser);
  } catch (error) {
    fail("browser", error);
  } finally {
    await browser?.close();
    await stopProgram(program);
  }
  return true;
}

async function main() {
  setTimeout(() => {
    console.log(`FAIL - the browser tests did not finish within ${RUN_LIMIT_MS / 1000} s`);
    process.exit(1);
  }, RUN_LIMIT_MS).unref();
  const binary = process.argv[2];
  if (!binary) {
    console.log("usage: node tests/e2e/run.mjs <path to glimbra-pro>");
    process.exit(2);
  }

  const layoutOnly = process.argv[3] === "layout";
  const user = programFolders();
  leaveThumbnails(user);
  const hasBridge = await withProgram(binary, user, async (program, browser) => {
    if (layoutOnly) return;
    await bridgeChecks(program, browser);
    await firstStartChecks(browser.page, user);
    await frameChecks(browser.page);
    await updateOfferChecks(browser.page, program);
    await folderAwayChecks(browser.page, user);
  });
  if (!hasBridge) {
    console.log(`skipped: ${binary} offers no test bridge (it ended without printing GLIMBRA_TEST_BRIDGE)`);
  } else if (!layoutOnly) {
    await withProgram(binary, user, async (program, browser) => {
      await browser.page.goto(`${program.url}/`);
      await restartChecks(browser.page);
    });
    await withProgram(binary, user, async (program, browser) => {
      await browser.page.goto(`${program.url}/`);
      await libraryChecks(browser.page, user);
    });
    await withProgram(binary, user, async (program, browser) => {
      await browser.page.goto(`${program.url}/`);
      await duplicatesChecks(browser.page, user);
      await rulesChecks(browser.page, user, program);
    });
    await withProgram(binary, user, async (program, browser) => {
      await browser.page.goto(`${program.url}/`);
      await projectChecks(browser.page, user);
    });
    const column = programFolders();
    prepareFirstRowFolder(column);
    await withProgram(binary, column, (program, browser) => columnChecks(browser.page, program), { scrollBars: true });
    const behindSettings = programFolders();
    prepareFirstRowFolder(behindSettings);
    await withProgram(binary, behindSettings, async (program, browser) => {
      await browser.page.goto(`${program.url}/`);
      await settingsFocusChecks(browser.page);
    });
    const broken = programFolders();
    breakSettings(broken);
    await withProgram(binary, broken, async (program, browser) => {
      await browser.page.goto(`${program.url}/`);
      await unreadableSettingsChecks(browser.page, broken);
    });
  }
  if (hasBridge) {
    const reader = programFolders();
    prepareLayoutFolder(reader);
    await withProgram(binary, reader, (program, browser) => layoutChecks(browser.page, program));
    const regular = programFolders();
    prepareFirstRowFolder(regular);
    await withProgram(binary, regular, (program, browser) => firstRowChecks(browser.page, program, regular));
  }

  const { passed, failed } = summary();
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

await main();
