// The cost of one notes keystroke in the inspector, with the library of a given size behind it: the hub, a list
// that sorts the captures by what the lists show, and the inspector on one selected capture.
import { useMemo } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { InspectorPanel } from "../../src/app/inspector";
import { LanguageRoot } from "../../src/app/i18n";
import { NavigationProvider } from "../../src/app/frame";
import {
  LibraryProvider,
  sortCaptures,
  useLibraryActions,
  useLibraryIndex,
  useMetadata,
  type Capture,
} from "../../src/app/library";
import { libraryBackEnd, snapshotOf } from "../../src/app/testing/libraryBackEnd";
import { captureFixture } from "../../src/app/testing/captures";

declare global {
  interface Window {
    runBench(count: number): Promise<Record<string, number>>;
  }
}

const KEYSTROKES = 300;

interface Hub {
  count: number;
  select(id: string | null): void;
}

let hub: Hub | null = null;

// Stands for the grid: it reads the hub's list metadata and sorts the whole library when that changes.
function SortedList() {
  const { allCaptures } = useLibraryIndex();
  const { metadata } = useMetadata();
  const { select } = useLibraryActions();
  hub = { count: allCaptures.length, select };
  const sorted = useMemo(() => sortCaptures(allCaptures, "lastViewed", metadata), [allCaptures, metadata]);
  return <div data-first={sorted[0]?.id} />;
}

function library(count: number): { captures: Capture[]; metadata: Record<string, unknown> } {
  const captures: Capture[] = [];
  const metadata: Record<string, unknown> = {};
  for (let i = 0; i < count; i++) {
    const id = `c${i}`;
    captures.push(captureFixture(id, { capturedAt: 1_700_000_000_000 - i * 60_000, fileSize: 1000 + i }));
    // One capture in five carries side data, as a library in use does.
    if (i % 5 === 0)
      metadata[id] = {
        isFavorite: i % 10 === 0,
        tags: ["work"],
        notes: "",
        sourceURL: "",
        viewport: "",
        lastViewedAt: i,
      };
  }
  return { captures, metadata };
}

async function until(condition: () => boolean): Promise<void> {
  const deadline = performance.now() + 60_000;
  while (!condition()) {
    if (performance.now() > deadline) throw new Error("the library did not load");
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

function percentile(values: number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}

const setTextAreaValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;

window.runBench = async (count) => {
  const { captures, metadata } = library(count);
  libraryBackEnd(captures, {
    library_snapshot: () => snapshotOf(captures),
    metadata_all: () => metadata,
  });
  const host = document.getElementById("root")!;
  const root = createRoot(host);
  hub = null;
  root.render(
    <LanguageRoot>
      {() => (
        <NavigationProvider>
          <LibraryProvider key={count}>
            <SortedList />
            <InspectorPanel />
          </LibraryProvider>
        </NavigationProvider>
      )}
    </LanguageRoot>,
  );
  await until(() => !!hub && hub.count === count);
  // A capture without a record yet: its first keystroke makes a new note.
  flushSync(() => hub!.select("c6"));
  const notes = host.querySelector<HTMLTextAreaElement>("textarea")!;
  const times: number[] = [];
  let text = "";
  for (let i = 0; i < KEYSTROKES; i++) {
    text += "abcdefghij"[i % 10];
    const start = performance.now();
    flushSync(() => {
      setTextAreaValue.call(notes, text);
      notes.dispatchEvent(new Event("input", { bubbles: true }));
    });
    times.push(performance.now() - start);
    // Let the write of the keystroke settle, as between two key presses.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  if (notes.value !== text) throw new Error("the notes field lost text");
  root.unmount();
  // Every keystroke counts, the first one included: it is the one a user waits for most.
  return { first: times[0], p95: percentile(times, 0.95) };
};
