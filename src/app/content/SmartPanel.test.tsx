import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { NavigationProvider, useNavigation, type SmartSection } from "../frame";
import { LanguageRoot, setChoice } from "../i18n";
import { SmartPanel, smartTabTarget } from "./SmartPanel";

beforeEach(() => setChoice("en"));
afterEach(cleanup);

describe("smart tabs", () => {
  it.each<[SmartSection, string, SmartSection | null]>([
    ["unorganised", "ArrowLeft", "rules"],
    ["rules", "ArrowRight", "unorganised"],
    ["duplicates", "ArrowRight", "cleanup"],
    ["cleanup", "Home", "unorganised"],
    ["duplicates", "End", "rules"],
    ["duplicates", "ArrowDown", null],
  ])("from %s, %s goes to %s", (section, key, target) => {
    expect(smartTabTarget(section, key)).toBe(target);
  });

  it("keeps one tab stop on the current section and moves it, and focus, with the keys and clicks", () => {
    function Shown() {
      const { view, navigate } = useNavigation();
      if (view.kind !== "smart") {
        return (
          <button type="button" onClick={() => navigate({ kind: "smart", section: "unorganised" })}>
            open
          </button>
        );
      }
      return (
        <SmartPanel section={view.section}>
          <p>{view.section} body</p>
        </SmartPanel>
      );
    }
    render(
      <LanguageRoot>
        {() => (
          <NavigationProvider>
            <Shown />
          </NavigationProvider>
        )}
      </LanguageRoot>,
    );
    fireEvent.click(screen.getByRole("button", { name: "open" }));
    const tabs = () => screen.getAllByRole("tab");
    expect(tabs().map((tab) => [tab.textContent, tab.tabIndex])).toEqual([
      ["Unorganised", 0],
      ["Duplicates", -1],
      ["Cleanup", -1],
      ["Sources", -1],
      ["Rules", -1],
    ]);
    act(() => tabs()[0].focus());
    fireEvent.keyDown(tabs()[0], { key: "ArrowLeft" });
    const rules = screen.getByRole("tab", { name: "Rules" });
    expect([rules.getAttribute("aria-selected"), rules.tabIndex, document.activeElement]).toEqual(["true", 0, rules]);
    expect(screen.getByRole("tabpanel", { name: "Rules" }).textContent).toBe("rules body");
    const duplicates = screen.getByRole("tab", { name: "Duplicates" });
    fireEvent.click(duplicates);
    expect(screen.getByRole("tabpanel").getAttribute("aria-labelledby")).toBe("smart-tab-duplicates");
    expect(document.activeElement).toBe(duplicates);
  });
});
