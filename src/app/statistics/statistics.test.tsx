import { act, cleanup, render, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../testing/fakeBridge";
import {
  markNoticeSeen,
  readPrefs,
  resetPrivacyPrefs,
  resultsBucket,
  shouldAskUsage,
  shouldShowNotice,
  snakeCaseValue,
  statisticsLanguage,
  trackEvent,
  useAnalyticsContext,
  usePrivacyPrefs,
  useSearchReport,
  type AnalyticsPrefs,
} from ".";

let bridge: FakeBridge | null = null;

function withBridge(handlers: Parameters<typeof installFakeBridge>[0] = {}): FakeBridge {
  bridge = installFakeBridge({ analytics_track: () => null, analytics_context: () => null, ...handlers });
  return bridge;
}

async function settled(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}

beforeEach(() => resetPrivacyPrefs());
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  vi.useRealTimers();
});

describe("value names", () => {
  it.each([
    ["largeGrid", "large_grid"],
    ["lastViewed", "last_viewed"],
    ["olderThan30", "older_than_30"],
    ["grid", "grid"],
    ["mostCaptures", "most_captures"],
  ])("%s is %s", (value, name) => {
    expect(snakeCaseValue(value)).toBe(name);
  });

  it.each([
    [0, "0"],
    [1, "1-10"],
    [10, "1-10"],
    [11, "11+"],
    [5000, "11+"],
  ])("%s results are %s", (count, bucket) => {
    expect(resultsBucket(count)).toBe(bucket);
  });

  it.each([
    ["zh-CN", "zh"],
    ["pt-BR", "pt_br"],
    ["system", "system"],
    ["de", "de"],
  ] as const)("the language %s is reported as %s", (choice, value) => {
    expect(statisticsLanguage(choice)).toBe(value);
  });
});

describe("reporting", () => {
  it("sends an event with its count, and nothing for a count below 1", async () => {
    const fake = withBridge();
    trackEvent({ name: "onboarding_progressed", props: { step: "story_next" } });
    trackEvent({ name: "tag_changed", props: { action: "added" } }, 3);
    trackEvent({ name: "tag_changed", props: { action: "added" } }, 0);
    await settled();
    expect(fake.sent("analytics_track")).toEqual([
      { event: { name: "onboarding_progressed", props: { step: "story_next" } }, count: 1 },
      { event: { name: "tag_changed", props: { action: "added" } }, count: 3 },
    ]);
  });

  it("ignores a refusal and does nothing without the app", async () => {
    const fake = withBridge();
    fake.fail("analytics_track", "Not an event the window reports.");
    expect(() => trackEvent({ name: "app_opened", props: {} })).not.toThrow();
    await settled();
    fake.uninstall();
    trackEvent({ name: "onboarding_progressed", props: { step: "story_next" } });
    await settled();
    expect(fake.sent("analytics_track")).toHaveLength(1);
  });

  it("hands the window's context over at mount and when a value changes, in the statistics' value names", async () => {
    const fake = withBridge();
    const context = {
      locale: "pt-BR" as const,
      language: "pt-BR" as const,
      viewMode: "largeGrid",
      sort: "lastViewed",
      inspector: true,
    };
    const { rerender } = renderHook((props) => useAnalyticsContext(props), { initialProps: context });
    rerender(context);
    rerender({ ...context, inspector: false });
    await settled();
    expect(fake.sent("analytics_context")).toEqual([
      { context: { locale: "pt-BR", language: "pt_br", viewMode: "large_grid", sort: "last_viewed", inspector: true } },
      {
        context: { locale: "pt-BR", language: "pt_br", viewMode: "large_grid", sort: "last_viewed", inspector: false },
      },
    ]);
  });
});

describe("the search report", () => {
  function searches(fake: FakeBridge) {
    return fake.sent("analytics_track").map((call) => call.event as { name: string; props: Record<string, string> });
  }

  it("reports once, 1.5 s after the typing stops, with the final results", async () => {
    vi.useFakeTimers();
    const fake = withBridge();
    const { rerender } = renderHook(({ text, count }) => useSearchReport("captures", text, count), {
      initialProps: { text: "inv", count: 40 as number | null },
    });
    act(() => vi.advanceTimersByTime(1_000));
    rerender({ text: "invoice", count: 4 });
    act(() => vi.advanceTimersByTime(1_499));
    expect(fake.calls).toHaveLength(0);
    act(() => vi.advanceTimersByTime(1));
    await settled();
    expect(searches(fake)).toEqual([{ name: "search_performed", props: { surface: "captures", results: "1-10" } }]);
  });

  it("does not report the same search again, nor one whose results are unknown or empty text", async () => {
    vi.useFakeTimers();
    const fake = withBridge();
    const { rerender } = renderHook(({ text, count }) => useSearchReport("projects", text, count), {
      initialProps: { text: "trips", count: 0 as number | null },
    });
    for (const step of [
      { text: "", count: 12 },
      { text: " trips ", count: 0 },
      { text: "flights", count: null },
      { text: "   ", count: 3 },
      { text: "flights", count: 12 },
    ]) {
      act(() => vi.advanceTimersByTime(2_000));
      rerender(step);
    }
    act(() => vi.advanceTimersByTime(2_000));
    await settled();
    expect(searches(fake).map((event) => event.props)).toEqual([
      { surface: "projects", results: "0" },
      { surface: "projects", results: "11+" },
    ]);
  });
});

const PREFS: AnalyticsPrefs = { available: true, noticeSeen: false, aggregate: true, usage: "unset", askUsage: true };

describe("the consent store", () => {
  it.each<[string, Partial<AnalyticsPrefs>, boolean, boolean, boolean]>([
    ["the question is due and hides the notice", {}, false, true, false],
    ["once the question is closed the notice is due", {}, true, false, true],
    ["a notice already seen is not shown again", { noticeSeen: true, askUsage: false }, false, false, false],
    ["without statistics nothing is shown", { available: false, askUsage: false }, false, false, false],
  ])("%s", (_, change, promptClosed, ask, notice) => {
    const prefs = { ...PREFS, ...change };
    expect(shouldAskUsage(prefs, promptClosed)).toBe(ask);
    expect(shouldShowNotice(prefs, promptClosed)).toBe(notice);
  });

  it("knows nothing of prefs it has not got", () => {
    expect(shouldAskUsage(null, false)).toBe(false);
    expect(shouldShowNotice(null, false)).toBe(false);
    expect(readPrefs({ available: true, usage: "maybe" })).toEqual({
      available: true,
      noticeSeen: false,
      aggregate: true,
      usage: "unset",
      askUsage: false,
    });
  });

  it("asks the back end once for every component, and again after a failure", async () => {
    const fake = withBridge();
    fake.fail("analytics_prefs_get", "Glimbra Pro can’t read your settings.");
    const first = renderHook(() => usePrivacyPrefs());
    await settled();
    expect(first.result.current.prefs).toBeNull();
    fake.answer("analytics_prefs_get", () => PREFS);
    const second = renderHook(() => usePrivacyPrefs());
    renderHook(() => usePrivacyPrefs());
    await settled();
    expect(first.result.current.prefs).toEqual(PREFS);
    expect(second.result.current.prefs).toEqual(PREFS);
    expect(fake.sent("analytics_prefs_get")).toHaveLength(2);
  });

  it("takes the back end's answer to a change, and passes a refusal on", async () => {
    const fake = withBridge({
      analytics_prefs_get: () => PREFS,
      analytics_prefs_set: () => ({ ...PREFS, usage: "granted", askUsage: false }),
    });
    const { result } = renderHook(() => usePrivacyPrefs());
    await settled();
    await act(() => result.current.change({ usage: true }));
    expect(fake.sent("analytics_prefs_set")).toEqual([{ aggregate: null, usage: true }]);
    expect(result.current.prefs?.usage).toBe("granted");
    fake.fail("analytics_prefs_set", "Glimbra Pro can’t save your settings.");
    await expect(result.current.change({ aggregate: false })).rejects.toThrow("Glimbra Pro can’t save your settings.");
    expect(result.current.prefs?.aggregate).toBe(true);
  });

  it("marks the notice seen in the back end and in the store", async () => {
    const fake = withBridge({ analytics_prefs_get: () => PREFS, analytics_notice_seen: () => null });
    const { result } = renderHook(() => usePrivacyPrefs());
    await settled();
    act(() => markNoticeSeen());
    expect(result.current.prefs?.noticeSeen).toBe(true);
    expect(fake.sent("analytics_notice_seen")).toHaveLength(1);
  });

  it("stays empty without the app", async () => {
    const { result } = renderHook(() => usePrivacyPrefs());
    render(<></>);
    await settled();
    expect(result.current.prefs).toBeNull();
  });
});
