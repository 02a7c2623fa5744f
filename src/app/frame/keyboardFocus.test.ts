import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { KEYBOARD_FOCUS, trackKeyboardFocus } from "./keyboardFocus";

let stop: () => void;

beforeEach(() => {
  document.body.innerHTML = `<button id="first">First</button><button id="second">Second</button>`;
  stop = trackKeyboardFocus(window);
});

afterEach(() => {
  stop();
  document.body.innerHTML = "";
});

const button = (id: string) => document.getElementById(id) as HTMLButtonElement;
const key = (name: string) =>
  document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
const pointerDown = (target: Element) => target.dispatchEvent(new Event("pointerdown", { bubbles: true }));
const marked = () => [...document.querySelectorAll(`[${KEYBOARD_FOCUS}]`)].map((element) => element.id);

describe("the mark of focus a key brought", () => {
  it.each<[string, () => void, string[]]>([
    ["a key, then the program moves the focus", () => key(","), ["second"]],
    ["a pointer press, then the program moves the focus", () => pointerDown(button("first")), []],
    ["a key after a pointer press", () => (pointerDown(button("first")), key("Escape")), ["second"]],
    ["a pointer press after a key", () => (key("Escape"), pointerDown(button("first"))), []],
    ["only a modifier after a pointer press", () => (pointerDown(button("first")), key("Alt")), []],
    ["no input yet", () => {}, []],
  ])("%s: marked %j", (_, input, expected) => {
    input();
    button("second").focus();
    expect(marked()).toEqual(expected);
  });

  it("goes with the focus and with a pointer press", () => {
    key("Tab");
    button("first").focus();
    button("second").focus();
    expect(marked()).toEqual(["second"]);
    button("second").blur();
    expect(marked()).toEqual([]);
    button("first").focus();
    pointerDown(document.body);
    expect(marked()).toEqual([]);
  });
});
