import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  MALFORMED_REPLY,
  NO_BACK_END,
  appVersion,
  invoke,
  listen,
  openFolderDialog,
  revealItemInDir,
  setWindowBackgroundColor,
  setWindowTheme,
  thumbUrl,
  transport,
  windowTheme,
} from "./bridge";

// The transport itself, over names and arguments that no command declares.
const invokeAny = invoke as unknown as (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

type Message = { cmd: string; args: unknown };

function installWindowTransport(reply: (message: Message) => Promise<unknown>) {
  const postMessage = vi.fn(reply);
  window.webkit = { messageHandlers: { ipc: { postMessage } } };
  return postMessage;
}

function installBridgeTransport() {
  const meta = document.createElement("meta");
  meta.name = "glimbra-transport";
  meta.content = "bridge";
  document.head.append(meta);
}

// A stand-in for the browser's EventSource (jsdom has none): records the streams the page opens.
class FakeEventSource {
  static opened: FakeEventSource[] = [];
  onmessage: ((event: MessageEvent<string>) => void) | null = null;
  closed = false;
  constructor(readonly url: string) {
    FakeEventSource.opened.push(this);
  }
  close() {
    this.closed = true;
  }
  send(data: string) {
    this.onmessage?.(new MessageEvent("message", { data }));
  }
}

const awkwardPayload = {
  name: 'say "hi"\\ </script><script>alert(1)</script>',
  separator: "a\u2028b\u2029c",
  nested: [null, 1.5, { ok: false }],
};

function eventText(event: string, payload: unknown): string {
  return JSON.stringify({ event, payload });
}

const deliverOfThisModule = window.__glimbraDeliver;

afterEach(() => {
  window.__glimbraDeliver = deliverOfThisModule;
  delete window.webkit;
  document.head.innerHTML = "";
  FakeEventSource.opened = [];
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("transport", () => {
  it("is none in a plain browser: commands fail clearly, nothing is heard, no thumbnails", async () => {
    expect(transport()).toBe("none");
    await expect(invokeAny("ping")).rejects.toThrow(NO_BACK_END);
    const handler = vi.fn();
    const unlisten = listen("library-changed", handler);
    window.__glimbraDeliver?.(eventText("library-changed", 1));
    unlisten();
    expect(handler).not.toHaveBeenCalled();
    expect(thumbUrl("fabc", 1700000000000, 42)).toBe("");
  });

  it("prefers the program window over the test bridge", () => {
    installBridgeTransport();
    expect(transport()).toBe("bridge");
    installWindowTransport(async () => "");
    expect(transport()).toBe("window");
  });
});

describe("window transport", () => {
  it("sends the command and its arguments to the ipc handler", async () => {
    const post = installWindowTransport(async () => '{"ok":true,"value":{"pong":[1,"two"]}}');
    await expect(invokeAny("ping", { n: 1 })).resolves.toEqual({ pong: [1, "two"] });
    await invoke("launch_state");
    expect(post.mock.calls.map(([message]) => message)).toEqual([
      { cmd: "ping", args: { n: 1 } },
      { cmd: "launch_state", args: {} },
    ]);
  });

  it.each([
    ['{"ok":true,"value":null}', null],
    ['{"ok":true}', null],
    ['{"ok":true,"value":"It\\u2019s \\"fine\\""}', 'It\u2019s "fine"'],
    ['{"ok":true,"value":0}', 0],
    ['{"ok":true,"value":false}', false],
  ])("decodes the reply %s", async (reply, value) => {
    installWindowTransport(async () => reply);
    await expect(invokeAny("any")).resolves.toEqual(value);
  });

  it("rejects with the back end's own text, word for word", async () => {
    installWindowTransport(async ({ cmd }) => JSON.stringify({ ok: false, error: `Command ${cmd} not found` }));
    const error = await invokeAny("nope").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("Command nope not found");
  });

  it.each([
    ["text that is not JSON", "oops"],
    ["an object instead of text", { ok: true, value: 1 }],
    ["an envelope without ok", '{"value":1}'],
    ["a failure without its text", '{"ok":false}'],
    ["a failure with a non-text error", '{"ok":false,"error":{"code":5}}'],
    ["a JSON array", "[true]"],
    ["nothing", undefined],
  ])("refuses %s as a reply", async (_, reply) => {
    installWindowTransport(async () => reply);
    await expect(invokeAny("any")).rejects.toThrow(MALFORMED_REPLY);
  });

  it("passes on a failure of the message channel itself", async () => {
    installWindowTransport(async () => {
      throw new Error("the handler went away");
    });
    await expect(invokeAny("any")).rejects.toThrow("the handler went away");
  });

  describe("a reply parked for fetching", () => {
    const token = "0f".repeat(32);
    const parked = JSON.stringify({ fetch: token });
    // The window deflates what it parks.
    const deflated = (text: string) =>
      new Response(new Response(text).body?.pipeThrough(new CompressionStream("deflate")), { status: 200 });

    it.each([
      ["a value", '{"ok":true,"value":{"captures":[1,2]}}', { resolves: { captures: [1, 2] } }],
      ["the back end's failure", '{"ok":false,"error":"Can\u2019t read it"}', { rejects: "Can\u2019t read it" }],
      ["a body that is no envelope", "<html>", { rejects: MALFORMED_REPLY }],
    ])("is fetched once from the page's own origin and read as %s", async (_, body, outcome) => {
      installWindowTransport(async () => parked);
      const fetched = vi.fn(async () => deflated(body));
      vi.stubGlobal("fetch", fetched);
      const call = invokeAny("library_snapshot");
      if ("resolves" in outcome) await expect(call).resolves.toEqual(outcome.resolves);
      else await expect(call).rejects.toThrow(outcome.rejects);
      expect(fetched.mock.calls).toEqual([[`/reply/${token}`, { cache: "no-store" }]]);
    });

    it.each([
      ["a used or unknown token", () => new Response("not found", { status: 404 })],
      ["a failed fetch", () => Promise.reject(new TypeError("Load failed"))],
      ["a body that is not deflated", () => new Response('{"ok":true,"value":1}', { status: 200 })],
      ["a deflated body cut short", async () => new Response((await deflated("x".repeat(4096)).blob()).slice(0, 8))],
    ])("is a reply the page cannot read after %s", async (_, answer) => {
      installWindowTransport(async () => parked);
      vi.stubGlobal("fetch", vi.fn(answer));
      await expect(invokeAny("library_snapshot")).rejects.toThrow(MALFORMED_REPLY);
    });

    it("never fetches an address other than a plain token's", async () => {
      installWindowTransport(async () => JSON.stringify({ fetch: "../index.html" }));
      const fetched = vi.fn();
      vi.stubGlobal("fetch", fetched);
      await expect(invokeAny("any")).rejects.toThrow(MALFORMED_REPLY);
      expect(fetched).not.toHaveBeenCalled();
    });
  });

  it("delivers events with awkward payloads intact, only to listeners of that name", () => {
    installWindowTransport(async () => "");
    const changed = vi.fn();
    const other = vi.fn();
    const stopChanged = listen("library-changed", changed);
    const stopOther = listen("library-scanning", other);
    window.__glimbraDeliver?.(eventText("library-changed", awkwardPayload));
    window.__glimbraDeliver?.(JSON.stringify({ event: "duplicates-changed" }));
    stopChanged();
    stopOther();
    expect(changed).toHaveBeenCalledTimes(1);
    expect(changed).toHaveBeenCalledWith(awkwardPayload);
    expect(other).not.toHaveBeenCalled();
  });

  it("gives an event without a payload as null", () => {
    installWindowTransport(async () => "");
    const handler = vi.fn();
    const stop = listen("duplicates-changed", handler);
    window.__glimbraDeliver?.('{"event":"duplicates-changed"}');
    stop();
    expect(handler).toHaveBeenCalledWith(null);
  });

  it("ignores deliveries that are not events", () => {
    installWindowTransport(async () => "");
    const handler = vi.fn();
    const stop = listen("x", handler);
    for (const text of ["", "not json", "null", '"x"', '{"payload":1}', '{"event":5}']) window.__glimbraDeliver?.(text);
    stop();
    expect(handler).not.toHaveBeenCalled();
  });

  it("stops delivering after unlisten, keeps the other listeners, and tolerates a second unlisten", () => {
    installWindowTransport(async () => "");
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = listen("theme-changed", first);
    const stopSecond = listen("theme-changed", second);
    stopFirst();
    stopFirst();
    window.__glimbraDeliver?.(eventText("theme-changed", "light"));
    stopSecond();
    window.__glimbraDeliver?.(eventText("theme-changed", "dark"));
    expect(first).not.toHaveBeenCalled();
    expect(second.mock.calls).toEqual([["light"]]);
  });

  it("lets the same handler listen twice and be removed once", () => {
    installWindowTransport(async () => "");
    const handler = vi.fn();
    const stopOne = listen("e", handler);
    const stopTwo = listen("e", handler);
    stopOne();
    window.__glimbraDeliver?.(eventText("e", 1));
    stopTwo();
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it("keeps delivering to the other listeners when one throws", () => {
    installWindowTransport(async () => "");
    vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    const stopThrowing = listen("e", () => {
      throw new Error("listener fault");
    });
    const stopAfter = listen("e", after);
    window.__glimbraDeliver?.(eventText("e", 7));
    stopThrowing();
    stopAfter();
    expect(after).toHaveBeenCalledWith(7);
  });

  it("addresses thumbnails on the thumb scheme", () => {
    installWindowTransport(async () => "");
    expect(thumbUrl("f0a1b2", 1700000000123, 5120)).toBe("thumb://localhost/f0a1b2?v=1700000000123-5120&size=grid");
    expect(thumbUrl("p99", 1, 2, "inspector")).toBe("thumb://localhost/p99?v=1-2&size=inspector");
  });

  it.each([
    [() => openFolderDialog(), "plugin:dialog|open", { directory: true }],
    [
      () => openFolderDialog({ title: "Pick", defaultPath: "/home/u" }),
      "plugin:dialog|open",
      { directory: true, title: "Pick", defaultPath: "/home/u" },
    ],
    [() => revealItemInDir("/home/u/Glimbra"), "plugin:opener|reveal_item_in_dir", { path: "/home/u/Glimbra" }],
    [() => windowTheme(), "plugin:window|theme", { label: "main" }],
    [() => setWindowTheme(null), "plugin:window|set_theme", { label: "main", value: null }],
    [() => setWindowTheme("light"), "plugin:window|set_theme", { label: "main", value: "light" }],
    [
      () => setWindowBackgroundColor("#242725"),
      "plugin:window|set_background_color",
      { label: "main", color: "#242725" },
    ],
    [() => appVersion(), "plugin:app|version", {}],
  ])("shell call %#: %s", async (call, cmd, args) => {
    const post = installWindowTransport(async () => '{"ok":true,"value":null}');
    await call();
    expect(post).toHaveBeenCalledWith({ cmd, args });
  });
});

describe("test bridge transport", () => {
  let fetchMock: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    installBridgeTransport();
    fetchMock = vi.fn(async () => new Response('{"ok":true,"value":"pong"}'));
    vi.stubGlobal("fetch", fetchMock);
    vi.stubGlobal("EventSource", FakeEventSource);
  });

  it("posts the arguments as JSON to the command's escaped path", async () => {
    await expect(invokeAny("plugin:window|theme", { label: "main", text: "a/b?c" })).resolves.toBe("pong");
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("/ipc/plugin%3Awindow%7Ctheme");
    expect(init.method).toBe("POST");
    expect(JSON.parse(init.body)).toEqual({ label: "main", text: "a/b?c" });
  });

  it("rejects with the back end's text, and reads a refusal without an envelope as malformed", async () => {
    fetchMock.mockResolvedValueOnce(new Response('{"ok":false,"error":"Command nope not found"}'));
    await expect(invokeAny("nope")).rejects.toThrow(/^Command nope not found$/);
    fetchMock.mockResolvedValueOnce(new Response("forbidden", { status: 403 }));
    await expect(invokeAny("ping")).rejects.toThrow(MALFORMED_REPLY);
  });

  it("opens one event stream for all listeners and closes it when the last one leaves", () => {
    const scanning = vi.fn();
    const changed = vi.fn();
    const stopScanning = listen("library-scanning", scanning);
    const stopChanged = listen("library-changed", changed);
    expect(FakeEventSource.opened).toHaveLength(1);
    const stream = FakeEventSource.opened[0];
    expect(stream.url).toBe("/events");
    stream.send(eventText("library-changed", awkwardPayload));
    stopScanning();
    expect(stream.closed).toBe(false);
    stopChanged();
    expect(stream.closed).toBe(true);
    expect(changed).toHaveBeenCalledWith(awkwardPayload);
    expect(scanning).not.toHaveBeenCalled();

    const stopAgain = listen("library-changed", changed);
    expect(FakeEventSource.opened).toHaveLength(2);
    stopAgain();
  });

  it("addresses thumbnails on the bridge's own origin", () => {
    expect(thumbUrl("f0a1b2", 10, 20, "inspector")).toBe("/thumb/f0a1b2?v=10-20&size=inspector");
  });

  it("offers invoke and listen to browser tests only when served by the bridge", async () => {
    vi.resetModules();
    const bridge = await import("./bridge");
    expect(window.__glimbraBridge?.invoke).toBe(bridge.invoke);
    document.head.innerHTML = "";
    delete window.__glimbraBridge;
    vi.resetModules();
    await import("./bridge");
    expect(window.__glimbraBridge).toBeUndefined();
  });
});
