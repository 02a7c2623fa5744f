import { beforeEach, describe, expect, it } from "vitest";
import { setChoice } from "../i18n";
import {
  folderName,
  folderUnavailableText,
  phaseFromLaunchState,
  readLaunchState,
  type FolderStatus,
  type LaunchState,
} from "./launchState";

function launch(seen: boolean, folder: string | null, completed: boolean, status: FolderStatus | null): LaunchState {
  return {
    settings: { glimbraFolder: folder, folderSetupCompleted: completed },
    productOnboardingSeen: seen,
    folderStatus: status,
  };
}

describe("phaseFromLaunchState", () => {
  it.each([
    ["a first start shows the story", launch(false, null, false, null), { kind: "story" }],
    [
      "the story comes first even with a folder set",
      launch(false, "/home/u/Glimbra", true, "available"),
      { kind: "story" },
    ],
    [
      "set-up not completed asks for the folder, whatever its state",
      launch(true, "/home/u/Glimbra", false, null),
      { kind: "folderSetup" },
    ],
    [
      "an available folder opens the library",
      launch(true, "/home/u/Glimbra", true, "available"),
      { kind: "library", folder: "/home/u/Glimbra" },
    ],
    [
      "a missing folder",
      launch(true, "/home/u/Glimbra", true, "missing"),
      { kind: "folderUnavailable", path: "/home/u/Glimbra", status: "missing" },
    ],
    [
      "an unreadable folder",
      launch(true, "/mnt/x", true, "unreadable"),
      { kind: "folderUnavailable", path: "/mnt/x", status: "unreadable" },
    ],
    [
      "set-up completed without a folder",
      launch(true, null, true, null),
      { kind: "folderUnavailable", path: null, status: "missing" },
    ],
    [
      "an available status without a folder is no library",
      launch(true, null, true, "available"),
      { kind: "folderUnavailable", path: null, status: "available" },
    ],
  ])("%s", (_, state, phase) => {
    expect(phaseFromLaunchState(state)).toEqual(phase);
  });
});

describe("readLaunchState", () => {
  it("takes the two settings keys and the flags from the back end's answer", () => {
    const answer = {
      settings: { glimbraFolder: "/home/u/Glimbra", folderSetupCompleted: true, appearance: "light" },
      productOnboardingSeen: true,
      folderStatus: "notAFolder",
    };
    expect(readLaunchState(answer)).toEqual(launch(true, "/home/u/Glimbra", true, "notAFolder"));
  });

  it.each([
    ["nothing", null],
    ["a list", []],
    ["an unknown status", { settings: {}, productOnboardingSeen: true, folderStatus: "gone" }],
    ["flags that are not booleans", { settings: { folderSetupCompleted: "yes" }, productOnboardingSeen: 1 }],
  ])("reads %s as the start of nothing known", (_, answer) => {
    const state = readLaunchState(answer);
    expect(state.settings).toEqual({ glimbraFolder: null, folderSetupCompleted: false });
    expect(state.folderStatus).toBeNull();
  });
});

describe("folderUnavailableText", () => {
  beforeEach(() => setChoice("en"));

  it.each([
    ["/home/u/Glimbra", "Glimbra"],
    ["/home/u/Glimbra/", "Glimbra"],
    ["C:\\Users\\u\\Glimbra\\", "Glimbra"],
    ["///", "///"],
    ["", ""],
  ])("names %j by %j", (path, name) => {
    expect(folderName(path)).toBe(name);
  });

  it.each<[FolderStatus, string | null, string]>([
    ["notAFolder", "/home/u/Glimbra/", "“Glimbra” is not a folder."],
    ["unreadable", "/srv/shots", "Glimbra Pro doesn’t have permission to read “shots”."],
    ["missing", "/home/u/Glimbra", "The folder can’t be found. It may have been moved, renamed or deleted."],
    ["overlapping", "/home/u/Glimbra", "The folder can’t be found. It may have been moved, renamed or deleted."],
    ["missing", null, "The folder can’t be found. It may have been moved, renamed or deleted."],
  ])("%s at %j", (status, path, text) => {
    expect(folderUnavailableText(status, path)).toBe(text);
  });

  it("speaks the page's language", () => {
    setChoice("de");
    expect(folderUnavailableText("notAFolder", "/home/u/Bilder")).toBe("„Bilder“ ist kein Ordner.");
  });
});
