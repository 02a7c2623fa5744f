// The library window fed by an in-page back end with ?count= captures, for timing the grid in Chromium.
import { createRoot } from "react-dom/client";
import "../../src/app/styles.css";
import { PageRoot } from "../../src/app/PageRoot";
import { captureFixture } from "../../src/app/testing/captures";
import { installFakeBridge } from "../../src/app/testing/fakeBridge";
import { idleLibraryHandlers } from "../../src/app/testing/libraryBackEnd";

declare global {
  interface Window {
    benchSnapshotAt?: number;
    benchPaintedAt?: number;
  }
}

const count = Number(new URLSearchParams(location.search).get("count") ?? "500");
const start = Date.UTC(2024, 0, 1);
const captures = Array.from({ length: count }, (_, index) =>
  captureFixture(`c${index}`, {
    filename: `capture ${index}.png`,
    capturedAt: start + index * 60_000,
    modifiedAt: start,
    fileSize: 50_000 + (index % 977) * 100,
    pixelWidth: 1280,
    pixelHeight: 800,
    projectName: index % 5 === 0 ? "Receipts" : null,
  }),
);

// The back end hands the page JSON text; it is made once here so the timing covers the page's own work.
const snapshotText = JSON.stringify({
  ok: true,
  value: {
    revision: 1,
    result: { captures, projects: [], folderBytes: 1, identity: null },
    freeBytes: 1,
    rootPath: "/bench/Glimbra",
    rootFriendlyPath: "Glimbra",
  },
});

// A user who has finished the set-up, with the Glimbra folder in place.
installFakeBridge({
  ...idleLibraryHandlers(captures),
  launch_state: () => ({
    settings: { glimbraFolder: "/bench/Glimbra", folderSetupCompleted: true },
    productOnboardingSeen: true,
    folderStatus: "available",
  }),
});

// The first frame that shows a card after the snapshot arrived.
function watchPaint() {
  if (document.querySelector(".capture-card") && window.benchSnapshotAt !== undefined) {
    requestAnimationFrame(() => {
      window.benchPaintedAt = performance.now();
    });
    return;
  }
  requestAnimationFrame(watchPaint);
}
requestAnimationFrame(watchPaint);

// Answers library_snapshot with the prepared text, ahead of the fake's own envelope.
const ipc = window.webkit!.messageHandlers!.ipc!;
const fakePost = ipc.postMessage.bind(ipc);
ipc.postMessage = async (message) => {
  if (message.cmd !== "library_snapshot") return fakePost(message);
  window.benchSnapshotAt = performance.now();
  return snapshotText;
};

createRoot(document.getElementById("root")!).render(<PageRoot />);
