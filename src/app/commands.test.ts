import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { COMMANDS, type ArgKind } from "./commands";

// Written by the back end's tests from its live command table (`make golden` writes it anew).
interface GoldenCommand {
  args: { key: string; kind: ArgKind }[];
  runs: "worker" | "blocking";
}
const golden = JSON.parse(
  readFileSync(resolve(import.meta.dirname, "../../tests/golden/commands.json"), "utf8"),
) as Record<string, GoldenCommand>;

function declared(args: Readonly<Record<string, { kind: ArgKind }>>): string[] {
  return Object.entries(args)
    .map(([key, arg]) => `${key}: ${arg.kind}`)
    .sort();
}

describe("the page's command map", () => {
  it("names every command of the back end's table, and no other", () => {
    expect(Object.keys(COMMANDS).sort()).toEqual(Object.keys(golden).sort());
  });

  it.each(Object.entries(golden))("declares the arguments of %s as the back end reads them", (name, command) => {
    const page = COMMANDS[name as keyof typeof COMMANDS];
    expect(page, name).toBeDefined();
    expect(declared(page.args)).toEqual(command.args.map(({ key, kind }) => `${key}: ${kind}`).sort());
  });
});
