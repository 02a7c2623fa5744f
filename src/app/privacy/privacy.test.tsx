import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { NavigationProvider, useNavigation } from "../frame";
import { LanguageRoot, setChoice } from "../i18n";
import { resetPrivacyPrefs, type AnalyticsPrefs } from "../statistics";
import { installFakeBridge, type FakeBridge, type Handler } from "../testing/fakeBridge";
import { PrivacySettings } from "../settings/PrivacySettings";
import { PrivacyNoticeHint, PrivacyNoticeLine, StatisticsPrompt } from ".";

const ASKING: AnalyticsPrefs = { available: true, noticeSeen: true, aggregate: true, usage: "unset", askUsage: true };
const NOTICE_DUE: AnalyticsPrefs = {
  available: true,
  noticeSeen: false,
  aggregate: true,
  usage: "declined",
  askUsage: false,
};

let bridge: FakeBridge;

function withPrefs(prefs: AnalyticsPrefs, handlers: Record<string, Handler> = {}) {
  bridge = installFakeBridge({
    analytics_prefs_get: () => prefs,
    analytics_prefs_set: (args) => ({
      ...prefs,
      aggregate: args.aggregate ?? prefs.aggregate,
      usage: args.usage === null ? prefs.usage : args.usage ? "granted" : "declined",
      askUsage: false,
    }),
    analytics_notice_seen: () => null,
    analytics_open_privacy: () => null,
    ...handlers,
  });
}

function ShownView() {
  return <p data-testid="view">{useNavigation().view.kind}</p>;
}

function show(children: ReactNode) {
  return render(
    <LanguageRoot>
      {() => (
        <NavigationProvider>
          {children}
          <ShownView />
        </NavigationProvider>
      )}
    </LanguageRoot>,
  );
}

const switchNamed = (name: string) => screen.getByRole("switch", { name }) as HTMLButtonElement;

beforeEach(() => {
  setChoice("en");
  resetPrivacyPrefs();
});
afterEach(() => {
  cleanup();
  bridge?.uninstall();
});

describe("PrivacySettings", () => {
  it.each<[string, Partial<AnalyticsPrefs>, [boolean, boolean, boolean]]>([
    ["usage granted", { usage: "granted" }, [true, true, false]],
    ["usage undecided", { usage: "unset" }, [true, false, false]],
    ["totals off, whatever usage says", { aggregate: false, usage: "granted" }, [false, false, true]],
  ])("shows %s", async (_, change, [totals, usage, usageDisabled]) => {
    withPrefs({ ...NOTICE_DUE, ...change });
    show(<PrivacySettings />);
    await screen.findByRole("heading", { name: "Privacy" });
    expect(switchNamed("Anonymous usage totals").getAttribute("aria-checked")).toBe(String(totals));
    expect(switchNamed("Share usage statistics").getAttribute("aria-checked")).toBe(String(usage));
    expect(switchNamed("Share usage statistics").disabled).toBe(usageDisabled);
    expect(switchNamed("Share usage statistics").getAttribute("aria-describedby")).toBeTruthy();
  });

  it("changes one choice at a time and shows the answer", async () => {
    withPrefs(NOTICE_DUE);
    show(<PrivacySettings />);
    const held = bridge.hold("analytics_prefs_set");
    fireEvent.click(await screen.findByRole("switch", { name: "Share usage statistics" }));
    expect(switchNamed("Anonymous usage totals").disabled).toBe(true);
    expect(bridge.sent("analytics_prefs_set")).toEqual([{ aggregate: null, usage: true }]);
    await act(async () => held.release({ ...NOTICE_DUE, usage: "granted" }));
    await waitFor(() => expect(switchNamed("Share usage statistics").getAttribute("aria-checked")).toBe("true"));
    fireEvent.click(screen.getByRole("button", { name: "What’s shared?" }));
    await waitFor(() => expect(bridge.sent("analytics_open_privacy")).toHaveLength(1));
  });

  it("shows a refusal under the section and keeps the switches as they were", async () => {
    withPrefs(NOTICE_DUE, {
      analytics_prefs_set: () => {
        throw new Error(
          "Glimbra Pro can’t read your settings right now because the system could not open the file where Glimbra Pro keeps it. Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes can be saved again as soon as it can read the file.",
        );
      },
    });
    show(<PrivacySettings />);
    fireEvent.click(await screen.findByRole("switch", { name: "Anonymous usage totals" }));
    act(() => setChoice("fr"));
    expect((await screen.findByRole("alert")).textContent).toMatch(/^Glimbra Pro ne peut pas lire/);
    expect(screen.getByRole("switch", { name: "Totaux d’utilisation anonymes" }).getAttribute("aria-checked")).toBe(
      "true",
    );
  });

  it("is not drawn when statistics are not available, nor without the app", async () => {
    withPrefs({ ...NOTICE_DUE, available: false });
    show(<PrivacySettings />);
    await waitFor(() => expect(bridge.sent("analytics_prefs_get")).toHaveLength(1));
    expect(screen.queryByRole("heading", { name: "Privacy" })).toBeNull();
    bridge.uninstall();
    cleanup();
    resetPrivacyPrefs();
    show(<PrivacySettings />);
    expect(screen.queryByRole("heading", { name: "Privacy" })).toBeNull();
  });
});

describe("StatisticsPrompt", () => {
  it.each([
    ["Share statistics", true],
    ["Not now", false],
  ])("%s answers the question once and for this run", async (answer, usage) => {
    withPrefs(ASKING);
    show(<StatisticsPrompt />);
    await screen.findByRole("dialog", { name: "Help make Glimbra better" });
    expect(document.activeElement?.textContent).toBe("Help make Glimbra better");
    fireEvent.click(screen.getByRole("button", { name: answer }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(bridge.sent("analytics_prefs_set")).toEqual([{ aggregate: null, usage }]));
  });

  it("closed with Escape sends nothing and stays closed until the next start", async () => {
    withPrefs(ASKING);
    show(<StatisticsPrompt />);
    fireEvent.keyDown(await screen.findByRole("dialog"), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    cleanup();
    show(<StatisticsPrompt />);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.sent("analytics_prefs_set")).toEqual([]);
  });
});

describe("the notice", () => {
  it("shows at the foot of the set-up and counts as seen there", async () => {
    withPrefs(NOTICE_DUE);
    show(<PrivacyNoticeLine />);
    await screen.findByText(/^Glimbra counts how its features are used/);
    await waitFor(() => expect(bridge.sent("analytics_notice_seen")).toHaveLength(1));
  });

  it("shows nothing at the foot of the set-up without statistics", async () => {
    withPrefs({ ...NOTICE_DUE, available: false });
    show(<PrivacyNoticeLine />);
    await waitFor(() => expect(bridge.sent("analytics_prefs_get")).toHaveLength(1));
    expect(screen.queryByText(/^Glimbra counts/)).toBeNull();
    expect(bridge.sent("analytics_notice_seen")).toEqual([]);
  });

  it("stays in the sidebar after counting as seen, until dismissed", async () => {
    withPrefs(NOTICE_DUE);
    show(<PrivacyNoticeHint />);
    await screen.findByText(/^Glimbra counts how its features are used/);
    await waitFor(() => expect(bridge.sent("analytics_notice_seen")).toHaveLength(1));
    expect(screen.getByText(/^Glimbra counts how its features are used/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Privacy settings" }));
    expect(screen.getByTestId("view").textContent).toBe("settings");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss tip" }));
    expect(screen.queryByText(/^Glimbra counts/)).toBeNull();
  });

  it("waits in the sidebar while the usage question is asked", async () => {
    withPrefs({ ...ASKING, noticeSeen: false });
    show(<PrivacyNoticeHint />);
    await waitFor(() => expect(bridge.sent("analytics_prefs_get")).toHaveLength(1));
    expect(screen.queryByText(/^Glimbra counts/)).toBeNull();
  });
});
