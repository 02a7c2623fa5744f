import { StarIcon } from "@phosphor-icons/react";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NavigationProvider } from "../frame";
import { LanguageRoot, setChoice } from "../i18n";
import { SectionHeader } from "./SectionHeader";
import { SidebarRow } from "./SidebarRow";
import { UtilityBar } from "./UtilityBar";

function inFrame(children: ReactNode) {
  return render(<LanguageRoot>{() => <NavigationProvider>{children}</NavigationProvider>}</LanguageRoot>);
}

beforeEach(() => {
  window.localStorage.clear();
  setChoice("en");
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("UtilityBar", () => {
  it("clears the search with Escape, keeping the focus, and shows the clear button only while there is text", () => {
    inFrame(<UtilityBar />);
    const field = screen.getByRole("searchbox", { name: "Search captures" });
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    field.focus();
    fireEvent.change(field, { target: { value: "invoice" } });
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect((field as HTMLInputElement).value).toBe("");
    fireEvent.change(field, { target: { value: "invoice" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect((field as HTMLInputElement).value).toBe("");
    expect(document.activeElement).toBe(field);
  });

  it("names its toggles by what they will do", () => {
    inFrame(<UtilityBar />);
    const sidebar = screen.getByRole("button", { name: "Hide Sidebar (Ctrl+B)" });
    expect(sidebar.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(sidebar);
    expect(screen.getByRole("button", { name: "Show Sidebar (Ctrl+B)" }).getAttribute("aria-pressed")).toBe("false");
    fireEvent.click(screen.getByRole("button", { name: "Hide Inspector (Ctrl+Alt+I)" }));
    expect(window.localStorage.getItem("showInspector")).toBe("false");
  });
});

describe("SectionHeader", () => {
  it("hides a subtitle too long for its box, as the box or the text change width", () => {
    // The observer tells of a change only to the elements it watches.
    const watched = new Set<Element>();
    let resized: () => void = () => {};
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(callback: () => void) {
          resized = callback;
        }
        observe(element: Element) {
          watched.add(element);
        }
        disconnect() {
          watched.clear();
        }
      },
    );
    const widths = { box: 200, text: 300.5 };
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return { width: this.tagName === "SPAN" ? widths.text : widths.box } as DOMRect;
    });
    inFrame(<SectionHeader title="All Captures" subtitle="Every screenshot and PDF in your Glimbra folder." />);
    const text = screen.getByText("Every screenshot and PDF in your Glimbra folder.");
    const subtitle = text.parentElement as HTMLElement;
    const change = (element: Element, patch: Partial<typeof widths>) => {
      Object.assign(widths, patch);
      if (watched.has(element)) act(() => resized());
    };
    expect(subtitle.style.visibility).toBe("hidden");
    change(subtitle, { box: 299.6 });
    expect(subtitle.style.visibility).toBe("");
    // A font that arrives late widens the text alone.
    change(text, { text: 320 });
    expect(subtitle.style.visibility).toBe("hidden");
    vi.restoreAllMocks();
  });

  it("gives a detail view a back link that names its overview", () => {
    const onBack = vi.fn();
    inFrame(
      <SectionHeader
        title="Trips"
        subtitle=""
        container={{ icon: StarIcon, accent: "#2cc2b0", onBack, overviewTitle: "All Projects" }}
      />,
    );
    const back = screen.getByRole("button", { name: "All Projects" });
    expect(back.title).toBe("Back to All Projects (Alt+Left)");
    fireEvent.click(back);
    expect(onBack).toHaveBeenCalled();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Trips");
  });
});

describe("SidebarRow", () => {
  it("opens its menu at the pointer, or below the row from the keyboard", () => {
    const opened = vi.fn();
    inFrame(
      <SidebarRow
        title="Favorites"
        icon={StarIcon}
        count={1234}
        countText="1,234"
        onSelect={() => {}}
        onContextMenu={opened}
        isSelected
        dropKey="project:Trips"
      />,
    );
    const row = screen.getByRole("button", { name: /Favorites/ });
    expect(row.getAttribute("aria-current")).toBe("page");
    expect(row.dataset.drop).toBe("project:Trips");
    expect(row.textContent).toContain("1,234");
    fireEvent.contextMenu(row, { clientX: 40, clientY: 50 });
    row.getBoundingClientRect = () => ({ left: 10, bottom: 90 }) as DOMRect;
    fireEvent.keyDown(row, { key: "F10", shiftKey: true });
    fireEvent.keyDown(row, { key: "ContextMenu" });
    expect(opened.mock.calls).toEqual([[{ x: 40, y: 50 }], [{ x: 34, y: 90 }], [{ x: 34, y: 90 }]]);
  });
});
