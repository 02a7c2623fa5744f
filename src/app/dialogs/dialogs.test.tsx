import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageRoot, setChoice } from "../i18n";
import { installFakeBridge } from "../testing/fakeBridge";
import { openDialogRestoringFocus } from "./folderPicker";
import { focusSnapshot, registerMenuOpener } from "./focus";
import { MessageDialog } from "./MessageDialog";
import { Modal } from "./Modal";
import { placeMenu } from "./placement";
import { PopupMenu, type MenuItem } from "./PopupMenu";
import { PromptDialog } from "./PromptDialog";
import { radioGroupKeys, radioTabIndex } from "./radioGroup";

function inLanguage(children: ReactNode) {
  return render(<LanguageRoot>{() => children}</LanguageRoot>);
}

const focused = () => document.activeElement;
const press = (key: string, init: KeyboardEventInit = {}) =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key, ...init });
// Shift+Tab as the window delivers it: WebKitGTK names its key value, ISO_Left_Tab, "Unidentified".
const SHIFT_TAB = ["Unidentified", { code: "Tab", shiftKey: true }] as const;

beforeEach(() => setChoice("en"));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("placeMenu", () => {
  const viewport = { width: 1000, height: 700 };
  const size = { width: 220, height: 300 };
  it.each([
    ["fits", { x: 100, y: 100 }, false, { x: 100, y: 100 }],
    ["past the right edge ends at the point", { x: 900, y: 100 }, false, { x: 680, y: 100 }],
    ["a submenu flips to the other side of its parent", { x: 900, y: 100 }, true, { x: 460, y: 100 }],
    ["past the bottom moves up 8 px above it", { x: 100, y: 600 }, false, { x: 100, y: 392 }],
    ["never left of 8 px", { x: 150, y: 100 }, true, { x: 150, y: 100 }],
    ["at the very corner", { x: 995, y: 695 }, false, { x: 775, y: 392 }],
  ])("%s", (_, at, isSubmenu, placed) => {
    expect(placeMenu(at, size, viewport, isSubmenu)).toEqual(placed);
  });

  it("keeps 8 px from the left and top when the menu is larger than the room", () => {
    expect(placeMenu({ x: 300, y: 50 }, { width: 220, height: 900 }, { width: 400, height: 700 }, true)).toEqual({
      x: 8,
      y: 8,
    });
  });
});

describe("PopupMenu", () => {
  function MenuHost({ items }: { items: (open: (shown: boolean) => void) => MenuItem[] }) {
    const [open, setOpen] = useState(false);
    const [dialog, setDialog] = useState(false);
    return (
      <>
        <button onClick={() => setOpen(true)}>capture</button>
        <button>other</button>
        {open && (
          <PopupMenu items={items(setDialog)} at={{ x: 10, y: 10 }} label="Actions" onClose={() => setOpen(false)} />
        )}
        {dialog && <MessageDialog title="Renamed" message="done" onClose={() => setDialog(false)} />}
      </>
    );
  }

  const log: string[] = [];
  const items = (showDialog: (shown: boolean) => void): MenuItem[] => [
    { label: "Open", onSelect: () => log.push("open"), isDisabled: true },
    { label: "Star", checked: true, onSelect: () => log.push("star") },
    {
      label: "Move to",
      submenu: [
        { label: "Trips", onSelect: () => log.push("trips") },
        { label: "Work", onSelect: () => log.push("work") },
      ],
    },
    { separator: true },
    { label: "Rename…", onSelect: () => showDialog(true) },
    { label: "Delete", isDestructive: true, onSelect: () => log.push("delete") },
  ];

  function open() {
    inLanguage(<MenuHost items={items} />);
    const opener = screen.getByRole("button", { name: "capture" });
    opener.focus();
    fireEvent.click(opener);
    return opener;
  }

  beforeEach(() => {
    log.length = 0;
  });

  it("focuses the first enabled item, wraps with the arrows and jumps with Home and End", () => {
    open();
    expect(focused()?.textContent).toBe("Star");
    press("ArrowUp");
    expect(focused()?.textContent).toBe("Delete");
    press("ArrowDown");
    expect(focused()?.textContent).toBe("Star");
    press("End");
    press("Home");
    expect(focused()?.textContent).toBe("Star");
    expect(screen.getByRole("menuitemcheckbox", { name: "Star" }).getAttribute("aria-checked")).toBe("true");
  });

  it("walks into a submenu and back, Escape closing one level at a time, then focus returns to the opener", () => {
    const opener = open();
    press("ArrowDown");
    press("ArrowRight");
    expect(screen.getAllByRole("menu")).toHaveLength(2);
    expect(focused()?.textContent).toBe("Trips");
    expect(screen.getByRole("menuitem", { name: "Move to" }).getAttribute("aria-expanded")).toBe("true");
    press("ArrowLeft");
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(focused()?.textContent).toBe("Move to");
    press("ArrowRight");
    press("Escape");
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    press("Escape");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(focused()).toBe(opener);
  });

  it.each([
    ["Tab", ["Tab", { code: "Tab" }] as const],
    ["Shift+Tab", SHIFT_TAB],
  ])("%s goes back from a submenu, then closes the menu", (_, [key, init]) => {
    const opener = open();
    press("ArrowDown");
    press("ArrowRight");
    expect(press(key, init)).toBe(false);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(focused()?.textContent).toBe("Move to");
    press(key, init);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(focused()).toBe(opener);
  });

  it("chooses a submenu item with Enter: the menu closes first, then the item acts", () => {
    const opener = open();
    press("ArrowDown");
    press("ArrowRight");
    press("ArrowDown");
    press("Enter");
    expect(log).toEqual(["work"]);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(focused()).toBe(opener);
  });

  it("gives focus back to the capture, not to the menu, when a dialog opened from it closes", () => {
    const opener = open();
    fireEvent.click(screen.getByRole("menuitem", { name: "Rename…" }));
    expect(screen.queryByRole("menu")).toBeNull();
    const ok = screen.getByRole("button", { name: "OK" });
    expect(focused()).toBe(ok);
    press("Escape");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(focused()).toBe(opener);
  });

  it("closes on a press outside it, on losing the window's focus, and shows no other menu on right-click", () => {
    open();
    const rightClick = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    screen.getByRole("menu").dispatchEvent(rightClick);
    expect(rightClick.defaultPrevented).toBe(true);
    fireEvent.mouseDown(screen.getByRole("menuitem", { name: "Delete" }));
    expect(screen.queryByRole("menu")).not.toBeNull();
    fireEvent.mouseDown(screen.getByRole("button", { name: "other" }));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "capture" }));
    act(() => {
      window.dispatchEvent(new Event("blur"));
    });
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("Modal", () => {
  function ModalHost({ fallback }: { fallback?: () => HTMLElement | null }) {
    const [open, setOpen] = useState(false);
    const [opener, setOpener] = useState(true);
    return (
      <>
        {opener && (
          <button onClick={() => setOpen(true)} onKeyDown={(event) => event.key === "Delete" && setOpener(false)}>
            open
          </button>
        )}
        <button>fallback</button>
        {open && (
          <Modal labelledBy="modal-title" onCancel={() => setOpen(false)} fallbackFocus={fallback}>
            <h2 id="modal-title">Editor</h2>
            <input aria-label="first" />
            <input aria-label="name" data-autofocus />
            <button onClick={() => setOpener(false)}>drop the opener</button>
          </Modal>
        )}
      </>
    );
  }

  it("focuses the marked field, keeps key presses inside, and gives focus back on Escape", () => {
    inLanguage(<ModalHost />);
    const opener = screen.getByRole("button", { name: "open" });
    opener.focus();
    fireEvent.click(opener);
    expect(focused()).toBe(screen.getByRole("textbox", { name: "name" }));
    const heard = vi.fn();
    window.addEventListener("keydown", heard);
    press("b", { ctrlKey: true, code: "KeyB" });
    window.removeEventListener("keydown", heard);
    expect(heard).not.toHaveBeenCalled();
    press("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(focused()).toBe(opener);
  });

  it("goes round its controls with Tab and Shift+Tab, and Shift+Tab always steps one back", () => {
    vi.spyOn(Element.prototype, "getClientRects").mockReturnValue([
      new DOMRect(0, 0, 10, 10),
    ] as unknown as DOMRectList);
    inLanguage(<ModalHost />);
    fireEvent.click(screen.getByRole("button", { name: "open" }));
    const steps: [string, readonly [string, KeyboardEventInit], string][] = [
      ["Shift+Tab", SHIFT_TAB, "first"],
      ["Shift+Tab before the first", SHIFT_TAB, "drop the opener"],
      ["Tab past the last", ["Tab", { code: "Tab" }], "first"],
    ];
    for (const [what, [key, init], lands] of steps) {
      expect({ what, taken: !press(key, init) }).toEqual({ what, taken: true });
      expect({ what, on: focused()?.getAttribute("aria-label") ?? focused()?.textContent }).toEqual({
        what,
        on: lands,
      });
    }
  });

  it("falls back when the element that opened it has gone", () => {
    inLanguage(<ModalHost fallback={() => screen.getByRole("button", { name: "fallback" })} />);
    const opener = screen.getByRole("button", { name: "open" });
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByRole("button", { name: "drop the opener" }));
    press("Escape");
    expect(focused()?.textContent).toBe("fallback");
  });
});

describe("PromptDialog", () => {
  function PromptHost({ onConfirm }: { onConfirm: (value: string) => Promise<string | null> }) {
    const [open, setOpen] = useState(true);
    return open ? (
      <PromptDialog
        title="Rename"
        message="A new name"
        fieldLabel="Name"
        confirmTitle="Rename"
        initialValue="shot.png"
        onConfirm={onConfirm}
        onCancel={() => setOpen(false)}
      />
    ) : null;
  }

  it("starts with the value selected and cannot be confirmed with only spaces", () => {
    const onConfirm = vi.fn(async () => null);
    inLanguage(<PromptHost onConfirm={onConfirm} />);
    const field = screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement;
    expect(focused()).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, "shot.png".length]);
    fireEvent.change(field, { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "Rename" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(field.form as HTMLFormElement);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("confirms once for two quick Enters, shows the error under the field and clears it on the next edit", async () => {
    let finish: (error: string | null) => void = () => {};
    const onConfirm = vi.fn(() => new Promise<string | null>((resolve) => (finish = resolve)));
    inLanguage(<PromptHost onConfirm={onConfirm} />);
    const field = screen.getByRole("textbox", { name: "Name" });
    fireEvent.change(field, { target: { value: " a.png " } });
    fireEvent.submit(field.closest("form") as HTMLFormElement);
    fireEvent.submit(field.closest("form") as HTMLFormElement);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onConfirm).toHaveBeenCalledWith(" a.png ");
    await act(async () => finish("An item named “a.png” already exists in that location."));
    expect(screen.getByRole("alert").textContent).toBe("An item named “a.png” already exists in that location.");
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(field.getAttribute("aria-describedby")).toBe("prompt-dialog-error");
    expect(focused()).toBe(field);
    fireEvent.change(field, { target: { value: "b.png" } });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("cancels on Escape and on its Cancel button", () => {
    inLanguage(<PromptHost onConfirm={async () => null} />);
    press("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    cleanup();
    setChoice("de");
    inLanguage(<PromptHost onConfirm={async () => null} />);
    fireEvent.click(screen.getByRole("button", { name: "Abbrechen" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("radio groups", () => {
  function group(count: number, perRow: number, checked = -1) {
    document.body.innerHTML = "";
    const element = document.createElement("div");
    element.setAttribute("role", "radiogroup");
    const clicked: number[] = [];
    for (let index = 0; index < count; index += 1) {
      const option = document.createElement("button");
      option.setAttribute("role", "radio");
      option.setAttribute("aria-checked", String(index === checked));
      option.tabIndex = radioTabIndex(index === checked, index === 0, checked >= 0);
      option.getBoundingClientRect = () => ({ top: Math.floor(index / perRow) * 40 }) as DOMRect;
      option.addEventListener("click", () => clicked.push(index));
      element.append(option);
    }
    document.body.append(element);
    const options = [...element.children] as HTMLElement[];
    const keyOn = (index: number, key: string) => {
      options[index].focus();
      let handled = false;
      const listener = (event: KeyboardEvent) => {
        radioGroupKeys({
          ...event,
          key: event.key,
          currentTarget: element,
          preventDefault: () => (handled = true),
          stopPropagation: () => {},
        } as never);
      };
      element.addEventListener("keydown", listener);
      options[index].dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      element.removeEventListener("keydown", listener);
      return { to: options.indexOf(document.activeElement as HTMLElement), handled, clicked };
    };
    return { options, keyOn };
  }

  it.each([
    ["a row of four, Down", 4, 4, 1, "ArrowDown", 2],
    ["a row of four, Right from the last wraps", 4, 4, 3, "ArrowRight", 0],
    ["a row of four, Up from the first wraps", 4, 4, 0, "ArrowUp", 3],
    ["19 icons in rows of 9, Down from the 15th", 19, 9, 14, "ArrowDown", 18],
    ["19 icons in rows of 9, Up from the 5th", 19, 9, 4, "ArrowUp", 0],
    ["19 icons in rows of 9, Down from the 2nd", 19, 9, 1, "ArrowDown", 10],
    ["End", 19, 9, 4, "End", 18],
  ])("%s", (_, count, perRow, from, key, to) => {
    const { keyOn } = group(count, perRow);
    const result = keyOn(from, key);
    expect(result.to).toBe(to);
    expect(result.handled).toBe(true);
    expect(result.clicked).toEqual([to]);
  });

  it("leaves other keys alone and puts only the checked option, or else the first, in the tab order", () => {
    const { keyOn, options } = group(4, 4);
    expect(keyOn(1, "a").handled).toBe(false);
    expect(options.map((option) => option.tabIndex)).toEqual([0, -1, -1, -1]);
    expect(group(4, 4, 2).options.map((option) => option.tabIndex)).toEqual([-1, -1, 0, -1]);
  });
});

describe("the folder picker", () => {
  it("gives the chosen path and puts focus back where it was once the picker has closed", async () => {
    vi.useFakeTimers();
    const bridge = installFakeBridge({ "plugin:dialog|open": () => "/home/me/Glimbra" });
    document.body.innerHTML = `<button id="choose">Choose…</button>`;
    const button = document.getElementById("choose") as HTMLButtonElement;
    button.focus();
    const chosen = openDialogRestoringFocus({ directory: true, title: "Choose" });
    button.blur();
    await expect(chosen).resolves.toBe("/home/me/Glimbra");
    expect(bridge.sent("plugin:dialog|open")).toEqual([{ directory: true, title: "Choose", language: "en" }]);
    expect(document.activeElement).toBe(document.body);
    await vi.advanceTimersByTimeAsync(100);
    expect(document.activeElement).toBe(button);
    bridge.uninstall();
  });

  it("asks for the page's language only when the user chose one", async () => {
    // The focus is looked for on a timer after each picker; the fake clock lets it finish inside the test.
    vi.useFakeTimers();
    const bridge = installFakeBridge({ "plugin:dialog|open": () => null });
    setChoice("system");
    await openDialogRestoringFocus({ directory: true });
    setChoice("pt-BR");
    await openDialogRestoringFocus({ directory: true });
    setChoice("system");
    expect(bridge.sent("plugin:dialog|open")).toEqual([{ directory: true }, { directory: true, language: "pt-BR" }]);
    await vi.runAllTimersAsync();
    bridge.uninstall();
  });

  it("waits for a disabled element up to the last try, then goes to the default target", async () => {
    vi.useFakeTimers();
    const bridge = installFakeBridge({ "plugin:dialog|open": () => null });
    document.body.innerHTML = `<button id="choose">Choose…</button><div class="content"><button id="first">first</button></div>`;
    const button = document.getElementById("choose") as HTMLButtonElement;
    button.focus();
    const chosen = openDialogRestoringFocus({ directory: true });
    button.blur();
    button.disabled = true;
    await expect(chosen).resolves.toBeNull();
    await vi.advanceTimersByTimeAsync(500);
    expect(document.activeElement).toBe(document.body);
    button.remove();
    await vi.advanceTimersByTimeAsync(500);
    expect(document.activeElement?.id).toBe("first");
    bridge.uninstall();
  });

  it("remembers the element that opened the outermost menu", () => {
    document.body.innerHTML = `<button id="row">row</button><div class="menu" id="top"><button id="item">item</button></div><div class="menu" id="sub"><button id="leaf">leaf</button></div>`;
    const byId = (id: string) => document.getElementById(id) as HTMLElement;
    registerMenuOpener(byId("top"), byId("row"));
    registerMenuOpener(byId("sub"), byId("item"));
    expect(focusSnapshot(byId("leaf"))).toBe(byId("row"));
    registerMenuOpener(byId("top"), null);
    expect(focusSnapshot(byId("leaf"))).toBeNull();
    expect(focusSnapshot(document.body)).toBeNull();
  });
});
