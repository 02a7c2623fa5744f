import { afterEach, describe, expect, it, vi } from "vitest";
import { installBrowserKeyGuard, isBrowserKey } from "./keyGuard";
import { handleFrameKey, type ShortcutActions } from "./shortcuts";
import { allowsGlobalShortcut, isCtrlAltShortcut, isEditableTarget, isInDialog } from "./targets";

type Keys = Partial<Pick<KeyboardEventInit, "key" | "code" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey">> & {
  altGraph?: boolean;
};

function press(keys: Keys, target: Element = document.body): KeyboardEvent {
  const event = new KeyboardEvent("keydown", {
    ...keys,
    modifierAltGraph: keys.altGraph,
    bubbles: true,
    cancelable: true,
  } as KeyboardEventInit);
  target.dispatchEvent(event);
  return event;
}

function element(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.querySelector("[data-target]") as HTMLElement;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("isBrowserKey", () => {
  it.each<[string, Keys, boolean]>([
    ["F5", { key: "F5", code: "F5" }, true],
    ["Ctrl+F5", { key: "F5", code: "F5", ctrlKey: true }, true],
    ["F3", { key: "F3", code: "F3" }, true],
    ["F7", { key: "F7", code: "F7" }, true],
    ["Browser Back", { key: "BrowserBack", code: "BrowserBack" }, true],
    ["Browser Refresh", { key: "BrowserRefresh", code: "BrowserRefresh" }, true],
    ["Alt+Left", { key: "ArrowLeft", code: "ArrowLeft", altKey: true }, true],
    ["Alt+Right", { key: "ArrowRight", code: "ArrowRight", altKey: true }, true],
    ["Ctrl+Alt+Left", { key: "ArrowLeft", code: "ArrowLeft", altKey: true, ctrlKey: true }, false],
    ["Ctrl+R", { key: "r", code: "KeyR", ctrlKey: true }, true],
    ["Ctrl+P", { key: "p", code: "KeyP", ctrlKey: true }, true],
    ["Ctrl+S", { key: "s", code: "KeyS", ctrlKey: true }, true],
    ["Ctrl+Shift+N", { key: "N", code: "KeyN", ctrlKey: true, shiftKey: true }, true],
    ["Ctrl+Z on an AZERTY KeyW", { key: "z", code: "KeyW", ctrlKey: true }, false],
    ["Ctrl+=", { key: "=", code: "Equal", ctrlKey: true }, true],
    ["Ctrl+-", { key: "-", code: "Minus", ctrlKey: true }, true],
    ["Ctrl+0", { key: "0", code: "Digit0", ctrlKey: true }, true],
    ["Ctrl+Numpad+", { key: "+", code: "NumpadAdd", ctrlKey: true }, true],
    ["Ctrl+A", { key: "a", code: "KeyA", ctrlKey: true }, false],
    ["Ctrl+C", { key: "c", code: "KeyC", ctrlKey: true }, false],
    ["Ctrl+V", { key: "v", code: "KeyV", ctrlKey: true }, false],
    ["Ctrl+Z", { key: "z", code: "KeyZ", ctrlKey: true }, false],
    ["Ctrl+Alt+R", { key: "r", code: "KeyR", ctrlKey: true, altKey: true }, false],
    ["Super+F5", { key: "F5", code: "F5", metaKey: true }, false],
    ["R", { key: "r", code: "KeyR" }, false],
  ])("%s: %s", (_, keys, suppressed) => {
    expect(isBrowserKey(new KeyboardEvent("keydown", keys))).toBe(suppressed);
  });
});

describe("the browser-key guard", () => {
  it("cancels browser keys everywhere, text fields too, and lets every press travel on", () => {
    const stop = installBrowserKeyGuard(window);
    const field = element(`<input data-target>`);
    const seen = vi.fn();
    window.addEventListener("keydown", seen);
    expect(press({ key: "r", code: "KeyR", ctrlKey: true }).defaultPrevented).toBe(true);
    expect(press({ key: "p", code: "KeyP", ctrlKey: true }, field).defaultPrevented).toBe(true);
    expect(press({ key: "a", code: "KeyA", ctrlKey: true }, field).defaultPrevented).toBe(false);
    expect(seen).toHaveBeenCalledTimes(3);
    window.removeEventListener("keydown", seen);
    stop();
    expect(press({ key: "F5", code: "F5" }).defaultPrevented).toBe(false);
  });

  it("shows the web view's context menu only in editable places", () => {
    const stop = installBrowserKeyGuard(window);
    document.body.innerHTML = `<p id="plain">text</p><textarea id="notes"></textarea><div contenteditable="true"><b id="rich">x</b></div>`;
    const menuOn = (id: string) => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      document.getElementById(id)?.dispatchEvent(event);
      return !event.defaultPrevented;
    };
    expect([menuOn("plain"), menuOn("notes"), menuOn("rich")]).toEqual([false, true, true]);
    stop();
  });

  describe("Tab and Shift+Tab on the page", () => {
    // A page whose first and last stops are buttons, with a control out of the tab order and one not drawn at the
    // end, as a chosen radio and a collapsed panel leave them, and one laid out but hidden.
    const PAGE = `
      <button id="first">First</button>
      <div role="radiogroup"><button id="chosen" role="radio" tabindex="-1">A</button></div>
      <button id="middle">Middle</button>
      <button id="last">Last</button>
      <button id="radio-after" role="radio" tabindex="-1">B</button>
      <button id="undrawn" data-undrawn>Hidden</button>
      <button id="unseen" style="visibility: hidden">Unseen</button>`;
    const TAB: Keys = { key: "Tab", code: "Tab" };
    // As the window delivers it: WebKitGTK names Shift+Tab's key value, ISO_Left_Tab, "Unidentified".
    const SHIFT_TAB: Keys = { key: "Unidentified", code: "Tab", shiftKey: true };

    let stopGuard = () => {};
    afterEach(() => {
      stopGuard();
      vi.restoreAllMocks();
    });

    function tabFrom(id: string, keys: Keys) {
      const from = document.getElementById(id) as HTMLElement;
      from.focus();
      const event = press(keys, from);
      return { prevented: event.defaultPrevented, focused: document.activeElement?.id };
    }

    it.each<[string, string, Keys, { prevented: boolean; focused: string }]>([
      ["Tab on the last stop goes round to the first", "last", TAB, { prevented: true, focused: "first" }],
      ["Tab past the last stop goes round too", "radio-after", TAB, { prevented: true, focused: "first" }],
      ["Shift+Tab on the first stop goes round to the last", "first", SHIFT_TAB, { prevented: true, focused: "last" }],
      ["Shift+Tab steps one stop back", "last", SHIFT_TAB, { prevented: true, focused: "middle" }],
      ["Shift+Tab from a radio out of the tab order", "chosen", SHIFT_TAB, { prevented: true, focused: "first" }],
      [
        "Shift+Tab named Tab, as other browsers send it",
        "middle",
        { ...TAB, shiftKey: true },
        { prevented: true, focused: "first" },
      ],
      ["Tab in the middle is the web view's", "chosen", TAB, { prevented: false, focused: "chosen" }],
      ["Ctrl+Tab is left alone", "last", { ...TAB, ctrlKey: true }, { prevented: false, focused: "last" }],
      [
        "an unnamed key that is not Tab is left alone",
        "first",
        { key: "Unidentified", code: "Backquote", shiftKey: true },
        { prevented: false, focused: "first" },
      ],
    ])("%s", (_name, from, keys, expected) => {
      vi.spyOn(Element.prototype, "getClientRects").mockImplementation(function (this: Element) {
        return (this.hasAttribute("data-undrawn") ? [] : [new DOMRect(0, 0, 10, 10)]) as unknown as DOMRectList;
      });
      stopGuard = installBrowserKeyGuard(window);
      document.body.innerHTML = PAGE;
      expect(tabFrom(from, keys)).toEqual(expected);
    });

    it("leaves Tab to an open dialog and to an element that took it", () => {
      vi.spyOn(Element.prototype, "getClientRects").mockReturnValue([
        new DOMRect(0, 0, 10, 10),
      ] as unknown as DOMRectList);
      stopGuard = installBrowserKeyGuard(window);
      document.body.innerHTML = `${PAGE}<dialog open><button id="inside">Inside</button></dialog>`;
      expect(tabFrom("inside", SHIFT_TAB)).toEqual({ prevented: false, focused: "inside" });
      document.body.innerHTML = PAGE;
      const taken = (event: Event) => event.preventDefault();
      document.getElementById("last")?.addEventListener("keydown", taken);
      expect(tabFrom("last", TAB)).toEqual({ prevented: true, focused: "last" });
    });
  });
});

describe("targets", () => {
  it.each([
    [`<input data-target>`, true],
    [`<input type="SEARCH" data-target>`, true],
    [`<input type="number" data-target>`, true],
    [`<input type="checkbox" data-target>`, false],
    [`<input type="button" data-target>`, false],
    [`<textarea data-target></textarea>`, true],
    [`<select data-target></select>`, true],
    [`<div contenteditable="" ><span data-target>x</span></div>`, true],
    [`<div contenteditable="false"><span data-target>x</span></div>`, false],
    [`<button data-target>x</button>`, false],
  ])("%s is editable: %s", (html, editable) => {
    expect(isEditableTarget(element(html))).toBe(editable);
  });

  it("knows dialogs by element and by role", () => {
    expect(isInDialog(element(`<dialog open><button data-target></button></dialog>`))).toBe(true);
    expect(isInDialog(element(`<div role="alertdialog"><button data-target></button></div>`))).toBe(true);
    expect(isInDialog(element(`<div role="menu"><button data-target></button></div>`))).toBe(false);
    expect(isEditableTarget(null)).toBe(false);
  });

  it.each<[string, string, Keys, boolean]>([
    ["Ctrl+Alt on a button", `<button data-target></button>`, { ctrlKey: true, altKey: true }, true],
    ["AltGr", `<button data-target></button>`, { ctrlKey: true, altKey: true, altGraph: true }, false],
    ["with the Super key", `<button data-target></button>`, { ctrlKey: true, altKey: true, metaKey: true }, false],
    ["in a note field", `<textarea data-target></textarea>`, { ctrlKey: true, altKey: true }, false],
    ["in a dialog", `<dialog open><button data-target></button></dialog>`, { ctrlKey: true, altKey: true }, false],
  ])("isCtrlAltShortcut: %s", (_, html, keys, counts) => {
    const target = element(html);
    const event = new KeyboardEvent("keydown", { ...keys, modifierAltGraph: keys.altGraph } as KeyboardEventInit);
    expect(isCtrlAltShortcut(event, target)).toBe(counts);
  });

  it("allows global shortcuts outside fields, in the search field, never in a dialog", () => {
    expect(allowsGlobalShortcut(element(`<button data-target></button>`))).toBe(true);
    expect(allowsGlobalShortcut(element(`<input data-search-field data-target>`))).toBe(true);
    expect(allowsGlobalShortcut(element(`<input data-target>`))).toBe(false);
    expect(allowsGlobalShortcut(element(`<dialog open><input data-search-field data-target></dialog>`))).toBe(false);
  });
});

describe("the frame's shortcuts", () => {
  function actions(selection: string[] = [], wentBack = false) {
    const calls: string[] = [];
    const record =
      (name: string) =>
      (...args: unknown[]) => {
        calls.push(args.length ? `${name} ${JSON.stringify(args)}` : name);
      };
    const table: ShortcutActions = {
      openSettings: record("openSettings"),
      rescan: record("rescan"),
      selection: () => selection,
      beginRename: record("beginRename"),
      goBack: () => {
        calls.push("goBack");
        return wentBack;
      },
      toggleInspector: record("toggleInspector"),
      beginNewProject: record("beginNewProject"),
      beginNewCollection: record("beginNewCollection"),
      toggleSidebar: record("toggleSidebar"),
      focusSearch: record("focusSearch"),
    };
    return { calls, table };
  }

  it.each<[string, string, Keys, string[], string[], boolean]>([
    ["Ctrl+, by code", `<button data-target>`, { key: ",", code: "Comma", ctrlKey: true }, [], ["openSettings"], true],
    [
      "Ctrl+, by character",
      `<button data-target>`,
      { key: ",", code: "KeyM", ctrlKey: true },
      [],
      ["openSettings"],
      true,
    ],
    ["Ctrl+, in a field", `<input data-target>`, { key: ",", code: "Comma", ctrlKey: true }, [], [], false],
    ["F5", `<button data-target>`, { key: "F5", code: "F5" }, [], ["rescan"], true],
    ["Ctrl+R in a field", `<input data-target>`, { key: "r", code: "KeyR", ctrlKey: true }, [], ["rescan"], true],
    ["F2 with one capture", `<button data-target>`, { key: "F2", code: "F2" }, ["c1"], ['beginRename ["c1"]'], true],
    ["F2 with two captures", `<button data-target>`, { key: "F2", code: "F2" }, ["c1", "c2"], [], false],
    ["F2 in a dialog", `<dialog open><button data-target></dialog>`, { key: "F2", code: "F2" }, ["c1"], [], false],
    [
      "Ctrl+Alt+I",
      `<button data-target>`,
      { key: "i", code: "KeyI", ctrlKey: true, altKey: true },
      [],
      ["toggleInspector"],
      true,
    ],
    [
      "Ctrl+Alt+I in a note",
      `<textarea data-target>`,
      { key: "i", code: "KeyI", ctrlKey: true, altKey: true },
      [],
      [],
      false,
    ],
    [
      "AltGr+I",
      `<button data-target>`,
      { key: "→", code: "KeyI", ctrlKey: true, altKey: true, altGraph: true },
      [],
      [],
      false,
    ],
    [
      "Ctrl+Shift+N",
      `<input data-target>`,
      { key: "N", code: "KeyN", ctrlKey: true, shiftKey: true },
      [],
      ["beginNewProject"],
      true,
    ],
    [
      "Ctrl+Alt+N",
      `<button data-target>`,
      { key: "n", code: "KeyN", ctrlKey: true, altKey: true },
      ["a", "b"],
      ['beginNewCollection [["a","b"]]'],
      true,
    ],
    [
      "Ctrl+B in the search field",
      `<input data-search-field data-target>`,
      { key: "b", code: "KeyB", ctrlKey: true },
      [],
      ["toggleSidebar"],
      true,
    ],
    ["Ctrl+F", `<button data-target>`, { key: "f", code: "KeyF", ctrlKey: true }, [], ["focusSearch"], true],
    [
      "Ctrl+F in the search field",
      `<input data-search-field data-target>`,
      { key: "f", code: "KeyF", ctrlKey: true },
      [],
      ["focusSearch"],
      true,
    ],
    [
      "Ctrl+F in a dialog",
      `<dialog open><input data-target></dialog>`,
      { key: "f", code: "KeyF", ctrlKey: true },
      [],
      [],
      true,
    ],
    [
      "Ctrl with a layout that types b on the N key",
      `<button data-target>`,
      { key: "b", code: "KeyN", ctrlKey: true },
      [],
      [],
      false,
    ],
  ])("%s", (_, html, keys, selection, expected, cancelled) => {
    const { calls, table } = actions(selection);
    const target = element(html);
    const event = new KeyboardEvent("keydown", {
      ...keys,
      modifierAltGraph: keys.altGraph,
      bubbles: true,
      cancelable: true,
    } as KeyboardEventInit);
    target.addEventListener("keydown", (e) => handleFrameKey(e, table));
    target.dispatchEvent(event);
    expect(calls).toEqual(expected);
    expect(event.defaultPrevented).toBe(cancelled);
  });

  it("cancels Alt+Left only when it went back", () => {
    for (const wentBack of [true, false]) {
      const { calls, table } = actions([], wentBack);
      const event = new KeyboardEvent("keydown", {
        key: "ArrowLeft",
        code: "ArrowLeft",
        altKey: true,
        cancelable: true,
      });
      handleFrameKey(event, table);
      expect(calls).toEqual(["goBack"]);
      expect(event.defaultPrevented).toBe(wentBack);
    }
  });
});
