import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LibraryDialogHost } from "../capture-actions";
import { ContentColumn, ContentScreensSlot } from "../content";
import { DragProvider } from "../drag";
import { NavigationProvider, useNavigation, type Navigation } from "../frame";
import { LanguageRoot, setChoice } from "../i18n";
import { LibraryProvider, type Capture, type Collection, type ProjectRecord } from "../library";
import { captureFixture } from "../testing/captures";
import { installFakeBridge, type FakeBridge, type Handler } from "../testing/fakeBridge";
import { idleLibraryHandlers, snapshotOf } from "../testing/libraryBackEnd";
import { CollectionDialogs, CollectionsOverview, ProjectDialogs, ProjectsOverview, SourcesOverview } from ".";
import { useWholeLibrary, type WholeLibrary } from "../testing/wholeLibrary";

const WAIT = { timeout: 10_000 };
const NOW = Date.now();
const DAY = 86_400_000;

const SCREENS = {
  projectsOverview: ProjectsOverview,
  collectionsOverview: CollectionsOverview,
  sourcesOverview: SourcesOverview,
};

function projectRecord(id: string, name: string): ProjectRecord {
  return { id, name, path: `/home/me/Glimbra/${name}`, createdAt: 1, modifiedAt: 1 };
}

function collection(id: string, name: string, captureIds: string[] = []): Collection {
  return {
    id,
    name,
    icon: "bookmark",
    color: "teal",
    createdAt: 1,
    members: captureIds.map((captureId) => ({ captureId, addedAt: 1 })),
  };
}

let hub: WholeLibrary;
let navigation: Navigation;
function Probe() {
  hub = useWholeLibrary();
  navigation = useNavigation();
  return null;
}

let bridge: FakeBridge | null = null;
beforeEach(() => {
  // jsdom lays nothing out: the card grid gets a width so it renders its cards.
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("container-grid-frame") ? 1000 : 0;
  });
  localStorage.clear();
  setChoice("en");
});
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  vi.restoreAllMocks();
});

async function mount(captures: Capture[], projects: ProjectRecord[], overrides: Record<string, Handler> = {}) {
  bridge = installFakeBridge({
    ...idleLibraryHandlers(captures),
    library_snapshot: () => snapshotOf(captures, 1, projects),
    ...overrides,
  });
  render(
    <LanguageRoot>
      {() => (
        <NavigationProvider>
          <LibraryProvider>
            <DragProvider>
              <ContentScreensSlot.Provider value={SCREENS}>
                <Probe />
                <ContentColumn />
                <LibraryDialogHost projectDialogs={<ProjectDialogs />} collectionDialogs={<CollectionDialogs />} />
              </ContentScreensSlot.Provider>
            </DragProvider>
          </LibraryProvider>
        </NavigationProvider>
      )}
    </LanguageRoot>,
  );
  await waitFor(() => expect(hub.index.hasScanned && hub.collectionsLoaded).toBe(true), WAIT);
  return bridge;
}

function card(id: string): HTMLElement {
  const found = document.querySelector<HTMLElement>(`[data-container-id="${id}"]`);
  if (!found) throw new Error(`no card ${id}`);
  return found;
}

describe("the projects screen", () => {
  const captures = [
    captureFixture("a1", { projectName: "Alpha", modifiedAt: NOW - 30 * DAY }),
    captureFixture("a2", { projectName: "Alpha", modifiedAt: NOW - 30 * DAY }),
    captureFixture("c1", { projectName: "Charlie", modifiedAt: NOW - DAY }),
  ];
  const projects = [projectRecord("pa", "Alpha"), projectRecord("pb", "Beta"), projectRecord("pc", "Charlie")];

  it("keeps the chips' counts while a search narrows the cards", async () => {
    await mount(captures, projects);
    act(() => navigation.navigate({ kind: "projects" }));
    const chips = await screen.findByRole("radiogroup", { name: "Filter" }, WAIT);
    const names = () =>
      within(chips)
        .getAllByRole("radio")
        .map((chip) => chip.getAttribute("aria-label"));
    const expected = ["All, 3 Projects", "With Captures, 2 Projects", "Empty, 1 Project", "Recently Active, 1 Project"];
    expect(names()).toEqual(expected);
    act(() => navigation.setSearchText("alp"));
    await waitFor(() => expect(screen.getAllByRole("listitem")).toHaveLength(1), WAIT);
    expect(names()).toEqual(expected);
    fireEvent.click(within(chips).getByRole("radio", { name: "Empty, 1 Project" }));
    expect(await screen.findByText("No Projects match your search.", {}, WAIT)).toBeTruthy();
  });

  it("opens the project editor on F2, and the key goes no further", async () => {
    await mount(captures, projects);
    act(() => hub.select("a1"));
    act(() => navigation.navigate({ kind: "projects" }));
    await screen.findByRole("list", { name: "Projects" }, WAIT);
    const reached = vi.fn();
    window.addEventListener("keydown", reached);
    try {
      card("pc").focus();
      fireEvent.keyDown(card("pc"), { key: "F2" });
      const dialog = await screen.findByRole("dialog", { name: "Edit Project" }, WAIT);
      expect(within(dialog).getByRole<HTMLInputElement>("textbox", { name: "Name" }).value).toBe("Charlie");
      expect(reached).not.toHaveBeenCalled();
      expect(hub.rename).toBeNull();
    } finally {
      window.removeEventListener("keydown", reached);
    }
  });

  it("creates a project and opens it; a refusal stays under the name", async () => {
    const fake = await mount(captures, projects);
    fake.fail("project_create", "A project named “Alpha” already exists.");
    act(() => hub.beginNewProject());
    const dialog = await screen.findByRole("dialog", { name: "New Project" }, WAIT);
    const field = within(dialog).getByRole("textbox", { name: "Name" });
    fireEvent.change(field, { target: { value: "Alpha" } });
    fireEvent.submit(field);
    expect((await within(dialog).findByRole("alert", {}, WAIT)).textContent).toBe(
      "A project named “Alpha” already exists.",
    );
    expect(field.getAttribute("aria-invalid")).toBe("true");

    fake.answer("project_create", () => ({ id: "pn", name: "Client Work", moveError: null }));
    fireEvent.change(field, { target: { value: "Client Work" } });
    expect(within(dialog).queryByRole("alert")).toBeNull();
    fireEvent.click(within(dialog).getByRole("radio", { name: "Rocket" }));
    fireEvent.click(within(dialog).getByRole("radio", { name: "Purple" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Create" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    expect(fake.sent("project_create").at(-1)).toEqual({
      name: "Client Work",
      icon: "rocket",
      color: "purple",
      moveCapture: null,
    });
    expect(navigation.view).toEqual({ kind: "project", name: "Client Work", id: "pn" });
  });

  it("deletes a project with captures only once keep or recycle is chosen, then leaves its view", async () => {
    const fake = await mount(captures, projects, {
      project_unmanaged: () => ["notes.txt", "draft.psd"],
      project_delete: () => null,
    });
    act(() => navigation.navigate({ kind: "project", name: "Alpha", id: "pa" }));
    act(() => hub.beginDeleteProject("pa"));
    const dialog = await screen.findByRole("dialog", { name: "Delete project?" }, WAIT);
    expect(within(dialog).getByText("Choose what should happen to the 2 captures inside “Alpha”.")).toBeTruthy();
    await within(dialog).findByText(/also contains 2 files Glimbra doesn’t manage/, {}, WAIT);
    const remove = within(dialog).getByRole("button", { name: "Delete Project" });
    expect(remove).toHaveProperty("disabled", true);
    fireEvent.click(within(dialog).getByRole("radio", { name: /Delete captures too/ }));
    expect(remove).toHaveProperty("disabled", false);
    fireEvent.click(remove);
    await waitFor(() => expect(fake.sent("project_delete")).toEqual([{ id: "pa", keepCaptures: false }]), WAIT);
    await waitFor(() => expect(navigation.view).toEqual({ kind: "projects" }), WAIT);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

/** A collections store that holds `stored` and gives the next collection it makes the id `nextId`. */
function storeMaking(nextId: string, stored: Collection[]): Record<string, Handler> {
  return {
    collections_all: () => stored,
    collection_create: (args) => {
      const made = collection(nextId, String(args.name));
      stored.push(made);
      return made;
    },
  };
}

describe("the collection editor", () => {
  const captures = [captureFixture("a"), captureFixture("b")];

  it("closes when the collection was made but adding the captures failed, and shows that failure", async () => {
    const fake = await mount(captures, [], storeMaking("c2", [collection("c1", "Older")]));
    fake.fail("collection_add", "That Collection no longer exists.");
    act(() => hub.setSelection({ ids: new Set(["a", "b"]), primary: "b" }));
    act(() => hub.beginNewCollection(["a", "b"]));
    const dialog = await screen.findByRole("dialog", { name: "New Collection" }, WAIT);
    expect(
      within(dialog).getByText("The 2 selected captures will be added to it. Files stay where they are."),
    ).toBeTruthy();
    expect(within(dialog).getByRole("img", { name: "Preview: Collection Name" }).textContent).toContain("2 captures");
    const field = within(dialog).getByRole("textbox", { name: "Name" });
    fireEvent.change(field, { target: { value: "Refs" } });
    fireEvent.submit(field);

    const failure = await screen.findByRole("alertdialog", {}, WAIT);
    expect(within(failure).getByText("That Collection no longer exists.")).toBeTruthy();
    expect(screen.queryByRole("dialog", { name: "New Collection" })).toBeNull();
    await waitFor(() => expect(hub.library.collections.map((model) => model.name)).toEqual(["Older", "Refs"]), WAIT);
    expect(fake.sent("collection_add")).toEqual([{ id: "c2", captureIds: ["a", "b"], via: "menu" }]);
    expect(navigation.view).toEqual({ kind: "allCaptures" });
  });

  it("opens the new collection when it was made from the overview, without captures", async () => {
    const fake = await mount(captures, [], storeMaking("c2", [collection("c1", "Older")]));
    act(() => navigation.navigate({ kind: "collections" }));
    fireEvent.click(await screen.findByRole("button", { name: "New Collection (Ctrl+Alt+N)" }, WAIT));
    const dialog = await screen.findByRole("dialog", { name: "New Collection" }, WAIT);
    expect(
      within(dialog).getByText("Group captures around anything you like. Files stay where they are."),
    ).toBeTruthy();
    const field = within(dialog).getByRole("textbox", { name: "Name" });
    fireEvent.change(field, { target: { value: "  " } });
    fireEvent.submit(field);
    expect(within(dialog).getByRole("alert").textContent).toBe("Please enter a name for the Collection.");
    expect(fake.sent("collection_create")).toEqual([]);
    fireEvent.change(field, { target: { value: "Ideas" } });
    fireEvent.submit(field);
    await waitFor(() => expect(navigation.view).toEqual({ kind: "collection", id: "c2" }), WAIT);
    expect(fake.sent("collection_add")).toEqual([]);
  });
});

describe("the collections screen", () => {
  it("puts the focus back on the card of the collection it came back from", async () => {
    const stored = Array.from({ length: 12 }, (_, index) => collection(`c${index}`, `Collection ${index}`));
    await mount([], [], { collections_all: () => stored });
    act(() => navigation.navigate({ kind: "collection", id: "c9" }));
    act(() => navigation.navigate({ kind: "collections" }));
    await waitFor(() => expect(document.activeElement).toBe(card("c9")), WAIT);
  });

  it("deletes the open collection and returns to the overview", async () => {
    const stored = [collection("c1", "Trips"), collection("c2", "Work")];
    const fake = await mount([], [], {
      collections_all: () => stored,
      collection_delete: (args) => {
        stored.splice(
          stored.findIndex((model) => model.id === args.id),
          1,
        );
        return null;
      },
    });
    act(() => navigation.navigate({ kind: "collection", id: "c1" }));
    act(() => hub.beginDeleteCollection("c1"));
    const dialog = await screen.findByRole("dialog", { name: "Delete “Trips”?" }, WAIT);
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Cancel" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete Collection" }));
    await waitFor(() => expect(navigation.view).toEqual({ kind: "collections" }), WAIT);
    expect(fake.sent("collection_delete")).toEqual([{ id: "c1" }]);
  });
});
