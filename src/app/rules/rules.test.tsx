import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setChoice } from "../i18n";
import type { Rule } from "../library";
import { captureFixture } from "../testing/captures";
import type { FakeBridge, Handler } from "../testing/fakeBridge";
import { libraryBackEnd, snapshotOf } from "../testing/libraryBackEnd";
import { WAIT, renderLibrary } from "../testing/libraryHarness";
import { ruleFixture } from "../testing/rules";
import { RuleDialogs, RulesSection } from ".";

const DESIGN = { id: "pDesign", name: "Design", path: "/home/me/Glimbra/Design", createdAt: 0, modifiedAt: 0 };

const stored = (fields: Partial<Rule> = {}) => ruleFixture({ appliedCount: 0, ...fields });

let bridge: FakeBridge | null = null;

beforeEach(() => setChoice("en"));
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
});

async function showRules(rules: Rule[], overrides: Record<string, Handler> = {}) {
  let list = rules;
  bridge = libraryBackEnd([captureFixture("a")], {
    library_snapshot: () => snapshotOf([captureFixture("a")], 1, [DESIGN]),
    rules_all: () => list,
    rules_commit: (args) => {
      const rule = args.rule as Rule;
      list = [...list.filter((candidate) => candidate.id !== rule.id), rule];
      return { applied: 2, failures: [], failureTitle: "Something went wrong" };
    },
    ...overrides,
  });
  const harness = await renderLibrary(
    <>
      <RulesSection title="Rules" subtitle="" />
      <RuleDialogs />
    </>,
  );
  await waitFor(() => expect(harness.hub().rules).toHaveLength(rules.length), WAIT);
  return harness;
}

describe("saving a rule", () => {
  it("waits while the library scans, asks the scope, then commits what was chosen", async () => {
    const replies = [{ status: "waiting" }, { status: "waiting" }, { status: "ready", count: 2, all: 2 }];
    await showRules([], { rules_readiness: () => replies.shift() ?? { status: "ready", count: 2, all: 2 } });
    fireEvent.click(screen.getByRole("button", { name: "Create a Rule" }));
    const editor = await screen.findByRole("dialog", { name: "New rule" }, WAIT);
    fireEvent.change(within(editor).getByRole("textbox", { name: "Name" }), { target: { value: "  Design shots " } });
    fireEvent.change(within(editor).getByRole("textbox", { name: "Domain" }), { target: { value: "example.org" } });
    expect(within(editor).getByText("When source domain is example.org, move it to Project “Design”.")).toBeTruthy();
    fireEvent.click(within(editor).getByRole("button", { name: "Create Rule" }));

    await within(editor).findByText("Checking existing captures…", { selector: ".rule-summary span" }, WAIT);
    expect((within(editor).getByRole("button", { name: "Create Rule" }) as HTMLButtonElement).disabled).toBe(true);
    const question = await screen.findByRole("dialog", { name: "Apply this rule?" }, WAIT);
    expect(screen.queryByRole("dialog", { name: "New rule" })).toBeNull();
    expect(bridge?.sent("rules_readiness").map((args) => args.mode)).toEqual(["new", "new", "new"]);
    expect(within(question).getByText("This rule matches 2 existing captures.")).toBeTruthy();

    const save = within(question).getByRole("button", { name: "Save Rule" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.click(within(question).getByRole("radio", { name: /^Existing and future captures/ }));
    fireEvent.click(save);
    await waitFor(() => expect(bridge?.sent("rules_commit")).toHaveLength(1), WAIT);
    const { rule, clearHistory } = bridge!.sent("rules_commit")[0] as { rule: Rule; clearHistory: boolean };
    expect(clearHistory).toBe(false);
    expect(JSON.stringify(rule.condition)).toBe('{"kind":"sourceDomainEquals","value":"example.org"}');
    expect(JSON.stringify(rule.action)).toBe('{"kind":"moveToProject","project":"Design","projectId":"pDesign"}');
    expect([rule.name, rule.scope, rule.isEnabled]).toEqual(["Design shots", "existingAndFuture", true]);
    expect(rule.id).toMatch(/^r[0-9a-f]{32}$/);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    await waitFor(
      () => expect(document.querySelector(".rule-row [role=status]")?.textContent).toBe("Moved 2 captures"),
      WAIT,
    );
  });

  it("drops the check when the editor closes while it waits, and commits nothing", async () => {
    const harness = await showRules([], { rules_readiness: () => ({ status: "waiting" }) });
    act(() => harness.hub().beginCreateRule());
    const editor = await screen.findByRole("dialog", { name: "New rule" }, WAIT);
    fireEvent.change(within(editor).getByRole("textbox", { name: "Name" }), { target: { value: "Shots" } });
    fireEvent.change(within(editor).getByRole("textbox", { name: "Domain" }), { target: { value: "example.org" } });
    fireEvent.submit(within(editor).getByRole("textbox", { name: "Name" }));
    await within(editor).findByText("Checking existing captures…", { selector: ".rule-summary span" }, WAIT);
    const next = bridge!.hold("rules_readiness");
    await waitFor(() => expect(next.pending).toBe(1), WAIT);
    fireEvent.click(within(editor).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    await act(async () => next.release({ status: "ready", count: 5, all: 5 }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge?.sent("rules_commit")).toEqual([]);
    expect(harness.hub().ruleActivity).toEqual({});
    expect(harness.hub().isAwaitingMatchCount({ id: "any" } as Rule)).toBe(false);
  });

  it("commits a rename at once with the rule's scope and start, keeping its history", async () => {
    await showRules([stored({ scope: "futureOnly", activeFrom: 500 })]);
    fireEvent.click(screen.getByRole("button", { name: "Edit rule “Design shots”" }));
    const editor = await screen.findByRole("dialog", { name: "Edit rule" }, WAIT);
    fireEvent.change(within(editor).getByRole("textbox", { name: "Name" }), { target: { value: "UI shots" } });
    fireEvent.click(within(editor).getByRole("button", { name: "Save Rule" }));
    await waitFor(() => expect(bridge?.sent("rules_commit")).toHaveLength(1), WAIT);
    const { rule, clearHistory } = bridge!.sent("rules_commit")[0] as { rule: Rule; clearHistory: boolean };
    expect([rule.name, rule.scope, rule.activeFrom, clearHistory]).toEqual(["UI shots", "futureOnly", 500, false]);
    expect(bridge?.sent("rules_readiness")).toEqual([]);
  });

  it("keeps a switched-on rule off when its scope question is cancelled, and shows a commit's failure in the editor", async () => {
    await showRules([stored({ isEnabled: false, scope: "futureOnly" })], {
      rules_readiness: () => ({ status: "ready", count: 3, all: 4 }),
    });
    fireEvent.click(screen.getByRole("switch", { name: "Design shots, off" }));
    const question = await screen.findByRole("dialog", { name: "Apply this rule?" }, WAIT);
    expect(bridge?.sent("rules_readiness").map((args) => args.mode)).toEqual(["reEnabled"]);
    expect(
      within(question).getByText(
        "Apply this rule to the 3 matching captures added since it was set to future captures only, and to new captures that match. The other 1 capture stay unchanged.",
      ),
    ).toBeTruthy();
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    expect(bridge?.sent("rules_commit")).toEqual([]);
    expect(screen.getByRole("switch", { name: "Design shots, off" })).toBeTruthy();

    bridge?.fail("rules_commit", "Rules can’t be saved right now");
    fireEvent.click(screen.getByRole("button", { name: "Edit rule “Design shots”" }));
    const editor = await screen.findByRole("dialog", { name: "Edit rule" }, WAIT);
    fireEvent.change(within(editor).getByRole("combobox", { name: "Then" }), { target: { value: "favourite" } });
    fireEvent.click(within(editor).getByRole("button", { name: "Save Rule" }));
    const alert = await within(editor).findByRole("alert", {}, WAIT);
    expect(alert.textContent).toBe("Rules can’t be saved right now");
    expect(bridge!.sent("rules_commit")[0].clearHistory).toBe(true);
  });

  it("keeps only digits in the megabytes field; an empty one cannot be saved", async () => {
    const harness = await showRules([]);
    act(() => harness.hub().beginCreateRule());
    const editor = await screen.findByRole("dialog", { name: "New rule" }, WAIT);
    fireEvent.change(within(editor).getByRole("textbox", { name: "Name" }), { target: { value: "Big files" } });
    fireEvent.change(within(editor).getByRole("combobox", { name: "When" }), {
      target: { value: "fileSizeGreaterThanMB" },
    });
    const megabytes = within(editor).getByRole("textbox", { name: "Megabytes" }) as HTMLInputElement;
    fireEvent.change(megabytes, { target: { value: "1x2" } });
    expect(megabytes.value).toBe("12");
    expect(within(editor).getByText("When file size is greater than 12 MB, move it to Project “Design”.")).toBeTruthy();
    fireEvent.change(megabytes, { target: { value: "" } });
    expect((within(editor).getByRole("button", { name: "Create Rule" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
